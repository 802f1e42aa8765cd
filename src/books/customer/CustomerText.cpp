/*
 * Moves contacts between comma-separated text files and the book tables. On import, RunImport
 * reads a line, Place puts its cells into a zeroed record through a slot table, and a store
 * callback inserts or collects the record; the public import functions differ in the record type,
 * the tables and the flags they pass. On export, WriteBookText selects the chosen columns and
 * writes a line per row, while ExportBookText adds opening, committing or cancelling the file. On
 * import a field id is the index into both the field list and the slot table, so their orders must
 * stay in step.
 */
#include "books/customer/CustomerText.h"

#include "books/PAddress.h"
#include "books/customer/CAddress.h"
#include "books/customer/KAddress.h"
#include "platform/RecordBytes.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "transfer/export/ExportText.h"
#include "transfer/import/ImportPlacement.h"
#include "transfer/import/ImportText.h"
#include "shell/WideField.h"

#include <cstring>
#include <optional>

#include <cstddef>

namespace custbook {

namespace {

// Where a field id lands in its record: a text field (offset, characters) or a date.
struct Slot {
    size_t offset;
    size_t chars;   // 0: a SYSTEMTIME
};
#define PRAVLEN_TEXT(R, m) Slot{offsetof(R, m), std::size(R{}.m)}
#define PRAVLEN_DATE(R, m) Slot{offsetof(R, m), 0}
#define K KAddressRecord
// Indexed by the ids of TextFields(TextBook::Dealer): id 4 is Birthday in both, so inserting or
// moving an entry here alone would send cells into the wrong fields.
const Slot kDealerSlots[] = {
    PRAVLEN_TEXT(K, Name),     PRAVLEN_TEXT(K, Mobile),   PRAVLEN_TEXT(K, Tel),      PRAVLEN_TEXT(K, CarNum),
    PRAVLEN_DATE(K, Birthday), PRAVLEN_TEXT(K, SFZ),      PRAVLEN_TEXT(K, Province), PRAVLEN_TEXT(K, FWNum),
    PRAVLEN_TEXT(K, FWName),   PRAVLEN_TEXT(K, Addr),     PRAVLEN_TEXT(K, Corp),     PRAVLEN_TEXT(K, Postcode),
    PRAVLEN_DATE(K, BuyDate),  PRAVLEN_DATE(K, RegDate),  PRAVLEN_DATE(K, SCDate),   PRAVLEN_TEXT(K, CarType),
    PRAVLEN_TEXT(K, FDJNum),   PRAVLEN_TEXT(K, DPNum),    PRAVLEN_TEXT(K, SCNum),    PRAVLEN_TEXT(K, BuyProvince),
    PRAVLEN_TEXT(K, BuyCity),  PRAVLEN_TEXT(K, BZ)};
#undef K
#define C CAddressRecord
const Slot kCarOwnerSlots[] = {
    PRAVLEN_TEXT(C, Name),     PRAVLEN_TEXT(C, CarNum),   PRAVLEN_TEXT(C, CarType),  PRAVLEN_TEXT(C, FDJNum),
    PRAVLEN_TEXT(C, DPNum),    PRAVLEN_DATE(C, BuyDate),  PRAVLEN_DATE(C, BXDate),   PRAVLEN_TEXT(C, LXR),
    PRAVLEN_TEXT(C, Mobile),   PRAVLEN_TEXT(C, Tel),      PRAVLEN_TEXT(C, Addr),     PRAVLEN_TEXT(C, Postcode),
    PRAVLEN_TEXT(C, Corp),     PRAVLEN_DATE(C, Birthday), PRAVLEN_TEXT(C, LXR2),     PRAVLEN_TEXT(C, Mobile2),
    PRAVLEN_TEXT(C, Tel2),     PRAVLEN_TEXT(C, Addr2),    PRAVLEN_TEXT(C, Postcode2), PRAVLEN_TEXT(C, Corp2),
    PRAVLEN_DATE(C, Birthday2), PRAVLEN_TEXT(C, BZ)};
#undef C
#define P _PAddress
const Slot kAddressSlots8[] = {PRAVLEN_TEXT(P, Name), PRAVLEN_TEXT(P, NickName), PRAVLEN_TEXT(P, Mobile),
                               PRAVLEN_TEXT(P, Tel),  PRAVLEN_DATE(P, Birthday), PRAVLEN_TEXT(P, Ltd),
                               PRAVLEN_TEXT(P, Job),  PRAVLEN_TEXT(P, Email)};
// Without Ltd the later ids move down by one: id 5 is Ltd in the table above but Job here, so the
// table has to be chosen with the same eightFields flag as the field list.
const Slot kAddressSlots7[] = {PRAVLEN_TEXT(P, Name), PRAVLEN_TEXT(P, NickName), PRAVLEN_TEXT(P, Mobile),
                               PRAVLEN_TEXT(P, Tel),  PRAVLEN_DATE(P, Birthday), PRAVLEN_TEXT(P, Job),
                               PRAVLEN_TEXT(P, Email)};
#undef P
#undef PRAVLEN_TEXT
#undef PRAVLEN_DATE

// A field of a line: CR, LF and TAB removed, then blanks at both ends.
QString CleanField(QStringView field)
{
    QString text;
    text.reserve(field.size());
    for (QChar c : field)
        if (c != u'\r' && c != u'\n' && c != u'\t')
            text.append(c);
    return text.trimmed();
}

// Writes one cleaned cell to its place in the record. The slot, not the field's limit, decides
// whether it is a date: the address Birthday has limit 23, so its text is cut to 23 characters
// before DateRule, while limit 0 passes the text whole. A date that does not parse is stored as
// zeros.
void Place(void* record, const Slot& slot, const TextField& field, const QString& value)
{
    char* at = static_cast<char*>(record) + slot.offset;
    if (slot.chars == 0) {
        SYSTEMTIME date{};
        const QString text = field.limit > 0 ? value.left(field.limit) : value;
        if (const std::optional<SYSTEMTIME> parsed = import::DateRule(text))
            date = *parsed;
        std::memcpy(at, &date, sizeof date);
        return;
    }
    shell::SetWide(reinterpret_cast<char16_t*>(at), slot.chars, QStringView(value).left(field.limit));
}

// Looks only in the target group, or among the rows with no group when the code is empty, because
// "GroupID=?" with an empty value would not match a null. One row is enough to answer, hence limit
// 1.
bool IsDuplicate(CAdoConnection& db, const QString& table, const QString& mobile, const QString& code)
{
    // Read once, forward: the rows stream from the statement without a snapshot.
    CAdoRecordSet rs(&db);
    const bool ran =
        code.isEmpty()
            ? rs.OpenWith(QStringLiteral("select UserID from %1 where Mobile=? and "
                                         "(GroupID is null or length(GroupID)=0) limit 1")
                              .arg(table),
                          {CAdoVariant(mobile)}, adCmdText, adOpenForwardOnly, adLockReadOnly)
            : rs.OpenWith(QStringLiteral("select UserID from %1 where Mobile=? and GroupID=? limit 1").arg(table),
                          {CAdoVariant(mobile), CAdoVariant(code)}, adCmdText, adOpenForwardOnly, adLockReadOnly);
    // A query that fails counts as no duplicate.
    return ran && !rs.IsEOF();
}

// How one import treats its records.
struct ImportRules {
    const std::vector<TextField>& fields;
    const Slot* places;      // by field id
    QString table;           // of the duplicate check; empty: none
    bool group;              // UserType "1" and the group code are set
    bool countUsed;          // progress and "IP%d" count the records used, not those stored
};

// Reads the file whole line by line, fills a record from each line's cells by the ticked ids
// and hands on the records that have a name, a telephone or a mobile and pass the duplicate
// check. With a database the records go in transactions, each committed before the progress
// is shown and before a duplicate question: none stays open while the window's events run or
// the user is asked. A commit that fails stops the import; the records it held are not
// counted. A record `store` refuses is not counted either; when the file refused it (a lock,
// a write that failed) the import stops there as well, with what it stored committed.
template <class Record>
TextImportResult RunImport(CAdoConnection* db, const TextImportSettings& s, const ImportRules& rules,
                           const std::function<bool(const Record&)>& store)
{
    TextImportResult result;
    import::LineReader reader;
    if (!reader.Open(s.path))
        return result;
    result.opened = true;
    DuplicateAnswer answer;   // ask until told not to; refuse unless allowed
    std::optional<CAdoTransaction> transaction;
    int pending = 0;   // records stored in the open transaction
    // Without a database the optional stays empty, and commit() then reports success without
    // touching db.
    const auto begin = [&] {
        if (db)
            transaction.emplace(*db);
    };
    const auto commit = [&] {
        const bool committed = !transaction || !transaction->IsOpen() || transaction->Commit();
        transaction.reset();
        // With 300 counted and 44 of them pending, a failed commit takes the count back to 256,
        // the records that earlier commits had secured.
        if (!committed) {
            result.imported -= pending;
            result.storeError = ado::ReasonOf(*db);
        }
        pending = 0;
        return committed;
    };
    begin();
    int used = 0;
    QString line;
    while (reader.ReadLine(line)) {
        // The cells are views into line, so it is cleaned before the split and must not change
        // while they are in use.
        line.remove(u'\r');
        line.remove(u'\n');
        const QList<QStringView> cells = QStringView(line).split(u',');

        Record r = platform::ZeroRecord<Record>();
        if (rules.group) {
            shell::SetWide(r.UserType, u"1");
            shell::SetWide(r.GroupID, s.groupCode);
        }
        // The i-th ticked id takes the i-th cell: ids {1, 0} in the dealer book read the mobile
        // first and the name second. An unknown id is passed over but still uses up its column,
        // and a line with too few cells gives empty text for the rest.
        for (qsizetype i = 0; i < s.ids.size(); ++i) {
            const int id = s.ids[i];
            if (id < 0 || id >= int(rules.fields.size()))
                continue;
            Place(&r, rules.places[id], rules.fields[size_t(id)], i < cells.size() ? CleanField(cells[i]) : QString());
        }
        const int before = result.lines++;
        if (!r.Name[0] && !r.Tel[0] && !r.Mobile[0])
            continue;
        // Runs before used is raised, so numbering starts at 0: with countUsed the third record
        // used, if nameless, becomes IP2. Otherwise the number is that of the records stored so
        // far, and a skipped duplicate does not advance it.
        if (!r.Name[0])
            shell::SetWide(r.Name, QStringLiteral("IP%1").arg(rules.countUsed ? used : result.imported));
        ++used;
        if (s.progress) {
            // With countUsed the first record shows 1 and the first commit here falls at 256.
            // Otherwise a contact on the first line shows 0, which is also a multiple of the step,
            // and commits a transaction that holds nothing yet.
            const int shown = rules.countUsed ? used : before;
            if (shown % kProgressStep == 0) {
                if (!commit())
                    break;
                s.progress(shown);
                begin();
            } else {
                s.progress(shown);
            }
        }
        if (s.checkDuplicates && db && !rules.table.isEmpty() && r.Mobile[0]) {
            const QString mobile = FieldText(r.Mobile);
            if (IsDuplicate(*db, rules.table, mobile, s.groupCode)) {
                // Once the answer has askAgain false, its allow value settles later duplicates
                // without a question. With no askDuplicate callback the initial answer stands and
                // duplicates are skipped.
                if (answer.askAgain && s.askDuplicate) {
                    if (!commit())
                        break;
                    answer = s.askDuplicate(FieldText(r.Name) + u',' + mobile);
                    begin();
                }
                if (!answer.allow)
                    continue;
            }
        }
        if (!store(r)) {
            // The cause is taken before commit() runs. When that commit fails too, commit() has
            // set its own reason and this one is dropped; when it succeeds, storeError still tells
            // why the import ended early. A refusal of another kind loses just this record.
            if (db && db->LastFailureIsStore()) {
                const QString cause = ado::ReasonOf(*db);
                if (commit())
                    result.storeError = cause;
                break;
            }
            continue;
        }
        ++result.imported;
        ++pending;
    }
    // Commits the tail after the last progress step. After a break the transaction is already gone
    // and pending is 0, so this call changes nothing.
    commit();
    reader.Close();
    return result;
}

}  // namespace

// The loops here and the slot tables treat an id as the position in the list, so an entry's id
// must equal its index. Column names go into the export's select as they are, and limit 0 makes
// the export read the column as a date. The lists are static, so the returned reference stays
// valid for callers that keep it, as ImportRules does.
const std::vector<TextField>& TextFields(TextBook book)
{
    static const std::vector<TextField> dealer = {
        {0, u"客户姓名", "Name", 31},       {1, u"客户手机", "Mobile", 19},     {2, u"客户电话", "Tel", 19},
        {3, u"客户车牌", "CarNum", 15},     {4, u"客户生日", "Birthday", 0},    {5, u"身份证号", "SFZ", 19},
        {6, u"省 份", "Province", 15},      {7, u"服务站代码", "FWNum", 15},    {8, u"服务站名称", "FWName", 31},
        {9, u"客户地址", "Addr", 49},       {10, u"客户单位", "Corp", 49},      {11, u"邮政编码", "Postcode", 9},
        {12, u"购车日期", "BuyDate", 0},    {13, u"登记日期", "RegDate", 0},    {14, u"生产日期", "SCDate", 0},
        {15, u"车 型", "CarType", 15},      {16, u"发动机号", "FDJNum", 31},    {17, u"底盘号", "DPNum", 31},
        {18, u"生产编码", "SCNum", 31},     {19, u"购车省份", "BuyProvince", 15}, {20, u"购车城市", "BuyCity", 15},
        {21, u"备 注", "BZ", 127}};
    static const std::vector<TextField> carOwner = {
        {0, u"车 主", "Name", 49},      {1, u"车 牌", "CarNum", 15},   {2, u"车 型", "CarType", 31},
        {3, u"发动机号", "FDJNum", 31}, {4, u"底盘号", "DPNum", 31},   {5, u"购车日期", "BuyDate", 0},
        {6, u"保险日期", "BXDate", 0},  {7, u"联系人1", "LXR", 31},    {8, u"手机1", "Mobile", 31},
        {9, u"电话1", "Tel", 31},       {10, u"地址1", "Addr", 49},    {11, u"邮编1", "Postcode", 9},
        {12, u"单位1", "Corp", 49},     {13, u"生日1", "Birthday", 0}, {14, u"联系人2", "LXR2", 31},
        {15, u"手机2", "Mobile2", 31},  {16, u"电话2", "Tel2", 31},    {17, u"地址2", "Addr2", 49},
        {18, u"邮编2", "Postcode2", 9}, {19, u"单位2", "Corp2", 49},   {20, u"生日2", "Birthday2", 0},
        {21, u"备 注", "BZ", 255}};
    static const std::vector<TextField> member = {
        {0, u"客户编号", "BH", 15},   {1, u"姓 名", "Name", 31},      {2, u"昵 称", "NickName", 31},
        {3, u"性 别", "Sex", 7},      {4, u"生 日", "Birthday", 0},   {5, u"入会日期", "InDate", 0},
        {6, u"截止日期", "OutDate", 0}, {7, u"联系电话", "Tel", 31},  {8, u"手机号码", "Mobile", 15},
        {9, u"Email", "Email", 47},   {10, u"地址", "Addr", 47},      {11, u"业务员", "YWY", 23},
        {12, u"金额", "Price", 15},   {13, u"备注", "BZ", 129}};
    switch (book) {
    case TextBook::Dealer: return dealer;
    case TextBook::CarOwner: return carOwner;
    case TextBook::Member: break;
    }
    return member;
}

const std::vector<TextField>& AddressTextFields(bool eightFields)
{
    static const std::vector<TextField> eight = {
        {0, u"姓 名", "Name", 23},     {1, u"昵 称", "NickName", 23}, {2, u"手机号码", "Mobile", 31},
        {3, u"电 话", "Tel", 31},      {4, u"生 日", "Birthday", 23}, {5, u"公 司", "Ltd", 49},
        {6, u"职 务", "Job", 31},      {7, u"Email", "Email", 63}};
    static const std::vector<TextField> seven = {
        {0, u"姓 名", "Name", 23},     {1, u"昵 称", "NickName", 23}, {2, u"手机号码", "Mobile", 31},
        {3, u"电 话", "Tel", 31},      {4, u"生 日", "Birthday", 23}, {5, u"职 务", "Job", 31},
        {6, u"Email", "Email", 63}};
    return eightFields ? eight : seven;
}

// Ids 0 to 7 give columns 1 to 8 with eight fields; ids 0 to 6 give 3 to 9 with seven. An id
// outside the chosen range gives -1 before an array is read.
int AddressExportColumn(bool eightFields, int id)
{
    static const int eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int seven[] = {3, 4, 5, 6, 7, 8, 9};
    if (id < 0 || id >= (eightFields ? 8 : 7))
        return -1;
    return eightFields ? eight[id] : seven[id];
}

QString TextTable(TextBook book)
{
    switch (book) {
    case TextBook::Dealer: return QStringLiteral("kaddress");
    case TextBook::CarOwner: return QStringLiteral("caddress");
    case TextBook::Member: break;
    }
    return QStringLiteral("saddress");
}

TextImportResult ImportDealerText(CAdoConnection& db, const TextImportSettings& s)
{
    const ImportRules rules{TextFields(TextBook::Dealer), kDealerSlots, QStringLiteral("kaddress"), true, false};
    return RunImport<KAddressRecord>(&db, s, rules,
                                     [&db](const KAddressRecord& k) { return InsertKAddress(db, k).has_value(); });
}

TextImportResult ImportCarOwnerText(CAdoConnection& db, const TextImportSettings& s,
                                    const std::function<bool(const CAddressRecord&)>& store)
{
    const ImportRules rules{TextFields(TextBook::CarOwner), kCarOwnerSlots, QStringLiteral("caddress"), true, false};
    return RunImport<CAddressRecord>(&db, s, rules, store);
}

// A null db switches off several things together: the table name stays empty, so there is no
// duplicate check, the group fields stay zero, and no transaction is opened. The store callback
// then decides what becomes of the record.
TextImportResult ImportAddressText(CAdoConnection* db, bool eightFields, const TextImportSettings& s,
                                   const std::function<bool(const _PAddress&)>& store)
{
    const bool intoBook = db != nullptr;
    const ImportRules rules{AddressTextFields(eightFields), eightFields ? kAddressSlots8 : kAddressSlots7,
                            intoBook ? QStringLiteral("paddress") : QString(), intoBook, true};
    return RunImport<_PAddress>(db, s, rules, store);
}

TextExportResult WriteBookText(CAdoConnection& db, TextBook book, const QString& groupCode, const QList<int>& ids,
                               transfer::ExportTextFile& file)
{
    TextExportResult result;
    const std::vector<TextField>& fields = TextFields(book);
    // columns and dates grow together, so dates[c] describes the c-th selected column; an unknown
    // id is left out of both.
    QStringList columns;
    QList<bool> dates;
    for (int id : ids) {
        if (id < 0 || id >= int(fields.size()))
            continue;
        columns << QLatin1String(fields[size_t(id)].column);
        dates << (fields[size_t(id)].limit == 0);
    }
    CAdoRecordSet rs(&db);
    // Column and table names come from the static lists, which is why they can be spliced in; the
    // group code is data and is bound.
    const QString select = QStringLiteral("select %1 from %2 where ").arg(columns.join(QLatin1Char(',')), TextTable(book));
    const bool ran =
        groupCode.isEmpty()
            ? rs.Open(select + QStringLiteral("(GroupID is null or length(GroupID)=0) and UserType='1' order by UserID"))
            : rs.OpenWith(select + QStringLiteral("GroupID=? and UserType='1' order by UserID"),
                          {CAdoVariant(groupCode)});
    if (!ran) {
        result.error = rs.GetLastError();
        return result;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        file.BeginLine();
        for (int c = 0; c < int(columns.size()); ++c) {
            if (dates[c]) {
                COleDateTime when;
                rs.GetCollect(c, when);
                file.AddField(transfer::BookDateText(when));
            } else {
                QString text;
                rs.GetValueString(c, text);
                file.AddField(text);
            }
        }
        result.bytes += file.EndLine();
        ++result.records;
    }
    result.ok = true;
    return result;
}

// created is false just when the file cannot be opened, which lets a caller tell that from a
// failed query or commit. A failed query cancels the file; a failed commit sets ok to false but
// keeps the record and byte counts of what was written.
TextExportResult ExportBookText(CAdoConnection& db, TextBook book, const QString& groupCode, const QList<int>& ids,
                                const QString& path)
{
    transfer::ExportTextFile file(path);
    if (!file.Open()) {
        TextExportResult result;
        result.created = false;
        result.error = file.ErrorString();
        return result;
    }
    TextExportResult result = WriteBookText(db, book, groupCode, ids, file);
    if (!result.ok) {
        file.Cancel();
        return result;
    }
    result.ok = file.Commit();
    if (!result.ok)
        result.error = file.ErrorString();
    return result;
}

}  // namespace custbook
