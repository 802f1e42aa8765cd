/*
 * Provides the number-region lookup dialog and the registration functions that plug the small
 * services into the application. The lookup runs in two halves: OnOK sends a request through the
 * function given to the constructor, and the answer comes back later through the session's
 * regionResult hook, which calls SetResult on the open dialog. RegisterSmallPages installs page
 * factories and entry dialogs, while RegisterSmallDialogs needs a session's services and the main
 * frame.
 */
#include "services/small/ui/SmallPages.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "services/forms/ui/CFLMRMobile.h"
#include "services/small/LotteryLog.h"
#include "services/small/ui/CFCJLog.h"
#include "services/small/ui/CFPay.h"
#include "services/small/ui/DLG_Commend.h"
#include "services/small/ui/DLG_LMRMobile_Add.h"
#include "services/small/ui/DLG_Setup_VMTK.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/SessionServices.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// ---- DLG_HDQuery

DLG_HDQuery::DLG_HDQuery(std::function<bool(uint32_t, QByteArray)> send, QWidget* parent)
    : QDialog(parent), m_send(std::move(send))
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("手机号段归属地查询(仅供参考)"));
    setFixedSize(300, 178);
    auto* inputGroup = new QGroupBox(QStringLiteral("手机号码"), this);
    inputGroup->setGeometry(10, 8, 280, 56);
    m_input = new QLineEdit(inputGroup);
    platform::SetControlId(m_input, IDC_INPUT);
    platform::LimitText(m_input, small::kRegionInputChars);
    m_input->setGeometry(12, 22, 256, 24);
    auto* resultGroup = new QGroupBox(QStringLiteral("归属地区(仅供参考)"), this);
    resultGroup->setGeometry(10, 70, 280, 56);
    m_result = new QLineEdit(resultGroup);
    platform::SetControlId(m_result, IDC_RESULT);
    m_result->setReadOnly(true);
    m_result->setGeometry(12, 22, 256, 24);
    auto* ok = new QPushButton(QStringLiteral("查 询"), this);
    platform::SetControlId(ok, 1);
    ok->setGeometry(84, 136, 100, 30);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, 2);
    cancel->setGeometry(190, 136, 100, 30);
    connect(ok, &QPushButton::clicked, this, &DLG_HDQuery::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DLG_HDQuery::SetResult(const QString& text)
{
    m_result->setText(text);
}

// Sends the query and leaves the dialog open for the answer. Six characters are refused, while
// seven are enough.
void DLG_HDQuery::OnOK()
{
    const QString text = m_input->text();
    if (text.size() < 7) {
        platform::Prompts::MessageBox(this, QStringLiteral("输入的手机号段长度过短，最少要7位！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_input->setFocus();
        return;
    }
    // Clears the previous answer first, so an old region is not shown beside a new number while
    // the reply is pending.
    m_result->clear();
    // An empty function is allowed and sends nothing; the result field then stays blank.
    if (m_send)
        m_send(CMD_LOOKUP_REGION, small::MakeRegionRequest(text));
}

namespace small {

void RegisterSmallPages()
{
    CBaseView::RegisterPage(13, [](QWidget* parent) -> CPage* { return new CFCJLog(parent); });
    CBaseView::RegisterPage(33, [](QWidget* parent) -> CPage* { return new CFPay(parent); });
    // The record is passed by reference and overwritten only after acceptance, so cancelling
    // returns false with the caller's data unchanged. A view-only call maps to mode 1, which shows
    // the links and locks the fields.
    CFLMRMobile::SetEntryDialog([](QWidget* parent, forms::LmrMobileRecord& record, bool viewOnly) {
        DLG_LMRMobile_Add dialog(parent);
        dialog.SetRecord(record, viewOnly ? 1 : 0);
        if (platform::RunModal(dialog) != QDialog::Accepted)
            return false;
        record = dialog.Record();
        return true;
    });
    RegisterBusMessage();
}

void RegisterSmallDialogs(postlogin::SessionServices& services, CMainFrame* frame)
{
    DLG_Commend::Register(services, frame);
    // The hooks can outlive the main frame, so they hold a guarded pointer. Once the frame is
    // gone, a lookup returns false without sending.
    QPointer<CMainFrame> owner(frame);
    services.makeRegionDialog = [owner](QWidget* parent) -> QDialog* {
        return new DLG_HDQuery([owner](uint32_t code, QByteArray body) { return owner && owner->SendRequest(code, std::move(body)); },
                               parent);
    };
    // The hook receives a plain QDialog, so the cast filters it: null or another kind of dialog is
    // ignored.
    services.regionResult = [](QDialog* dialog, const QString& region) {
        if (auto* lookup = qobject_cast<DLG_HDQuery*>(dialog))
            lookup->SetResult(region);
    };
}

}  // namespace small
