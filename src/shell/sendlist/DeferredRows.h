#pragma once
// The rows a send list's run passed over because an earlier request of theirs still awaits its
// answer (the server may have taken those messages), kept by their ItemIDs. At the end of the
// list they are taken up: a row whose answer came meanwhile is done, a row whose request is
// still awaited waits on, and a row whose request timed out unanswered is submitted again.
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

namespace sendlist {

class DeferredRows {
public:
    void Clear()
    {
        m_items.clear();
        m_answered.clear();
    }
    void Defer(int32_t itemId) { m_items.push_back(itemId); }
    // The late answer for the item came.
    void Answered(int32_t itemId) { m_answered.insert(itemId); }
    bool IsEmpty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    // Goes through the items in their order while `room()`: items in `awaited` stay, items
    // answered meanwhile are dropped, the others go to `take`, which returns false to end the
    // pass at once (the run stopped).
    bool TakeUp(const QSet<int32_t>& awaited, const std::function<bool()>& room,
                const std::function<bool(int32_t itemId)>& take)
    {
        std::vector<int32_t> waiting;
        size_t at = 0;
        for (; at < m_items.size() && room(); ++at) {
            const int32_t item = m_items[at];
            if (awaited.contains(item))
                waiting.push_back(item);
            else if (!m_answered.contains(item) && !take(item))
                return false;
        }
        waiting.insert(waiting.end(), m_items.begin() + std::ptrdiff_t(at), m_items.end());
        m_items = std::move(waiting);
        return true;
    }
    // The ItemIDs as a list the batch builder appends to.
    std::vector<int32_t>* Items() { return &m_items; }

private:
    std::vector<int32_t> m_items;
    QSet<int32_t> m_answered;
};

}  // namespace sendlist
