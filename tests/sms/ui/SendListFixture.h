/*
 * Drives one DLG_Send through its public calls and its controls, without a server. SetUp prepares
 * the database and the frame, then Make builds the list on top of both; a test may call Make again
 * to get an empty list under other rights. Tests put data in with Add and Blacklist, and read the
 * outcome back from the controls and the recorded prompts.
 */
#pragma once
// The SMS send list on a main frame whose tables the tests fill, looking up in a local
// database with the books and the blacklist; prompts scripted; modal dialogs answered in turn.
#include "groups/GroupTestUtil.h"

#include "platform/ControlId.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/DLG_Send.h"
#include "sms/ui/RecipientDialogs.h"
#include "ui/ModalScript.h"
#include "ui/PageChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace sendlisttest {

using testui::ModalScript;

inline void Click(QDialog* dialog, int id)
{
    auto* button = platform::GetDlgItem<QAbstractButton>(dialog, id);
    // A fatal assertion leaves only this function, so after a missing button the calling test
    // still runs on.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

constexpr uint32_t kAllRights = UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS | UserRights::RIGHT_PERSONAL_BOOK
                                | UserRights::RIGHT_PUBLIC_BOOK;

class SendList : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        // Blacklist() inserts into this table, so it must exist before a test body runs.
        EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        Make(kAllRights);
    }
    void TearDown() override
    {
        // The list holds plain pointers to the frame and to books.db, so it goes first.
        list.reset();
        frame.reset();
        platform::Prompts::ResetScript();
    }

    // A fresh list for an account with these rights.
    void Make(uint32_t rights)
    {
        // Destroyed before its successor is built; assigning alone would let both lists exist for
        // a moment.
        list.reset();
        frame->m_nRights = int(rights);
        list = std::make_unique<DLG_Send>();
        list->SetMainFrame(frame.get());
        list->SetDatabase(&books.db);
    }

    template <typename T = QWidget>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(list.get(), id);
    }
    QString Caption() const { return Item<QGroupBox>(DLG_Send::IDC_LIST_GROUP)->title(); }
    QStringList Numbers() const { return testui::Column(list->List(), 2); }
    QStringList Prompted() const { return testui::Prompted(); }
    void Blacklist(const QString& number, int status = 1)
    {
        EXPECT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (?, ?, '')"),
                              {CAdoVariant(int32_t(status)), CAdoVariant(number)}));
    }
    static RecipientRecord Person(const QString& name, const QString& mobile, const QString& memo = {})
    {
        return MakeRecipient(name, {}, mobile, {}, memo);
    }
    // Taken by value so that a test can pass Person(...) results in braces; the records live only
    // until the call returns.
    void Add(std::vector<RecipientRecord> records) { list->AddRecipients(int(records.size()), records.data()); }

    grouptest::Books books;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_Send> list;
};

}  // namespace sendlisttest
