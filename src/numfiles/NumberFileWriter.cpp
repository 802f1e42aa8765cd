/*
 * Writes the imported rows to a database file in one pass: open, add the table, add the rows,
 * finish. Each step runs only if the ones before it succeeded.
 */
#include "numfiles/NumberFileWriter.h"

#include "foundation/jet/JetWriter.h"

namespace numfiles {

bool WriteNumberFile(const std::vector<NumberRow>& rows, const QString& path, QString* error)
{
    using jet::ColumnType;
    // The index covers column 0, Mobile, whose width is the limit NumberStore::Add enforces.
    const jet::TableDef table{QStringLiteral("Mobile"),
                              {{QStringLiteral("Mobile"), ColumnType::Text, int(kMobileChars)}, {QStringLiteral("Msg"), ColumnType::Memo}},
                              {{QStringLiteral("iMobile"), {0}}}};
    jet::Writer writer;
    bool ok = writer.Open(path);
    const int handle = ok ? writer.AddTable(table) : -1;
    // A failed Open leaves the handle at -1, so both failures end here.
    ok = handle > 0;
    for (size_t i = 0; ok && i < rows.size(); ++i)
        ok = writer.AddRow(handle, {rows[i].mobile, rows[i].msg.isEmpty() ? QVariant() : QVariant(rows[i].msg)});
    ok = ok && writer.Finish();
    if (!ok && error)
        *error = writer.Error();
    return ok;
}

}  // namespace numfiles
