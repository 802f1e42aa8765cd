/*
 * Checks how tagged CAdoVariant values turn into text, numbers, booleans, dates and currency, and
 * how dates and ANSI text are parsed and written. The first two tests walk tables that pair one
 * value with its expected results; the rest assert single cases. The tests share no state and open
 * no database, so they can run in any order. The expected values pin down quirks of sign, rounding
 * and fallback, so changing a converter means checking its rows here first.
 */
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoText.h"

#include "DbTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Sets the type tag apart from the C++ type, for rows where a plain integer would not say which
// tag is meant, such as VT_INT or VT_VOID.
CAdoVariant Tag(uint16_t vt, int64_t v) { return CAdoVariant::FromInteger(vt, v); }

TEST(Convert, ToStringByTypeTag)
{
    // The tag alone picks the format: a float gets four decimals and a double eight, VT_I1 prints
    // unsigned (-1 as 255), unsigned 32-bit values print signed (4294967295 as -1), and VT_VOID
    // prints hex padded to eight places.
    const struct {
        CAdoVariant value;
        const char* text;
    } cases[] = {
        {CAdoVariant(), ""},
        {CAdoVariant(nullptr), ""},
        {CAdoVariant(int16_t(-5)), "-5"},
        {CAdoVariant(int32_t(123456)), "123456"},
        {CAdoVariant(1.5f), "1.5000"},
        {CAdoVariant(2.0), "2.00000000"},
        {CAdoVariant::FromReal(VT_DECIMAL, 3), "3.00000000"},
        {CAdoVariant(COleCurrency(12, 5000)), "12.5"},
        {CAdoVariant(COleCurrency(-3, 0)), "-3"},
        {CAdoVariant(COleDateTime(2012, 5, 1, 8, 30, 0)), "2012-05-01 08:30:00"},
        {CAdoVariant(QStringLiteral("短信 100%")), "短信 100%"},
        {CAdoVariant(true), "TRUE"},
        {CAdoVariant(false), "FALSE"},
        {Tag(VT_I1, -1), "255"},
        {CAdoVariant(uint8_t(200)), "200"},
        {Tag(VT_UI2, 65535), "65535"},
        {CAdoVariant(uint32_t(4294967295u)), "-1"},
        {Tag(VT_INT, -7), "-7"},
        {Tag(VT_UINT, 4294967295LL), "-1"},
        {CAdoVariant(int64_t(4294967297LL)), "4294967297"},   // the whole value
        {Tag(VT_VOID, 0xabc), "     abc"},
        {CAdoVariant(QByteArray("\x01\x02", 2)), "[BLOB]"},
        {CAdoVariant::FromTag(VT_BLOB), "[BLOB]"},
        {CAdoVariant::FromTag(VT_DISPATCH), "UN_KNOW"},
        {CAdoVariant::FromTag(VT_ERROR), "UN_KNOW"},
        {CAdoVariant::FromTag(VT_ARRAY | VT_I4), "UN_KNOW"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToString(c.value), QString::fromUtf8(c.text)) << "tag " << c.value.vt();
}

TEST(Convert, ToNumbers)
{
    // Doubles come out as if 0.5 were added and the fraction dropped: 2.5 gives 3, -1.7 becomes
    // -1.2 and gives -1. Numeric text is cut instead, so "3.5" gives 3, and text too large stops
    // at 2147483647. The short and byte columns stay 0 for tags those converters do not take, even
    // for a small int32 such as 7.
    const struct {
        CAdoVariant value;
        int32_t asLong;
        double asDouble;
        int16_t asShort;
        uint8_t asByte;
    } cases[] = {
        {CAdoVariant(), 0, 0.0, 0, 0},
        {CAdoVariant(nullptr), 0, 0.0, 0, 0},
        {CAdoVariant(true), -1, -1.0, -1, 0},
        {Tag(VT_UI2, 65535), -1, -1.0, -1, 0},
        {CAdoVariant(int32_t(7)), 7, 7.0, 0, 0},
        {CAdoVariant(2.5), 3, 2.5, 0, 0},
        {CAdoVariant(-1.7), -1, -1.7, 0, 0},
        {CAdoVariant(-0.7), 0, -0.7, 0, 0},
        {CAdoVariant(COleCurrency(2, 5000)), 2, 2.5, 0, 0},   // half to even
        {CAdoVariant(COleCurrency(3, 5000)), 4, 3.5, 0, 0},
        {CAdoVariant(QStringLiteral("12abc")), 12, 12.0, 0, 0},
        {CAdoVariant(QStringLiteral(" -7")), -7, -7.0, 0, 0},
        {CAdoVariant(QStringLiteral("abc")), 0, 0.0, 0, 0},
        {CAdoVariant(QStringLiteral("3.5")), 3, 3.5, 0, 0},
        {CAdoVariant(QStringLiteral("99999999999")), 2147483647, 99999999999.0, 0, 0},
        {Tag(VT_I1, -1), 255, 255.0, 255, 255},
        {CAdoVariant(COleDateTime(2012, 5, 1, 0, 0, 0)), 0, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the failing row by its text, since the four checks below share one loop.
        SCOPED_TRACE(VariantToString(c.value).toStdString());
        EXPECT_EQ(VariantToLong(c.value), c.asLong);
        EXPECT_DOUBLE_EQ(VariantToDouble(c.value), c.asDouble);
        EXPECT_EQ(VariantToShort(c.value), c.asShort);
        EXPECT_EQ(VariantToByte(c.value), c.asByte);
    }
    EXPECT_EQ(VariantToShort(CAdoVariant(int16_t(-300))), -300);
    EXPECT_FLOAT_EQ(float(VariantToDouble(CAdoVariant(1.5f))), 1.5f);
}

TEST(Convert, ValuesThatDoNotFitAreErrors)
{
    EXPECT_THROW(VariantToLong(CAdoVariant(COleCurrency(3000000000LL, 0))), CAdoError);
    EXPECT_THROW(VariantToLong(CAdoVariant(1e12)), CAdoError);
    // 4294967297 is 2^32 + 1, so keeping just the low 32 bits would pass it off as 1.
    EXPECT_THROW(VariantToLong(CAdoVariant(int64_t(4294967297LL))), CAdoError);
    EXPECT_EQ(VariantToLong(CAdoVariant(int64_t(-5))), -5);
}

TEST(Convert, BoolDateAndCurrencyOnlyFromTheirOwnTags)
{
    EXPECT_TRUE(VariantToBool(CAdoVariant(true)));
    EXPECT_FALSE(VariantToBool(CAdoVariant(false)));
    // A nonzero integer does not count as true; the tag has to be the boolean one.
    EXPECT_FALSE(VariantToBool(CAdoVariant(int32_t(1))));
    EXPECT_FALSE(VariantToBool(CAdoVariant(int16_t(1))));

    const COleDateTime when(2012, 5, 1, 8, 30, 0);
    EXPECT_EQ(VariantToDateTime(CAdoVariant(when)), when);
    // Even well-formed date text gives a null date here, because this conversion does not parse
    // strings.
    for (const CAdoVariant& v : {CAdoVariant(), CAdoVariant(nullptr), CAdoVariant(QStringLiteral("2012-05-01 08:30:00"))})
        EXPECT_EQ(VariantToDateTime(v).GetStatus(), COleDateTime::null);
    // a date that is not valid is stored as nothing
    EXPECT_EQ(CAdoVariant(COleDateTime::Null()).vt(), VT_EMPTY);
    EXPECT_EQ(CAdoVariant(COleDateTime(2021, 2, 30, 0, 0, 0)).vt(), VT_EMPTY);

    // The raw value counts ten-thousandths: 1 * 10000 + 2 = 10002.
    EXPECT_EQ(VariantToCurrency(CAdoVariant(COleCurrency(1, 2))).Raw(), 10002);
    EXPECT_EQ(VariantToCurrency(CAdoVariant(int32_t(1))).GetStatus(), COleCurrency::null);
}

TEST(Convert, DateTextForms)
{
    EXPECT_EQ(COleDateTime::Parse(QStringLiteral("2024-01-05 09:03:07")), COleDateTime(2024, 1, 5, 9, 3, 7));
    EXPECT_EQ(COleDateTime::Parse(QStringLiteral("2024-1-5")), COleDateTime(2024, 1, 5, 0, 0, 0));
    EXPECT_EQ(COleDateTime::Parse(QStringLiteral("2024/01/05 9:03")), COleDateTime(2024, 1, 5, 9, 3, 0));
    // The fraction of a second is dropped, not rounded.
    EXPECT_EQ(COleDateTime::Parse(QStringLiteral("2024-01-05T09:03:07.250")), COleDateTime(2024, 1, 5, 9, 3, 7));
    // One bad part spoils the whole text: "2024-01-05 x" is invalid although its date is good.
    for (const char* bad : {"", "2024", "2024-13-01", "2024-02-30 00:00:00", "2024-01-05 25:00:00", "abc", "2024-01-05 x"})
        EXPECT_EQ(COleDateTime::Parse(QString::fromLatin1(bad)).GetStatus(), COleDateTime::invalid) << bad;
    // "%%" yields a plain percent sign, so the H after it stays a letter, while the later "%H"
    // becomes the hour 09.
    EXPECT_EQ(COleDateTime(2024, 1, 5, 9, 3, 7).Format("%Y%m%d %%H=%H"), "20240105 %H=09");
}
TEST(Convert, AnsiTextHelpersStayInsideTheirBuffers)
{
    char16_t wide[8];
    EXPECT_EQ(QString::fromUtf16(AnsiToUnicode("\xB6\xCC\xD0\xC5ok", wide, 8)), "短信ok");   // GBK
    // Eight units hold seven characters and the terminator, so "789" is cut off.
    EXPECT_EQ(QString::fromUtf16(AnsiToUnicode("0123456789", wide, 8)), "0123456");
    char narrow[6];
    // Sizes count bytes: two double-byte characters, "o" and the terminator fill all six, leaving
    // no room for "k".
    EXPECT_STREQ(UnicodeToAnsi(u"短信ok", narrow, 6), "\xB6\xCC\xD0\xC5o");
    EXPECT_STREQ(UnicodeToAnsi(u"a短信", narrow, 4), "a\xB6\xCC");     // no half character
    EXPECT_STREQ(UnicodeToAnsi(u"\u0e01x", narrow, 6), "?x");          // not in the code page
    std::vector<char> big(2000, 'a');
    big.back() = 0;
    std::vector<char16_t> out(1024);
    // With no size passed, the helper stops at 1023 characters plus the terminator, so a caller
    // relying on the default must supply at least 1024 units.
    EXPECT_EQ(QString::fromUtf16(AnsiToUnicode(big.data(), out.data())).size(), 1023);
}
}  // namespace
