#pragma once
// The page side of records the platform hands over once (incoming SMS, received group messages,
// query records and the like). The page never writes them on its own connection: it lists each
// at once, marked as waiting, and hands it to a HandOverWriter, which stores it on a connection
// of its own, retrying while the store is locked or cannot be written, and reports back. Each
// record is known by a ticket of this list (set in the record and in its row's item value),
// never by its place or a count: a report names the tickets it is about. A record the store
// refuses alone stays listed, marked as not stored with the store's reason; the writer keeps it
// beside the database, and every apply of the kept store (the login's among them) tries it again:
// the page lists it, from the apply's report, until it is stored. Records the writer moved into
// the kept store at a close that was then given up are marked as kept for the next login. A
// record of the kept store is known by its id there. A record stored from the kept store is
// reported as one stored by the writer. A note under the list says how many wait while the store
// refuses them, and why.
//
// A subsystem supplies its record type and outcome (each with a `quint64 ticket`), its store
// function and kind, and how a row is listed and updated (the hooks).
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/GroupWriter.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/WaitingNote.h"
#include "platform/PostCall.h"
#include "public/ado/AdoConnection.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace foundation {

// The mark of a row whose record the store refused alone, followed by the store's reason.
inline const QString kNotStoredMark = QStringLiteral("未能保存：%1");
// The mark of a row whose record was moved into the kept store for the next login to store.
inline const QString kKeptMark = QStringLiteral("已保留，下次登录时保存");

// The item value of a row that stands for a handed-over record not in the store: the top bit,
// the ticket in bits 32-62 and, in the low 32 bits, the page's own value for the row (0 when it
// has none), so that a command reading the row's id from those bits finds none there.
inline constexpr CReportCtrl::ItemValue kHandedOverItemBit = CReportCtrl::ItemValue(1) << 63;
static_assert(sizeof(CReportCtrl::ItemValue) == 8, "the ticket sits above the row's own 32-bit value");
inline CReportCtrl::ItemValue HandedOverItem(quint64 ticket, uint32_t own = 0)
{
    return kHandedOverItemBit | (CReportCtrl::ItemValue(ticket & 0x7fffffffu) << 32) | own;
}
inline std::optional<quint64> TicketOfItem(CReportCtrl::ItemValue value)
{
    if (!(value & kHandedOverItemBit))
        return std::nullopt;
    return quint64((value >> 32) & 0x7fffffffu);
}

template <class Record, class Outcome>
class HandedOver {
public:
    using Writer = HandOverWriter<Record, Outcome>;
    struct Entry {
        Record record;     // its ticket set
        int serial = 0;    // the page's number for its row, when it has one
        bool refused = false;
        QString reason;    // the store's reason once it refused the record
        bool kept = false;         // moved into the kept store (not refused) for the next login
        int64_t keptId = 0;        // its id in the kept store, once there
        // The row's mark: `waiting` while the record waits, the not-stored mark once refused,
        // the kept mark once moved into the kept store.
        QString Mark(const QString& waiting) const
        {
            return refused ? kNotStoredMark.arg(reason) : kept ? kKeptMark : waiting;
        }
    };
    struct Hooks {
        // A record stored, on the page's thread, with its row (-1 when it is not listed);
        // false when its row is to go (the page listed the stored row already).
        std::function<bool(const Entry&, const Outcome&, int row)> stored;
        // A record refused alone (entry.reason says why) or moved into the kept store: its mark
        // changed (Entry::Mark); with its row (-1 when not listed).
        std::function<void(const Entry&, int row)> refused;
        // An apply of the kept store reported on records of this kind (TakeKept takes them).
        std::function<void()> keptApplied;
        // After the records of one report are dealt with: how many of them were stored (0 for
        // a report of records refused).
        std::function<void(size_t stored)> reported;
    };

    // `noteText` takes the count waiting as %1 and the store's error as %2; `placed` lays the
    // page out again when the note shows or hides.
    HandedOver(QWidget* page, CReportCtrl* list, const QString& kind, typename Writer::Store store,
               const QString& noteText, Hooks hooks, std::function<void()> placed)
        : m_page(page), m_list(list), m_hooks(std::move(hooks)),
          m_writer(kind, store, [this](std::vector<Outcome> outcomes) {
              platform::PostCall(m_page, [this, outcomes = std::move(outcomes)] { OnStored(outcomes); });
          })
    {
        m_writer.SetRefusedHook([this](std::vector<typename Writer::Refusal> refused) {
            platform::PostCall(m_page, [this, refused = std::move(refused)] { OnRefused(refused); });
        });
        m_writer.SetKeptHook([this](std::vector<typename Writer::Moved> moved) {
            platform::PostCall(m_page, [this, moved = std::move(moved)] { OnKept(moved); });
        });
        Applied::Instance().SetWake(this, [this] {
            platform::PostCall(m_page, [this] {
                if (m_hooks.keptApplied)
                    m_hooks.keptApplied();
            });
        });
        m_note = new WaitingNote(
            page, noteText, [this] { return Waiting(); }, [this] { return m_writer.Failure(); }, std::move(placed));
    }
    // A page that goes never waits on a locked store: what the writer cannot store at once is
    // kept for the next login.
    ~HandedOver()
    {
        Applied::Instance().ClearWake(this);
        m_writer.EndSoon();
        (void)m_writer.Finish();   // what could be neither stored nor kept was counted by the close
    }
    HandedOver(const HandedOver&) = delete;
    HandedOver& operator=(const HandedOver&) = delete;

    // Hands the records over: each gets its ticket and is listed by `list` (which may be empty:
    // the page lists its entries itself), then all go to the writer, which runs on the file of
    // `db` (started on the first record) unless a close is ending it: it then only queues them
    // for the close to keep.
    void Hand(std::vector<Record> records, CAdoConnection* db, const std::function<void(Entry&)>& list)
    {
        if (records.empty())
            return;
        for (Record& r : records) {
            r.ticket = ++m_nextTicket;
            Entry& entry = m_entries[r.ticket];
            entry.record = r;
            if (list)
                list(entry);
        }
        if (!m_ending)
            Open(db);
        m_writer.Push(std::move(records));
        m_note->Update();
    }
    // Has the writer running on the file of `db`.
    bool Open(CAdoConnection* db)
    {
        if (!db || !db->IsOpen() || !db->Object())
            return false;
        return m_writer.Open(db->Object()->Path(), LocalDatabasePassword());
    }
    // Records handed over and not stored yet (those refused or kept not counted).
    size_t Waiting() const { return m_entries.size() - m_settled; }
    // Takes what the applies of the kept store reported for the file of `db`: a record refused
    // again is listed as not stored with the store's reason (by `list`, when it is not listed
    // yet and `list` is given), and a record stored is reported as stored (the hooks). False
    // when there was nothing.
    bool TakeKept(CAdoConnection* db, const std::function<void(Entry&)>& list)
    {
        if (!db || !db->IsOpen() || !db->Object())
            return false;
        typename Applied::Taken taken = Applied::Instance().Take(db->Object()->Path());
        if (taken.stored.empty() && taken.refused.empty())
            return false;
        std::vector<Refusal> refused;
        for (typename Applied::Refused& r : taken.refused) {
            if (const Entry* entry = EntryOfKept(r.keptId)) {
                Refusal again{entry->record, r.reason, true, r.keptId};
                refused.push_back(std::move(again));
                continue;
            }
            r.record.ticket = ++m_nextTicket;
            Entry& entry = m_entries[r.record.ticket];
            entry.record = r.record;
            entry.refused = true;
            entry.reason = r.reason;
            entry.keptId = r.keptId;
            ++m_settled;
            m_keptTickets[r.keptId] = r.record.ticket;
            if (list)
                list(entry);
        }
        if (!refused.empty())
            OnRefused(refused);
        // A stored record that is not listed (stored at the login) is reported through an entry
        // of its own, with no row.
        std::vector<Outcome> stored;
        for (typename Applied::Stored& s : taken.stored) {
            if (const Entry* entry = EntryOfKept(s.keptId)) {
                s.item.ticket = entry->record.ticket;
            } else {
                s.record.ticket = ++m_nextTicket;
                m_entries[s.record.ticket].record = s.record;
                s.item.ticket = s.record.ticket;
            }
            stored.push_back(std::move(s.item));
        }
        if (!stored.empty())
            OnStored(stored);
        m_note->Update();
        return true;
    }
    // Every record handed over and not stored, waiting or refused, by ticket (the order handed).
    const std::map<quint64, Entry>& Entries() const { return m_entries; }
    // The same, for the page to list them again (and number their rows) after a reload.
    void ForEachEntry(const std::function<void(Entry&)>& each)
    {
        for (auto& [ticket, entry] : m_entries)
            each(entry);
    }
    Writer& GetWriter() { return m_writer; }
    const Writer& GetWriter() const { return m_writer; }
    WaitingNote* Note() const { return m_note; }
    // Set while a close ends the writer (CFuncView::AddClosingWriter).
    bool* EndingFlag() { return &m_ending; }

private:
    using Applied = KeptApplied<Record, Outcome>;
    using Refusal = typename Writer::Refusal;

    const Entry* EntryOfKept(int64_t keptId) const
    {
        const auto t = m_keptTickets.find(keptId);
        if (t == m_keptTickets.end())
            return nullptr;
        const auto e = m_entries.find(t->second);
        return e == m_entries.end() ? nullptr : &e->second;
    }
    void Forget(typename std::map<quint64, Entry>::iterator it)
    {
        if (it->second.refused || it->second.kept)
            --m_settled;
        if (it->second.keptId != 0)
            m_keptTickets.erase(it->second.keptId);
        m_entries.erase(it);
    }
    // The rows of `tickets`, in one pass over the list.
    std::unordered_map<quint64, int> RowsOf(const std::unordered_map<quint64, int>& tickets) const
    {
        std::unordered_map<quint64, int> rows;
        if (!m_list || tickets.empty())
            return rows;
        for (int r = 0, n = m_list->GetItemCount(); r < n && rows.size() < tickets.size(); ++r) {
            const std::optional<quint64> t = TicketOfItem(m_list->GetItemData(r));
            if (t && tickets.count(*t))
                rows.emplace(*t, r);
        }
        return rows;
    }
    template <class Report>
    std::unordered_map<quint64, int> TicketsOf(const std::vector<Report>& reports, quint64 (*ticketOf)(const Report&)) const
    {
        std::unordered_map<quint64, int> tickets;
        for (const Report& r : reports)
            tickets.emplace(ticketOf(r), 0);
        return RowsOf(tickets);
    }
    void OnStored(const std::vector<Outcome>& outcomes)
    {
        const std::unordered_map<quint64, int> rows =
            TicketsOf<Outcome>(outcomes, [](const Outcome& o) { return quint64(o.ticket); });
        std::vector<int> going;
        size_t stored = 0;
        for (const Outcome& o : outcomes) {
            const auto it = m_entries.find(o.ticket);
            if (it == m_entries.end())
                continue;
            const auto row = rows.find(o.ticket);
            const int at = row == rows.end() ? -1 : row->second;
            if (m_hooks.stored && !m_hooks.stored(it->second, o, at) && at >= 0)
                going.push_back(at);
            Forget(it);
            ++stored;
        }
        std::sort(going.begin(), going.end());
        for (auto r = going.rbegin(); r != going.rend(); ++r)
            m_list->DeleteItem(*r);
        m_note->Update();
        if (m_hooks.reported)
            m_hooks.reported(stored);
    }
    void OnRefused(const std::vector<Refusal>& refused)
    {
        const std::unordered_map<quint64, int> rows =
            TicketsOf<Refusal>(refused, [](const Refusal& r) { return quint64(r.result.ticket); });
        for (const Refusal& r : refused) {
            const auto it = m_entries.find(r.result.ticket);
            if (it == m_entries.end())
                continue;
            if (r.keptId != 0) {
                it->second.keptId = r.keptId;
                m_keptTickets[r.keptId] = r.result.ticket;
            }
            if (it->second.refused && it->second.reason == r.reason)
                continue;
            if (!it->second.refused && !it->second.kept)
                ++m_settled;
            it->second.refused = true;
            it->second.reason = r.reason;
            const auto row = rows.find(r.result.ticket);
            if (m_hooks.refused)
                m_hooks.refused(it->second, row == rows.end() ? -1 : row->second);
        }
        m_note->Update();
        if (m_hooks.reported)
            m_hooks.reported(0);
    }
    // Records the writer moved into the kept store: no longer waiting, kept for the next login.
    void OnKept(const std::vector<typename Writer::Moved>& moved)
    {
        using Moved = typename Writer::Moved;
        const std::unordered_map<quint64, int> rows =
            TicketsOf<Moved>(moved, [](const Moved& m) { return quint64(m.result.ticket); });
        for (const Moved& m : moved) {
            const auto it = m_entries.find(m.result.ticket);
            if (it == m_entries.end())
                continue;
            it->second.keptId = m.keptId;
            m_keptTickets[m.keptId] = m.result.ticket;
            if (it->second.refused || it->second.kept)
                continue;
            it->second.kept = true;
            ++m_settled;
            const auto row = rows.find(m.result.ticket);
            if (m_hooks.refused)
                m_hooks.refused(it->second, row == rows.end() ? -1 : row->second);
        }
        m_note->Update();
    }

    QWidget* m_page;
    CReportCtrl* m_list;
    Hooks m_hooks;
    std::map<quint64, Entry> m_entries;
    size_t m_settled = 0;   // entries refused or kept: not waiting
    std::unordered_map<int64_t, quint64> m_keptTickets;   // the entries of records in the kept store
    quint64 m_nextTicket = 0;
    bool m_ending = false;
    WaitingNote* m_note = nullptr;
    Writer m_writer;   // last: its thread ends before the rest goes
};

}  // namespace foundation
