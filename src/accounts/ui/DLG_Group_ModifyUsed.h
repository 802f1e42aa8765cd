#pragma once
// "批量修改可用量": the SMS and MMS quota given to every account of a group and its sub-groups
// (or of the whole enterprise) in one step. The caller hands it the group, its path and the
// table, shows it modally and, after OK, reads the changed flag and both texts.
#include "shell/groups/GroupRecord.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

class DLG_Group_ModifyUsed : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDC_SMS_QUOTA = 1820,
        IDC_MMS_QUOTA = 1821,
        IDC_NOTE = 1822,
        IDC_PATH = 1052,
        IDC_CREATOR = 1049,
        IDC_CREATED = 1050,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };

    explicit DLG_Group_ModifyUsed(QWidget* parent = nullptr);

    void SetGroup(GroupRecord group, const QString& path, const QString& table);
    bool Changed() const { return m_changed; }
    QString SmsText() const { return m_smsText; }
    QString MmsText() const { return m_mmsText; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

private:
    GroupRecord m_group{};
    QString m_path;
    QString m_table = QStringLiteral("users");
    bool m_changed = false;
    QString m_smsText;
    QString m_mmsText;
    QLineEdit* m_sms = nullptr;
    QLineEdit* m_mms = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLineEdit* m_creator = nullptr;
    QLineEdit* m_created = nullptr;
};
