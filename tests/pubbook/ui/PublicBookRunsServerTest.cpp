// The public book's upload and restore against the platform stand-in: what the server's book
// holds afterwards, and that a new download gives the client the same book.
#include "books/ui/BookTestUtil.h"
#include "postlogin/ui/SessionFixture.h"

#include "books/server/PublicBookRequests.h"
#include "books/ui/CFGAddress2.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/Schema.h"
#include "foundation/jet/JetWriter.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "shell/WideField.h"
#include "shell/groups/GroupRecord.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "standin/StandinPublicBook.h"
#include "standin/StandinPublicBookServer.h"

#include <QDir>

#include <cstring>

using platform::Prompts;
using session::Node;

namespace {

// Enterprise 100000; Admin sees the whole book, Branch only the group 'R' (UserID 20).
const QByteArray kBook = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {
     "groups": [{"userId": 11, "code": "(", "name": "A"}, {"userId": 12, "code": ")", "name": "A1"},
                {"userId": 20, "code": "R", "name": "分部"}],
     "contacts": [{"userId": 101, "group": "(", "name": "张伟", "mobile": "13800001234"},
                  {"userId": 102, "group": "R", "name": "王芳", "mobile": "13800001235"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF", "userCredit": -1},
     {"user": "Branch", "password": "demo123", "userId": 1002, "role": 1, "rights": "0x1BF7FF", "userCredit": -1,
      "publicGroup": 20}]}]})json";

// A book entry reduced to what the tests compare, with type "0" for a group and "1" for a contact.
// IDs and phone numbers are left out, so books with different ids can still be equal. The order is
// type, then code, then name, and an empty code sorts first.
struct Row {
    QString type, code, name;
    bool operator<(const Row& o) const { return std::tie(type, code, name) < std::tie(o.type, o.code, o.name); }
    bool operator==(const Row&) const = default;
};

// Reads the client's own copy of the public book. A query that fails gives an empty list, just
// like an empty book. The column indexes follow the select list.
QList<Row> LocalBook(CAdoConnection* db)
{
    QList<Row> rows;
    CAdoRecordSet rs(db);
    if (rs.Open(QStringLiteral("select UserType, GroupID, Name from gaddress")))
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Row r;
            rs.GetValueString(0, r.type);
            rs.GetValueString(1, r.code);
            rs.GetValueString(2, r.name);
            rows << r;
        }
    // The query sets no order, so sorting is what makes the list comparable with ServerBook and
    // with the expected rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes the rows whose code begins with the given prefix, so "*" covers both "*" and "*(". The
// default empty prefix matches the whole book.
QList<Row> ServerBook(standin::PublicBook& book, const QString& under = {})
{
    QList<Row> rows;
    for (const GAddressRecord& g : book.rows)
        if (shell::GetWide(g.GroupID).startsWith(under))
            rows << Row{shell::GetWide(g.UserType), shell::GetWide(g.GroupID), shell::GetWide(g.Name)};
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What the prompts showed, for failure messages.
QString PromptsShown()
{
    QStringList shown;
    for (const platform::PromptRecord& r : Prompts::Recorded())
        shown << QStringLiteral("%1: %2 -> %3%4").arg(r.caption, r.text).arg(r.answer).arg(r.chosen);
    // The application's error log is added to the prompts because a failure may be explained
    // there. If the log cannot be opened, the prompts are returned alone.
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    QFile errors(log.CurrentFileName());
    if (errors.open(QIODevice::ReadOnly))
        shown << platform::FromAnsi(errors.readAll());
    return shown.join(QLatin1Char('\n'));
}

class PublicBookRunsServer : public testing::Test {
protected:
    void LogIn(const QString& user)
    {
        // Page registration comes before the client is built, and TearDown undoes it only after
        // the client is gone.
        books::RegisterBookPages();
        client = std::make_unique<sessiontest::Client>(kBook);
        ASSERT_TRUE(client->LogInSettled(100000, user, QStringLiteral("demo123")));
        client->frame->m_loginExt.PublicBookCapacity = 100;
        standin::InstallPublicBookChanges(client->server, client->books, std::make_shared<standin::PublicBookChanges>());
        CFuncView* tree = client->frame->GetFuncView();
        // The public book node is selected first, as a user would do it, and the page is fetched
        // afterwards.
        tree->setCurrentItem(tree->NodeItem(Node::PublicBook));
        page = client->frame->GetBaseView()->PageAs<CFGAddress2>(34);
        ASSERT_NE(page, nullptr);
        Prompts::SetScripted(true);
        // Clears what the login may have recorded, so a test sees only its own prompts.
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        Prompts::ResetScript();
        client.reset();
        CBaseView::ClearPageRegistrations();
    }
    CAdoConnection* Db() const { return client->frame->GetDatabase(); }
    bool Insert(CAdoConnection& db, const char* table, int id, const char* type, const QString& code, const QString& name)
    {
        // The table name is put into the text because SQL placeholders stand for values only.
        // Mobile and creation time are fixed, since Row does not compare them.
        CAdoRecordSet rs(&db);
        return rs.OpenWith(QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, Mobile, CreateTime) "
                                          "values (?, ?, ?, ?, '13900000000', '2024-01-01 08:00:00')")
                               .arg(QLatin1String(table)),
                           {CAdoVariant(int32_t(id)), CAdoVariant(QString::fromLatin1(type)), CAdoVariant(code),
                            CAdoVariant(name)});
    }
    // A backup file (a database under the local password) holding these paddress rows.
    QString Backup(const QString& name, const QList<Row>& rows)
    {
        const QString path = testenv::Path(name);
        // A file left at this path is removed first, so the backup holds only the rows passed in.
        QFile::remove(path);
        EXPECT_TRUE(CAdoConnection::CreateDB(path, foundation::LocalDatabasePassword()));
        CAdoConnection db;
        EXPECT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
        CAdoRecordSet rs(&db);
        EXPECT_TRUE(rs.Open(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("paddress")))));
        // Ids count up from 1 in list order. JetBackup sorts by UserID and so gets the rows back
        // in the order given.
        int id = 1;
        for (const Row& r : rows)
            EXPECT_TRUE(Insert(db, "paddress", id++, r.type.toLatin1().constData(), r.code, r.name));
        return path;
    }

    // The same rows in a Jet backup, as earlier client versions wrote it.
    QString JetBackup(const QString& name, const QList<Row>& rows)
    {
        // The rows go through an ordinary backup first and are then copied. Its name gets an extra
        // ".db", as in old.bak.db, so it does not collide with the final file.
        const QString sqlite = Backup(name + QStringLiteral(".db"), rows);
        const dbschema::Table* table = dbschema::FindTable(QStringLiteral("paddress"));
        jet::TableDef def{QStringLiteral("paddress"), {}, {}};
        // The Jet columns are added in schema order. The temporary table was created from the same
        // schema, so column i of "select *" below is column i of this definition.
        for (const dbschema::Column& c : table->columns) {
            using T = dbschema::ColumnType;
            // Counters and integers both become Long, and a type not named here falls through to
            // Memo.
            const jet::ColumnType type = c.type == T::Counter || c.type == T::Int ? jet::ColumnType::Long
                                         : c.type == T::Date                      ? jet::ColumnType::DateTime
                                         : c.type == T::Real                      ? jet::ColumnType::Double
                                         : c.type == T::Text                      ? jet::ColumnType::Text
                                                                                  : jet::ColumnType::Memo;
            // The width is kept within 1 to 255: a width of 0 becomes 1 and one of 1000 becomes
            // 255.
            def.columns.push_back({QString::fromLatin1(c.name), type, std::min(std::max(c.width, 1), 255)});
        }
        const QString path = testenv::Path(name);
        jet::Writer w;
        EXPECT_TRUE(w.Open(path));
        const int t = w.AddTable(def);
        CAdoConnection db;
        EXPECT_TRUE(db.ConnectAccess(sqlite, foundation::LocalDatabasePassword()));
        CAdoRecordSet rs(&db);
        EXPECT_TRUE(rs.Open(QStringLiteral("select * from paddress order by UserID")));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            jet::Row row;
            for (size_t i = 0; i < def.columns.size(); ++i) {
                QString cell;
                rs.GetValueString(int(i), cell);
                // Empty cells are stored as null, so a contact without a group has a null code in
                // the Jet file. Dates are parsed from text such as 2024-01-01 08:00:00; other
                // values are passed on as text.
                if (cell.isEmpty())
                    row.push_back(QVariant());
                else if (def.columns[i].type == jet::ColumnType::DateTime)
                    row.push_back(QDateTime::fromString(cell, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                else
                    row.push_back(cell);
            }
            EXPECT_TRUE(w.AddRow(t, row)) << w.Error().toStdString();
        }
        // The file is complete only after Finish, so the path is handed out after it.
        EXPECT_TRUE(w.Finish()) << w.Error().toStdString();
        return path;
    }

    std::unique_ptr<sessiontest::Client> client;
    CFGAddress2* page = nullptr;
};

TEST_F(PublicBookRunsServer, UploadCreatesTheNumberedGroupAndANewDownloadEqualsTheServersBook)
{
    LogIn(QStringLiteral("Admin"));
    // The personal book gets a group "(" with a subgroup "((" and one contact in each. Its name A
    // is already used in the public book, which makes the upload choose another.
    ASSERT_TRUE(Insert(*Db(), "paddress", 5, "0", QStringLiteral("("), QStringLiteral("A")));
    ASSERT_TRUE(Insert(*Db(), "paddress", 6, "0", QStringLiteral("(("), QStringLiteral("子组")));
    ASSERT_TRUE(Insert(*Db(), "paddress", 7, "1", QStringLiteral("("), QStringLiteral("赵磊")));
    ASSERT_TRUE(Insert(*Db(), "paddress", 8, "1", QStringLiteral("(("), QStringLiteral("吴敏")));
    // Names the group to upload. Code, name and id repeat the paddress row inserted with id 5, and
    // the other fields are zero.
    GroupRecord a{};
    shell::SetWide(a.GroupID, u"(");
    shell::SetWide(a.Name, u"A");
    a.UserID = 5;
    // Queued before the call because the question is asked inside it.
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->UploadPersonalGroup(a));
    // The upload goes on after the call has returned. The wait keeps the event loop running, for
    // up to 30 seconds, and neither book may be compared before it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsUploadPending(); }, 30000));

    standin::PublicBook* book = client->books->Book(100000);
    ASSERT_NE(book, nullptr);
    // The stand-in gives a new top-level group the first free code: '*' after '(' and ')'.
    const QList<Row> expected = {{QStringLiteral("0"), QStringLiteral("*"), QStringLiteral("A2")},
                                 {QStringLiteral("0"), QStringLiteral("*("), QStringLiteral("子组")},
                                 {QStringLiteral("1"), QStringLiteral("*"), QStringLiteral("赵磊")},
                                 {QStringLiteral("1"), QStringLiteral("*("), QStringLiteral("吴敏")}};
    EXPECT_EQ(ServerBook(*book, QStringLiteral("*")), expected);
    // The run ended with a download: the local book is the server's.
    EXPECT_EQ(LocalBook(Db()), ServerBook(*book));
}

TEST_F(PublicBookRunsServer, RestoreUnderAConfiningGroupPutsItsCodeInFrontOfEveryRow)
{
    LogIn(QStringLiteral("Branch"));
    // One group, one contact inside it and one contact with no group, so that both an ordinary and
    // an empty code get the prefix.
    const QString path = Backup(QStringLiteral("restore.bak"),
                                {{QStringLiteral("0"), QStringLiteral("("), QStringLiteral("恢复组")},
                                 {QStringLiteral("1"), QStringLiteral("("), QStringLiteral("孙丽")},
                                 {QStringLiteral("1"), QString(), QStringLiteral("周杰")}});
    // Drops the requests of the login, so the search below sees only those of the restore.
    client->server.ClearRecord();
    // The script follows the restore's steps: a Yes, the chosen file and a second Yes.
    Prompts::QueueAnswer(platform::IDYES);
    Prompts::QueuePath(path);
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->RestoreBook());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsUploadPending(); }, 30000));

    // The delete-all names the account's root code at 140.
    QByteArray clear;
    // If no such request was sent, clear stays empty and the size check stops the test before the
    // bytes are read.
    for (const standin::Request& r : client->server.Requests())
        if (r.head.Command == CMD_DELETE_PUBLIC_CONTACTS)
            clear = r.body;
    ASSERT_EQ(clear.size(), 300);
    int32_t marker = 0;
    std::memcpy(&marker, clear.constData() + 132, 4);
    EXPECT_EQ(marker, pubbook::kRestoreMarker);
    // The code is read as UTF-16 up to its terminating zero, which must lie within the 160 bytes
    // from offset 140 to the end.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(clear.constData() + 140)), QStringLiteral("R"));

    standin::PublicBook* book = client->books->Book(100000);
    // The account's own group R survives the delete-all, while its former contact 王芳 is gone. The
    // backup's "(" becomes "R(" and the empty code becomes "R", which places 周杰 directly in the
    // account's group.
    const QList<Row> expected = {{QStringLiteral("0"), QStringLiteral("R"), QStringLiteral("分部")},
                                 {QStringLiteral("0"), QStringLiteral("R("), QStringLiteral("恢复组")},
                                 {QStringLiteral("1"), QStringLiteral("R"), QStringLiteral("周杰")},
                                 {QStringLiteral("1"), QStringLiteral("R("), QStringLiteral("孙丽")}};
    EXPECT_EQ(ServerBook(*book, QStringLiteral("R")), expected);
    // This account downloads only its own branch, so its local book equals that part and not the
    // server's whole book.
    EXPECT_EQ(LocalBook(Db()), expected);
    // The rest of the enterprise's book is untouched.
    EXPECT_EQ(ServerBook(*book, QStringLiteral("(")).size(), 2);
}

TEST_F(PublicBookRunsServer, RestoreReadsAJetBackupOfAnEarlierVersion)
{
    LogIn(QStringLiteral("Admin"));
    const QString path = JetBackup(QStringLiteral("old.bak"), {{QStringLiteral("0"), QStringLiteral("("), QStringLiteral("旧备份组")},
                                                               {QStringLiteral("1"), QStringLiteral("("), QStringLiteral("孙丽")},
                                                               {QStringLiteral("1"), QString(), QStringLiteral("周杰")}});
    Prompts::QueueAnswer(platform::IDYES);
    Prompts::QueuePath(path);
    Prompts::QueueAnswer(platform::IDYES);
    // The prompt text is gathered only if the assertion fails.
    ASSERT_TRUE(page->RestoreBook()) << PromptsShown().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsUploadPending(); }, 30000));
    QList<Row> expected = {{QStringLiteral("0"), QStringLiteral("("), QStringLiteral("旧备份组")},
                           {QStringLiteral("1"), QStringLiteral("("), QStringLiteral("孙丽")},
                           {QStringLiteral("1"), QString(), QStringLiteral("周杰")}};
    // Sorting is needed here because 周杰 has an empty code and comes before 孙丽, unlike in the list
    // above.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LocalBook(Db()), expected);
    // Admin is not confined to a group, so the codes stay as they were in the backup and the three
    // rows replace the entire former book.
    EXPECT_EQ(ServerBook(*client->books->Book(100000)), expected);
}

TEST_F(PublicBookRunsServer, RestoreRefusesAMissingOrEmptyFileAndLeavesTheBook)
{
    LogIn(QStringLiteral("Admin"));
    const QList<Row> before = LocalBook(Db());
    ASSERT_FALSE(before.isEmpty());
    // This backup opens normally and has its table, but no rows. It must be told apart from a file
    // that cannot be opened, hence two different messages.
    const QString empty = Backup(QStringLiteral("empty.bak"), {});
    struct Case {
        QString path;
        QString message;
    };
    const QList<Case> cases = {{empty, QStringLiteral("备份文件没有任何记录，无法导入！")},
                               {testenv::Path(QStringLiteral("missing.bak")), QStringLiteral("打开通讯录备份文件错误，请检查！")}};
    // Each round starts from a fresh script with one Yes and a path. A refused file ends the
    // restore before a second question needs an answer.
    for (const Case& c : cases) {
        Prompts::ResetScript();
        Prompts::QueueAnswer(platform::IDYES);
        Prompts::QueuePath(c.path);
        EXPECT_FALSE(page->RestoreBook());
        EXPECT_EQ(Prompts::Recorded().back().text, c.message);
        // Trying to open the missing backup must not create a file in its place.
        EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("missing.bak"))));
    }
    // Neither refusal may have removed or added a row, so the check comes after both rounds.
    EXPECT_EQ(LocalBook(Db()), before);

    // The tree's restore command reaches the page: No to its question sends nothing.
    Prompts::ResetScript();
    client->server.ClearRecord();
    // True means that the command reached the page, not that anything was restored: one question
    // is recorded and no request goes out.
    EXPECT_TRUE(client->frame->GetFuncView()->RunCommand(CFGAddress2::ID_RESTORE));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(client->server.RequestCount(), 0);
}

}  // namespace
