// The white-list dialog on its own: the requests it sends, what its replies show, the upload's
// batches, its stops and the close questions; the import through the wizard.
#include "groups/GroupTestUtil.h"
#include "service/ui/Boxes.h"
#include "whitelist/ui/WhiteListTestUtil.h"
#include "support/BodyFields.h"
#include "sms/ui/SendListFixture.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "shell/net/CommandCodes.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

#include <cstring>

using platform::Prompts;

namespace {

using testbody::Int;

// `at` counts bytes and `chars` counts characters of two bytes: Wide(body, 152, 16) covers bytes
// 152 to 183, the first number of an upload batch. Nothing checks the length here, so callers need
// a body that reaches that far.
QString Wide(const QByteArray& body, qsizetype at, int chars)
{
    return platform::ReadWide(body.constData() + at, size_t(chars));
}

using servicetest::Boxes;
using whitelisttest::Number;

// Builds the answer to a query. Mode 1 answers a look-up of `asked`; mode 0 carries totals without
// a number. The default totals fit together (7 and 3 make 10), and the joining date is the same in
// each reply.
QByteArray QueryReply(int32_t result, int32_t mode, const QString& asked, int32_t key, int32_t state,
                      int32_t total = 10, int32_t passed = 7, int32_t pending = 3)
{
    auto r = platform::ZeroRecord<whitelist::WhiteQueryReply>();
    r.Result = result;
    r.Mode = mode;
    platform::WriteWide(r.Asked, 32, asked);
    r.Total = total;
    r.Passed = passed;
    r.Pending = pending;
    r.RecordKey = key;
    // A positive key stands for a record that was found, so the recorded number is filled in only
    // then; key 0 makes a successful reply without a record.
    if (key > 0)
        platform::WriteWide(r.Recorded, 32, asked);
    r.State = state;
    r.Joined.wYear = 2025;
    r.Joined.wMonth = 7;
    r.Joined.wDay = 3;
    return platform::RecordBytes(r);
}

// Sets just the fields the tests need, by byte offset, and leaves the rest zero. The body has the
// same 208 bytes as the edit request.
QByteArray EditReply(int32_t result, int32_t operation, int32_t total = 9, int32_t passed = 6, int32_t pending = 3)
{
    QByteArray body(208, '\0');
    for (auto [at, v] : std::initializer_list<std::pair<int, int32_t>>{{0, result}, {4, operation}, {88, total}, {92, passed}, {96, pending}})
        std::memcpy(body.data() + at, &v, 4);
    return body;
}

// `next` is the position in the number list where the following batch starts, counted from 0.
// `accepted` and `refused` count the answered batch alone; the dialog adds them up over the
// upload.
QByteArray UploadReply(int32_t result, int32_t next, int32_t accepted, int32_t refused)
{
    QByteArray body(152, '\0');
    for (auto [at, v] : std::initializer_list<std::pair<int, int32_t>>{{0, result}, {16, next}, {24, accepted}, {28, refused}})
        std::memcpy(body.data() + at, &v, 4);
    return body;
}

// Runs the dialog without a server. Its requests are collected in `sent`, and a test answers them
// by calling OnServerReply itself, so it decides when a reply comes, whether it is cut short, or
// whether it comes too late. Message boxes are recorded, and questions are answered from the
// prompt script.
class WhiteDialog : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        WhiteListSession session;
        session.corpId = 100000;
        session.userId = 1001;
        session.database = &books.db;
        // Returning true tells the dialog that the request went out; the reply is then up to the
        // test.
        session.send = [this](uint32_t code, QByteArray body) {
            sent.append({code, body});
            return true;
        };
        dialog = std::make_unique<DLG_White2>(std::move(session));
        // The opening totals, 500 made of 480 and 20, differ from the builder's defaults, so a
        // later reply shows up in the labels.
        dialog->SetQueryResult(QueryReply(1, 0, {}, 0, 0, 500, 480, 20));
    }
    void TearDown() override { Prompts::ResetScript(); }

    template <class T>
    T* Item(int id) const { return platform::GetDlgItem<T>(dialog.get(), id); }
    QString Text(int id) const { return Item<QLabel>(id)->text(); }
    void Click(int id) { Item<QPushButton>(id)->click(); }
    // Delete and Reset depend on the same found record, so they must be on or off together; the
    // helper checks that at each call and returns the shared state.
    bool DeleteAndResetEnabled() const
    {
        const bool d = Item<QPushButton>(DLG_White2::IDC_DELETE)->isEnabled();
        EXPECT_EQ(d, Item<QPushButton>(DLG_White2::IDC_RESET)->isEnabled());
        return d;
    }
    // Numbers handed to the dialog as the wizard hands them.
    void Import(int count)
    {
        // The runner takes the wizard's place: the click on Import below calls it, and the rows go
        // in from there.
        dialog->SetImportRunner([count](DLG_White2* d) {
            for (int i = 0; i < count; ++i) {
                auto row = platform::ZeroRecord<_PAddress>();
                platform::WriteWide(row.Mobile, 32, Number(i));
                d->ImportAddress(row, -1);
            }
        });
        Click(DLG_White2::IDC_IMPORT);
    }

    // `books` and `sent` come before `dialog` so that they are destroyed after it: the dialog's
    // session holds a pointer to the database, and its send function writes to `sent`.
    grouptest::Books books;
    QList<std::pair<uint32_t, QByteArray>> sent;
    std::unique_ptr<DLG_White2> dialog;
};

TEST_F(WhiteDialog, AQueryThatFindsTheNumberAllowsDeleteAndResetUntilTheNumberIsEdited)
{
    EXPECT_EQ(Text(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:500"));
    EXPECT_EQ(Text(DLG_White2::IDC_PASSED), QStringLiteral("已通过:480"));
    EXPECT_EQ(Text(DLG_White2::IDC_PENDING), QStringLiteral("待审核:20"));
    EXPECT_FALSE(DeleteAndResetEnabled());

    Click(DLG_White2::IDC_QUERY);
    dialog->OnDelete();   // the button is disabled; the handler still refuses
    // The first box comes from the query with an empty number, the second from a delete without a
    // found record. Both stop before anything is sent.
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("信息|请输入需要查询的手机号码。"),
                                    QStringLiteral("信息|请先查询白名单记录，再进行删除操作。")}));
    EXPECT_TRUE(sent.isEmpty());

    // The +86 prefix is removed before sending: the request carries the eleven digits alone.
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->setText(QStringLiteral("+8613800138000"));
    Click(DLG_White2::IDC_QUERY);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, CMD_QUERY_WHITELIST);
    // 1 asks for one number, which follows at byte 12.
    EXPECT_EQ(Int(sent[0].second, 0), 1);
    EXPECT_EQ(Wide(sent[0].second, 12, 32), QStringLiteral("13800138000"));

    // Key 42 is what the dialog must keep, because the later edit request has to name the record
    // by it.
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(1, 1, QStringLiteral("13800138000"), 42, 1));
    EXPECT_EQ(Text(DLG_White2::IDC_STATE), QStringLiteral("13800138000 已通过"));
    EXPECT_EQ(Text(DLG_White2::IDC_JOINED), QStringLiteral("加入时间 2025.07.03"));
    EXPECT_EQ(Text(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:10"));
    EXPECT_TRUE(DeleteAndResetEnabled());

    // Any edit of the number forgets the found record.
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->insert(QStringLiteral("1"));
    // The record belongs to the number as it was queried. If the buttons stayed on, a delete could
    // hit the old number while the field shows another.
    EXPECT_FALSE(DeleteAndResetEnabled());
    EXPECT_EQ(Text(DLG_White2::IDC_STATE), QString());
    dialog->OnReset();
    // Reset is disabled by now, so the handler is called directly; without a record it sends
    // nothing.
    EXPECT_EQ(sent.size(), 1);

    // A pending number: reset sends operation 0 with the stored key and the recorded number.
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->setText(QStringLiteral("13800138000"));
    Click(DLG_White2::IDC_QUERY);
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(1, 1, QStringLiteral("13800138000"), 42, 0));
    EXPECT_EQ(Text(DLG_White2::IDC_STATE), QStringLiteral("13800138000 待审核"));
    Click(DLG_White2::IDC_RESET);
    // The third request: two queries came before it.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].first, CMD_EDIT_WHITELIST);
    EXPECT_EQ(sent[2].second.size(), 208);
    EXPECT_EQ(Int(sent[2].second, 8), whitelist::EDIT_RESET);
    // The key at byte 12 and the number at byte 16 come from the last query reply, not from a new
    // look-up.
    EXPECT_EQ(Int(sent[2].second, 12), 42);
    EXPECT_EQ(Wide(sent[2].second, 16, 32), QStringLiteral("13800138000"));
    // The buttons go off as soon as the request is sent, with no reply needed.
    EXPECT_FALSE(DeleteAndResetEnabled());
    // The stored record went with the reset: a second press asks for a query first.
    dialog->OnDelete();
    EXPECT_EQ(sent.size(), 3);
}

TEST_F(WhiteDialog, QueryRepliesWithoutARecordOrInAnotherModeEnableNothing)
{
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->setText(QStringLiteral("13800138000"));
    Click(DLG_White2::IDC_QUERY);
    // The query succeeded, yet key 0 says the number is not on the list: the state label reports
    // that, and there is nothing to delete or reset.
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(1, 1, QStringLiteral("13800138000"), 0, 0));
    EXPECT_EQ(Text(DLG_White2::IDC_STATE), QStringLiteral("13800138000 无记录"));
    EXPECT_FALSE(DeleteAndResetEnabled());

    // Failed, short and mode-0 replies.
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(0, 1, QStringLiteral("13800138000"), 5, 1, 1, 1, 1));
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(1, 1, QStringLiteral("13800138000"), 5, 1, 1, 1, 1).left(179));
    // Both replies carried 1 for each total. The label still at 10 shows that the failed reply and
    // the one cut to 179 bytes were dropped whole, although their key 5 would have named a record.
    EXPECT_EQ(Text(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:10"));
    EXPECT_FALSE(DeleteAndResetEnabled());
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // A mode-0 reply has good totals and the dialog takes them, but it doesn't answer a look-up:
    // the box says so, and key 5 enables nothing.
    dialog->OnServerReply(CMD_QUERY_WHITELIST, QueryReply(1, 0, {}, 5, 1, 11, 8, 3));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|查询异常，请检查。")});
    EXPECT_EQ(Text(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:11"));
    EXPECT_FALSE(DeleteAndResetEnabled());
}

TEST_F(WhiteDialog, AddChecksTheNumberAndEveryEditReplyHasItsText)
{
    // Ten digits, one short: refused before sending, which is why the next add is the first entry
    // in `sent`.
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->setText(QStringLiteral("1380013800"));
    Click(DLG_White2::IDC_ADD);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|请输入正确的手机号码。")});
    // The 0086 form of the prefix is removed just as +86 is.
    Item<QLineEdit>(DLG_White2::IDC_NUMBER)->setText(QStringLiteral("008613800138000"));
    Click(DLG_White2::IDC_ADD);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Int(sent[0].second, 8), whitelist::EDIT_ADD);
    // An added number has no record yet, so the key is 0.
    EXPECT_EQ(Int(sent[0].second, 12), 0);
    EXPECT_EQ(Wide(sent[0].second, 16, 32), QStringLiteral("13800138000"));

    // Operation 1 is delete, 0 reset and 2 add. Each success stands before the failure of the same
    // operation, so the label is already at 101 when the failed reply brings 100.
    const struct {
        int32_t operation;
        int32_t result;
        const char16_t* box;
    } cases[] = {
        {1, 1, u"信息|删除白名单号码成功。"},
        {1, 0, u"错误|删除白名单号码成功失败。"},
        {0, 1, u"信息|重置白名单号码状态成功，请等待审核后生效。"},
        {0, 0, u"错误|重置白名单号码状态成功失败。"},
        {2, 1, u"信息|添加白名单成功，如果需要添加多个号码，建议使用导入功能。"},
        {2, 0, u"错误|添加白名单失败，请检查号码是否重复、是否为移动号码。"},
    };
    for (const auto& c : cases) {
        Prompts::ResetScript();
        dialog->OnServerReply(CMD_EDIT_WHITELIST, EditReply(c.result, c.operation, 100 + c.result));
        EXPECT_EQ(Boxes(), QStringList{QString::fromUtf16(c.box)});
        // Only a successful reply rewrites the totals (a failed one carries 100).
        EXPECT_EQ(Text(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:101")) << c.operation;
    }
    Prompts::ResetScript();
    // The pending count fills bytes 96 to 99, so a body of 99 bytes ends one byte before it is
    // complete. Such a reply is dropped without a box.
    dialog->OnServerReply(CMD_EDIT_WHITELIST, EditReply(1, 1).left(99));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST_F(WhiteDialog, TheUploadSendsOneBatchPerReplyInAscendingOrderThenEnds)
{
    Click(DLG_White2::IDC_UPLOAD);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|请先导入号码后再上传！")});
    EXPECT_TRUE(sent.isEmpty());

    Import(300);
    EXPECT_EQ(Item<QLineEdit>(DLG_White2::IDC_IMPORTED)->text(), QStringLiteral("300"));
    // This box ends up as the 1 at byte 8 of each batch; left unticked, as in the next test, it
    // gives 0.
    Item<QCheckBox>(DLG_White2::IDC_REREPORT)->setChecked(true);
    Prompts::ResetScript();
    Click(DLG_White2::IDC_UPLOAD);
    EXPECT_TRUE(dialog->IsUploading());
    EXPECT_EQ(Item<QPushButton>(DLG_White2::IDC_UPLOAD)->text(), QStringLiteral("停止上传"));
    EXPECT_FALSE(Item<QPushButton>(DLG_White2::IDC_IMPORT)->isEnabled());

    // 300 numbers at no more than 128 a batch: 128, 128 and 44.
    const int sizes[] = {128, 128, 44};
    int first = 0;
    for (int b = 0; b < 3; ++b) {
        // The next batch goes out only when the reply to the last one is in; otherwise there would
        // be more than b + 1 requests here.
        ASSERT_EQ(sent.size(), b + 1) << "one batch in flight";
        const QByteArray& body = sent[b].second;
        EXPECT_EQ(sent[b].first, CMD_UPLOAD_WHITELIST);
        // A head of 152 bytes and 32 bytes for each number: 4248 bytes for a full batch, 1560 for
        // the last one with 44.
        ASSERT_EQ(body.size(), 152 + 32 * sizes[b]);
        EXPECT_EQ(Int(body, 8), 1);
        EXPECT_EQ(Int(body, 12), 300);
        EXPECT_EQ(Int(body, 16), first);
        EXPECT_EQ(Int(body, 20), sizes[b]);
        EXPECT_EQ(Wide(body, 152, 16), Number(first));
        // Checking both ends shows that a batch is a run without gaps in sorted order: the second
        // goes from Number(128) to Number(255).
        EXPECT_EQ(Wide(body, 152 + 32 * (sizes[b] - 1), 16), Number(first + sizes[b] - 1));
        first += sizes[b];
        dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(1, first, sizes[b] - 1, 1));
        // The last reply ends the upload and closes the dialog, so the bar is compared only while
        // batches remain.
        if (b < 2) {
            EXPECT_EQ(Item<QProgressBar>(DLG_White2::IDC_PROGRESS)->value(), first);
        }
    }
    EXPECT_EQ(sent.size(), 3);
    // The totals are summed over the three replies: 127, 127 and 43 accepted make 297, with one
    // refused in each.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("消息|上传白名单号码成功，共:300，成功:297，失败:3")});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(WhiteDialog, AFailedBatchOrAStopEndsTheUploadAndKeepsTheNumbers)
{
    Import(300);
    Click(DLG_White2::IDC_UPLOAD);
    dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(1, 128, 128, 0));
    // The second batch fails while the first is already taken. The upload ends there, but the list
    // keeps all 300 numbers, including the 128 that were sent.
    dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(0, 0, 0, 0));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|上传白名单产生未知错误！")});
    EXPECT_FALSE(dialog->IsUploading());
    EXPECT_EQ(Item<QPushButton>(DLG_White2::IDC_UPLOAD)->text(), QStringLiteral("上传白名单号码"));
    EXPECT_TRUE(Item<QPushButton>(DLG_White2::IDC_IMPORT)->isEnabled());
    EXPECT_EQ(Item<QProgressBar>(DLG_White2::IDC_PROGRESS)->maximum(), 0);
    EXPECT_EQ(dialog->ImportedCount(), 300);

    // A new upload starts again from the first number; the stop button ends it.
    Prompts::ResetScript();
    sent.clear();
    Click(DLG_White2::IDC_UPLOAD);
    ASSERT_EQ(sent.size(), 1);
    // The new run starts at 0 and not at 128, where the last one broke off.
    EXPECT_EQ(Int(sent[0].second, 16), 0);
    EXPECT_EQ(Int(sent[0].second, 8), 0);
    dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(1, 128, 120, 8));
    // The stop is a click of its own: the second click of a double click would not stop it.
    Click(DLG_White2::IDC_UPLOAD);
    // One button starts and stops the upload, so a click that follows the start within the
    // double-click interval is ignored.
    EXPECT_TRUE(dialog->IsUploading());
    // Moves the program clock one millisecond past the interval instead of waiting.
    platform::Clock::Advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    Click(DLG_White2::IDC_UPLOAD);
    platform::Clock::UseSystem();
    // Only answered batches count: the second one, from 128, is on its way but not part of the
    // figures.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("消息|上传白名单号码停止，已上传:128，成功:120，失败:8")});
    EXPECT_FALSE(dialog->IsUploading());
    // The answer to the batch that was in flight moves nothing.
    dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(1, 256, 128, 0));
    // Still the two batches of this run. The late reply names 256 as the next position, but with
    // the upload over it neither sends a batch nor opens a box.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(Prompts::Recorded().size(), 1);

    // A reply that does not move the upload on stops it instead of sending the batch again.
    Prompts::ResetScript();
    Click(DLG_White2::IDC_UPLOAD);
    // The reply succeeds but names position 0, where the upload already stands. Going on from
    // there would send the same batch without end.
    dialog->OnServerReply(CMD_UPLOAD_WHITELIST, UploadReply(1, 0, 0, 0));
    EXPECT_EQ(sent.size(), 3);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|上传白名单产生未知错误！")});
    EXPECT_FALSE(dialog->IsUploading());
}

TEST_F(WhiteDialog, CloseBoxAndEscAskWhileUploadingOrWithImportedNumbers)
{
    const QString uploading = QStringLiteral("提问|正在上传白名单号码，是否确认中断操作？");
    const QString imported =
        QStringLiteral("提问|已导入号码数据，需要执行\"上传白名单\"才生效。\r\n是否放弃上传而退出？");
    // Nothing imported: closes at once.
    EXPECT_TRUE(dialog->OnClose());
    // OnClose returns true when the dialog may close; with no upload and no imported numbers it
    // doesn't ask.
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    // Both questions are tried with both answers, and each question meets Esc once and the close
    // box once. While uploading, the upload question takes the place of the one about imported
    // numbers.
    const struct {
        bool upload;
        bool esc;
        int answer;
        const QString& question;
    } cases[] = {{false, false, platform::IDNO, imported}, {false, true, platform::IDYES, imported},
                 {true, true, platform::IDNO, uploading}, {true, false, platform::IDYES, uploading}};
    for (const auto& c : cases) {
        // Builds a new dialog for each row, so that nothing of the last row's upload or answer is
        // left.
        SetUp();
        Import(3);
        if (c.upload)
            Click(DLG_White2::IDC_UPLOAD);
        dialog->show();
        // Cleared after the import and the upload start, so that the list below holds the close
        // question alone.
        Prompts::ResetScript();
        Prompts::QueueAnswer(c.answer);
        // Esc reaches a QDialog as reject(), the close box as a close event. Both ways must ask
        // the question, and ask it once.
        if (c.esc)
            dialog->reject();
        else
            dialog->close();
        EXPECT_EQ(Boxes(), QStringList{c.question});
        // The second button, No, is the default, so a hasty Enter doesn't throw the numbers away.
        EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_DEFMASK, platform::MB_DEFBUTTON2);
        EXPECT_EQ(dialog->isVisible(), c.answer == platform::IDNO) << c.upload << c.esc;
    }
}

// The wizard delivers a file's numbers; the filter leaves enabled blacklist numbers out and a
// second import of the same file adds nothing.
TEST_F(WhiteDialog, ImportingAFileThroughTheWizardCountsDistinctNumbers)
{
    ASSERT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
    QStringList lines;
    for (int i = 0; i < 310; ++i)
        lines << Number(i);
    // Repeats Number(0), Number(7) and so on up to Number(63), all of them in the file already.
    for (int i = 0; i < 10; ++i)
        lines << Number(i * 7);   // duplicates
    // The file holds 310 distinct numbers; these ten are enabled in the blacklist and must drop
    // out, which leaves 300.
    for (int i = 300; i < 310; ++i)
        ASSERT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (1, ?, '')"),
                              {CAdoVariant(Number(i))}));
    // Status 0 marks an entry that is not enabled, so Number(1) must stay in; if it were filtered
    // as well, the count would be 299.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (0, ?, '')"),
                          {CAdoVariant(Number(1))}));
    const QString path = testenv::Path(QStringLiteral("white.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::ToAnsi(lines.join(QStringLiteral("\r\n"))));
    }
    Item<QCheckBox>(DLG_White2::IDC_FILTER_BLACKLIST)->setChecked(true);
    for (int run = 0; run < 2; ++run) {
        sendlisttest::ModalScript script;
        // Starts at -1 so that a script that never reached the wizard fails the check on the
        // target below.
        int target = -1;
        script.ThenKeepOpen([&](QDialog* d) {
            auto* wizard = qobject_cast<DLG_User_InportP2*>(d);
            ASSERT_NE(wizard, nullptr);
            target = wizard->Target();
            // A white list takes a single field, the number, so there is one entry to assign to a
            // column.
            ASSERT_EQ(wizard->FieldCount(), 1);
            ASSERT_TRUE(wizard->PreviewFile(path));
            wizard->OnColumnClick(0);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST)->trigger();
            // Accepting is put off to the event loop so that this script step can return first;
            // with the wizard as context, the call is dropped if the wizard is gone by then.
            QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
        });
        // The import's progress box ends itself once the rows are in (it may close before a watch
        // could see it): the modal watch lets it run.
        Click(DLG_White2::IDC_IMPORT);
        EXPECT_EQ(target, IMPORT_WHITE_LIST);
        EXPECT_EQ(Item<QLineEdit>(DLG_White2::IDC_IMPORTED)->text(), QStringLiteral("300")) << run;
    }
    // The list is sorted and free of duplicates after both runs: its last position, 299, holds
    // Number(299), so none of the blacklisted 300 to 309 got in.
    EXPECT_EQ(dialog->Numbers().At(299), Number(299));
}

}  // namespace
