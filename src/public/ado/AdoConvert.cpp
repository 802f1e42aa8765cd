/*
 * Builds variants from dates, amounts and raw numbers, compares them, and converts them to text,
 * numbers, flags, dates and amounts. The tag m_vt decides which value member counts, so the
 * constructors and factories set the two together and the conversions look at the tag before they
 * read a value. Integers are cut to the width of their tag only when read. VariantToLong throws
 * CAdoError for numbers outside 32 bits, while a tag that a conversion does not handle gives a
 * neutral result such as 0, false or a null date.
 */
#include "public/ado/AdoConvert.h"

#include "platform/CodePage.h"

#include <cmath>
#include <limits>

// Only a valid date sets the tag and value; with any other status the variant keeps its default
// members, unlike a null amount, which becomes VT_NULL.
CAdoVariant::CAdoVariant(const COleDateTime& v)
{
    if (v.GetStatus() == COleDateTime::valid) {
        m_vt = VT_DATE;
        m_date = v;
    }
}

CAdoVariant::CAdoVariant(const COleCurrency& v)
{
    switch (v.GetStatus()) {
    case COleCurrency::valid:
        m_vt = VT_CY;
        // The raw amount is an integer in ten-thousandths, which is why the numeric conversions
        // divide by 10000: 12.5 is held as 125000.
        m_int = v.Raw();
        break;
    case COleCurrency::null:
        m_vt = VT_NULL;
        break;
    default:
        m_vt = VT_ERROR;
        break;
    }
}

// Neither the tag nor the range is checked. A VT_UI1 made with 300 keeps 300 and is read as 44 by
// Low8, yet it compares unequal to a VT_UI1 made with 44.
CAdoVariant CAdoVariant::FromInteger(uint16_t vt, int64_t value)
{
    CAdoVariant v;
    v.m_vt = vt;
    v.m_int = value;
    return v;
}

CAdoVariant CAdoVariant::FromReal(uint16_t vt, double value)
{
    CAdoVariant v;
    v.m_vt = vt;
    // Rounding to float on entry makes equal VT_R4 values compare equal however they were made,
    // since operator== compares the stored doubles.
    v.m_real = vt == VT_R4 ? double(float(value)) : value;
    return v;
}

CAdoVariant CAdoVariant::FromTag(uint16_t vt)
{
    CAdoVariant v;
    v.m_vt = vt;
    return v;
}

// Compares without converting: a VT_I4 of 5 differs from a VT_I8 of 5. Two nulls are equal here,
// unlike in SQL.
bool CAdoVariant::operator==(const CAdoVariant& other) const
{
    if (m_vt != other.m_vt)
        return false;
    switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL:
        return m_real == other.m_real;
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
        return m_text == other.m_text;
    case VT_DATE:
        return m_date == other.m_date;
    case VT_ARRAY | VT_UI1:
        return m_bytes == other.m_bytes;
    // Integers, booleans and amounts all live in m_int; a new tag that keeps its value in another
    // member needs its own case above.
    default:
        return m_int == other.m_int;
    }
}

namespace {

// Keeps the low 32 bits and reads them as signed, without a range check: 4294967295 becomes -1.
int32_t Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int16_t Low16(int64_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// The result is unsigned, so a stored -1 comes back as 255.
uint8_t Low8(int64_t v)
{
    return static_cast<uint8_t>(static_cast<uint64_t>(v));
}

// Round half to even into 32 bits, as the platform's conversion of amounts and decimals does.
int32_t RoundToInt32(double v)
{
    // NaN must be caught here: both range comparisons below are false for it, and casting it to an
    // integer is undefined.
    if (!std::isfinite(v))
        throw CAdoError(QStringLiteral("Type mismatch."));
    const double r = std::nearbyint(v);   // default rounding mode: to nearest, ties to even
    // The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5 rounds to
    // 2147483648 and throws.
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        throw CAdoError(QStringLiteral("Overflow."));
    return static_cast<int32_t>(r);
}

// wcstol rules: leading blanks, an optional sign, decimal digits up to the first other
// character; 0 without digits; the 32-bit limit on overflow.
int32_t TextToLong(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    bool overflow = false;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        value = value * 10 + (text[i].unicode() - '0');
        // Holding the value at 2147483648 keeps the 64-bit sum from overflowing on long digit
        // strings. The limit is one above the maximum because "-2147483648" is valid; the same
        // digits without a minus give 2147483647.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            overflow = true;
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
        }
        ++i;
    }
    if (negative) {
        value = -value;
        if (value < std::numeric_limits<int32_t>::min())
            overflow = true;
    } else if (value > std::numeric_limits<int32_t>::max()) {
        overflow = true;
    }
    if (overflow)
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// atof rules on the text in the ANSI code page: leading blanks, the longest prefix that reads
// as a decimal number (sign, digits, point, digits, exponent); 0.0 without one.
double TextToDouble(const QString& text)
{
    const QByteArray bytes = platform::ToAnsi(text);
    int i = 0;
    const int n = int(bytes.size());
    while (i < n && (bytes[i] == ' ' || (bytes[i] >= 9 && bytes[i] <= 13)))
        ++i;
    const int start = i;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count, so ".5" and "5." pass while "-" and "." give 0.0.
    if (!digits)
        return 0.0;
    int end = i;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        int j = i + 1;
        if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        int expDigits = 0;
        while (j < n && bytes[j] >= '0' && bytes[j] <= '9') {
            ++j;
            ++expDigits;
        }
        // The exponent belongs to the number only when it has digits: "3e+" reads as 3, "2e3" as
        // 2000.
        if (expDigits)
            end = j;
    }
    QByteArray number = bytes.mid(start, end - start);
    if (number.endsWith('.'))
        number.chop(1);
    // Brings a bare point into plain form, with the zero placed after any sign: "-.5" becomes
    // "-0.5".
    if (number.startsWith('.') || number.startsWith("-.") || number.startsWith("+."))
        number.insert(number.indexOf('.'), '0');
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0.0;
}

}  // namespace

QString VariantToString(const CAdoVariant& value)
{
    const uint16_t vt = value.vt();
    if (vt == (VT_ARRAY | VT_UI1))
        return QStringLiteral("[BLOB]");
    if (vt > (VT_ARRAY | VT_UI1))
        return QStringLiteral("UN_KNOW");
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return QString();
    case VT_I2:
        return QString::number(Low16(value.Integer()));
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return QString::number(Low32(value.Integer()));
    case VT_R4:
        // The decimals are fixed, so 1.5 gives "1.5000" here and "1.50000000" as VT_R8.
        return QString::asprintf("%.4f", double(float(value.Real())));
    case VT_R8:
    case VT_DECIMAL:
        return QString::asprintf("%.8f", value.Real());
    case VT_CY:
        return value.Currency().ToText();
    case VT_DATE:
        return value.Date().ToDbText();
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
        return value.Text();
    case VT_BOOL:
        return value.Integer() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VT_I1:
    case VT_UI1:
        return QString::number(Low8(value.Integer()));
    case VT_UI2:
        return QString::number(static_cast<uint16_t>(Low16(value.Integer())));
    case VT_I8:
        // The whole 64-bit value: this layer produces VT_I8 only for integers beyond 32 bits.
        return QString::number(value.Integer());
    case VT_UI8:
        return QString::number(static_cast<uint64_t>(value.Integer()));
    case VT_VOID:
        return QString::asprintf("%8x", static_cast<unsigned>(Low32(value.Integer())));
    case VT_BLOB:
    case VT_BLOB_OBJECT:
        return QStringLiteral("[BLOB]");
    default:
        return QStringLiteral("UN_KNOW");
    }
}

// Text never throws here, as TextToLong stops at the limits; reals, amounts, decimals and 64-bit
// integers out of range do. Null, empty and date variants give 0, which a caller cannot tell from
// a real zero.
int32_t VariantToLong(const CAdoVariant& value)
{
    switch (value.vt()) {
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return Low16(value.Integer());
    case VT_I4:
    case VT_UI4:
    case VT_INT:
        return Low32(value.Integer());
    case VT_R4:
    case VT_R8: {
        // Adding a half and truncating takes 2.5 to 3, whereas an amount of 2.5 goes through
        // RoundToInt32 and gives 2.
        const double v = value.Real() + 0.5;
        if (!std::isfinite(v) || v <= double(std::numeric_limits<int32_t>::min()) - 1.0
            || v >= double(std::numeric_limits<int32_t>::max()) + 1.0)
            throw CAdoError(QStringLiteral("Overflow."));
        return static_cast<int32_t>(v);   // truncation toward zero
    }
    case VT_CY:
        return RoundToInt32(double(value.Integer()) / 10000.0);
    case VT_DECIMAL:
        return RoundToInt32(value.Real());
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
        return TextToLong(value.Text());
    case VT_I1:
    case VT_UI1:
        return Low8(value.Integer());
    // A VT_UI8 is held in a signed member, so values from 2^63 up appear negative and need the
    // extra test; otherwise the largest one would come back as -1.
    case VT_I8:
    case VT_UI8:
        // Integers beyond 32 bits do not fit; those within come back as they are.
        if (value.Integer() < std::numeric_limits<int32_t>::min() || value.Integer() > std::numeric_limits<int32_t>::max()
            || (value.vt() == VT_UI8 && value.Integer() < 0))
            throw CAdoError(QStringLiteral("Overflow."));
        return static_cast<int32_t>(value.Integer());
    default:
        return 0;
    }
}

double VariantToDouble(const CAdoVariant& value)
{
    switch (value.vt()) {
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return Low16(value.Integer());
    case VT_I4:
    case VT_UI4:
    case VT_INT:
        return Low32(value.Integer());
    case VT_R4:
        return double(float(value.Real()));
    case VT_R8:
    case VT_DECIMAL:
        return value.Real();
    case VT_CY:
        return double(value.Integer()) / 10000.0;
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
        return TextToDouble(value.Text());
    case VT_I1:
    case VT_UI1:
        return Low8(value.Integer());
    case VT_I8:
        // A double is exact for integers only up to 2^53, so larger keys or counters may lose
        // their last digits.
        return double(value.Integer());
    case VT_UI8:
        return double(static_cast<uint64_t>(value.Integer()));
    default:
        return 0.0;
    }
}

// Wider integers are not narrowed: a VT_I4 of 5 gives 0, not 5.
int16_t VariantToShort(const CAdoVariant& value)
{
    switch (value.vt()) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return Low16(value.Integer());
    case VT_I1:
    case VT_UI1:
        return Low8(value.Integer());
    default:
        return 0;
    }
}

uint8_t VariantToByte(const CAdoVariant& value)
{
    if (value.vt() == VT_I1 || value.vt() == VT_UI1)
        return Low8(value.Integer());
    return 0;
}

// Needs the VT_BOOL tag; an integer 1 or the text "TRUE" gives false. Any non-zero low word counts
// as true, so both 1 and -1 do.
bool VariantToBool(const CAdoVariant& value)
{
    return value.vt() == VT_BOOL && Low16(value.Integer()) != 0;
}

COleDateTime VariantToDateTime(const CAdoVariant& value)
{
    if (value.vt() == VT_DATE)
        return value.Date();
    return COleDateTime::Null();
}

// Does not convert numbers or text: a VT_R8 of 12.5 gives a null amount, so callers must check the
// status before they calculate with it.
COleCurrency VariantToCurrency(const CAdoVariant& value)
{
    if (value.vt() == VT_CY)
        return value.Currency();
    return COleCurrency::Null();
}
