#pragma once
// What the import wizard tests share: the personal book's field descriptors, the column menu
// used as the user uses it, and the contacts a run stored.
#include "platform/ControlId.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <vector>

namespace importtest {

inline std::vector<ImportFieldDesc> BookFields()
{
    static const char16_t* const titles[] = {u"姓名",     u"昵称",     u"性别",     u"生日", u"公司",   u"职务", u"地址",
                                             u"手机号码", u"电话号码", u"传真号码", u"Email", u"QQ号码", u"备注"};
    std::vector<ImportFieldDesc> fields;
    for (int i = 0; i < 13; ++i)
        fields.push_back(MakeImportField(QString::fromUtf16(titles[i]), i));
    return fields;
}

// Ties file column c to descriptor i through the column menu, as the user does.
inline void Assign(DLG_User_InportP2& wizard, int column, int descriptor)
{
    wizard.OnColumnClick(column);
    ASSERT_NE(wizard.ColumnMenu(), nullptr);
    auto* action = platform::GetDlgItem<QAction>(wizard.ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + descriptor);
    ASSERT_NE(action, nullptr);
    action->trigger();
    wizard.ColumnMenu()->close();
}

// The imported contacts (UserType 1) in the order stored, their columns joined by "|".
inline QStringList StoredContacts(CAdoConnection& db, const char* columns)
{
    QStringList rows;
    CAdoRecordSet rs(&db);
    EXPECT_TRUE(rs.Open(QStringLiteral("select %1 from paddress where UserType='1' order by UserID").arg(QLatin1String(columns))));
    while (!rs.IsEOF()) {
        QStringList cells;
        for (int i = 0; i < rs.GetFieldsCount(); ++i) {
            QString v;
            rs.GetValueString(i, v);
            cells << v;
        }
        rows << cells.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return rows;
}

}  // namespace importtest
