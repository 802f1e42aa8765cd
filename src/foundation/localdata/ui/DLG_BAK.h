#pragma once
// The description of a manual SMS-log backup (dialog 273, "备份"): shows how many rows the
// backup will take and asks for a description of at most 15 characters, which may not be
// empty. The caller sets the count before DoModal and reads Description() after IDOK.
#include <QDialog>
#include <QString>

class QLineEdit;

class DLG_BAK : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 273;
    static constexpr int IDC_DESCRIPTION = 1531;
    static constexpr int IDC_COUNT = 1532;
    static constexpr int kDescriptionChars = 15;
    static constexpr int kCountChars = 16;

    explicit DLG_BAK(QWidget* parent = nullptr);
    ~DLG_BAK() override;

    void SetRecordCount(int count) { m_nCount = count; }
    int DoModal();
    const QString& Description() const { return m_strDescription; }

    // The 确 定 button: an empty description is refused and the dialog stays open.
    void OnOK();

private:
    void OnInitDialog();

    int m_nCount = 0;
    QString m_strCount;
    QString m_strDescription;
    QLineEdit* m_count = nullptr;
    QLineEdit* m_description = nullptr;
};
