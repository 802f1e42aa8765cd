#pragma once
// The received-fax page (pages 40, 43 today, 44 all records) over the received messages of
// smsrecv: the inbox's list without its reply slot, pop-ups, export or "全部标为已读" — the list
// newest on top with the highest number, the inbox fetch (request 99) on every load, the
// blinking tray icon while unread rows exist; view, reply, forward, delete without a question,
// find and the message categories. The received-MMS page (53, 56, 57) has the MMS column
// titles and an empty list.
#include "sms/inbox/ui/CFSmsJS.h"

class CFFaxJS : public CFSmsJS {
    Q_OBJECT
public:
    enum : int { IDD = 315, IDC_LIST = 1650 };

    explicit CFFaxJS(QWidget* parent = nullptr);

protected:
    CFFaxJS(int listId, const QString& columns, const QList<QIcon>& images, QWidget* parent);
    bool HasInboxCommands() const override { return false; }
};

// The received-MMS page: the same page on an empty list with the MMS columns and no menu; only
// the search dialog shows anything, and the reload it ends with adds nothing.
class CFMmsJS : public CFFaxJS {
    Q_OBJECT
public:
    enum : int { IDD = 317, IDC_LIST = 1654 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;  发送号码,120;发送人,100;接收号码,120;收信时间,130;手机归属地,120;彩信大小,100;    彩信标题,200;");
    explicit CFMmsJS(QWidget* parent = nullptr);

    int LoadList() override { return 1; }
    QMenu* BuildContextMenu() override { return nullptr; }
};

namespace faxmms {
// Puts the scheduled fax and MMS pages, the MMS tasks page and the received fax and MMS pages
// in the page host's places (hosts made afterwards use them).
void RegisterServerPages();
}  // namespace faxmms
