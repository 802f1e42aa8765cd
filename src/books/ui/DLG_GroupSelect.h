#pragma once
// "选择用户组": picks a group of the personal book as the place where contacts the client
// records by itself are saved. Answers with the chosen group's name only.
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class CAdoConnection;
class CMainFrame;
class QTreeWidget;
class QTreeWidgetItem;

class DLG_GroupSelect : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 231, IDC_TREE = 1207, IDC_ICON = 151, IDOK_BUTTON = 1, IDCANCEL_BUTTON = 2 };
    static inline const QString kNoSelectionText = QStringLiteral("你必须从左边的树状列表中选择一个查询对象!");
    static inline const QString kRootText = QStringLiteral("你不能选择根目录做为保存组!");

    explicit DLG_GroupSelect(QWidget* parent = nullptr);
    ~DLG_GroupSelect() override;

    // Takes the frame's database connection; the tree is filled from it when the dialog opens.
    void SetMainFrame(CMainFrame* frame);
    // The connection to read (in place of a frame's).
    void SetDatabase(CAdoConnection* database) { m_database = database; }
    // After IDOK: the chosen group's name into `name`; true.
    bool GetGroupName(QString& name) const;
    int DoModal() { return platform::RunModal(*this); }

    QTreeWidget* Tree() const { return m_tree; }
    // Fills the tree (done when the dialog opens).
    void FillTree();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    CAdoConnection* m_database = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QString m_name = QStringLiteral("私人通讯录");
    bool m_filled = false;
};
