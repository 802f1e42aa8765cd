#pragma once
// What the pages that mirror a list kept on the server share (calendar reminders, query
// commands, the query authentication list): one report list of rows whose item data is the
// server's key, a list request on first showing, requests sent through the main frame (or a
// sender a test sets), and the delete reply applied from its last pair to its first, only to
// rows that still hold the pair's key. Every command is silently refused while Allowed() is
// false.
#include "services/reminders/ListReplies.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QIcon>
#include <QList>

#include <initializer_list>

#include <cstdint>
#include <vector>

class CReportCtrl;
class QMenu;

namespace reminders {

class CServiceListPage : public CPage {
    Q_OBJECT
public:
    CServiceListPage(QWidget* parent, int listId, const QString& columns, const QList<QIcon>& images);

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    // The list request (when allowed).
    virtual void RequestList() = 0;
    virtual void OnCommand(int id) = 0;
    virtual void OnListKey(int key) = 0;
    // The context menu as it opens now (null when not allowed); the caller owns it.
    virtual QMenu* BuildContextMenu() = 0;

    CReportCtrl* List() const { return m_list; }
    // Whether a list reply came.
    bool IsListed() const { return m_listed; }

    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }
    // The account whose IDs the requests carry (the main frame's unless set).
    void SetAccount(int32_t corpId, int32_t userId);

    // The key a row carries (0 for no row).
    int32_t RowId(int row) const;

protected:
    virtual bool Allowed() const = 0;
    void Send(uint32_t code, QByteArray body);
    int32_t CorpId() const;
    int32_t UserId() const;
    void MarkListed() { m_listed = true; }
    // A row appended at the end with its number (row count + 1) and key; returns its index.
    int AppendRow(int32_t id);
    // The selected rows as {row, key}, in list order.
    std::vector<RowRef> SelectedRefs() const;
    // Removes, from the last pair to the first, each row the pair's echoed row field names while
    // it carries the pair's non-zero id; `removed` is told each id removed.
    void ApplyDeleteReply(const std::vector<RowRef>& refs, const std::function<void(int32_t id)>& removed = {});
    // What a request's row field carries for a row: the row's key, which the reply brings back.
    int32_t RowField(int row) const;
    // The row a reply's echoed row field names, when it still carries `id`; -1 otherwise.
    int ReplyRow(int32_t echoed, int32_t id) const;
    // Whether a row other than the one carrying `ownId` shows `key` in `column` (exact).
    bool OtherRowHolds(int column, const QString& key, int32_t ownId) const;
    // A pop-up menu of {text, command, needs a selected row}; an empty text is a separator.
    struct MenuEntry {
        QString text;
        int id = 0;
        bool needsSelection = false;
    };
    QMenu* MakeMenu(std::initializer_list<MenuEntry> entries);
    void resizeEvent(QResizeEvent* e) override;

    CReportCtrl* m_list = nullptr;

private:
    bool m_listed = false;
    RequestSender m_send;
    bool m_ownAccount = false;
    int32_t m_corpId = 0;
    int32_t m_userId = 0;
};

// A small 16 × 16 icon of one colour with a mark, for the lists' image lists.
QIcon ListIcon(const QColor& colour);

}  // namespace reminders
