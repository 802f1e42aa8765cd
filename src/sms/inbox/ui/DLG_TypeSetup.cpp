/*
 * Maintains a two-level list of message categories, writing each change to the database at once,
 * so Cancel takes nothing back. SetRecordSet supplies the connection and loads the main
 * categories; selecting one stores its id in m_selectedMain and loads its sub-categories into the
 * second list. The commands of both lists go through EditName for the name, then through the
 * store, and touch the row on screen only when the store reports success. Without a connection the
 * lists stay empty and no command changes anything.
 */
#include "sms/inbox/ui/DLG_TypeSetup.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/inbox/InboxStore.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- DLG_TypeSetup_Add

DLG_TypeSetup_Add::DLG_TypeSetup_Add(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑类别信息"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("类别名称"), this));
    m_edit = new QLineEdit(this);
    platform::LimitText(m_edit, kNameLimit);
    platform::SetControlId(m_edit, IDC_NAME);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);
    // OK checks the name first.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // With the stock connection still in place, OK would close the dialog even when OnOK refuses
    // the name.
    connect(buttons, &QDialogButtonBox::accepted, this, &DLG_TypeSetup_Add::OnOK);
    layout->addWidget(buttons);
}

void DLG_TypeSetup_Add::SetName(const QString& name)
{
    // Cut here as well, so a longer name from the caller still keeps to the 30 characters the edit
    // is limited to.
    m_name = name.left(kNameLimit);
    m_edit->setText(m_name);
}

void DLG_TypeSetup_Add::OnOK()
{
    const QString name = m_edit->text();
    if (name.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("类别名称不能为空，请输入！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        // The dialog stays open with the cursor back in the field.
        m_edit->setFocus();
        return;
    }
    // Stored only once accepted, so after a refusal or a cancel Name() still gives what SetName
    // put in.
    m_name = name;
    accept();
}

// ---- DLG_TypeSetup

namespace {

// Holds the replacement name editor shared by all instances. While it is empty, EditName runs the
// built-in dialog. Being a local static, it is constructed on first use.
DLG_TypeSetup::NameEditor& Editor()
{
    static DLG_TypeSetup::NameEditor editor;
    return editor;
}

CReportCtrl* MakeList(QWidget* parent, int id)
{
    auto* list = new CReportCtrl(parent);
    platform::SetControlId(list, id);
    list->SetColumns(DLG_TypeSetup::kColumns);
    list->SetGridLines(true);
    QPalette pal = list->View()->palette();
    const QColor colour(237, 191, 175);
    // Base and AlternateBase get the same colour, so rows look alike even if the view alternates
    // them.
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::AlternateBase, colour);
    list->View()->setPalette(pal);
    list->setMinimumSize(220, 240);
    return list;
}

}  // namespace

// Affects dialogs that are already open too, since EditName looks the editor up on each call. An
// empty function brings the built-in dialog back.
void DLG_TypeSetup::SetNameEditor(NameEditor editor)
{
    Editor() = std::move(editor);
}

DLG_TypeSetup::DLG_TypeSetup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("信息类别设置"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    // Builds one half of the dialog, list above and three buttons below. The list comes back
    // through the reference parameter, so m_main and m_sub are unset until both calls below have
    // run, and the connections to them must come after.
    const auto column = [&](const QString& title, CReportCtrl*& list, int listId, int add, int modify, int remove) {
        auto* group = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(group);
        list = MakeList(group, listId);
        v->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        const auto button = [&](const QString& text, int id, void (DLG_TypeSetup::*slot)()) {
            auto* b = new QPushButton(text, group);
            platform::SetControlId(b, id);
            // Push buttons in a QDialog are auto-default otherwise, and Enter could then set off
            // an add or a delete.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, slot);
            buttons->addWidget(b);
        };
        // The list's number decides which set of slots the three buttons get.
        const bool main = listId == IDC_MAIN_LIST;
        button(QStringLiteral("添 加"), add, main ? &DLG_TypeSetup::OnMainAdd : &DLG_TypeSetup::OnSubAdd);
        button(QStringLiteral("修 改"), modify, main ? &DLG_TypeSetup::OnMainModify : &DLG_TypeSetup::OnSubModify);
        button(QStringLiteral("删 除"), remove, main ? &DLG_TypeSetup::OnMainDelete : &DLG_TypeSetup::OnSubDelete);
        v->addLayout(buttons);
        lists->addWidget(group);
    };
    column(QStringLiteral("大类"), m_main, IDC_MAIN_LIST, IDC_MAIN_ADD, IDC_MAIN_MODIFY, IDC_MAIN_DELETE);
    column(QStringLiteral("小类"), m_sub, IDC_SUB_LIST, IDC_SUB_ADD, IDC_SUB_MODIFY, IDC_SUB_DELETE);
    layout->addLayout(lists, 1);
    layout->addWidget(platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON));
    connect(m_main, &CReportCtrl::SelectionChanged, this, &DLG_TypeSetup::OnMainSelectionChanged);
    // The clicked cell is ignored: OnMainModify works on the selected row.
    connect(m_main, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnMainModify(); });
    connect(m_sub, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnSubModify(); });
}

DLG_TypeSetup::~DLG_TypeSetup() = default;

void DLG_TypeSetup::SetRecordSet(CAdoRecordSet* rs)
{
    // Only the connection is kept, not the record set. It is borrowed, so it must stay alive as
    // long as the dialog uses it. A null record set clears both lists.
    m_db = rs ? rs->GetAdoConnection() : nullptr;
    LoadMain();
}

int DLG_TypeSetup::DoModal()
{
    return platform::RunModal(*this);
}

void DLG_TypeSetup::done(int r)
{
    // Keeps selection changes that arise while closing from querying the database. The flag is
    // lowered afterwards so that the dialog can be run again.
    m_closing = true;
    QDialog::done(r);
    m_closing = false;
}

void DLG_TypeSetup::Append(CReportCtrl* list, int32_t id, const QString& name)
{
    // The new row goes last and shows a number counted from 1: with four rows present it gets
    // index 4 and the text 5. The name lands in column 1, where Modify reads it.
    const int row = list->GetItemCount();
    list->InsertItemEx(row, QString::number(row + 1), {QStringView(name)});
    // The row carries its database id, which rename, delete and the sub-category query rely on. It
    // is read back through int32_t, which restores the sign.
    list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(id)));
}

void DLG_TypeSetup::LoadMain()
{
    m_main->DeleteAllItems();
    m_sub->DeleteAllItems();
    // Cleared together with the lists and ahead of the connection check, so no sub-category can be
    // added under a main category that is no longer listed.
    m_selectedMain = -1;
    if (!m_db)
        return;
    for (const inbox::TypeRow& r : inbox::LoadTypes(*m_db, 1))
        Append(m_main, r.id, r.name);
}

void DLG_TypeSetup::LoadSub(int32_t parent)
{
    m_sub->DeleteAllItems();
    if (!m_db)
        return;
    // Level 2 restricted to one parent id; LoadMain asks for level 1 without a parent.
    for (const inbox::TypeRow& r : inbox::LoadTypes(*m_db, 2, parent))
        Append(m_sub, r.id, r.name);
}

void DLG_TypeSetup::OnMainSelectionChanged()
{
    if (m_closing)
        return;
    // Searching from -1 starts ahead of the first row; a negative result means nothing is
    // selected.
    const int row = m_main->FindNextSelected(-1);
    if (row < 0) {
        m_selectedMain = -1;
        m_sub->DeleteAllItems();
        return;
    }
    m_selectedMain = int32_t(m_main->GetItemData(row));
    LoadSub(m_selectedMain);
}

// Returns false on cancel. The built-in dialog leaves name untouched in that case.
bool DLG_TypeSetup::EditName(QString& name)
{
    if (Editor())
        return Editor()(this, name);
    DLG_TypeSetup_Add editor(this);
    editor.SetName(name);
    if (editor.DoModal() != QDialog::Accepted)
        return false;
    name = editor.Name();
    return true;
}

void DLG_TypeSetup::OnMainAdd()
{
    QString name;
    if (!m_db || !EditName(name))
        return;
    // Main categories are stored as level 1 with parent 0. If no id comes back, no row is added.
    if (const auto id = inbox::AddType(*m_db, 1, 0, name))
        Append(m_main, *id, name);
}

void DLG_TypeSetup::OnSubAdd()
{
    // A sub-category needs a parent id, so this is checked before the user is asked to type a
    // name.
    if (m_selectedMain < 0) {
        platform::Prompts::MessageBox(this, QStringLiteral("请先选中大类才能添加小类！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        return;
    }
    QString name;
    if (!m_db || !EditName(name))
        return;
    if (const auto id = inbox::AddType(*m_db, 2, m_selectedMain, name))
        Append(m_sub, *id, name);
}

void DLG_TypeSetup::Modify(CReportCtrl* list)
{
    const int row = list->FindNextSelected(-1);
    if (row < 0 || !m_db)
        return;
    // The present name is the starting text of the edit.
    QString name = list->GetItemText(row, 1);
    if (!EditName(name))
        return;
    // The row shows the new name only when the table took it.
    if (inbox::RenameType(*m_db, int32_t(list->GetItemData(row)), name))
        list->SetItemText(row, 1, name);
}

void DLG_TypeSetup::Delete(CReportCtrl* list, bool withSubs)
{
    const int row = list->FindNextSelected(-1);
    if (row < 0 || !m_db)
        return;
    // The row disappears only after the table has dropped the entry, so a failed delete leaves it
    // listed.
    if (inbox::DeleteType(*m_db, int32_t(list->GetItemData(row)), withSubs))
        list->DeleteItem(row);
}

void DLG_TypeSetup::OnMainModify()
{
    Modify(m_main);
}

void DLG_TypeSetup::OnSubModify()
{
    Modify(m_sub);
}

void DLG_TypeSetup::OnMainDelete()
{
    // Passes true so that the store is asked to remove the sub-categories along with their parent;
    // on the second level there is nothing below to take along.
    Delete(m_main, true);
}

void DLG_TypeSetup::OnSubDelete()
{
    Delete(m_sub, false);
}
