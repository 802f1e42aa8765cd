/*
 * Runs the group settings window, which serves four modes: 0 creates a group, 1 changes one, 2
 * adds numbers and 3 removes them. SetGroup stores the record, the mode and a borrowed array of
 * members; OpenGroup must follow to fill and show the form. Typed, dropped, imported and edited
 * members pass through AddMember, which keeps the visible list and the number set m_numbers in
 * step. OnConfirm checks the input for the mode and hands the record to the page. In modes 2 and 3
 * it first uploads the list in batches, where a reply triggers the next batch.
 */
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "services/groupmsg/dialogs/GroupMemberBatch.h"
#include "services/groupmsg/dialogs/GroupPicture.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Chat.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Send.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "foundation/ui/CUserDropTarget.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/UserDragMime.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::Prompts;

namespace {

const QString kError = QStringLiteral("错误");
// Stands in the picture field for a picture the group already has. OnConfirm compares against it
// to tell that picture from a file path.
const QString kImage = QStringLiteral("[Image]");

QLineEdit* GroupEdit(QWidget* parent, int id, int limit, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    platform::SetControlId(e, id);
    // A limit of 0 means no limit is set, as for the read-only fields and the box that takes
    // several numbers.
    if (limit > 0)
        platform::LimitText(e, limit);
    e->setReadOnly(readOnly);
    return e;
}

}  // namespace

DLG_WLBox_Group_Modify::DLG_WLBox_Group_Modify(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_WLBox_Group_Modify"));
    setWindowTitle(QStringLiteral("群组设置"));
    setModal(false);
    m_record = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();

    m_name = GroupEdit(this, IDC_NAME, 60);
    m_type = new QComboBox(this);
    platform::SetControlId(m_type, IDC_TYPE);
    m_type->addItems({QStringLiteral("群发组"), QStringLiteral("讨论组")});
    m_count = GroupEdit(this, IDC_COUNT, 0, true);
    m_operation = GroupEdit(this, IDC_OPERATION, 0, true);
    m_creator = GroupEdit(this, IDC_CREATOR, 0, true);
    m_time = GroupEdit(this, IDC_TIME, 0, true);
    m_mobile = GroupEdit(this, IDC_MOBILE, 20);
    m_qq = GroupEdit(this, IDC_QQ, 20);
    m_email = GroupEdit(this, IDC_EMAIL, 50);
    m_country = GroupEdit(this, IDC_COUNTRY, 20);
    m_region = GroupEdit(this, IDC_REGION, 20);
    m_city = GroupEdit(this, IDC_CITY, 20);
    m_picture = GroupEdit(this, IDC_PICTURE, 120);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    platform::SetControlId(m_browse, IDC_BROWSE);
    // Buttons in a QDialog are auto-default, so Enter in one of the fields could otherwise open
    // the file dialog.
    m_browse->setAutoDefault(false);
    m_remark = new QPlainTextEdit(this);
    platform::SetControlId(m_remark, IDC_REMARK);
    m_remark->setFixedHeight(60);

    auto* form = new QGridLayout;
    int r = 0;
    // Adds two labelled fields as one row and moves r on; the picture and remark rows below
    // continue from the same counter.
    auto pair = [&](const QString& a, QWidget* wa, const QString& b, QWidget* wb) {
        form->addWidget(new QLabel(a, this), r, 0);
        form->addWidget(wa, r, 1);
        form->addWidget(new QLabel(b, this), r, 2);
        form->addWidget(wb, r, 3);
        ++r;
    };
    pair(QStringLiteral("群组名称"), m_name, QStringLiteral("群组类型"), m_type);
    pair(QStringLiteral("号码数量"), m_count, QStringLiteral("操作信息"), m_operation);
    pair(QStringLiteral("创建用户"), m_creator, QStringLiteral("时间"), m_time);
    pair(QStringLiteral("手机号码"), m_mobile, QStringLiteral("QQ号码"), m_qq);
    pair(QStringLiteral("电子邮箱"), m_email, QStringLiteral("所在国家"), m_country);
    pair(QStringLiteral("地区"), m_region, QStringLiteral("城市"), m_city);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_picture);
    pictureRow->addWidget(m_browse);
    form->addWidget(new QLabel(QStringLiteral("企业头像"), this), r, 0);
    form->addLayout(pictureRow, r, 1, 1, 3);
    ++r;
    form->addWidget(new QLabel(QStringLiteral("备注"), this), r, 0);
    form->addWidget(m_remark, r, 1, 1, 3);

    m_box = new QGroupBox(QStringLiteral("号码列表"), this);
    platform::SetControlId(m_box, IDC_BOX);
    m_typed = GroupEdit(m_box, IDC_NUMBERS, 0);
    m_typed->installEventFilter(this);
    m_add = new QPushButton(QStringLiteral("添加"), m_box);
    platform::SetControlId(m_add, IDC_ADD);
    m_add->setAutoDefault(false);
    m_rows = new QLabel(QStringLiteral("0"), m_box);
    platform::SetControlId(m_rows, IDC_ROWS);
    m_rows->setAlignment(Qt::AlignCenter);
    m_rows->setMinimumWidth(50);
    m_list = new CReportCtrl(m_box);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->InsertColumn(0, QStringLiteral("  姓 名"), CReportCtrl::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, QStringLiteral(" 手机号码"), CReportCtrl::LVCFMT_LEFT, 100);
    m_list->InsertColumn(2, QStringLiteral(" 状 态"), CReportCtrl::LVCFMT_LEFT, 60);
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, QColor(237, 238, 188));
    m_list->setPalette(pal);
    m_list->setAutoFillBackground(true);
    auto* boxLayout = new QVBoxLayout(m_box);
    auto* typedRow = new QHBoxLayout;
    typedRow->addWidget(new QLabel(QStringLiteral("手机号码"), m_box));
    typedRow->addWidget(m_typed, 1);
    typedRow->addWidget(m_add);
    typedRow->addWidget(m_rows);
    boxLayout->addLayout(typedRow);
    boxLayout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DLG_WLBox_Group_Modify::OnConfirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &DLG_WLBox_Group_Modify::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addWidget(m_box, 2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(body, 1);
    top->addWidget(buttons);
    resize(880, 460);

    m_wait = new DLG_GetUser(this);
    m_dropTarget = new CUserDropTarget(this);
    m_dropTarget->Register(this);
    connect(m_add, &QPushButton::clicked, this, &DLG_WLBox_Group_Modify::OnAddTyped);
    connect(m_browse, &QPushButton::clicked, this, &DLG_WLBox_Group_Modify::OnBrowsePicture);
    // activated fires for a choice by the user and not for setCurrentIndex, so WriteForm can set
    // the type without running OnTypeChanged and changing the list controls.
    connect(m_type, &QComboBox::activated, this, &DLG_WLBox_Group_Modify::OnTypeChanged);
    // A list that is enabled but not editable still opens the editor on a double click; the false
    // flag makes EditRow discard the result.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) { EditRow(row, m_listEditable); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        // There is no menu while the list is not editable. The chosen action carries its command
        // ID as data, which goes to OnCommand.
        if (QMenu* menu = BuildContextMenu()) {
            if (QAction* chosen = platform::RunMenu(*menu, at))
                OnCommand(chosen->data().toUInt());
            // The menu is a child of the dialog, so without this one would pile up for each right
            // click.
            delete menu;
        }
    });
}

DLG_WLBox_Group_Modify::~DLG_WLBox_Group_Modify() = default;

int DLG_WLBox_Group_Modify::SetGroup(CFWLBox_Group* page, const _ANS_WLBox_Group_SeeData& record, int mode,
                                     const WLMemberEntry* entries, int count, const QString& signature)
{
    m_page = page;
    m_record = record;
    m_mode = mode;
    // Only the pointer is stored: the caller's array must stay alive until OpenGroup has copied
    // the entries into the list.
    m_entries = entries;
    // A null array or a negative count becomes an empty list.
    m_entryCount = entries ? std::max(count, 0) : 0;
    m_shortName = groupmsg::ShortNameOf(signature);
    return 0;
}

void DLG_WLBox_Group_Modify::SetListControls(bool enabled, bool editable)
{
    m_typed->setEnabled(enabled && editable);
    m_add->setEnabled(enabled && editable);
    m_list->setEnabled(enabled);
    // Drops, the context menu and the storing of edited rows go by this flag, not by the state of
    // the widgets.
    m_listEditable = editable;
}

int DLG_WLBox_Group_Modify::OpenGroup()
{
    m_removedCount = 0;
    m_numbers.RemoveAll();
    // Start with everything locked and let the mode below open what may be changed, so nothing
    // stays open from an earlier use of the window.
    SetListControls(false, false);
    m_name->setReadOnly(true);
    m_remark->setReadOnly(true);
    m_type->setEnabled(false);

    WriteForm();
    const int kind = m_record.Kind;
    QString title, box;
    switch (m_mode) {
    case 0:
        // This must come after WriteForm, which has just put the record's name into the field. A
        // new group starts with the short name because OnConfirm requires it as a prefix.
        m_name->setText(m_shortName);
        title = QStringLiteral("群组设置 - 添加新群组");
        m_name->setReadOnly(false);
        m_remark->setReadOnly(false);
        m_type->setEnabled(true);
        if (kind == 1) {
            box = QStringLiteral("号码列表(群成员最大99人)");
            SetListControls(true, true);
        } else {
            box = QStringLiteral("号码列表，群组生成后才能添加");
        }
        break;
    case 1:
        title = QStringLiteral("群组设置 - 修改群组");
        // The member count decides first: a group with more than kDiscussionRows members gets the
        // "partly shown" title whatever its kind.
        box = m_record.MemberCount > kDiscussionRows ? QStringLiteral("号码列表，只显示部分")
              : kind == 1                           ? QStringLiteral("号码列表(群成员最大99人)")
                                                    : QStringLiteral("号码列表");
        m_remark->setReadOnly(false);
        // A group of another kind keeps its list visible and enabled here, but its members cannot
        // be changed in this mode.
        SetListControls(true, kind == 1);
        break;
    case 2:
    case 3:
        title = m_mode == 2 ? QStringLiteral("群组设置 - 添加号码") : QStringLiteral("群组设置 - 删除号码");
        box = m_mode == 2 ? QStringLiteral("号码列表，新增号码") : QStringLiteral("号码列表，删除号码");
        SetListControls(true, true);
        break;
    default: break;
    }
    setWindowTitle(title);
    m_box->setTitle(box);
    show();
    raise();
    // Hiding the list while it is filled avoids a repaint for each row.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    for (int i = 0; i < m_entryCount; ++i) {
        const WLMemberEntry& e = m_entries[i];
        const RecipientRecord rec =
            MakeRecipient(shell::GetWide(e.Name), {}, shell::GetWide(e.Mobile), {}, {});
        RecipientRecord withState = rec;
        // AddMember takes the state from the first character of Status: "1" shows as "正常", and the
        // empty text given for other states shows as "在操作".
        shell::SetWide(withState.Status, e.State == 1 ? QStringLiteral("1") : QString());
        AddMember(withState, -1);
    }
    // The array belongs to the caller and is not needed any more; clearing both fields keeps a
    // later OpenGroup without SetGroup from reading it.
    m_entries = nullptr;
    m_entryCount = 0;
    m_list->setVisible(true);
    RefreshCount();
    // AddMember has set the flag while the list was filled. Clearing it last leaves it to the
    // changes made afterwards.
    m_listChanged = false;
    return 0;
}

void DLG_WLBox_Group_Modify::WriteForm()
{
    const _ANS_WLBox_Group_SeeData& g = m_record;
    m_name->setText(shell::GetWide(g.GroupName));
    m_type->setCurrentIndex(g.Kind == 1 ? 1 : 0);
    m_count->setText(QString::number(g.MemberCount));
    m_operation->setText(shell::GetWide(g.OperationText));
    m_creator->setText(shell::GetWide(g.Creator));
    const SYSTEMTIME& t = g.CreateTime;
    m_time->setText(QString::asprintf("%04d.%02d.%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                      t.wSecond));
    m_remark->setPlainText(shell::GetWide(g.Remark));
    m_mobile->setText(shell::GetWide(g.Mobile));
    m_email->setText(shell::GetWide(g.Email));
    m_qq->setText(shell::GetWide(g.QQ));
    m_country->setText(shell::GetWide(g.Country));
    m_region->setText(shell::GetWide(g.Region));
    m_city->setText(shell::GetWide(g.City));
    m_picture->setText(g.PictureSize > 0 ? kImage : QString());
}

void DLG_WLBox_Group_Modify::ReadForm()
{
    // Takes over just the contact fields. Name, remark and type are stored by OnConfirm, in the
    // modes that allow them to change.
    _ANS_WLBox_Group_SeeData& g = m_record;
    shell::SetWide(g.Mobile, m_mobile->text());
    shell::SetWide(g.Email, m_email->text());
    shell::SetWide(g.QQ, m_qq->text());
    shell::SetWide(g.Country, m_country->text());
    shell::SetWide(g.Region, m_region->text());
    shell::SetWide(g.City, m_city->text());
}

QString DLG_WLBox_Group_Modify::PictureText() const
{
    return m_picture->text();
}

int DLG_WLBox_Group_Modify::MemberCount() const
{
    return m_list->GetItemCount();
}

QString DLG_WLBox_Group_Modify::MemberName(int row) const
{
    return m_list->GetItemText(row, 0);
}

QString DLG_WLBox_Group_Modify::MemberNumber(int row) const
{
    return m_list->GetItemText(row, 1);
}

QString DLG_WLBox_Group_Modify::BoxText() const
{
    return m_box->title();
}

QString DLG_WLBox_Group_Modify::RowsText() const
{
    return m_rows->text();
}

void DLG_WLBox_Group_Modify::RefreshCount()
{
    m_rows->setText(QString::number(m_list->GetItemCount()));
}

void DLG_WLBox_Group_Modify::Warn(const QString& text)
{
    Prompts::MessageBox(this, text, kError, platform::MB_ICONWARNING);
}

// A negative position appends a member, any other replaces that row. Numbers that are malformed,
// already listed or beyond the row limit are dropped without a message, so callers that need to
// report something must check first.
void DLG_WLBox_Group_Modify::AddMember(const RecipientRecord& recipient, int position)
{
    QString number = shell::GetWide(recipient.Mobile);
    // Blanks and line breaks go before the number is normalised and checked, so a number copied
    // with spaces is accepted. The same cleaned form is what the duplicate check compares.
    number.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
    NormalizeMobile(&number);
    if (!IsMobileNumber(number, 0))
        return;
    const QStringView name = shell::WideView(recipient.Name);
    static const QString kNormal = QStringLiteral("正常");
    static const QString kBusy = QStringLiteral("在操作");
    const QString& state = recipient.Status[0] == u'1' ? kNormal : kBusy;
    int row = position;
    if (position < 0) {
        row = m_list->GetItemCount();
        // Tested before the number enters m_numbers; otherwise a refused row would leave its
        // number there and block a later attempt to add it.
        if ((m_record.Kind == 1 && row >= kDiscussionRows) || row >= kMaxRows)
            return;
        if (!m_numbers.Add(number))
            return;
        m_list->InsertItemEx(row, name, {number, state});
        m_listChanged = true;
        return;
    }
    if (row >= m_list->GetItemCount())
        return;
    const QString old = m_list->GetItemText(row, 1);
    if (old != number) {
        // The new number is added before the old one is removed. If it is refused as a duplicate,
        // the set and the row both keep the old number, and the name stays too.
        if (m_numbers.Add(number)) {
            m_numbers.Remove(old);
            m_list->SetItemText(row, 0, name.toString());
            m_list->SetItemText(row, 1, number);
        }
    } else {
        m_list->SetItemText(row, 0, name.toString());
    }
    m_list->SetItemText(row, 2, state);
    m_listChanged = true;
}

void DLG_WLBox_Group_Modify::OnAddTyped()
{
    const QString text = m_typed->text();
    if (text.isEmpty()) {
        Warn(QStringLiteral("请先输入要添加的手机号码!"));
        m_typed->setFocus();
        return;
    }
    // The added separators close the last number in the same way as the ones before it.
    const QString all = text + QStringLiteral(";;");
    int valid = 0;
    QString field;
    for (int index = 0; GetDelimitedField(all, field, index, QLatin1Char(';')); ++index) {
        // A field longer than the number buffer cannot be a number: it is skipped whole.
        if (field.size() > kFieldChars)
            continue;
        NormalizeMobile(&field);
        if (field.isEmpty() || !IsValidNumber(field, 0))
            continue;
        // Counts well-formed numbers, not added rows: typing a number that is already listed adds
        // nothing but brings no warning either.
        ++valid;
        AddMember(MakeRecipient({}, {}, field, {}, {}), -1);
    }
    m_typed->clear();
    m_typed->setFocus();
    if (valid == 0)
        Warn(QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"));
    else
        RefreshCount();
}

bool DLG_WLBox_Group_Modify::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the number box adds the numbers. Returning true stops the key here, so it does not
    // also press the dialog's default button.
    if (watched == m_typed && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnAddTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int DLG_WLBox_Group_Modify::OnDrop(const QByteArray& userDragData)
{
    if (!m_listEditable)
        return 0;
    return TakeDropped(DecodeUserDragData(userDragData));
}

int DLG_WLBox_Group_Modify::TakeDropped(const std::optional<std::vector<RecipientRecord>>& records)
{
    if (!m_listEditable)
        return 0;
    // Data that could not be decoded adds nothing, but the drop still counts as handled (1); 0 is
    // kept for a list that cannot be edited.
    if (!records)
        return 1;
    m_list->setVisible(false);
    for (const RecipientRecord& r : *records)
        AddMember(r, -1);
    m_list->setVisible(true);
    RefreshCount();
    return 1;
}

platform::LRESULT DLG_WLBox_Group_Modify::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    if (message != WM_USER_DROP || !m_listEditable)
        return 0;
    // For this message wParam carries a pointer to the QMimeData, which must be valid for the
    // length of the call.
    return TakeDropped(ReadUserDragData(reinterpret_cast<const QMimeData*>(wParam)));
}

bool DLG_WLBox_Group_Modify::event(QEvent* e)
{
    // Platform messages are offered to OnMessage first; the events that are not taken there go on
    // to QDialog.
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return QDialog::event(e);
}

QMenu* DLG_WLBox_Group_Modify::BuildContextMenu()
{
    if (!m_listEditable)
        return nullptr;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, unsigned id, bool enabled = true) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
    };
    const bool selected = m_list->GetSelectedCount() > 0;
    add(QStringLiteral(" 添加号码 "), ID_ADD_NUMBER);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_EDIT, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 清 空 "), ID_CLEAR);
    menu->addSeparator();
    add(QStringLiteral(" 导入列表 "), ID_IMPORT);
    add(QStringLiteral(" 导出列表 "), ID_EXPORT);
    return menu;
}

void DLG_WLBox_Group_Modify::OnCommand(unsigned id)
{
    switch (id) {
    case ID_ADD_NUMBER: AddEdited(); break;
    case ID_EDIT: {
        const QList<int> rows = m_list->GetSelectedRows();
        // With several rows selected, the first one is edited.
        if (!rows.isEmpty())
            EditRow(rows.first(), m_listEditable);
        break;
    }
    case ID_DELETE: DeleteSelected(); break;
    case ID_CLEAR: ClearList(); break;
    case ID_IMPORT: ImportMembers(); break;
    case ID_EXPORT: ExportMembers(); break;
    default: break;
    }
}

void DLG_WLBox_Group_Modify::AddEdited()
{
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_MEMBERS);
    editor.SetRecipient(platform::ZeroRecord<RecipientRecord>());
    if (!RunEditor(editor))
        return;
    RecipientRecord r;
    editor.GetRecipient(r);
    m_listChanged = true;
    AddMember(r, -1);
    RefreshCount();
}

void DLG_WLBox_Group_Modify::EditRow(int row, bool store)
{
    if (row < 0 || row >= m_list->GetItemCount())
        return;
    // Name and number come from the list itself; the remaining fields start as zero.
    RecipientRecord r = platform::ZeroRecord<RecipientRecord>();
    shell::SetWide(r.Name, m_list->GetItemText(row, 0).left(47));
    shell::SetWide(r.Mobile, m_list->GetItemText(row, 1).left(47));
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_MEMBERS);
    editor.SetRecipient(r);
    // Without store the editor serves for viewing, and its result is dropped even after OK.
    if (!RunEditor(editor) || !store)
        return;
    editor.GetRecipient(r);
    m_listChanged = true;
    AddMember(r, row);
}

bool DLG_WLBox_Group_Modify::RunEditor(DLG_Send_User& editor)
{
    // A runner in m_runEditor takes the place of the modal loop; its result is judged in the same
    // way.
    return (m_runEditor ? m_runEditor(editor) : platform::RunModal(editor)) == QDialog::Accepted;
}

void DLG_WLBox_Group_Modify::ImportRecipient(const RecipientRecord& record, int position)
{
    // ImportMembers makes this dialog the wizard's sink, so imported rows meet the same number,
    // duplicate and limit checks as the others.
    AddMember(record, position);
}

void DLG_WLBox_Group_Modify::ImportMembers()
{
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0),
                                      MakeImportField(QStringLiteral("手机号码"), 7)};
    m_list->setVisible(false);
    {
        // The inner scope destroys the wizard before the count is refreshed and the list is shown
        // again.
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(this);
        wizard.SetFields(fields, 2, IMPORT_GROUP_MEMBERS);
        wizard.DoModal();
    }
    RefreshCount();
    m_list->setVisible(true);
}

void DLG_WLBox_Group_Modify::ExportMembers()
{
    DLG_Send_Inport dialog(this, m_list);
    dialog.SetImport(0);
    dialog.SetListKind(DLG_Send_User::KIND_MEMBERS);
    dialog.DoModal();
}

void DLG_WLBox_Group_Modify::DeleteSelected()
{
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty())
        return;
    // When an existing discussion group is changed, one member may go per opening of the window.
    // After one removal, selecting another gives 1 + 1 = 2 and is refused; OpenGroup sets the
    // count back to 0.
    if (m_record.Kind == 1 && m_mode == 1 && rows.size() + m_removedCount > 1) {
        Warn(QStringLiteral("讨论组模式下，每次只能踢出一人!"));
        return;
    }
    m_list->setVisible(false);
    // Going from the last selected row to the first keeps the remaining indices right. With rows 2
    // and 5, deleting 2 first would turn row 5 into row 4.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // The number has to be read from the row before the row is deleted, and must leave the set
        // so that it can be added again.
        m_numbers.Remove(m_list->GetItemText(*it, 1));
        m_list->DeleteItem(*it);
        ++m_removedCount;
    }
    m_list->setVisible(true);
    m_listChanged = true;
    RefreshCount();
}

void DLG_WLBox_Group_Modify::ClearList()
{
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    // Emptied together with the list; numbers left behind would be refused as duplicates when
    // added again.
    m_numbers.RemoveAll();
    m_list->setVisible(true);
    RefreshCount();
    m_listChanged = true;
}

void DLG_WLBox_Group_Modify::OnTypeChanged(int index)
{
    // Stored at once, because the row limit in AddMember and the member check in OnConfirm read
    // the kind from the record.
    m_record.Kind = index == 1 ? 1 : 0;
    if (m_record.Kind == 1) {
        m_box->setTitle(QStringLiteral("号码列表(群成员最大99人)"));
        m_name->setReadOnly(false);
        m_remark->setReadOnly(false);
        m_type->setEnabled(true);
        SetListControls(true, true);
    } else {
        m_box->setTitle(QStringLiteral("号码列表，群组生成后才能添加"));
        SetListControls(false, false);
    }
}

void DLG_WLBox_Group_Modify::OnBrowsePicture()
{
    const QString path = groupmsg::ChoosePicture(this, kPictureBytes);
    if (path.isEmpty())
        return;
    m_picture->setText(path);
}

void DLG_WLBox_Group_Modify::OnConfirm()
{
    ReadForm();
    const QString picture = m_picture->text();
    // An empty field means no picture and the marker means the existing one; anything else is
    // taken as a path and checked.
    if (!picture.isEmpty() && picture != kImage) {
        const QFileInfo info(picture);
        // The path can also be typed by hand, and a chosen file may have changed since, so the
        // file is checked here again, now with a lower size limit as well.
        if (!info.isFile() || info.size() < kMinPictureBytes || info.size() > kPictureBytes) {
            Warn(QStringLiteral("图片文件不存在或过小或过大，无法发送，请重新选择"));
            m_browse->setFocus();
            return;
        }
    }
    const int rows = m_list->GetItemCount();
    // Applies to kind 1 alone, and both ends are allowed: 2 rows are refused, 3 are accepted, and
    // so are kDiscussionRows.
    const bool badDiscussion = m_record.Kind == 1 && (rows < 3 || rows > kDiscussionRows);
    switch (m_mode) {
    case 0: {
        const QString name = m_name->text();
        if (name.isEmpty()) {
            Warn(QStringLiteral("群组名称不能为空，请输入！"));
            m_name->setFocus();
            return;
        }
        // An empty short name switches the prefix rule off.
        if (!m_shortName.isEmpty() && !name.startsWith(m_shortName)) {
            Warn(QStringLiteral("群组名称必须以企业简称开头，请修改！"));
            m_name->setFocus();
            return;
        }
        if (badDiscussion) {
            Warn(QStringLiteral("讨论组成员为3-99个，请修正！"));
            return;
        }
        shell::SetWide(m_record.GroupName, name);
        shell::SetWide(m_record.Remark, m_remark->toPlainText());
        m_record.Kind = m_type->currentIndex() == 1 ? 1 : 0;
        if (m_page)
            m_page->SubmitGroup(this, 0, m_record);
        break;
    }
    case 1:
        if (badDiscussion) {
            Warn(QStringLiteral("讨论组成员为3-99个，请修正！"));
            return;
        }
        shell::SetWide(m_record.Remark, m_remark->toPlainText());
        if (m_page)
            m_page->SubmitGroup(this, 1, m_record);
        break;
    case 2:
    case 3:
        // With an empty list there is nothing to upload or submit, and the window just hides.
        if (rows > 0) {
            // Upload returns when the wait dialog has ended, so the record is submitted after the
            // batches and not between them.
            Upload();
            if (m_page)
                m_page->SubmitGroup(this, m_mode, m_record);
        }
        break;
    default: break;
    }
    // The failed checks above return earlier and leave the window open with its input. It is
    // hidden, not destroyed, so it can be filled and opened again.
    hide();
}

void DLG_WLBox_Group_Modify::Upload()
{
    m_wait->SetProgress(m_list->GetItemCount(), 0);
    m_nextRow = 0;
    // Set before the first batch goes out, because OnMemberReply sends nothing more while the flag
    // is false. It is cleared when the wait dialog ends, so a late reply does not start another
    // batch.
    m_uploading = true;
    m_wait->SetTitle(QStringLiteral("正在上传号码资料..."));
    SendBatch();
    m_wait->DoModal();
    m_uploading = false;
}

void DLG_WLBox_Group_Modify::SendBatch()
{
    const int total = m_list->GetItemCount();
    std::vector<WLMemberEntry> entries;
    // With 450 rows the calls send 200, 200 and 50 entries. The next call finds m_nextRow equal to
    // total and builds an empty batch, which carries the end flag.
    const int end = std::min(total, m_nextRow + groupmsg::kMemberBatchRows);
    entries.reserve(size_t(std::max(end - m_nextRow, 0)));
    for (; m_nextRow < end; ++m_nextRow) {
        // Entries are copied into the body as raw bytes, so the unused part of each field must be
        // zero and not leftover memory.
        WLMemberEntry e = platform::ZeroRecord<WLMemberEntry>();
        shell::SetWide(e.Name, m_list->GetItemText(m_nextRow, 0));
        shell::SetWide(e.Mobile, m_list->GetItemText(m_nextRow, 1));
        entries.push_back(e);
    }
    // When the last row has gone out, the progress stays one short of the total; OnMemberReply
    // fills it when the platform reports the upload finished.
    m_wait->SetProgress(total, m_nextRow >= total ? total - 1 : m_nextRow);
    groupmsg::MemberBatchHead head;
    head.corpId = m_record.CorpID;
    head.userId = m_record.UserID;
    head.groupId = m_record.Rtx_GroupID;
    head.detailKey = m_record.ListRow;
    head.operation = m_mode == 3 ? 2 : 1;
    QByteArray body = groupmsg::MakeMemberBatch(head, entries);
    // A sender that has been set replaces the page as the way out. The body is moved, so it must
    // not be used after this.
    if (m_sender)
        m_sender(CMD_EDIT_CHAT_MEMBERS, std::move(body));
    else if (m_page)
        m_page->SendToPlatform(CMD_EDIT_CHAT_MEMBERS, std::move(body));
}

int DLG_WLBox_Group_Modify::OnMemberReply(uint32_t code, QByteArrayView body)
{
    // 0 tells the caller that the reply belongs to something else, 1 that it has been dealt with,
    // even if it came outside an upload and was ignored.
    if (code != CMD_EDIT_CHAT_MEMBERS)
        return 0;
    if (!m_uploading)
        return 1;
    // Replies drive the upload: an unfinished one fetches the next batch, so one batch is under
    // way at a time. A finished one sets the progress to full.
    if (groupmsg::MemberReplyFinished(body))
        m_wait->SetProgress(5, 5);
    else
        SendBatch();
    return 1;
}

void DLG_WLBox_Group_Modify::accept()
{
    // Accepting the dialog runs the same checks as its OK button, and the base accept() is not
    // called.
    OnConfirm();
}

void DLG_WLBox_Group_Modify::reject()
{
    hide();
}

namespace groupmsg {

void RegisterGroupDialogs()
{
    // Starts from the makers already registered, so entries that are not replaced here keep their
    // value.
    GroupDialogMakers makers = DialogMakers();
    makers.settings = [](CFWLBox_Group* page) -> IGroupSettingsDialog* {
        // The page becomes the Qt parent and deletes the dialog with itself. The chat window below
        // gets no parent widget, and the send dialog belongs to whoever holds the unique_ptr.
        auto* dialog = new DLG_WLBox_Group_Modify(page);
        dialog->hide();
        return dialog;
    };
    makers.chat = [](CFWLBox_Group* page) -> IGroupChatWindow* { return new DLG_WLBox_Group_Chat(page); };
    makers.send = [](QWidget* parent) -> std::unique_ptr<IGroupSendDialog> {
        return std::make_unique<DLG_WLBox_Group_Send>(parent);
    };
    SetGroupDialogMakers(std::move(makers));
}

}  // namespace groupmsg
