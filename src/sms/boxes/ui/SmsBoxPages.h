#pragma once
// The unsent (page 7) and sent (pages 8, 15, 16) SMS box pages: the boxes the send list
// stored, newest on top with the highest number, each with its recipient count. A box goes
// back into the send list to be continued, resent or viewed; boxes are deleted, exported and
// searched (a search is the condition of one reload only).
#include "sms/boxes/ui/BoxPage.h"

#include <memory>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;
class DLG_Send;

class CSmsBoxPage : public CBoxPage {
    Q_OBJECT
public:
    ~CSmsBoxPage() override;

protected:
    CSmsBoxPage(int boxType, int templateId, int listId, const QString& columns, const Commands& ids, QWidget* parent);
    void ReadRows(CAdoConnection& db, const sms::boxes::BoxQuery& query) override;
    int32_t HeldBoxId() const override;
    bool SaveAndStartNewList() override;
    bool RemoveBox(CAdoConnection& db, int32_t boxId) override;
    int ExportTextField() const override { return 0; }
    DLG_Send* SmsList() const;

    std::unique_ptr<CAdoRecordSet> m_rsList;     // the list query
};

// Page 7: boxes with BoxType '0'.
class CFSmsDF : public CSmsBoxPage {
    Q_OBJECT
public:
    enum : int { IDD = 124, IDC_LIST = 1017 };
    enum : int {
        ID_NEW = 1234, ID_CONTINUE = 1236, ID_RESEND = 1237, ID_DELETE = 1238, ID_REFRESH = 1239, ID_FIND = 1240,
        ID_EXPORT = 1241
    };
    static inline const QString kColumns =
        QStringLiteral("序号,50;   撰写时间,135;号码数,60;   定时时间,135;         短信内容,320;");
    explicit CFSmsDF(QWidget* parent = nullptr);
    // 继续发送: asks, then loads the selected box into the send list as stored.
    void OnContinueSend();

protected:
    void OnOpen() override { OnContinueSend(); }
    void OnResend() override;
    QString OpenText() const override { return QStringLiteral(" 继续发送 "); }
    QString ResendText() const override { return QStringLiteral(" 重新发送 "); }
};

// Pages 8, 15 and 16: boxes with BoxType '1', today's only or all.
class CFSmsYF : public CSmsBoxPage {
    Q_OBJECT
public:
    enum : int { IDD = 125, IDC_LIST = 1027 };
    enum : int {
        ID_NEW = 1244, ID_VIEW = 1246, ID_RESEND = 1247, ID_DELETE = 1248, ID_REFRESH = 1249, ID_FIND = 1250,
        ID_EXPORT = 1251
    };
    static inline const QString kColumns =
        QStringLiteral("序号,50;   发送时间,135;号码数,60;   定时时间,135;          短信内容,320;");
    explicit CFSmsYF(QWidget* parent = nullptr);
    // 查 看: loads the selected box into the send list, without a question.
    void OnViewBox();

protected:
    void OnOpen() override { OnViewBox(); }
    void OnResend() override;
    QString OpenText() const override { return QStringLiteral(" 查 看 "); }
    QString ResendText() const override { return QStringLiteral(" 再次发送 "); }
    bool SearchByDate() const override { return !IsTodayOnly(); }
    std::optional<QDate> Since() const override;
};

class CMainFrame;

namespace sms {
// Puts the box pages, the scheduled-SMS page and the tasks page in the page host's places
// (hosts made afterwards use them).
void RegisterBoxPages();
// Command 32777 of the main frame: 继续发送 on page 7, 查 看 on page 8, with a selected row.
void InstallBoxCommands(CMainFrame* frame);
}  // namespace sms
