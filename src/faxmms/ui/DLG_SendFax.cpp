/*
 * The window for a fax send list: recipients, title, attachments and schedule, with the list
 * handling shared through MediaSendList. The constructor builds the controls, but SetMainFrame has
 * to follow, since it supplies the rights, routes the replies and creates the list columns. Typed
 * numbers and the edit dialog end in AddRecipient, which cleans a number, accepts fixed lines only
 * and fills one row. m_changed marks edits not yet saved, and SetSent locks the controls of a list
 * that has been sent.
 */
#include "faxmms/ui/DLG_SendFax.h"

#include "faxmms/fax/FaxStore.h"
#include "foundation/TextHelpers.h"
#include "foundation/database/KeptResults.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/ui/MenuCommand.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "transfer/export/ui/DLG_Send_Inport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>

using platform::Prompts;

namespace {

const QString kErrorCaption = QStringLiteral("错误");

}  // namespace

DLG_SendFax::DLG_SendFax(QWidget* owner)
    : MediaSendList(owner, IDD, faxmms::MediaKind::Fax, TIMER_RESEND)
{
    m_preloadBulk = true;
    // Stays false until SetupOnce has made the list's columns.
    m_runFlag = false;
    InitControls();
    resize(780, 440);
    AcceptDrops();
    hide();
}

DLG_SendFax::~DLG_SendFax()
{
    // Stopped here, while this class's members and overrides still exist; once the base destructor
    // runs they are gone.
    StopStatusThread();
}

void DLG_SendFax::InitControls()
{
    auto id = [](QWidget* w, int n) { return WithId(w, n); };
    m_buttonGroup = new QGroupBox(this);
    id(m_buttonGroup, IDC_BUTTON_GROUP);
    m_fieldsGroup = new QGroupBox(this);
    id(m_fieldsGroup, IDC_FIELDS_GROUP);
    m_listGroup = new QGroupBox(this);
    id(m_listGroup, IDC_LIST_GROUP);

    using namespace sendlistart;
    CreateToolButtons({{IDC_SEND, SendArt, u"立即发送"},
                       {IDC_RESEND, ResendArt, u"重新发送本列表的手机号码"},
                       {IDC_NEW, NewArt, u"新建发送列表"},
                       {IDC_SAVE, SaveArt, u"保存当前发送列表"},
                       {IDC_FILLER, SmallIcon, u"", true}},
                      28);
    // SetEditing reaches IDC_DY through its id, so the button has to exist although it is hidden.
    for (int hidden : {IDC_STATE, IDC_DY}) {
        auto* b = new QPushButton(hidden == IDC_STATE ? QStringLiteral("State") : QStringLiteral("DY"), this);
        id(b, hidden);
        b->hide();
    }
    auto* report = new QCheckBox(QStringLiteral("状态报告"), this);
    id(report, IDC_REPORT);
    report->hide();

    CreateSchedule(IDC_SCHEDULE, IDC_DATE, IDC_TIME, QStringLiteral("HH:mm:ss"), true);
    m_duplicates = new QCheckBox(QStringLiteral("检测发送列表中重复号码并提示"), this);
    m_log = new QCheckBox(QStringLiteral("记录详细发送日志"), this);
    id(m_duplicates, IDC_DUPLICATES);
    id(m_log, IDC_LOG);
    auto* titleLabel = new QLabel(QStringLiteral("传真说明："), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_title = new QLineEdit(this);
    id(m_title, IDC_TITLE);
    auto* filesLabel = new QLabel(QStringLiteral("传真附件："), this);
    filesLabel->setObjectName(QStringLiteral("filesLabel"));
    for (int k = 0; k < kAttachments; ++k) {
        m_files[size_t(k)] = new QLineEdit(this);
        m_files[size_t(k)]->setReadOnly(true);
        // Ids advance by two for each attachment: k = 1 gets IDC_FILE1 + 2 and IDC_BROWSE1 + 2.
        id(m_files[size_t(k)], IDC_FILE1 + 2 * k);
        m_browse[size_t(k)] = new QPushButton(QStringLiteral("..."), this);
        // Qt turns autoDefault on for buttons in a dialog, and Return on a focused browse button
        // would then open the file chooser.
        m_browse[size_t(k)]->setAutoDefault(false);
        id(m_browse[size_t(k)], IDC_BROWSE1 + 2 * k);
        // OnChooseAttachment counts from 1, the arrays from 0.
        connect(m_browse[size_t(k)], &QPushButton::clicked, this, [this, k] { OnChooseAttachment(k + 1); });
    }
    CreateNumbersBox(QStringLiteral("传真号码"), IDC_NUMBERS, IDC_ADD_NUMBERS);
    // The label is found by its object name, so this must come after CreateNumbersBox.
    auto* numbersLabel = findChild<QLabel*>(QStringLiteral("numbersLabel"));
    CreateList(IDC_LIST, false);

    // Layout of the template; the resize rule moves the right and bottom edges.
    const int h = 440, w = 780;
    m_buttonGroup->setGeometry(6, 2, 330, 64);
    const int order[] = {IDC_SEND, IDC_RESEND, IDC_NEW, IDC_SAVE};
    for (int i = 0; i < 4; ++i)
        platform::GetDlgItem<QWidget>(this, order[i])->setGeometry(12 + i * 44, 14, 44, 44);
    // The filler begins where the four 44-pixel buttons end: 12 + 176 = 188.
    platform::GetDlgItem<QWidget>(this, IDC_FILLER)->setGeometry(12 + 176, 14, m_buttonGroup->width() - 180, 44);
    m_fieldsGroup->setGeometry(6, 68, 330, h - 10 - 68);
    m_schedule->setGeometry(16, 82, 120, 22);
    m_date->setGeometry(16, 106, 150, 24);
    m_time->setGeometry(172, 106, 150, 24);
    m_duplicates->setGeometry(16, 136, 306, 22);
    m_log->setGeometry(16, 160, 306, 22);
    titleLabel->setGeometry(16, 190, 72, 22);
    m_title->setGeometry(90, 188, 232, 24);
    filesLabel->setGeometry(16, 220, 72, 22);
    // Rows are 28 apart and the numbers box is fixed at 362, so five fit: the fifth runs from 330
    // to 354, while a sixth would start at 358 and overlap the box.
    for (int k = 0; k < kAttachments; ++k) {
        m_files[size_t(k)]->setGeometry(90, 218 + 28 * k, 190, 24);
        m_browse[size_t(k)]->setGeometry(286, 218 + 28 * k, 36, 24);
    }
    numbersLabel->setGeometry(16, 364, 72, 22);
    m_numbersEdit->setGeometry(90, 362, 166, 24);
    m_addNumbers->setGeometry(262, 362, 60, 26);
    m_listGroup->setGeometry(344, 2, w - 10 - 344, h - 10 - 2);
    // The margins of 17 for the list and 10 for the groups must equal those in resizeEvent, or the
    // edges would jump at the first resize. At width 780 the list's right edge lies at 763.
    m_list->setGeometry(352, 22, w - 17 - 352, h - 17 - 22);

    ConnectSchedule(&m_changed, [this] { OnScheduleClicked(); });
    connect(m_title, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    connect(m_addNumbers, &QPushButton::clicked, this, &DLG_SendFax::OnAddNumbers);
    ConnectRunButtons();
    m_numbersEdit->installEventFilter(this);
    ConnectList([this] { OnListCommand(ID_MODIFY); });
    UpdateCountCaption();
}

void DLG_SendFax::SetMainFrame(CMainFrame* frame)
{
    // Set before OnInitDialog, which asks Right(); without a frame that is false and the numbers
    // box would be disabled.
    m_frame = frame;
    RouteReplies(frame, dispatch::ReplyOwner::FaxSendList);
    OnInitDialog();
}

void DLG_SendFax::OnInitDialog()
{
    m_date->setEnabled(false);
    m_time->setEnabled(false);
    m_duplicates->setChecked(true);
    m_log->setChecked(true);
    SetupOnce();
    m_title->setFocus();
    if (!Right()) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
    // Comes last, because setting the controls above may raise the flag through their signals, and
    // a fresh list has to start unchanged.
    m_changed = false;
}

void DLG_SendFax::SetupOnce()
{
    // OnInitDialog runs at every SetMainFrame; without this test a second call would insert the
    // four columns again.
    if (m_setUp)
        return;
    m_setUp = true;
    platform::LimitText(m_title, kTitleChars);
    m_list->SetImageList({sendlistart::Icon(sendlistart::RowArt), sendlistart::Icon(sendlistart::RowSentArt)});
    const struct {
        const char16_t* title;
        // The order is fixed: AddRecipient writes columns 1 to 3 by index, and ClearAll reads the
        // state from column 2.
        int width;
    } columns[] = {{u"  姓 名", 80}, {u"传真号码", 100}, {u" 状 态", 70}, {u"  用户组", 80}};
    for (int c = 0; c < 4; ++c)
        m_list->InsertColumn(c, QString::fromUtf16(columns[c].title), CReportCtrl::LVCFMT_LEFT, columns[c].width);
    m_runFlag = true;
}

bool DLG_SendFax::Right() const
{
    return m_frame && m_frame->CheckRight(UserRights::RIGHT_SEND, false) != 0;
}

void DLG_SendFax::SetSent(bool sent)
{
    m_sent = sent;
    SetEditing(!sent);
}

// Adds a recipient with row -1, or rewrites the given row. PlaceRow decides the row really used; a
// negative answer means the recipient was not placed and nothing more is written.
void DLG_SendFax::AddRecipient(RecipientRecord r, int row)
{
    QString number = shell::GetWide(r.Mobile);
    // Blanks inside the number go as well as those around it: "0755 123 456" reaches
    // NormalizeMobile as "0755123456".
    for (const char16_t* blank : {u" ", u"\r", u"\n", u"\t"})
        RemoveSubString(number, QStringView(blank));
    NormalizeMobile(&number);
    // Any other number is dropped without a message; when a row is being modified, it stays as it
    // was.
    if (!IsFixedLineNumber(number))
        return;
    // The cleaned number goes back into the record, so what EndRow receives agrees with the cell.
    shell::SetWide(r.Mobile, number);
    row = PlaceRow(row, true, shell::GetWide(r.Name), number);
    if (row < 0)
        return;
    m_list->SetItemText(row, 1, number);
    m_list->SetItemText(row, 2, faxmms::StateText(shell::GetWide(r.Status)));
    m_list->SetItemText(row, 3, shell::GetWide(r.GroupID));
    EndRow(row, r);
}

int DLG_SendFax::AddRecipients(int count, const RecipientRecord* entries)
{
    int result = 0;
    // When BeginAdd declines, it has already put the answer for the caller in result.
    if (!BeginAdd(count, entries, result))
        return result;
    AddMany(entries, size_t(count));
    return 1;
}

int DLG_SendFax::OnDropRecipients(const QMimeData* data)
{
    int result = 0;
    std::optional<std::vector<RecipientRecord>> entries = TakeDrop(data, result);
    if (!entries)
        return result;
    AddMany(entries->data(), entries->size());
    return 1;
}

void DLG_SendFax::OnAddNumbers()
{
    const QString text = TypedNumbers();
    if (text.isEmpty())
        return;
    // Typed text "A;B" is cut from "A;B;;", so the last number ends at a separator like the
    // others.
    const QString fields = text + QStringLiteral(";;");
    int added = 0;
    QString field;
    // One batch spans the whole loop, and no path leaves the loop between BeginBatch and EndBatch:
    // unsuitable fields are skipped with continue.
    Mirror().BeginBatch();
    for (int index = 0; GetDelimitedField(fields, field, index, u';'); ++index) {
        // The length is tested on the field as typed, before NormalizeMobile can shorten it; an
        // overlong field is skipped and the next one is still read.
        if (field.size() > kTypedFieldChars)
            continue;
        NormalizeMobile(&field);
        if (!IsFixedLineNumber(field))
            continue;
        AddRecipient(MakeRecipient({}, {}, field, {}, {}), -1);
        // Counts numbers handed to AddRecipient, which returns nothing, so one that PlaceRow turns
        // down is counted too.
        ++added;
    }
    Mirror().EndBatch();
    AfterTypedNumbers(added > 0);
}

void DLG_SendFax::OnChooseAttachment(int k)
{
    if (k < 1 || k > kAttachments)
        return;
    const QString path = Prompts::GetOpenFileName(
        this, QStringLiteral("传真附件"), QStringLiteral("Address.txt"),
        QStringLiteral("所有支持文件 (*.doc,*.xls,*.xlsx,*.txt)|*.doc;*.xls;*.xlsx;*.txt||"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        Prompts::MessageBox(this, QStringLiteral("打开文件错误，无法做为传真附件!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    // A file of exactly kMaxAttachmentBytes is still accepted.
    if (info.size() > kMaxAttachmentBytes) {
        Prompts::MessageBox(this, QStringLiteral("传真附件过大，请重新选择!"), kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    // The full path is kept here and the box shows only the file name. Cancelled or refused
    // choices have returned before this point, so they leave the earlier attachment in place.
    m_paths[size_t(k - 1)] = path;
    m_files[size_t(k - 1)]->setText(FileNamePart(path));
    m_attachmentsChanged = true;
    m_changed = true;
}

void DLG_SendFax::OnScheduleClicked()
{
    // A checked box that is itself disabled does not open the date and time fields.
    const bool on = m_schedule->isChecked() && m_schedule->isEnabled();
    m_date->setEnabled(on);
    m_time->setEnabled(on);
    m_changed = true;
}

// Switches all editing controls together, then takes back what must stay off: the numbers controls
// without the send right, and the date and time when no schedule is checked.
void DLG_SendFax::SetEditing(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_schedule, m_date, m_time, m_title, m_numbersEdit, m_addNumbers})
        w->setEnabled(on);
    for (int n : {int(IDC_SEND), int(IDC_SAVE), int(IDC_DY), int(IDC_NEW), int(IDC_RESEND)})
        platform::GetDlgItem<QWidget>(this, n)->setEnabled(on);
    for (QPushButton* b : m_browse)
        b->setEnabled(on);
    if (!Right()) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
    if (on) {
        // OnScheduleClicked is called only to set the date and time fields, but it also raises
        // m_changed; the saved value keeps unlocking from looking like an edit.
        const bool changed = m_changed;
        OnScheduleClicked();
        m_changed = changed;
    }
}

void DLG_SendFax::OnListKey(int key)
{
    DispatchListKey(key, RowIds(false), true, false, [this](int id) { OnListCommand(id); });
}

QMenu* DLG_SendFax::BuildContextMenu()
{
    // A list that is being sent or has been sent offers no menu.
    if (m_sent || m_sending)
        return nullptr;
    return BuildRowMenu(RowIds(false), Right(), true, true, [this](int id) { OnListCommand(id); });
}

void DLG_SendFax::OnAdd()
{
    // Insert reaches here whatever the menu shows: the right is tested here too.
    if (!Right() || RefuseWhileSending())
        return;
    // The dialog starts from a record with all fields zero, hence empty texts.
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (!EditRecipient(r, DLG_Send_User::KIND_FAX))
        return;
    m_changed = true;
    AddRecipient(r, -1);
    UpdateCountCaption();
}

void DLG_SendFax::OnModify()
{
    if (!Right())
        return;
    RecipientRecord r;
    const int row = RowToModify(r);
    // RowToModify fills r from the row before the dialog opens; a negative row means there is
    // nothing to modify.
    if (row < 0 || !EditRecipient(r, DLG_Send_User::KIND_FAX))
        return;
    m_changed = true;
    // The number of rows stays the same, so unlike OnAdd this does not refresh the count caption.
    AddRecipient(r, row);
}

bool DLG_SendFax::ClearAll()
{
    // All rows are checked before any is removed: a single one with state code 1 refuses the whole
    // clearing and leaves list and m_changed untouched.
    for (int i = 0; i < RowCount(); ++i) {
        if (faxmms::StateCode(m_list->ItemTextView(i, 2)) == u"1")
            return false;
    }
    // Nothing stays: the rows and their mirror go at once.
    EmptyRows();
    m_changed = true;
    return true;
}

void DLG_SendFax::OnImport()
{
    // The I key reaches here whatever the menu shows: the right is tested here too.
    if (!Right() || RefuseWhileSending())
        return;
    ImportRows(IMPORT_FAX_LIST);
}

void DLG_SendFax::OnExport()
{
    DLG_Send_Inport dialog(this, m_list);
    dialog.SetImport(0);
    dialog.SetListKind(2);
    dialog.DoModal();
}

void DLG_SendFax::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Resizes before SetupOnce, such as the constructor's own, leave the layout of InitControls
    // alone, and so does a window under 200 by 150.
    if (!m_setUp || width() < 200 || height() < 150)
        return;
    ToEdges(m_list, 17, 17);
    ToEdges(m_listGroup, 10, 10);
    ToEdges(m_fieldsGroup, -1, 10);
}

void DLG_SendFax::closeEvent(QCloseEvent* e)
{
    // The close box asks about unsaved changes; Cancel keeps the window, any other answer hides it.
    e->ignore();
    // With the event ignored Qt does not close the window; hiding keeps the object and its rows
    // for the next showing.
    if (QuerySaveList())
        hide();
}

bool DLG_SendFax::eventFilter(QObject* watched, QEvent* e)
{
    // The Return that adds the numbers ends here: the question or message the add may raise
    // takes the focus, and the numbers box has it back only once the window is active again,
    // so the same Return passed on to the window would hide it (keyPressEvent).
    if (watched == m_numbersEdit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnAddNumbers();
            return true;
        }
    }
    return MediaSendList::eventFilter(watched, e);
}

void DLG_SendFax::keyPressEvent(QKeyEvent* e)
{
    // Enter outside the numbers edit and Esc hide the window.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // This covers Esc too: while the numbers edit has the focus, neither key hides the window.
        if (m_numbersEdit->hasFocus())
            return;
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

platform::LRESULT DLG_SendFax::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    // wParam carries a pointer to the drop's data, which must stay valid for the call; it is only
    // read here, never freed.
    if (message == WM_USER_DROP)
        return OnDropRecipients(reinterpret_cast<const QMimeData*>(wParam));
    return 0;
}

namespace faxmms {

// Ties the fax list type to this window class and names the function that writes kept fax
// statuses, so it has to run before a fax list is opened by its type.
void RegisterFaxSendList()
{
    SendListDialog::Register<DLG_SendFax>(ISendList::FAX);
    foundation::RegisterKeptResultsOf<FaxStatus>(kFaxKeptKind, WriteKeptFaxStatuses);
}

}  // namespace faxmms
