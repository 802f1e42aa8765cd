#pragma once
// A report list of forwarding targets (number, name, mobile) and its editing: add and modify
// through the entry dialog, delete with renumbering, clear, and the pop-up menu of the four.
#include "selfservice/ForwardUserRecord.h"

#include <QString>

#include <vector>

class CReportCtrl;
class QMenu;
class QWidget;

namespace selfservice {

class ForwardUserList {
public:
    // Offsets of the list's commands from its first command id.
    enum : int { CMD_ADD = 0, CMD_MODIFY = 1, CMD_DELETE = 2, CMD_CLEAR = 3 };

    // A list with `columns` and grid lines on `owner`, answering commands firstCommand..+3.
    ForwardUserList(QWidget* owner, int listId, const QString& columns, int firstCommand);

    CReportCtrl* List() const { return m_list; }
    void Fill(const std::vector<ForwardUserRecord>& records);
    // The rows in displayed order, texts cut to 15 characters.
    std::vector<ForwardUserRecord> Records() const;

    // True when `id` was one of the list's commands (and it ran).
    bool OnCommand(int id);
    // The pop-up menu: " 添加号码 ", " 修 改 " and " 删 除 " (greyed without a selected row),
    // a separator, " 清空 ". The caller owns it.
    QMenu* BuildMenu();
    void Add();
    void Modify();   // the selected row
    void Delete();   // the selected row, then the rows renumbered
    void Clear();

private:
    void Renumber();

    QWidget* m_owner;
    CReportCtrl* m_list;
    int m_firstCommand;
};

}  // namespace selfservice
