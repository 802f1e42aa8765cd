/*
 * Builds lines from fields, encodes them and collects them in a QSaveFile, with some helpers that
 * prepare texts and file names for the exports. The calls run Open, then BeginLine, AddField and
 * EndLine for a record, then Commit or Cancel; the destructor cancels a file that is still open. A
 * failed write does not stop the lines that follow: it is remembered and makes Commit fail.
 */
#include "transfer/export/ExportText.h"

#include "platform/CodePage.h"
#include "platform/FileSync.h"
#include "platform/OleDateTime.h"
#include "transfer/SheetFile.h"

#include <QFileInfo>

#include <cerrno>

namespace transfer {

ExportTextFile::ExportTextFile(const QString& path) : m_file(path) {}

ExportTextFile::~ExportTextFile()
{
    if (m_open)
        m_file.cancelWriting();
}

bool ExportTextFile::Open()
{
    // Cleared so that a value left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    if (!OpenPrivate(m_file)) {
        m_error = platform::FileErrorCause(m_file, errno);
        return false;
    }
    m_open = true;
    const QByteArray name = platform::AnsiCodePage();
    m_utf8 = name.compare("UTF-8", Qt::CaseInsensitive) == 0;
    if (!m_utf8)
        m_encoder = std::make_unique<QStringEncoder>(name.constData(), QStringConverter::Flag::Stateless);
    return true;
}

QByteArray ExportTextFile::Encode(QStringView text)
{
    if (m_utf8)
        return text.toUtf8();
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Units below 0x80 are copied one to one, which relies on the ANSI code page agreeing with
    // ASCII there; the converter is then not needed.
    if (ascii) {
        QByteArray out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(text[i].unicode());
        return out;
    }
    // One conversion of the whole line; a character the code page cannot hold sends the line
    // through the per-character conversion, which writes it as '?'.
    QByteArray out = m_encoder->encode(text);
    // Besides the error flag, a 0x1A byte in the output that the text itself did not contain is
    // taken as a substitute for a character that could not be converted. A text with its own 0x1A
    // does not trigger this second test.
    if (m_encoder->hasError() || (out.contains('\x1a') && !text.contains(QChar(0x1a)))) {
        // The converter keeps its error from now on: the next line gets a new one.
        m_encoder = std::make_unique<QStringEncoder>(platform::AnsiCodePage().constData(),
                                                     QStringConverter::Flag::Stateless);
        return platform::ToAnsi(text, &m_unmapped);
    }
    return out;
}

void ExportTextFile::AddField(QStringView value)
{
    // The count decides about the comma, not the length of the line, so an empty first field still
    // holds its place: "" and "5" give ",5".
    if (m_fields++ > 0)
        m_line += QLatin1Char(',');
    m_line += value;
}

qint64 ExportTextFile::WriteLine(QStringView line)
{
    m_bytes = Encode(line);
    m_bytes.append("\r\n", 2);
    // The returned length is that of the encoded line even if the write failed, so byte totals
    // mean something only once Commit succeeds.
    if (m_open && m_file.write(m_bytes) != m_bytes.size())
        m_written = false;
    return m_bytes.size();
}

bool ExportTextFile::Commit()
{
    if (!m_open)
        return false;
    // Cleared before the commit, so the destructor does not cancel a finished file and a second
    // Commit returns false.
    m_open = false;
    return platform::CommitWhole(m_file, m_written, &m_error);
}

void ExportTextFile::Cancel()
{
    if (m_open)
        platform::CancelWhole(m_file);
    m_open = false;
}

QString CleanListText(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char(','), QChar(0xFF0C));
    return text;
}

QString CleanLogText(QString text)
{
    text.replace(QLatin1Char(','), QChar(0xFF0C));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // The pair must go before the single characters: "a", CR LF, "b" becomes "a b", whereas the
    // other order would leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString BookDateText(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
}

QString WithUnmappedCount(const QString& done, qsizetype unmapped)
{
    if (unmapped <= 0)
        return done;
    return done + QLatin1Char('\n') + kUnmappedText.arg(unmapped);
}

QString WithDefaultExtension(const QString& path, const QString& extension)
{
    // An empty path stays empty. With "txt", "list" becomes "list.txt", while "list.csv" and
    // "list." are kept.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || path.endsWith(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + extension;
}

}  // namespace transfer
