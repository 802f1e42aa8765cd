#pragma once
// A send list of each kind whose save the test holds: its row writer on its thread, or another
// program's write lock on the database.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"

#include "foundation/database/DatabasePassword.h"
#include "platform/Config.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "shell/sendlist/SavedIds.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace sendrowstest {

// What holds the save: the row writer on its thread, or another program's write lock as the box
// is written on the window's thread.
enum class Hold { Writer, Lock };

// A list whose save the test holds: its row writer, or another program's lock on the database.
class HeldSave : public SendListOfKind {
protected:
    void TearDown() override
    {
        sendlist::SetBeforeRowsWrite({});
        LetWriterGo();
        m_lock.reset();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        SendListOfKind::TearDown();
    }
    CAdoConnection* Db() const { return client->frame->GetDatabase(); }

    // The next save's row writer waits until LetWriterGo.
    void HoldWriter()
    {
        {
            std::lock_guard guard(m_gate);
            m_open = false;
        }
        sendlist::SetBeforeRowsWrite([this] {
            std::unique_lock guard(m_gate);
            m_opened.wait(guard, [this] { return m_open; });
        });
    }
    void LetWriterGo()
    {
        {
            std::lock_guard guard(m_gate);
            m_open = true;
        }
        m_opened.notify_all();
    }
    // Another connection holds the database's write lock; the busy time-out is an hour, so a
    // statement that waited for it on the window's thread would wait until the guard lets go.
    void HoldLock()
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 3600000);
        m_lock = std::make_unique<testenv::ThreadLock>(Db()->Object()->Path(), foundation::LocalDatabasePassword(),
                                                       "BEGIN IMMEDIATE");
        ASSERT_TRUE(m_lock->Holding());
    }
    void LetLockGo()
    {
        if (m_lock)
            m_lock->Release();
    }
    // The numbers stored for the list's box, sorted.
    QStringList StoredNumbers(int box) const
    {
        QStringList numbers;
        for (const QStringList& row : readback::Rows(
                 Db(), QStringLiteral("select %1 from %2 where BoxID=%3").arg(ItemNumberColumn(), ItemTableName()).arg(box)))
            numbers << row.value(0);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    void LetAllGo()
    {
        LetLockGo();
        LetWriterGo();
    }
    void LetGo(Hold hold)
    {
        if (hold == Hold::Lock)
            LetLockGo();
        else
            LetWriterGo();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_opened;
    bool m_open = true;
    std::unique_ptr<testenv::ThreadLock> m_lock;
};

}  // namespace sendrowstest
