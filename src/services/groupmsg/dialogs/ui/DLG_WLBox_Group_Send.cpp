/*
 * Shows one group message in a modal dialog and takes the user's text or picture and optional send
 * time back into the record. SetMessage has to come before DoModal, because DoModal fills the
 * controls from the stored record on each run. The content type decides which controls are visible
 * and which checks apply on confirm. Confirming goes through accept to OnOK, which stores the new
 * record, text and picture path together, and only once the checks have passed. After a cancel
 * these members still hold what was loaded.
 */
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Send.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "services/groupmsg/dialogs/GroupPicture.h"
#include "shell/WideField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>

using platform::Prompts;

namespace {

// Makes a display field. Read-only rather than disabled, so its text can still be selected and
// copied.
QLineEdit* ReadOnlyEdit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    platform::SetControlId(e, id);
    e->setReadOnly(true);
    return e;
}

}  // namespace

DLG_WLBox_Group_Send::DLG_WLBox_Group_Send(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_WLBox_Group_Send"));
    setWindowTitle(QStringLiteral("群组消息发送"));
    // Gives the record a defined empty state until SetMessage supplies a real one.
    m_record = platform::ZeroRecord<WLMessageRecord>();

    m_sender = ReadOnlyEdit(this, IDC_SENDER);
    m_recipient = ReadOnlyEdit(this, IDC_RECIPIENT);
    m_subTime = ReadOnlyEdit(this, IDC_SUBTIME);
    m_members = ReadOnlyEdit(this, IDC_MEMBERS);
    m_sent = ReadOnlyEdit(this, IDC_SENT);
    m_scheduled = new QCheckBox(QStringLiteral("定时"), this);
    platform::SetControlId(m_scheduled, IDC_SCHEDULED);
    // One clock reading serves both pickers. Two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = platform::Clock::Now();
    m_date = new QDateEdit(now.date(), this);
    platform::SetControlId(m_date, IDC_DATE);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(now.time(), this);
    platform::SetControlId(m_time, IDC_TIME);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_textType = new QRadioButton(QStringLiteral("文本"), this);
    platform::SetControlId(m_textType, IDC_TEXT_TYPE);
    m_pictureType = new QRadioButton(QStringLiteral("图片"), this);
    platform::SetControlId(m_pictureType, IDC_PICTURE_TYPE);
    auto* types = new QButtonGroup(this);
    types->addButton(m_textType);
    types->addButton(m_pictureType);
    m_textType->setChecked(true);
    m_content = new QPlainTextEdit(this);
    platform::SetControlId(m_content, IDC_CONTENT);
    platform::LimitText(m_content, kTextChars, QStringLiteral("信息内容"));
    m_picture = ReadOnlyEdit(this, IDC_PICTURE);
    platform::LimitText(m_picture, kPathChars);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    platform::SetControlId(m_browse, IDC_BROWSE);
    m_browse->setFixedWidth(32);
    m_single = new QLineEdit(this);
    platform::SetControlId(m_single, IDC_SINGLE);
    platform::LimitText(m_single, 11);
    m_single->hide();

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("发信人"), this), 0, 0);
    form->addWidget(m_sender, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("收信人"), this), 0, 2);
    form->addWidget(m_recipient, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("发送时间"), this), 1, 0);
    form->addWidget(m_subTime, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("群组号码数量"), this), 1, 2);
    form->addWidget(m_members, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("成功号码数量"), this), 2, 0);
    form->addWidget(m_sent, 2, 1);
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(m_scheduled);
    schedule->addWidget(m_date);
    schedule->addWidget(m_time);
    schedule->addStretch();
    form->addLayout(schedule, 2, 2, 1, 2);

    auto* contentBox = new QGroupBox(QStringLiteral("内容类型"), this);
    auto* contentLayout = new QVBoxLayout(contentBox);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_textType);
    typeRow->addWidget(m_pictureType);
    typeRow->addStretch();
    contentLayout->addLayout(typeRow);
    contentLayout->addWidget(m_content, 1);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_picture);
    pictureRow->addWidget(m_browse);
    contentLayout->addLayout(pictureRow);
    contentLayout->addWidget(m_single);
    contentLayout->addStretch();   // takes the room of the hidden text

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(contentBox, 1);
    layout->addWidget(buttons);
    resize(560, 380);

    // Connected only after the widgets exist, since OnContentType touches the text, path and
    // browse controls. One button's signal is enough: the two exclude each other, so this one
    // toggles on a switch in either direction.
    connect(m_textType, &QRadioButton::toggled, this, &DLG_WLBox_Group_Send::OnContentType);
    connect(m_browse, &QPushButton::clicked, this, &DLG_WLBox_Group_Send::OnBrowse);
}

DLG_WLBox_Group_Send::~DLG_WLBox_Group_Send() = default;

// Stores the message for the next DoModal without touching the controls. The text is taken only
// for data type 0; for other types m_text keeps what it held before.
void DLG_WLBox_Group_Send::SetMessage(const WLMessageRecord& record, const QString& text, int viewOnly)
{
    m_record = record;
    m_viewOnly = viewOnly;
    if (record.MsgDataType == 0)
        m_text = text;
}

// Copies the stored record into the controls. The counts, names and submit time are display only
// and are not read back on confirm.
void DLG_WLBox_Group_Send::OnInitDialog()
{
    m_sender->setText(PRAVLEN_WIDE(m_record, WLMessageRecord, Sender));
    m_recipient->setText(PRAVLEN_WIDE(m_record, WLMessageRecord, GroupName));
    const SYSTEMTIME& t = m_record.SubTime;
    // Zero-padded to fixed widths: 5 March 2024, 9:07 gives "2024.03.05 09:07".
    m_subTime->setText(QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute));
    m_members->setText(QString::number(m_record.MobileAll));
    m_sent->setText(QString::number(m_record.MobileSent));
    // The timer doubles as the schedule flag: a time that does not convert to a valid date means
    // unscheduled, and the pickers then keep their present values.
    const QDateTime timer = platform::FromSystemTime(m_record.Timer);
    m_scheduled->setChecked(timer.isValid());
    if (timer.isValid()) {
        m_date->setDate(timer.date());
        m_time->setTime(timer.time());
    }
    m_picturePath = PRAVLEN_WIDE(m_record, WLMessageRecord, MsgImageName);
    m_picture->setText(m_picturePath);
    m_content->setPlainText(m_text);
    (m_record.MsgDataType == 1 ? m_pictureType : m_textType)->setChecked(true);
    // The text becomes read-only instead of disabled, so a long message can still be scrolled and
    // copied.
    if (m_viewOnly) {
        for (QWidget* w : {static_cast<QWidget*>(m_scheduled), static_cast<QWidget*>(m_date),
                           static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_textType),
                           static_cast<QWidget*>(m_pictureType), static_cast<QWidget*>(m_browse)})
            w->setEnabled(false);
        m_content->setReadOnly(true);
    }
    // Called directly because setChecked emits nothing when the button is already checked, as the
    // text button is after construction. Without this the picture row would stay visible for a
    // text message.
    OnContentType();
}

int DLG_WLBox_Group_Send::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Switches visibility only. Typed text and a chosen path survive changing the type back and forth.
void DLG_WLBox_Group_Send::OnContentType()
{
    const bool picture = m_pictureType->isChecked();
    m_content->setVisible(!picture);
    m_picture->setVisible(picture);
    m_browse->setVisible(picture);
}

void DLG_WLBox_Group_Send::Warn(const QString& text, const QString& caption, unsigned icon)
{
    Prompts::MessageBox(this, text, caption, icon);
}

void DLG_WLBox_Group_Send::OnBrowse()
{
    const QString path = groupmsg::ChoosePicture(this, kPictureBytes);
    // An empty result leaves the earlier choice in place.
    if (path.isEmpty())
        return;
    m_picture->setText(platform::WholeCharacters(path, kPathChars));
}

// Checks the input and closes the dialog with Accepted, returning 1. On a failed check it warns,
// focuses the control concerned and returns 0 with the dialog still open.
int DLG_WLBox_Group_Send::OnOK()
{
    const bool picture = m_pictureType->isChecked();
    // Edits go to a copy, so a check that fails late, such as the time check, leaves m_record
    // unchanged.
    WLMessageRecord record = m_record;
    record.MsgDataType = picture ? 1 : 0;
    PRAVLEN_SET_WIDE(record, WLMessageRecord, Mobile, m_single->text());
    // Read for both types, so text typed before switching to a picture is stored in m_text as
    // well.
    QString text = m_content->toPlainText();
    QString path;
    if (!picture) {
        if (text.isEmpty()) {
            Warn(QStringLiteral("请输入发送信息的内容!"), QStringLiteral("警告"), platform::MB_ICONWARNING);
            m_content->setFocus();
            return 0;
        }
    } else {
        path = m_picture->text();
        // Checked again here because the file may have changed or gone since it was picked, and a
        // path loaded from the record never went through OnBrowse. Both size limits are themselves
        // accepted.
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || info.size() < kMinPictureBytes || info.size() > kPictureBytes) {
            Warn(QStringLiteral("图片文件过小或过大，无法发送，请重新选择"), QStringLiteral("错误"),
                 platform::MB_ICONWARNING);
            m_browse->setFocus();
            return 0;
        }
        // The record carries at most 64 characters; the page opens the file by its full path.
        platform::WriteWide(record.MsgImageName, 64, path.left(64), false);
    }
    if (m_scheduled->isChecked()) {
        const QTime t = m_time->time();
        // Rebuilt from whole seconds, dropping any milliseconds the picker holds. At 10:00:05.300
        // a choice of 10:00:05 therefore counts as past and is refused.
        const QDateTime when(m_date->date(), QTime(t.hour(), t.minute(), t.second()));
        if (!when.isValid() || when < platform::Clock::Now()) {
            Warn(QStringLiteral("定时时间格式有误或小于当前时间！"), QStringLiteral("错误"), platform::MB_ICONWARNING);
            m_date->setFocus();
            return 0;
        }
        record.Timer = platform::ToSystemTime(when);
    }
    // Stored before done, which ends the modal run, so the caller finds the new values when
    // DoModal returns. For a text message the path is empty, which clears an earlier picture.
    m_record = record;
    m_text = text;
    m_picturePath = path;
    done(QDialog::Accepted);
    return 1;
}

// Replaces the default accept, which would close the dialog unchecked. OnOK closes through done,
// so it does not come back here.
void DLG_WLBox_Group_Send::accept()
{
    OnOK();
}
