#pragma once
// Records the platform hands over, as the database tests make them: submit results and received
// messages, an account database with their tables, and what the store and the kept store hold.
#include "DbTestUtil.h"

#include "foundation/database/KeptResults.h"
#include "foundation/database/Schema.h"
#include "platform/Config.h"
#include "sms/SubmitStore.h"
#include "sms/inbox/IncomingWriter.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace handover {

// Submit result `i`: SendID 10000+i, row i+1, logged.
inline sms::SaveItemStatus Result(int i)
{
    sms::SaveItemStatus r;
    r.sendId = 10000 + i;
    r.state = QStringLiteral("1");
    r.itemId = i + 1;
    r.sendNum = QStringLiteral("10690001");
    r.mobile = QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    r.text = QStringLiteral("通知");
    r.log = true;
    return r;
}

// Received message `i`: its text "收到<i>".
inline inbox::ReceivedSms Message(int i)
{
    inbox::ReceivedSms m{};
    m.sms.msgId = 500 + i;
    m.sms.sendNum = QStringLiteral("13900001111");
    m.sms.msg = QStringLiteral("收到%1").arg(i);
    return m;
}

// A new account database of the test's own, with the tables of results and received messages.
inline QString NewAccount(const QString& name)
{
    QStringList ddl;
    for (const char* table : {"smsitem", "smslog", "smsrecv"})
        ddl << dbschema::CreateTableSql(*dbschema::FindTable(QString::fromLatin1(table)));
    return dbtest::NewDatabase(name, ddl);
}

// The rows of the kept store beside the database, whoever's they are.
inline int KeptRows(const QString& path)
{
    const QString kept = foundation::KeptResultsPath(path);
    if (!QFile::exists(kept))
        return 0;
    CAdoConnection store;
    if (!store.ConnectAccess(kept, dbtest::kPassword))
        return 0;
    CAdoRecordSet rs(&store);
    const QStringList n = dbtest::Rows(rs, QStringLiteral("select count(*) from keptresult"));
    return n.size() == 1 ? n[0].toInt() : 0;
}

// "rows|distinct SendIDs" of smslog and "rows|distinct texts" of smsrecv, one after the other.
inline QString Stored(const QString& path)
{
    CAdoConnection db;
    EXPECT_TRUE(db.ConnectAccess(path, dbtest::kPassword));
    CAdoRecordSet rs(&db);
    return dbtest::Rows(rs, QStringLiteral("select (select count(*) from smslog), (select count(distinct SendID) from smslog),"
                                           " (select count(*) from smsrecv), (select count(distinct Msg) from smsrecv)"))
        .value(0);
}

// The tests' writers try a held database briefly, and the login stores both kinds.
class HandOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        sms::RegisterKeptResults();
        inbox::RegisterKeptMessages();
    }
    void TearDown() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
    }
};

// Until the kept store beside the database holds `n` rows, polled (a guard ends the wait).
inline bool WaitForKeptRows(const QString& path, int n)
{
    for (int tries = 0; tries < 4000 && KeptRows(path) < n; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return KeptRows(path) >= n;
}

// The side of a client in a process of its own: it tells the test of its events and waits to be
// told to go on (it ends when the test is gone).
struct ClientSide {
    int events = -1, go = -1;
    void Event() const
    {
        const char e = 'e';
        (void)!::write(events, &e, 1);
    }
    void Wait() const
    {
        char g = 0;
        if (::read(go, &g, 1) != 1)
            ::_exit(3);
    }
};

// A client of the account in a process of its own, running `run` until it is killed.
class ClientProcess {
public:
    explicit ClientProcess(const std::function<void(const ClientSide&)>& run)
    {
        int events[2], go[2];
        if (::pipe(events) != 0 || ::pipe(go) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(events[0]);
            ::close(go[1]);
            run({events[1], go[0]});
            for (;;)
                ::pause();
        }
        ::close(events[1]);
        ::close(go[0]);
        m_events = events[0];
        m_go = go[1];
    }
    ~ClientProcess()
    {
        (void)Kill();
        ::close(m_events);
        ::close(m_go);
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    bool Started() const { return m_child > 0; }
    // Tells the client to go on.
    bool Tell() const
    {
        const char g = 'g';
        return ::write(m_go, &g, 1) == 1;
    }
    // Waits for the client's next event; false when it ended.
    bool Await() const
    {
        char e = 0;
        return ::read(m_events, &e, 1) == 1;
    }
    // Kills the client; false when it had ended on its own (or was killed before).
    bool Kill()
    {
        if (m_child <= 0)
            return false;
        ::kill(m_child, SIGKILL);
        int status = 0;
        const bool killed = ::waitpid(m_child, &status, 0) == m_child && WIFSIGNALED(status);
        m_child = 0;
        return killed;
    }

private:
    pid_t m_child = -1;
    int m_events = -1;
    int m_go = -1;
};

}  // namespace handover
