#pragma once
// The group settings dialog: creates a group, changes its properties, adds numbers to it and
// removes numbers from it. Made once, hidden, by the groups page and opened again and again
// with SetGroup and OpenGroup; confirm and cancel only hide it.
#include "foundation/StringSort.h"
#include "platform/WindowMessages.h"
#include "services/groupmsg/ui/GroupDialogs.h"
#include "shell/sendlist/RecipientRecord.h"
#include "transfer/import/ImportRecords.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class CReportCtrl;
class CUserDropTarget;
class DLG_Send_User;
class DLG_GetUser;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class DLG_WLBox_Group_Modify : public QDialog,
                               public groupmsg::IGroupSettingsDialog,
                               public IImportSink,
                               public platform::MessageReceiver {
    Q_OBJECT
public:
    enum : int {
        IDD = 340, IDC_NAME = 1772, IDC_TYPE = 1764, IDC_COUNT = 1774, IDC_OPERATION = 1775, IDC_CREATOR = 1776,
        IDC_TIME = 1777, IDC_MOBILE = 1784, IDC_QQ = 1785, IDC_EMAIL = 1786, IDC_COUNTRY = 1787, IDC_REGION = 1788,
        IDC_CITY = 1789, IDC_PICTURE = 1790, IDC_BROWSE = 1799, IDC_REMARK = 1781, IDC_NUMBERS = 1778, IDC_ADD = 1779,
        IDC_LIST = 1780, IDC_ROWS = 1783, IDC_BOX = 1782
    };
    enum Command : unsigned { ID_ADD_NUMBER = 1344, ID_EDIT = 1345, ID_DELETE = 1346, ID_CLEAR = 1347, ID_IMPORT = 1348, ID_EXPORT = 1349 };
    static constexpr int kDiscussionRows = 99;
    static constexpr int kMaxRows = 100000;
    static constexpr qint64 kPictureBytes = 102400;
    static constexpr qint64 kMinPictureBytes = 11;
    static constexpr int kFieldChars = 63;

    explicit DLG_WLBox_Group_Modify(QWidget* parent = nullptr);
    ~DLG_WLBox_Group_Modify() override;

    int SetGroup(CFWLBox_Group* page, const _ANS_WLBox_Group_SeeData& record, int mode, const WLMemberEntry* entries,
                 int count, const QString& signature) override;
    int OpenGroup() override;
    int OnMemberReply(uint32_t code, QByteArrayView body) override;
    QString PictureText() const override;
    int MemberCount() const override;
    QString MemberName(int row) const override;
    QString MemberNumber(int row) const override;
    bool MemberListChanged() const override { return m_listChanged; }

    // Adds (position < 0) or replaces one member row; invalid, non-mobile and duplicate numbers
    // are skipped.
    void AddMember(const RecipientRecord& recipient, int position);
    _ANS_WLBox_Group_SeeData GetGroup() const { return m_record; }

    // Handlers.
    void OnAddTyped();
    void OnConfirm();
    void OnCommand(unsigned id);
    void OnTypeChanged(int index);
    void OnBrowsePicture();
    // Records dropped on the dialog; 0 when the list does not take them.
    int OnDrop(const QByteArray& userDragData);
    // A drop from another window (WM_USER_DROP with the drop's data).
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    // The context menu as it would open now; null while the list is not editable.
    QMenu* BuildContextMenu();

    // The import wizard's rows (appended like any other member).
    void ImportRecipient(const RecipientRecord& record, int position) override;
    // How the member editor runs (modal unless set); returns the dialog's result.
    void SetEditorRunner(std::function<int(DLG_Send_User&)> run) { m_runEditor = std::move(run); }

    // Where batches of the member upload go (the page's frame unless set).
    void SetSender(std::function<void(uint32_t, QByteArray)> sender) { m_sender = std::move(sender); }

    int Mode() const { return m_mode; }
    bool ListEditable() const { return m_listEditable; }
    CReportCtrl* List() const { return m_list; }
    DLG_GetUser* WaitDialog() const { return m_wait; }
    QString BoxText() const;
    QString RowsText() const;

protected:
    bool event(QEvent* e) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WriteForm();
    void ReadForm();
    void RefreshCount();
    void SetListControls(bool enabled, bool editable);
    void Warn(const QString& text);
    void SendBatch();
    void Upload();
    int TakeDropped(const std::optional<std::vector<RecipientRecord>>& records);
    void EditRow(int row, bool store);
    void AddEdited();
    bool RunEditor(DLG_Send_User& editor);
    void ImportMembers();
    void ExportMembers();
    void DeleteSelected();
    void ClearList();

    CFWLBox_Group* m_page = nullptr;
    _ANS_WLBox_Group_SeeData m_record{};
    int m_mode = 0;
    const WLMemberEntry* m_entries = nullptr;
    int m_entryCount = 0;
    QString m_shortName;
    bool m_listChanged = false;
    bool m_listEditable = false;
    CStringSort m_numbers;
    bool m_uploading = false;
    int m_nextRow = 0;
    int m_removedCount = 0;
    std::function<void(uint32_t, QByteArray)> m_sender;
    std::function<int(DLG_Send_User&)> m_runEditor;

    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_count = nullptr;
    QLineEdit* m_operation = nullptr;
    QLineEdit* m_creator = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_qq = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_country = nullptr;
    QLineEdit* m_region = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_picture = nullptr;
    QPushButton* m_browse = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QLineEdit* m_typed = nullptr;
    QPushButton* m_add = nullptr;
    CReportCtrl* m_list = nullptr;
    QLabel* m_rows = nullptr;
    QGroupBox* m_box = nullptr;
    DLG_GetUser* m_wait = nullptr;
    CUserDropTarget* m_dropTarget = nullptr;
};

namespace groupmsg {
// Registers the makers of the settings dialog, the chat window and the send dialog with the
// groups page.
void RegisterGroupDialogs();
}  // namespace groupmsg
