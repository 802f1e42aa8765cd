#pragma once
// What tests read back: little-endian fields and UTF-16 texts of a request or reply body at
// a byte offset, and the rows of a query on a test database.
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace readback {

inline int32_t Int(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

inline uint16_t Word(const QByteArray& body, qsizetype at)
{
    uint16_t v = 0;
    std::memcpy(&v, body.constData() + at, 2);
    return v;
}

inline QString Wide(const QByteArray& body, qsizetype at, int chars)
{
    return platform::ReadWide(body.constData() + at, size_t(chars));
}

// Every row of `sql`, each field as text.
inline QList<QStringList> Rows(CAdoConnection* db, const QString& sql)
{
    QList<QStringList> out;
    CAdoRecordSet rs(db);
    EXPECT_TRUE(rs.Open(sql));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList row;
        for (long c = 0; c < rs.GetFieldsCount(); ++c) {
            QString v;
            rs.GetValueString(int(c), v);
            row << v;
        }
        out << row;
    }
    return out;
}

// The first field of every row of `sql`, as text.
inline QStringList Strings(CAdoConnection* db, const QString& sql)
{
    QStringList out;
    CAdoRecordSet rs(db);
    EXPECT_TRUE(rs.Open(sql));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString v;
        rs.GetValueString(0, v);
        out << v;
    }
    return out;
}

}  // namespace readback
