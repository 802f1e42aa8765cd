#pragma once
// "系统设置  (需要重新启动程序才生效)": the local settings of auxiliary reception (receiving and
// answering SMS through a phone or GSM modem on a serial port) and of the member-registration
// answers. Edits a copy of the whole settings record and hands it back after OK.
#include "foundation/ConnectionSettings.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class DLG_SYSSetup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 195,
        IDC_RECEIVE = 1291,
        IDC_PHONE_TYPE = 1292,
        IDC_PORT = 1293,
        IDC_BAUD = 1294,
        IDC_DELETE_ON_RECEIVE = 1295,
        IDC_CLEAR_EVERY = 1296,
        IDC_AUTO_REPLY = 1297,
        IDC_REPLY_TEXT = 1298,
        IDC_READ_AND_CLEAR = 1299,
        IDC_AUTO_RECORD = 1301,
        IDC_SKIP_DUPLICATES = 1303,
        IDC_TRIGGER = 1423,
        IDC_GROUP_NAME = 1424,
        IDC_CHOOSE_GROUP = 1425,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    static constexpr int kReplyChars = 231;
    static constexpr int kTriggerChars = 22;
    static constexpr int kClearEveryChars = 2;
    static constexpr int kPortCount = 64;

    // Opens the group picker of the personal book; true with the chosen group's name, false
    // when nothing was chosen. The book pages install it; without one the button does nothing.
    using GroupChooser = std::function<bool(QWidget* parent, QString* groupName)>;
    static void SetGroupChooser(GroupChooser chooser);

    explicit DLG_SYSSetup(QWidget* parent = nullptr);
    ~DLG_SYSSetup() override;

    void SetSettings(ConnectionSettings settings);
    void GetSettings(ConnectionSettings* settings) const { *settings = m_settings; }
    int DoModal() { return platform::RunModal(*this); }

    void OnPhoneTypeChanged();
    void UpdateInfraredItem();
    void OnChooseGroup();

public slots:
    void accept() override;

private:
    void Fill();

    ConnectionSettings m_settings{};
    QCheckBox* m_receive = nullptr;
    QComboBox* m_phoneType = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QCheckBox* m_readAndClear = nullptr;
    QCheckBox* m_deleteOnReceive = nullptr;
    QLineEdit* m_clearEvery = nullptr;
    QCheckBox* m_autoReply = nullptr;
    QPlainTextEdit* m_replyText = nullptr;
    QLineEdit* m_trigger = nullptr;
    QCheckBox* m_skipDuplicates = nullptr;
    QCheckBox* m_autoRecord = nullptr;
    QLineEdit* m_groupName = nullptr;
};
