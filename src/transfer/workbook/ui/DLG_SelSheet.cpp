/*
 * Offers the caller's names in a list and hands back the one picked. exec() rebuilds the list from
 * m_names before it shows the dialog, and accept() stores the selected row's text in m_sheet, so
 * the names must be set before exec() and SheetName() read after it.
 */
#include "transfer/workbook/ui/DLG_SelSheet.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

DLG_SelSheet::DLG_SelSheet(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("选择导入工作区"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    // The clicked row only decides whether to go on; accept() takes the row that is selected.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL));
    resize(260, 320);
}

void DLG_SelSheet::OnInitDialog()
{
    m_list->DeleteAllItems();
    // Column 0 is deleted until none is left, since the others move down into its place.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->View()->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_list->View()->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_list->SubclassHeader();
    m_list->SetColumns(QStringLiteral("   工作区名称,200;"));
    m_list->SetGridLines(true);
    if (m_names) {
        for (const QString& name : *m_names)
            m_list->InsertItem(m_list->GetItemCount(), name);
    }
}

int DLG_SelSheet::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void DLG_SelSheet::accept()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0) {
        platform::Prompts::MessageBox(this, QStringLiteral("请从左边列表选择需要导入数据的工作区！"), QStringLiteral("提示"),
                                      platform::MB_OK | platform::MB_ICONINFORMATION);
        // The dialog stays open and m_sheet keeps its earlier value.
        return;
    }
    m_sheet = m_list->GetItemText(row, 0);
    QDialog::accept();
}
