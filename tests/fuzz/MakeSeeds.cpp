// make_seeds FOLDER: writes the seed corpus of the fuzz targets with the project's own writers
// (FOLDER/<target>/...). Run once when a format changes; the seeds are kept in the tree.
#include "foundation/dbf/Dbf.h"
#include "foundation/jet/JetWriter.h"
#include "platform/CodePage.h"
#include "shell/SettingsFile.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "standin/StandinUpdate.h"
#include "foundation/TextRow.h"
#include "transfer/XlsWriter.h"
#include "transfer/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// Set by main before the first writer runs; every path below is built on it.
QString g_root;

// Makes the target's folder as well, because QFile does not create missing folders. Seed("xls",
// "book.xls") gives g_root/xls/book.xls.
QString Seed(const char* target, const char* name)
{
    QDir().mkpath(g_root + QLatin1Char('/') + QLatin1String(target));
    return g_root + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') + QLatin1String(name);
}

void Put(const char* target, const char* name, const QByteArray& bytes)
{
    QFile file(Seed(target, name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A file that cannot be opened reads as empty bytes.
QByteArray Take(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A heading row and two data rows, one of them with an apostrophe and a cell of 300 characters.
// Both workbook formats get the same rows.
std::vector<foundation::TextRow> Rows()
{
    return {foundation::TextRow(QStringList{QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("备注")}),
            foundation::TextRow(QStringList{QStringLiteral("张三"), QStringLiteral("13800138000"), QStringLiteral("x")}),
            foundation::TextRow(QStringList{QStringLiteral("O'Neil"), QStringLiteral("1"), QString(300, u'长')})};
}

void Sheets()
{
    transfer::WriteXlsWorkbook(Seed("xls", "book.xls"), QStringLiteral("Sheet1"), Rows());
    transfer::WriteXlsxWorkbook(Seed("xlsx", "book.xlsx"), QStringLiteral("Sheet1"), Rows());
}

void Jet()
{
    jet::Writer w;
    if (!w.Open(Seed("jet", "paddress.mdb")))
        return;
    const int t = w.AddTable({QStringLiteral("paddress"),
                              {{QStringLiteral("UserID"), jet::ColumnType::Long},
                               {QStringLiteral("Name"), jet::ColumnType::Text, 50},
                               {QStringLiteral("BZ"), jet::ColumnType::Memo}},
                              {}});
    // The values follow the order of the columns above: 7 is UserID, then Name, then BZ. AddRow
    // finds its table by the number AddTable returned.
    w.AddRow(t, {7, QStringLiteral("张三"), QStringLiteral("备注")});
    w.Finish();
}

void Dbase()
{
    // A working file directly in g_root, removed at the end. Nothing here creates g_root; Sheets,
    // which main runs earlier, has done so through Seed.
    const QString path = g_root + QStringLiteral("/people.dbf");
    {
        // The inner block closes the table and ends its lifetime before Take reads the file back.
        Dbf table;
        dbf::DbfField fields[] = {dbf::MakeField("name", 'C', 10), dbf::MakeField("age", 'N', 3), dbf::MakeField("", 0, 0)};
        table.Create(QFile::encodeName(path).constData(), fields);
        table.AppendBlank();
        table.PutField("alice", "name");
        table.PutField("42", "age");
        table.Close();
    }
    // The target takes the table and an empty memo file in halves.
    QByteArray table = Take(path);
    // As many zero bytes as the table is long are added, so the middle of the seed is exactly
    // where the table ends.
    table += QByteArray(table.size(), '\0');
    Put("dbf", "people", table);
    QFile::remove(path);
}

void Settings()
{
    ConnectionSettings settings{};
    AccountList list;
    shell::SetDefaultSettings(settings, list);
    Put("settings", "defaults", shell::EncodeSettingsFile(settings, list));
}

void Packets()
{
    CLzo lzo;
    QByteArray stream;
    for (const uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        _Socket_Head head{};
        head.Command = 124;
        head.Compression = mode;
        // 15 characters repeated 20 times make 300 bytes, the length put in the head before
        // encoding.
        QByteArray body = QByteArray("a body to pack ").repeated(20);
        head.BodyLength = uint32_t(body.size());
        // A mode that fails to encode is left out and the others still go into the stream. The
        // head is copied only after this call, together with the body as the call left it.
        if (!net::EncodeBody(head, body, lzo))
            continue;
        stream += QByteArray(reinterpret_cast<const char*>(&head), sizeof head) + body;
    }
    Put("packet", "three-modes", stream);
}

void Update()
{
    standin::UpdateFile big{QStringLiteral("Selvary\\big.bin"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QByteArray(300, 'b')};
    standin::UpdateFile small{QStringLiteral("small.txt"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QByteArray("0123456789")};
    QByteArray run;
    // Puts a two-byte length, low byte first, before each chunk: 300 bytes are written as 2C 01.
    // The lambda holds run by reference, so it goes on filling the same buffer after the clear
    // below.
    const auto add = [&run](const QByteArray& chunk) {
        run += char(chunk.size() & 0xFF);
        run += char(chunk.size() >> 8);
        run += chunk;
    };
    // The 300 bytes of big go out as 200 and then 100; the fourth argument is the end of each
    // piece within the file, 200 and then 300. small fits in one piece and ends at 10.
    add(standin::UpdateChunkBody(2, 1, big, 200, big.data.left(200)));
    add(standin::UpdateChunkBody(2, 1, big, 300, big.data.mid(200)));
    add(standin::UpdateChunkBody(2, 2, small, 10, small.data));
    Put("update", "two-files", run);
    run.clear();
    // The whole of big in one chunk, but with the lowest 32-bit number where the first seed has 1
    // or 2.
    add(standin::UpdateChunkBody(2, INT32_MIN, big, 300, big.data));
    Put("update", "index-int-min", run);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without exactly one folder argument nothing is written and the exit code is 2.
    if (argc != 2)
        return 2;
    g_root = QFile::decodeName(argv[1]);
    // Set before any writer runs, so that all seeds are made under the same code page.
    platform::SetAnsiCodePage("GBK");
    Sheets();
    Jet();
    Dbase();
    Settings();
    Packets();
    Update();
    return 0;
}
