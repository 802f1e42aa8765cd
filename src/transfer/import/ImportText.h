#pragma once
// Reading the import wizard's text files: whole lines in the encoding the file's byte-order
// mark names, or without one in UTF-8 or the ANSI code page as all the file's bytes name it
// (platform/TextFile.h), each line one record however long it is, up to a limit of the file's
// bytes (the setting "ImportMaxLineBytes", 1 MiB by default) beyond which the rest of that
// line is skipped.
#include "platform/TextFile.h"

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
    // Opens the file and names its encoding: by its byte-order mark, or by reading it through
    // once. False when it cannot be opened, or read twice (a pipe).
    bool Open(const QString& path);
    void Close() { m_file.close(); }
    // The next line, decoded, with its terminator; false at the end of the file.
    bool ReadLine(QString& line);

private:
    // A line's bytes in a file of one-byte units (the code page, UTF-8).
    bool ReadNarrowLine(QByteArray& line);
    // A line's bytes in UTF-16: it ends after a line-feed code unit.
    bool ReadWideLine(QByteArray& line);

    QFile m_file;
    qint64 m_max;
    platform::TextDecoder m_decoder;
    QByteArray m_bytes;   // a line's bytes, reused
    QByteArray m_buffer;  // UTF-16: read ahead of the line
    qsizetype m_at = 0;
};

}  // namespace import
