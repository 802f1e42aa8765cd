/*
 * Gives a test its own database file and fills it with plain SQL, so that the code under test
 * reads rows it did not write itself. The constructor creates and opens the file and then makes
 * the tables and indexes. Box inserts through Run and reads the new key back through Int, with the
 * one connection db shared by them all and by the test.
 */
#pragma once
// A local database with the box and phrase tables, boxes and their recipients put in directly.
#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <gtest/gtest.h>

namespace boxtest {

struct BoxDb {
    CAdoConnection db;

    BoxDb()
    {
        // Counts for the whole process, so a second BoxDb gets boxes2.dat and never meets the rows
        // of the first.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("boxes%1.dat").arg(++made));
        EXPECT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        EXPECT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"smsbox", "smsitem", "smsdy", "smsdytype"})
            EXPECT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        // Unlike a table, an index that cannot be made does not fail the test.
        for (const dbschema::Index& index : dbschema::Indexes())
            Run(dbschema::CreateIndexSql(index));
    }

    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }

    // A box with `items` recipients; returns its BoxID.
    int Box(const char* type, const QString& msg, const char* created, int items, const char* timer = nullptr)
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into smsbox (BoxType, Msg, CreateTime, Timer) values (?, ?, ?, ?)"),
                        {CAdoVariant(QLatin1String(type)), CAdoVariant(msg), CAdoVariant(QLatin1String(created)),
                         timer ? CAdoVariant(QLatin1String(timer)) : CAdoVariant(nullptr)}));
        // The highest BoxID belongs to the row just inserted, as long as ids grow and nothing else
        // writes in between.
        const int id = Int(QStringLiteral("select max(BoxID) from smsbox"));
        for (int i = 0; i < items; ++i)
            EXPECT_TRUE(Run(QStringLiteral("insert into smsitem (BoxID, Name, Mobile, Status) values (?, ?, ?, '0')"),
                            {CAdoVariant(int32_t(id)), CAdoVariant(QStringLiteral("客户%1").arg(i)),
                             CAdoVariant(QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')))}));
        return id;
    }

    int Int(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        // A failed statement, an empty result and an unreadable value all give -1, which no
        // count(*) can return.
        int32_t v = -1;
        if (!rs.OpenWith(sql, params) || rs.IsEOF() || !rs.GetCollect(0, v))
            return -1;
        return v;
    }
};

}  // namespace boxtest
