/*
 * Gives each test a fax send list on a real main frame, backed by a test database with the tables
 * created in advance. Prompts are scripted and recorded instead of shown, and modal dialogs are
 * closed by answer functions. The frame has to exist before a list is made, since each list is
 * given the frame and the database right after its construction. Tests then act through the list
 * and compare its rows with the mirror table.
 */
#pragma once
// The fax send list on a main frame, its look-ups and its mirror in a local database of the
// test; prompts scripted; modal dialogs answered in turn.
#include "sms/ui/SendListFixture.h"

#include "faxmms/ui/DLG_SendFax.h"
#include "lib/ReadBack.h"
#include "foundation/database/Schema.h"

#include <QCheckBox>
#include <QLineEdit>

namespace faxtest {

using sendlisttest::ModalScript;

class FaxList : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        for (const char* table : {"Back", "faxsendtemp", "faxbox", "faxitem", "faxlog"})
            EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        // Stops the frame's timer 1, so that it does not fire in the middle of a test.
        frame->KillTimer(1);
        Make(UserRights::RIGHT_SEND);
    }
    void TearDown() override
    {
        // The list goes before the frame it was given a pointer to.
        list.reset();
        frame.reset();
        platform::Prompts::ResetScript();
    }
    // Replaces the list by a new one with the given rights. Answers remembered by the old list are
    // gone, while the database keeps its contents.
    void Make(uint32_t rights)
    {
        list.reset();
        frame->m_nRights = int(rights);
        list = std::make_unique<DLG_SendFax>();
        list->SetMainFrame(frame.get());
        list->SetDatabase(&books.db, QStringLiteral("pw"));
    }
    template <typename T = QWidget>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(list.get(), id);
    }
    QStringList Numbers() const { return testui::Column(list->List(), 1); }
    // The numbers of the mirror table, sorted.
    QStringList Mirror() { return readback::Strings(&books.db, QStringLiteral("select Mobile from faxsendtemp order by Mobile")); }
    QStringList Prompted() const { return testui::Prompted(); }
    void Blacklist(const QString& number, int status = 1)
    {
        EXPECT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (?, ?, '')"),
                              {CAdoVariant(int32_t(status)), CAdoVariant(number)}));
    }
    void Type(const QString& text)
    {
        Item<QLineEdit>(DLG_SendFax::IDC_NUMBERS)->setText(text);
        list->OnAddNumbers();
    }
    QString Caption() const { return Item<QGroupBox>(DLG_SendFax::IDC_LIST_GROUP)->title(); }

    // Declared first and so destroyed last, after the list and the frame that use it.
    grouptest::Books books;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_SendFax> list;
};

// Answers a DLG_AddBack or DLG_AddWarning: allow or refuse, with "下次不再询问" or not.
inline std::function<void(QDialog*)> Answer(bool allow, bool dontAsk, QString* caption = nullptr)
{
    // Captures by value because the function runs after Answer has returned; the string behind
    // caption must still exist then.
    return [=](QDialog* d) {
        if (caption)
            *caption = d->windowTitle();
        platform::GetDlgItem<QAbstractButton>(d, allow ? CAnswerDialog::IDC_ALLOW : CAnswerDialog::IDC_REFUSE)->click();
        platform::GetDlgItem<QAbstractButton>(d, CAnswerDialog::IDC_DONT_ASK)->setChecked(dontAsk);
        d->accept();
    };
}

}  // namespace faxtest
