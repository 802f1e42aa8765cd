// Text files of the customer books: a car-dealer file read into a group (field order, cleaning,
// limits, dates, skipped and nameless lines, long lines, duplicates) and a group written out.
#include "groups/GroupTestUtil.h"

#include "books/customer/CustomerText.h"
#include "books/customer/KAddress.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"

#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace {

using custbook::TextImportSettings;

QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testenv::Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// "Name|Mobile|Tel|Birthday|GroupID" of every contact row, by UserID.
QStringList Contacts(CAdoConnection& db)
{
    QStringList rows;
    CAdoRecordSet rs(&db);
    if (!rs.Open(QStringLiteral("select * from kaddress where UserType='1' order by UserID")))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const KAddressRecord k = custbook::ReadKAddressRow(rs);
        rows << QStringList{shell::GetWide(k.Name, 32), shell::GetWide(k.Mobile, 20), shell::GetWide(k.Tel, 20),
                            k.Birthday.wYear ? QString::asprintf("%04d-%02d-%02d", k.Birthday.wYear, k.Birthday.wMonth,
                                                                 k.Birthday.wDay)
                                             : QString(),
                            shell::GetWide(k.GroupID, 16)}
                    .join(u'|');
    }
    return rows;
}

TEST(CustomerText, DealerImportPlacesCleansAndCountsLines)
{
    grouptest::Books books;
    // GBK: "13800000001,张三" and friends; a line of commas, a nameless line, a dotted date and
    // a line of 600 bytes whose memo runs on past any fixed buffer.
    const QByteArray longMemo(572, 'm');
    QByteArray bytes = "13800000002,,\t010-2 ,2008.5.1\r\n";
    bytes += QByteArray::fromHex("31333830303030303030312cd5c5c8fd") + "\r\n";
    bytes += ",,,\r\n";
    bytes += "13800000003, " + QByteArray(40, 'n') + " ,,not a date\n";
    bytes += "13800000005";   // no line end
    bytes += "\n13800000004,long,,2001-02-03," + longMemo + "\n";
    const QString path = WriteFile(QStringLiteral("in.txt"), bytes);

    QList<int> progress;
    TextImportSettings s;
    s.path = path;
    s.ids = {1, 0, 2, 4, 21};   // 客户手机, 客户姓名, 客户电话, 客户生日, 备 注
    s.groupCode = QStringLiteral("(");
    s.progress = [&progress](int n) { progress << n; };
    const custbook::TextImportResult r = custbook::ImportDealerText(books.db, s);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.imported, 5);
    EXPECT_EQ(r.lines, 6);
    EXPECT_EQ(progress, (QList<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(Contacts(books.db),
              (QStringList{QStringLiteral("IP0|13800000002|010-2|2008-05-01|("), QStringLiteral("张三|13800000001|||("),
                           QStringLiteral("%1|13800000003|||(").arg(QString(31, u'n')),
                           QStringLiteral("IP3|13800000005|||("), QStringLiteral("long|13800000004||2001-02-03|(")}));
    CAdoRecordSet rs(&books.db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select BZ from kaddress where Name='long'")));
    QString memo;
    rs.GetValueString(0, memo);
    EXPECT_EQ(memo, QString::fromLatin1(longMemo.left(127)));

    s.path = testenv::Path(QStringLiteral("missing.txt"));
    EXPECT_FALSE(custbook::ImportDealerText(books.db, s).opened);
}

TEST(CustomerText, AUtf8FileWithoutAMarkIsReadAsUtf8)
{
    grouptest::Books books;
    TextImportSettings s;
    s.path = WriteFile(QStringLiteral("utf8.txt"), QStringLiteral("13800000001,张三\n13800000002,李四\n").toUtf8());
    s.ids = {1, 0};   // 客户手机, 客户姓名
    s.groupCode = QStringLiteral("(");
    EXPECT_EQ(custbook::ImportDealerText(books.db, s).imported, 2);
    EXPECT_EQ(Contacts(books.db),
              (QStringList{QStringLiteral("张三|13800000001|||("), QStringLiteral("李四|13800000002|||(")}));
}

TEST(CustomerText, DuplicatesAskUntilToldNotTo)
{
    grouptest::Books books;
    const QString path = WriteFile(QStringLiteral("dup.txt"), "1,A\n2,B\n1,C\n2,D\n1,E\n3,F\n");
    struct Case {
        const char* name;
        QList<custbook::DuplicateAnswer> answers;
        int imported;
        int asked;
    };
    const Case cases[] = {
        // Refused and never asked again: later duplicates are skipped silently.
        {"refuse, don't ask", {{false, false}}, 3, 1},
        // Allowed once, then asked again and refused.
        {"allow, ask", {{true, true}, {true, false}, {true, false}}, 4, 3},
        // Allowed for the rest of the run.
        {"allow, don't ask", {{false, true}}, 6, 1},
    };
    for (const Case& c : cases) {
        grouptest::Books fresh;
        QStringList asked;
        TextImportSettings s;
        s.path = path;
        s.ids = {1, 0};
        s.groupCode = QStringLiteral("(");
        s.checkDuplicates = true;
        s.askDuplicate = [&](const QString& text) {
            // Asked with what came before already committed, no transaction open.
            EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0) << c.name;
            const auto i = asked.size();
            asked << text;
            return i < c.answers.size() ? c.answers[i] : custbook::DuplicateAnswer{true, false};
        };
        const custbook::TextImportResult r = custbook::ImportDealerText(fresh.db, s);
        EXPECT_EQ(r.imported, c.imported) << c.name;
        EXPECT_EQ(asked.size(), c.asked) << c.name;
        EXPECT_EQ(asked.value(0), QStringLiteral("C,1")) << c.name;
        EXPECT_EQ(r.lines, 6) << c.name;
    }

    // A mobile in another group is no duplicate; without the check duplicates go in unasked.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into kaddress (UserType, GroupID, Name, Mobile) values ('1', ')', 'x', '1')")));
    TextImportSettings s;
    s.path = path;
    s.ids = {1, 0};
    s.checkDuplicates = true;
    s.askDuplicate = [](const QString&) -> custbook::DuplicateAnswer {
        ADD_FAILURE() << "asked";
        return {};
    };
    s.groupCode = QStringLiteral("(");
    s.checkDuplicates = false;
    EXPECT_EQ(custbook::ImportDealerText(books.db, s).imported, 6);
}

// The window shows progress (and runs its events) at every kProgressStep lines with what was
// read before committed. A commit that fails (another connection reads the file past the busy
// time) or an insert that fails (another connection writes it) stops the import with its cause;
// only the committed records are counted, and they are the ones in the book.
TEST(CustomerText, ProgressComesBetweenCommitsAndAFailedStoreStopsTheImport)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    for (const bool writeLock : {false, true}) {
        SCOPED_TRACE(writeLock ? "write lock" : "read lock");
        grouptest::Books books;
        QByteArray text;
        for (int i = 0; i < 700; ++i)
            text += QStringLiteral("139%1,客户%2\n").arg(i, 8, 10, QLatin1Char('0')).arg(i).toUtf8();
        const QString path = WriteFile(QStringLiteral("many.txt"), text);
        CAdoConnection reader;
        ASSERT_TRUE(reader.ConnectAccess(books.db.Object()->Path(), QStringLiteral("pw")));
        std::unique_ptr<CAdoRecordSet> held;
        QList<int> shown;
        TextImportSettings s;
        s.path = path;
        s.ids = {1, 0};
        s.groupCode = QStringLiteral("(");
        s.progress = [&](int read) {
            if (read % custbook::kProgressStep != 0)
                return;
            EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0) << read;
            shown << read;
            if (read == custbook::kProgressStep) {   // the other connection comes now and stays
                ASSERT_TRUE(reader.Execute(writeLock ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")));
                held = std::make_unique<CAdoRecordSet>(&reader);
                ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from kaddress")));
            }
        };
        const custbook::TextImportResult r = custbook::ImportDealerText(books.db, s);
        held.reset();
        ASSERT_TRUE(reader.Execute(QStringLiteral("ROLLBACK")));
        EXPECT_EQ(shown, (QList<int>{0, custbook::kProgressStep}));
        EXPECT_EQ(r.imported, custbook::kProgressStep);
        EXPECT_TRUE(r.storeError.contains(QLatin1String("database is locked"))) << r.storeError.toStdString();
        EXPECT_EQ(Contacts(books.db).size(), custbook::kProgressStep);
        EXPECT_EQ(books.db.Object()->TransactionLevel(), 0);
    }
}

TEST(CustomerText, ExportWritesTheGroupInFieldOrder)
{
    grouptest::Books books;
    const auto add = [&](const QString& code, const char16_t* name, const char* mobile, const char* birthday,
                         const char16_t* memo) {
        ASSERT_TRUE(books.Run(QStringLiteral("insert into kaddress (UserType, GroupID, Name, Mobile, Birthday, BZ) "
                                             "values ('1', ?, ?, ?, ?, ?)"),
                              {CAdoVariant(code), CAdoVariant(name), CAdoVariant(mobile),
                               birthday ? CAdoVariant(birthday) : CAdoVariant(nullptr), CAdoVariant(memo)}));
    };
    add(QStringLiteral("("), u"张三", "13800000001", "2008-05-01 10:11:12", u"备注，逗号");
    add(QStringLiteral(")"), u"北京", "13800000009", nullptr, u"");
    add(QStringLiteral("("), u"李四", "", nullptr, u"");

    const QString path = testenv::Path(QStringLiteral("out.txt"));
    const custbook::TextExportResult r =
        custbook::ExportBookText(books.db, custbook::TextBook::Dealer, QStringLiteral("("), {1, 0, 4, 21}, path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = "13800000001," + QByteArray::fromHex("d5c5c8fd") + ",2008-05-01," +
                                QByteArray::fromHex("b1b8d7a2a3acb6babac5") + "\r\n," + QByteArray::fromHex("c0eecbc4") +
                                ",,\r\n";
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_EQ(r.bytes, expected.size());

    // The member book writes its number first; a query that cannot run is an error, not a
    // success with nothing written.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into saddress (UserType, GroupID, BH, Name, InDate) "
                                         "values ('1', '', 'B01', 'M', '2020-01-02 00:00:00')")));
    const custbook::TextExportResult member =
        custbook::ExportBookText(books.db, custbook::TextBook::Member, QString(), {0, 1, 5}, path);
    ASSERT_TRUE(member.ok);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("B01,M,2020-01-02\r\n"));
    ASSERT_TRUE(books.Run(QStringLiteral("drop table caddress")));
    const custbook::TextExportResult failed =
        custbook::ExportBookText(books.db, custbook::TextBook::CarOwner, QString(), {0}, testenv::Path(QStringLiteral("c.txt")));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.created);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("c.txt"))));
}

}  // namespace
