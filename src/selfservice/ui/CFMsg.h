#pragma once
// The administrators' notices (page 14 "通告信息"): asks for them with request 238, lists them
// newest first, points the user to notices not yet opened and shows one in DLG_Msg_See.
// Reply 238 reaches the page whether it is shown or not.
#include "selfservice/NoticeRecords.h"
#include "shell/session/ui/Page.h"

#include <QByteArrayView>

#include <vector>

class CReportCtrl;
class QMenu;

namespace selfservice {
// Registers page 14 with the page host.
void RegisterNoticePage();
}  // namespace selfservice

class CFMsg : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 205, IDC_LIST = 1325, ID_VIEW = 1384, ID_REFRESH = 1385 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;    发送人,180;发送时间,90; 类型,90;     内容,250");

    explicit CFMsg(QWidget* parent = nullptr);

    // Requests the notices when `reload` is set or no reply has come yet.
    bool ShowPage(bool reload) override;
    // Request 238.
    void RequestNotices();
    // Reply 238; 0 for any other code.
    int OnServerReply(uint32_t code, QByteArrayView body);
    void OnCommand(int id);
    QMenu* BuildContextMenu();

    CReportCtrl* List() const { return m_list; }
    const std::vector<_ANS_Msg_SeeData>& Notices() const { return m_notices; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnView();

    CReportCtrl* m_list = nullptr;
    std::vector<_ANS_Msg_SeeData> m_notices;   // the last reply's notices; a row's item data is its index
    int m_bReceived = 0;
};
