#pragma once
// The subscription columns page "实用短信" (page 6): the columns the platform offers, which the
// user has subscribed with his own mobile, and the requests to subscribe, unsubscribe, take a
// demonstration message or subscribe the childcare column with the baby's birthday. The list
// is the server's: replies only patch the row they echo. Everything needs RIGHT_SP_SUBSCRIBE.
#include "services/reminders/ui/ServiceListPage.h"

#include <QDate>

class CAdoConnection;
class QLabel;
namespace dispatch {
struct Reply;
}

class CFSmsSP : public reminders::CServiceListPage {
    Q_OBJECT
public:
    enum : int { IDD = 192, IDC_LIST = 1288, IDC_PRICE_NOTE = 1289, IDC_MOBILE_NOTE = 1290 };
    enum : int { ID_VIEW = 1284, ID_SUBSCRIBE = 1285, ID_UNSUBSCRIBE = 1286, ID_DEMO = 1287, ID_REFRESH = 1288 };

    explicit CFSmsSP(QWidget* parent = nullptr);

    // The mobile note, then request 74.
    void RequestList() override;
    // Replies 74, 68, 69, 89 and 189; 0 for other codes (67 included).
    int OnServerReply(const dispatch::Reply& reply);

    void OnCommand(int id) override;
    void OnListKey(int) override {}
    QMenu* BuildContextMenu() override;

    // The database read for the user's mobile in place of the main frame's.
    void SetDatabase(CAdoConnection* db) { m_db = db; }
    QString Mobile() const { return m_mobile; }
    QDate Birthday() const { return m_birthday; }
    QLabel* MobileNote() const { return m_mobileNote; }
    bool IsFilling() const { return m_filling; }

protected:
    bool Allowed() const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CAdoConnection* Database() const;
    void Layout();
    // The first selected row, or -1.
    int SelectedRow() const;
    // False (after the message) when the page knows no mobile number.
    bool CheckMobile();
    void OnView();
    void OnSubscribe();
    void OnUnsubscribe();
    void OnDemo();
    void OnChildcare();
    // Sets a column of the echoed row, when that row exists.
    void PatchRow(int row, int column, const QString& text);

    CAdoConnection* m_db = nullptr;
    QLabel* m_priceNote = nullptr;
    QLabel* m_mobileNote = nullptr;
    QString m_mobile;
    QDate m_birthday;
    bool m_filling = false;
};
