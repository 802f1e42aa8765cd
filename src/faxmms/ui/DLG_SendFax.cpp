#include "faxmms/ui/DLG_SendFax.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/ui/MenuCommand.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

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
// Bulk adds read the blacklist once instead of asking per number.
constexpr int kPreloadAbove = 64;

}  // namespace

DLG_SendFax::DLG_SendFax(QWidget* owner)
    : SendListDialog(owner, IDD, QStringLiteral("传真发送列表(可直接从地址本拖入要发送的组或号码)"), true)
{
    InitControls();
    resize(780, 440);
    m_dropTarget = new CUserDropTarget(this);
    m_dropTarget->Register(this);
    hide();
}

DLG_SendFax::~DLG_SendFax()
{
    StopStatusThread();
}

void DLG_SendFax::InitControls()
{
    auto id = [](QWidget* w, int n) {
        platform::SetControlId(w, n);
        return w;
    };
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
        id(m_files[size_t(k)], IDC_FILE1 + 2 * k);
        m_browse[size_t(k)] = new QPushButton(QStringLiteral("..."), this);
        m_browse[size_t(k)]->setAutoDefault(false);
        id(m_browse[size_t(k)], IDC_BROWSE1 + 2 * k);
        connect(m_browse[size_t(k)], &QPushButton::clicked, this, [this, k] { OnChooseAttachment(k + 1); });
    }
    CreateNumbersBox(QStringLiteral("传真号码"), IDC_NUMBERS, IDC_ADD_NUMBERS);
    auto* numbersLabel = findChild<QLabel*>(QStringLiteral("numbersLabel"));
    CreateList(IDC_LIST, false);

    // Layout of the template; the resize rule moves the right and bottom edges.
    const int h = 440, w = 780;
    m_buttonGroup->setGeometry(6, 2, 330, 64);
    const int order[] = {IDC_SEND, IDC_RESEND, IDC_NEW, IDC_SAVE};
    for (int i = 0; i < 4; ++i)
        platform::GetDlgItem<QWidget>(this, order[i])->setGeometry(12 + i * 44, 14, 44, 44);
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
    for (int k = 0; k < kAttachments; ++k) {
        m_files[size_t(k)]->setGeometry(90, 218 + 28 * k, 190, 24);
        m_browse[size_t(k)]->setGeometry(286, 218 + 28 * k, 36, 24);
    }
    numbersLabel->setGeometry(16, 364, 72, 22);
    m_numbersEdit->setGeometry(90, 362, 166, 24);
    m_addNumbers->setGeometry(262, 362, 60, 26);
    m_listGroup->setGeometry(344, 2, w - 10 - 344, h - 10 - 2);
    m_list->setGeometry(352, 22, w - 17 - 352, h - 17 - 22);

    ConnectSchedule(&m_changed, [this] { OnScheduleClicked(); });
    connect(m_title, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    connect(m_addNumbers, &QPushButton::clicked, this, &DLG_SendFax::OnAddNumbers);
    auto click = [this](int n, void (DLG_SendFax::*handler)()) {
        connect(platform::GetDlgItem<QPushButton>(this, n), &QPushButton::clicked, this, handler);
    };
    click(IDC_SEND, &DLG_SendFax::OnSendButton);
    click(IDC_RESEND, &DLG_SendFax::OnResendButton);
    click(IDC_SAVE, &DLG_SendFax::OnSaveButton);
    connect(platform::GetDlgItem<QPushButton>(this, IDC_NEW), &QPushButton::clicked, this, [this] { NewList(); });
    connect(m_numbersEdit, &QLineEdit::returnPressed, this, &DLG_SendFax::OnAddNumbers);
    ConnectList([this] { OnCommand(ID_MODIFY); });
    UpdateCountCaption();
}

void DLG_SendFax::SetMainFrame(CMainFrame* frame)
{
    m_frame = frame;
    if (frame) {
        QPointer<DLG_SendFax> self(this);
        frame->Router().Register(dispatch::ReplyOwner::FaxSendList,
                                 [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                     if (self)
                                         self->OnServerReply(block, body);
                                 });
    }
    OnInitDialog();
}

faxmms::FaxSendTemp& DLG_SendFax::Mirror()
{
    // The database is known only after login: when it is (or changes), the mirror is made
    // to hold the numbers of the rows and nothing else.
    CAdoConnection* db = Database();
    if (db != m_mirror.Database()) {
        m_mirror.SetDatabase(db);
        if (db) {
            m_mirror.Clear();
            m_mirror.BeginBatch();
            for (int row = 0; row < RowCount(); ++row)
                m_mirror.Insert(m_list->GetItemText(row, 1));
            m_mirror.EndBatch();
        }
    }
    return m_mirror;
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
    m_changed = false;
}

void DLG_SendFax::SetupOnce()
{
    if (m_setUp)
        return;
    m_setUp = true;
    m_title->setMaxLength(kTitleChars);
    m_list->SetImageList({sendlistart::Icon(sendlistart::RowArt), sendlistart::Icon(sendlistart::RowSentArt)});
    const struct {
        const char16_t* title;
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

void DLG_SendFax::AddRecipient(RecipientRecord r, int row)
{
    QString number = shell::GetWide(r.Mobile);
    for (const char16_t* blank : {u" ", u"\r", u"\n", u"\t"})
        RemoveSubString(number, QStringView(blank));
    NormalizeMobile(&number);
    if (!IsFixedLineNumber(number))
        return;
    shell::SetWide(r.Mobile, number);
    const QString name = shell::GetWide(r.Name);
    faxmms::FaxSendTemp& mirror = Mirror();
    if (row < 0) {
        // Closed without its OK button a question answers: ask again, not allowed.
        if ((m_backAskAgain || !m_backAllow) && IsBlacklisted(number)
            && !AskAddNumber<DLG_AddBack>(this, name, number, m_backAskAgain, m_backAllow))
            return;
        if (m_duplicates->isChecked() && (m_dupAskAgain || !m_dupAllow) && m_numbers.contains(number)
            && !AskAddNumber<DLG_AddWarning>(this, name, number, m_dupAskAgain, m_dupAllow))
            return;
        row = m_list->InsertItem(0, name);
        if (row < 0)
            return;
        m_saved.RowsChanged();
        mirror.Insert(number);
        CountNumber(number, 1);
    } else {
        if (row >= RowCount())
            return;
        m_saved.RowsChanged();
        m_list->SetItemText(row, 0, name);
        const QString old = m_list->GetItemText(row, 1);
        if (old != number) {
            mirror.Rename(old, number);
            CountNumber(old, -1);
            CountNumber(number, 1);
        }
    }
    m_list->SetItemText(row, 1, number);
    m_list->SetItemText(row, 2, faxmms::StateText(shell::GetWide(r.Status)));
    m_list->SetItemText(row, 3, shell::GetWide(r.GroupID));
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.ItemID)));
    m_changed = true;
}

void DLG_SendFax::AddMany(const RecipientRecord* entries, size_t count)
{
    m_list->setVisible(false);
    const bool bulk = count > size_t(kPreloadAbove);
    if (bulk)
        PreloadBlacklist();
    Mirror().BeginBatch();
    for (size_t i = 0; i < count; ++i)
        AddRecipient(entries[i], -1);
    Mirror().EndBatch();
    if (bulk)
        ReleaseBlacklist();
    m_list->setVisible(true);
    UpdateCountCaption();
}

int DLG_SendFax::AddRecipients(int count, const RecipientRecord* entries)
{
    if (count < 0 || (count > 0 && !entries))
        return 1;
    if (RefuseWhileSending())
        return 0;
    AskBeforeBulkAdd(count, platform::MB_ICONQUESTION);
    if (m_sent)
        NewList();
    AddMany(entries, size_t(count));
    return 1;
}

int DLG_SendFax::OnDropRecipients(const QMimeData* data)
{
    if (m_sent) {
        Prompts::MessageBox(this, QStringLiteral("对不起，已发的列表不能再添加发送号码!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return 0;
    }
    if (RefuseWhileSending())
        return 0;
    std::optional<std::vector<RecipientRecord>> entries = ReadUserDragData(data);
    if (!entries)
        return 1;
    AddMany(entries->data(), entries->size());
    return 1;
}

void DLG_SendFax::OnAddNumbers()
{
    const QString text = m_numbersEdit->text();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先输入要添加的传真号码!"), kErrorCaption, platform::MB_ICONWARNING);
        m_numbersEdit->setFocus();
        return;
    }
    if (RefuseWhileSending())
        return;
    const QString fields = text + QStringLiteral(";;");
    int added = 0;
    QString field;
    Mirror().BeginBatch();
    for (int index = 0; GetDelimitedField(fields, field, index, u';'); ++index) {
        if (field.size() > kTypedFieldChars)
            continue;
        NormalizeMobile(&field);
        if (!IsFixedLineNumber(field))
            continue;
        AddRecipient(MakeRecipient({}, {}, field, {}, {}), -1);
        ++added;
    }
    Mirror().EndBatch();
    m_numbersEdit->clear();
    m_numbersEdit->setFocus();
    if (added > 0)
        UpdateCountCaption();
    else
        Prompts::MessageBox(this, QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"), kErrorCaption,
                            platform::MB_ICONWARNING);
}

RecipientRecord DLG_SendFax::ReadRow(int row) const
{
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (row < 0 || row >= RowCount())
        return r;
    shell::SetWide(r.Name, m_list->ItemTextView(row, 0));
    shell::SetWide(r.Mobile, m_list->ItemTextView(row, 1));
    shell::SetWide(r.GroupID, m_list->ItemTextView(row, 3));
    shell::SetWide(r.Status, faxmms::StateCode(m_list->ItemTextView(row, 2)));
    r.ItemID = int32_t(uint32_t(m_list->GetItemData(row)));
    return r;
}

void DLG_SendFax::SetStateText(int row, const QString& text)
{
    if (row >= 0 && row < RowCount())
        m_list->SetItemText(row, 2, text);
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
    if (info.size() > kMaxAttachmentBytes) {
        Prompts::MessageBox(this, QStringLiteral("传真附件过大，请重新选择!"), kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    m_paths[size_t(k - 1)] = path;
    m_files[size_t(k - 1)]->setText(FileNamePart(path));
    m_attachmentsChanged = true;
    m_changed = true;
}

void DLG_SendFax::OnScheduleClicked()
{
    const bool on = m_schedule->isChecked() && m_schedule->isEnabled();
    m_date->setEnabled(on);
    m_time->setEnabled(on);
    m_changed = true;
}

void DLG_SendFax::SetEditing(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_schedule, m_date, m_time, m_title, m_numbersEdit, m_addNumbers})
        w->setEnabled(on);
    for (int n : {IDC_SEND, IDC_SAVE, IDC_DY, IDC_NEW, IDC_RESEND})
        platform::GetDlgItem<QWidget>(this, n)->setEnabled(on);
    for (QPushButton* b : m_browse)
        b->setEnabled(on);
    if (!Right()) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
    if (on) {
        const bool changed = m_changed;
        OnScheduleClicked();
        m_changed = changed;
    }
}

void DLG_SendFax::EmptyList()
{
    m_saved.RowsChanged();
    ClearRows();
    Mirror().Clear();
    UpdateCountCaption();
}

void DLG_SendFax::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDeleteRows(false); break;
    case ID_CLEAR: OnDeleteRows(true); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    default: break;   // 1350 and anything else: nothing
    }
}

namespace {

const SendListDialog::RowCommands kRowCommands = {DLG_SendFax::ID_ADD,   0, DLG_SendFax::ID_MODIFY,
                                                 DLG_SendFax::ID_DELETE, DLG_SendFax::ID_CLEAR,
                                                 DLG_SendFax::ID_IMPORT, DLG_SendFax::ID_EXPORT,
                                                 DLG_SendFax::ID_REFRESH};

}  // namespace

void DLG_SendFax::OnListKey(int key)
{
    DispatchListKey(key, kRowCommands, true, false, [this](int id) { OnCommand(id); });
}

QMenu* DLG_SendFax::BuildContextMenu()
{
    if (m_sent || m_sending)
        return nullptr;
    return BuildRowMenu(kRowCommands, Right(), true, true, [this](int id) { OnCommand(id); });
}

void DLG_SendFax::OnAdd()
{
    // Insert reaches here whatever the menu shows: the right is tested here too.
    if (!Right() || RefuseWhileSending())
        return;
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_FAX);
    editor.SetRecipient(platform::ZeroRecord<RecipientRecord>());
    if (editor.exec() != QDialog::Accepted)
        return;
    RecipientRecord r;
    editor.GetRecipient(r);
    m_changed = true;
    AddRecipient(r, -1);
    UpdateCountCaption();
}

void DLG_SendFax::OnModify()
{
    if (!Right())
        return;
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || RefuseWhileSending())
        return;
    RecipientRecord r = ReadRow(row);
    if (shell::GetWide(r.Status) == u"1") {
        Prompts::MessageBox(this, QStringLiteral("因为此号码已成功发送传真，所以不能修改!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_FAX);
    editor.SetRecipient(r);
    if (editor.exec() != QDialog::Accepted)
        return;
    editor.GetRecipient(r);
    m_changed = true;
    AddRecipient(r, row);
}

void DLG_SendFax::OnDeleteRows(bool all)
{
    if (RefuseWhileSending())
        return;
    QList<int> rows;
    if (all) {
        bool keep = false;
        for (int i = 0; i < RowCount() && !keep; ++i)
            keep = faxmms::StateCode(m_list->ItemTextView(i, 2)) == u"1";
        if (!keep) {
            // Nothing stays: the rows and their mirror go at once.
            EmptyList();
            m_changed = true;
            return;
        }
        for (int i = 0; i < RowCount(); ++i)
            rows << i;
    } else {
        rows = m_list->GetSelectedRows();
    }
    m_list->setVisible(false);
    m_saved.RowsChanged();
    Mirror().BeginBatch();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (faxmms::StateCode(m_list->ItemTextView(*it, 2)) == u"1")
            continue;
        const QString number = m_list->GetItemText(*it, 1);
        m_list->DeleteItem(*it);
        Mirror().Remove(number);
        CountNumber(number, -1);
    }
    Mirror().EndBatch();
    m_changed = true;
    m_list->setVisible(true);
    UpdateCountCaption();
}

void DLG_SendFax::OnImport()
{
    // The I key reaches here whatever the menu shows: the right is tested here too.
    if (!Right() || RefuseWhileSending())
        return;
    AskBeforeImport(platform::MB_ICONQUESTION);
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0),
                                      MakeImportField(QStringLiteral("传真号码"), 7)};
    m_list->setVisible(false);
    {
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(this);
        wizard.SetFields(fields, 2, IMPORT_FAX_LIST);
        wizard.DoModal();
    }
    UpdateCountCaption();
    m_list->setVisible(true);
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
    if (!m_setUp || width() < 200 || height() < 150)
        return;
    const int w = width(), h = height();
    auto toEdges = [&](QWidget* c, int right, int bottom) {
        QRect r = c->geometry();
        if (right >= 0)
            r.setRight(w - right - 1);
        r.setBottom(h - bottom - 1);
        c->setGeometry(r);
    };
    toEdges(m_list, 17, 17);
    toEdges(m_listGroup, 10, 10);
    toEdges(m_fieldsGroup, -1, 10);
}

void DLG_SendFax::closeEvent(QCloseEvent* e)
{
    // The close box asks about unsaved changes; Cancel keeps the window, any other answer hides it.
    e->ignore();
    if (QuerySaveList())
        hide();
}

void DLG_SendFax::keyPressEvent(QKeyEvent* e)
{
    // Enter outside the numbers edit and Esc hide the window.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (m_numbersEdit->hasFocus())
            return;
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

platform::LRESULT DLG_SendFax::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    if (message == WM_USER_DROP)
        return OnDropRecipients(reinterpret_cast<const QMimeData*>(wParam));
    return 0;
}

namespace faxmms {

void RegisterFaxSendList()
{
    SendListDialog::Register<DLG_SendFax>(ISendList::FAX);
}

}  // namespace faxmms
