#pragma once
// A list of strings kept in ascending ordinal order (UTF-16 code units compared one by one,
// so "A" < "a" and "10" < "9"), every operation under the list's own lock, so one thread may
// fill it while another reads. Add refuses a string already present unless told otherwise.
// Reading the strings back (GetCount, then GetAt for each) is not atomic as a whole: read
// when filling has ended.
//
// The strings sit in short sorted blocks, so adding n strings costs O(n log n) in all, not
// the O(n^2) of one flat sorted array.
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

class CStringSort {
public:
    CStringSort();
    virtual ~CStringSort();
    CStringSort(const CStringSort&) = delete;
    CStringSort& operator=(const CStringSort&) = delete;

    // Inserts text at its sorted place and returns true. When an equal string is present:
    // with allowDuplicates false nothing is inserted and false is returned; with true the
    // text is inserted beside it. False also when memory runs out (the list is unchanged).
    bool Add(const QString& text, bool allowDuplicates = false);
    // Removes one string equal to text; false when there is none.
    bool Remove(const QString& text);
    void RemoveAll();
    int GetCount() const;
    // A copy of the string at index (0-based); empty when index is out of range.
    QString GetAt(int index) const;

private:
    // The first 8 UTF-16 code units of a string, zero-padded, packed most significant first:
    // keys compare like their strings unless they are equal, so most comparisons need no
    // look at the strings themselves.
    struct Key {
        uint64_t high = 0;
        uint64_t low = 0;
    };
    struct Block {
        std::vector<Key> keys;          // parallel to strings
        std::vector<QString> strings;   // sorted, not empty
    };

    static Key MakeKey(const QString& text);
    static int Compare(const Key& aKey, const QString& a, const Key& bKey, const QString& b);
    // The block where text belongs: the last one whose first string is not greater.
    size_t FindBlock(const Key& key, const QString& text) const;
    // The first position in block whose string is not less than text.
    static size_t LowerBound(const Block& block, const Key& key, const QString& text);
    void IndexBlocks() const;

    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;            // in order
    std::vector<Key> m_firstKeys;           // key of each block's first string
    int m_count = 0;
    mutable std::vector<int> m_blockStart;  // index of each block's first string
    mutable bool m_indexed = false;
};
