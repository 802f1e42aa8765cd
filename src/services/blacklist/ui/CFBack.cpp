/*
 * Shows the blacklist table as a report list and carries out the menu and key commands on it. The
 * table is the store and the list a copy of it: a row carries its record id as item data, and its
 * text cells are what modify and export read back. LoadList rebuilds the whole copy, while add and
 * modify change the table first and then patch one row. During an import the page is the wizard's
 * sink and gets the records one at a time.
 */
#include "services/blacklist/ui/CFBack.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/ui/MenuCommand.h"
#include "services/blacklist/BackTable.h"
#include "services/blacklist/ui/DLG_Back_Add.h"
#include "services/blacklist/ui/DLG_Back_Export.h"
#include "shell/WideField.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QIcon>
#include <QMenu>
#include <QStyle>

CFBack::CFBack(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFBack"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->SetImageList({style()->standardIcon(QStyle::SP_MessageBoxWarning),
                          style()->standardIcon(QStyle::SP_DialogNoButton)});
    // Column order is a contract: WriteRow, OnModify and the export dialog address status, number
    // and remark as columns 1, 2 and 3.
    m_list->SetColumns(QStringLiteral("序号,50; 状态,60; 手机号码,100; 说明,250;"));
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    // A row below 0 is no row; without the check the command would act on whatever row is still
    // selected.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnCommand(ID_MODIFY);
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        // Each right click builds a new menu owned by the page, so without this they would pile up
        // until the page is destroyed. popup returns at once, which is why the menu cannot live on
        // the stack.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

// The page's own connection wins over the main frame's. It is looked up on each call, so nothing
// is cached, and the result is null when neither exists.
CAdoConnection* CFBack::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

bool CFBack::ShowPage(bool)
{
    show();
    // Rows written elsewhere in the client (the send lists, an import) show at once.
    LoadList();
    return true;
}

bool CFBack::HidePage()
{
    hide();
    return true;
}

void CFBack::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

// The list is hidden while it is filled. The first column is the position in the result and not
// the record id: ids 7 and 9 show as 1 and 2.
void CFBack::LoadList()
{
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    const std::vector<blacklist::BackRow> rows = blacklist::LoadAll(Database());
    for (size_t i = 0; i < rows.size(); ++i) {
        const blacklist::BackRow& r = rows[i];
        const QString number = QString::number(i + 1);
        // Any status other than 1 leaves the cell empty, and OnModify reads that back as 0.
        const QString status = r.status == 1 ? blacklist::kEnabledText : QString();
        const int row = m_list->InsertItemEx(m_list->GetItemCount(), number, {status, r.mobile, r.remark});
        // Going through uint32_t keeps the id's 32 bits without sign extension: -1 is stored as
        // 4294967295, and the reverse casts in OnModify and OnDelete give -1 again.
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.backId)));
    }
    m_list->setVisible(true);
}

void CFBack::WriteRow(int row, int32_t status, const QString& mobile, const QString& remark)
{
    m_list->SetItemText(row, 1, status == 1 ? blacklist::kEnabledText : QString());
    m_list->SetItemText(row, 2, mobile);
    m_list->SetItemText(row, 3, remark);
}

// The status arrives as text and is turned into its number first. No row is added here, because
// OnImport reloads the list once the wizard is done.
int CFBack::ImportRecord(const _PAddress& record)
{
    const int32_t status = blacklist::ImportedStatus(shell::GetWide(record.Tel));
    blacklist::Insert(Database(), status, shell::GetWide(record.Mobile), shell::GetWide(record.BZ));
    return 1;
}

void CFBack::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REFRESH: LoadList(); break;
    default: break;
    }
}

void CFBack::OnAdd()
{
    blacklist::BackRecord record{};
    record.Status = 1;
    DLG_Back_Add editor(this);
    editor.SetRecord(record);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    record = editor.GetRecord();
    const QString mobile = shell::GetWide(record.Mobile), remark = shell::GetWide(record.BZ);
    // The insert comes before the row because it yields the id the row must carry; without an id
    // the list stays as it was.
    const std::optional<int32_t> id = blacklist::Insert(Database(), record.Status, mobile, remark);
    if (!id)
        return;
    const int count = m_list->GetItemCount();
    const int row = m_list->InsertItemEx(count, QString::number(count + 1), {QStringView(), QStringView(), QStringView()});
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(*id)));
    WriteRow(row, record.Status, mobile, remark);
}

// Edits one record, the first selected row, even when several are selected.
void CFBack::OnModify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    blacklist::BackRecord record{};
    const int32_t id = int32_t(uint32_t(m_list->GetItemData(row)));
    // With a negative id the editor opens on an empty record instead of the row's texts.
    if (id >= 0) {
        record.BackID = id;
        record.Status = m_list->ItemTextView(row, 1) == blacklist::kEnabledText ? 1 : 0;
        shell::SetWide(record.Mobile, m_list->ItemTextView(row, 2));
        shell::SetWide(record.BZ, m_list->ItemTextView(row, 3));
    }
    DLG_Back_Add editor(this);
    editor.SetRecord(record);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    record = editor.GetRecord();
    const QString mobile = shell::GetWide(record.Mobile), remark = shell::GetWide(record.BZ);
    // The row is rewritten only after the table took the change, so a failed update leaves the old
    // texts showing.
    if (!blacklist::Update(Database(), id, record.Status, mobile, remark))
        return;
    WriteRow(row, record.Status, mobile, remark);
}

void CFBack::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    m_list->setVisible(false);
    // Goes from the last row up, since deleting a row moves those below it: with 2 and 5 selected,
    // removing 2 first would turn 5 into 4. This relies on the selected rows coming in ascending
    // order.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // The id must be read before the row that carries it is deleted.
        const int32_t id = int32_t(uint32_t(m_list->GetItemData(*it)));
        m_list->DeleteItem(*it);
        blacklist::Remove(Database(), id);
    }
    m_list->setVisible(true);
}

void CFBack::OnImport()
{
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("手机号码"), 7),
                                      MakeImportField(QStringLiteral("说明"), 12),
                                      MakeImportField(QStringLiteral("状态"), 13)};
    m_list->setVisible(false);
    {
        DLG_User_InportP2 wizard(this);
        // The wizard hands its records to ImportAddress of this page, which stores them through
        // ImportRecord.
        wizard.SetSink(this);
        wizard.SetFields(fields, 3, IMPORT_BLACKLIST);
        wizard.DoModal();
    }
    // Besides fetching the new rows, this makes the list visible again after it was hidden for the
    // wizard.
    LoadList();
}

void CFBack::OnExport()
{
    DLG_Back_Export dialog(this);
    dialog.SetSource(nullptr, m_list, DLG_Back_Export::MODE_BLACKLIST);
    dialog.DoModal();
}

QMenu* CFBack::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(id); };
    auto add = [&](const QString& text, int id, bool enabled) { platform::AddMenuCommand(menu, text, id, enabled, command); };
    add(QStringLiteral(" 添加黑名单 "), ID_ADD, true);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_MODIFY, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 导入... "), ID_IMPORT, true);
    add(QStringLiteral(" 导出... "), ID_EXPORT, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

// Keys reach the commands without the menu's selection check, so OnModify and OnDelete must cope
// with no selection: the first returns, the second loops over nothing.
void CFBack::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_I: OnCommand(ID_IMPORT); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

namespace blacklist {

void RegisterBlacklistPage()
{
    CBaseView::RegisterPage(35, [](QWidget* parent) -> CPage* { return new CFBack(parent); });
}

}  // namespace blacklist
