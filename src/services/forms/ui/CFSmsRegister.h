#pragma once
// The member-registration settings page "短信注册系统" (page 32, for enterprises that receive
// their customers' messages): the automatic answer to a fixed text, its keyword, whether repeat
// senders are left out and the personal-book group senders are recorded into. The settings
// live in the main frame's settings record and take effect from the next login.
#include "shell/session/ui/Page.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CFSmsRegister : public CPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 290, IDC_AUTO_REPLY = 1297, IDC_REPLY_TEXT = 1298, IDC_INTO_GROUP = 1301, IDC_SKIP_REPEATS = 1303,
        IDC_KEYWORD = 1423, IDC_GROUP = 1424, IDC_CHOOSE_GROUP = 1425, IDC_SAVE = 1556, IDC_BOX = 1557
    };
    static constexpr int kReplyChars = 231;
    static constexpr int kKeywordChars = 22;

    explicit CFSmsRegister(QWidget* parent = nullptr);

    // Shows the page and fills it from the main frame's settings, at every showing.
    bool ShowPage(bool reload) override;
    bool HidePage() override;

    // Button "...": the group senders are recorded into.
    void OnChooseGroup();
    // Button "保  存".
    void OnSave();
    QGroupBox* Box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Load();
    void Layout();

    QGroupBox* m_box = nullptr;
    QCheckBox* m_autoReply = nullptr;
    QPlainTextEdit* m_replyText = nullptr;
    QLineEdit* m_keyword = nullptr;
    QCheckBox* m_skipRepeats = nullptr;
    QCheckBox* m_intoGroup = nullptr;
    QLineEdit* m_group = nullptr;
    bool m_initialised = false;
};
