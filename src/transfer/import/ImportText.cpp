#include "transfer/import/ImportText.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "shell/WideField.h"
#include "transfer/import/ImportRecords.h"

#include <cstring>

ImportFieldDesc MakeImportField(const QString& title, int fieldId)
{
    ImportFieldDesc d;
    std::memset(&d, 0, sizeof d);
    shell::SetWide(d.title, title);
    d.fieldId = fieldId;
    d.column = -1;
    return d;
}

namespace import {

qint64 MaxLineBytes()
{
    bool ok = false;
    const qint64 value = platform::Config::Value(QStringLiteral("ImportMaxLineBytes"), 1 << 20).toLongLong(&ok);
    return ok && value >= 64 ? value : qint64(1) << 20;
}

bool IsWorkbookPath(const QString& path)
{
    return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

LineReader::LineReader(qint64 maxLineBytes) : m_max(maxLineBytes) {}

bool LineReader::Open(const QString& path)
{
    m_file.setFileName(path);
    return m_file.open(QIODevice::ReadOnly);
}

bool LineReader::ReadLine(QByteArray& line)
{
    line.clear();
    char buffer[16384];
    bool any = false;
    for (;;) {
        const qint64 got = m_file.readLine(buffer, sizeof buffer);
        if (got <= 0)
            return any;
        any = true;
        const qint64 room = m_max - line.size();
        if (room > 0)
            line.append(buffer, int(std::min(got, room)));
        if (buffer[got - 1] == '\n')
            return true;
    }
}

QString DecodeLine(const QByteArray& line)
{
    return platform::FromAnsi(line);
}

}  // namespace import
