/*
 * Runs a modal progress box whose end is decided by whoever feeds it. DoModal resets the display,
 * marks the dialog as running and blocks in its own event loop; handlers dispatched there call
 * SetProgress, and a full count arms a short timer whose tick accepts the dialog. m_running gates
 * SetProgress, Restart, Finish and Fail, so calls made outside a run change nothing.
 */
#include "shell/login/ui/DLG_GetUser.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kDefaultCaption = QStringLiteral("正在取服务器资料...");
}

DLG_GetUser::DLG_GetUser(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("正在取服务器资料"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));

    m_progress = new QProgressBar(this);
    platform::SetControlId(m_progress, IDC_PROGRESS);
    m_progress->setMinimumWidth(260);

    m_counter = new QLabel(QStringLiteral("0/0"), this);
    platform::SetControlId(m_counter, IDC_COUNTER);
    m_counter->setAlignment(Qt::AlignCenter);

    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(m_cancel, platform::IDCANCEL);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(m_progress);
    right->addWidget(m_counter);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    Initialise();
}

DLG_GetUser::~DLG_GetUser() = default;

void DLG_GetUser::SetTitle(const QString& title)
{
    m_title = title.left(kTitleChars);
}

void DLG_GetUser::ShowCounter(bool totalUnknown)
{
    m_showCounter = true;
    m_totalUnknown = totalUnknown;
}

void DLG_GetUser::Initialise()
{
    m_completing = false;
    if (m_totalUnknown) {
        m_progress->setRange(0, 0);
        m_counter->setText(QStringLiteral("0/?"));
    } else {
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_counter->setText(QStringLiteral("0/0"));
    }
    m_counter->setVisible(m_showCounter);
    if (m_showCounter)
        emit CounterShown(m_counter->text());
    setWindowTitle(m_title.isEmpty() ? kDefaultCaption : m_title);
}

int DLG_GetUser::DoModal()
{
    // SetTitle and ShowCounter only store their values; they reach the widgets here, so they are
    // to be called before the run starts.
    Initialise();
    m_timers->KillAll();
    m_running = true;
    const int result = platform::RunModal(*this);
    m_running = false;
    m_completing = false;
    m_timers->KillAll();
    // Fail() ends the dialog with a result code of its own, which has to be told apart here; any
    // other result but Accepted counts as a cancel.
    if (result == platform::IDABORT)
        return platform::IDABORT;
    return result == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_GetUser::Restart()
{
    if (!m_running)
        return;
    // A close timer already armed by a full count would otherwise accept the dialog while the
    // request is being sent again.
    m_timers->KillTimer(kCloseTimer);
    Initialise();
}

void DLG_GetUser::Fail()
{
    if (!m_running)
        return;
    m_timers->KillTimer(kCloseTimer);
    done(platform::IDABORT);
}

void DLG_GetUser::Finish()
{
    if (!m_running)
        return;
    m_timers->KillTimer(kCloseTimer);
    accept();
}

int DLG_GetUser::SetProgress(int total, int done)
{
    if (!m_running)
        return 0;
    // The bar shows the true proportion for any total, not only the low 16 bits of it; a total
    // not known yet, that something is under way.
    if (total == kUnknownTotal) {
        // An empty range makes the bar a busy indicator without a proportion.
        m_progress->setRange(0, 0);
    } else if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(std::clamp(done, 0, total));
    } else {
        // A total of zero or less has no proportion to show, so the bar is drawn full. With total
        // 0 and done 0 the test below also holds, and the dialog closes as completed.
        m_progress->setRange(0, 1);
        m_progress->setValue(1);
    }
    if (m_showCounter) {
        m_counter->setText(total == kUnknownTotal ? QStringLiteral("%1/?").arg(done)
                                                  : QStringLiteral("%1/%2").arg(done).arg(total));
        emit CounterShown(m_counter->text());
    }
    // An unknown total passes through this test too: it is such a large number that ordinary
    // counts stay below it and the dialog remains open.
    if (done >= total) {
        m_completing = true;
        m_timers->SetTimer(kCloseTimer, kCloseDelayMs);
    }
    return 1;
}

void DLG_GetUser::OnTimer(unsigned id)
{
    if (id != kCloseTimer)
        return;
    m_timers->KillTimer(kCloseTimer);
    if (m_running)
        accept();
}
