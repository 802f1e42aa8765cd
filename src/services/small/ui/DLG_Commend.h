#pragma once
// The referral programme's three dialogs: the referral form (301 "推荐用户赢积分") with its
// four hot areas, the user's referrals and redemptions (302 "我的推荐用户") and the gift
// choice (303 "我的积分竞换礼品").
#include "services/small/Referral.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class CMainFrame;
class CReportCtrl;
class QLineEdit;
class QPlainTextEdit;

namespace postlogin {
struct SessionServices;
}

// What the referral form needs of the session.
struct ReferralSession {
    int32_t corpId = 0;
    int32_t userId = 0;
    std::function<bool(uint32_t code, QByteArray body)> send;
    // Opens a web page; false when it was not opened.
    std::function<bool(const QString& address)> openPage;
};

class DLG_Commend : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 301,
        IDC_NAME = 1603,
        IDC_MOBILE = 1606,
        IDC_PHONE = 1605,
        IDC_EMAIL = 1325,
        IDC_CORP = 1330,
        IDC_CONTACT = 1326,
        IDC_CONTACT_PHONE = 1327,
        IDC_CONTACT_MOBILE = 1328,
        IDC_CONTACT_EMAIL = 1329,
        IDC_NEEDS = 1607,
        IDC_DETAILS = 1602,
        IDC_MY_REFERRALS = 1604,
        IDC_GIFTS = 1608,
    };
    static inline const QColor kBackground{228, 242, 255};

    DLG_Commend(ReferralSession session, QWidget* parent = nullptr);
    ~DLG_Commend() override;

    // The 644-byte referral-programme record of reply 2011 (shorter bodies are zero-filled).
    void SetInfo(QByteArrayView record);
    // Reply 2007 while the dialog is open.
    void OnServerReply(QByteArrayView body);
    // The hot area (1-4) under a point of the client area, 0 for none.
    static int HotAreaAt(const QPoint& at);
    void OnHotArea(int area);
    void OnOK();

    // The programme's details page (setting "ReferralDetailsAddress"; http or https only).
    static QString DetailsPageAddress();
    // Makes the dialogs the main frame opens on the replies 2005, 2007, 2010 and 2011.
    static void Register(postlogin::SessionServices& services, CMainFrame* frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReferralSession m_session;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_corp = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_contactPhone = nullptr;
    QLineEdit* m_contactMobile = nullptr;
    QLineEdit* m_contactEmail = nullptr;
    QPlainTextEdit* m_needs = nullptr;
    QImage m_picture;
};

class DLG_Commend_My : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 302, IDC_BALANCE = 1608, IDC_LIST = 1609, IDC_EXCHANGE = 1610 };
    explicit DLG_Commend_My(QWidget* parent = nullptr);
    // The body of reply 2005.
    void SetReferralList(QByteArrayView body);
    CReportCtrl* List() const { return m_list; }

private:
    QLineEdit* m_balance = nullptr;
    CReportCtrl* m_list = nullptr;
};

class DLG_Commend_DH : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 303, IDC_BALANCE = 1612, IDC_LIST = 1611 };
    explicit DLG_Commend_DH(QWidget* parent = nullptr);
    // The body of reply 2010.
    void SetGiftList(QByteArrayView body);
    void OnOK();
    // The gift chosen with OK and Yes.
    std::optional<small::GiftRecord> ChosenGift() const { return m_chosen; }
    CReportCtrl* List() const { return m_list; }

private:
    QLineEdit* m_balance = nullptr;
    CReportCtrl* m_list = nullptr;
    small::GiftList m_gifts;
    // The gift each row shows, by the row's key (the rows may be sorted).
    QHash<uint32_t, size_t> m_giftOfRow;
    std::optional<small::GiftRecord> m_chosen;
};
