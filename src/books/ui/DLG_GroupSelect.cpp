/*
 * Shows the groups of the personal book as a tree and keeps the name of the one picked. The first
 * show fills the tree from one query, so the connection has to be set before it; later shows reuse
 * the tree unless FillTree is called again. Rows are first collected into lists by parent code,
 * then a stack walk from the root turns them into items. Both OK and a double-click end in accept,
 * which refuses the root and a missing selection.
 */
#include "books/ui/DLG_GroupSelect.h"

#include "books/ui/BookImages.h"

#include "platform/ui/DialogButtons.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

struct GroupRow {
    int32_t userId;
    QString code;
    QString name;
};

}  // namespace

DLG_GroupSelect::DLG_GroupSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择用户组"));
    setModal(true);
    m_tree = new QTreeWidget(this);
    platform::SetControlId(m_tree, IDC_TREE);
    books::StylePickerTree(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* icon = new QLabel(this);
    platform::SetControlId(icon, IDC_ICON);
    icon->setPixmap(shell::AppIcon().pixmap(32, 32));

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON, Qt::Vertical);

    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addStretch();
    side->addWidget(icon, 0, Qt::AlignHCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(side);
    resize(360, 300);
}

DLG_GroupSelect::~DLG_GroupSelect() = default;

void DLG_GroupSelect::SetMainFrame(CMainFrame* frame)
{
    // A null frame also clears a connection set earlier; a tree already filled stays as it is.
    m_database = frame ? frame->GetDatabase() : nullptr;
}

void DLG_GroupSelect::showEvent(QShowEvent* e)
{
    if (!m_filled)
        FillTree();
    QDialog::showEvent(e);
}

void DLG_GroupSelect::FillTree()
{
    // Set before the read, so an open without a connection or with a failed query also counts as
    // filled and shows the root alone.
    m_filled = true;
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("私人通讯录")));
    m_root->setIcon(0, books::PickerRootIcon());
    m_root->setData(0, Qt::UserRole, -1);

    // One read of every group row; each group's children in the order the rows come.
    QHash<QString, std::vector<GroupRow>> children;
    if (m_database) {
        CAdoRecordSet rs(m_database);
        if (rs.Open(QStringLiteral("select UserID, GroupID, Name from paddress where UserType='0' "
                                   "and length(GroupID)>0")))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                GroupRow row{};
                rs.GetCollect(0, row.userId);
                rs.GetValueString(1, row.code);
                rs.GetValueString(2, row.name);
                // The parent's code is the code less its last character: "AB" is filed under "A",
                // and "A" under the empty string, the root's key. chopped needs at least one
                // character, which length(GroupID)>0 in the query ensures.
                children[row.code.chopped(1)].push_back(std::move(row));
            }
    }
    // Depth first: a group's own groups before its next sibling. Codes grow by one character a
    // level, so the walk ends.
    const QIcon groupIcon = books::PickerGroupIcon();
    std::vector<std::pair<QTreeWidgetItem*, QString>> pending{{m_root, QString()}};
    while (!pending.empty()) {
        // Copied, not bound by reference, because pop_back destroys the entry.
        auto [parent, code] = pending.back();
        pending.pop_back();
        const auto found = children.constFind(code);
        if (found == children.constEnd())
            continue;
        std::vector<std::pair<QTreeWidgetItem*, QString>> made;
        for (const GroupRow& row : *found) {
            auto* item = new QTreeWidgetItem(parent, QStringList(row.name));
            item->setIcon(0, groupIcon);
            item->setData(0, Qt::UserRole, row.userId);
            made.emplace_back(item, row.code);
        }
        // Pushed in reverse so that the first sibling is popped first.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            pending.push_back(*it);
    }
    m_root->setExpanded(true);
    m_tree->setCurrentItem(m_root);
}

bool DLG_GroupSelect::GetGroupName(QString& name) const
{
    // Until accept succeeds this is the initial name, which equals the root's caption.
    name = m_name;
    return true;
}

void DLG_GroupSelect::accept()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // An item can stay current after its selection is cleared, so both are tested.
    if (!item || !item->isSelected()) {
        platform::Prompts::MessageBox(this, kNoSelectionText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    if (item == m_root) {
        platform::Prompts::MessageBox(this, kRootText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    m_name = item->text(0);
    QDialog::accept();
}
