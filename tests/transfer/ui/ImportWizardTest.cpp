// The import wizard end to end: GBK text files made here, read on the worker thread and
// delivered on the user-interface thread into the personal book (the wizard's parent being
// its page), into every other target through a recording sink, with scripted duplicate
// warnings, and cancelled halfway.
#include "books/ui/BookTestUtil.h"
#include "transfer/ui/ImportTestUtil.h"
#include "lib/MarkedText.h"
#include "lib/ThreadLock.h"

#include "books/ui/CFPAddress.h"
#include "platform/CodePage.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoKey.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/import/ui/DLG_User_InportP2.h"
#include "ui/ModalWatch.h"
#include "ui/NextModal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

using platform::Prompts;

namespace {

using importtest::Assign;
using importtest::BookFields;

// Every line, the last one included, ends in CRLF, and an empty string gives an empty line. The
// bytes follow the ANSI code page in force, so that has to be GBK when this is called. The file is
// closed on return, before a caller can read it.
QString WriteGbk(const QString& name, const QStringList& lines)
{
    const QString path = testenv::Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        file.write(platform::ToAnsi(line) + "\r\n");
    return path;
}

void Tick(DLG_User_InportP2& wizard, int id, bool on)
{
    platform::GetDlgItem<QCheckBox>(&wizard, id)->setChecked(on);
}

// Compares just the start of the text, since the elapsed time follows it. It looks through all
// recorded prompts and not only the last, so a loop over several runs must reset the script
// between them or an earlier message would satisfy a later check.
bool EndMessageShown()
{
    for (const auto& p : Prompts::Recorded()) {
        if (p.caption == QStringLiteral("提示") && p.text.startsWith(QStringLiteral("导入成功，共用时")))
            return true;
    }
    return false;
}

// Answers every duplicate warning that comes up the same way, and counts them.
struct WarningScript {
    // The defaults refuse the row, keep asking and press OK. The handler below reads these fields
    // when a warning comes up, so a test may set them after construction, as long as it does so
    // before the run starts.
    bool allow = false, dontAsk = false, ok = true;
    int shown = 0;
    // Declared last, so the answers are initialised before the watch begins. Its handler captures
    // `this`, so the script must stay where it was built and live as long as the run.
    const testui::StandingModal every{
        [](const QWidget* w) { return qobject_cast<const DLG_AddWarning*>(w) != nullptr; },
        [this](QWidget* box) {
            auto* w = static_cast<DLG_AddWarning*>(box);
            ++shown;
            EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("[")));
            platform::GetDlgItem<QRadioButton>(w, allow ? CAnswerDialog::IDC_ALLOW : CAnswerDialog::IDC_REFUSE)->setChecked(true);
            platform::GetDlgItem<QCheckBox>(w, CAnswerDialog::IDC_DONT_ASK)->setChecked(dontAsk);
            if (ok)
                w->accept();
            else
                w->reject();
            // True tells the watch that this window is dealt with. A handler that returns false is
            // called again on a later turn while the window stays up, which two tests below use.
            return true;
        },
        QStringLiteral("WarningScript")};
};

// The wizard's parent is a personal-book page on a test database, so a run without a sink stores
// into that page's book. `page` is declared after `books`, whose connection it points to, and is
// therefore destroyed first.
class ImportWizard : public testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<CFPAddress>();
        page->SetDatabase(&books.db);
    }
    QStringList Rows(const char* columns) { return importtest::StoredContacts(books.db, columns); }
    // The wizard on the personal book with the file's first column taken as 姓名 and its
    // second as 手机号码.
    void NameAndMobile(DLG_User_InportP2& wizard, const QString& path)
    {
        // The ASSERTs here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well. The fields are set before the file is previewed, and the columns
        // are tied last because the menu needs both.
        ASSERT_TRUE(wizard.SetFields(bookFields.data(), 13, IMPORT_PERSONAL_BOOK));
        ASSERT_TRUE(wizard.PreviewFile(path));
        Assign(wizard, 0, 0);
        Assign(wizard, 1, 7);
    }
    // Counts contacts of UserType 1 through the book's own connection. Polling timers also call it
    // in the middle of a run.
    int Count() { return int(Rows("UserID").size()); }

    booktest::Frame frame;
    grouptest::Books books;
    std::unique_ptr<CFPAddress> page;
    const std::vector<ImportFieldDesc> bookFields = BookFields();
};

}  // namespace

TEST_F(ImportWizard, GbkFileIntoThePersonalBook)
{
    // Two lines test limits. The note of 2,000 characters must be stored cut to 159. The other
    // line has 61 columns: four written out, then f4 to f60, which are 57 more; its first four
    // fields must still arrive.
    QString longNote(2000, u'x');
    QString sixtyOne = QStringLiteral("六十一,13900000005,,末");
    for (int i = 4; i <= 60; ++i)
        sixtyOne += QStringLiteral(",f%1").arg(i);
    const QString path = WriteGbk(QStringLiteral("book.csv"),
                                  {QStringLiteral("张三,+8613800138000,,带\"引号\"的备注"), QStringLiteral("李四,83456789,,"),
                                   QStringLiteral(",13900000001,110101900101123,"),
                                   QStringLiteral(",13900000002,110101199001011234,"), QStringLiteral(",13900000003,1990.1.2,"),
                                   QStringLiteral("长行,13900000004,,") + longNote, sixtyOne, QString()});
    const auto fields = BookFields();
    // The run stores through a connection of its own on the open book's file, keyed with the
    // key the book's opening derived.
    const uint64_t derived = ado::KeyDerivations();
    int result = 0;
    {
        DLG_User_InportP2 wizard(page.get());
        ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
        // Registered before DoModal, because DoModal returns only when the wizard closes. The
        // function runs inside the wizard's own loop, and its accept starts the import and ends
        // the loop.
        testui::OnNextModal([&](QDialog*) {
            ASSERT_TRUE(wizard.PreviewFile(path));
            // The preview has four columns although one line holds 61, and eight rows because the
            // empty last line is shown too. That line gives no contact: seven are stored.
            EXPECT_EQ(wizard.List()->columnCount(), 4);
            EXPECT_EQ(wizard.List()->rowCount(), 8);
            EXPECT_EQ(wizard.List()->item(0, 0)->text(), QStringLiteral("张三"));
            EXPECT_EQ(wizard.HeaderText(0), QStringLiteral("       "));
            Assign(wizard, 0, 0);
            Assign(wizard, 1, 7);
            Assign(wizard, 2, 3);
            Assign(wizard, 3, 12);
            EXPECT_EQ(wizard.HeaderText(1), QStringLiteral("手机号码"));
            // With this box a fixed-line number gets a leading 0, so 83456789 becomes 083456789.
            // Mobiles stay as they are, apart from the +86 that is cut off.
            Tick(wizard, DLG_User_InportP2::IDC_ZERO_PREFIX, true);
            // Lets the birthday column hold identity numbers. In the 15-digit one the date is
            // 900101, read as 1990-01-01; in the 18-digit one it is 19900101. A plain date such as
            // 1990.1.2 is still understood.
            Tick(wizard, DLG_User_InportP2::IDC_BIRTHDAY_ID, true);
            wizard.accept();
        });
        result = wizard.DoModal();
    }
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_TRUE(EndMessageShown());
    // Contacts without a name are called IP and their place in the file, counted from 0: the third
    // line becomes IP2. The birthday is compared by its first ten characters, leaving out any time
    // part.
    EXPECT_EQ(Rows("Name, Mobile, substr(Birthday,1,10), BZ"),
              (QStringList{QStringLiteral("张三|13800138000||带\"引号\"的备注"), QStringLiteral("李四|083456789||"),
                           QStringLiteral("IP2|13900000001|1990-01-01|"), QStringLiteral("IP3|13900000002|1990-01-01|"),
                           QStringLiteral("IP4|13900000003|1990-01-02|"),
                           QStringLiteral("长行|13900000004||") + QString(159, u'x'), QStringLiteral("六十一|13900000005||末")}));
    // Opening the store connection must not have derived a key again; the count is the same as
    // before the run.
    EXPECT_EQ(ado::KeyDerivations(), derived);

    // Box 1352 unticked: the fixed-line number stays as written.
    const QString second = WriteGbk(QStringLiteral("second.txt"), {QStringLiteral("王五,83456789")});
    DLG_User_InportP2 wizard(page.get());
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
    ASSERT_TRUE(wizard.PreviewFile(second));
    Assign(wizard, 0, 0);
    Assign(wizard, 1, 1);
    Assign(wizard, 1, 7);   // column 1 taken from 昵称 for 手机号码
    EXPECT_EQ(wizard.Field(1).column, -1);
    EXPECT_EQ(wizard.Field(7).column, 1);
    // The wizard was never shown or run as a dialog. accept works through the whole import before
    // it returns, so the rows can be checked on the next line.
    wizard.accept();
    EXPECT_EQ(Rows("Name, Mobile").last(), QStringLiteral("王五|83456789"));
}

TEST_F(ImportWizard, AFileIsReadInTheEncodingItsMarkOrItsBytesName)
{
    // The first field a number, the second a Chinese name; the last line without its end.
    const QString text = QStringLiteral("13800000000,用户0\r\n13800000001,用户1\r\n13800000002,张三");
    const QStringList stored = {QStringLiteral("用户0|13800000000"), QStringLiteral("用户1|13800000001"),
                                QStringLiteral("张三|13800000002")};
    for (const testenv::TextForm& form : testenv::kTextForms) {
        SCOPED_TRACE(form.name);
        const QString path = testenv::WriteEncoded(testenv::FormFileName("marked", form, ".csv"), text, form);
        DLG_User_InportP2 wizard(page.get());
        ASSERT_TRUE(wizard.SetFields(bookFields.data(), 13, IMPORT_PERSONAL_BOOK));
        ASSERT_TRUE(wizard.PreviewFile(path));
        // Cells are collected row by row, so one comparison covers the split into columns, the
        // order and the decoding. The third row must be present although its line has no line end.
        QStringList preview;
        for (int row = 0; row < wizard.List()->rowCount(); ++row)
            for (int column = 0; column < wizard.List()->columnCount(); ++column)
                preview << wizard.List()->item(row, column)->text();
        EXPECT_EQ(preview, (QStringList{QStringLiteral("13800000000"), QStringLiteral("用户0"), QStringLiteral("13800000001"),
                                        QStringLiteral("用户1"), QStringLiteral("13800000002"), QStringLiteral("张三")}));
        Assign(wizard, 0, 7);
        Assign(wizard, 1, 0);
        // Rows of the earlier encodings stay in the book. Remembering the count lets the check
        // below look at just the three rows this run added.
        const int before = Count();
        wizard.accept();
        EXPECT_EQ(Rows("Name, Mobile").mid(before), stored);
    }
}

TEST_F(ImportWizard, RefusalsKeepTheWizardOpen)
{
    const auto fields = BookFields();
    DLG_User_InportP2 wizard(page.get());
    // The array holds just 13 descriptors, so a count of 61 has to be refused before any of them
    // past the end is read.
    EXPECT_FALSE(wizard.SetFields(fields.data(), 61, IMPORT_PERSONAL_BOOK));
    // Here the count is right and the target is not: 13 is no valid target. Neither refusal may
    // keep any fields, and neither shows a message, as the exact count of three prompts below
    // proves.
    EXPECT_FALSE(wizard.SetFields(fields.data(), 13, 13));
    EXPECT_EQ(wizard.FieldCount(), 0);
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
    // Shown explicitly, so that the later isVisible check can tell a wizard that stayed open from
    // one that was never open.
    wizard.show();
    // No file has been chosen yet. The next accept comes with a file but without a tied column,
    // and the preview after that names a file that does not exist, so the three prompts come in
    // this order.
    wizard.accept();
    ASSERT_TRUE(wizard.PreviewFile(WriteGbk(QStringLiteral("a.csv"), {QStringLiteral("a,b")})));
    wizard.accept();
    EXPECT_FALSE(wizard.PreviewFile(testenv::Path(QStringLiteral("book.xls"))));
    const auto prompts = Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts[0].text, QStringLiteral("请先选择导入的文件名！"));
    EXPECT_EQ(prompts[1].text, QStringLiteral("请先在左边列表中选择相应的导入字段！"));
    EXPECT_EQ(prompts[2].text, QStringLiteral("打开文件:%1\n产生错误!").arg(testenv::Path(QStringLiteral("book.xls"))));
    for (const auto& p : prompts)
        EXPECT_EQ(p.caption, QStringLiteral("错误"));
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(Count(), 0);

    // The menu offers only the fields that have no column, and " 不导入 " frees one.
    wizard.OnColumnClick(0);
    platform::GetDlgItem<QAction>(wizard.ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + 7)->trigger();
    wizard.OnColumnClick(1);
    EXPECT_EQ(platform::GetDlgItem<QAction>(wizard.ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + 7), nullptr);
    wizard.OnColumnClick(0);
    platform::GetDlgItem<QAction>(wizard.ColumnMenu(), DLG_User_InportP2::ID_NO_IMPORT)->trigger();
    EXPECT_EQ(wizard.Field(7).column, -1);
    EXPECT_EQ(wizard.HeaderText(0), QStringLiteral("  "));
}

namespace {

// Writes each call down as text: a letter for the method, the integer it was given, then name and
// number. One string comparison then checks which method was called, how often, in what order and
// with what. For the book targets the run uses ImportDatabase instead, and these methods stay
// silent.
struct Recorder : IImportSink {
    QStringList calls;
    void ImportAddress(const _PAddress& r, int i) override
    {
        calls << QStringLiteral("A%1:%2:%3").arg(i).arg(shell::GetWide(r.Name), shell::GetWide(r.Mobile));
    }
    void ImportRecipient(const RecipientRecord& r, int i) override
    {
        calls << QStringLiteral("R%1:%2:%3").arg(i).arg(shell::GetWide(r.Name), shell::GetWide(r.Mobile));
    }
    void ImportCarOwner(const CAddressRecord& r, int i) override
    {
        calls << QStringLiteral("C%1:%2:%3").arg(i).arg(shell::GetWide(r.Name), shell::GetWide(r.Mobile));
    }
    void ImportMember(const SAddressRecord& r, int i) override
    {
        calls << QStringLiteral("S%1:%2:%3").arg(i).arg(shell::GetWide(r.Name), shell::GetWide(r.Mobile));
    }
    void ImportNumber(const NumberFileEntry& r, int i) override
    {
        // Entries of this kind are recorded without a name; the doubled colon keeps the shape of
        // the other lines.
        calls << QStringLiteral("N%1::%2").arg(i).arg(shell::GetWide(r.Mobile));
    }
    CAdoConnection* ImportDatabase() const override { return db; }
    CAdoConnection* db = nullptr;
};

// The contacts a book run stored (UserType 1, by UserID), each as "<tag>0:name:number".
QStringList StoredBookRows(grouptest::Books& books, int target)
{
    // Targets other than the car owner and member books fall through to paddress, so this must be
    // called for book targets alone. The tags mimic the recorder's lines, so both kinds of result
    // can be compared with the same expected text.
    const char* table = target == IMPORT_CAR_OWNER_BOOK ? "caddress" : target == IMPORT_MEMBER_BOOK ? "saddress" : "paddress";
    const QString tag = target == IMPORT_CAR_OWNER_BOOK ? QStringLiteral("C0") : target == IMPORT_MEMBER_BOOK ? QStringLiteral("S0") : QStringLiteral("A0");
    QStringList rows;
    CAdoRecordSet rs(&books.db);
    EXPECT_TRUE(rs.Open(QStringLiteral("select Name, Mobile from %1 where UserType='1' order by UserID").arg(QLatin1String(table))));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString name, mobile;
        rs.GetValueString(0, name);
        rs.GetValueString(1, mobile);
        // All three values go into one arg call, which fills the markers in a single pass; a "%3"
        // inside a name would stay as it is.
        rows << QStringLiteral("%1:%2:%3").arg(tag, name, mobile);
    }
    return rows;
}

}  // namespace

TEST_F(ImportWizard, EveryTargetDeliversTheRowsThatCount)
{
    // One line for each kind of input: a mobile, a fixed-line number, a mobile with +86 but no
    // name, an empty line, and a name with an invalid number. The empty line reaches no target.
    const QString path = WriteGbk(QStringLiteral("all.csv"), {QStringLiteral("张三,13800138000"), QStringLiteral("李四,83456789"),
                                                              QStringLiteral(",+8613912345678"), QString(),
                                                              QStringLiteral("王五,abc")});
    // The part that several targets share, with %1 for the name given to the nameless row. The
    // cases put their tag in front and after each bar, so "A0" gives
    // "A0:张三:13800138000|A0:李四:83456789" and so on.
    const QString all4 = QStringLiteral(":张三:13800138000|:李四:83456789|:%1:13912345678|:王五:abc");
    // The targets differ in three ways. Car owner and member books keep the +86 and leave a
    // missing name empty. The MMS and group targets take mobiles alone, so two of the four rows
    // drop out. The lists of bare numbers replace all names by IP and a place, and turn "abc" into
    // an empty number; that row is IP3 and not IP4 because the empty line is not counted.
    const struct {
        int target;
        int nameId, numberId;
        QString expected;   // calls, each "<sink><int>" + ":name:number"
    } cases[] = {
        {IMPORT_PERSONAL_BOOK, 0, 7, QStringLiteral("A0") + all4.arg(QStringLiteral("IP2")).replace(u'|', QStringLiteral("|A0"))},
        {IMPORT_QUEUE, 0, 7, QStringLiteral("Q") + all4.arg(QStringLiteral("IP2")).replace(u'|', QStringLiteral("|Q"))},
        {IMPORT_SMS_LIST, 0, 7, QStringLiteral("R-1") + all4.arg(QString()).replace(u'|', QStringLiteral("|R-1"))},
        {IMPORT_CAR_OWNER_BOOK, 0, 8,
         QStringLiteral("C0:张三:13800138000|C0:李四:83456789|C0::+8613912345678|C0:王五:abc")},
        {IMPORT_MEMBER_BOOK, 1, 8,
         QStringLiteral("S0:张三:13800138000|S0:李四:83456789|S0::+8613912345678|S0:王五:abc")},
        {IMPORT_PUBLIC_BOOK, 0, 7, QStringLiteral("Q") + all4.arg(QStringLiteral("IP2")).replace(u'|', QStringLiteral("|Q"))},
        {IMPORT_BLACKLIST, 0, 7, QStringLiteral("A-1:IP0:13800138000|A-1:IP1:83456789|A-1:IP2:13912345678|A-1:IP3:")},
        {IMPORT_FAX_LIST, 0, 7, QStringLiteral("R-1") + all4.arg(QString()).replace(u'|', QStringLiteral("|R-1"))},
        {IMPORT_MMS_LIST, 0, 7, QStringLiteral("R-1:张三:13800138000|R-1::13912345678")},
        {IMPORT_CHANNEL_BINDING, 0, 7, QStringLiteral("A-1:IP0:13800138000|A-1:IP1:83456789|A-1:IP2:13912345678|A-1:IP3:")},
        {IMPORT_NUMBER_FILE, 0, 7, QStringLiteral("N-1::13800138000|N-1::83456789|N-1::13912345678|N-1::")},
        {IMPORT_GROUP_MEMBERS, 0, 7, QStringLiteral("R-1:张三:13800138000|R-1::13912345678")},
        {IMPORT_WHITE_LIST, 0, 7, QStringLiteral("A-1:IP0:13800138000|A-1:IP1:83456789|A-1:IP2:13912345678|A-1:IP3:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        books.Run(QStringLiteral("delete from paddress"));
        Recorder sink;
        sink.db = &books.db;
        DLG_User_InportP2 wizard(page.get());
        wizard.SetSink(&sink);
        ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("名"), c.nameId), MakeImportField(QStringLiteral("号"), c.numberId)};
        ASSERT_TRUE(wizard.SetFields(fields, 2, c.target));
        ASSERT_TRUE(wizard.PreviewFile(path));
        // The clicked column is where automatic ordering starts: the two fields are then tied to
        // columns 0 and 1 in turn.
        wizard.OnColumnClick(0);
        wizard.OnAutoOrder();
        wizard.show();
        wizard.accept();
        // The books' rows are stored by the run itself, on the sink's database.
        QStringList calls = import::IsBookTarget(c.target) ? StoredBookRows(books, c.target) : sink.calls;
        // For targets that fill the queue neither the sink nor the database has the rows; they are
        // held in the wizard. They are read here because FreeRecords below gives the records up.
        for (const _PAddress* a : wizard.Queue())
            calls << QStringLiteral("Q:%1:%2").arg(shell::GetWide(a->Name), shell::GetWide(a->Mobile));
        wizard.FreeRecords();
        EXPECT_EQ(calls.join(u'|'), c.expected);
        EXPECT_TRUE(EndMessageShown());
        EXPECT_FALSE(wizard.isVisible());
        Prompts::ResetScript();
    }
}

TEST_F(ImportWizard, DuplicateWarningAnswers)
{
    // The expected rows include the old contact if there is one. With it, all three lines of the
    // file are duplicates: refusing gives 3 warnings and 1 row, allowing gives 3 and 4. Without it
    // the first line is stored unasked and the other two repeat it, so allowing with the "don't
    // ask" box gives 1 warning and 3 rows. Cancelling the warning skips the row even with "allow"
    // chosen.
    const struct {
        bool existing;   // the number is in the book before the run
        bool allow, dontAsk, ok;
        int warnings, rows;
    } cases[] = {
        {true, false, false, true, 3, 1},  {true, true, false, true, 3, 4},   {true, true, true, true, 1, 4},
        {true, false, true, true, 1, 1},   {true, true, false, false, 3, 1},  {false, false, false, true, 2, 1},
        {false, true, true, true, 1, 3},   {false, true, false, false, 2, 1},
    };
    const QString path = WriteGbk(QStringLiteral("dup.csv"), {QStringLiteral("甲,13800000000"), QStringLiteral("乙,13800000000"),
                                                              QStringLiteral("丙,13800000000")});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.existing << c.allow << c.dontAsk << c.ok);
        books.Run(QStringLiteral("delete from paddress"));
        // An empty group puts the old contact in the root, where the wizard's page imports to in
        // this test.
        if (c.existing)
            books.Contact("paddress", QString(), QStringLiteral("旧"), 1, QStringLiteral("13800000000"));
        WarningScript script;
        script.allow = c.allow;
        script.dontAsk = c.dontAsk;
        script.ok = c.ok;
        DLG_User_InportP2 wizard(page.get());
        ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
        Tick(wizard, DLG_User_InportP2::IDC_DUPLICATES, true);
        wizard.show();
        wizard.accept();
        EXPECT_EQ(script.shown, c.warnings);
        EXPECT_EQ(Count(), c.rows);
        Prompts::ResetScript();
    }
}

TEST_F(ImportWizard, CancelKeepsTheDeliveredRowsAndTheWizard)
{
    QStringList lines;
    // The file is this long so that the run is still going when the timer first sees stored rows.
    // Padding the counter to eight digits makes each number a distinct mobile of eleven digits.
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("联系人%1,139%2").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    const QString path = WriteGbk(QStringLiteral("big.csv"), lines);
    DLG_User_InportP2 wizard(page.get());
    ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
    wizard.show();
    // Cancel once rows have arrived.
    QTimer poll;
    // The timer fires inside the loop that the progress window runs during accept, so the cancel
    // comes in the middle of the import, as a user's click would.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (wizard.Progress()->IsRunning() && Count() > 0)
            wizard.Progress()->reject();
    });
    poll.start(5);
    wizard.accept();
    poll.stop();
    const int rows = Count();
    // Both bounds matter: some rows had been delivered, and the cancel really cut the run short.
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200000);
    EXPECT_FALSE(EndMessageShown());
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_FALSE(wizard.IsRunning());
    // The rows are whole and in file order.
    const QStringList stored = Rows("Name, Mobile");
    EXPECT_EQ(stored.first(), QStringLiteral("联系人0|13900000000"));
    // The last stored row must be the one at index rows - 1. With 500 rows stored that is 联系人499,
    // so the rows are an unbroken start of the file with none skipped or repeated.
    EXPECT_EQ(stored.last(), QStringLiteral("联系人%1|139%2").arg(rows - 1).arg(rows - 1, 8, 10, QLatin1Char('0')));
}

// Sees, as the end message comes up, whether the progress window still shows and who owns the
// message.
class EndMessageWatch : public platform::PromptBackend {
public:
    explicit EndMessageWatch(DLG_User_InportP2& wizard) : m_wizard(wizard)
    {
        // The backend receives the prompts only with scripted mode off. While a watch exists,
        // tests therefore read `texts` and not the recorded prompts.
        Prompts::SetBackend(this);
        Prompts::SetScripted(false);
    }
    ~EndMessageWatch() override
    {
        // Scripted mode comes back before the backend is taken away, so no prompt can reach this
        // object once it is being destroyed or open a real window in between.
        Prompts::SetScripted(true);
        Prompts::SetBackend(nullptr);
    }
    int MessageBox(QObject* parent, const QString& text, const QString&, unsigned) override
    {
        texts << text;
        if (text.startsWith(QStringLiteral("导入成功"))) {
            // The state is taken at the moment the message is raised. After accept has returned,
            // the progress window is hidden in either order, and the test could no longer tell
            // which came first.
            shown = true;
            counterAtEnd = m_wizard.Progress()->Counter()->text();
            progressVisible = m_wizard.Progress()->isVisible();
            ownedByWizard = parent == &m_wizard;
        }
        return platform::IDOK;
    }
    QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

    // `progressVisible` starts as true, so a run that never shows the end message fails the check
    // instead of passing it by default.
    bool shown = false, progressVisible = true, ownedByWizard = false;
    QStringList texts;
    QString counterAtEnd;   // what the progress window counted last

private:
    DLG_User_InportP2& m_wizard;
};

TEST_F(ImportWizard, ProgressWindowIsGoneBeforeTheEndMessage)
{
    const QString path = WriteGbk(QStringLiteral("two.csv"), {QStringLiteral("张三,13800138000"), QStringLiteral("李四,13800138001")});
    DLG_User_InportP2 wizard(page.get());
    ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
    EndMessageWatch watch(wizard);
    wizard.accept();
    EXPECT_TRUE(watch.shown);
    EXPECT_FALSE(watch.progressVisible);
    EXPECT_TRUE(watch.ownedByWizard);
    EXPECT_FALSE(wizard.Progress()->isVisible());
    EXPECT_EQ(Count(), 2);
}

// A cancelled run leaves part of the file in the wizard's queue. Accepting again in the same
// wizard must start over with an empty queue: the result is exactly 50,000 records, not the
// leftover part plus 50,000.
TEST_F(ImportWizard, PublicBookQueueHoldsEachRowOnceAfterACancelledRun)
{
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines << QStringLiteral("人%1,139%2").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    const QString path = WriteGbk(QStringLiteral("public.csv"), lines);
    const auto fields = BookFields();
    DLG_User_InportP2 wizard(page.get());
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PUBLIC_BOOK));
    ASSERT_TRUE(wizard.PreviewFile(path));
    wizard.OnColumnClick(0);
    wizard.OnAutoOrder();
    wizard.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The rows of this target are held in memory, so the timer looks at the queue and not at
        // the database to learn that some have arrived.
        if (wizard.Progress()->IsRunning() && !wizard.Queue().isEmpty())
            wizard.Progress()->reject();
    });
    poll.start(2);
    wizard.accept();
    poll.stop();
    // The wizard has to be still open with a partly filled queue, otherwise the second accept
    // would prove nothing about leftovers.
    ASSERT_TRUE(wizard.isVisible());
    ASSERT_GT(wizard.Queue().size(), 0);
    ASSERT_LT(wizard.Queue().size(), 50000);

    wizard.accept();
    ASSERT_EQ(wizard.Queue().size(), 50000);
    // If records of the first run had stayed, index 0 or 1 would still look right, but the size
    // check and the name at 49999 would not.
    for (int i : {0, 1, 49999})
        EXPECT_EQ(shell::GetWide(wizard.Queue()[i]->Name), QStringLiteral("人%1").arg(i));
    wizard.FreeRecords();
    EXPECT_TRUE(EndMessageShown());
}

TEST_F(ImportWizard, NamelessContactsTakeTheDefaultNameWhenOneIsSet)
{
    // Set before a wizard exists, so both runs see it. Without a default name the first row would
    // be called IP0.
    shell::SetWide(frame->Settings().DefaultName, u"新客户");
    const QString path = WriteGbk(QStringLiteral("names.csv"), {QStringLiteral(",13800138000"), QStringLiteral("张三,13900139000")});
    ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0), MakeImportField(QStringLiteral("手机号码"), 7)};
    for (int target : {IMPORT_PERSONAL_BOOK, IMPORT_PUBLIC_BOOK}) {
        DLG_User_InportP2 wizard(page.get());
        ASSERT_TRUE(wizard.SetFields(fields, 2, target));
        ASSERT_TRUE(wizard.PreviewFile(path));
        wizard.OnColumnClick(0);
        wizard.OnAutoOrder();
        wizard.show();
        wizard.accept();
        if (target == IMPORT_PUBLIC_BOOK) {
            ASSERT_EQ(wizard.Queue().size(), 2);
            EXPECT_EQ(shell::GetWide(wizard.Queue()[0]->Name), QStringLiteral("新客户"));
            wizard.FreeRecords();
        }
    }
    // Both runs read the same file, yet the book holds two rows: the public book's run just fills
    // its queue and adds nothing to paddress.
    EXPECT_EQ(Rows("Name, Mobile"), (QStringList{QStringLiteral("新客户|13800138000"), QStringLiteral("张三|13900139000")}));
}

TEST_F(ImportWizard, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("PRAVLEN_SHOT_DIR"))
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR is not set";
    const QString path = WriteGbk(QStringLiteral("通讯录.csv"),
                                  {QStringLiteral("张三,13800138000,北京市海淀区,老客户"), QStringLiteral("李四,13900139000,上海市浦东新区,"),
                                   QStringLiteral("王五,075583456789,深圳市南山区,需要回访")});
    DLG_User_InportP2 wizard(page.get());
    ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
    wizard.resize(640, 420);
    booktest::Shot(&wizard, QStringLiteral("import_wizard_preview"));
    // Column 2 has no field yet, so the picture shows the menu with the two fields already in use
    // left out.
    wizard.OnColumnClick(2);
    QMenu* menu = wizard.ColumnMenu();
    ASSERT_NE(menu, nullptr);
    QCoreApplication::processEvents();
    booktest::Shot(menu, QStringLiteral("import_wizard_column_menu"));
    menu->close();
}

namespace {

// The book's database and the group the rows go to, as a personal-book page in a group gives
// them.
struct GroupSink : IImportSink {
    // Set by the test before the wizard runs. None of the row methods is overridden, because for a
    // book target the run writes to this connection itself.
    CAdoConnection* db = nullptr;
    CAdoConnection* ImportDatabase() const override { return db; }
    QString ImportGroupCode() const override { return QStringLiteral("0001"); }
};

QString BigLine(int i)
{
    // Row 1499 is "人1499,13900001499". The index can be read from both the name and the number, so
    // a lost or swapped row shows up in either.
    return QStringLiteral("人%1,139%2").arg(i).arg(i, 8, 10, QLatin1Char('0'));
}

// The lines done as the progress window counts them ("1499/?" -> 1499).
int CountShown(DLG_User_InportP2& wizard)
{
    // An empty or not yet numeric counter gives 0, which fits a run that has stored nothing.
    return wizard.Progress()->Counter()->text().section(u'/', 0, 0).toInt();
}

}  // namespace

// 2,000 rows into a group, row 1,500 repeating a number the group holds: while the question is
// open nothing of the run moves (the rows before it committed and counted, no transaction
// open), and afterwards every other row is stored, in file order, with the run's own count.
TEST_F(ImportWizard, OneDuplicateAtRow1500Of2000)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << BigLine(i);
    const QString path = WriteGbk(QStringLiteral("dup2000.csv"), lines);
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        books.Run(QStringLiteral("delete from paddress"));
        // This contact already has the number of the file's row at index 1499, and it is in the
        // same group the sink names. It is also the extra 1 in the row counts below.
        books.Contact("paddress", QStringLiteral("0001"), QStringLiteral("旧"), 1, QStringLiteral("13900001499"));
        GroupSink sink;
        sink.db = &books.db;
        DLG_User_InportP2 wizard(page.get());
        wizard.SetSink(&sink);
        ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
        Tick(wizard, DLG_User_InportP2::IDC_DUPLICATES, true);
        // A second connection to the same file sees committed rows only. Counting through the
        // book's connection would not show whether a transaction is still open.
        CAdoConnection other;
        ASSERT_TRUE(other.ConnectAccess(books.db.Object()->Path(), QStringLiteral("pw")));
        auto storedNow = [&] {
            CAdoRecordSet rs(&other);
            EXPECT_TRUE(rs.Open(QStringLiteral("select count(*) from paddress")));
            QString n;
            rs.GetValueString(0, n);
            return n.toInt();
        };
        int shown = 0, turns = 0;
        const testui::StandingModal question{
            [](const QWidget* w) { return qobject_cast<const DLG_AddWarning*>(w) != nullptr; },
            [&](QWidget* box) {
                auto* w = static_cast<DLG_AddWarning*>(box);
                // The handler is called again on each turn while it returns false. The question's
                // text is checked on the first turn; the counts below are checked on all four.
                if (turns == 0) {
                    ++shown;
                    EXPECT_TRUE(testui::DescribeWindow(w).contains(QStringLiteral("人1499,13900001499"))) << testui::DescribeWindow(w).toStdString();
                }
                // The rows before it are committed (another connection sees them) and counted;
                // the same holds while the question stays up for a few turns of its loop.
                EXPECT_EQ(storedNow(), 1 + 1499);
                EXPECT_EQ(wizard.Progress()->Counter()->text(), QStringLiteral("1499/?"));
                if (++turns < 4)
                    return false;
                platform::GetDlgItem<QRadioButton>(w, allow ? CAnswerDialog::IDC_ALLOW : CAnswerDialog::IDC_REFUSE)->setChecked(true);
                w->accept();
                return true;
            },
            QStringLiteral("duplicate question")};
        wizard.show();
        {
            EndMessageWatch watch(wizard);
            wizard.accept();
            EXPECT_TRUE(watch.shown);
            // The counter tells the lines dealt with, not those stored: it ends at 2000 even when
            // the duplicate was refused and 1,999 rows were added.
            EXPECT_EQ(watch.counterAtEnd, QStringLiteral("2000/?"));
        }
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(wizard.isVisible());
        QStringList expected{QStringLiteral("0001|旧|13900001499")};
        for (int i = 0; i < 2000; ++i) {
            // The old contact comes first because rows are ordered by UserID and it was there
            // before the run. The duplicate is expected in its own place in the file when allowed,
            // and left out when refused.
            if (i != 1499 || allow)
                expected << QStringLiteral("0001|") + BigLine(i).replace(u',', u'|');
        }
        const QStringList stored = Rows("GroupID, Name, Mobile");
        EXPECT_EQ(stored.size(), 1 + (allow ? 2000 : 1999));
        EXPECT_EQ(stored, expected);
        Prompts::ResetScript();
    }
}

// Another connection holds a read transaction past the busy time-out: the run's rows wait for
// the store while the wizard stays live (its loop turns, the progress window says it waits, and
// counts only what is stored); the run then finishes once the lock goes, or stops at a cancel or
// after the store has refused for kStoreWaitMs, telling the user that the database is locked.
TEST_F(ImportWizard, AReadLockPastTheBusyTimeKeepsTheWizardLive)
{
    enum class Then { Release, Cancel, GiveUp };
    // A short busy time-out makes each refused write come back quickly, so the run reaches its
    // waiting state soon. The default is put back at the end for the tests that follow.
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << BigLine(i);
    const QString path = WriteGbk(QStringLiteral("held2000.csv"), lines);
    for (const Then then : {Then::Release, Then::Cancel, Then::GiveUp}) {
        SCOPED_TRACE(int(then));
        books.Run(QStringLiteral("delete from paddress"));
        // With the clock frozen, the waiting time grows only when the test advances it. A slow
        // machine therefore cannot push the first two cases into giving up.
        platform::Clock::Freeze(QDateTime::currentDateTime(), 100000);
        // The SELECT is what takes the read lock: in SQLite a plain BEGIN takes none until the
        // first statement. The transaction is left open, so the lock stays until Release.
        testenv::ThreadLock reader(books.db.Object()->Path(), QStringLiteral("pw"), "BEGIN; SELECT count(*) FROM paddress");
        ASSERT_TRUE(reader.Holding());

        DLG_User_InportP2 wizard(page.get());
        ASSERT_NO_FATAL_FAILURE(NameAndMobile(wizard, path));
        wizard.show();
        int turnsWaiting = 0;
        bool acted = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            DLG_GetUser* progress = wizard.Progress();
            // Does nothing until the title says that the run is waiting for the database, and
            // nothing more once the test has acted. An action before that point would not test the
            // waiting.
            if (acted || !progress->IsRunning() || progress->windowTitle() != QStringLiteral("数据库暂时无法写入，等待保存导入的号码..."))
                return;
            // Nothing is counted that is not stored.
            EXPECT_EQ(CountShown(wizard), Count());
            // The window's loop turns while the store refuses.
            if (++turnsWaiting < 3)
                return;
            acted = true;
            if (then == Then::Release) {
                reader.Release();
            } else if (then == Then::Cancel) {
                progress->reject();
            } else {
                // Moves the frozen clock by the whole waiting limit at once, so giving up is
                // tested without really waiting that long.
                platform::Clock::Advance(DLG_User_InportP2::kStoreWaitMs);
            }
        });
        poll.start(5);
        EndMessageWatch watch(wizard);
        wizard.accept();
        poll.stop();
        platform::Clock::UseSystem();
        EXPECT_GE(turnsWaiting, 3);
        if (then == Then::Release) {
            EXPECT_TRUE(watch.shown);
            EXPECT_EQ(watch.counterAtEnd, QStringLiteral("2000/?"));
            const QStringList stored = Rows("Name, Mobile");
            ASSERT_EQ(stored.size(), 2000);
            EXPECT_EQ(stored.first(), BigLine(0).replace(u',', u'|'));
            EXPECT_EQ(stored.last(), BigLine(1999).replace(u',', u'|'));
        } else {
            // After a cancel or giving up the read lock is still held. It has to go before the
            // next round, whose delete needs to write to the same table.
            reader.Release();
            EXPECT_FALSE(watch.shown);
            // A cancel while waiting gives the same single message as giving up: the rows could
            // not be saved, with the database's own reason. The user is not left to think that
            // rows were stored.
            ASSERT_EQ(watch.texts.size(), 1);
            const QString message = watch.texts.last();
            EXPECT_TRUE(message.startsWith(QStringLiteral("导入的号码未能保存到数据库，导入已停止。\r\n错误原因："))) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String("database is locked"))) << message.toStdString();
            EXPECT_EQ(Count(), 0);
            // None of the rows read from the file may be counted, because none was committed.
            EXPECT_EQ(CountShown(wizard), 0);
            EXPECT_TRUE(wizard.isVisible());
        }
    }
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
}

namespace {

// A send list that shows a message of its own at one row, as a list does for a number it
// refuses.
struct AskingList : IImportSink {
    QStringList numbers;
    int askAt = 0;
    void ImportRecipient(const RecipientRecord& r, int) override
    {
        // The number is added before the window opens, so the list's size stands at `askAt` while
        // the window is up, and any row arriving in that time would raise it. With `askAt` at 0
        // the window never opens, as the size is at least 1 here.
        numbers << shell::GetWide(r.Mobile);
        if (numbers.size() == askAt) {
            QDialog message;
            message.setWindowTitle(QStringLiteral("list message"));
            // Runs a nested event loop inside the delivery of a row. Batches waiting in the event
            // queue could be handed over in that loop, ahead of the rest of the current one.
            platform::RunModal(message);
        }
    }
};

}  // namespace

// A target whose add operation shows a window of its own: no batch arrives while it is up, and
// every row reaches the list once, in file order.
TEST_F(ImportWizard, NoBatchArrivesWhileTheListShowsAWindow)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << BigLine(i);
    const QString path = WriteGbk(QStringLiteral("list2000.csv"), lines);
    AskingList list;
    list.askAt = 300;
    DLG_User_InportP2 wizard(page.get());
    wizard.SetSink(&list);
    ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0), MakeImportField(QStringLiteral("手机号码"), 7)};
    ASSERT_TRUE(wizard.SetFields(fields, 2, IMPORT_SMS_LIST));
    ASSERT_TRUE(wizard.PreviewFile(path));
    wizard.OnColumnClick(0);
    wizard.OnAutoOrder();
    int turns = 0;
    const testui::StandingModal message{
        [](const QWidget* w) { return w->windowTitle() == QStringLiteral("list message"); },
        [&](QWidget* box) {
            // Checked on four turns of the window's loop, since a batch let through would arrive
            // on a later turn and not necessarily on the first.
            EXPECT_EQ(list.numbers.size(), 300);
            if (++turns < 4)
                return false;
            static_cast<QDialog*>(box)->accept();
            return true;
        },
        QStringLiteral("list message")};
    wizard.show();
    wizard.accept();
    EXPECT_EQ(turns, 4);
    EXPECT_TRUE(EndMessageShown());
    ASSERT_EQ(list.numbers.size(), 2000);
    // Index 299 is the row that opened the window and 300 the first one after it, where a lost,
    // repeated or early batch would show; the other two are the ends of the file.
    for (int i : {0, 299, 300, 1999})
        EXPECT_EQ(list.numbers[i], QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
}
