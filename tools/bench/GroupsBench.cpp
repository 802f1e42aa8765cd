// bench_GroupsBench [contacts]: a public book of 1,000 groups and 100,000 contacts (by default)
// in the function tree, each figure beside the same statements run on the raw SQLCipher C API
// over the same rows in the same run (two copies of one encrypted database):
//   fill:  the book's group nodes from one read of its group rows
//          (raw: the same select, every row's three columns read, each made into a tree node
//          with its name and UserID hung below the node of its parent code, the nodes hung
//          below a root in one step; both trees compared node by node)
//   send:  the largest group (50 subgroups, half the contacts) into the SMS list
//          (raw: their count, then the same select of its contacts, each made into a
//          send-list entry, and the list's copy; the entries compared field by field)
//   move:  that group with its subtree below another group, one UPDATE in one transaction
//          (raw: the same UPDATE in a transaction)
// Ten rounds of the fill, three of the send and three of the move (twenty-one sends and nine
// moves for a small book),
// alternating, their medians compared; each round's move is undone on both files after both
// sides have moved and the whole book's rows compared. Target: each within 2x of raw.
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
#include "shell/sendlist/ui/SendListPlaceholder.h"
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
#include <cstring>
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

double RawSend(sqlite3* db, std::vector<RecipientRecord>& list)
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
    list.assign(entries.begin(), entries.end());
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
    // Ten rounds of the fill and three of the send, path and baseline alternating, their medians
    // compared; every round's outputs compared: the trees node by node, the list's entries field
    // by field.
    long long fillRows = 0, rawFillRows = 0;
    bool sameTree = true;
    const std::function<long long(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
        long long n = 0;
        for (int i = 0; i < item->childCount(); ++i)
            n += 1 + count(item->child(i));
        return n;
    };
    const auto fill = bench::Alternate(
        10,
        [&] {
            qDeleteAll(root->takeChildren());
            QElapsedTimer t;
            t.start();
            tree.FillGAddressGroups(root, QString());
            const double ms = Ms(t);
            RawFill(rawDb, rawRoot, &rawFillRows);
            fillRows = count(root);
            sameTree = sameTree && SameTree(root, rawRoot) && fillRows == rawFillRows && fillRows > 0;
            return ms;
        },
        [&] { return RawFill(rawDb, rawRoot, &rawFillRows); });

    auto* sms = dynamic_cast<CSendListPlaceholder*>(tree.SendList(ISendList::SMS));
    if (!sms)
        std::abort();
    // The list's window open before the rounds, as after a first send (a set-up of both sides'
    // own: the plain list has no window).
    sms->Window()->show();
    QCoreApplication::processEvents();
    std::vector<RecipientRecord> rawList;
    bool sameSend = true;
    // A small book's send takes twenty-one rounds: the first reads of a process pay fresh memory
    // for the result rows and the entries, several times a later read, and a send of a few
    // milliseconds moves with every burst of the machine's other work; three rounds would take
    // the median from that.
    const int sendRounds = contacts <= 10000 ? 21 : 3;
    const auto send = bench::Alternate(
        sendRounds,
        [&] {
            sms->NewList();
            tree.setCurrentItem(tree.FindNodeByData(root, 1));
            QElapsedTimer t;
            t.start();
            tree.SendGroupToList(QStringLiteral("gaddress"), session::BOOK_PUBLIC, 0);
            const double ms = Ms(t);
            RawSend(rawDb, rawList);
            const std::vector<RecipientRecord>& rows = sms->Rows();
            sameSend = sameSend && rows.size() == rawList.size() && int(rows.size()) == sms->RowCount()
                       && !rows.empty();
            for (size_t i = 0; sameSend && i < rows.size(); ++i)
                sameSend = std::memcmp(&rows[i], &rawList[i], sizeof(RecipientRecord)) == 0;
            return ms;
        },
        [&] { return RawSend(rawDb, rawList); });
    sms->NewList();

    // The largest group ('(', UserID 1) below the second top group (')', UserID 51), rounds
    // alternating; after both sides have moved, every contact and group row compared, then the
    // move undone on both files (and the tree filled again) so that the next round moves the
    // same group.
    const QString ours = run.Home() + QStringLiteral("/ours.dat");
    const char* bookSql = "select * from gaddress order by UserID";
    const QByteArray unmoved = bench::RowsDigest(rawDb, bookSql);
    const char* undoSql = "update gaddress set GroupID='('||substr(GroupID,3) where substr(GroupID,1,2)=')Y'";
    long long rawMoveRows = 0;
    bool moved = false, sameMove = true;
    const int moveRounds = contacts <= 10000 ? 9 : 3;
    const auto move = bench::Alternate(
        moveRounds,
        [&] {
            platform::Prompts::QueueAnswer(platform::IDYES);
            QElapsedTimer t;
            t.start();
            moved = tree.MoveGroup(tree.FindNodeByData(root, 1), tree.FindNodeByData(root, kLargestChildren + 2),
                                   session::BOOK_PUBLIC);
            return Ms(t);
        },
        [&] { return RawMove(rawDb, &rawMoveRows); },
        [&](int) {
            sameMove = sameMove && moved && rawMoveRows > 0
                       && bench::FileRowsDigest(ours, bookSql) == bench::RowsDigest(rawDb, bookSql);
            // Each file undone through its own connection, so that neither's page cache is
            // made stale by another's write.
            sameMove = db.Execute(QString::fromLatin1(undoSql)) && sameMove;
            Exec(rawDb, undoSql);
            // Undone, both books are as they were (a path that moved other rows too differs here).
            sameMove = sameMove && bench::RowsDigest(rawDb, bookSql) == unmoved
                       && bench::FileRowsDigest(ours, bookSql) == unmoved;
            qDeleteAll(root->takeChildren());
            tree.FillGAddressGroups(root, QString());
        });
    sqlite3_close(rawDb);

    std::printf("GroupsBench: public book of %d groups and %d contacts, largest group %lld contacts, SQLCipher %s\n",
                kGroups, contacts, (long long)rawList.size(), sqlite3_libversion());
    bench::Verdict verdict("GroupsBench", contacts);
    verdict.Line("fill the public subtree (group nodes), median of ten, trees compared", fill, sameTree);
    verdict.Line(bench::MedianName("send the largest group to the SMS list", sendRounds, ", every entry compared"), send,
                 sameSend);
    verdict.Line(bench::MedianName("move the largest group with its subtree", moveRounds,
                                   ", every row of the book compared"),
                 move, sameMove);
    return verdict.Exit();
}
