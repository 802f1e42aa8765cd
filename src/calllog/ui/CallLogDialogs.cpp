/*
 * Runs the modal dialogs that show, search and edit call-log data, and ties two of them to server
 * replies. Data comes in through setters or typing, and the dialogs that return something build it
 * in accept(), which warns and stays open when a check fails. The type manager opens the name
 * editor to add and rename, and its list rows are the working copy until it is accepted.
 * RegisterCallLogDialogs installs the handlers that build a dialog for a reply, run it and, for
 * call types, hand the names back.
 */
#include "calllog/ui/CallLogDialogs.h"

#include "devices/phonebox/ui/CallRecordList.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/ui/CMainFrame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace calllog;
using platform::Prompts;

namespace {

// Fill() finds the field again by this id, so a new field needs its id in both tables.
QLineEdit* ReadOnlyField(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    platform::SetControlId(edit, id);
    edit->setReadOnly(true);
    edit->setMinimumWidth(150);
    return edit;
}

void Warn(QWidget* parent, const QString& text)
{
    Prompts::MessageBox(parent, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
}

}  // namespace

// ---- DLG_UBoxLog_See

DLG_UBoxLog_See::DLG_UBoxLog_See(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("电话记录信息"));
    setModal(true);
    auto* grid = new QGridLayout;
    const std::pair<int, const char16_t*> fields[] = {
        {IDC_NUMBER, u"电话号码"}, {IDC_REGION, u"归属地"},   {IDC_DIRECTION, u"电话方向"}, {IDC_STATE, u"接听状态"},
        {IDC_TIME, u"来电时间"},   {IDC_DURATION, u"通话时长"}, {IDC_CONTACT, u"来电人"},    {IDC_COMPANY, u"单位名称"},
        {IDC_HANDLER, u"处理人"},
    };
    int i = 0;
    for (const auto& [id, label] : fields) {
        // Each grid row holds two pairs of label and field: 接听状态 at i = 3 gets row 1, its label in
        // column 2 and its field in column 3.
        const int row = i / 2;
        const int column = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf16(label), this), row, column);
        grid->addWidget(ReadOnlyField(this, id), row, column + 1);
        ++i;
    }
    // Nine fields fill two columns to the fifth row: 类别 takes the place beside 处理人.
    grid->addWidget(new QLabel(QStringLiteral("类别"), this), 4, 2);
    m_type = new QComboBox(this);
    platform::SetControlId(m_type, IDC_TYPE);
    m_type->setEditable(true);
    platform::LimitText(m_type->lineEdit(), kTypeLimit);
    m_type->setEnabled(false);
    grid->addWidget(m_type, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("备注"), this), 5, 0, Qt::AlignTop);
    m_notes = new QPlainTextEdit(this);
    platform::SetControlId(m_notes, IDC_NOTES);
    m_notes->setReadOnly(true);
    m_notes->setMinimumHeight(90);
    grid->addWidget(m_notes, 5, 1, 1, 3);

    auto* sendSms = new QPushButton(QStringLiteral("立即发送短信"), this);
    platform::SetControlId(sendSms, IDC_SEND_SMS);
    sendSms->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
}

// Copies the record and marks the widgets stale; the next show fills them. The caller's own record
// is never touched, so changes come back only through GetRecord().
void DLG_UBoxLog_See::SetRecord(const _ANS_UBox_CallLog& record, bool editable)
{
    m_record = record;
    m_editable = editable;
    m_filled = false;
}

void DLG_UBoxLog_See::SetCallTypes(const std::vector<_ANS_UBox_GetTypeData>& types)
{
    m_types = types;
    m_filled = false;
}

void DLG_UBoxLog_See::showEvent(QShowEvent* e)
{
    // Qt also sends a show event when a minimised window is restored, and filling again then would
    // wipe the user's edits. Only SetRecord() and SetCallTypes() ask for a new fill.
    if (!m_filled)
        Fill();
    QDialog::showEvent(e);
}

void DLG_UBoxLog_See::Fill()
{
    m_filled = true;
    const _ANS_UBox_CallLog& r = m_record;
    const std::pair<int, QString> texts[] = {
        {IDC_NUMBER, PHONEBOX_TEXT(r, Number)},
        {IDC_REGION, PHONEBOX_TEXT(r, Region)},
        {IDC_DIRECTION, phonebox::CallDirectionText(r.Direction)},
        {IDC_STATE, phonebox::CallStateText(r.Answered)},
        {IDC_TIME, phonebox::CallTimeText(r.CallTime)},
        {IDC_DURATION, phonebox::CallDurationText(r.Duration)},
        {IDC_CONTACT, PHONEBOX_TEXT(r, ContactName)},
        {IDC_COMPANY, PHONEBOX_TEXT(r, Company)},
        {IDC_HANDLER, PHONEBOX_TEXT(r, LoginName)},
    };
    // The lookup goes by id and type, so each id in texts must belong to a line edit made by the
    // constructor.
    for (const auto& [id, text] : texts)
        platform::GetDlgItem<QLineEdit>(this, id)->setText(text);
    m_type->clear();
    for (const _ANS_UBox_GetTypeData& type : m_types)
        m_type->addItem(CallTypeName(type));
    // Adding the first item to an empty combo box selects it and changes the edit text, so the
    // record's own type is set after the loop. It shows even if the list lacks it.
    m_type->setEditText(PHONEBOX_TEXT(r, CallType));
    m_notes->setPlainText(PHONEBOX_TEXT(r, Notes));
    m_type->setEnabled(m_editable);
    m_notes->setReadOnly(!m_editable);
}

// On a read-only record accepting counts as cancelling, so a caller that saves on Accepted does
// nothing. On an editable one the notes are checked before anything is written, so a refusal
// leaves m_record as it was.
void DLG_UBoxLog_See::accept()
{
    if (!m_editable) {
        reject();
        return;
    }
    const QString notes = m_notes->toPlainText();
    // size() counts UTF-16 units: 500 pass, 501 are refused, and a character outside the basic
    // plane counts as two.
    if (notes.size() > kNotesLimit) {
        Warn(this, QStringLiteral("请输入不多于 %1 个字符。").arg(kNotesLimit));
        m_notes->setFocus();
        return;
    }
    // An overlong type is cut, not refused: 34 units would be stored as the first 30. Only the
    // type and the notes change in m_record.
    PRAVLEN_SET_WIDE(m_record, _ANS_UBox_CallLog, CallType, m_type->currentText().left(kTypeLimit));
    PRAVLEN_SET_WIDE(m_record, _ANS_UBox_CallLog, Notes, notes);
    QDialog::accept();
}

// ---- DLG_Find_UBoxLog

DLG_Find_UBoxLog::DLG_Find_UBoxLog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    setModal(true);
    // One clock reading feeds both edits, so untouched dates are equal and pass the range test in
    // accept(). The edits show only the day, but their values carry a time too.
    const QDateTime now = QDateTime::currentDateTime();
    auto* dates = new QGroupBox(QStringLiteral("来电时间"), this);
    auto* dateForm = new QFormLayout(dates);
    m_startEdit = new QDateTimeEdit(now, dates);
    m_endEdit = new QDateTimeEdit(now, dates);
    for (auto [edit, id] : {std::pair{m_startEdit, int(IDC_START)}, std::pair{m_endEdit, int(IDC_END)}}) {
        platform::SetControlId(edit, id);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    dateForm->addRow(QStringLiteral("起始"), m_startEdit);
    dateForm->addRow(QStringLiteral("结束"), m_endEdit);
    auto* form = new QFormLayout;
    m_stateBox = new QComboBox(this);
    platform::SetControlId(m_stateBox, IDC_STATE);
    // The index becomes State(), so the order matters: 0 is 所有, 1 is 未接, 2 is 已接.
    m_stateBox->addItems({QStringLiteral("所有"), QStringLiteral("未接"), QStringLiteral("已接")});
    m_numberEdit = new QLineEdit(this);
    platform::SetControlId(m_numberEdit, IDC_NUMBER);
    platform::LimitText(m_numberEdit, kNumberLimit);
    m_serviceEdit = new QLineEdit(this);
    platform::SetControlId(m_serviceEdit, IDC_SERVICE);
    platform::LimitText(m_serviceEdit, kNumberLimit);
    form->addRow(QStringLiteral("来电状态"), m_stateBox);
    form->addRow(QStringLiteral("来电号码"), m_numberEdit);
    form->addRow(QStringLiteral("业务号码"), m_serviceEdit);
    QPushButton* find = nullptr;
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2, Qt::Horizontal, &find);
    find->setText(QStringLiteral("查 找"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dates);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Applies the flag from SetDatesEnabled(), which therefore has to be set before the dialog is
// shown. The state returns to 所有 at each show, while the numbers and dates keep what was last
// entered.
void DLG_Find_UBoxLog::showEvent(QShowEvent* e)
{
    m_startEdit->setEnabled(m_datesEnabled);
    m_endEdit->setEnabled(m_datesEnabled);
    m_stateBox->setCurrentIndex(0);
    QDialog::showEvent(e);
}

void DLG_Find_UBoxLog::accept()
{
    m_state = m_stateBox->currentIndex();
    m_number = m_numberEdit->text();
    m_serviceNumber = m_serviceEdit->text();
    m_start = m_startEdit->dateTime();
    m_end = m_endEdit->dateTime();
    // Equal values pass, so the 3rd to the 3rd at the same time of day is a valid range, while the
    // 3rd to the 2nd is refused. The members are already set by then, so the getters count only
    // after Accepted.
    if (m_end < m_start) {
        Warn(this, QStringLiteral("查询起始时间不能大于结束时间！"));
        m_endEdit->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- DLG_UBox_CallType_Add

DLG_UBox_CallType_Add::DLG_UBox_CallType_Add(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑通话类型"));
    setModal(true);
    m_edit = new QLineEdit(this);
    platform::SetControlId(m_edit, IDC_NAME);
    platform::LimitText(m_edit, kNameLimit);
    m_edit->setMinimumWidth(220);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("通话类型"), m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
}

// Fills the edit only; Text() does not change until accept().
void DLG_UBox_CallType_Add::SetText(const QString& text)
{
    m_edit->setText(platform::WholeCharacters(text, kNameLimit));
}

void DLG_UBox_CallType_Add::accept()
{
    m_text = m_edit->text();
    if (m_text.isEmpty()) {
        Warn(this, QStringLiteral("字段不能为空，请输入通话类型!"));
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- DLG_UBox_CallType

DLG_UBox_CallType::DLG_UBox_CallType(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("通话类别管理"));
    setModal(true);
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetColumns(QStringLiteral("     通话类型,200;"));
    m_list->SetGridLines(true);
    m_list->setMinimumSize(240, 260);
    // The clicked row and column are ignored: OnModify() asks the list for its selection.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnModify(); });

    auto* side = new QVBoxLayout;
    const std::tuple<int, const char16_t*, std::function<void()>> buttons[] = {
        {IDC_ADD, u"添 加", [this] { OnAdd(); }},
        {IDC_MODIFY, u"修 改", [this] { OnModify(); }},
        {IDC_DELETE, u"删 除", [this] { OnDelete(); }},
        {IDC_UP, u"上 移", [this] { OnMove(-1); }},
        {IDC_DOWN, u"下 移", [this] { OnMove(1); }},
    };
    for (const auto& [id, text, run] : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(text), this);
        platform::SetControlId(button, id);
        // Buttons in a QDialog are auto-default unless told otherwise, so Enter could set off 添加
        // or 删除.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        side->addWidget(button);
    }
    side->addStretch();
    QPushButton* ok = nullptr;
    QDialogButtonBox* okCancel = platform::OkCancelButtons(this, 1, 2, Qt::Vertical, &ok);
    ok->setText(QStringLiteral("确 定(&O)"));
    side->addWidget(okCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);
}

// Replaces all rows, in reply order. Only the names are kept, so row order and text are the whole
// state being edited.
void DLG_UBox_CallType::SetCallTypeReply(QByteArrayView reply)
{
    m_list->DeleteAllItems();
    for (const _ANS_UBox_GetTypeData& type : ReadCallTypesReply(reply))
        m_list->InsertItem(m_list->GetItemCount(), CallTypeName(type));
}

// Warns by itself when nothing is selected, so callers just return on a negative row.
int DLG_UBox_CallType::SelectedRow()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        Warn(this, QStringLiteral("你必须要从左边列表选择一条记录！"));
    return row;
}

// nullopt means the user cancelled and the list must stay as it is. A set m_editor answers in
// place of the dialog, without that dialog's length and empty checks.
std::optional<QString> DLG_UBox_CallType::EditName(const QString& initial)
{
    if (m_editor)
        return m_editor(this, initial);
    DLG_UBox_CallType_Add editor(this);
    editor.SetText(initial);
    if (editor.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return editor.Text();
}

void DLG_UBox_CallType::OnAdd()
{
    // New names go to the end and are not compared with the others, so a duplicate gets its own
    // row.
    if (const auto name = EditName(QString()))
        m_list->InsertItem(m_list->GetItemCount(), *name);
}

void DLG_UBox_CallType::OnModify()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (const auto name = EditName(m_list->GetItemText(row, 0)))
        m_list->SetItemText(row, 0, *name);
}

void DLG_UBox_CallType::OnDelete()
{
    const int row = SelectedRow();
    if (row >= 0)
        m_list->DeleteItem(row);
}

// Swaps the name with its neighbour's; the rows themselves stay. With three rows, row 2 and step
// -1 swap rows 2 and 1, while step 1 gives 3, outside the list, and nothing changes.
void DLG_UBox_CallType::OnMove(int step)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const int other = row + step;
    if (other < 0 || other >= m_list->GetItemCount())
        return;
    const QString text = m_list->GetItemText(row, 0);
    m_list->SetItemText(row, 0, m_list->GetItemText(other, 0));
    m_list->SetItemText(other, 0, text);
    // The selection follows the name, so repeated clicks on 上移 carry the same name further up.
    m_list->UnselectAll();
    m_list->SelectItem(other);
}

void DLG_UBox_CallType::accept()
{
    if (m_list->GetItemCount() == 0) {
        Warn(this, QStringLiteral("至少需要一个通话类型，请添加!"));
        return;
    }
    // Clearing first keeps names from an earlier accept() from appearing twice. Empty rows are
    // dropped: A, an empty row and B give A and B.
    m_result.clear();
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        const QString name = m_list->GetItemText(row, 0);
        if (!name.isEmpty())
            m_result << name;
    }
    QDialog::accept();
}

// ---- DLG_UBox_UserLog

DLG_UBox_UserLog::DLG_UBox_UserLog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("通话与跟进记录"));
    setModal(true);
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    // SetLogReply() fills these columns through AppendCallRow() from the same phonebox helpers, so
    // the two calls belong together.
    phonebox::SetUpCallList(*m_list);
    m_list->SetGridLines(true);
    m_list->setMinimumSize(760, 320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
}

void DLG_UBox_UserLog::SetLogReply(QByteArrayView reply)
{
    const ContactLog log = ReadContactLogReply(reply);
    setWindowTitle(QStringLiteral("[%1]的通话与跟进记录").arg(log.name));
    // Hidden while it fills, so a visible list is not redrawn for each row.
    m_list->hide();
    m_list->DeleteAllItems();
    for (const _ANS_UBox_CallLog& record : log.records)
        phonebox::AppendCallRow(*m_list, record, 0);
    m_list->show();
}

namespace calllog {

// Both handlers keep the frame pointer as dialog parent, so the frame must outlive them. Each
// reply gets a new dialog, so no state carries over.
void RegisterCallLogDialogs(CMainFrame* frame)
{
    postlogin::SessionServices& services = frame->Services();
    // The return type is spelled out because nullopt and QStringList would not deduce to one type.
    // nullopt tells the caller that the user cancelled.
    services.callTypesDialog = [frame](QByteArrayView reply) -> std::optional<QStringList> {
        DLG_UBox_CallType dialog(frame);
        dialog.SetCallTypeReply(reply);
        if (dialog.DoModal() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Result();
    };
    services.contactCallLog = [frame](QByteArrayView reply) {
        DLG_UBox_UserLog dialog(frame);
        dialog.SetLogReply(reply);
        dialog.DoModal();
    };
}

}  // namespace calllog
