#pragma once
// The fax and MMS box pages: the lists the fax and MMS send lists saved, unsent (pages 37 and
// 50) or sent (39/41/42 and 52/54/55, today's or all), newest on top with the highest number,
// each with its recipient count. A list goes back into its send list to be continued, resent
// or viewed; lists are deleted (a question first for the one the send list holds), exported
// and searched (a search is the condition of one reload only).
#include "faxmms/logs/BoxStore.h"
#include "sms/boxes/ui/BoxPage.h"

#include <optional>

class CAdoConnection;

class CMediaBoxPage : public CBoxPage {
    Q_OBJECT
public:
    ~CMediaBoxPage() override;

    faxmms::logs::LogKind Kind() const { return m_kind; }

protected:
    CMediaBoxPage(faxmms::logs::LogKind kind, int boxType, int listId, const QString& columns, const Commands& ids,
                  QWidget* parent);
    void ReadRows(CAdoConnection& db, const sms::boxes::BoxQuery& query) override;
    // The send list of this kind: the BoxID it holds (0 for none), its save and new list.
    int32_t HeldBoxId() const override;
    bool SaveAndStartNewList() override;
    bool RemoveBox(CAdoConnection& db, int32_t boxId) override;
    void PrepareFind(DLG_Find_SmsBox& dialog) override;
    int ExportTextField() const override;

private:
    faxmms::logs::LogKind m_kind;
};

// The unsent pages: 继续发送 and 重新发送 ask first.
class CMediaPendingPage : public CMediaBoxPage {
    Q_OBJECT
public:
    enum : int {
        ID_NEW = 1234, ID_CONTINUE = 1236, ID_RESEND = 1237, ID_DELETE = 1238, ID_REFRESH = 1239, ID_FIND = 1240,
        ID_EXPORT = 1241
    };
    void OnContinueSend() { OnOpen(); }

protected:
    CMediaPendingPage(faxmms::logs::LogKind kind, int listId, const QString& columns, QWidget* parent);
    void OnOpen() override;
    void OnResend() override;
    QString OpenText() const override { return QStringLiteral(" 继续发送 "); }
    QString ResendText() const override { return QStringLiteral(" 重新发送 "); }

private:
    // What the questions name: "传真" on the fax page, "短信" on the MMS page.
    QString What() const;
};

// The sent pages: today's lists or all.
class CMediaSentPage : public CMediaBoxPage {
    Q_OBJECT
public:
    enum : int {
        ID_NEW = 1244, ID_VIEW = 1246, ID_RESEND = 1247, ID_DELETE = 1248, ID_REFRESH = 1249, ID_FIND = 1250,
        ID_EXPORT = 1251
    };
    void OnViewBox() { OnOpen(); }

protected:
    CMediaSentPage(faxmms::logs::LogKind kind, int listId, const QString& columns, QWidget* parent);
    void OnOpen() override { OpenBox(false); }
    void OnResend() override { OpenBox(true); }
    QString OpenText() const override { return QStringLiteral(" 查 看 "); }
    QString ResendText() const override { return QStringLiteral(" 再次发送 "); }
    bool SearchByDate() const override { return !IsTodayOnly(); }
    std::optional<QDate> Since() const override;
};

class CFFaxDF : public CMediaPendingPage {
    Q_OBJECT
public:
    enum : int { IDD = 312, IDC_LIST = 1648 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;   撰写时间,135;号码数,60;   传真标题,200;   附件1,120;   附件2,120;   附件3,120;   附件4,120;   附件5,120;");
    explicit CFFaxDF(QWidget* parent = nullptr);
};

class CFFaxYF : public CMediaSentPage {
    Q_OBJECT
public:
    enum : int { IDD = 319, IDC_LIST = 1651 };
    explicit CFFaxYF(QWidget* parent = nullptr);
};

class CFMmsDF : public CMediaPendingPage {
    Q_OBJECT
public:
    enum : int { IDD = 313, IDC_LIST = 1652 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;   撰写时间,135;号码数,60;彩信大小,100;   定时时间,135;    彩信标题,200;");
    explicit CFMmsDF(QWidget* parent = nullptr);
};

class CFMmsYF : public CMediaSentPage {
    Q_OBJECT
public:
    enum : int { IDD = 318, IDC_LIST = 1655 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;   发送时间,135;号码数,60;彩信大小,100;   定时时间,135;    彩信标题,200;");
    explicit CFMmsYF(QWidget* parent = nullptr);
};
