#include "transfer/XlsxWriter.h"

#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/statvfs.h>

namespace transfer {
namespace {

constexpr int kEscapeChars = 7;   // "_xHHHH_"
// Past this much worksheet XML (estimated) the container needs ZIP64, which older readers
// refuse, so it is only asked for when needed.
constexpr qint64 kZip64Threshold = qint64(3) << 30;

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "_x" followed by four hex digits and "_" at `i`.
bool LooksLikeEscape(QStringView text, qsizetype i)
{
    if (i + kEscapeChars > text.size() || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (!IsHex(text[k].unicode()))
            return false;
    }
    return true;
}

bool NeedsEscape(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

void PutEscape(std::string& out, char16_t c)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(c));
    out.append(buffer, kEscapeChars);
}

void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Worksheet XML the rows make, roughly: markup per cell and row, three bytes a character.
qint64 EstimatedXml(const std::vector<foundation::TextRow>& rows)
{
    qint64 bytes = 0;
    for (const foundation::TextRow& row : rows) {
        bytes += 32;
        for (int c = 0; c < row.Count(); ++c)
            bytes += 48 + 3 * row.Cell(c).size();
    }
    return bytes;
}

QString FileError(const QString& cause)
{
    return QStringLiteral("写文件时产生错误:%1\n").arg(cause);
}

QString LibraryError(lxw_error error)
{
    return FileError(QString::fromUtf8(lxw_strerror(error)));
}

qint64 FreeBytes(const QString& folder)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return 0;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

// Reads every part of the zip container to its end (each part's checksum is checked at its
// end) and walks the worksheet's XML to its end: true when the workbook is whole and its sheet
// holds `rows` rows.
bool ReadsWhole(const QString& path, qint64 rows)
{
    int openError = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    if (!zip)
        return false;
    bool whole = true;
    bool sheetSeen = false;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    std::vector<char> block(size_t(1) << 16);
    for (zip_int64_t i = 0; whole && i < entries; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        zip_file_t* part = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!name || !part) {
            whole = false;
            break;
        }
        const bool sheet = std::strcmp(name, "xl/worksheets/sheet1.xml") == 0;
        sheetSeen = sheetSeen || sheet;
        QXmlStreamReader xml;
        qint64 rowsSeen = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(part, block.data(), block.size());
            if (got < 0) {
                whole = false;
                break;
            }
            if (got == 0)
                break;
            if (!sheet)
                continue;
            xml.addData(QByteArray(block.data(), qsizetype(got)));
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView("row"))
                    ++rowsSeen;
            }
            if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                whole = false;
                break;
            }
        }
        zip_fclose(part);
        // The sheet's XML must end where its document ends, with every row.
        if (whole && sheet)
            whole = !xml.hasError() && xml.tokenType() == QXmlStreamReader::EndDocument && rowsSeen == rows;
    }
    zip_discard(zip);
    return whole && sheetSeen;
}

}  // namespace

bool AppendXlsxCell(std::string& out, QStringView text)
{
    // Characters written, counted in UTF-16 units as spreadsheet programs count them (the
    // library counts code points, which is never more).
    qsizetype chars = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        const bool escape = NeedsEscape(c) || (c == u'_' && LooksLikeEscape(text, i));
        const bool pair = !escape && QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode());
        const qsizetype width = escape ? kEscapeChars : pair ? 2 : 1;
        if (chars + width > kXlsxLimits.cellChars)
            return false;
        chars += width;
        if (escape) {
            PutEscape(out, c);
        } else if (pair) {
            PutUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            PutUtf8(out, 0xFFFD);   // half a pair cannot be written in UTF-8
        } else {
            PutUtf8(out, c);
        }
    }
    return true;
}

SheetWriteResult WriteXlsxWorkbook(const QString& path, const QString& sheetName, const std::vector<foundation::TextRow>& rows)
{
    SheetWriteResult result;
    const int columnCount = FittingColumns(rows, kXlsxLimits, &result.error);
    if (columnCount < 0)
        return result;

    // The workbook is written under a temporary name beside the file (made readable by the
    // owner only) and renamed over it once complete.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        result.error = FileError(platform::FileErrorCause(errno));
        return result;
    }
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    // The library's scratch files go beside the file too: a memory-backed /tmp would hold
    // the whole sheet's XML.
    QByteArray scratch = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.data();
    options.use_zip64 = EstimatedXml(rows) > kZip64Threshold ? LXW_TRUE : LXW_FALSE;

    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        result.error = LibraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return result;
    }
    lxw_error error = LXW_NO_ERROR;
    const QByteArray name = WorkbookSheetName(sheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet)
        error = LXW_ERROR_SHEETNAME_ALREADY_USED;   // cannot happen with a checked name
    const std::vector<int> widths = ColumnWidths(rows, columnCount, kXlsxLimits.cellChars);
    for (int c = 0; error == LXW_NO_ERROR && c < columnCount; ++c)
        error = worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     widths[static_cast<size_t>(c)], nullptr);
    std::string cell;
    qint64 filledRows = 0;   // rows with a cell written: each is a row of the sheet
    for (size_t r = 0; error == LXW_NO_ERROR && r < rows.size(); ++r) {
        const foundation::TextRow& row = rows[r];
        if (r + 1 < rows.size())
            rows[r + 1].Prefetch();
        bool filled = false;
        for (int c = 0; error == LXW_NO_ERROR && c < row.Count(); ++c) {
            const QStringView text = row.Cell(c);
            if (text.isEmpty())
                continue;
            if (!filled) {
                filled = true;
                ++filledRows;
            }
            cell.clear();
            if (!AppendXlsxCell(cell, text))
                ++result.truncatedCells;
            error = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell.c_str(),
                                           nullptr);
        }
    }
    // Closing writes the file and frees the workbook; it runs even after a failed cell.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int closeErrno = errno;
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        // A file the library could not write is named by the system's cause where it had one.
        result.error = closed != LXW_NO_ERROR && closeErrno != 0 ? FileError(platform::FileErrorCause(closeErrno))
                                                                 : LibraryError(error);
        return result;
    }
    // The library does not see its own failed writes (its scratch files on a full disk): what
    // it wrote is read back before it replaces the old file.
    if (!ReadsWhole(temp.fileName(), filledRows)) {
        // The library holds the sheet's XML twice while it closes (its rows' scratch file and the
        // part it makes of them): a disk with less room than that, the draft's too, was full.
        const bool full =
            FreeBytes(target.absolutePath()) + QFileInfo(temp.fileName()).size() < 2 * EstimatedXml(rows);
        result.error = FileError(full ? platform::FileErrorCause(ENOSPC) : QStringLiteral("写入的文件不完整"));
        return result;
    }
    temp.setAutoRemove(false);
    QString why;
    if (!platform::CommitWhole(temp.fileName(), target.absoluteFilePath(), &why)) {
        result.error = FileError(why);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace transfer
