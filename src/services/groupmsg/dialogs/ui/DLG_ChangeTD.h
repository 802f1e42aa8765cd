#pragma once
// The channel dialogs: the enterprise's channel per carrier (DLG_ChangeTD, from the main
// frame's "通道设置"), one channel binding or a batch of them (DLG_TDSet_Modify), and the
// number to look for among the bindings (DLG_Find_TDSet). None of them sends anything.
#include "services/groupmsg/dialogs/ChannelRecords.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace postlogin {
struct SessionServices;
}

namespace groupmsg {
// The four carrier combo boxes and the force box both channel dialogs show.
struct ChannelControls {
    std::array<QComboBox*, kCarriers> combos{};
    QCheckBox* force = nullptr;
    void Build(QDialog* dialog);
    // Fills each combo (with "默认" first when asked) and selects the given IDs.
    void Fill(const ChannelRuns& runs, const std::array<uint16_t, kCarriers>& selected, bool withDefault);
};
}  // namespace groupmsg

class DLG_ChangeTD : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 298, IDC_MOBILE = 1572, IDC_UNICOM = 1573, IDC_PHS = 1574, IDC_FORCE = 1575, IDC_TELECOM = 1576 };

    explicit DLG_ChangeTD(QWidget* parent = nullptr);

    // The body of reply 147 (copied); before DoModal.
    void SetChannelInfo(QByteArrayView reply);
    void OnInitDialog();
    int DoModal();
    void OnOK();
    // The change record after IDOK.
    const groupmsg::ChannelInfo& Request() const { return m_request; }
    // Whether the force flag or a channel differs from the reply's.
    bool Changed() const;

    QComboBox* Combo(int carrier) const { return m_controls.combos[size_t(carrier)]; }
    QCheckBox* ForceBox() const { return m_controls.force; }

    // Fills the main frame's reply-147 hook: the dialog on a query reply, the change record
    // when the user changed something.
    static void Register(postlogin::SessionServices& services, QWidget* parent);

protected:
    void accept() override;

private:
    QByteArray m_reply;
    groupmsg::ChannelInfo m_info;
    groupmsg::ChannelInfo m_request;
    groupmsg::ChannelControls m_controls;
};

class DLG_TDSet_Modify : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 310, IDC_ENABLED = 1617, IDC_REMARK = 1618, IDC_MOBILE = 1619, IDC_MOBILE_LABEL = 1703,
        IDC_REMARK_LABEL = 1704
    };
    static constexpr int kDefaultChannel = 48;   // '0'

    explicit DLG_TDSet_Modify(QWidget* parent = nullptr);

    // The first 298 bytes of reply 147 and the channel lists behind them, the binding and the
    // number of bindings the edit applies to.
    void SetData(QByteArrayView channelBlock, QByteArrayView entries, const groupmsg::_ANS_TDSet_Data& binding,
                 int count);
    // Whether the page already has a binding with this number.
    void SetNumberCheck(std::function<bool(const QString&)> isNumberBound) { m_isBound = std::move(isNumberBound); }
    void OnInitDialog();
    int DoModal();
    // 1 when the binding was written and the dialog ended with IDOK.
    int OnOK();
    groupmsg::_ANS_TDSet_Data GetBinding() const { return m_binding; }

    QComboBox* Combo(int carrier) const { return m_controls.combos[size_t(carrier)]; }
    QCheckBox* ForceBox() const { return m_controls.force; }
    QCheckBox* EnabledBox() const { return m_enabled; }
    QLineEdit* MobileEdit() const { return m_mobile; }
    QPlainTextEdit* RemarkEdit() const { return m_remark; }

protected:
    void accept() override;

private:
    QByteArray m_block;
    QByteArray m_entries;
    groupmsg::_ANS_TDSet_Data m_binding{};
    int m_count = 0;
    std::function<bool(const QString&)> m_isBound;
    groupmsg::ChannelControls m_controls;
    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_mobile = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QLabel* m_mobileLabel = nullptr;
    QLabel* m_remarkLabel = nullptr;
};

class DLG_Find_TDSet : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 327, IDC_NUMBER = 1702 };
    explicit DLG_Find_TDSet(QWidget* parent = nullptr);
    QString Number() const { return m_text; }
    QLineEdit* NumberEdit() const { return m_number; }
    void accept() override;   // "查 找"

private:
    QLineEdit* m_number = nullptr;
    QString m_text;
};
