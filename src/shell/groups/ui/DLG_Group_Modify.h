#pragma once
// "用户组信息": the dialog in which a group of a book or of the account table gets its name
// when it is created or renamed. The caller hands it the group record, the path text and the
// table the name check runs on, shows it modally and takes the record back after OK.
#include "shell/groups/GroupRecord.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class CAdoConnection;
class QLabel;
class QLineEdit;

class DLG_Group_Modify : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDC_GROUP_NAME = 1001,
        IDC_GROUP_BZ = 1002,
        IDC_GROUP_PATH = 1003,
        IDC_CREATE_USER = 1004,
        IDC_CREATE_USER_LABEL = 1005,
        IDC_CREATE_TIME = 1006,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    static constexpr int kMaxNameChars = 15;
    static constexpr int kMaxRemarkChars = 49;

    // On the main frame's database connection when none is given.
    explicit DLG_Group_Modify(QWidget* parent = nullptr, CAdoConnection* database = nullptr);
    ~DLG_Group_Modify() override;

    // Before the dialog is shown: the group (a new group carries its own new code), the path
    // text of the group or of its parent, and the table ("users" when empty).
    void SetGroupInfo(const GroupRecord& group, const QString& path, const QString& table);
    // After OK: the record with the name and remark as typed, every other field as given.
    GroupRecord GetGroupInfo() const { return m_group; }
    int DoModal() { return platform::RunModal(*this); }

    // "%04d.%02d.%02d %02d:%02d:%02d"
    static QString TimeText(const SYSTEMTIME& when);

public slots:
    void accept() override;

private:
    void Fill();

    CAdoConnection* m_database;
    GroupRecord m_group{};
    QString m_path;
    QString m_table = QStringLiteral("users");
    QLineEdit* m_name = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_creatorLabel = nullptr;
    QLineEdit* m_creator = nullptr;
    QLineEdit* m_time = nullptr;
};
