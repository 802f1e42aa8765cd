#pragma once
// What every fuzz target shares: a program set up as the client is (a data folder of its own,
// the ANSI code page, the Jet helper found), and the input as a file where a reader wants one.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace workbook {
class Book;
}

namespace fuzz {

// The input written to a file of the given suffix in the target's own folder (the same file
// each run).
QString AsFile(const uint8_t* data, size_t size, const char* suffix);
QString Folder();
// Every sheet of a workbook selected and every cell read.
void ReadEveryCell(workbook::Book& book);

}  // namespace fuzz
