/*
 * Builds a new database file for each object, connects to it under the same password and creates
 * four tables from the schema's own definitions. Statements go through record sets on that one
 * connection; the row helpers expect success, while Run hands its result to the caller.
 */
#pragma once
// A local database with the tables the inbox reads and writes (smsrecv, the two books,
// RecvType), rows put in directly.
#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace inboxtest {

struct InboxDb {
    CAdoConnection db;

    InboxDb()
    {
        // Counts the objects made in this process, so the second one gets inbox2.dat and not the
        // first one's file.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("inbox%1.dat").arg(++made));
        EXPECT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        EXPECT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        // The found table is dereferenced at once, so each name here must exist in the schema.
        for (const char* table : {"smsrecv", "paddress", "gaddress", "RecvType"})
            EXPECT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
    }

    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }

    // A table name cannot be a bound parameter, so it is put into the text; the values are bound.
    void Contact(const char* table, const QString& name, const QString& mobile, const QString& code = QStringLiteral("("))
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into %1 (UserType, GroupID, Name, Mobile) values ('1', ?, ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(code), CAdoVariant(name), CAdoVariant(mobile)}));
    }

    void Received(const QString& sendNum, const QString& msg, const QString& time, int reader = 0,
                  const QString& recvNum = QStringLiteral("10657001"))
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into smsrecv (SendNum, RecvNum, Msg, RecvTime, Reader) values (?,?,?,?,?)"),
                        {CAdoVariant(sendNum), CAdoVariant(recvNum), CAdoVariant(msg), CAdoVariant(time),
                         CAdoVariant(int32_t(reader))}));
    }

    // One column of every row of a statement, as text.
    QStringList Column(const QString& sql, const AdoParams& params = {})
    {
        QStringList out;
        CAdoRecordSet rs(&db);
        // A marker row makes a failed statement differ from an empty result in a comparison.
        if (!rs.OpenWith(sql, params))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString v;
            rs.GetValueString(0, v);
            out << v;
        }
        return out;
    }
};

}  // namespace inboxtest
