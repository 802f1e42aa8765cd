#include "books/customer/CustomerText.h"

#include "books/customer/KAddress.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "transfer/export/ExportText.h"
#include "transfer/import/ImportPlacement.h"
#include "transfer/import/ImportText.h"
#include "shell/WideField.h"

#include <cstring>

#include <cstddef>

namespace custbook {

namespace {

// Where a car-dealer field id lands in the record: a text field (offset, characters) or a date.
struct Slot {
    size_t offset;
    size_t chars;   // 0: a SYSTEMTIME
};
#define PRAVLEN_TEXT(m) Slot{offsetof(KAddressRecord, m), std::size(KAddressRecord{}.m)}
#define PRAVLEN_DATE(m) Slot{offsetof(KAddressRecord, m), 0}
const Slot kDealerSlots[] = {
    PRAVLEN_TEXT(Name),     PRAVLEN_TEXT(Mobile),   PRAVLEN_TEXT(Tel),     PRAVLEN_TEXT(CarNum),
    PRAVLEN_DATE(Birthday), PRAVLEN_TEXT(SFZ),      PRAVLEN_TEXT(Province), PRAVLEN_TEXT(FWNum),
    PRAVLEN_TEXT(FWName),   PRAVLEN_TEXT(Addr),     PRAVLEN_TEXT(Corp),    PRAVLEN_TEXT(Postcode),
    PRAVLEN_DATE(BuyDate),  PRAVLEN_DATE(RegDate),  PRAVLEN_DATE(SCDate),  PRAVLEN_TEXT(CarType),
    PRAVLEN_TEXT(FDJNum),   PRAVLEN_TEXT(DPNum),    PRAVLEN_TEXT(SCNum),   PRAVLEN_TEXT(BuyProvince),
    PRAVLEN_TEXT(BuyCity),  PRAVLEN_TEXT(BZ)};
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

void Place(KAddressRecord& k, const TextField& field, const QString& value)
{
    const Slot& slot = kDealerSlots[field.id];
    char* at = reinterpret_cast<char*>(&k) + slot.offset;
    if (slot.chars == 0) {
        SYSTEMTIME date{};
        if (const std::optional<SYSTEMTIME> parsed = import::DateRule(value))
            date = *parsed;
        std::memcpy(at, &date, sizeof date);
        return;
    }
    shell::SetWide(reinterpret_cast<char16_t*>(at), slot.chars, QStringView(value).left(field.limit));
}

bool IsDuplicate(CAdoConnection& db, const QString& mobile, const QString& code)
{
    CAdoRecordSet rs(&db);
    const bool ran =
        code.isEmpty()
            ? rs.OpenWith(QStringLiteral("select UserID from kaddress where Mobile=? and "
                                         "(GroupID is null or length(GroupID)=0) limit 1"),
                          {CAdoVariant(mobile)})
            : rs.OpenWith(QStringLiteral("select UserID from kaddress where Mobile=? and GroupID=? limit 1"),
                          {CAdoVariant(mobile), CAdoVariant(code)});
    // A query that fails counts as no duplicate.
    return ran && !rs.IsEOF();
}

}  // namespace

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
    TextImportResult result;
    import::LineReader reader;
    if (!reader.Open(s.path))
        return result;
    result.opened = true;
    const std::vector<TextField>& fields = TextFields(TextBook::Dealer);
    DuplicateAnswer answer;   // ask until told not to; refuse unless allowed
    answer.allow = false;

    const bool inTransaction = db.BeginTrans() >= 0;
    QByteArray bytes;
    while (reader.ReadLine(bytes)) {
        QString line = import::DecodeLine(bytes);
        line.remove(u'\r');
        line.remove(u'\n');
        const QList<QStringView> cells = QStringView(line).split(u',');

        KAddressRecord k = EmptyKAddress();
        shell::SetWide(k.UserType, u"1");
        shell::SetWide(k.GroupID, s.groupCode);
        for (qsizetype i = 0; i < s.ids.size(); ++i) {
            const int id = s.ids[i];
            if (id < 0 || id >= int(fields.size()))
                continue;
            Place(k, fields[size_t(id)], i < cells.size() ? CleanField(cells[i]) : QString());
        }
        const int before = result.lines++;
        if (!k.Name[0] && !k.Tel[0] && !k.Mobile[0])
            continue;
        if (!k.Name[0])
            shell::SetWide(k.Name, QStringLiteral("IP%1").arg(result.imported));
        if (s.progress)
            s.progress(before);
        if (s.checkDuplicates && k.Mobile[0]) {
            const QString mobile = shell::GetWide(k.Mobile, std::size(k.Mobile));
            if (IsDuplicate(db, mobile, s.groupCode)) {
                if (answer.askAgain && s.askDuplicate)
                    answer = s.askDuplicate(shell::GetWide(k.Name, std::size(k.Name)) + u',' + mobile);
                if (!answer.allow)
                    continue;
            }
        }
        ++result.imported;
        InsertKAddress(db, k);
    }
    if (inTransaction)
        db.CommitTrans();
    reader.Close();
    return result;
}

TextExportResult WriteBookText(CAdoConnection& db, TextBook book, const QString& groupCode, const QList<int>& ids,
                               transfer::ExportTextFile& file)
{
    TextExportResult result;
    const std::vector<TextField>& fields = TextFields(book);
    QStringList columns;
    QList<bool> dates;
    for (int id : ids) {
        if (id < 0 || id >= int(fields.size()))
            continue;
        columns << QLatin1String(fields[size_t(id)].column);
        dates << (fields[size_t(id)].limit == 0);
    }
    CAdoRecordSet rs(&db);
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
