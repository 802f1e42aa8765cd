#pragma once
// Reads an .xls workbook back with an independent reader, Debian's python3-xlrd.
#include <QList>
#include <QString>
#include <QStringList>

namespace testenv {

struct XlrdBook {
    bool ok = false;
    QString error;
    QStringList sheetNames;
    QList<QStringList> rows;       // the first sheet's cell values as text
    QList<QList<int>> types;       // xlrd cell types: 0 empty, 1 text, 2 number, ...
};

XlrdBook ReadWithXlrd(const QString& path);

}  // namespace testenv
