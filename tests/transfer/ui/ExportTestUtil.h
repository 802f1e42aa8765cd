/*
 * Builds a throwaway database for each test and drives an export dialog through its controls:
 * fields are ticked by id, a path is typed and the export button is clicked. The outcome is then
 * read back from the written file and from the recorded prompts. Fixture must have run its SetUp
 * first, because the prompt helpers read what scripted mode records and the expected bytes assume
 * GBK as the ANSI code page.
 */
#pragma once
// What the export dialog tests share: a local database with the tables the dialogs read,
// the file written, GBK bytes built here, and the prompts shown.
#include "TestEnv.h"

#include "foundation/database/Schema.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CSortList.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace exporttest {

struct Db {
    CAdoConnection db;
    // Holds a pointer to `db`, so it has to stay declared after it: members are built in this
    // order and destroyed in reverse.
    CAdoRecordSet rs{&db};
    Db()
    {
        // Counts the databases made in this process, so that no two Db objects share a file: the
        // first is export1.dat, the next export2.dat.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("export%1.dat").arg(++made));
        EXPECT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        EXPECT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"users", "paddress", "gaddress", "smslog", "smsrecv", "QueryLog"}) {
            const dbschema::Table* t = dbschema::FindTable(QLatin1String(table));
            EXPECT_NE(t, nullptr) << table;
            if (t) {
                EXPECT_TRUE(Run(dbschema::CreateTableSql(*t))) << table;
            }
        }
    }
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        // A record set of its own, so that running a statement does not disturb `rs`, which the
        // dialogs are using.
        CAdoRecordSet run(&db);
        return run.OpenWith(sql, params);
    }
};

inline QByteArray Gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline QList<platform::PromptRecord> RecordedPrompts()
{
    return platform::Prompts::Recorded();
}

inline QString LastText()
{
    const auto p = RecordedPrompts();
    return p.isEmpty() ? QString() : p.last().text;
}

inline QString LastCaption()
{
    const auto p = RecordedPrompts();
    return p.isEmpty() ? QString() : p.last().caption;
}

template <typename T = QWidget>
T* Item(const QObject* dialog, int id)
{
    // Controls are found by number, so a test does not depend on layout or on member names. Click
    // and type helpers use the result unchecked, so the id must exist in the dialog.
    return platform::GetDlgItem<T>(dialog, id);
}

// Ticks exactly the rows whose item values are `ids`, in the list's order.
inline void TickOnly(CSortList* list, std::initializer_list<int> ids)
{
    for (int r = 0; r < list->GetItemCount(); ++r) {
        bool on = false;
        for (int id : ids)
            on = on || int(list->GetItemData(r)) == id;
        list->SetCheck(r, on);
    }
    list->CheckFixedItems();
    list->Renumber();
}

inline int RowOf(CSortList* list, int id)
{
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (int(list->GetItemData(r)) == id)
            return r;
    // No row has this id. Callers pass the result straight on as a row, so they must ask for ids
    // the list contains.
    return -1;
}

// Types `path` into the file field and presses 导 出.
inline void Export(QDialog* dialog, int editId, const QString& path)
{
    Item<QLineEdit>(dialog, editId)->setText(path);
    Item<QAbstractButton>(dialog, 1)->click();
}

inline QString Done(const char* what, int records, qint64 bytes, const QString& path)
{
    // The file type reads TXT for .csv paths too. The path is filled in last, since each arg call
    // replaces the lowest marker left and would otherwise also hit a "%2" inside the path.
    return QStringLiteral("导出%1成功，具体如下：\n导出文件类型:TXT\n导出记录数:%2\n导出字节数:%3\n导出文件名:%4")
        .arg(QString::fromUtf8(what))
        .arg(records)
        .arg(bytes)
        .arg(path);
}

class Fixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Scripted mode records message boxes and answers them without a window; otherwise the
        // first success message would block the test.
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        ASSERT_TRUE(platform::SetAnsiCodePage("GBK"));
    }
    void TearDown() override { platform::Prompts::ResetScript(); }
};

}  // namespace exporttest
