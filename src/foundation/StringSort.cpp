/*
 * Keeps strings sorted in two levels: FindBlock picks a block by binary search over the blocks'
 * first strings, and LowerBound then finds the place inside it. Add and Remove both take that
 * path. m_blocks and m_firstKeys must keep the same length and matching entries, so a change to
 * one goes with a change to the other under m_mutex. Access by number uses m_blockStart, which
 * GetAt rebuilds when a change has cleared m_indexed. The private helpers take no lock and rely on
 * the caller holding it.
 */
#include "foundation/StringSort.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

// A block is split in two when it is full.
constexpr size_t kMaxBlock = 128;

std::u16string_view View(const QString& s)
{
    // The view shares the string's buffer, so it is valid only while that string is alive and
    // unmodified.
    return {reinterpret_cast<const char16_t*>(s.constData()), size_t(s.size())};
}

// Room for one more element, grown geometrically, so that inserting cannot fail afterwards.
template <typename T>
void ReserveOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(16, 2 * v.size()));
}

}  // namespace

CStringSort::CStringSort() = default;

CStringSort::~CStringSort()
{
    RemoveAll();
}

CStringSort::Key CStringSort::MakeKey(const QString& text)
{
    // Units 0 to 3 fill high and units 4 to 7 fill low, from the top 16 bits down: "AB" gives high
    // 0x0041004200000000 and low 0. Zero padding sorts a shorter string before its longer
    // continuations.
    const std::u16string_view s = View(text);
    Key key;
    for (size_t i = 0; i < 8 && i < s.size(); ++i) {
        uint64_t& part = i < 4 ? key.high : key.low;
        part |= uint64_t(s[i]) << (48 - 16 * (i % 4));
    }
    return key;
}

int CStringSort::Compare(const Key& aKey, const QString& a, const Key& bKey, const QString& b)
{
    if (aKey.high != bKey.high)
        return aKey.high < bKey.high ? -1 : 1;
    if (aKey.low != bKey.low)
        return aKey.low < bKey.low ? -1 : 1;
    // Equal keys do not mean equal strings: the texts may differ after the eighth unit, or one may
    // end where the other holds a U+0000.
    return View(a).compare(View(b));
}

size_t CStringSort::FindBlock(const Key& key, const QString& text) const
{
    // First block whose first string is greater than text, then one back.
    size_t low = 0, high = m_blocks.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (Compare(key, text, m_firstKeys[mid], m_blocks[mid].strings.front()) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    // low is 0 when text sorts before everything; it then belongs at the front of block 0. The
    // list must not be empty, since callers index m_blocks with the result.
    return low == 0 ? 0 : low - 1;
}

size_t CStringSort::LowerBound(const Block& block, const Key& key, const QString& text)
{
    size_t low = 0, high = block.keys.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (Compare(block.keys[mid], block.strings[mid], key, text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool CStringSort::Add(const QString& text, bool allowDuplicates)
{
    std::lock_guard lock(m_mutex);
    try {
        const Key key = MakeKey(text);
        if (m_blocks.empty()) {
            Block block;
            block.keys.reserve(kMaxBlock);
            block.strings.reserve(kMaxBlock);
            block.keys.push_back(key);
            block.strings.push_back(text);
            // Both reservations come before the first push_back, so a failed allocation cannot
            // leave one vector longer than the other.
            m_firstKeys.reserve(16);
            m_blocks.reserve(16);
            m_blocks.push_back(std::move(block));
            m_firstKeys.push_back(key);
        } else {
            const size_t b = FindBlock(key, text);
            const size_t offset = LowerBound(m_blocks[b], key, text);
            {
                // Looking in this one block is enough: when its first string is less than text, so
                // are all strings in earlier blocks, and when it equals text, offset is 0 and the
                // match is found there.
                const Block& block = m_blocks[b];
                if (!allowDuplicates && offset < block.keys.size()
                    && Compare(key, text, block.keys[offset], block.strings[offset]) == 0)
                    return false;
            }
            Block* target = &m_blocks[b];
            size_t at = offset;
            if (target->keys.size() == kMaxBlock) {
                // Split the full block in two halves. Everything that can fail comes first,
                // so that running out of memory leaves the list as it was.
                ReserveOneMore(m_blocks);
                ReserveOneMore(m_firstKeys);
                Block upper;
                upper.keys.reserve(kMaxBlock);
                upper.strings.reserve(kMaxBlock);
                // Taken only after ReserveOneMore, which may move the blocks to new storage. For
                // the same reason target is set again below.
                Block& lower = m_blocks[b];
                constexpr size_t half = kMaxBlock / 2;
                upper.keys.assign(lower.keys.begin() + half, lower.keys.end());
                std::move(lower.strings.begin() + half, lower.strings.end(), std::back_inserter(upper.strings));
                lower.keys.resize(half);      // both keep their capacity
                lower.strings.resize(half);
                m_blocks.insert(m_blocks.begin() + ptrdiff_t(b + 1), std::move(upper));
                m_firstKeys.insert(m_firstKeys.begin() + ptrdiff_t(b + 1), m_blocks[b + 1].keys.front());
                // With half at 64, offset 70 becomes place 6 in the upper block. Offset 64 itself
                // goes to the end of the lower block, so the upper block's first key stays right.
                if (offset > half) {
                    target = &m_blocks[b + 1];
                    at = offset - half;
                } else {
                    target = &m_blocks[b];
                }
            }
            // The block has room (capacity kMaxBlock): these inserts allocate nothing.
            target->keys.insert(target->keys.begin() + ptrdiff_t(at), key);
            target->strings.insert(target->strings.begin() + ptrdiff_t(at), text);
            if (at == 0)
                m_firstKeys[size_t(target - m_blocks.data())] = key;
        }
        ++m_count;
        m_indexed = false;
        return true;
    } catch (const std::bad_alloc&) {
        // The caller gets the same false as for a refused duplicate.
        return false;
    }
}

bool CStringSort::Remove(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (m_blocks.empty())
        return false;
    const Key key = MakeKey(text);
    const size_t b = FindBlock(key, text);
    Block& block = m_blocks[b];
    const size_t at = LowerBound(block, key, text);
    if (at == block.keys.size() || Compare(key, text, block.keys[at], block.strings[at]) != 0)
        return false;
    block.keys.erase(block.keys.begin() + ptrdiff_t(at));
    block.strings.erase(block.strings.begin() + ptrdiff_t(at));
    // An empty block has to go at once, because FindBlock reads the first string of each block it
    // probes. The erase also ends the use of the reference block.
    if (block.keys.empty()) {
        m_blocks.erase(m_blocks.begin() + ptrdiff_t(b));
        m_firstKeys.erase(m_firstKeys.begin() + ptrdiff_t(b));
    } else if (at == 0) {
        m_firstKeys[b] = block.keys.front();
    }
    --m_count;
    m_indexed = false;
    return true;
}

void CStringSort::RemoveAll()
{
    std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_firstKeys.clear();
    m_blockStart.clear();
    m_count = 0;
    m_indexed = false;
}

int CStringSort::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

void CStringSort::IndexBlocks() const
{
    m_blockStart.resize(m_blocks.size());
    int start = 0;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        m_blockStart[i] = start;
        start += int(m_blocks[i].strings.size());
    }
    m_indexed = true;
}

QString CStringSort::GetAt(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= m_count)
        return {};
    if (!m_indexed) {
        try {
            // If this runs out of memory, m_indexed stays false and the next call tries again.
            IndexBlocks();
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    // The first start greater than index lies one past the wanted block. With starts 0, 64, 129,
    // index 70 finds 129, steps back to block 1 and reads its string 6. The first start is 0, so
    // there is a block to step back to.
    const auto next = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), index);
    const size_t b = size_t(next - m_blockStart.begin()) - 1;
    return m_blocks[b].strings[size_t(index - m_blockStart[b])];
}
