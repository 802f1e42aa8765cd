/*
 * Shows one message record in read-only controls and reports through the dialog result whether the
 * user wants to reply. The constructor creates empty controls and numbers them; OnInitDialog finds
 * them by number and copies the record in. SetRecord, showEvent and DoModal cooperate through
 * m_initialised: a new record clears it and filling sets it, so the fields are filled before they
 * appear whether the dialog is run modally or just shown. Give it the record before opening it.
 */
#include "sms/inbox/ui/DLG_SmsLogSee.h"

#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "platform/ui/ModalRun.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

using inbox::SmsViewRecord;

DLG_SmsLogSee::DLG_SmsLogSee(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("短信资料查看"));
    m_record = platform::ZeroRecord<SmsViewRecord>();
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each logical column takes two grid columns, label then edit: column 1 puts its label in grid
    // column 2 and its edit in 3.
    const auto field = [&](int row, int column, const QString& label, int id) {
        grid->addWidget(new QLabel(label, this), row, column * 2);
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setMinimumWidth(150);
        platform::SetControlId(edit, id);
        grid->addWidget(edit, row, column * 2 + 1);
    };
    field(0, 0, QStringLiteral("状态"), IDC_STATUS);
    field(1, 0, QStringLiteral("发信人"), IDC_SENDER);
    field(1, 1, QStringLiteral("收信人"), IDC_RECEIVER);
    field(2, 0, QStringLiteral("发送时间"), IDC_SEND_TIME);
    field(2, 1, QStringLiteral("接收时间"), IDC_RECV_TIME);
    layout->addLayout(grid);

    auto* group = new QGroupBox(QStringLiteral("信息内容"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* text = new QPlainTextEdit(group);
    text->setReadOnly(true);
    platform::SetControlId(text, IDC_TEXT);
    groupLayout->addWidget(text);
    // The stretch factor gives the message text the spare height when the dialog grows.
    layout->addWidget(group, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* reply = new QPushButton(QStringLiteral("立即回复"), this);
    platform::SetControlId(reply, IDC_REPLY);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, IDOK_BUTTON);
    ok->setDefault(true);
    buttons->addWidget(reply);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Ends with a code of its own, distinct from Accepted (1) and Rejected (0), so the caller can
    // tell a reply from a plain close.
    connect(reply, &QPushButton::clicked, this, [this] { done(kReplyResult); });
    resize(480, 340);
}

void DLG_SmsLogSee::SetRecord(const SmsViewRecord& record)
{
    // A bytewise copy, which holds only while SmsViewRecord stays trivially copyable; a QString
    // member, for instance, would break it.
    std::memcpy(&m_record, &record, sizeof m_record);
    m_initialised = false;
    // A dialog already on screen gets no new show event, so it is refilled here; a hidden one
    // waits until it is opened.
    if (isVisible())
        OnInitDialog();
}

void DLG_SmsLogSee::OnInitDialog()
{
    m_initialised = true;
    const auto set = [&](int id, const QString& text) {
        // A number without a matching control is passed over.
        if (auto* edit = platform::GetDlgItem<QLineEdit>(this, id))
            edit->setText(text);
    };
    SYSTEMTIME sendTime, recvTime;
    // The times are copied out into aligned locals, so this works whatever alignment the record's
    // layout gives them.
    std::memcpy(&sendTime, reinterpret_cast<const char*>(&m_record) + offsetof(SmsViewRecord, SendTime), sizeof sendTime);
    std::memcpy(&recvTime, reinterpret_cast<const char*>(&m_record) + offsetof(SmsViewRecord, RecvTime), sizeof recvTime);
    set(IDC_STATUS, PRAVLEN_WIDE(m_record, SmsViewRecord, Status));
    set(IDC_SENDER, PRAVLEN_WIDE(m_record, SmsViewRecord, Sender));
    set(IDC_RECEIVER, PRAVLEN_WIDE(m_record, SmsViewRecord, Receiver));
    set(IDC_SEND_TIME, inbox::TimeText(sendTime));
    set(IDC_RECV_TIME, inbox::TimeText(recvTime));
    if (auto* text = platform::GetDlgItem<QPlainTextEdit>(this, IDC_TEXT))
        text->setPlainText(PRAVLEN_WIDE(m_record, SmsViewRecord, Msg));
    // Only the exact value 1 shows the button. It is set on each fill, so a later record can hide
    // it again.
    if (auto* reply = platform::GetDlgItem<QPushButton>(this, IDC_REPLY))
        reply->setVisible(m_record.ShowReply == 1);
}

void DLG_SmsLogSee::showEvent(QShowEvent* e)
{
    // After DoModal the fields are already filled, and the flag spares a second pass.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(e);
}

int DLG_SmsLogSee::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}
