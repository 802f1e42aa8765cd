/*
 * Shows the groups of one table, and optionally their accounts, as a tree and lets the user pick a
 * node directly or find it by keyword. Init and SetQueryMode only record what is wanted; the first
 * show after Init runs Load, which resets the selection and the search state and lets Fill read
 * the rows. accept turns the current node into a text path, a UserID and a group flag. Search
 * remembers the nodes it has already shown, and the key handlers decide when that memory is
 * dropped.
 */
#include "accounts/ui/DLG_UserSelect.h"

#include "books/ui/BookImages.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ui/CMainFrame.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Qt::UserRole holds the row's UserID; this second role holds the kind of node as one of the image
// constants, so accept can tell root, group and account apart without looking at the icon.
constexpr int kImageRole = Qt::UserRole + 1;

// One database row, held in memory until the tree is built. The code is a group's own code, or for
// an account the code of the group it belongs to.
struct TreeRow {
    int32_t userId = 0;
    QString code;
    QString text;
};

// Only the tables that carry group codes; a caller's text never reaches SQL.
QString KnownTable(const QString& name)
{
    // The match ignores case but returns the lower-case spelling, which Fill relies on when it
    // compares with "users": "Users" gives "users". An unknown name gives an empty text, and Fill
    // then adds nothing.
    for (const char* table : {"users", "gaddress", "paddress"})
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return QLatin1String(table);
    return {};
}

// Gives the next node in display order: the first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one. For a root holding A (with child A1) and B, the
// order is root, A, A1, B, then null.
QTreeWidgetItem* NextInTree(QTreeWidgetItem* item)
{
    if (item->childCount() > 0)
        return item->child(0);
    while (item) {
        QTreeWidgetItem* parent = item->parent();
        // A top-level item has no parent item, so the walk ends here. That is enough because
        // m_root is the only top-level item.
        if (!parent)
            return nullptr;
        const int index = parent->indexOfChild(item);
        if (index + 1 < parent->childCount())
            return parent->child(index + 1);
        item = parent;
    }
    return nullptr;
}

}  // namespace

DLG_UserSelect::DLG_UserSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择查询的用户"));
    setModal(true);
    m_tree = new QTreeWidget(this);
    platform::SetControlId(m_tree, IDC_TREE);
    books::StylePickerTree(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* locate = new QGroupBox(QStringLiteral("用户定位"), this);
    m_key = new QLineEdit(locate);
    platform::SetControlId(m_key, IDC_KEY);
    platform::LimitText(m_key, kKeyLimit);
    auto* search = new QPushButton(QStringLiteral("搜索用户"), locate);
    platform::SetControlId(search, IDC_SEARCH);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one in place of OK.
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &DLG_UserSelect::Search);
    auto* locateLayout = new QHBoxLayout(locate);
    locateLayout->addWidget(m_key, 1);
    locateLayout->addWidget(search);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON, Qt::Horizontal);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(locate);
    layout->addWidget(buttons);
    resize(340, 420);

    // Key presses go to the child that has the focus, so the filter sits on each child. This must
    // stay after the last widget is created, or a later one would not be watched.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

DLG_UserSelect::~DLG_UserSelect() = default;

void DLG_UserSelect::Init(CMainFrame* frame, const QString& table, const QString& rootText, int includeAccounts)
{
    Init(frame ? frame->GetDatabase() : nullptr, table, rootText, includeAccounts);
}

void DLG_UserSelect::Init(CAdoConnection* database, const QString& table, const QString& rootText, int includeAccounts)
{
    m_database = database;
    m_table = KnownTable(table);
    m_rootText = rootText;
    m_includeAccounts = includeAccounts;
    // Makes the next show load again, so a dialog object can be reused with another table.
    m_loaded = false;
}

void DLG_UserSelect::SetQueryMode(int mode)
{
    // Any non-zero mode changes the title in Load and makes accept refuse group nodes, so set it
    // before the dialog is shown.
    m_queryMode = mode;
}

int DLG_UserSelect::GetSelection(QString& text) const
{
    text = m_selectionText;
    return m_selectionId;
}

void DLG_UserSelect::showEvent(QShowEvent* e)
{
    // A dialog can be shown more than once. The flag keeps the tree and the user's selection until
    // Init asks for new data.
    if (!m_loaded)
        Load();
    QDialog::showEvent(e);
}

void DLG_UserSelect::Load()
{
    m_loaded = true;
    if (m_queryMode)
        setWindowTitle(QStringLiteral("请选择需要查询的用户"));
    m_selectionText = m_rootText;
    m_selectionId = -1;
    m_selectionIsGroup = false;
    // The list holds plain pointers to tree items, and clearing the tree deletes those items, so
    // both are emptied together.
    m_visited.clear();
    m_lastFound = nullptr;
    m_searchRestart = true;
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, QStringList(m_rootText));
    m_root->setIcon(0, books::PickerRootIcon());
    m_root->setData(0, Qt::UserRole, -1);
    m_root->setData(0, kImageRole, int(kRootImage));
    Fill();
    m_root->setExpanded(true);
    // With the root current from the start, pressing OK at once answers with the root text and -1.
    m_tree->setCurrentItem(m_root);
}

// Every group of the table under its parent code and, when asked, every account under its
// group, each in CreateTime order, read in one pass each; the tree is then built depth first,
// a group's sub-groups before its accounts.
void DLG_UserSelect::Fill()
{
    if (!m_database || m_table.isEmpty())
        return;
    QHash<QString, std::vector<TreeRow>> groups;
    QHash<QString, std::vector<TreeRow>> accounts;
    {
        // The block ends this record set's life before the second query is opened on the same
        // connection.
        CAdoRecordSet rs(m_database);
        if (rs.Open(QStringLiteral("select UserID, GroupID, Name from %1 where UserType='0' and length(GroupID)>0 "
                                   "order by CreateTime, UserID")
                        .arg(m_table)))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                TreeRow row;
                rs.GetCollect(0, row.userId);
                rs.GetValueString(1, row.code);
                rs.GetValueString(2, row.text);
                // A group's parent code is its own code without the last character: "abc" hangs
                // under "ab", and "a" under the empty code, which stands for the root. The query
                // leaves out empty codes because such a group would be its own parent and the walk
                // below would not end.
                const QString parent = row.code.chopped(1);
                groups[parent].push_back(std::move(row));
            }
    }
    if (m_includeAccounts) {
        // At the top level the rows without a code count too (a row with an empty code of any
        // kind, an account with none); below it, the accounts of exactly that code.
        const QString login = m_table == QLatin1String("users") ? QStringLiteral("LoginName") : QStringLiteral("''");
        CAdoRecordSet rs(m_database);
        if (rs.Open(QStringLiteral("select UserID, GroupID, Name, %1 from %2 where UserType='1' or GroupID='' "
                                   "order by CreateTime, UserID")
                        .arg(login, m_table)))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                TreeRow row;
                QString name;
                QString loginName;
                rs.GetCollect(0, row.userId);
                rs.GetValueString(1, row.code);
                rs.GetValueString(2, name);
                rs.GetValueString(3, loginName);
                row.text = QStringLiteral("%1 [%2]").arg(name, loginName);
                // The code is copied first because the row, with its code, is moved into the list
                // it selects.
                const QString code = row.code;
                accounts[code].push_back(std::move(row));
            }
    }

    const QIcon groupIcon = books::PickerGroupIcon();
    const QIcon accountIcon = books::ContactRowImages().value(0);   // the person image of the contact rows
    // A stack of nodes whose children are still to be made, each with its group code. A group or
    // account whose parent code is not reached from the root does not appear in the tree.
    std::vector<std::pair<QTreeWidgetItem*, QString>> pending{{m_root, QString()}};
    while (!pending.empty()) {
        auto [parent, code] = pending.back();
        pending.pop_back();
        std::vector<std::pair<QTreeWidgetItem*, QString>> made;
        if (const auto found = groups.constFind(code); found != groups.constEnd())
            for (const TreeRow& row : *found) {
                auto* item = new QTreeWidgetItem(parent, QStringList(row.text));
                item->setIcon(0, groupIcon);
                item->setData(0, Qt::UserRole, row.userId);
                item->setData(0, kImageRole, int(kGroupImage));
                made.emplace_back(item, row.code);
            }
        if (const auto found = accounts.constFind(code); found != accounts.constEnd())
            for (const TreeRow& row : *found) {
                auto* item = new QTreeWidgetItem(parent, QStringList(row.text));
                item->setIcon(0, accountIcon);
                item->setData(0, Qt::UserRole, row.userId);
                item->setData(0, kImageRole, int(kAccountImage));
            }
        // Codes grow by one character a level, so the walk ends.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            pending.push_back(*it);
    }
}

void DLG_UserSelect::accept()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Qt can have a current item that is not selected, so both are tested before the choice
    // counts.
    if (!item || !item->isSelected()) {
        platform::Prompts::MessageBox(this, QStringLiteral("你必须从左边的树状列表中选择一个查询对象!"),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    const int image = item->data(0, kImageRole).toInt();
    QString text = item->text(0);
    // Builds the path from the node upwards and leaves out the root: an account "Li [li]" in group
    // "Sales" gives "Sales\Li [li]". The root itself has no parent, so its own text is the answer.
    for (QTreeWidgetItem* up = item->parent(); up && up != m_root; up = up->parent())
        text = up->text(0) + QLatin1Char('\\') + text;
    m_selectionText = text;
    m_selectionId = item->data(0, Qt::UserRole).toInt();
    m_selectionIsGroup = image == kGroupImage || image == kRootImage;
    // Only real groups are refused in query mode; the root stays a valid answer. The selection
    // members are already set at this point, so they count only once the dialog has been accepted.
    if (m_queryMode && image == kGroupImage) {
        platform::Prompts::MessageBox(this, QStringLiteral("你必须从左边的树状列表中选择一个用户!"),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}

void DLG_UserSelect::Search()
{
    const QString key = m_key->text();
    if (key.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("请输入需要查询的关键字！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_key->setFocus();
        return;
    }
    QTreeWidgetItem* current = m_tree->currentItem();
    // Without a selected node there is no place to continue from, so the search begins again.
    if (!current || !current->isSelected())
        m_searchRestart = true;
    if (m_searchRestart) {
        m_visited.clear();
        m_searchRestart = false;
    }
    // Each call walks from the root and skips nodes already shown, so repeated searches step
    // through the matches in display order. Account texts include the bracketed login name, so
    // that can be found too.
    for (QTreeWidgetItem* item = m_root; item; item = NextInTree(item)) {
        if (!item->text(0).contains(key, Qt::CaseSensitive) || m_visited.contains(item))
            continue;
        m_visited.append(item);
        m_lastFound = item;
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
        return;
    }
    platform::Prompts::MessageBox(this, QStringLiteral("搜索关键字:%1，已到末尾。").arg(key), QStringLiteral("信息"),
                                  platform::MB_ICONINFORMATION);
    // After the end message the next search forgets the visited nodes and finds the first match
    // again.
    m_searchRestart = true;
}

bool DLG_UserSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the key box is swallowed; passed on, it would press the dialog's default
        // button. It also leaves the restart flag alone, so pressing it again moves to the next
        // match, while any other key press restarts the search.
        if (enter && watched == m_key) {
            Search();
            return true;
        }
        m_searchRestart = true;
    }
    return QDialog::eventFilter(watched, event);
}

void DLG_UserSelect::keyPressEvent(QKeyEvent* e)
{
    // The filter is installed on the children only, so keys that reach the dialog itself are
    // handled here in the same way.
    m_searchRestart = true;
    QDialog::keyPressEvent(e);
}
