#pragma once
// The number files the enterprise keeps on the platform (page 62): listed by request 2060,
// deleted by 2061, uploaded through the upload dialog (whose replies 2058 and 2059 pass
// through this page), and put into the SMS or MMS send list as task entries by command or drag.
#include "numfiles/NumberFiles.h"
#include "platform/WindowMessages.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>

class CReportCtrl;
class DLG_PLFile_Add;
class QMenu;
namespace dispatch {
struct ReplyBlock;
}

class CFPLFile : public CPage, public platform::MessageReceiver {
    Q_OBJECT
public:
    enum : int { IDD = 328, IDC_LIST = 1705, PAGE = 62 };
    enum : int { ID_ADD = 1274, ID_ADD_DENIED = 1275, ID_DELETE = 1276, ID_SEND_SMS = 1277, ID_SEND_MMS = 1278, ID_REFRESH = 1279 };
    static inline const QString kColumns =
        QStringLiteral("序号,50; 状态,70;     文件描述,300;  上传人,100;    上传时间,150;  号码数量,100;");

    explicit CFPLFile(QWidget* parent = nullptr);
    ~CFPLFile() override;

    bool ShowPage(bool reload) override;
    // Empties the list and sends 2060; does not wait.
    void RequestList();
    // 2058-2061: 1 (upload replies go to the running upload dialog or are dropped); else 0.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    bool IsDescriptionUsed(const QString& description) const { return m_files.IsDescriptionUsed(description); }

    QMenu* BuildContextMenu();
    void OnCommand(int id);
    void OnListKey(int key);
    void OnAdd();
    void OnDelete();
    void OnSendSms() { SendToList(false); }
    void OnSendMms() { SendToList(true); }
    void OnBeginDrag();

    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }
    void Send(uint32_t code, QByteArray body);

    CReportCtrl* List() const { return m_list; }
    const numfiles::NumberFileList& Files() const { return m_files; }
    bool IsLoadedFromServer() const { return m_gotReply; }
    DLG_PLFile_Add* RunningUpload() const { return m_upload; }
    // The upload dialog the replies 2058 and 2059 go to (null: none, they are dropped).
    void AttachUpload(DLG_PLFile_Add* dialog) { m_upload = dialog; }
    static QIcon FileIcon();

protected:
    bool event(QEvent* e) override;
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM, platform::LPARAM) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillList(std::vector<numfiles::_ANS_PLFile_SeeData> files);
    void OnDeleteReply(QByteArrayView body);
    void Delete();
    void SendToList(bool mms);
    std::vector<RecipientRecord> SelectedRecipients() const;
    bool Holds(uint32_t right) const;

    CReportCtrl* m_list = nullptr;
    // Row i shows record i: rows and records are added and removed together.
    numfiles::NumberFileList m_files;
    bool m_gotReply = false;
    DLG_PLFile_Add* m_upload = nullptr;   // only while OnAdd runs it
    RequestSender m_send;
};

namespace numfiles {
// Puts the number-files page in the page host's place.
void RegisterNumberFilesPage();
}  // namespace numfiles
