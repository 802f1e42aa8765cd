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
#include "ui/PageChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace sendlisttest {

// Answers the modal dialogs that open, one action each in order; a dialog left open by its
// action, or one without an action, is rejected after a second.
class ModalScript {
public:
    ModalScript()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    // The next dialog to open gets `act`; one still open a second later is rejected.
    void Then(std::function<void(QDialog*)> act) { m_acts.push_back({std::move(act), kRejectAfterMs}); }
    // The same for a dialog that may rightly stay open for long (a wizard running its work, a
    // progress window): it is rejected only when still open after a minute.
    void ThenKeepOpen(std::function<void(QDialog*)> act) { m_acts.push_back({std::move(act), kKeepOpenMs}); }
    int Handled() const { return m_handled; }
    QStringList Captions() const { return m_captions; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("scripted").toBool())
            return;
        dialog->setProperty("scripted", true);
        ++m_handled;
        m_captions << dialog->windowTitle();
        Act act{{}, kRejectAfterMs};
        if (!m_acts.empty()) {
            act = std::move(m_acts.front());
            m_acts.pop_front();
        }
        QTimer::singleShot(act.rejectAfterMs, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        if (act.run)
            act.run(dialog);
    }
    static constexpr int kRejectAfterMs = 1000;
    static constexpr int kKeepOpenMs = 60000;
    struct Act {
        std::function<void(QDialog*)> run;
        int rejectAfterMs;
    };
    QTimer m_poll;
    std::deque<Act> m_acts;
    int m_handled = 0;
    QStringList m_captions;
};

inline void Click(QDialog* dialog, int id)
{
    auto* button = platform::GetDlgItem<QAbstractButton>(dialog, id);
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
        EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        Make(kAllRights);
    }
    void TearDown() override
    {
        list.reset();
        frame.reset();
        platform::Prompts::ResetScript();
    }

    // A fresh list for an account with these rights.
    void Make(uint32_t rights)
    {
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
    void Add(std::vector<RecipientRecord> records) { list->AddRecipients(int(records.size()), records.data()); }

    grouptest::Books books;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_Send> list;
};

}  // namespace sendlisttest
