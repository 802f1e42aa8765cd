/*
 * Shows three modal channel dialogs and leaves the result in the dialog for its caller to collect.
 * Two of them share one group of combo boxes and a force box, built in the constructor and filled
 * from a raw reply when DoModal runs, so the data setters must be called before it. OK turns the
 * control state back into a record: a change request in one dialog, a binding with one character
 * per carrier in the other. The third hands back the number typed into it.
 */
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "shell/postlogin/SessionServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using platform::Prompts;
using groupmsg::kCarriers;

namespace {

// Indexed by carrier, like kCarrierNames and the channel arrays, so the order must stay the same
// in these tables.
constexpr int kComboIds[kCarriers] = {DLG_ChangeTD::IDC_MOBILE, DLG_ChangeTD::IDC_UNICOM, DLG_ChangeTD::IDC_PHS,
                                      DLG_ChangeTD::IDC_TELECOM};
const char16_t* const kCarrierNames[kCarriers] = {u"移动", u"联通", u"小灵通", u"电信"};

// "确 定" / "取 消", or with another text on the OK button.
QDialogButtonBox* OkCancel(QDialog* dialog, const QString& ok = {})
{
    QPushButton* okButton = nullptr;
    QDialogButtonBox* buttons =
        platform::OkCancelButtons(dialog, platform::IDOK, platform::IDCANCEL, Qt::Horizontal, &okButton);
    if (!ok.isEmpty())
        okButton->setText(ok);
    return buttons;
}

}  // namespace

namespace groupmsg {

void ChannelControls::Build(QDialog* dialog)
{
    for (int i = 0; i < kCarriers; ++i) {
        combos[size_t(i)] = new QComboBox(dialog);
        platform::SetControlId(combos[size_t(i)], kComboIds[i]);
        combos[size_t(i)]->setMinimumWidth(220);
    }
    force = new QCheckBox(QStringLiteral("强制走全网通道"), dialog);
    platform::SetControlId(force, DLG_ChangeTD::IDC_FORCE);
}

void ChannelControls::Fill(const ChannelRuns& runs, const std::array<uint16_t, kCarriers>& selected, bool withDefault)
{
    for (int i = 0; i < kCarriers; ++i) {
        QComboBox* combo = combos[size_t(i)];
        // DoModal fills the combos again on a second run, so the old rows have to go first.
        combo->clear();
        if (withDefault)
            combo->addItem(QStringLiteral("默认"), DLG_TDSet_Modify::kDefaultChannel);
        for (const ChannelEntry& entry : runs[size_t(i)])
            combo->addItem(entry.name, int(entry.id));
        // The item data holds the channel ID, so the match is by ID and not by row. An ID missing
        // from the list selects the "默认" row when there is one, and otherwise nothing (-1), which
        // the OnOK methods skip.
        const int index = combo->findData(int(selected[size_t(i)]));
        combo->setCurrentIndex(index >= 0 ? index : (withDefault ? 0 : -1));
    }
}

}  // namespace groupmsg

// ---- DLG_ChangeTD

DLG_ChangeTD::DLG_ChangeTD(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_ChangeTD"));
    setWindowTitle(QStringLiteral("更改通道"));
    m_controls.Build(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < kCarriers; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf16(kCarrierNames[i]), this), i, 0);
        grid->addWidget(m_controls.combos[size_t(i)], i, 1);
    }
    grid->addWidget(m_controls.force, kCarriers, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
}

void DLG_ChangeTD::SetChannelInfo(QByteArrayView reply)
{
    // The dialog keeps its own copy because OnInitDialog reads the channel lists from it later,
    // when the caller's view may be gone.
    m_reply = reply.toByteArray();
    m_info = groupmsg::ChannelInfo::Read(m_reply, 4);
    // Starting equal to the reply keeps Changed() false until OnOK builds a new request.
    m_request = m_info;
}

void DLG_ChangeTD::OnInitDialog()
{
    m_controls.force->setChecked(m_info.force != 0);
    // Hiding the box does not clear it: OnOK still reads its check mark, so the force flag
    // survives a dialog that does not offer it.
    m_controls.force->setVisible(m_info.allNetwork != 0);
    // The lists start behind the fixed block of the same reply. There is no "默认" row here, so an
    // unknown ID leaves its combo empty.
    m_controls.Fill(groupmsg::ReadChannelRuns(m_reply, groupmsg::kChannelBlockBytes, m_info), m_info.ids, false);
}

int DLG_ChangeTD::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_ChangeTD::OnOK()
{
    // Only the operation, the force flag and the four channels travel in a change.
    m_request = groupmsg::ChannelInfo{};
    m_request.operation = 2;
    m_request.force = m_controls.force->isChecked() ? 1 : 0;
    // Begin with the old IDs: a combo without a selection then keeps its carrier's channel and
    // does not count as a change.
    m_request.ids = m_info.ids;
    for (int i = 0; i < kCarriers; ++i) {
        QComboBox* combo = m_controls.combos[size_t(i)];
        if (combo->currentIndex() >= 0)
            m_request.ids[size_t(i)] = uint16_t(combo->currentData().toInt());
    }
    done(QDialog::Accepted);
}

void DLG_ChangeTD::accept()
{
    OnOK();
}

bool DLG_ChangeTD::Changed() const
{
    return m_request.force != m_info.force || m_request.ids != m_info.ids;
}

void DLG_ChangeTD::Register(postlogin::SessionServices& services, QWidget* parent)
{
    // The result is empty when the user cancels or presses OK without changing anything; otherwise
    // it holds the bytes of the change record. The lambda keeps the bare parent pointer, so the
    // parent must outlive the hook.
    services.channelDialog = [parent](QByteArrayView reply) -> std::optional<QByteArray> {
        DLG_ChangeTD dialog(parent);
        dialog.SetChannelInfo(reply);
        if (dialog.DoModal() != platform::IDOK || !dialog.Changed())
            return std::nullopt;
        return dialog.Request().ToBytes();
    };
}

// ---- DLG_TDSet_Modify

DLG_TDSet_Modify::DLG_TDSet_Modify(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_TDSet_Modify"));
    setWindowTitle(QStringLiteral("通道绑定设置"));
    m_binding = platform::ZeroRecord<groupmsg::_ANS_TDSet_Data>();
    // A zeroed block of full size gives OnInitDialog and OnOK something to read even before
    // SetData.
    m_block = QByteArray(groupmsg::kChannelBlockBytes, '\0');
    m_controls.Build(this);
    m_enabled = new QCheckBox(QStringLiteral("启用此通道绑定"), this);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    m_mobile = new QLineEdit(this);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    platform::LimitText(m_mobile, 12);
    m_remark = new QPlainTextEdit(this);
    platform::SetControlId(m_remark, IDC_REMARK);
    m_remark->setFixedHeight(60);
    platform::LimitText(m_remark, 120, QStringLiteral("备注"));
    m_mobileLabel = new QLabel(QStringLiteral("手机号码"), this);
    platform::SetControlId(m_mobileLabel, IDC_MOBILE_LABEL);
    m_remarkLabel = new QLabel(QStringLiteral("备注"), this);
    platform::SetControlId(m_remarkLabel, IDC_REMARK_LABEL);

    auto* grid = new QGridLayout;
    grid->addWidget(m_enabled, 0, 1);
    grid->addWidget(m_mobileLabel, 1, 0);
    grid->addWidget(m_mobile, 1, 1);
    for (int i = 0; i < kCarriers; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf16(kCarrierNames[i]), this), 2 + i, 0);
        grid->addWidget(m_controls.combos[size_t(i)], 2 + i, 1);
    }
    grid->addWidget(m_controls.force, 2 + kCarriers, 1);
    grid->addWidget(m_remarkLabel, 3 + kCarriers, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 3 + kCarriers, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
}

void DLG_TDSet_Modify::SetData(QByteArrayView channelBlock, QByteArrayView entries,
                               const groupmsg::_ANS_TDSet_Data& binding, int count)
{
    // Cut to the block size, then padded with zeros, so a short reply still yields a full block
    // whose absent fields read as 0.
    m_block = channelBlock.first(std::min<qsizetype>(channelBlock.size(), groupmsg::kChannelBlockBytes)).toByteArray();
    m_block.resize(groupmsg::kChannelBlockBytes, '\0');
    m_entries = entries.toByteArray();
    m_binding = binding;
    m_count = count;
}

void DLG_TDSet_Modify::OnInitDialog()
{
    const groupmsg::ChannelInfo info = groupmsg::ChannelInfo::Read(m_block, 4);
    m_enabled->setChecked(m_binding.Status == 1);
    m_mobile->setText(platform::ReadWide(m_binding.Mobile, 32));
    m_remark->setPlainText(platform::ReadWide(m_binding.Remark, 264));
    m_controls.force->setChecked(info.force != 0);
    m_controls.force->setVisible(info.allNetwork != 0);
    const QString tag = platform::ReadWide(m_binding.Tag, 32);
    // Each character of Tag is one carrier's channel ID, stored as its character code. With the
    // tag "0A00" the second combo looks for ID 65, while the others look for 48 ('0'), the "默认"
    // row. Carriers beyond the end of a short tag also get 48.
    std::array<uint16_t, kCarriers> selected{};
    for (int i = 0; i < kCarriers; ++i)
        selected[size_t(i)] = i < tag.size() ? tag[i].unicode() : uint16_t(kDefaultChannel);
    m_controls.Fill(groupmsg::ReadChannelRuns(m_entries, 0, info), selected, true);
    // A batch edit covers several bindings, so the fields for one number and its remark are
    // hidden. OnOK uses the same test to choose between checking the number and asking for
    // confirmation.
    const bool single = m_count <= 1;
    for (QWidget* w : {static_cast<QWidget*>(m_mobile), static_cast<QWidget*>(m_remark),
                       static_cast<QWidget*>(m_mobileLabel), static_cast<QWidget*>(m_remarkLabel)})
        w->setVisible(single);
    adjustSize();
}

int DLG_TDSet_Modify::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

int DLG_TDSet_Modify::OnOK()
{
    const QString number = NormalizeMobile(m_mobile->text());
    if (m_count <= 1) {
        if (!IsValidNumber(number)) {
            Prompts::MessageBox(this, QStringLiteral("手机号码输入有误，请检查！"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
            m_mobile->setFocus();
            return 0;
        }
        // An unchanged number skips the duplicate check, because the binding being edited already
        // holds it. Without a callback from SetNumberCheck no duplicate check is made.
        if (number != platform::ReadWide(m_binding.Mobile, 32) && m_isBound && m_isBound(number)) {
            Prompts::MessageBox(this, QStringLiteral("所输入的手机号码已存在，请检查！"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
            m_mobile->setFocus();
            return 0;
        }
    } else if (Prompts::MessageBox(this, QStringLiteral("本次为批量操作，确定后将会更改%1个号码的通道绑定！").arg(m_count),
                                   QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONEXCLAMATION) !=
               platform::IDYES) {
        // Leaving before done() keeps the dialog open and the binding untouched.
        return 0;
    }
    // Read again from the stored block, because allNetwork decides below whether the force box
    // counts.
    const groupmsg::ChannelInfo info = groupmsg::ChannelInfo::Read(m_block, 4);
    m_binding.Status = m_enabled->isChecked() ? 1 : 0;
    platform::WriteWide(m_binding.Mobile, 32, number);
    platform::WriteWide(m_binding.Remark, 264, m_remark->toPlainText());
    QString tag = QStringLiteral("0000");
    // The first character tells how the force box stood: '2' ticked, '1' not ticked, '0' when the
    // block has allNetwork at 0. So a ticked box gives "2000".
    QString allNetwork = QStringLiteral("0000");
    if (info.allNetwork != 0)
        allNetwork[0] = m_controls.force->isChecked() ? QLatin1Char('2') : QLatin1Char('1');
    for (int i = 0; i < kCarriers; ++i) {
        QComboBox* combo = m_controls.combos[size_t(i)];
        // The reverse of the decoding in OnInitDialog: the ID becomes a character code, so 65 is
        // stored as "A". A combo without a selection leaves '0', the same code as the "默认" row.
        if (combo->currentIndex() >= 0)
            tag[i] = QChar(char16_t(combo->currentData().toInt()));
    }
    platform::WriteWide(m_binding.Tag, 32, tag);
    platform::WriteWide(m_binding.AllNetwork, 32, allNetwork);
    done(QDialog::Accepted);
    return 1;
}

void DLG_TDSet_Modify::accept()
{
    // The base accept() is not called, since it would close the dialog even when OnOK refuses the
    // input; OnOK ends the dialog itself through done().
    OnOK();
}

// ---- DLG_Find_TDSet

DLG_Find_TDSet::DLG_Find_TDSet(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_Find_TDSet"));
    setWindowTitle(QStringLiteral("查找绑定号码"));
    m_number = new QLineEdit(this);
    platform::SetControlId(m_number, IDC_NUMBER);
    platform::LimitText(m_number, 11);
    auto* box = new QGroupBox(QStringLiteral("查找号码"), this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_number);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(OkCancel(this, QStringLiteral("查 找")));
}

void DLG_Find_TDSet::accept()
{
    // Number() returns this copy, so text typed into a cancelled dialog does not reach the caller.
    m_text = m_number->text();
    QDialog::accept();
}
