#pragma once
// "选择查询的用户": picks one node of the group tree of users, gaddress or paddress (and, when
// asked, the accounts under each group). Answers with the node's text path and its row's
// UserID, -1 for the root.
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QList>
#include <QString>

class CAdoConnection;
class CMainFrame;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class DLG_UserSelect : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 169, IDC_TREE = 1207, IDC_KEY = 1817, IDC_SEARCH = 1797, IDOK_BUTTON = 1, IDCANCEL_BUTTON = 2 };
    enum : int { kGroupImage = 0, kSelectedGroupImage = 1, kRootImage = 2, kAccountImage = 3 };
    static constexpr int kKeyLimit = 32;

    explicit DLG_UserSelect(QWidget* parent = nullptr);
    ~DLG_UserSelect() override;

    // Before DoModal. The table is "Users", "gaddress" or "paddress" (in any case); any other
    // name leaves the tree with its root only.
    void Init(CMainFrame* frame, const QString& table, const QString& rootText, int includeAccounts);
    void Init(CAdoConnection* database, const QString& table, const QString& rootText, int includeAccounts);
    void SetQueryMode(int mode);
    // After IDOK: the chosen node's text path into `text`; the row's UserID, -1 for the root.
    int GetSelection(QString& text) const;
    bool SelectionIsGroup() const { return m_selectionIsGroup; }
    int DoModal() { return platform::RunModal(*this); }

    QTreeWidget* Tree() const { return m_tree; }
    // Fills the tree (done when the dialog opens).
    void Load();
    // The search of button 1797 and of Enter in the key box.
    void Search();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill();

    CAdoConnection* m_database = nullptr;
    QString m_table;
    QString m_rootText = QStringLiteral("所有人员");
    int m_includeAccounts = 1;
    int m_queryMode = 0;
    QString m_selectionText = m_rootText;
    int m_selectionId = -1;
    bool m_selectionIsGroup = false;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QLineEdit* m_key = nullptr;
    QList<QTreeWidgetItem*> m_visited;
    bool m_searchRestart = true;
    QTreeWidgetItem* m_lastFound = nullptr;
    bool m_loaded = false;
};
