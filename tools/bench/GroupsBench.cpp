// bench_GroupsBench [contacts]: a public book of 1,000 groups and 100,000 contacts (by default)
// in the function tree, each figure beside the same statements run on the raw SQLCipher C API
// over the same rows in the same run (two copies of one encrypted database):
//   fill:  the book's group nodes from one read of its group rows
//          (raw: the same select, every row's three columns read, each made into a tree node
//          with its name and UserID hung below the node of its parent code, the nodes hung
//          below a root in one step; both trees compared node by node)
//   send:  the largest group (50 subgroups, half the contacts) into the SMS list
//          (raw: their count, then the same select of its contacts, each made into a
//          send-list entry, and the list's copy)
//   move:  that group with its subtree below another group, one UPDATE in one transaction
//          (raw: the same UPDATE in a transaction)
// Best of ten runs for fill, of three for send; one move each. Target: each within 2x of raw.
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/groups/GroupCodes.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kGroups = 1000;
constexpr int kLargestChildren = 49;   // the largest group and its 49 subgroups hold half the book

using bench::Ms;

using bench::Exec;
using bench::OpenRaw;

// The group codes: 20 top groups ('(' to ';'), each with 49 subgroups; the first top group
// is the largest. Contacts: half in the largest group's subtree, the rest spread evenly.
void Generate(const QString& path, int contacts)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* insert = bench::BeginInsert(db,
        "INSERT INTO gaddress (UserID, UserType, GroupID, Name, NickName, Mobile, BZ, CreateTime) "
        "VALUES (?,?,?,?,?,?,?,?)");
    const auto text = [&](int i, const QString& s) {
        bench::BindText(insert, i, s);
    };
    std::vector<QString> codes;
    int id = 1;
    for (int top = 0; top < kGroups / (kLargestChildren + 1); ++top) {
        const QString code(QChar(u'(' + top));
        codes.push_back(code);
        for (int child = 0; child < kLargestChildren; ++child)
            codes.push_back(code + QChar(u'(' + child));
    }
    for (const QString& code : codes) {
        sqlite3_bind_int(insert, 1, id);
        text(2, QStringLiteral("0"));
        text(3, code);
        text(4, QStringLiteral("组%1").arg(id));
        sqlite3_bind_null(insert, 5);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_null(insert, 7);
        text(8, QStringLiteral("2024-01-01 08:00:00"));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        ++id;
    }
    const int largest = kLargestChildren + 1;
    for (int i = 0; i < contacts; ++i) {
        const int group = i < contacts / 2 ? i % largest : largest + i % (int(codes.size()) - largest);
        sqlite3_bind_int(insert, 1, 100000 + i);
        text(2, QStringLiteral("1"));
        text(3, codes[size_t(group)]);
        text(4, QStringLiteral("客户%1").arg(i));
        text(5, QStringLiteral("小%1").arg(i % 100));
        text(6, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        text(7, QStringLiteral("第%1位客户的备注").arg(i));
        text(8, QStringLiteral("2024-01-02 08:00:00"));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    bench::FinishInsert(db, insert);
}

QString Column(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

void Bind(sqlite3_stmt* s, const AdoParams& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const CAdoVariant& v = params[i];
        if (v.vt() == VT_BSTR)
            bench::BindText(s, i + 1, v.Text());
        else
            sqlite3_bind_int64(s, i + 1, v.Integer());
    }
}

sqlite3_stmt* Prepare(sqlite3* db, const groups::Query& q)
{
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = q.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(db));
        std::abort();
    }
    Bind(s, q.params);
    return s;
}

double RawFill(sqlite3* db, QTreeWidgetItem* root, long long* rows)
{
    qDeleteAll(root->takeChildren());
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = Prepare(db, groups::GroupTreeQuery(QStringLiteral("gaddress"), QString()));
    QHash<QString, QTreeWidgetItem*> byCode;
    QList<QTreeWidgetItem*> top;
    long long n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QString code = Column(s, 0);
        if (code.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, Column(s, 1));
        item->setData(0, Qt::UserRole, sqlite3_column_int(s, 2));
        const QString parentCode = code.chopped(1);
        if (parentCode.isEmpty()) {
            top.append(item);
        } else if (QTreeWidgetItem* parent = byCode.value(parentCode)) {
            parent->addChild(item);
        } else {
            delete item;
            continue;
        }
        byCode.insert(code, item);
        ++n;
    }
    sqlite3_finalize(s);
    root->addChildren(top);
    *rows = n;
    return Ms(t);
}

// Whether two subtrees hold the same nodes: text and UserID, in order, all the way down.
bool SameTree(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    if (a->childCount() != b->childCount())
        return false;
    for (int i = 0; i < a->childCount(); ++i) {
        const QTreeWidgetItem *x = a->child(i), *y = b->child(i);
        if (x->text(0) != y->text(0) || x->data(0, Qt::UserRole) != y->data(0, Qt::UserRole) || !SameTree(x, y))
            return false;
    }
    return true;
}

double RawSend(sqlite3* db, long long* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* count = Prepare(db, groups::SubtreeContactsQuery(QStringLiteral("gaddress"), QStringLiteral("("),
                                                                    QStringLiteral("count(*)")));
    std::vector<RecipientRecord> entries;
    if (sqlite3_step(count) == SQLITE_ROW)
        entries.reserve(size_t(sqlite3_column_int64(count, 0)));
    sqlite3_finalize(count);
    sqlite3_stmt* s = Prepare(db, groups::SubtreeContactsQuery(QStringLiteral("gaddress"), QStringLiteral("("),
                                                                QStringLiteral("Name, NickName, Mobile, BZ")));
    while (sqlite3_step(s) == SQLITE_ROW)
        entries.push_back(MakeRecipient(Column(s, 0), Column(s, 1), Column(s, 2), QStringLiteral("组1"), Column(s, 3)));
    sqlite3_finalize(s);
    // The list keeps a copy of what it is given.
    std::vector<RecipientRecord> list(entries.begin(), entries.end());
    *rows = static_cast<long long>(list.size());
    return Ms(t);
}

double RawMove(sqlite3* db, long long* rows)
{
    QElapsedTimer t;
    t.start();
    Exec(db, "BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "update gaddress set GroupID=?||substr(GroupID,?) where substr(GroupID,1,?)=?", -1, &s, nullptr);
    const QString to = QStringLiteral(")Y"), from = QStringLiteral("(");
    bench::BindText(s, 1, to);
    sqlite3_bind_int(s, 2, 2);
    sqlite3_bind_int(s, 3, 1);
    bench::BindText(s, 4, from);
    if (sqlite3_step(s) != SQLITE_DONE)
        std::abort();
    *rows = sqlite3_changes(db);
    sqlite3_finalize(s);
    Exec(db, "COMMIT");
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 2000, 100000);

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, contacts); }, db);
    CBaseView host;
    CFuncView tree;
    TreeSession session;
    session.rights = UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_MODIFY;
    session.enterpriseId = 100000;
    session.database = &db;
    session.publicRootUserId = 0;
    tree.Setup(session, &host, true);
    tree.SetRequestSender([](uint32_t, QByteArray) { return true; });
    QTreeWidgetItem* root = tree.NodeItem(session::Node::PublicBook);

    QTreeWidget rawTree;
    auto* rawRoot = new QTreeWidgetItem(&rawTree);
    double fill = 1e30, rawFill = 1e30, send = 1e30, rawSend = 1e30;
    long long fillRows = 0, rawFillRows = 0, sendRows = 0, rawSendRows = 0;
    ISendList* sms = tree.SendList(ISendList::SMS);
    for (int run = 0; run < 10; ++run) {
        qDeleteAll(root->takeChildren());
        QElapsedTimer t;
        t.start();
        tree.FillGAddressGroups(root, QString());
        fill = std::min(fill, Ms(t));
        rawFill = std::min(rawFill, RawFill(rawDb, rawRoot, &rawFillRows));
    }
    const std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            ++fillRows;
            count(item->child(i));
        }
    };
    count(root);
    const bool sameTree = SameTree(root, rawRoot);
    for (int run = 0; run < 3; ++run) {
        sms->NewList();
        tree.setCurrentItem(tree.FindNodeByData(root, 1));
        QElapsedTimer t;
        t.start();
        tree.SendGroupToList(QStringLiteral("gaddress"), session::BOOK_PUBLIC, 0);
        send = std::min(send, Ms(t));
        sendRows = sms->RowCount();
        rawSend = std::min(rawSend, RawSend(rawDb, &rawSendRows));
    }
    sms->NewList();

    // The largest group ('(', UserID 1) below the second top group (')', UserID 51).
    long long rawMoveRows = 0;
    const double rawMove = RawMove(rawDb, &rawMoveRows);
    platform::Prompts::QueueAnswer(platform::IDYES);
    QElapsedTimer t;
    t.start();
    const bool moved = tree.MoveGroup(tree.FindNodeByData(root, 1), tree.FindNodeByData(root, kLargestChildren + 2),
                                      session::BOOK_PUBLIC);
    const double move = Ms(t);
    long long moveRows = -1;
    {
        CAdoRecordSet rs(&db);
        int32_t n = -1;
        if (moved && rs.Open(QStringLiteral("select count(*) from gaddress where substr(GroupID,1,2)=')Y'")) && !rs.IsEOF())
            rs.GetCollect(0, n);
        moveRows = n;
    }
    sqlite3_close(rawDb);

    std::printf("GroupsBench: public book of %d groups and %d contacts, largest group %lld contacts, SQLCipher %s\n",
                kGroups, contacts, rawSendRows, sqlite3_libversion());
    bench::Verdict verdict("GroupsBench", contacts);
    verdict.Line("fill the public subtree (group nodes), trees compared", fill, rawFill,
                 sameTree && fillRows == rawFillRows);
    verdict.Line("send the largest group to the SMS list", send, rawSend, sendRows == rawSendRows);
    verdict.Line("move the largest group with its subtree", move, rawMove, moveRows == rawMoveRows);
    return verdict.Exit();
}
