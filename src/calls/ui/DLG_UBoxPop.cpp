/*
 * Drives the window of one phone call from ringing to the stored record, moved along by timers,
 * phone box events, server replies and buttons. The state lives in the members; ReadFields and
 * WriteFields carry it to and from the controls, so typed text is read back before a member is
 * changed and shown again. StartCall begins the clock and the recording, EndCall stops both, and
 * SaveCall sends the record. Its reply or the wait timer leads to FinishCall, which names the
 * recording after the record and closes the window if it is hidden. Hiding the window therefore
 * does not destroy it while the call or its storing is open.
 */
#include "calls/ui/DLG_UBoxPop.h"

#include "accounts/ui/DLG_UserSelect.h"
#include "calls/CallPackets.h"
#include "calls/ui/DLG_UBox_Dial.h"
#include "devices/phonebox/CallRecords.h"
#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/UBoxLibrary.h"
#include "devices/phonebox/ui/CallRecordList.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/NestedLoops.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/MenuCommand.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/Phrases.h"
#include "sms/boxes/ui/DLG_SmsDY.h"
#include "sms/ui/DLG_Send.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCallNotesChars = 500;

using platform::Tagged;

// The limit set here is also the one SetText reads back through TextLimitOf, so a box's length is
// given in one place for typing and for text set by code.
QLineEdit* Edit(QWidget* parent, int id, int limit, bool readOnly = false)
{
    auto* edit = Tagged(new QLineEdit(parent), id);
    platform::LimitText(edit, limit);
    edit->setReadOnly(readOnly);
    return edit;
}

// Returns the text the box really holds, which can be shorter than the text passed in: 40
// characters put into the name box, whose limit is 24, do not come back whole. Equal text is not
// set again, so the cursor, selection and undo history stay as the user left them.
QString SetText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(platform::WholeCharacters(text, platform::TextLimitOf(edit)));
    return edit->text();
}

// The comparison matters more here than for a line edit: setPlainText emits textChanged and drops
// the undo history even when the text is the same, and textChanged marks the call as modified.
void SetText(QPlainTextEdit* edit, const QString& text)
{
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

}  // namespace

DLG_UBoxPop::DLG_UBoxPop(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("来电"));
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });

    auto label = [this](const QString& text) { return new QLabel(text, this); };
    m_numberEdit = Edit(this, IDC_NUMBER, 30, true);
    m_timeEdit = Edit(this, IDC_TIME, 30, true);
    m_regionEdit = Edit(this, IDC_REGION, 120, true);
    m_nameEdit = Edit(this, IDC_NAME, 24);
    m_companyEdit = Edit(this, IDC_COMPANY, 50);
    m_jobEdit = Edit(this, IDC_JOB, 30);
    m_mobileEdit = Edit(this, IDC_MOBILE, 30);
    m_telEdit = Edit(this, IDC_TEL, 24);
    m_locationEdit = Edit(this, IDC_LOCATION, 200, true);
    m_contactNotesEdit = Tagged(new QPlainTextEdit(this), IDC_CONTACT_NOTES);
    m_callTypeEdit = Edit(this, IDC_CALL_TYPE, 30, true);
    m_callNotesEdit = Tagged(new QPlainTextEdit(this), IDC_CALL_NOTES);
    m_clock = Tagged(label(QStringLiteral("未接")), IDC_CLOCK);
    m_directionLabel = Tagged(label(QStringLiteral("呼入")), IDC_DIRECTION);
    m_history = Tagged(new CReportCtrl(this), IDC_HISTORY);
    m_chooseGroup = Tagged(new QPushButton(QStringLiteral("..."), this), IDC_CHOOSE_GROUP);
    m_chooseType = Tagged(new QPushButton(QStringLiteral("..."), this), IDC_CHOOSE_TYPE);
    m_quickReply = Tagged(new QPushButton(QStringLiteral("快捷回复短信"), this), IDC_QUICK_REPLY);
    m_saveNew = Tagged(new QCheckBox(QStringLiteral("将新来电号码保存到通讯录"), this), IDC_SAVE_NEW);
    m_saveNew->hide();
    auto* save = Tagged(new QPushButton(QStringLiteral("保存关闭"), this), IDOK_BUTTON);
    auto* cancel = Tagged(new QPushButton(QStringLiteral("取 消"), this), IDCANCEL_BUTTON);
    for (QPushButton* b : {m_chooseGroup, m_chooseType})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    m_contactNotesEdit->setFixedHeight(m_nameEdit->sizeHint().height() * 2);
    m_callNotesEdit->setFixedHeight(m_nameEdit->sizeHint().height() * 2);

    QFont big = m_clock->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_clock->setFont(big);
    m_directionLabel->setFont(big);

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference, so each ++row below moves the following pairs down. The label
    // goes into the given column and the field into the next one: column 2 with span 3 puts the
    // label in 2 and the field across 3 to 5.
    auto pair = [&](int column, const QString& text, QWidget* field, int span = 1) {
        grid->addWidget(label(text), row, column);
        grid->addWidget(field, row, column + 1, 1, span);
    };
    pair(0, QStringLiteral("来电号码"), m_numberEdit);
    pair(2, QStringLiteral("来电时间"), m_timeEdit);
    grid->addWidget(m_directionLabel, row, 4);
    grid->addWidget(m_clock, row, 5);
    ++row;
    pair(0, QStringLiteral("号码归属"), m_regionEdit, 5);
    ++row;
    pair(0, QStringLiteral("姓名"), m_nameEdit);
    pair(2, QStringLiteral("单位名称"), m_companyEdit, 3);
    ++row;
    pair(0, QStringLiteral("职位"), m_jobEdit);
    pair(2, QStringLiteral("手机号码"), m_mobileEdit);
    grid->addWidget(label(QStringLiteral("电话号码")), row, 4);
    grid->addWidget(m_telEdit, row, 5);
    ++row;
    {
        auto* location = new QHBoxLayout;
        location->addWidget(m_locationEdit, 1);
        location->addWidget(m_chooseGroup);
        grid->addWidget(label(QStringLiteral("保存位置")), row, 0);
        grid->addLayout(location, row, 1, 1, 5);
    }
    ++row;
    pair(0, QStringLiteral("备注"), m_contactNotesEdit, 5);
    ++row;
    {
        auto* type = new QHBoxLayout;
        type->addWidget(m_callTypeEdit, 1);
        type->addWidget(m_chooseType);
        grid->addWidget(label(QStringLiteral("通话性质")), row, 0);
        grid->addLayout(type, row, 1);
    }
    grid->addWidget(m_saveNew, row, 2, 1, 4);
    ++row;
    pair(0, QStringLiteral("通话备注"), m_callNotesEdit, 5);
    ++row;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_quickReply);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(label(QStringLiteral("通话记录")));
    layout->addWidget(m_history, 1);
    layout->addLayout(buttons);
    resize(720, 560);

    for (QLineEdit* e : {m_nameEdit, m_companyEdit, m_jobEdit, m_mobileEdit, m_telEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { m_contactModified = true; });
    connect(m_contactNotesEdit, &QPlainTextEdit::textChanged, this, [this] { m_callModified = true; });
    platform::LimitText(m_callNotesEdit, kCallNotesChars, QStringLiteral("通话备注"));
    connect(m_callNotesEdit, &QPlainTextEdit::textChanged, this, [this] { m_callModified = true; });
    connect(m_chooseGroup, &QPushButton::clicked, this, [this] { OnChooseGroup(); });
    connect(m_chooseType, &QPushButton::clicked, this, [this] { OpenMenuAtButton(BuildCallTypeMenu(), m_chooseType); });
    connect(m_quickReply, &QPushButton::clicked, this,
            [this] { OpenMenuAtButton(BuildQuickReplyMenu(), m_quickReply); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveClose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

void DLG_UBoxPop::SetMainFrame(CMainFrame* frame)
{
    m_frame = frame;
}

// A window deleted in any way leaves the frame here. m_frame is a QPointer, so it reads null if
// the frame was destroyed first.
DLG_UBoxPop::~DLG_UBoxPop()
{
    if (m_frame)
        m_frame->RemoveCallPopup(this);
}

bool DLG_UBoxPop::event(QEvent* e)
{
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return QDialog::event(e);
}

// Made on first use and then kept, because the database may not be there when the window opens.
// Null means there is no frame or no database yet, and the next call tries again. The window owns
// the object, so callers must not delete it or keep it longer than the window.
CAdoRecordSet* DLG_UBoxPop::RecordSet()
{
    if (!m_rs && m_frame && m_frame->GetDatabase())
        m_rs = std::make_unique<CAdoRecordSet>(m_frame->GetDatabase());
    return m_rs.get();
}

// ---------------------------------------------------------------------------------------
// Opening and the look-up

void DLG_UBoxPop::OnInitDialog()
{
    // Identifies this window in both of its requests; OnServerReply compares it to tell its own
    // replies from those meant for other windows.
    m_requestId = calls::NextRequestId();
    m_history->SetImageList(phonebox::CallImages());
    m_history->SetColumns(kHistoryColumns);
    m_history->SetGridLines(true);
    SetText(m_numberEdit, m_number);
    const QDateTime now = platform::Clock::Now();
    m_callTime = platform::ToSystemTime(now);
    SetText(m_timeEdit, QString::asprintf("%02d:%02d:%02d", m_callTime.wHour, m_callTime.wMinute, m_callTime.wSecond));
    m_region = QStringLiteral("未知归属地");
    SetText(m_regionEdit, m_region);
    m_callType = QStringLiteral("未分类");
    SetText(m_callTypeEdit, m_callType);
    m_clock->setText(QStringLiteral("未接"));
    m_directionLabel->setText(phonebox::CallDirectionText(m_direction));
    // Until the look-up has found the caller, no group can be chosen.
    ApplyFlags();
    // The look-up runs from the timer, not here, so the window starts with the placeholder texts
    // set above and m_book still at -1.
    m_timers->SetTimer(kTimerLookup, 100);
    if (m_direction == 1 && m_frame) {
        // The timers count in milliseconds: a source of 4 starts the outgoing call after 4000 ms.
        // With a source of 0 the delay comes from the settings.
        const int delay = m_source > 0 ? m_source : phonebox::EffectiveOutgoingDelay(m_frame->Settings());
        m_timers->SetTimer(kTimerOutgoing, delay * 1000);
    }
    UpdateTitle();
}

// Must run before code that changes some members and then calls WriteFields; without it, text
// typed since the last read would be overwritten with the older member values.
void DLG_UBoxPop::ReadFields()
{
    m_contact.name = m_nameEdit->text();
    m_contact.company = m_companyEdit->text();
    m_contact.job = m_jobEdit->text();
    m_contact.mobile = m_mobileEdit->text();
    m_contact.tel = m_telEdit->text();
    m_contact.notes = m_contactNotesEdit->toPlainText();
    m_callNotes = m_callNotesEdit->toPlainText();
    m_region = m_regionEdit->text();
    m_location = m_locationEdit->text();
    m_callType = m_callTypeEdit->text();
}

void DLG_UBoxPop::WriteFields()
{
    SetText(m_regionEdit, m_region);
    // The five contact lines take back what the box kept, so the members match the display and a
    // contact written later fits the same limits.
    m_contact.name = SetText(m_nameEdit, m_contact.name);
    m_contact.company = SetText(m_companyEdit, m_contact.company);
    m_contact.job = SetText(m_jobEdit, m_contact.job);
    m_contact.mobile = SetText(m_mobileEdit, m_contact.mobile);
    m_contact.tel = SetText(m_telEdit, m_contact.tel);
    SetText(m_locationEdit, m_location);
    SetText(m_contactNotesEdit, m_contact.notes);
    SetText(m_callTypeEdit, m_callType);
    SetText(m_callNotesEdit, m_callNotes);
}

// Carries the permission flags over to the controls. Changing a flag has no visible effect until
// this runs, so Lookup and OnServerReply call it after setting them.
void DLG_UBoxPop::ApplyFlags()
{
    for (QLineEdit* e : {m_nameEdit, m_companyEdit, m_jobEdit, m_mobileEdit, m_telEdit})
        e->setReadOnly(!m_contactEditable);
    m_contactNotesEdit->setReadOnly(!m_contactEditable);
    m_chooseType->setEnabled(m_detailsEditable);
    m_callNotesEdit->setReadOnly(!m_detailsEditable);
    m_quickReply->setEnabled(m_quickReplyAllowed);
    m_chooseGroup->setEnabled(m_newContact);
    m_saveNew->setEnabled(m_saveNewAllowed);
}

void DLG_UBoxPop::UpdateTitle()
{
    QString title = phonebox::CallDirectionText(m_direction) + u' ' + m_region + u' ' + m_number + u' ' + m_contact.name
                    + u' ' + m_contact.company;
    // The count appears only from the second call on: a sequence of 3 appends 3次, a sequence of 1
    // adds nothing.
    if (m_sequence > 1)
        title += u' ' + QString::asprintf("%d次", m_sequence);
    setWindowTitle(title);
}

// Searches the public book first, if the user holds the right to it, and the private book only
// when that gave nothing. The book that matches decides who may edit: a public contact (m_book 0)
// is read-only, a private one (m_book 1) can be changed. Without a match, or without a database,
// the caller becomes a new private contact.
void DLG_UBoxPop::Lookup()
{
    ReadFields();
    m_detailsEditable = true;
    m_quickReplyAllowed = true;
    m_saveNewAllowed = false;
    CAdoConnection* db = m_frame ? m_frame->GetDatabase() : nullptr;
    std::optional<calls::CallerContact> found;
    if (db && m_frame->CheckRight(UserRights::RIGHT_PUBLIC_BOOK, false)) {
        found = calls::FindContactByNumber(*db, QStringLiteral("gaddress"), m_number);
        if (found) {
            m_book = 0;
            m_contactEditable = false;
            m_newContact = false;
            m_location = calls::GroupPath(*db, QStringLiteral("gaddress"), QStringLiteral("公用通讯录"), found->groupCode);
        }
    }
    if (!found && db) {
        found = calls::FindContactByNumber(*db, QStringLiteral("paddress"), m_number);
        if (found) {
            m_book = 1;
            m_contactEditable = true;
            m_newContact = false;
            m_location = calls::GroupPath(*db, QStringLiteral("paddress"), QStringLiteral("私人通讯录"), found->groupCode);
        }
    }
    if (found) {
        m_contactId = found->userId;
        m_contact = *found;
        m_groupCode = found->groupCode;
    } else {
        m_book = 1;
        m_newContact = true;
        m_contactEditable = true;
        m_saveNewAllowed = true;
        m_location = QStringLiteral("私人通讯录");
        m_groupCode.clear();
        // Only the first digit decides the field: a number beginning with 1 is put into the mobile
        // box, one beginning with 0 into the telephone box.
        if (m_number.startsWith(u'1'))
            m_contact.mobile = m_number;
        else
            m_contact.tel = m_number;
    }
    // Sent only now because the request carries m_book, m_contactId and m_newContact, which the
    // search above has just settled.
    SendLookup();
    ApplyFlags();
    UpdateTitle();
    WriteFields();
}

void DLG_UBoxPop::SendLookup()
{
    if (!m_frame)
        return;
    calls::LookupFields f;
    f.corpId = m_frame->m_nCorpID;
    f.userId = m_frame->m_nUserID;
    f.requestId = m_requestId;
    f.book = m_book;
    f.contactId = m_contactId;
    f.found = !m_newContact;
    f.number = m_number;
    m_frame->SendRequest(CMD_CALLER_LOOKUP, calls::MakeCallerLookup(f));
}

// A reply that cannot be read or bears another window's request id still returns 1 but changes
// nothing here.
int DLG_UBoxPop::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code == CMD_CALLER_LOOKUP) {
        const auto reply = calls::ReadCallerLookupReply(body);
        if (!reply || reply->requestId != m_requestId)
            return 1;
        // The user may have typed while the request was under way. Reading the boxes first keeps
        // that text through WriteFields, unless the platform knows the caller and its values
        // replace it below.
        ReadFields();
        m_region = reply->region;
        // A caller known to the platform overrides the local result: the fields take the reply's
        // values and the contact becomes read-only, which also makes WriteContact skip it.
        if (reply->known) {
            m_contact.name = reply->name;
            m_contact.company = reply->company;
            m_contact.job = reply->job;
            m_contact.mobile = reply->mobile;
            m_contact.tel = reply->tel;
            m_location = reply->location;
            m_detailsEditable = true;
            m_quickReplyAllowed = true;
            m_saveNewAllowed = false;
            m_contactEditable = false;
            m_contactModified = false;
            m_newContact = false;
            ApplyFlags();
        }
        UpdateTitle();
        WriteFields();
        m_callTypes = reply->callTypes;
        m_history->DeleteAllItems();
        // Each call is appended, so the list keeps the reply's order. InsertItem fills column 0
        // with the number and the icon; columns 1 to 6 must stay in the order of kHistoryColumns.
        for (const phonebox::_ANS_UBox_CallLog& call : reply->history) {
            const int row = m_history->InsertItem(m_history->GetItemCount(), PHONEBOX_TEXT(call, Number),
                                                  phonebox::CallImage(call));
            m_history->SetItemText(row, 1, phonebox::CallTimeText(call.CallTime));
            m_history->SetItemText(row, 2, phonebox::CallDurationText(call.Duration));
            m_history->SetItemText(row, 3, PHONEBOX_TEXT(call, LoginName));
            m_history->SetItemText(row, 4, PHONEBOX_TEXT(call, ContactName));
            m_history->SetItemText(row, 5, PHONEBOX_TEXT(call, Company));
            m_history->SetItemText(row, 6, PHONEBOX_TEXT(call, Notes));
        }
        return 1;
    }
    if (code == CMD_SAVE_CALL) {
        const auto reply = calls::ReadCallRecordReply(body);
        if (!reply || reply->requestId != m_requestId)
            return 1;
        // The wait is ended before FinishCall runs: the timer would otherwise finish the call a
        // second time, and FinishCall does not close the window while m_storePending is set.
        m_timers->KillTimer(kTimerStoreWait);
        m_storePending = false;
        // Any other result leaves the record id as it was. FinishCall still runs, so a refused
        // record does not keep a hidden window alive.
        if (reply->result == 1)
            m_recordId = reply->recordId;
        FinishCall();
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Events and timers

platform::LRESULT DLG_UBoxPop::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    if (message != PhoneBoxEvent)
        return 0;
    switch (int(wParam)) {
    case phonebox::PBE_RING_OVER:
    case phonebox::PBE_CALL_OVER:
        EndCall();
        return 1;
    // Lifting the handset answers an incoming call. An outgoing one is started by kTimerOutgoing
    // instead, so for it this event counts as the end.
    case phonebox::PBE_OFF_HOOK:
        if (m_direction == 0)
            StartCall();
        else
            EndCall();
        return 1;
    case phonebox::PBE_SUPERSEDED:
        // Hides the window before the call is ended, because FinishCall closes only a hidden one.
        // Calling done directly also avoids reject, which would ask the user about unsaved
        // changes.
        done(QDialog::Rejected);
        EndCall();
        return 1;
    default:
        return 0;
    }
}

void DLG_UBoxPop::OnTimer(unsigned id)
{
    switch (id) {
    case kTimerLookup:
        m_timers->KillTimer(kTimerLookup);
        Lookup();
        break;
    case kTimerClock:
        if (m_hasStartTick) {
            // The clock shows minutes within the hour: 3725 seconds appear as 02:05. m_duration is
            // worked out separately in EndCall and keeps the full number of seconds.
            const uint32_t seconds = (platform::Clock::GetTickCount() - m_startTick) / 1000;
            m_clock->setText(QString::asprintf("%02u:%02u", (seconds / 60) % 60, seconds % 60));
        }
        break;
    case kTimerOutgoing:
        StartCall();
        break;
    // No reply came within kStoreWaitMs. The record counts as given up, so that a hidden window
    // whose call is over can still close.
    case kTimerStoreWait:
        m_timers->KillTimer(kTimerStoreWait);
        m_storePending = false;
        FinishCall();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// The call

QString DLG_UBoxPop::RecordFolder() const
{
    // mkpath does nothing if the folder exists. StartCall and FinishCall both take the folder from
    // here, so the later rename stays within one directory.
    const QString folder = CMainFrame::GetAppFolder() + QStringLiteral("Record");
    QDir().mkpath(folder);
    return folder;
}

// Can be reached from the off-hook event and from the outgoing timer, but takes effect once. A
// call that has already ended is not started again, so a late timer cannot mark it as answered.
void DLG_UBoxPop::StartCall()
{
    m_timers->KillTimer(kTimerOutgoing);
    if (m_started || m_ended)
        return;
    m_started = true;
    m_startTick = platform::Clock::GetTickCount();
    m_hasStartTick = true;
    m_answered = 1;
    m_clock->setText(QStringLiteral("00:00"));
    m_timers->SetTimer(kTimerClock, 1000);
    // Recording is optional: if it is switched off or the phone box library is not loaded, the
    // call is still timed and stored, just without a file.
    if (m_recording || !m_frame || !m_frame->Settings().AutoRecord)
        return;
    const std::shared_ptr<phonebox::UBoxLibrary> box = m_frame->m_pPhoneBox;
    if (!box || !box->IsLoaded())
        return;
    m_recordingStopped = false;
    const QDateTime now = platform::Clock::Now();
    // The record id is not known yet, so the file is named after the current time down to the
    // millisecond. FinishCall renames it once the id has arrived.
    const QString file = RecordFolder()
                         + QString::asprintf("/%04d%02d%02d%02d%02d%02d%d.mp3", now.date().year(), now.date().month(),
                                             now.date().day(), now.time().hour(), now.time().minute(),
                                             now.time().second(), now.time().msec());
    const intptr_t device = m_frame->m_hPhoneBoxDevice.load();
    box->StopRecord(device);
    // Only a result of 0 counts as a running recording. Otherwise m_recording and m_recordFile
    // stay unset, and EndCall and FinishCall skip their recording steps.
    if (box->RecordFile(device, QDir::toNativeSeparators(file)) == 0) {
        m_recording = true;
        m_recordFile = file;
    }
}

// May be called more than once for a call, for instance when several end events arrive. Stopping
// the timers and the recording can be repeated without effect, while the dial pad entry and the
// first sending of the record depend on this being the first end.
void DLG_UBoxPop::EndCall()
{
    m_timers->KillTimer(kTimerClock);
    m_timers->KillTimer(kTimerOutgoing);
    const bool first = !m_ended;
    m_ended = true;
    // An unanswered call has no start tick and keeps a duration of 0. For an answered one the
    // milliseconds are cut off, so 65400 ms give 65, and a value of 1 or more is not replaced by a
    // later end event.
    if (m_hasStartTick && m_duration < 1)
        m_duration = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
    // Stopped before the record is sent, because FinishCall moves the file only once
    // m_recordingStopped is set.
    if (m_recording && !m_recordingStopped) {
        m_recordingStopped = true;
        if (m_frame && m_frame->m_pPhoneBox)
            m_frame->m_pPhoneBox->StopRecord(m_frame->m_hPhoneBoxDevice.load());
    }
    if (m_recordId > 0) {
        // Stored already (保存关闭 during the call): the recording is complete only now.
        FinishCall();
        return;
    }
    // A record on its way is not sent a second time; its reply finishes the call.
    if (!first || m_storePending)
        return;
    if (m_frame)
        if (auto* pad = qobject_cast<DLG_UBox_Dial*>(m_frame->m_pDialPad.data()))
            pad->AddRecentCall(m_number, m_direction, m_answered);
    SaveCall();
}

// Sends the call as it stands now and starts the wait for the reply. It can run twice for one
// call: the first record goes out with id 0, and a later save passes the id the platform returned,
// so it refers to the same record.
void DLG_UBoxPop::SaveCall()
{
    ReadFields();
    if (!m_frame)
        return;
    calls::CallFields f;
    f.corpId = m_frame->m_nCorpID;
    f.userId = m_frame->m_nUserID;
    f.requestId = m_requestId;
    f.recordId = m_recordId;
    f.loginName = shell::GetWide(m_frame->m_loginAccount.UserName);
    f.answered = m_answered;
    f.direction = m_direction;
    f.callTime = m_callTime;
    f.region = m_region;
    f.number = m_number;
    f.callType = m_callType;
    f.duration = m_duration;
    f.notes = m_callNotes;
    f.includeDetails = m_includeDetails;
    // m_book is still -1 if the call is stored before Lookup has run; the private book is sent in
    // that case.
    f.book = m_book < 0 ? 1 : m_book;
    f.contactId = m_contactId;
    f.contactName = m_contact.name;
    f.company = m_contact.company;
    m_storePending = true;
    m_frame->SendRequest(CMD_SAVE_CALL, calls::MakeCallRecord(f));
    m_timers->SetTimer(kTimerStoreWait, kStoreWaitMs);
}

void DLG_UBoxPop::FinishCall()
{
    // Needs three things that arrive in varying order: a stopped recording, a record id and a
    // file. EndCall and the reply handler both call this, and whichever comes last moves the file.
    if (m_recordingStopped && m_recordId > 0 && !m_recordFile.isEmpty()) {
        const QString target = RecordFolder() + QStringLiteral("/%1.mp3").arg(m_recordId);
        if (target != m_recordFile) {
            // QFile::rename does not overwrite, so a file already bearing this id has to go first.
            // With id 42 the recording becomes 42.mp3. Since m_recordFile then equals the target,
            // a later call neither renames nor uploads it again.
            QFile::remove(target);
            if (QFile::rename(m_recordFile, target)) {
                m_recordFile = target;
                const int minimum = m_frame ? m_frame->Settings().MinRecordSeconds : 0;
                // Short recordings are dropped, not uploaded: with a minimum of 5, a call of 3
                // seconds loses its file and one of exactly 5 is kept. A minimum of 0 turns the
                // check off.
                if (minimum > 0 && m_duration < minimum)
                    QFile::remove(target);
                else if (m_frame)
                    m_frame->AddUpload(m_recordId, target);
            }
        }
    }
    // A hidden window whose call is over and stored (or given up on) closes.
    if (m_ended && !isVisible() && !m_storePending) {
        // Leaves the frame at once, since the deletion that OnCancel arranges comes later; the
        // destructor repeats this call.
        if (m_frame)
            m_frame->RemoveCallPopup(this);
        OnCancel();
    }
}

// ---------------------------------------------------------------------------------------
// Buttons

void DLG_UBoxPop::WriteContact()
{
    // Writes only changed contacts of the private book. It works on m_contact, not on the boxes,
    // so ReadFields must have run before.
    if (!m_contactModified || !m_contactEditable || m_book != 1 || !m_frame || !m_frame->GetDatabase())
        return;
    CAdoConnection& db = *m_frame->GetDatabase();
    calls::CallerContact contact = m_contact;
    contact.groupCode = m_groupCode;
    // An id above 0 means the contact exists and is updated. A successful insert stores the new
    // id, so the next save updates that contact and does not add another.
    if (m_contactId > 0) {
        calls::UpdatePersonalContact(db, m_contactId, contact);
    } else if (const auto id = calls::InsertPersonalContact(db, contact)) {
        m_contactId = *id;
        m_newContact = false;
    }
    m_contactModified = false;
}

// The order matters: the boxes are read first, then the contact is written, which may give it an
// id, and only then is the call sent with that id. The window is just hidden here; the reply, or
// the end of a call still running, closes it through FinishCall.
void DLG_UBoxPop::OnSaveClose()
{
    m_includeDetails = true;
    ReadFields();
    WriteContact();
    SaveCall();
    done(QDialog::Accepted);
}

void DLG_UBoxPop::OnCancelButton()
{
    if (m_contactModified || m_callModified) {
        const int answer = platform::Prompts::MessageBox(this, QStringLiteral("通讯录或通话属性已做过修改，需要保存吗？"),
                                                         QStringLiteral("提示"),
                                                         platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer == platform::IDYES) {
            OnSaveClose();
            return;
        }
    }
    // The user declined the changes, so a record sent later goes out without the details flag.
    // FinishCall closes the window now if the call is over and no record is pending; otherwise it
    // stays hidden and follows the call to its end.
    m_includeDetails = false;
    done(QDialog::Rejected);
    FinishCall();
}

// QDialog comes here for the Esc key and the title bar's close button, so both ask about unsaved
// changes just as the cancel button does.
void DLG_UBoxPop::reject()
{
    OnCancelButton();
}

void DLG_UBoxPop::OnCancel()
{
    // The object lives on until the deferred deletion, so no timer may fire into it after this
    // point.
    m_timers->KillAll();
    hide();
    // Its own menu or message box may still be on the stack.
    platform::AfterNestedLoops(this, [this] { deleteLater(); });
}

// ---------------------------------------------------------------------------------------
// Menus and the group

void DLG_UBoxPop::OpenMenuAtButton(QMenu* menu, QPushButton* button)
{
    // Aligns the menu's right edge with the button's: with the button ending at x 800 and a menu
    // 180 wide, it opens at 620, just below the button. Takes over the menu and deletes it after
    // it has run.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    platform::RunMenu(*menu, QPoint(corner.x() - menu->sizeHint().width(), corner.y()));
    delete menu;
}

QMenu* DLG_UBoxPop::BuildCallTypeMenu()
{
    auto* menu = new QMenu(this);
    const auto run = [this](int id) { OnCommand(id); };
    // The command id carries the index: entry 0 is 1224 and entry 100 is 1324, so entries beyond
    // the 101st are left out. The list comes with the look-up reply and is empty before that.
    for (int i = 0; i < m_callTypes.size() && ID_CALL_TYPE_FIRST + i <= ID_CALL_TYPE_LAST; ++i)
        platform::AddMenuCommand(menu, m_callTypes[i], ID_CALL_TYPE_FIRST + i, true, run);
    return menu;
}

QMenu* DLG_UBoxPop::BuildQuickReplyMenu()
{
    auto* menu = new QMenu(this);
    const auto run = [this](int id) { OnCommand(id); };
    // m_phrases is rebuilt together with the menu, because OnCommand turns an id back into a text
    // by its position in this list.
    m_phrases.clear();
    CAdoConnection* db = m_frame ? m_frame->GetDatabase() : nullptr;
    if (db) {
        const auto categories = sms::boxes::ReadCategories(*db);
        int menus = 0;
        for (const sms::boxes::PhraseEntry& category : categories.value_or(std::vector<sms::boxes::PhraseEntry>{})) {
            if (menus++ >= kMaxPhraseMenus)
                break;
            QMenu* sub = menu->addMenu(category.text);
            const auto phrases = sms::boxes::ReadPhrases(*db, category.id);
            for (const sms::boxes::PhraseEntry& phrase : phrases.value_or(std::vector<sms::boxes::PhraseEntry>{})) {
                // Ids run on across the categories: if the first holds three phrases, they take
                // 2024 to 2026 and the next category begins at 2027. Empty phrases use no id,
                // which keeps ids and list positions in step.
                if (phrase.text.isEmpty() || ID_PHRASE_FIRST + m_phrases.size() > ID_PHRASE_LAST)
                    continue;
                platform::AddMenuCommand(sub, phrase.text, ID_PHRASE_FIRST + int(m_phrases.size()), true, run);
                m_phrases << phrase.text;
            }
        }
    }
    menu->addSeparator();
    platform::AddMenuCommand(menu, QStringLiteral("其它短信内容"), ID_PHRASE_OTHER, true, run);
    menu->addSeparator();
    platform::AddMenuCommand(menu, QStringLiteral("常用短语管理"), ID_PHRASE_MANAGE, true, run);
    return menu;
}

// Takes the ids given out by the two menu builders. The ranges are wider than the lists may be, so
// each index is checked against its list before use.
void DLG_UBoxPop::OnCommand(int id)
{
    if (id >= ID_CALL_TYPE_FIRST && id <= ID_CALL_TYPE_LAST) {
        const int i = id - ID_CALL_TYPE_FIRST;
        if (i < m_callTypes.size()) {
            m_callType = m_callTypes[i];
            SetText(m_callTypeEdit, m_callType);
            m_callModified = true;
        }
        return;
    }
    if (id >= ID_PHRASE_FIRST && id <= ID_PHRASE_LAST) {
        const int i = id - ID_PHRASE_FIRST;
        // The message goes to the number of the call itself, even if the contact's mobile box
        // holds another one.
        if (i < m_phrases.size() && !m_phrases[i].isEmpty() && !m_number.isEmpty() && m_frame)
            m_frame->SendQuickSms(m_number, m_phrases[i]);
        return;
    }
    if (id == ID_PHRASE_OTHER) {
        CFuncView* tree = m_frame ? m_frame->GetFuncView() : nullptr;
        if (!tree || !tree->NewSmsList())
            return;
        if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
            list->SetMessageText(QString());
        // Picks up a name typed but not yet saved, so the recipient is listed under the name now
        // shown.
        ReadFields();
        const RecipientRecord recipient = MakeRecipient(m_contact.name, {}, m_number, {}, {});
        tree->AddToSmsList(1, &recipient);
        return;
    }
    if (id == ID_PHRASE_MANAGE) {
        DLG_SmsDY dialog(this);
        dialog.SetRecordSet(RecordSet());
        dialog.SetChoosing(false);
        dialog.DoModal();
    }
}

void DLG_UBoxPop::OnChooseGroup()
{
    // Only a caller not found in any book can be given a group, which is why ApplyFlags ties the
    // button to the same flag.
    if (!m_newContact || !m_frame)
        return;
    DLG_UserSelect picker(this);
    picker.Init(m_frame.data(), QStringLiteral("paddress"), QStringLiteral("根目录"), 0);
    if (picker.DoModal() != QDialog::Accepted)
        return;
    QString path;
    ApplyChosenGroup(picker.GetSelection(path));
}

// Sets where WriteContact will put a new contact. Marking the contact as modified is needed
// because choosing a group alone touches none of the watched boxes, and WriteContact skips an
// unmodified contact.
void DLG_UBoxPop::ApplyChosenGroup(int userId)
{
    ReadFields();
    m_groupUserId = userId;
    m_contactModified = true;
    m_book = 1;
    // Cleared before the database is asked, so a failed look-up does not leave the code of an
    // earlier choice in place.
    m_groupCode.clear();
    CAdoConnection* db = m_frame ? m_frame->GetDatabase() : nullptr;
    if (!db)
        return;
    if (const auto code = calls::PersonalGroupCode(*db, userId))
        m_groupCode = *code;
    m_location = calls::GroupPath(*db, QStringLiteral("paddress"), QStringLiteral("私人通讯录"), m_groupCode);
    SetText(m_locationEdit, m_location);
}
