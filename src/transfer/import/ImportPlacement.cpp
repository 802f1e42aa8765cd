/*
 * Turns the cells of one imported line or sheet row into the fixed-size record of its target and
 * decides whether that row is kept. A text line enters through PlaceTextLine, which clears the
 * row, cuts and cleans the cells and hands the mapped ones to PlaceField; a sheet reader calls
 * Clear and PlaceField itself. PlaceField picks a table by KindOfTarget, and RowCounts is asked
 * after the last cell. The state lives in the caller's ImportRow, so Clear, PlaceField and
 * RowCounts must get the same target, in that order.
 */
#include "transfer/import/ImportPlacement.h"

#include "foundation/ReportSort.h"
#include "foundation/TextHelpers.h"
#include "shell/WideField.h"

#include <algorithm>
#include <cstring>

namespace import {

namespace {

// For the number-file record the limits passed in are one below the array size (31 for Mobile[32],
// 519 for Msg[520]), which leaves a unit for the terminating zero. Keep limit and array in step
// when a field changes size.
template <size_t N>
void PutText(char16_t (&field)[N], const QString& text, int limit)
{
    static_assert(N > 0);
    shell::SetWide(field, QStringView(text).left(limit));
}

// The first unit decides. This works because Clear zeroes the record: a field that no cell reached
// reads as empty.
template <size_t N>
bool Empty(const char16_t (&field)[N])
{
    return field[0] == 0;
}

// The length is tested first so that at(1) stays in range: "13" passes, "110" fails on its second
// digit and a lone "1" on its length.
bool BeginsWithMobilePrefix(QStringView number)
{
    return number.size() >= 2 && number.at(0) == u'1' && number.at(1) >= u'2' && number.at(1) <= u'9';
}

// A date that could not be read leaves the field as it was, zero after Clear, so a bad date does
// not cost the row.
void PutDate(SYSTEMTIME& field, const std::optional<SYSTEMTIME>& date)
{
    if (date)
        field = *date;
}

void PlaceAddress(_PAddress& r, int target, int id, const QString& cell, const ImportOptions& o)
{
    const bool full = target == IMPORT_PERSONAL_BOOK || target == IMPORT_QUEUE || target == IMPORT_PUBLIC_BOOK;
    // Tested ahead of the target so that all six address targets take a mobile number; for the
    // white list it is the one field placed.
    if (id == 7) {
        PutText(r.Mobile, NumberRule(cell, 31, o.zeroPrefix), 31);
        return;
    }
    // Here id 13 fills Tel, which the books and the queue take from id 8, and BZ is cut to 63
    // instead of 159. The return keeps other ids out of the general table below.
    if (target == IMPORT_BLACKLIST) {
        if (id == 12)
            PutText(r.BZ, cell, 63);
        else if (id == 13)
            PutText(r.Tel, cell, 31);
        return;
    }
    if (target == IMPORT_CHANNEL_BINDING && id == 12) {
        PutText(r.BZ, cell, 159);
        return;
    }
    if (!full)
        return;
    switch (id) {
    case 0: PutText(r.Name, cell, 23); break;
    case 1: PutText(r.NickName, cell, 23); break;
    case 2: PutText(r.Sex, cell, o.workbook ? 1 : 7); break;
    case 3: PutDate(r.Birthday, BirthdayRule(cell, o.birthdayFromId)); break;
    case 4: PutText(r.Ltd, cell, 49); break;
    case 5: PutText(r.Job, cell, 31); break;
    case 6: PutText(r.Addr, cell, 49); break;
    case 8: PutText(r.Tel, cell, 31); break;
    case 9: PutText(r.Fax, cell, 31); break;
    case 10: PutText(r.Email, cell, 63); break;
    case 11: PutText(r.QQ, cell, 31); break;
    case 12: PutText(r.BZ, cell, 159); break;
    default: break;
    }
}

void PlaceRecipient(RecipientRecord& r, int target, int id, const QString& cell, const ImportOptions& o)
{
    switch (id) {
    case 0: PutText(r.Name, cell, 23); break;
    case 1:
        if (target == IMPORT_SMS_LIST)
            PutText(r.NickName, cell, 23);
        break;
    // For MMS lists and group members a number that does not begin with 12 to 19 becomes empty,
    // and RowCounts then drops the row; SMS and fax lists keep such a number.
    case 7:
        if (target == IMPORT_MMS_LIST || target == IMPORT_GROUP_MEMBERS)
            PutText(r.Mobile, MobileRule(cell, 23), 23);
        else
            PutText(r.Mobile, NumberRule(cell, 23, o.zeroPrefix), 23);
        break;
    case 12:
        if (target == IMPORT_SMS_LIST)
            PutText(r.BZ, cell, 1023);
        break;
    default: break;
    }
}

// Ids have their own meaning here: 7 is LXR and 8 the mobile number. Mobile numbers are stored
// without NumberRule, so zeroPrefix has no effect on this target.
void PlaceCarOwner(CAddressRecord& r, int id, const QString& cell, const ImportOptions& o)
{
    switch (id) {
    case 0: PutText(r.Name, cell, 49); break;
    case 1: PutText(r.CarNum, cell, 15); break;
    case 2: PutText(r.CarType, cell, 31); break;
    case 3: PutText(r.FDJNum, cell, 31); break;
    case 4: PutText(r.DPNum, cell, 31); break;
    case 5: PutDate(r.BuyDate, DateRule(cell)); break;
    case 6: PutDate(r.BXDate, DateRule(cell)); break;
    case 7: PutText(r.LXR, cell, 31); break;
    case 8: PutText(r.Mobile, cell, 31); break;
    case 9: PutText(r.Tel, cell, 31); break;
    case 10: PutText(r.Addr, cell, 49); break;
    case 11: PutText(r.Postcode, cell, 9); break;
    case 12: PutText(r.Corp, cell, 49); break;
    case 13: PutDate(r.Birthday, BirthdayRule(cell, o.birthdayFromId)); break;
    case 14: PutText(r.LXR2, cell, 31); break;
    case 15: PutText(r.Mobile2, cell, 31); break;
    case 16: PutText(r.Tel2, cell, 31); break;
    case 17: PutText(r.Addr2, cell, 49); break;
    case 18: PutText(r.Postcode2, cell, 9); break;
    case 19: PutText(r.Corp2, cell, 49); break;
    case 20: PutDate(r.Birthday2, BirthdayRule(cell, o.birthdayFromId)); break;
    case 21: PutText(r.BZ, cell, 255); break;
    default: break;
    }
}

// Tel is id 7 and Mobile id 8, the reverse of the address table. As with car owners, the number is
// not normalised and zeroPrefix is not applied.
void PlaceMember(SAddressRecord& r, int id, const QString& cell, const ImportOptions& o)
{
    switch (id) {
    case 0: PutText(r.BH, cell, 15); break;
    case 1: PutText(r.Name, cell, 31); break;
    case 2: PutText(r.NickName, cell, 31); break;
    case 3: PutText(r.Sex, cell, 7); break;
    case 4: PutDate(r.Birthday, BirthdayRule(cell, o.birthdayFromId)); break;
    case 5: PutDate(r.InDate, DateRule(cell)); break;
    case 6: PutDate(r.OutDate, DateRule(cell)); break;
    case 7: PutText(r.Tel, cell, 31); break;
    case 8: PutText(r.Mobile, cell, 15); break;
    case 9: PutText(r.Email, cell, 47); break;
    case 10: PutText(r.Addr, cell, 47); break;
    case 11: PutText(r.YWY, cell, 23); break;
    case 12: PutText(r.Price, cell, 15); break;
    case 13: PutText(r.BZ, cell, 127); break;
    default: break;
    }
}

// The normalised number is written back before it is tested, so the record handed on carries
// exactly the text that was judged.
template <size_t N>
bool NormalizedNumberIsValid(char16_t (&field)[N])
{
    shell::SetWide(field, NormalizeMobile(shell::GetWide(field)));
    return IsValidNumber(shell::GetWide(field));
}

}  // namespace

// A target outside the list, such as the -1 a RunSettings starts with, gives None: Clear and
// PlaceField then do nothing and RowCounts rejects the row.
RecordKind KindOfTarget(int target)
{
    switch (target) {
    case IMPORT_PERSONAL_BOOK:
    case IMPORT_QUEUE:
    case IMPORT_PUBLIC_BOOK:
    case IMPORT_BLACKLIST:
    case IMPORT_CHANNEL_BINDING:
    case IMPORT_WHITE_LIST:
        return RecordKind::Address;
    case IMPORT_SMS_LIST:
    case IMPORT_FAX_LIST:
    case IMPORT_MMS_LIST:
    case IMPORT_GROUP_MEMBERS:
        return RecordKind::Recipient;
    case IMPORT_CAR_OWNER_BOOK:
        return RecordKind::CarOwner;
    case IMPORT_MEMBER_BOOK:
        return RecordKind::Member;
    case IMPORT_NUMBER_FILE:
        return RecordKind::Number;
    default:
        return RecordKind::None;
    }
}

// The other records keep whatever they held, so reading one that does not belong to the target
// gives stale data. The memset also requires the record types to stay plain data.
void ImportRow::Clear(int target)
{
    switch (KindOfTarget(target)) {
    case RecordKind::Address: std::memset(&address, 0, sizeof address); break;
    case RecordKind::Recipient: std::memset(&recipient, 0, sizeof recipient); break;
    case RecordKind::CarOwner: std::memset(&carOwner, 0, sizeof carOwner); break;
    case RecordKind::Member: std::memset(&member, 0, sizeof member); break;
    case RecordKind::Number: std::memset(&number, 0, sizeof number); break;
    case RecordKind::None: break;
    }
}

void PlaceField(ImportRow& row, int target, int fieldId, const QString& cell, const ImportOptions& options)
{
    switch (KindOfTarget(target)) {
    case RecordKind::Address: PlaceAddress(row.address, target, fieldId, cell, options); break;
    case RecordKind::Recipient: PlaceRecipient(row.recipient, target, fieldId, cell, options); break;
    case RecordKind::CarOwner: PlaceCarOwner(row.carOwner, fieldId, cell, options); break;
    case RecordKind::Member: PlaceMember(row.member, fieldId, cell, options); break;
    case RecordKind::Number:
        if (fieldId == 7)
            PutText(row.number.Mobile, NumberRule(cell, 31, options.zeroPrefix), 31);
        else if (fieldId == 12)
            PutText(row.number.Msg, cell, 519);
        break;
    case RecordKind::None: break;
    }
}

// The row is not const because the number targets rewrite their Mobile here. A book row needs no
// number: a name alone is enough, while a contact with just an e-mail address is dropped.
bool RowCounts(ImportRow& row, int target)
{
    switch (target) {
    case IMPORT_PERSONAL_BOOK:
    case IMPORT_QUEUE:
    case IMPORT_PUBLIC_BOOK:
        return !Empty(row.address.Name) || !Empty(row.address.Tel) || !Empty(row.address.Mobile);
    case IMPORT_CAR_OWNER_BOOK:
        return !Empty(row.carOwner.Name) || !Empty(row.carOwner.CarNum) || !Empty(row.carOwner.Mobile)
               || !Empty(row.carOwner.Mobile2);
    case IMPORT_MEMBER_BOOK:
        return !Empty(row.member.Name) || !Empty(row.member.Tel) || !Empty(row.member.Mobile);
    case IMPORT_BLACKLIST:
    case IMPORT_CHANNEL_BINDING:
    case IMPORT_WHITE_LIST:
        return NormalizedNumberIsValid(row.address.Mobile);
    case IMPORT_NUMBER_FILE:
        return NormalizedNumberIsValid(row.number.Mobile);
    case IMPORT_SMS_LIST:
    case IMPORT_FAX_LIST:
    case IMPORT_MMS_LIST:
    case IMPORT_GROUP_MEMBERS:
        return !Empty(row.recipient.Mobile);
    default:
        return false;
    }
}

QString NumberRule(const QString& text, int limit, bool zeroPrefix)
{
    // The raw text is cut before it is normalised. With zeroPrefix a normalised "87654321" becomes
    // "087654321", while "02012345" and "13800000000" stay as they are.
    QString number = NormalizeMobile(text.left(limit));
    // An empty cell stays empty: a lone "0" would make a row count that has no number.
    if (zeroPrefix && !number.isEmpty() && !number.startsWith(u'0') && !BeginsWithMobilePrefix(number))
        number = (QLatin1Char('0') + number).left(limit);
    return number;
}

QString MobileRule(const QString& text, int limit)
{
    const QString number = NormalizeMobile(text.left(limit));
    return BeginsWithMobilePrefix(number) ? number : QString();
}

std::optional<SYSTEMTIME> DateRule(const QString& text)
{
    QString t = text.left(23);
    t.replace(u'.', u'-');
    const auto date = report::DateOfText(t);
    // The year is checked before the casts below, so it fits SYSTEMTIME's 16-bit field and has at
    // least three digits.
    if (!date || date->year() < 100 || date->year() > 9999)
        return std::nullopt;
    SYSTEMTIME st{};
    st.wYear = uint16_t(date->year());
    st.wMonth = uint16_t(date->month());
    st.wDay = uint16_t(date->day());
    // SYSTEMTIME counts Sunday as 0, so a 7 becomes 0 and 1 to 6 stay.
    st.wDayOfWeek = uint16_t(date->dayOfWeek() % 7);
    return st;
}

std::optional<SYSTEMTIME> BirthdayRule(const QString& text, bool fromId)
{
    QString t = text.left(23);
    // A 15-character text with "900102" at position 6 becomes "19900102", then "1990-01-02"; an
    // 18-character one already holds the four-digit year. Other lengths go on to DateRule
    // unchanged, so plain dates still work with the box ticked.
    if (fromId) {
        if (t.size() == 15)
            t = QStringLiteral("19") + t.mid(6, 6);
        else if (t.size() == 18)
            t = t.mid(6, 8);
        // Only eight digits are yyyymmdd: a date such as "1990.1.2" is read as it stands.
        if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
            t = t.left(4) + u'-' + t.mid(4, 2) + u'-' + t.right(2);
    }
    return DateRule(t);
}

// `fields` must point to at least `count` descriptors; a count of 0 gives a map with no column
// assigned.
ColumnMap BuildColumnMap(const ImportFieldDesc* fields, int count)
{
    ColumnMap map;
    map.fill(-1);
    for (int i = 0; i < count; ++i) {
        int32_t column = 0, id = 0;
        std::memcpy(&column, reinterpret_cast<const char*>(fields + i) + offsetof(ImportFieldDesc, column), 4);
        std::memcpy(&id, reinterpret_cast<const char*>(fields + i) + offsetof(ImportFieldDesc, fieldId), 4);
        // The range test must precede the index, and it also skips unassigned fields (column -1).
        // If two descriptors name column 2, first id 7 and then id 0, the slot is no longer
        // negative at the second and stays 7.
        if (column >= 0 && column < kMaxImportFields && map[size_t(column)] < 0)
            map[size_t(column)] = id;
    }
    return map;
}

void PlaceTextLine(QStringView line, const ColumnMap& map, int target, const ImportOptions& options, ImportRow& row)
{
    row.Clear(target);
    qsizetype pos = 0;
    QString cell;
    for (int c = 0; c < kMaxImportFields; ++c) {
        // Missing fields of a short line are empty; CR and LF anywhere in the line are dropped.
        qsizetype end = pos <= line.size() ? line.indexOf(u',', pos) : -1;
        if (end < 0)
            end = line.size();
        const int id = map[size_t(c)];
        // An unmapped column is still scanned for its comma, otherwise later cells would shift to
        // the wrong column.
        if (id >= 0) {
            cell = pos < line.size() ? line.mid(pos, end - pos).toString() : QString();
            // The line terminator goes before the trim, so that blanks standing in front of it
            // count as trailing and are removed too.
            cell.remove(u'\r');
            cell.remove(u'\n');
            TrimSpaces(cell);
            cell.remove(u'\t');
            PlaceField(row, target, id, cell, options);
        }
        // For "a,,b" pos runs 0, 2, 3 and then 5, one past the size of 4. From there the search is
        // skipped, end is the size again and pos stays at 5, so the remaining columns come out
        // empty.
        pos = end + 1;
    }
}

}  // namespace import
