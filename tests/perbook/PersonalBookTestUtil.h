#pragma once
// A books database for the personal book's tests, with a template beside it made under the
// same password, and the personal book's rows read back column by column.
#include "groups/GroupTestUtil.h"

#include "foundation/database/TemplateDatabase.h"

#include <QFile>

namespace perbooktest {

inline const QString kPassword = QStringLiteral("pw");

// The columns a backup keeps, as one text per row (UserID left out), ordered by code and name.
inline QStringList BookRows(CAdoConnection& db, const char* table = "paddress")
{
    QStringList rows;
    CAdoRecordSet rs(&db);
    if (!rs.Open(QStringLiteral("select UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, Fax, "
                                "Email, Mobile, QQ, CreateTime, BZ, typeof(BZ) from %1 order by GroupID, UserType, Name")
                     .arg(QLatin1String(table))))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < 17; ++i) {
            QString cell;
            rs.GetValueString(i, cell);
            cells << cell;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline QString TemplatePath()
{
    const QString path = testenv::Path(QStringLiteral("template.dat"));
    if (!QFile::exists(path)) {
        EXPECT_TRUE(foundation::CreateTemplateDatabase(path, kPassword));
    }
    return path;
}

// A personal contact with every column the backup copies.
inline void FullContact(grouptest::Books& books, const QString& code, const QString& name, const QString& mobile,
                        const QString& birthday = QStringLiteral("1990-05-06 00:00:00"))
{
    EXPECT_TRUE(books.Run(
        QStringLiteral("insert into paddress (UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, "
                       "Fax, Email, Mobile, QQ, CreateTime, BZ) values ('1', ?, ?, '昵', '女', ?, '公司''s', '地址', "
                       "'职务', '010-1', '010-2', 'a@b.c', ?, '12345', '2024-02-03 04:05:06', '备注')"),
        {CAdoVariant(code), CAdoVariant(name), CAdoVariant(birthday), CAdoVariant(mobile)}));
}

}  // namespace perbooktest
