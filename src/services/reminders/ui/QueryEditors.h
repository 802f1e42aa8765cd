#pragma once
// The editors of the query service's two lists: a query command "编辑短信查询项目" (dialog
// 251) and an authentication entry "编辑短信查询鉴权项目" (dialog 260). Each refuses a key
// (keyword, mobile number) that another row of its page's list already holds.
#include "services/reminders/QueryRecords.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace reminders {
// Whether another row than the one with `ownId` holds `key` (exact comparison).
using DuplicateTest = std::function<bool(const QString& key, int32_t ownId)>;
}

class DLG_Query_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 251, IDC_KEYWORD = 1487, IDC_REPLY = 1488, IDC_REMARK = 1254, IDC_ENABLED = 1489 };

    explicit DLG_Query_Add(QWidget* page = nullptr);
    void SetDuplicateTest(reminders::DuplicateTest test) { m_duplicate = std::move(test); }
    void SetCommand(const reminders::QueryCommandEntry& command);
    const reminders::QueryCommandEntry& GetCommand() const { return m_command; }
    int DoModal() { return platform::RunModal(*this); }
    void accept() override;

private:
    reminders::QueryCommandEntry m_command{};
    reminders::DuplicateTest m_duplicate;
    QLineEdit* m_keyword;
    QLineEdit* m_reply;
    QLineEdit* m_remark;
    QCheckBox* m_enabled;
};

class DLG_QueryFilt_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 260, IDC_NAME = 1497, IDC_MOBILE = 1498, IDC_REMARK = 1499, IDC_ENABLED = 1500,
                 IDC_ALLOW = 1501, IDC_FORBID = 1502 };

    explicit DLG_QueryFilt_Add(QWidget* page = nullptr);
    void SetDuplicateTest(reminders::DuplicateTest test) { m_duplicate = std::move(test); }
    void SetEntry(const reminders::_ANS_QueryFilt_Data& entry);
    const reminders::_ANS_QueryFilt_Data& GetEntry() const { return m_entry; }
    int DoModal() { return platform::RunModal(*this); }
    void accept() override;

private:
    reminders::_ANS_QueryFilt_Data m_entry{};
    reminders::DuplicateTest m_duplicate;
    QLineEdit* m_name;
    QComboBox* m_mobile;
    QLineEdit* m_remark;
    QCheckBox* m_enabled;
    QRadioButton* m_allow;
    QRadioButton* m_forbid;
};
