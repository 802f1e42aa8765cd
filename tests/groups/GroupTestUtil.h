/*
 * Builds a fresh password-protected database file and lets tests fill it without the program's own
 * code for storing groups. The constructor creates the file, connects and makes six tables and the
 * indexes from the schema, so rows can be added at once. Group and Contact insert through Run,
 * which binds the values, and Rows reads a table back as text to compare with an expected list.
 * They all share the one connection, db, which tests also hand to the code they check.
 */
#pragma once
// A local database with the books' tables for the tests of groups, group nodes and send lists:
// group and contact rows put in directly, and the rows read back for comparison.
#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace grouptest {

struct Books {
    CAdoConnection db;

    Books()
    {
        // Counts the databases made in this process, so that no two Books share a file name: the
        // first uses books1.dat, the second books2.dat.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("books%1.dat").arg(++made));
        EXPECT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        EXPECT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"users", "paddress", "gaddress", "kaddress", "caddress", "saddress"})
            EXPECT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        for (const dbschema::Index& index : dbschema::Indexes())
            Run(dbschema::CreateIndexSql(index));
    }

    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }

    // Adds a group row, marked by UserType '0'; an empty remark becomes NULL. The table name goes
    // into the text because SQL cannot bind identifiers.
    void Group(const char* table, const QString& code, const QString& name, int userId,
               const char* created = "2024-01-01 08:00:00", const QString& remark = {})
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, CreateTime, BZ) "
                                       "values (?, '0', ?, ?, ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(int32_t(userId)), CAdoVariant(code), CAdoVariant(name), CAdoVariant(created),
                         remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark)}));
    }

    // Adds a contact row, marked by UserType '1'. A null code is stored as NULL, but an empty code
    // that is not null is stored as an empty string.
    void Contact(const char* table, const QString& code, const QString& name, int userId, const QString& mobile,
                 const QString& fax = {}, const QString& nick = {}, const QString& remark = {})
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, NickName, Mobile, Fax, BZ) "
                                       "values (?, '1', ?, ?, ?, ?, ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(int32_t(userId)), code.isNull() ? CAdoVariant(nullptr) : CAdoVariant(code),
                         CAdoVariant(name), CAdoVariant(nick), CAdoVariant(mobile), CAdoVariant(fax),
                         CAdoVariant(remark)}));
    }

    // Every row as "UserID|UserType|GroupID|Name", by UserID.
    QStringList Rows(const char* table)
    {
        QStringList rows;
        CAdoRecordSet rs(&db);
        // A failed query gives one marker row, so that it cannot pass for an empty table.
        if (!rs.Open(QStringLiteral("select UserID, UserType, GroupID, Name from %1 order by UserID")
                         .arg(QLatin1String(table))))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < 4; ++i) {
                QString cell;
                rs.GetValueString(i, cell);
                cells << cell;
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

}  // namespace grouptest
