// .xls (BIFF8) through libfreexl, which reads the whole book when it opens it; cells are then
// taken by position. The library only sees a file whose container and sheet sizes were checked.
#include "transfer/workbook/CellText.h"
#include "transfer/workbook/XlsCheck.h"
#include "transfer/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <freexl.h>

#include <algorithm>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace workbook {
namespace {

// The largest sheet of the format.
constexpr unsigned kXlsRows = 65536;
constexpr unsigned kXlsColumns = 256;

// Bytes the library can open by a path, held in memory where the system allows.
class PrivateCopy {
public:
    PrivateCopy() = default;
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    ~PrivateCopy()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool Write(const QByteArray& bytes)
    {
        m_fd = ::memfd_create("pravlen-xls", MFD_CLOEXEC);
        if (m_fd >= 0) {
            if (WriteAll(m_fd, bytes)) {
                // Opening this path gives a fresh read position at the start of the memory file,
                // although the writes left m_fd at its end. The path works only while m_fd stays
                // open.
                m_path = QByteArray("/proc/self/fd/") + QByteArray::number(m_fd);
                return true;
            }
            ::close(m_fd);
            // Without the reset the destructor would close the same number a second time, after it
            // may have been given to another file.
            m_fd = -1;
        }
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/pravlen-xls-XXXXXX.xls"));
        // The flush matters because the library opens the file by name and would miss bytes still
        // in Qt's buffer.
        if (!m_file.open() || m_file.write(bytes) != bytes.size() || !m_file.flush())
            return false;
        m_path = QFile::encodeName(m_file.fileName());
        return true;
    }
    const QByteArray& Path() const { return m_path; }

private:
    static bool WriteAll(int fd, const QByteArray& bytes)
    {
        const char* at = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // One write may take fewer bytes than asked, so the loop moves on by what was taken.
            // An interrupted call is repeated; a result of 0 counts as failure, which keeps the
            // loop from running forever.
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            left -= n;
        }
        return true;
    }

    int m_fd = -1;
    // Removes its file when destroyed, so the path holds only as long as this object lives.
    QTemporaryFile m_file;
    QByteArray m_path;
};

// Open fills m_names once, and a sheet's position there is also its index in the library.
// SelectSheet then sets m_rows and m_columns, which bound every later Value call. The object owns
// the library handle until its destructor.
class XlsBook final : public Book {
public:
    ~XlsBook() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool Open(const QString& path)
    {
        // The library reads the checked bytes from a private copy, never the file itself: an
        // anonymous in-memory file, or a temporary file where there is none. The bytes read are
        // let go before the library reads the copy.
        PrivateCopy copy;
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxXlsBytes)
                return false;
            const auto sound = SoundXls(file.read(file.size()));
            if (!sound || !copy.Write(*sound))
                return false;
        }
        if (freexl_open(copy.Path().constData(), &m_handle) != FREEXL_OK) {
            if (m_handle)
                freexl_close(m_handle);
            // Cleared so that the destructor does not close the handle again.
            m_handle = nullptr;
            return false;
        }
        unsigned int info = 0;
        // This and the later failures leave the handle open; the destructor closes it when OpenXls
        // drops the book.
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN)
            return false;   // an encrypted book cannot be read
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return false;
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char* name = nullptr;
            // Stopping at the first failure, rather than skipping the sheet, keeps positions in
            // m_names equal to the library's indices.
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                break;
            m_names.append(QString::fromUtf8(name ? name : ""));
        }
        return !m_names.isEmpty();
    }

    QStringList SheetNames() const override { return m_names; }

    bool SelectSheet(int index) override
    {
        // Reset first, so a failed selection reads as an empty sheet and the two searches below,
        // which run while these are 0, can start.
        m_rows = m_columns = 0;
        if (index < 0 || index >= m_names.size()
            || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK)
            return false;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            return false;
        rows = std::min(rows, kXlsRows);
        columns = static_cast<unsigned short>(std::min<unsigned>(columns, kXlsColumns));
        // The used range is where cells hold something, whatever the sheet's own claim: the
        // last row holding a cell, searched from the bottom, and the last column holding one,
        // searched from the right.
        const auto holds = [this](unsigned r, unsigned c) {
            FreeXL_CellValue v;
            return freexl_get_cell_value(m_handle, r, static_cast<unsigned short>(c), &v) == FREEXL_OK
                   && v.type != FREEXL_CELL_NULL;
        };
        // The test comes before the decrement, so r runs from rows - 1 down to 0. With rows 10 and
        // the last cell in row index 6, m_rows becomes 7 and the search ends.
        for (unsigned r = rows; r-- > 0 && m_rows == 0;) {
            for (unsigned c = 0; c < columns; ++c) {
                if (holds(r, c)) {
                    m_rows = int(r) + 1;
                    break;
                }
            }
        }
        // Only rows up to m_rows are looked at; on an empty sheet the inner loop never runs and
        // m_columns stays 0.
        for (unsigned c = columns; c-- > 0 && m_columns == 0;) {
            for (unsigned r = 0; r < unsigned(m_rows); ++r) {
                if (holds(r, c)) {
                    m_columns = int(c) + 1;
                    break;
                }
            }
        }
        return true;
    }

    int RowCount() const override { return m_rows; }
    int ColumnCount() const override { return m_columns; }

    QString Cell(int row, int column) override { return Value(row, column).text; }

    CellValue Value(int row, int column) override
    {
        CellValue cell;
        // Before a selection both limits are 0, so every request ends here without reaching the
        // library.
        if (row < 1 || row > m_rows || column < 1 || column > m_columns)
            return cell;
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_handle, unsigned(row - 1), static_cast<unsigned short>(column - 1), &v) != FREEXL_OK)
            return cell;
        switch (v.type) {
        case FREEXL_CELL_INT:
            cell = {CellKind::Number, double(v.value.int_value), QString::number(v.value.int_value)};
            break;
        case FREEXL_CELL_DOUBLE:
            // A number that is not finite gets an empty text and so ends as Empty below.
            cell = {CellKind::Number, v.value.double_value, NumberText(v.value.double_value)};
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            cell = {CellKind::Text, 0, QString::fromUtf8(v.value.text_value ? v.value.text_value : "").left(kMaxCellChars)};
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            // The library hands dates and times over as text, so there is no serial number to
            // keep.
            cell = {CellKind::Date, 0, DropMidnight(QString::fromUtf8(v.value.text_value ? v.value.text_value : ""))};
            break;
        default:
            break;
        }
        // An empty string cell thus reads like a missing one, though the used range still counts
        // it.
        if (cell.text.isEmpty())
            cell.kind = CellKind::Empty;
        return cell;
    }

private:
    const void* m_handle = nullptr;
    QStringList m_names;
    int m_rows = 0;
    int m_columns = 0;
};

}  // namespace

std::unique_ptr<Book> OpenXls(const QString& path)
{
    auto book = std::make_unique<XlsBook>();
    if (!book->Open(path))
        return nullptr;
    return book;
}

BookKind KindOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BookKind::None;
    const QByteArray head = file.read(8);
    // Only the container is recognised here. A file shorter than the signature matches neither and
    // gives None, as does one that cannot be opened.
    if (head.startsWith("PK\x03\x04"))
        return BookKind::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return BookKind::Xls;
    return BookKind::None;
}

std::unique_ptr<Book> OpenBook(const QString& path)
{
    switch (KindOfFile(path)) {
    case BookKind::Xlsx:
        return OpenXlsx(path);
    case BookKind::Xls:
        return OpenXls(path);
    default:
        return nullptr;
    }
}

}  // namespace workbook
