#pragma once
// The worksheet chooser (dialog 297 "选择导入工作区"): one row per worksheet name of the
// caller's list, in its order; OK or a double click takes the selected row.
#include <QDialog>
#include <QString>
#include <QStringList>

class CReportCtrl;

class DLG_SelSheet : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 297, IDC_LIST = 1571 };
    static constexpr int kRowHeight = 18;

    explicit DLG_SelSheet(QWidget* parent = nullptr);
    // The names to offer (kept by pointer, not owned); read when the dialog is shown.
    void SetSheetNames(const QStringList* names) { m_names = names; }
    // The chosen name after IDOK.
    QString SheetName() const { return m_sheet; }
    CReportCtrl* List() const { return m_list; }

    void OnInitDialog();
    void accept() override;   // "确 定" and a double click
    int exec() override;

private:
    const QStringList* m_names = nullptr;
    QString m_sheet;
    CReportCtrl* m_list = nullptr;
};
