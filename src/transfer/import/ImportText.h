#pragma once
// Reading the import wizard's text files: whole lines in the ANSI code page, each line one
// record however long it is, up to a limit (the setting "ImportMaxLineBytes", 1 MiB by
// default) beyond which the rest of that line is skipped.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace import {

qint64 MaxLineBytes();
// Workbooks are named by their extension, in any case: ".xls" or ".xlsx" at the end of the
// path ("a.xls.txt" is a text file).
bool IsWorkbookPath(const QString& path);

class LineReader {
public:
    explicit LineReader(qint64 maxLineBytes = MaxLineBytes());
    bool Open(const QString& path);
    void Close() { m_file.close(); }
    // The next line with its terminator; false at the end of the file.
    bool ReadLine(QByteArray& line);

private:
    QFile m_file;
    qint64 m_max;
};

// A line as the wizard reads it: decoded from the ANSI code page.
QString DecodeLine(const QByteArray& line);

}  // namespace import
