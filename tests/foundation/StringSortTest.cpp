/*
 * Checks a string list that keeps its entries in the order of their UTF-16 code units.
 * Hand-written lists pin the order, the refusal of duplicates and the range checks; a long random
 * run compares the list with a std::multiset, and two threads fill one list together.
 */
#include "foundation/StringSort.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

namespace {

QStringList Contents(const CStringSort& list)
{
    QStringList all;
    for (int i = 0; i < list.GetCount(); ++i)
        all << list.GetAt(i);
    return all;
}

}  // namespace

TEST(CStringSort, KeepsOrdinalOrderAndRefusesDuplicates)
{
    CStringSort list;
    EXPECT_TRUE(list.Add(QStringLiteral("139")));
    EXPECT_TRUE(list.Add(QStringLiteral("138")));
    EXPECT_FALSE(list.Add(QStringLiteral("139")));
    EXPECT_EQ(Contents(list), (QStringList{QStringLiteral("138"), QStringLiteral("139")}));

    CStringSort order;
    // A text sorts before a longer one that starts with it, and a zero code unit counts as a
    // character: "abcdefgh", then the same with a zero, then "abcdefgha".
    for (const char16_t* s : {u"9", u"10", u"a", u"B", u"", u"\uFF01", u"\U0001F600", u"abcdefgh", u"abcdefgha", u"abcdefg"})
        EXPECT_TRUE(order.Add(QString::fromUtf16(s)));
    EXPECT_TRUE(order.Add(QStringLiteral("abcdefgh") + QChar(0)));
    // Code units compared one by one: the surrogate pair sorts before U+FF01.
    const QStringList expected{QString(), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("B"),
                               QStringLiteral("a"), QStringLiteral("abcdefg"), QStringLiteral("abcdefgh"),
                               QStringLiteral("abcdefgh") + QChar(0), QStringLiteral("abcdefgha"),
                               QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\uFF01")};
    EXPECT_EQ(Contents(order), expected);
}

TEST(CStringSort, OutOfRangeRemoveAndDuplicatesOnRequest)
{
    CStringSort list;
    EXPECT_FALSE(list.Remove(QStringLiteral("x")));   // empty list
    EXPECT_EQ(list.GetAt(0), QString());
    list.Add(QStringLiteral("b"));
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(list.GetAt(-1), QString());
    EXPECT_EQ(list.GetAt(2), QString());
    // The second argument lets a duplicate in; Remove then takes out one copy and leaves the
    // other.
    EXPECT_TRUE(list.Add(QStringLiteral("b"), true));
    EXPECT_EQ(Contents(list), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
    EXPECT_TRUE(list.Remove(QStringLiteral("b")));
    EXPECT_EQ(Contents(list), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(list.Remove(QStringLiteral("c")));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Add(QStringLiteral("a")));
}

TEST(CStringSort, MatchesASortedSetOverManyAddsAndRemoves)
{
    // Enough strings to split and empty many blocks, with numbers that share long prefixes.
    std::mt19937 rng(7);
    // std::u16string also compares code unit by code unit, so the model has the order the list
    // must have.
    std::multiset<std::u16string> model;
    CStringSort list;
    for (int step = 0; step < 40000; ++step) {
        // Only 3000 different texts over 40000 steps, so adds often meet a present key and removes
        // often find one.
        const QString s = QStringLiteral("1380013%1").arg(rng() % 3000);
        const std::u16string key(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
        switch (rng() % 4) {
        case 0:
        case 1: {
            const bool present = model.count(key) > 0;
            ASSERT_EQ(list.Add(s), !present) << step;
            if (!present)
                model.insert(key);
            break;
        }
        case 2:
            ASSERT_TRUE(list.Add(s, true));
            model.insert(key);
            break;
        default: {
            // Erasing by iterator drops a single copy, as Remove does; erasing by key would drop
            // them all.
            const auto it = model.find(key);
            ASSERT_EQ(list.Remove(s), it != model.end()) << step;
            if (it != model.end())
                model.erase(it);
        }
        }
        // The full comparison is slow, so it runs at intervals and after the last step.
        if (step % 5000 == 0 || step == 39999) {
            ASSERT_EQ(list.GetCount(), int(model.size()));
            int i = 0;
            for (const std::u16string& m : model)
                ASSERT_EQ(list.GetAt(i++), QString::fromStdU16String(m)) << step;
        }
    }
}

TEST(CStringSort, FilledFromTwoThreads)
{
    CStringSort list;
    // 7919 shares no factor with 10000, so a thread repeats no number. The two starts, 5000 apart,
    // would meet only at steps 5000 apart, which 5000 steps never reach: 10000 different numbers
    // in total.
    auto fill = [&list](int from) {
        for (int i = 0; i < 5000; ++i)
            list.Add(QString::number(13800000000LL + (from + i * 7919) % 10000));
    };
    std::thread a(fill, 0), b(fill, 5000);
    a.join();
    b.join();
    EXPECT_EQ(list.GetCount(), 10000);
    for (int i = 1; i < list.GetCount(); ++i)
        ASSERT_LT(list.GetAt(i - 1), list.GetAt(i));
}
