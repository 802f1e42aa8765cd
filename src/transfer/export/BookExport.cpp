/*
 * Selects the rows of one of three contact tables and writes the wanted columns as comma-joined
 * lines into a file the caller supplies. WriteBookExport first turns the field ids into table
 * entries through BookFieldAt, then runs the statement from MakeBookQuery and walks the record set
 * once. The file must have been opened beforehand, and putting it in place or dropping it stays
 * with the caller, who decides by the result's ok flag.
 */
#include "transfer/export/BookExport.h"

#include "platform/WholeCharacters.h"

#include "public/ado/AdoRecordSet.h"
#include "transfer/export/ExportText.h"

namespace transfer {
namespace {

constexpr int kMaxValueChars = 255;

}  // namespace

const std::vector<BookField>& BookFields()
{
    // BookFieldAt uses a book id as the index into this vector, so an entry's position must stay
    // equal to its id. A field added in the middle shifts the ids and also breaks the steps in
    // AccountFieldToBookId.
    static const std::vector<BookField> fields = {
        {0, u"姓 名", "Name", false},   {1, u"昵 称", "NickName", false}, {2, u"性 别", "Sex", false},
        {3, u"生 日", "Birthday", true}, {4, u"公 司", "Ltd", false},      {5, u"职 务", "Job", false},
        {6, u"地 址", "Addr", false},    {7, u"手 机", "Mobile", false},   {8, u"电 话", "Tel", false},
        {9, u"传 真", "Fax", false},     {10, u"Email", "Email", false},   {11, u"QQ", "QQ", false},
        {12, u"备 注", "BZ", false},
    };
    return fields;
}

int BookFieldCount(int kind)
{
    return kind == 0 ? 11 : 13;
}

int AccountFieldToBookId(int accountId)
{
    // The second test sees the id already raised by the first. So 3 stays 3, 4 becomes 5, 5
    // becomes 6 and then 7, and the last account id 10 becomes 12; book ids 4 and 6 are never
    // produced.
    int id = accountId;
    if (id >= 4)
        ++id;
    if (id >= 6)
        ++id;
    return id;
}

const BookField& BookFieldAt(int kind, int index)
{
    // The index is not checked here: it must be from 0 to BookFieldCount(kind) - 1, as
    // WriteBookExport tests before calling.
    return BookFields()[size_t(kind == 0 ? AccountFieldToBookId(index) : index)];
}

QString BookTableName(int kind)
{
    if (kind == 0)
        return QStringLiteral("users");
    if (kind == 2)
        return QStringLiteral("gaddress");
    return QStringLiteral("paddress");
}

BookQuery MakeBookQuery(int kind, const QString& groupCode, bool all)
{
    const QString table = BookTableName(kind);
    // The flag wins over a group code passed with it.
    if (all)
        return {QStringLiteral("select *  from %1 where UserType='1' order by GroupID").arg(table), {}};
    // The code is bound as a parameter, so a quote in it cannot alter the statement. The table
    // name is put into the text, and comes from the fixed names of BookTableName.
    if (!groupCode.isEmpty())
        return {QStringLiteral("Select * from %1 where GroupID=? AND UserType='1' ").arg(table), {CAdoVariant(groupCode)}};
    // AND binds before OR: a row without GroupID is taken whatever its UserType.
    return {QStringLiteral("select *  from %1 where GroupID is null or len(GroupID)=0  and UserType='1' ").arg(table), {}};
}

BookExportResult WriteBookExport(CAdoRecordSet& rs, int kind, const QString& groupCode, bool all, const QList<int>& ids,
                                 bool header, ExportTextFile& file)
{
    BookExportResult result;
    std::vector<const BookField*> fields;
    fields.reserve(size_t(ids.size()));
    for (int id : ids) {
        // An id outside the kind's list is dropped without an error; an id given twice yields its
        // column twice.
        if (id >= 0 && id < BookFieldCount(kind))
            fields.push_back(&BookFieldAt(kind, id));
    }
    // The header goes out before the query runs, so after a failed query the file already holds
    // this line and the caller has to cancel it.
    if (header) {
        file.BeginLine();
        for (const BookField* f : fields)
            file.AddField(QString::fromUtf16(f->title));
        file.EndLine();
    }
    const BookQuery query = MakeBookQuery(kind, groupCode, all);
    if (!rs.OpenWith(query.sql, query.params, adCmdText, adOpenStatic, adLockOptimistic)) {
        result.error = rs.GetLastError();
        return result;
    }
    QString value;
    // A query without rows is a success: ok is set and records stays 0.
    if (rs.GetRecordCount() != 0) {
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            file.BeginLine();
            for (const BookField* f : fields) {
                const QString column = QLatin1String(f->column);
                if (f->date) {
                    COleDateTime date;
                    date.SetStatus(COleDateTime::invalid);
                    // A null or unreadable date gets a status other than valid, which BookDateText
                    // renders as an empty field, so the later columns keep their places.
                    if (rs.IsFieldNull(column) || !rs.GetCollect(column, date))
                        date.SetStatus(COleDateTime::null);
                    value = BookDateText(date);
                } else {
                    rs.GetValueString(column, value);
                }
                // A character is written whole or not at all.
                file.AddField(platform::WholeCharacters(QStringView(value), kMaxValueChars));
            }
            result.bytes += file.EndLine();
            ++result.records;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace transfer
