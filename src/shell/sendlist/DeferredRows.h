#pragma once
// The rows a send list's run passed over because an earlier request of theirs still awaits its
// answer (the server may have taken those messages). At the end of the list they are taken up:
// a row whose answer came meanwhile is done, a row whose request is still awaited waits on, and
// a row whose request timed out unanswered is submitted again.
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

namespace sendlist {

class DeferredRows {
public:
    void Clear()
    {
        m_rows.clear();
        m_answered.clear();
    }
    void Defer(int row) { m_rows.push_back(row); }
    // The late answer for the item came.
    void Answered(int32_t itemId) { m_answered.insert(itemId); }
    bool IsEmpty() const { return m_rows.empty(); }
    size_t Size() const { return m_rows.size(); }
    // Goes through the rows in their order while `room()`: rows whose item is in `awaited`
    // stay, rows answered meanwhile are dropped, the others go to `take`, which returns false to
    // end the pass at once (the run stopped).
    bool TakeUp(const QSet<int32_t>& awaited, const std::function<int32_t(int row)>& itemOf,
                const std::function<bool()>& room, const std::function<bool(int row)>& take)
    {
        std::vector<int> waiting;
        size_t at = 0;
        for (; at < m_rows.size() && room(); ++at) {
            const int row = m_rows[at];
            const int32_t item = itemOf(row);
            if (awaited.contains(item))
                waiting.push_back(row);
            else if (!m_answered.contains(item) && !take(row))
                return false;
        }
        waiting.insert(waiting.end(), m_rows.begin() + std::ptrdiff_t(at), m_rows.end());
        m_rows = std::move(waiting);
        return true;
    }
    // The rows as a list the batch builder appends to.
    std::vector<int>* Rows() { return &m_rows; }

private:
    std::vector<int> m_rows;
    QSet<int32_t> m_answered;
};

}  // namespace sendlist
