#pragma once
// The categories of received messages (table RecvType): main categories and, under the
// selected one, its sub-categories, each added, renamed and deleted at once in the table.
// DLG_TypeSetup_Add edits one name.
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class CAdoConnection;
class CAdoRecordSet;
class CReportCtrl;
class QLineEdit;

class DLG_TypeSetup_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 214, IDC_NAME = 1369, IDOK_BUTTON = 1, IDCANCEL_BUTTON = 2 };
    static constexpr int kNameLimit = 30;
    explicit DLG_TypeSetup_Add(QWidget* parent = nullptr);
    void SetName(const QString& name);
    QString Name() const { return m_name; }
    int DoModal() { return platform::RunModal(*this); }
    void OnOK();

private:
    QLineEdit* m_edit;
    QString m_name;
};

class DLG_TypeSetup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 213, IDC_MAIN_LIST = 1365, IDC_MAIN_ADD = 1367, IDC_MAIN_MODIFY = 1368, IDC_MAIN_DELETE = 1370,
        IDC_SUB_LIST = 1372, IDC_SUB_ADD = 1375, IDC_SUB_MODIFY = 1378, IDC_SUB_DELETE = 1382, IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2
    };
    static inline const QString kColumns = QStringLiteral("序号,50;  类别名称,120;");

    explicit DLG_TypeSetup(QWidget* parent = nullptr);
    ~DLG_TypeSetup() override;
    // The caller's record set; the dialog works on its connection.
    void SetRecordSet(CAdoRecordSet* rs);
    int DoModal();

    CReportCtrl* MainList() const { return m_main; }
    CReportCtrl* SubList() const { return m_sub; }
    int32_t SelectedMain() const { return m_selectedMain; }

    // The commands (the buttons and the double-clicks).
    void OnMainAdd();
    void OnMainModify();
    void OnMainDelete();
    void OnSubAdd();
    void OnSubModify();
    void OnSubDelete();
    void OnMainSelectionChanged();

    // How the name editor is run: the initial name in, the edited name out; false when
    // cancelled. Tests put their own.
    using NameEditor = std::function<bool(QWidget* parent, QString& name)>;
    static void SetNameEditor(NameEditor editor);

protected:
    void done(int r) override;

private:
    void LoadMain();
    void LoadSub(int32_t parent);
    static void Append(CReportCtrl* list, int32_t id, const QString& name);
    bool EditName(QString& name);
    void Modify(CReportCtrl* list);
    void Delete(CReportCtrl* list, bool withSubs);

    CAdoConnection* m_db = nullptr;
    CReportCtrl* m_main;
    CReportCtrl* m_sub;
    int32_t m_selectedMain = -1;
    bool m_closing = false;
};
