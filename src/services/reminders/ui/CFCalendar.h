#pragma once
// The calendar reminders page "日程提醒" (page 5): the user's reminders as the server keeps
// them, with a copy in table calendar. Add, modify and delete go to the server; the list
// changes only when their replies come. Everything needs RIGHT_REMINDERS.
#include "services/reminders/CalendarRecords.h"
#include "services/reminders/ui/ServiceListPage.h"

#include <QByteArrayView>

class CAdoConnection;
class QLabel;
namespace dispatch {
struct Reply;
struct ReplyBlock;
}

class CFCalendar : public reminders::CServiceListPage {
    Q_OBJECT
public:
    enum : int { IDD = 182, IDC_LIST = 1234, IDC_PRICE_NOTE = 1268, IDC_MOBILE_NOTE = 1272 };
    enum : int { ID_ADD = 1254, ID_MODIFY = 1255, ID_DELETE = 1256, ID_REFRESH = 1257 };
    static inline const QString kColumns =
        QStringLiteral("序号,50; 状态,60; 通知手机,100;   内   容,300;   提醒时间,250;");

    explicit CFCalendar(QWidget* parent = nullptr);

    // The mobile note, then request 2043.
    void RequestList() override;
    // Replies 2041-2043; 0 for other codes.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // Reply 64; 0 for other codes (61-63 are ignored).
    int OnDeleteReply(const dispatch::Reply& reply);

    void OnCommand(int id) override;
    void OnListKey(int key) override;
    QMenu* BuildContextMenu() override;

    // The database of the page in place of the main frame's; the user's mobile in place of
    // the frame's; the company option in place of the login's.
    void SetDatabase(CAdoConnection* db) { m_db = db; }
    QString UserMobile() const;
    QLabel* MobileNote() const { return m_mobileNote; }

protected:
    bool Allowed() const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CAdoConnection* Database() const;
    // The list above the two notes, each note centred.
    void Layout();
    void FillRow(int row, const reminders::CalendarItemRecord& record);
    void OnAdd();
    void OnModify();
    void OnDelete();
    // Runs the editor on `record`; true on OK with the edited record in it.
    bool Edit(reminders::CalendarItemRecord& record);

    CAdoConnection* m_db = nullptr;
    QLabel* m_priceNote = nullptr;
    QLabel* m_mobileNote = nullptr;
};
