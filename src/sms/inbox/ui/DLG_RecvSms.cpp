/*
 * Slides a small message window up from the bottom right corner of the primary screen, holds it
 * there and slides it down again. Open creates it, fills it through SetMessage and calls Start;
 * after that OnTimer drives the phases, each of which kills its own timer before arming the next.
 * The phases share m_offset, the distance from the screen's bottom edge up to the window's top,
 * and MoveToOffset turns it into a position. The sink ends in close(), which deletes the object,
 * so a pointer from Open must not be kept beyond that.
 */
#include "sms/inbox/ui/DLG_RecvSms.h"

#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "sms/inbox/ui/InboxArt.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

DLG_RecvSms::DLG_RecvSms(QWidget* page)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // With no Qt parent to own the popup, the page's destroyed signal does the cleaning up. Using
    // this as context drops the connection if the popup goes first.
    if (page)
        connect(page, &QObject::destroyed, this, [this] { delete this; });
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_record = platform::ZeroRecord<inbox::PopupMessageRecord>();
    m_picture = inbox::PopupPicture();
    // The window is two pixels larger than the picture each way: 238 x 118 gives 240 x 120.
    m_width = m_picture.width() + 2;
    m_height = m_picture.height() + 2;
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
}

DLG_RecvSms::~DLG_RecvSms() = default;

void DLG_RecvSms::SetMessage(const inbox::PopupMessageRecord& record, const QString* caption)
{
    m_record = record;
    // A null caption keeps the title set before.
    if (caption)
        m_caption = *caption;
    update();
}

QString DLG_RecvSms::Title() const
{
    return m_caption.isEmpty() ? QStringLiteral("收到新消息") : m_caption;
}

QString DLG_RecvSms::Line(int n) const
{
    switch (n) {
    case 1:
        return PRAVLEN_WIDE(m_record, inbox::PopupMessageRecord, Line1);
    case 2:
        return PRAVLEN_WIDE(m_record, inbox::PopupMessageRecord, Line2);
    case 3:
        return PRAVLEN_WIDE(m_record, inbox::PopupMessageRecord, Line3);
    default:
        return {};
    }
}

void DLG_RecvSms::Start()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_screen = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    m_offset = 0;
    // Parked just past the corner until the first tick, so show() reveals nothing at a default
    // position.
    setGeometry(m_screen.x() + m_screen.width(), m_screen.y() + m_screen.height(), m_width, m_height);
    m_timers->SetTimer(TIMER_RISE, kRiseMs);
}

void DLG_RecvSms::MoveToOffset()
{
    // On a 1920 x 1080 screen at the origin, an offset of 100 puts the 240-wide window at x 1660,
    // y 980.
    setGeometry(m_screen.x() + m_screen.width() - m_width - 20, m_screen.y() + m_screen.height() - m_offset, m_width,
                m_height);
}

void DLG_RecvSms::OnTimer(unsigned id)
{
    switch (id) {
    case TIMER_RISE:
        m_offset += kStep;
        // With a height of 120 the rise ends on tick 34, at offset 170. That tick returns without
        // moving, so the window rests at 165, its lower edge 45 pixels above the screen's bottom.
        if (m_offset >= m_height + 50) {
            m_timers->KillTimer(TIMER_RISE);
            m_timers->SetTimer(TIMER_HOLD, kHoldMs);
            return;
        }
        MoveToOffset();
        break;
    case TIMER_HOLD:
        m_timers->KillTimer(TIMER_HOLD);
        m_timers->SetTimer(TIMER_SINK, kSinkMs);
        break;
    case TIMER_SINK:
        m_offset -= kStep;
        // Must return straight after close(): the popup is finished and is not to be moved again.
        if (m_offset <= 0) {
            m_timers->KillTimer(TIMER_SINK);
            close();
            return;
        }
        MoveToOffset();
        break;
    default:
        break;
    }
}

void DLG_RecvSms::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Both earlier phases have to stop. A live rise timer would add back what the sink takes
        // away, and a hold tick would set the sink to its slower pace.
        m_timers->KillTimer(TIMER_RISE);
        m_timers->KillTimer(TIMER_HOLD);
        m_timers->SetTimer(TIMER_SINK, kClickSinkMs);
    }
    QWidget::mousePressEvent(e);
}

void DLG_RecvSms::paintEvent(QPaintEvent*)
{
    // Painted into the widget's own back buffer, so nothing flickers.
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const int lineHeight = fontMetrics().height();
    // An empty text is skipped, and the width is held at zero or more in case x lies beyond the
    // window.
    const auto text = [&](int x, int y, const QString& t) {
        if (!t.isEmpty())
            p.drawText(QRect(x, y, std::max(0, width() - x), lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
    };
    text(50, 15, Title());
    text(5, 40, Line(1));
    text(5, 60, Line(2));
    text(5, 80, Line(3));
}

DLG_RecvSms* DLG_RecvSms::Open(QWidget* page, const inbox::PopupMessageRecord& record, const QString* caption)
{
    auto* popup = new DLG_RecvSms(page);
    popup->SetMessage(record, caption);
    popup->Start();
    popup->show();
    return popup;
}
