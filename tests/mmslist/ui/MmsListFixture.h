/*
 * Builds an MMS list on a real main frame over a database whose tables are created for the test,
 * with prompts answered from a script. Tests put data in through the list's own calls and
 * controls, then compare what the grid shows with what the tables hold. An answer must be queued
 * before the action that asks for it, and the recorded prompts are read afterwards. The frame and
 * the list are null until SetUp has run.
 */
#pragma once
// The MMS list on a main frame whose account may send kMaxKb KiB, its look-ups, mirror and
// saved lists in a local database of the test; prompts scripted.
#include "faxmms/ui/FaxListFixture.h"

#include "faxmms/mms/ui/DLG_SendMms.h"
#include "foundation/ui/CReportCtrl.h"
#include "public/ado/AdoRecordSet.h"

#include <QGroupBox>
#include <QLineEdit>

#include <cstring>

namespace mmslisttest {

using platform::Prompts;

inline const QString kBadTyped = QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！");
inline const QString kTaskLimit = QStringLiteral(
    "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。");

class MmsList : public testing::Test {
protected:
    // In KiB; SetUp writes it into the login data, which makes the largest MMS 204800 bytes.
    static constexpr int kMaxKb = 200;

    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        for (const char* table : {"Back", "mmssendtemp", "mmsbox", "mmsitem", "mmslog"})
            EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        // Stops the frame's timer 1 so that it cannot fire in the middle of a test.
        frame->KillTimer(1);
        frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS);
        int32_t kb = kMaxKb;
        // Writes the limit at byte 96 of the login data; a change to that structure's layout must
        // be followed here.
        std::memcpy(reinterpret_cast<char*>(&frame->m_loginExt) + 96, &kb, 4);
        list = std::make_unique<DLG_SendMms>();
        list->SetDatabase(&books.db, QStringLiteral("pw"));
        list->SetMainFrame(frame.get());
    }
    void TearDown() override
    {
        // The list was handed the frame's pointer and the database's address, so it goes first.
        list.reset();
        frame.reset();
        Prompts::ResetScript();
    }
    template <typename T = QWidget>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(list.get(), id);
    }
    QStringList Column(int c) const { return testui::Column(list->List(), c); }
    QStringList Mirror() { return readback::Strings(&books.db, QStringLiteral("select Mobile from mmssendtemp order by Mobile")); }
    QStringList Prompted() const { return testui::Prompted(); }
    void Type(const QString& text)
    {
        Item<QLineEdit>(DLG_SendMms::IDC_NUMBERS)->setText(text);
        list->OnAddNumbers();
    }
    QString Caption() const { return Item<QGroupBox>(DLG_SendMms::IDC_LIST_GROUP)->title(); }
    void AddNumbers(int n, int from = 0)
    {
        // `from` shifts the numbers but not the names: from = 50 starts at 13900000050 with the
        // name 人0.
        std::vector<RecipientRecord> r;
        for (int i = 0; i < n; ++i)
            r.push_back(MakeRecipient(QStringLiteral("人%1").arg(i), {}, QStringLiteral("139%1").arg(from + i, 8, 10, QChar('0')),
                                      {}, {}));
        list->AddRecipients(int(r.size()), r.data());
    }

    // A picture of `bytes` bytes and a text in frame 1, and the title.
    void FillMms(int bytes, const QString& title = QStringLiteral("新品发布"))
    {
        QByteArray picture(bytes, '\0');
        // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1.
        for (int i = 0; i < bytes; ++i)
            picture[i] = char(i * 31 + i / 251);
        list->Mms().Frame(0).SetSlot(faxmms::SLOT_PICTURE, QStringLiteral("新品.jpg"), picture);
        list->Mms().Frame(0).SetText(QStringLiteral("欢迎光临"));
        Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->setText(title);
        // Marks both the list and its content as changed, as the MMS was filled directly rather
        // than through the dialog.
        list->SetChanged(true, true);
    }
    QList<QStringList> Rows(const QString& sql) { return readback::Rows(&books.db, sql); }
    QByteArray StoredMms(int box)
    {
        CAdoRecordSet rs(&books.db);
        EXPECT_TRUE(rs.OpenWith(QStringLiteral("select mm from mmsbox where BoxID=?"), {CAdoVariant(int32_t(box))}));
        CAdoVariant v;
        if (!rs.IsEOF())
            rs.GetCollect(0, v);
        return v.Bytes();
    }

    // Declared first and so destroyed last, after the frame and the list that use its database.
    grouptest::Books books;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_SendMms> list;
};

}  // namespace mmslisttest
