#pragma once
// The function tree over a local database with the books' tables, its send lists the
// placeholders, its requests recorded instead of sent, and drags run by the test.
#include "groups/GroupTestUtil.h"

#include "foundation/ui/CUserDropTarget.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/sendlist/ui/SendListPlaceholder.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"

#include <QDrag>
#include <QMimeData>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace booktree {

// The subtree below a node, one line per node ("name=UserID"), indented by depth.
inline void Outline(const QTreeWidgetItem* node, int depth, QStringList& lines)
{
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem* child = node->child(i);
        lines << QString(depth, QLatin1Char(' ')) + child->text(0) + QLatin1Char('=')
                     + QString::number(CFuncView::ItemData(child));
        Outline(child, depth + 1, lines);
    }
}

inline QString Outline(const QTreeWidgetItem* node)
{
    QStringList lines;
    if (node)
        Outline(node, 0, lines);
    return lines.join(QLatin1Char('\n'));
}

struct Request {
    uint32_t code;
    QByteArray body;
};

class BookTree : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        sendlist::ClearSendListRegistrations();
    }
    void TearDown() override { SetUserDragLoop({}); }

    void Build(uint32_t rights, int role = 0, int publicRoot = 0, const QString& publicCode = {})
    {
        tree.reset();
        host = std::make_unique<CBaseView>();
        tree = std::make_unique<CFuncView>();
        TreeSession s;
        s.rights = rights;
        s.role = role;
        s.enterpriseId = 100000;
        s.loginName = QStringLiteral("Admin");
        s.database = &books.db;
        s.publicRootUserId = publicRoot;
        s.publicRootName = publicRoot > 0 ? QStringLiteral("总部") : QString();
        s.publicRootCode = publicCode;
        ASSERT_TRUE(tree->Setup(s, host.get(), true));
        tree->SetRequestSender([this](uint32_t code, QByteArray body) {
            requests.push_back({code, std::move(body)});
            return true;
        });
        tree->resize(320, 600);
        tree->show();
        tree->expandAll();
    }

    QTreeWidgetItem* Root(session::Node root) { return tree->NodeItem(root); }
    QTreeWidgetItem* Group(session::Node root, int userId) { return tree->FindNodeByData(Root(root), userId); }
    CSendListPlaceholder* List(int kind) { return dynamic_cast<CSendListPlaceholder*>(tree->SendList(kind)); }

    // Runs the next drag with `loop` in place of the platform's.
    void OnDrag(std::function<Qt::DropAction(QDrag&)> loop) { SetUserDragLoop(std::move(loop)); }

    // Drags the node and drops it on `target` in the tree: one drag-over on each node of
    // `passing` and on the target, then the drop over the target.
    Qt::DropAction DragOnto(QTreeWidgetItem* node, QTreeWidgetItem* target, std::vector<QTreeWidgetItem*> passing = {})
    {
        Qt::DropAction result = Qt::IgnoreAction;
        OnDrag([&](QDrag& drag) {
            CUserDropTarget* drop = tree->DropTarget();
            passing.push_back(target);
            QPoint at;
            for (QTreeWidgetItem* over : passing) {
                tree->scrollToItem(over);
                at = tree->visualItemRect(over).center();
                drop->OnDragOver(tree.get(), drag.mimeData(), Qt::NoModifier, at);
            }
            result = drop->OnDrop(tree.get(), drag.mimeData(), Qt::CopyAction, at) ? Qt::CopyAction : Qt::IgnoreAction;
            return result;
        });
        tree->setCurrentItem(node);
        tree->OnBeginDrag();
        return result;
    }

    grouptest::Books books;
    std::unique_ptr<CBaseView> host;
    std::unique_ptr<CFuncView> tree;
    std::vector<Request> requests;
};

}  // namespace booktree
