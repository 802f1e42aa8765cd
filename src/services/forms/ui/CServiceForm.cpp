/*
 * Provides one form class for four service applications; the spec chosen by the kind supplies the
 * captions, texts, page number and service type. Submitting checks the fields, then the time since
 * the last application, and only then sends the request. The reply does not say which form it
 * answers, so g_pending remembers the sender and the routed handlers look there first. The end of
 * the code registers the factories through which the base view creates these forms and the three
 * other service pages.
 */
#include "services/forms/ui/CServiceForm.h"

#include "platform/ui/TextLimit.h"
#include "services/forms/ui/CFLMRMobile.h"
#include "services/forms/ui/CFSmsRegister.h"
#include "services/forms/ui/CFSmsSP.h"
#include "services/forms/ui/RecordTextEdit.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::Prompts;

namespace {

constexpr size_t kDisplayNameAt = 13;   // in the login reply
constexpr size_t kDisplayNameChars = 58;

// Shared by the forms: the last one to submit is the one awaited. It turns null by itself if that
// form is destroyed.
QPointer<CServiceForm> g_pending;

dispatch::ReplyOwner OwnerOf(forms::FormKind kind)
{
    switch (kind) {
    case forms::FormKind::Query: return dispatch::ReplyOwner::QueryServiceForm;
    case forms::FormKind::Aword: return dispatch::ReplyOwner::AwordServiceForm;
    case forms::FormKind::Register: return dispatch::ReplyOwner::RegisterServiceForm;
    // Bridge has no owner of its own here and leaves the switch for the return below it.
    case forms::FormKind::Bridge: break;
    }
    return dispatch::ReplyOwner::MemberRegistration;
}

// The parent owns the field, so callers need not delete it.
QLineEdit* Edit(QWidget* parent, int id, int maxChars)
{
    auto* e = new QLineEdit(parent);
    platform::SetControlId(e, id);
    platform::LimitText(e, maxChars);
    return e;
}

}  // namespace

CServiceForm::CServiceForm(forms::FormKind kind, QWidget* parent) : CPage(parent), m_spec(forms::Spec(kind))
{
    platform::SetControlId(this, m_spec.templateId);
    setObjectName(QString::fromLatin1(m_spec.className));

    m_box = new QGroupBox(QString::fromUtf16(m_spec.caption), this);
    platform::SetControlId(m_box, IDC_BOX);
    auto* intro = new QPlainTextEdit(QString::fromUtf16(m_spec.introduction), m_box);
    platform::SetControlId(intro, IDC_INTRO);
    intro->setReadOnly(true);
    intro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_link = new QLabel(QStringLiteral("业务介绍网址: %1").arg(forms::ServicePageAddress(m_spec)), m_box);
    platform::SetControlId(m_link, IDC_LINK);
    m_link->setTextFormat(Qt::PlainText);
    m_link->setStyleSheet(QStringLiteral("color: #FF0000;"));
    m_link->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so eventFilter watches it for the mouse release.
    m_link->installEventFilter(this);

    m_name = Edit(m_box, IDC_NAME, forms::kNameChars);
    m_phone = Edit(m_box, IDC_PHONE, forms::kPhoneChars);
    m_mobile = Edit(m_box, IDC_MOBILE, forms::kMobileChars);
    m_email = Edit(m_box, IDC_EMAIL, forms::kEmailChars);
    m_industry = Edit(m_box, IDC_INDUSTRY, forms::kIndustryChars);
    // A line break goes out as two characters.
    m_requirements = forms::MakeRecordTextEdit(m_box, forms::kRequirementChars, QStringLiteral("需求描述"));
    platform::SetControlId(m_requirements, IDC_REQUIREMENTS);
    auto* submit = new QPushButton(QStringLiteral("提 交"), m_box);
    platform::SetControlId(submit, IDC_SUBMIT);
    connect(submit, &QPushButton::clicked, this, &CServiceForm::SubmitServiceApplication);

    // Made without a parent because addLayout below hands it to the column layout, which is the
    // one installed on the box.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("姓名"), m_box), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("联系电话"), m_box), 0, 2);
    grid->addWidget(m_phone, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("手机"), m_box), 1, 0);
    grid->addWidget(m_mobile, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Email"), m_box), 1, 2);
    grid->addWidget(m_email, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf16(m_spec.fieldLabel), m_box), 2, 0);
    grid->addWidget(m_industry, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("需求描述"), m_box), 3, 0, Qt::AlignTop);
    grid->addWidget(m_requirements, 3, 1, 1, 3);
    auto* column = new QVBoxLayout(m_box);
    // The stretches 3 and 2 share spare height between the introduction and the fields; the link
    // and the button take none.
    column->addWidget(intro, 3);
    column->addWidget(m_link);
    column->addLayout(grid, 2);
    column->addWidget(submit, 0, Qt::AlignHCenter);
    m_box->resize(600, 520);

    if (g_pMainFrame) {
        // The fallback for a reply that arrives while no form is awaited. If this form is gone
        // too, the reply is dropped.
        QPointer<CServiceForm> self(this);
        g_pMainFrame->Router().Register(OwnerOf(kind), [self](const dispatch::Reply& reply) {
            // Reply 82 names no form: it belongs to the form that sent the awaited request,
            // whichever page is shown now.
            CServiceForm* target = g_pending ? g_pending.data() : self.data();
            if (target)
                target->OnServerReply(reply);
        });
    }
    // From here on Layout may place the box; resize events before this point are ignored.
    m_initialised = true;
    Layout();
}

CServiceForm::~CServiceForm() = default;

// Null when no application is awaited or the form that sent it has been destroyed.
CServiceForm* CServiceForm::Pending()
{
    return g_pending.data();
}

forms::ApplicationForm CServiceForm::Form() const
{
    // The values are matched to the members of ApplicationForm by position, so their order must
    // follow that type's declaration.
    return {m_name->text(), m_phone->text(), m_mobile->text(), m_email->text(), m_industry->text(),
            forms::RecordText(m_requirements)};
}

void CServiceForm::SetForm(const forms::ApplicationForm& form)
{
    m_name->setText(form.name);
    m_phone->setText(form.phone);
    m_mobile->setText(form.mobile);
    m_email->setText(form.email);
    m_industry->setText(form.industry);
    forms::SetRecordText(m_requirements, form.requirements);
}

// The order of the checks matters: a form refused for its contents returns before the time is
// stamped, so the user can correct it and submit again at once.
void CServiceForm::SubmitServiceApplication()
{
    const forms::ApplicationForm form = Form();
    // An empty text means the form is accepted; otherwise it is the message to show.
    const QString refusal = forms::CheckForm(m_spec, form);
    if (!refusal.isEmpty()) {
        Prompts::MessageBox(this, refusal, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    if (!g_pMainFrame)
        return;
    const uint32_t now = platform::Clock::GetTickCount();
    if (forms::ApplicationTooSoon(g_pMainFrame->m_dwLastFeedback, now)) {
        Prompts::MessageBox(this, QStringLiteral("功能申请的提交时间过于频繁，请稍后再试！"), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
        return;
    }
    // The time is kept in the main frame, so the waiting period is common to the forms. It is
    // stamped before sending, so an application the server later refuses counts as well.
    g_pMainFrame->m_dwLastFeedback = now;
    const QString corpName = platform::ReadWide(g_pMainFrame->m_loginReply.data() + kDisplayNameAt, kDisplayNameChars);
    // The current account is preferred; the login account serves when there is none.
    const _SM_User& account =
        g_pMainFrame->m_pCurrentAccount ? *g_pMainFrame->m_pCurrentAccount : g_pMainFrame->m_loginAccount;
    // Set before sending, so the awaited form is known however soon the reply comes.
    g_pending = this;
    g_pMainFrame->SendRequest(CMD_APPLY_SERVICE,
                              forms::MakeApplication(g_pMainFrame->m_nCorpID, g_pMainFrame->m_nUserID, corpName,
                                                     shell::GetWide(account.UserName), form, m_spec.serviceType));
}

int CServiceForm::OnServerReply(const dispatch::Reply& reply)
{
    if (reply.code != CMD_APPLY_SERVICE)
        return 0;
    // Cleared before a message box opens, so the form no longer counts as awaited while the user
    // reads it. Another form's wait is left alone.
    if (g_pending == this)
        g_pending = nullptr;
    if (forms::ApplicationTaken(reply.body)) {
        Prompts::MessageBox(this, QString::fromUtf16(m_spec.success), QStringLiteral("信息"), platform::MB_ICONINFORMATION);
        // An empty form clears the fields after success; after a failure the entries stay, ready
        // to be submitted again.
        SetForm({});
    } else {
        Prompts::MessageBox(this, QString::fromUtf16(m_spec.failure), QStringLiteral("信息"), platform::MB_ICONWARNING);
    }
    return 1;
}

void CServiceForm::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    Layout();
}

void CServiceForm::Layout()
{
    if (!m_initialised || width() <= 0 || height() <= 0)
        return;
    // The box keeps its size of 600 by 520; only its position follows the page.
    m_box->move(forms::GroupBoxOrigin(size(), m_box->size()));
}

bool CServiceForm::eventFilter(QObject* watched, QEvent* event)
{
    // Releasing any mouse button over the link opens the page. The event is consumed even without
    // a main frame, while others go on to CPage.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease) {
        if (g_pMainFrame)
            g_pMainFrame->OpenWebPage(forms::ServicePageAddress(m_spec));
        return true;
    }
    return CPage::eventFilter(watched, event);
}

namespace forms {

// Only stores factories; a page is built when one is called, with the parent it is given.
void RegisterServiceForms()
{
    CBaseView::RegisterPage(6, [](QWidget* parent) -> CPage* { return new CFSmsSP(parent); });
    CBaseView::RegisterPage(28, [](QWidget* parent) -> CPage* { return new CFLMRMobile(parent); });
    CBaseView::RegisterPage(32, [](QWidget* parent) -> CPage* { return new CFSmsRegister(parent); });
    for (FormKind kind : {FormKind::Query, FormKind::Aword, FormKind::Register, FormKind::Bridge}) {
        // The kind is captured by value because the loop variable is gone by the time the factory
        // runs.
        CBaseView::RegisterPage(Spec(kind).page, [kind](QWidget* parent) -> CPage* { return new CServiceForm(kind, parent); });
    }
}

}  // namespace forms
