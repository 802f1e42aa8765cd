// The public book's runs against a scripted server: each row goes out only after the reply to
// the previous one, codes are re-rooted as the run requires, the progress closes at the total,
// and Esc leaves later replies harmless.
#include "books/ui/BookTestUtil.h"
#include "pubbook/ui/PubbookTestUtil.h"
#include "lib/ThreadLock.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "books/ui/CFGAddress2.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "public/ado/AdoEngine.h"
#include "shell/WideField.h"
#include "shell/groups/GroupRecord.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"

#include <cstring>

using booktest::ItemData;
using pubbooktest::IntAt;
using pubbooktest::PutInt;
using platform::Prompts;

namespace {

using pubbooktest::Sent;

// What a run sent, as the server reads it: the code, the row's GroupID and UserID.
struct RowSent {
    uint32_t code;
    QString groupId;
    int32_t userId;
    bool operator==(const RowSent&) const = default;
};

class PublicBookRuns : public testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<CFGAddress2>();
        page->SetDatabase(&books.db);
        CFGAddress2::SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, body, pending});
            ++pending;
            if (beforeReply)
                beforeReply(int(sent.size()));
            // The server answers later, from the event loop, as the link does.
            QMetaObject::invokeMethod(
                page.get(),
                [this, code, body] {
                    --pending;
                    page->OnServerReply(code, Answer(code, body));
                },
                Qt::QueuedConnection);
            return true;
        });
        Prompts::SetScripted(true);
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        CFGAddress2::SetRequestSender({});
        Prompts::ResetScript();
    }

    // The server stores everything: new UserIDs from 500, a new top-level group gets 'Q'.
    QByteArray Answer(uint32_t code, const QByteArray& body)
    {
        if (code == CMD_ADD_PUBLIC_CONTACT) {
            QByteArray reply(132 + kGAddressRecordSize, '\0');
            GAddressRecord r = *ReadGAddressRecord(QByteArrayView(body).sliced(136));
            r.UserID = nextId++;
            PutInt(reply, 0, refuseAdds ? 0 : 1);
            reply.replace(132, kGAddressRecordSize, ToBytes(r));
            return reply;
        }
        if (code == CMD_ADD_PUBLIC_GROUP) {
            GroupRecord g;
            std::memcpy(&g, body.constData() + 140, sizeof g);
            if (IntAt(body, 0) == 0)
                shell::SetWide(g.GroupID, QStringLiteral("Q"));
            g.UserID = nextId++;
            QByteArray reply(132 + int(sizeof g), '\0');
            PutInt(reply, 0, 1);
            std::memcpy(reply.data() + 132, &g, sizeof g);
            return reply;
        }
        if (code == CMD_DELETE_PUBLIC_CONTACTS) {
            QByteArray reply = body;
            PutInt(reply, 0, pubbook::kRestoreMarker);
            return reply;
        }
        return {};
    }

    QList<RowSent> RowsSent(size_t from) const
    {
        QList<RowSent> rows;
        for (size_t i = from; i < sent.size(); ++i) {
            const Sent& s = sent[i];
            if (s.code == CMD_ADD_PUBLIC_CONTACT) {
                const GAddressRecord r = *ReadGAddressRecord(QByteArrayView(s.body).sliced(136));
                rows.append({s.code, shell::GetWide(r.GroupID), r.UserID});
            } else if (s.code == CMD_ADD_PUBLIC_GROUP) {
                GroupRecord g;
                std::memcpy(&g, s.body.constData() + 140, sizeof g);
                rows.append({s.code, shell::GetWide(g.GroupID), g.UserID});
            }
        }
        return rows;
    }

    QStringList Column(const QString& sql)
    {
        QStringList out;
        CAdoRecordSet rs(&books.db);
        if (rs.Open(sql))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                QString v;
                rs.GetValueString(0, v);
                out << v;
            }
        return out;
    }

    // A personal group "A" ('(') with a subgroup '((' and a contact in each.
    GroupRecord PersonalA()
    {
        books.Group("paddress", QStringLiteral("("), QStringLiteral("A"), 5);
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("子组"), 6);
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("张伟"), 7, QStringLiteral("13800000007"));
        books.Contact("paddress", QStringLiteral("(("), QStringLiteral("王芳"), 8, QStringLiteral("13800000008"));
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("B"), 9);
        GroupRecord g{};
        shell::SetWide(g.GroupID, u"(");
        shell::SetWide(g.Name, u"A");
        g.UserID = 5;
        return g;
    }

    grouptest::Books books;
    std::unique_ptr<CFGAddress2> page;
    std::vector<Sent> sent;
    int pending = 0;
    int32_t nextId = 500;
    bool refuseAdds = false;
    std::function<void(int count)> beforeReply;
};

TEST_F(PublicBookRuns, PublicNameTakesTheSmallestFreeNumber)
{
    struct Case {
        QStringList groups;   // top-level public groups
        QString expected;
    };
    const QList<Case> cases = {
        {{}, QStringLiteral("A")},
        {{QStringLiteral("A"), QStringLiteral("A1")}, QStringLiteral("A2")},
        {{QStringLiteral("AB")}, QStringLiteral("A1")},
        {{QStringLiteral("B"), QStringLiteral("xA")}, QStringLiteral("A")},
    };
    int id = 20;
    for (const Case& c : cases) {
        books.Run(QStringLiteral("delete from gaddress"));
        char16_t code = u'(';
        for (const QString& name : c.groups)
            books.Group("gaddress", QString(QChar(code++)), name, ++id);
        EXPECT_EQ(page->PublicNameFor(QStringLiteral("A")), c.expected) << c.groups.join(u',').toStdString();
    }
    // A name whose wildcard characters would match anything matches only itself; a group
    // below the top does not count.
    books.Run(QStringLiteral("delete from gaddress"));
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("a%x"), 40);
    books.Group("gaddress", QStringLiteral("(("), QStringLiteral("a_1"), 41);
    EXPECT_EQ(page->PublicNameFor(QStringLiteral("a_")), QStringLiteral("a_"));
    EXPECT_EQ(page->PublicNameFor(QStringLiteral("a%")), QStringLiteral("a%1"));
}

TEST_F(PublicBookRuns, UploadSendsTheGroupThenEachRowUnderItsNewCodeOneAtATime)
{
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("A"), 11);
    books.Group("gaddress", QStringLiteral(")"), QStringLiteral("A1"), 12);
    ASSERT_TRUE(page->ShowGroup(11));
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->UploadPersonalGroup(PersonalA()));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("需要上传的通迅录共有3条记录，是否继续？"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("确认"));

    // The first request: a new top-level group named A2.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, CMD_ADD_PUBLIC_GROUP);
    ASSERT_EQ(sent[0].body.size(), 484);
    EXPECT_EQ(IntAt(sent[0].body, 0), 0);
    GroupRecord first;
    std::memcpy(&first, sent[0].body.constData() + 140, sizeof first);
    EXPECT_EQ(shell::GetWide(first.Name), QStringLiteral("A2"));
    EXPECT_EQ(shell::GetWide(first.GroupID), QString());
    EXPECT_EQ(first.UserID, 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsUploadPending(); }, 20000));
    // The group's own row is not sent again; '((' became 'Q(' and every row left alone.
    EXPECT_EQ(RowsSent(1), (QList<RowSent>{{CMD_ADD_PUBLIC_CONTACT, QStringLiteral("Q"), 7},
                                           {CMD_ADD_PUBLIC_GROUP, QStringLiteral("Q("), 6},
                                           {CMD_ADD_PUBLIC_CONTACT, QStringLiteral("Q("), 8}}));
    for (const Sent& s : sent)
        EXPECT_EQ(s.pendingBefore, 0);
    EXPECT_EQ(IntAt(sent[1].body, 4), 1);   // a row of a run
    EXPECT_EQ(IntAt(sent[2].body, 0), 1);   // the group row carries its own code
    EXPECT_FALSE(page->RunProgress()->isVisible());
    // gaddress holds the rows the replies stored; the list shows none of them.
    EXPECT_EQ(Column(QStringLiteral("select GroupID from gaddress where UserID>=500 order by UserID")),
              (QStringList{QStringLiteral("Q"), QStringLiteral("Q("), QStringLiteral("Q(")}));
    EXPECT_EQ(page->List()->GetItemCount(), 0);
}

TEST_F(PublicBookRuns, NoToTheUploadQuestionLeavesNoTrace)
{
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_FALSE(page->UploadPersonalGroup(PersonalA()));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(page->IsUploadPending());
    // A new public group afterwards is stored as a group of its own.
    GroupRecord g{};
    shell::SetWide(g.Name, u"新组");
    g.UserID = 77;
    shell::SetWide(g.GroupID, u"(");
    QByteArray reply(132 + int(sizeof g), '\0');
    PutInt(reply, 0, 1);
    std::memcpy(reply.data() + 132, &g, sizeof g);
    page->OnServerReply(CMD_ADD_PUBLIC_GROUP, reply);
    EXPECT_EQ(Column(QStringLiteral("select Name from gaddress where UserID=77 and UserType='0'")),
              QStringList{QStringLiteral("新组")});
}

TEST_F(PublicBookRuns, EscMidUploadEndsTheRunAndLaterRepliesAreSingleOnes)
{
    ASSERT_TRUE(page->ShowGroup(-1));
    beforeReply = [this](int count) {
        if (count == 3)   // the second row is out: the user presses Esc
            page->RunProgress()->reject();
    };
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->UploadPersonalGroup(PersonalA()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsUploadPending() && pending == 0; }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(sent.size(), 3u);   // nothing more went out
    // The group reply that came after Esc was taken as a single one.
    EXPECT_EQ(Column(QStringLiteral("select GroupID from gaddress where UserType='0' and UserID>=500")),
              QStringList{QStringLiteral("Q(")});
}

TEST_F(PublicBookRuns, ImportSendsEachRowAfterTheLastReplyAndCountsTheStoredOnes)
{
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("销售部"), 11);
    ASSERT_TRUE(page->ShowGroup(11));
    QList<GAddressRecord> rows;
    for (int i = 0; i < 4; ++i) {
        GAddressRecord r = EmptyGAddressRecord();
        r.UserID = 99;   // whatever the wizard left
        shell::SetWide(r.Name, QStringLiteral("导入%1").arg(i));
        shell::SetWide(r.Mobile, QStringLiteral("1390000000%1").arg(i));
        rows.append(r);
    }
    page->RunImport(rows);
    ASSERT_EQ(sent.size(), 4u);
    for (const Sent& s : sent) {
        EXPECT_EQ(s.pendingBefore, 0);
        const GAddressRecord r = *ReadGAddressRecord(QByteArrayView(s.body).sliced(136));
        EXPECT_EQ(r.UserID, 0);
        EXPECT_EQ(shell::GetWide(r.GroupID), QStringLiteral("("));
        EXPECT_EQ(shell::GetWide(r.UserType), QStringLiteral("1"));
    }
    EXPECT_EQ(ItemData(page->List()), (QList<int>{500, 501, 502, 503}));
    ASSERT_FALSE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(Prompts::Recorded().back().text, QStringLiteral("导入地址本成功，共导入4个有效用户!"));

    // Refused rows are answered but not counted as imported; no rows: nothing sent, 0.
    Prompts::ResetScript();
    refuseAdds = true;
    page->RunImport(rows.mid(0, 2));
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_EQ(Prompts::Recorded().back().text, QStringLiteral("导入地址本成功，共导入0个有效用户!"));
    page->RunImport({});
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_EQ(Prompts::Recorded().back().text, QStringLiteral("导入地址本成功，共导入0个有效用户!"));
}

// Rows the server took that the local book cannot store (another connection holds the file
// past the busy time) are told to the user once the run has ended, with their count and cause;
// the run itself goes on to its end.
TEST_F(PublicBookRuns, RowsTheBookCannotStoreAreToldAtTheEndOfTheRun)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    ASSERT_TRUE(books.db.Open(QString()));   // with the short busy time
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("销售部"), 11);
    ASSERT_TRUE(page->ShowGroup(11));
    QList<GAddressRecord> rows;
    for (int i = 0; i < 3; ++i) {
        GAddressRecord r = EmptyGAddressRecord();
        shell::SetWide(r.Name, QStringLiteral("导入%1").arg(i));
        shell::SetWide(r.Mobile, QStringLiteral("1390000000%1").arg(i));
        rows.append(r);
    }
    testenv::ThreadLock gate(books.db.Object()->Path(), QStringLiteral("pw"), "BEGIN IMMEDIATE");
    ASSERT_TRUE(gate.Holding());
    page->RunImport(rows);
    gate.Release();

    EXPECT_EQ(sent.size(), 3u);
    const QList<platform::PromptRecord> shown = Prompts::Recorded();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("有3个用户未能保存到本地数据库，请稍后再试！\r\n错误原因：")))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(QLatin1String("database is locked"))) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(shown[1].text, QStringLiteral("导入地址本成功，共导入3个有效用户!"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from gaddress where UserID>=500")), QStringList{QStringLiteral("0")});
}

TEST_F(PublicBookRuns, ImportStopsWhenTheBookFillsUp)
{
    // Capacity is 500 without a main frame: 498 rows leave room for two.
    booktest::AddContacts(books, "gaddress", QStringLiteral("("), 1000, 498);
    QList<GAddressRecord> rows(5, EmptyGAddressRecord());
    page->RunImport(rows);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(Prompts::Recorded().size() >= 2);
    EXPECT_EQ(Prompts::Recorded().front().text, CFGAddress2::kFullText);
    EXPECT_EQ(Prompts::Recorded().back().text, QStringLiteral("导入地址本成功，共导入2个有效用户!"));
}

}  // namespace
