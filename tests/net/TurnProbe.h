#pragma once
// An owner window that paints the way a widget does: a handled packet asks for a repaint with
// a low-priority posted event (as QWidget::update does), and the repaint records how many
// packets were handled since the last one. Packets that all come in one turn of the event loop
// show as one long run without a repaint.
#include "lib/LinkHelpers.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace testlink {

class PaintingOwner : public LinkOwner {
public:
    size_t repaints = 0;
    size_t longestRun = 0;  // packets handled between two repaints, at most

    bool event(QEvent* e) override
    {
        if (e->type() == RepaintType()) {
            m_repaintAsked = false;
            ++repaints;
            m_run = 0;
            return true;
        }
        const size_t before = packets.size();
        const bool handled = LinkOwner::event(e);
        if (packets.size() > before) {
            longestRun = std::max(longestRun, ++m_run);
            if (!m_repaintAsked) {
                m_repaintAsked = true;
                QCoreApplication::postEvent(this, new QEvent(RepaintType()), Qt::LowEventPriority);
            }
        }
        return handled;
    }

private:
    static QEvent::Type RepaintType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool m_repaintAsked = false;
    size_t m_run = 0;
};

}  // namespace testlink
