#pragma once
// How one cleaned cell of an imported line or sheet row lands in the target's record, which
// rows count, and the cleaning of a text file's line. One table per target kind gives each
// field id its field and its placement (text cut to a limit in UTF-16 units, number, date or
// birthday); a field id a table does not list is ignored for that target.
#include "transfer/import/ImportRecords.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace import {

// The three boxes of the wizard, read when a run starts, and where the cells come from.
struct ImportOptions {
    bool duplicates = false;      // 1350 "检查重复"
    bool birthdayFromId = false;  // 1351 "生日为身份证"
    bool zeroPrefix = false;      // 1352 "小灵通加\"0\""
    bool workbook = false;        // cells from a sheet (the sex of a contact is cut to 1, not 7)
};

// The record each kind of target builds per row.
enum class RecordKind { Address, Recipient, CarOwner, Member, Number, None };
RecordKind KindOfTarget(int target);
// True for the targets whose rows go into a local book (0, 3, 4).
inline bool IsBookTarget(int target)
{
    return target == IMPORT_PERSONAL_BOOK || target == IMPORT_CAR_OWNER_BOOK || target == IMPORT_MEMBER_BOOK;
}

// The working records of one row. Only the record of the target's kind is used: Clear zeroes
// that one.
struct ImportRow {
    _PAddress address;
    RecipientRecord recipient;
    CAddressRecord carOwner;
    SAddressRecord member;
    NumberFileEntry number;
    void Clear(int target);
};

// Places one cell by its field id.
void PlaceField(ImportRow& row, int target, int fieldId, const QString& cell, const ImportOptions& options);
// Whether the row counts (a row that does not is dropped). For targets 6, 9, 10 and 12 the
// number is normalised first.
bool RowCounts(ImportRow& row, int target);
// Number rules: cut to `limit`, NormalizeMobile, then with zeroPrefix a number that begins
// neither with 0 nor with 12..19 gets a 0 in front (cut to `limit` again). An empty number
// stays empty.
QString NumberRule(const QString& text, int limit, bool zeroPrefix);
// The mobile rule of the MMS list and the group members: the number (cut, normalised) only
// when it begins with 12..19; otherwise empty.
QString MobileRule(const QString& text, int limit);
// The date rule: cut to 23 characters, "." becomes "-", then read by report::DateOfText
// (y-m-d, y/m/d, yyyymmdd, an optional time dropped). Nothing for a text without a date.
std::optional<SYSTEMTIME> DateRule(const QString& text);
// The birthday rule: cut to 23 characters; with fromId a 15-character identity number gives
// "19" and its characters 6..11, an 18-character one its characters 6..13, and an 8-character
// result is written yyyy-mm-dd; then the date rule.
std::optional<SYSTEMTIME> BirthdayRule(const QString& text, bool fromId);

// Entry c: the field id of the first descriptor (in order) whose column is c, or -1.
using ColumnMap = std::array<int, kMaxImportFields>;
ColumnMap BuildColumnMap(const ImportFieldDesc* fields, int count);

// A decoded line of a text file: CR and LF removed, up to 60 comma-separated fields (no
// quoting), each trimmed of blanks at both ends and cleared of CR, LF and TAB, placed by the
// column map. The row is cleared first.
void PlaceTextLine(QStringView line, const ColumnMap& map, int target, const ImportOptions& options, ImportRow& row);

}  // namespace import
