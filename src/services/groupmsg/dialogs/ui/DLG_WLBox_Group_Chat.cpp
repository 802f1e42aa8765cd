/*
 * Shows one chat and sends text or pictures into it. SetChat stores the chat record and its
 * history before the window is shown; the first showEvent draws them, and AppendMessage adds what
 * comes later. Sending fills in the stored record, asks for confirmation until the user has agreed
 * once, passes the message to the sender callback or the page, and echoes it when that reports
 * success. Closing tells the page through LeavePage, which m_detached limits to one call.
 */
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Chat.h"

#include "foundation/Base64Coding.h"
#include "foundation/ui/controls/CRichEditEx.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "services/groupmsg/dialogs/GroupPicture.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "shell/WideField.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

using platform::Prompts;

DLG_WLBox_Group_Chat::DLG_WLBox_Group_Chat(CFWLBox_Group* page) : QDialog(nullptr), m_page(page)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_WLBox_Group_Chat"));
    setWindowTitle(QStringLiteral("聊天窗口"));
    // Qt deletes the dialog when a close is accepted, so it must be created with new and not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    m_record = platform::ZeroRecord<WLMessageRecord>();
    resize(560, 480);

    m_history = new CRichEditEx(this);
    platform::SetControlId(m_history, IDC_HISTORY);
    m_history->setReadOnly(true);
    m_history->setGeometry(10, 10, 540, 330);

    m_text = new QPlainTextEdit(this);
    platform::SetControlId(m_text, IDC_TEXT);
    m_text->setGeometry(10, 350, 540, 80);
    platform::LimitText(m_text, kTextChars, QStringLiteral("信息内容"));

    m_sendText = new QPushButton(QStringLiteral("发送文本(&S)"), this);
    platform::SetControlId(m_sendText, platform::IDOK);
    m_sendText->setGeometry(250, 440, 100, 28);
    m_sendPicture = new QPushButton(QStringLiteral("发送图片(&I)"), this);
    platform::SetControlId(m_sendPicture, IDC_PICTURE);
    m_sendPicture->setGeometry(355, 440, 100, 28);
    m_close = new QPushButton(QStringLiteral("关 闭"), this);
    platform::SetControlId(m_close, platform::IDCANCEL);
    m_close->setGeometry(460, 440, 90, 28);
    connect(m_sendText, &QPushButton::clicked, this, &DLG_WLBox_Group_Chat::OnSendText);
    connect(m_sendPicture, &QPushButton::clicked, this, &DLG_WLBox_Group_Chat::OnSendPicture);
    connect(m_close, &QPushButton::clicked, this, &DLG_WLBox_Group_Chat::reject);
}

DLG_WLBox_Group_Chat::~DLG_WLBox_Group_Chat()
{
    LeavePage();
}

void DLG_WLBox_Group_Chat::LeavePage()
{
    if (m_detached)
        return;
    // Both closeEvent and the destructor come here. The flag is set before the call, so the page
    // hears of the closing once, even if it comes back to this window meanwhile.
    m_detached = true;
    if (m_page)
        m_page->OnChatWindowClosed(this);
}

void DLG_WLBox_Group_Chat::closeEvent(QCloseEvent* e)
{
    // The page forgets the window at once; the window is deleted when control returns.
    LeavePage();
    QDialog::closeEvent(e);
}

void DLG_WLBox_Group_Chat::SetChat(const WLMessageRecord& record, std::vector<WLMessageRecord> history,
                                   QStringList texts)
{
    m_record = record;
    m_entries = std::move(history);
    m_texts = std::move(texts);
}

void DLG_WLBox_Group_Chat::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // BringForward calls show() again on an open window; without this test the history would be
    // appended a second time.
    if (m_initialised)
        return;
    m_initialised = true;
    // A mobile number in the record marks a chat with one person; without one the title names the
    // group.
    const QString mobile = PRAVLEN_WIDE(m_record, WLMessageRecord, Mobile);
    if (!mobile.isEmpty())
        setWindowTitle(QStringLiteral("与 %1(%2) 聊天").arg(PRAVLEN_WIDE(m_record, WLMessageRecord, Sender), mobile));
    else
        setWindowTitle(QStringLiteral("与 %1 聊天").arg(PRAVLEN_WIDE(m_record, WLMessageRecord, GroupName)));
    // The history comes newest first: the oldest goes to the top.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        AppendMessage(m_entries[size_t(i)], i < m_texts.size() ? m_texts[i] : QString(), i == 0 ? 1 : 0);
    m_resizer.Add(m_history, CDlgItemResizer::ANCHOR_LEFT | CDlgItemResizer::ANCHOR_RIGHT |
                                 CDlgItemResizer::ANCHOR_TOP | CDlgItemResizer::ANCHOR_BOTTOM);
    m_resizer.Add(m_text, CDlgItemResizer::ANCHOR_LEFT | CDlgItemResizer::ANCHOR_RIGHT | CDlgItemResizer::ANCHOR_BOTTOM);
    for (QWidget* button : {static_cast<QWidget*>(m_sendText), static_cast<QWidget*>(m_sendPicture),
                            static_cast<QWidget*>(m_close)})
        m_resizer.Add(button, CDlgItemResizer::ANCHOR_RIGHT | CDlgItemResizer::ANCHOR_BOTTOM);
}

void DLG_WLBox_Group_Chat::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    m_resizer.Resize(this);
}

void DLG_WLBox_Group_Chat::AppendMessage(const WLMessageRecord& record, const QString& text, int scroll)
{
    const QString mobile = PRAVLEN_WIDE(record, WLMessageRecord, Mobile);
    QString sender = PRAVLEN_WIDE(record, WLMessageRecord, Sender);
    // The number is added for MsgType 4. Messages sent from this window have MsgType 0, so their
    // echo shows the name alone.
    if (!mobile.isEmpty() && record.MsgType == 4)
        sender = QStringLiteral("%1(%2)").arg(sender, mobile);
    const SYSTEMTIME& t = record.SubTime;
    // asprintf reads a %s argument as UTF-8, hence the conversion of the sender's name.
    const QString header = QString::asprintf("%s %04d.%02d.%02d %02d:%02d:%02d\n", sender.toUtf8().constData(),
                                             t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    // The user may have clicked anywhere in the history, and insertText writes at the cursor, so
    // it goes to the end first.
    m_history->moveCursor(QTextCursor::End);
    m_history->SetStartIndent(0);
    m_history->SetTextColor(QColor(0, 0, 0xFF));
    m_history->textCursor().insertText(header);
    m_history->SetStartIndent(200);
    m_history->SetTextColor(Qt::black);
    // With MsgDataType 0 the text is the message itself; otherwise it is a picture in Base64. Text
    // that does not decode to a picture adds no image, which leaves just the header line.
    if (record.MsgDataType == 0) {
        m_history->textCursor().insertText(text);
    } else {
        QByteArray bytes;
        QImage picture;
        if (CBase64Coding().Decode(text.toLatin1(), bytes) && picture.loadFromData(bytes))
            m_history->InsertBitmap(picture);
    }
    m_history->moveCursor(QTextCursor::End);
    m_history->textCursor().insertText(QStringLiteral("\n\n"));
    if (scroll) {
        // The scroll is queued so that it runs after the current handler, once the new content can
        // count in the scroll range. The QPointer covers a history control deleted in between.
        QMetaObject::invokeMethod(
            m_history, [history = QPointer<CRichEditEx>(m_history)] {
                if (history)
                    history->verticalScrollBar()->setValue(history->verticalScrollBar()->maximum());
            },
            Qt::QueuedConnection);
    }
}

void DLG_WLBox_Group_Chat::BringForward()
{
    show();
    raise();
    activateWindow();
    QApplication::alert(this);
}

void DLG_WLBox_Group_Chat::Destroy()
{
    // Set before close(), so that LeavePage returns early and the page that asked for the closing
    // is not called back.
    m_detached = true;
    close();
}

void DLG_WLBox_Group_Chat::Warn(const QString& text)
{
    Prompts::MessageBox(this, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
}

bool DLG_WLBox_Group_Chat::Confirm()
{
    // One "yes" covers the rest of this window's life; a "no" leaves the flag set, and the next
    // send asks again.
    if (!m_confirmPending)
        return true;
    const QString mobile = PRAVLEN_WIDE(m_record, WLMessageRecord, Mobile);
    const QString question =
        PRAVLEN_WIDE(m_record, WLMessageRecord, GroupID).toInt() <= 0 && !mobile.isEmpty()
            ? QStringLiteral("你将向单个手机号%1(%2)发送消息，请确认是否继续!")
                  .arg(PRAVLEN_WIDE(m_record, WLMessageRecord, Sender), mobile)
            : QStringLiteral("你将向整个群组(%1)发送消息，请确认是否继续!")
                  .arg(PRAVLEN_WIDE(m_record, WLMessageRecord, GroupName));
    if (Prompts::MessageBox(this, question, QStringLiteral("选择"), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return false;
    m_confirmPending = false;
    return true;
}

int DLG_WLBox_Group_Chat::Send(const QString& text, const QString& picture)
{
    // A callback from SetSender takes precedence over the page. With neither, the result is 0 and
    // the callers treat the message as not sent.
    if (m_sender)
        return m_sender(m_record, text, picture);
    return m_page ? m_page->SendGroupMessage(m_record, text, picture, 1) : 0;
}

void DLG_WLBox_Group_Chat::OnSendText()
{
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        Warn(QStringLiteral("请先输入内容！"));
        m_text->setFocus();
        return;
    }
    m_record.MsgDataType = 0;
    m_record.MsgType = 0;
    // Clears the path that an earlier picture may have left in the shared record.
    PRAVLEN_SET_WIDE(m_record, WLMessageRecord, MsgImageName, QString());
    PRAVLEN_SET_WIDE(m_record, WLMessageRecord, Sender, m_page ? m_page->LoginName() : m_loginName);
    if (!Confirm())
        return;
    // After a failed send the text stays in the box, so the user can try again.
    if (Send(text, QString()) == 0)
        return;
    AppendMessage(m_record, text, 1);
    m_text->clear();
    m_text->setFocus();
}

void DLG_WLBox_Group_Chat::OnSendPicture()
{
    const QString path = groupmsg::ChoosePicture(this, kPictureBytes);
    if (path.isEmpty())
        return;
    m_record.MsgDataType = 1;
    m_record.MsgType = 0;
    PRAVLEN_SET_WIDE(m_record, WLMessageRecord, MsgImageName, path);
    PRAVLEN_SET_WIDE(m_record, WLMessageRecord, Sender, m_page ? m_page->LoginName() : m_loginName);
    if (!Confirm())
        return;
    if (Send(QString(), path) != 0) {
        // Files below 204800 bytes are replaced by their Base64 text and echoed as an image. For a
        // larger or unreadable file the path stays, which AppendMessage cannot load as a picture,
        // so the header appears alone.
        QString echoed = path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() < kEchoedPictureBytes) {
            const QByteArray bytes = file.readAll();
            CBase64Coding().Encode(bytes.constData(), bytes.size(), echoed);
        }
        AppendMessage(m_record, echoed, 1);
    }
    m_text->setFocus();
}

void DLG_WLBox_Group_Chat::accept()
{
    // Accepting the dialog sends the text instead of closing the window.
    OnSendText();
}

void DLG_WLBox_Group_Chat::reject()
{
    close();
}
