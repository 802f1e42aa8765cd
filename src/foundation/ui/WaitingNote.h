#pragma once
// The note a page shows under its list while records the platform handed over wait for the
// local store: how many wait and why the store refuses them. Once shown it follows the store by
// itself, twice a second, until nothing waits or the store takes them.
#include <QLabel>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>

class QTimer;

namespace foundation {

class WaitingNote : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFollowMs = 500;
    // `text` takes the count of records waiting as %1 and the store's last failure (empty while
    // it has none) as %2; `placed` lays the page out again when the note shows or hides.
    WaitingNote(QWidget* page, QString text, std::function<size_t()> waiting, std::function<QString()> failure,
                std::function<void()> placed);

    // Reads the state again; called by the page whenever what waits changes.
    void Update();
    // Puts the note (when shown) at the bottom of `area` and returns the part left for the list.
    QRect Place(QRect area);

private:
    QString m_text;
    std::function<size_t()> m_waiting;
    std::function<QString()> m_failure;
    std::function<void()> m_placed;
    QTimer* m_follow = nullptr;
};

}  // namespace foundation
