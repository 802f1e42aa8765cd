#include "transfer/COdbcSheet.h"

#include "transfer/XlsWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

using transfer::TextRow;

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "text files are UTF-16LE as QString holds them");
constexpr qint64 kMaxTextFileBytes = qint64(1) << 30;

bool HasDuplicate(const QStringList& values, QString* which)
{
    QSet<QString> seen;
    for (const QString& v : values) {
        if (seen.contains(v)) {
            *which = v;
            return true;
        }
        seen.insert(v);
    }
    return false;
}

}  // namespace

COdbcSheet::COdbcSheet(const QString& fileName, const QString& sheetOrSeparator, bool backup)
    : m_backup(backup), m_fileName(fileName)
{
    m_workbook = fileName.right(4).toLower() == QLatin1String(".xls");
    if (m_workbook) {
        m_sheetName = sheetOrSeparator;
        m_separator = QStringLiteral(" ,;.?");
    } else {
        m_separator = sheetOrSeparator.isEmpty() ? QStringLiteral(",") : sheetOrSeparator;
    }
    if (Load() && m_backup && m_exists && !m_workbook) {
        if (!WriteText(m_fileName + QStringLiteral(".bak")))
            m_backup = false;
    }
}

COdbcSheet::~COdbcSheet() = default;

bool COdbcSheet::Fail(const QString& message)
{
    m_lastMessage = message;
    return false;
}

void COdbcSheet::Clear()
{
    m_rows.clear();
    m_titles.clear();
    m_columnCount = 0;
    m_currentRow = 1;
}

bool COdbcSheet::Load()
{
    if (m_workbook) {
        Clear();
        m_exists = false;
        if (!QFileInfo::exists(m_fileName))
            return false;
        // Only new workbooks are written here; one that is there already is left alone.
        m_foreignFile = true;
        return Fail(QStringLiteral("不能读取已有的工作簿文件:%1\n").arg(m_fileName));
    }
    return LoadText();
}

bool COdbcSheet::LoadText()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextFileBytes)
        return Fail(QStringLiteral("打开文件时产生错误\n"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Fail(QStringLiteral("打开文件时产生错误\n"));
    const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);

    Clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text.at(stop - 1) == QLatin1Char('\r'))
            --stop;
        const QStringList values = SplitRowText(text.mid(start, stop - start));
        m_columnCount = std::max(m_columnCount, static_cast<int>(values.size()));
        if (m_rows.empty())
            m_titles = values;
        m_rows.emplace_back(values);
        start = end + 1;
    }
    m_exists = m_columnCount != 0;
    return true;
}

QStringList COdbcSheet::SplitRowText(const QString& text) const
{
    const QString quoted = QLatin1Char('"') + m_separator + QLatin1Char('"');
    QStringList values;
    if (text.contains(quoted)) {
        values = text.split(quoted);
        if (values.first().startsWith(QLatin1Char('"')))
            values.first().remove(0, 1);
        if (values.last().endsWith(QLatin1Char('"')))
            values.last().chop(1);
    } else if (text.contains(m_separator)) {
        values = text.split(m_separator);
    } else {
        QString value = text;
        if (value.startsWith(QLatin1Char('"')) && value.lastIndexOf(QLatin1Char('"')) == value.size() - 1)
            value = value.size() >= 2 ? value.mid(1, value.size() - 2) : QString();
        values.append(value);
    }
    return values;
}

QString COdbcSheet::RowText(const TextRow& row) const
{
    QString text;
    for (int i = 0; i < row.Count(); ++i) {
        if (i)
            text += m_separator;
        text += QLatin1Char('"');
        text += row.Cell(i);
        text += QLatin1Char('"');
    }
    return text;
}

void COdbcSheet::BeginBatch()
{
    m_batch = true;
}

bool COdbcSheet::Stored()
{
    return m_batch ? true : WriteAll();
}

bool COdbcSheet::SetTitles(const QStringList& titles, bool replace)
{
    if (!m_exists) {
        m_columnCount = static_cast<int>(titles.size());
        return PutRow(titles, 1, true);
    }
    if (replace)
        return PutRow(titles, 1, true);

    QStringList all;
    const int current = m_currentRow;
    if (!GetRow(all, 1))
        return false;
    m_currentRow = current;
    if (m_workbook) {
        for (const QString& t : titles) {
            if (all.contains(t))
                return Fail(QStringLiteral("首行列头字段重复:%1\n").arg(t));
        }
    }
    all += titles;
    if (!PutRow(all, 1, true)) {
        if (m_lastMessage.isEmpty())
            m_lastMessage = QStringLiteral("添加列头时产生错误\n");
        return false;
    }
    m_columnCount = static_cast<int>(all.size());
    return true;
}

bool COdbcSheet::PutRow(const QStringList& values, int row, bool replace)
{
    if (row < 0)
        return Fail(QStringLiteral("指定行大于表格中总行数\n"));
    const int count = static_cast<int>(values.size());
    if (row == 1) {
        if (m_workbook) {
            QString duplicate;
            if (HasDuplicate(values, &duplicate))
                return Fail(QStringLiteral("首行列头字段重复:%1\n").arg(duplicate));
            if (count < m_columnCount)
                return Fail(QStringLiteral("新列头数不能小于原列头数"));
            if (count > kMaxWorkbookColumns)
                return Fail(QStringLiteral("工作表最多只能有 %1 列\n").arg(kMaxWorkbookColumns));
            m_columnCount = count;
        }
        m_titles = values;
    } else if (m_workbook && m_columnCount == 0) {
        return Fail(QStringLiteral("没有列头，首先要加入列头\n"));
    }
    if (m_workbook) {
        if (count > m_titles.size())
            return Fail(QStringLiteral("列数大于表格中总列数\n"));
    } else {
        m_columnCount = std::max(m_columnCount, count);
    }

    const int rowCount = GetRowCount();
    const bool grows = row == 0 || row > rowCount || !replace;
    if (m_workbook && grows) {
        const int after = row > rowCount ? row : rowCount + 1;
        if (after > kMaxWorkbookRows)
            return Fail(QStringLiteral("工作表最多只能有 %1 行\n").arg(kMaxWorkbookRows));
    }

    TextRow text(values);
    if (row >= 1 && row <= rowCount) {
        if (replace)
            m_rows[static_cast<size_t>(row - 1)] = std::move(text);
        else
            m_rows.insert(m_rows.begin() + (row - 1), std::move(text));
    } else if (row > rowCount) {
        const QStringList empty(m_columnCount, QString());
        while (GetRowCount() < row - 1)
            m_rows.emplace_back(empty);
        m_rows.push_back(std::move(text));
        m_currentRow = row;
    } else {
        m_rows.push_back(std::move(text));
    }
    return Stored();
}

bool COdbcSheet::GetRow(QStringList& values, int row)
{
    if (row > GetRowCount() || row < 0)
        return Fail(QStringLiteral("指定行大于表格中总行数\n"));
    if (row == 0) {
        if (m_currentRow > GetRowCount())
            return false;
        row = m_currentRow;
    }
    m_currentRow = row + 1;
    values = m_rows[static_cast<size_t>(row - 1)].Cells();
    return true;
}

bool COdbcSheet::WriteAll()
{
    const bool ok = m_workbook ? WriteWorkbook() : WriteText(m_fileName);
    if (!ok)
        return false;
    m_exists = true;
    m_batch = false;
    return true;
}

bool COdbcSheet::WriteWorkbook()
{
    if (m_foreignFile)
        return Fail(QStringLiteral("不能改写已有的工作簿文件:%1\n").arg(m_fileName));
    if (m_titles.isEmpty() || m_columnCount == 0)
        return Fail(QStringLiteral("没有列头，首先要加入列头\n"));
    const transfer::XlsWriteResult result = transfer::WriteXlsWorkbook(m_fileName, m_sheetName, m_rows);
    m_truncatedCells = result.truncatedCells;
    if (!result.ok)
        return Fail(result.error);
    return true;
}

bool COdbcSheet::WriteText(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("写文件时产生错误\n"));
    QString chunk;
    bool ok = true;
    auto flush = [&] {
        const auto bytes = chunk.size() * qsizetype(sizeof(char16_t));
        ok = ok && file.write(reinterpret_cast<const char*>(chunk.utf16()), bytes) == bytes;
        chunk.clear();
    };
    for (const TextRow& row : m_rows) {
        chunk += RowText(row);
        chunk += QStringLiteral("\r\n");
        if (chunk.size() > 32768)
            flush();
    }
    flush();
    if (!ok || !file.commit())
        return Fail(QStringLiteral("写文件时产生错误\n"));
    return true;
}

bool COdbcSheet::Discard()
{
    if (!Load())
        return Fail(QStringLiteral("在回滚先前状态时产生错误\n"));
    m_batch = false;
    return true;
}
