#pragma once
// The conversation window of one chat (a whole group, or one number of a group): the recent
// messages, oldest at the top, and a text or a picture to send into the chat. The groups page
// feeds it and does all sending; the window deletes itself when it is closed.
#include "foundation/ui/controls/CDlgItemResizer.h"
#include "services/groupmsg/ui/GroupDialogs.h"

#include <QDialog>
#include <QPointer>

class CRichEditEx;
class QPlainTextEdit;
class QPushButton;

class DLG_WLBox_Group_Chat : public QDialog, public groupmsg::IGroupChatWindow {
    Q_OBJECT
public:
    enum : int { IDD = 343, IDC_HISTORY = 1800, IDC_TEXT = 1772, IDC_PICTURE = 1801 };
    static constexpr int kTextChars = 800;
    static constexpr qint64 kPictureBytes = 1048576;
    // Pictures below this size are echoed as images, larger ones by their header line.
    static constexpr qint64 kEchoedPictureBytes = 204800;

    explicit DLG_WLBox_Group_Chat(CFWLBox_Group* page);
    ~DLG_WLBox_Group_Chat() override;

    void SetChat(const WLMessageRecord& record, std::vector<WLMessageRecord> history, QStringList texts) override;
    void AppendMessage(const WLMessageRecord& record, const QString& text, int scroll) override;
    WLMessageRecord ChatRecord() const override { return m_record; }
    void BringForward() override;
    void Destroy() override;

    // Handlers.
    void OnSendText();
    void OnSendPicture();

    // Where outgoing messages go (the page's SendGroupMessage unless set): 1 when sent.
    using Sender = std::function<int(const WLMessageRecord&, const QString& text, const QString& picture)>;
    void SetSender(Sender sender) { m_sender = std::move(sender); }
    // The logged-in user's name written as the sender of outgoing messages.
    void SetLoginName(const QString& name) { m_loginName = name; }

    CRichEditEx* History() const { return m_history; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    bool ConfirmPending() const { return m_confirmPending; }

    // "关 闭" and the close box: the window leaves the page and deletes itself.
    void reject() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LeavePage();
    bool Confirm();
    int Send(const QString& text, const QString& picture);
    void Warn(const QString& text);

    QPointer<CFWLBox_Group> m_page;
    WLMessageRecord m_record{};
    std::vector<WLMessageRecord> m_entries;
    QStringList m_texts;
    CDlgItemResizer m_resizer;
    CRichEditEx* m_history = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_sendText = nullptr;
    QPushButton* m_sendPicture = nullptr;
    QPushButton* m_close = nullptr;
    bool m_confirmPending = true;
    bool m_initialised = false;
    bool m_detached = false;
    QString m_loginName;
    Sender m_sender;
};
