#pragma once
// Shared pieces of the local-database tests: a template made in the test's data folder, the
// account whose files the tests use, and small query helpers.
#include "TestEnv.h"
#include "database/DbTestUtil.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/localdata/AccountDatabase.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace localtest {

using dbtest::ReadFile;

inline constexpr int32_t kCorp = 100000;
inline const QString kUser = QStringLiteral("ab/c");
inline const QString kLiveName = QStringLiteral("100000_ab_c.dat");

// The template in the data folder (made once per test).
inline QString TemplatePath()
{
    const QString path = testenv::Path(QStringLiteral("template/SMSData.dat"));
    if (!QFile::exists(path)) {
        QDir().mkpath(testenv::Path(QStringLiteral("template")));
        EXPECT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
    }
    return path;
}

inline localdata::AccountFiles Files()
{
    return {testenv::Home(), TemplatePath(), kCorp, kUser};
}

inline QString LivePath()
{
    return testenv::Path(kLiveName);
}

// Runs a statement on a connection; rows as "a|b|c" texts.
inline QStringList Query(CAdoConnection& c, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&c);
    return dbtest::Rows(rs, sql, params);
}

inline int Count(CAdoConnection& c, const QString& table)
{
    const QStringList rows = Query(c, QStringLiteral("select count(*) from ") + table);
    return rows.size() == 1 ? rows[0].toInt() : -1;
}

inline bool Exec(CAdoConnection& c, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&c);
    const bool ok = rs.OpenWith(sql, params);
    rs.Close();
    return ok;
}

// Makes each named file in `folder` by hand, holding its own name.
inline void MakeFiles(const QString& folder, const QStringList& names)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names)
        dbtest::WriteFile(QDir(folder).filePath(name), name.toUtf8());
}

// Those of the named files of `folder` that are still there as MakeFiles made them.
inline QStringList FilesLeft(const QString& folder, const QStringList& names)
{
    QStringList left;
    for (const QString& name : names) {
        if (ReadFile(QDir(folder).filePath(name)) == name.toUtf8())
            left << name;
    }
    return left;
}

// A connection on a file with the local database password.
inline bool Connect(CAdoConnection& c, const QString& path)
{
    return c.ConnectAccess(path, foundation::LocalDatabasePassword());
}

}  // namespace localtest
