#pragma once
// The blacklist editor "编辑黑名单" (dialog 306): a number, a remark and the enabled box.
// OK refuses a number that is no valid mobile number once its international prefix is gone.
#include "services/blacklist/BackTable.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class DLG_Back_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 306, IDC_MOBILE = 1613, IDC_REMARK = 1614, IDC_ENABLED = 1615 };

    explicit DLG_Back_Add(QWidget* parent = nullptr);
    void SetRecord(const blacklist::BackRecord& record);
    blacklist::BackRecord GetRecord() const { return m_record; }
    int DoModal() { return platform::RunModal(*this); }

    void accept() override;

private:
    blacklist::BackRecord m_record{};
    QLineEdit* m_mobile;
    QPlainTextEdit* m_remark;
    QCheckBox* m_enabled;
};
