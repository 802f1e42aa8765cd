// Reading an authentication list from a file: separators, field order, the ANSI code page,
// long records, skipped records and the names given to nameless ones.
#include "services/reminders/AuthImport.h"

#include "lib/MarkedText.h"
#include "platform/CodePage.h"
#include "shell/WideField.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace reminders;

namespace {

// An entry as the tests compare it. Type is 1 for a list read with allow set and 0 otherwise.
struct Row {
    QString name, mobile, remark;
    int type;
    bool operator==(const Row&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints the fields
// as text.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name.toStdString() << "|" << r.mobile.toStdString() << "|" << r.remark.toStdString() << "|" << r.type;
}

// The file read from a seekable device, or from a `pipe` read once.
std::vector<Row> Read(const QByteArray& bytes, const QString& recordSep, QChar fieldSep, std::vector<int> fields,
                      bool allow = true, bool pipe = false)
{
    // QBuffer works on a QByteArray it can change and does not own, so it gets a copy that lives
    // as long as the device.
    QByteArray data = bytes;
    QBuffer file(&data);
    testenv::PipeBuffer piped(bytes);
    // Both devices exist and one is used. The cast gives the two branches the common type the
    // conditional needs.
    QIODevice& buffer = pipe ? static_cast<QIODevice&>(piped) : file;
    buffer.open(QIODevice::ReadOnly);
    AuthImportOptions options;
    options.recordSeparator = recordSep;
    options.fieldSeparator = fieldSep;
    options.fields = std::move(fields);
    options.allow = allow;
    std::vector<Row> rows;
    const AuthEntryList entries = ReadAuthEntries(buffer, options);
    for (size_t i = 0; i < entries.size(); ++i) {
        const _ANS_QueryFilt_Data e = entries.Entry(i);
        // Status and FiltID are the same for every entry read, so they are checked here once and
        // kept out of the rows.
        EXPECT_EQ(e.Status, 1);
        EXPECT_EQ(e.FiltID, 0);
        rows.push_back({shell::GetWide(e.Name), shell::GetWide(e.Mobile), shell::GetWide(e.BZ), e.Type});
    }
    return rows;
}

class AuthImport : public testing::Test {
protected:
    // The code page outlives a test and another test may have changed it. Gbk encodes with it and
    // the reader decodes with it, so it is set before each test.
    void SetUp() override { platform::SetAnsiCodePage("GBK"); }
    static QByteArray Gbk(const QString& text) { return platform::ToAnsi(text); }
};

TEST_F(AuthImport, SemicolonRecordsRunAcrossLinesAndALongRecordStaysWhole)
{
    // Five records; the line breaks fall inside records; the third carries a 600-byte remark.
    const QString longRemark = QString(300, QChar(u'备'));
    // The break in front of 13800138002 belongs to the field and is removed, as are the blanks
    // around the last number and remark. The ";" at the very end opens no further record.
    const QByteArray file = Gbk(QStringLiteral("张伟,13800138001,老客户;王芳,\r\n13800138002,;赵磊,13600136006,") + longRemark
                                + QStringLiteral(";\n吴敏,13500135009\r\n;  , 13900139000 ,\t夜班\t;"));
    // Each 备 takes two bytes in GBK, so the remark alone is 600 bytes and its record is longer
    // still.
    ASSERT_GT(file.size(), 600);
    const std::vector<Row> rows = Read(file, QStringLiteral(";"), u',', {FIELD_NAME, FIELD_MOBILE, FIELD_REMARK});
    // The remark is read whole and then cut to 255 characters, so nothing of its tail turns up in
    // the next entry. The last record has a blank name and is called IP4 because four entries were
    // taken before it.
    const std::vector<Row> expected = {
        {QStringLiteral("张伟"), QStringLiteral("13800138001"), QStringLiteral("老客户"), 1},
        {QStringLiteral("王芳"), QStringLiteral("13800138002"), QString(), 1},
        {QStringLiteral("赵磊"), QStringLiteral("13600136006"), longRemark.left(255), 1},
        {QStringLiteral("吴敏"), QStringLiteral("13500135009"), QString(), 1},
        {QStringLiteral("IP4"), QStringLiteral("13900139000"), QStringLiteral("夜班"), 1},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(AuthImport, FieldOrderSeparatorsAndSkippedRecords)
{
    // The fields list says which column holds what; columns beyond it are ignored. 换行 as the
    // record separator stands for the line end. A record without a number is skipped and uses up
    // no name: in the second case ",z" is dropped and the next entry is IP1, not IP2. In the
    // third, "139001\n39000" closes up to 13900139000.
    const struct {
        const char* what;
        QByteArray file;
        QString recordSep;
        QChar fieldSep;
        std::vector<int> fields;
        std::vector<Row> rows;
    } cases[] = {
        {"line records, mobile first, remark before name; a header line is an entry",
         Gbk(QStringLiteral("手机号码#备注#姓名\r\n13800138001#甲#李雷\r\n\r\n#无号码#某人\r\n13800138002")),
         QStringLiteral("换行"), u'#', {FIELD_MOBILE, FIELD_REMARK, FIELD_NAME},
         {{QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("备注"), 0},
          {QStringLiteral("李雷"), QStringLiteral("13800138001"), QStringLiteral("甲"), 0},
          {QStringLiteral("IP2"), QStringLiteral("13800138002"), QString(), 0}}},
        {"mobile only; later fields of a record are ignored; names count only taken records",
         Gbk(QStringLiteral("13800138001,x,y#,z#13800138003")), QStringLiteral("#"), u',', {FIELD_MOBILE},
         {{QStringLiteral("IP0"), QStringLiteral("13800138001"), QString(), 0},
          {QStringLiteral("IP1"), QStringLiteral("13800138003"), QString(), 0}}},
        {"a separator of several characters; line breaks inside records go",
         Gbk(QStringLiteral("甲,13800138001<>乙,\r\n139001\n39000<>")), QStringLiteral("<>"), u',', {FIELD_NAME, FIELD_MOBILE},
         {{QStringLiteral("甲"), QStringLiteral("13800138001"), QString(), 0},
          {QStringLiteral("乙"), QStringLiteral("13900139000"), QString(), 0}}},
        {"names and numbers keep 31 characters",
         Gbk(QString(40, QChar(u'名')) + QStringLiteral(",") + QString(40, QChar(u'9'))), QStringLiteral("换行"), u',',
         {FIELD_NAME, FIELD_MOBILE}, {{QString(31, QChar(u'名')), QString(31, QChar(u'9')), QString(), 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.file, c.recordSep, c.fieldSep, c.fields, false), c.rows) << c.what;
}

TEST_F(AuthImport, ASeparatorAcrossTheReadingChunksStillEndsItsRecord)
{
    // The reader takes the file in pieces of 1 MiB: put a two-byte separator across the edge.
    QByteArray file(1 << 20, 'x');
    file[0] = ',';
    file[(1 << 20) - 1] = '#';
    file += QByteArray("#,13800138001##,13800138002");
    const std::vector<Row> rows = Read(file, QStringLiteral("##"), u',', {FIELD_NAME, FIELD_MOBILE});
    ASSERT_EQ(rows.size(), 3u);
    // The run of more than a million x is cut to the 31 characters a number keeps.
    EXPECT_EQ(rows[0].mobile, QString(31, QChar(u'x')));   // the first record: the one long run of x
    EXPECT_EQ(rows[1].mobile, QStringLiteral("13800138001"));
    EXPECT_EQ(rows[2].mobile, QStringLiteral("13800138002"));
}

TEST_F(AuthImport, AFileIsReadInItsEncodingAcrossTheReadingChunks)
{
    // The second record's first character lies across the 1 MiB edge of the reading chunks
    // (for UTF-16, whose chunks end between code units, right after it).
    const QString first = QStringLiteral("用户0,13800000000,"), second = QStringLiteral("用户1,13800000001,备注");
    for (const testenv::TextForm& form : testenv::kTextForms) {
        SCOPED_TRACE(form.name);
        const int unit = form.encoding == platform::TextEncoding::Utf16LE || form.encoding == platform::TextEncoding::Utf16BE ? 2 : 1;
        // Where the second record has to begin, in bytes: one code unit before the end of the
        // first piece.
        const qsizetype edge = (1 << 20) - unit;
        // The encoded size includes a mark if the form has one, and the 2 is for \r\n. In UTF-8
        // without a mark the first text takes 20 bytes, so 1048575 - 20 - 2 = 1048553 x are
        // needed.
        const qsizetype padding = (edge - testenv::Encoded(first, form).size()) / unit - 2;
        const QByteArray file = testenv::Encoded(first + QString(padding, u'x') + QStringLiteral("\r\n") + second, form);
        const QByteArray user = testenv::Encoded(QStringLiteral("用"), form);
        // Proves that 用 really starts at the edge before anything is read. Encoded puts the mark
        // in front of the single character too, so it is taken off for the comparison.
        ASSERT_EQ(file.mid(edge, 2), user.right(user.size() - platform::FindByteOrderMark(user).size).left(2));
        // A pipe cannot be rewound, so what was read to find the encoding must also be used as
        // data.
        for (const bool pipe : {false, true}) {
            const std::vector<Row> rows = Read(file, QStringLiteral("换行"), u',', {FIELD_NAME, FIELD_MOBILE, FIELD_REMARK}, true, pipe);
            EXPECT_EQ(rows, (std::vector<Row>{{QStringLiteral("用户0"), QStringLiteral("13800000000"), QString(255, u'x'), 1},
                                              {QStringLiteral("用户1"), QStringLiteral("13800000001"), QStringLiteral("备注"), 1}}))
                << (pipe ? "from a pipe" : "from a file");
        }
    }
}

}  // namespace
