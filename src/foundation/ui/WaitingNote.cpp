/*
 * A hidden label that polls two callbacks and shows itself only while records wait and a failure
 * text exists. Update settles text, visibility and timer together: the page calls it first, and
 * the timer repeats it until the count reaches zero. Place then cuts the label's strip from the
 * page's area.
 */
#include "foundation/ui/WaitingNote.h"

#include <QTimer>

#include <utility>

namespace foundation {

WaitingNote::WaitingNote(QWidget* page, QString text, std::function<size_t()> waiting,
                         std::function<QString()> failure, std::function<void()> placed)
    : QLabel(page), m_text(std::move(text)), m_waiting(std::move(waiting)), m_failure(std::move(failure)),
      m_placed(std::move(placed))
{
    setObjectName(QStringLiteral("waitingNote"));
    setWordWrap(true);
    hide();
    m_follow = new QTimer(this);
    m_follow->setInterval(kFollowMs);
    connect(m_follow, &QTimer::timeout, this, &WaitingNote::Update);
}

void WaitingNote::Update()
{
    const size_t waiting = m_waiting();
    const QString failure = waiting > 0 ? m_failure() : QString();
    const bool show = waiting > 0 && !failure.isEmpty();
    // The failure goes in last, so a percent sign inside it is not taken for a placeholder.
    if (show)
        setText(m_text.arg(waiting).arg(failure));
    if (show == isHidden()) {
        setVisible(show);
        if (m_placed)
            m_placed();
    }
    if (waiting == 0)
        m_follow->stop();
    else if (!m_follow->isActive())
        m_follow->start();
}

QRect WaitingNote::Place(QRect area)
{
    if (isHidden())
        return area;
    const int h = heightForWidth(area.width());
    const int noteHeight = h > 0 ? h : sizeHint().height();
    // QRect::bottom() is inclusive: with rows 0 to 99 and a 20-pixel note, the note starts at 80
    // and the list ends at 79.
    setGeometry(area.left(), area.bottom() - noteHeight + 1, area.width(), noteHeight);
    area.setBottom(area.bottom() - noteHeight);
    return area;
}

}  // namespace foundation
