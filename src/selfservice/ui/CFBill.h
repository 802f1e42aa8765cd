#pragma once
// The bills page (page 11 "帐单查询"): the monthly bill of the logged-in user, of another user
// or group, or of the whole enterprise, asked for with request 2088 and shown as fixed-width
// text (replies 2088, 136 and 90), and exported to a text file.
#include "selfservice/BillRecords.h"
#include "shell/session/ui/Page.h"

#include <QByteArrayView>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dispatch {
struct Reply;
struct ReplyBlock;
}

namespace selfservice {
// Registers page 11 with the page host.
void RegisterBillPage();
}  // namespace selfservice

class CFBill : public CPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 168,
        IDC_BILL = 1200,
        IDC_QUERY = 1203,
        IDC_USER = 1204,
        IDC_CHOOSE_USER = 1205,
        IDC_USER_GROUP = 1206,
        IDC_EXPORT = 1208,
        IDC_MONTH = 1551
    };

    explicit CFBill(QWidget* parent = nullptr);

    // Shows the page with the logged-in user as the queried user; sends nothing.
    bool ShowPage(bool reload) override;
    // Reply 2088; 0 for other codes.
    int OnCorpBillReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // Replies 136 and 90; 0 for other codes (52 among them).
    int OnUserBillReply(const dispatch::Reply& reply);
    void OnCommand(int id);

    // The bill as shown (lines ended by CR LF), which the export writes.
    QString BillText() const { return m_strBill; }
    int QueriedUser() const { return m_nQueryUser; }
    bool IsGroup() const { return m_bGroup != 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnChooseUser();
    void OnQuery();
    void OnExport();
    void ShowBill(const QString& text);
    selfservice::BillContext Context() const;

    QGroupBox* m_userGroup = nullptr;
    QLineEdit* m_user = nullptr;
    QPushButton* m_chooseUser = nullptr;
    QComboBox* m_month = nullptr;
    QPlainTextEdit* m_bill = nullptr;
    QString m_strBill;
    int m_nQueryUser = -1;   // -1: the whole enterprise
    int m_bGroup = 0;        // the picker returned a group or the root
};
