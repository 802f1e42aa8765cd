/*
 * Checks how the connection settings and the remembered accounts are written to one file and read
 * back. The layout is fixed: a record of 1848 bytes with the account count at offset 424, then 120
 * bytes for each account, and the tests look at the raw bytes as well as at the decoded values.
 * EncodeSettingsFile and DecodeSettingsFile work on bytes in memory, while SaveSettingsFile and
 * LoadSettingsFile add the disk, the log and the copies of unreadable files. The tests that list
 * the data folder need it to be empty when they start.
 */
#include "DiskFault.h"
#include "TestEnv.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/FileSync.h"
#include "platform/Prompt.h"
#include "public/des/Des.h"
#include "shell/SettingsFile.h"
#include "shell/WideField.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace shell;

namespace {

QString FilePath()
{
    return testenv::Path(QStringLiteral("PravlenW.dat"));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Truncate matters where a shorter content replaces a longer one in the same test: an old tail
// would otherwise be read as further accounts. A failed ASSERT here leaves just this helper, not
// the test.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

int32_t IntAt(const QByteArray& b, int offset)
{
    // Copied with memcpy because the bytes carry no promise of alignment. The value is in the
    // machine's own byte order, as in the struct.
    int32_t v;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

void PutInt(QByteArray& b, int offset, int32_t v)
{
    // Writes in place and does not grow the array, so offset + 4 must lie within it. data()
    // detaches, so a copy taken from a shared array such as good can be changed without touching
    // the original.
    std::memcpy(b.data() + offset, &v, 4);
}

// The zero-terminated UTF-16 text starting at `offset`, at most `maxChars` characters.
QString TextAt(const QByteArray& b, int offset, int maxChars)
{
    // maxChars counts 16-bit units, not bytes: the proxy password slot from 172 to 420 is 248
    // bytes and so 124 characters.
    return GetWide(reinterpret_cast<const char16_t*>(b.constData() + offset), static_cast<size_t>(maxChars));
}

std::unique_ptr<_SM_User> Account(int corp, int current, const QString& name, const QString& password)
{
    auto a = std::make_unique<_SM_User>();
    // The bytes behind each text's terminator are zeroed too, since a later test compares accounts
    // with memcmp.
    std::memset(a.get(), 0, sizeof(_SM_User));
    a->CorpId = corp;
    a->Current = current;
    SetWide(a->UserName, name);
    SetWide(a->Password, password);
    return a;
}

// A record with something in every kind of field, and bytes in the unnamed gaps.
ConnectionSettings Sample()
{
    ConnectionSettings s;
    SetDefaultSettings(s);
    SetWide(s.Server, u"sms.example.cn:2046");
    s.UseProxy = 1;
    s.ProxyType = 3;
    SetWide(s.ProxyHost, u"10.1.2.3");
    s.ProxyPort = 3128;
    SetWide(s.ProxyUser, u"代理用户");
    SetWide(s.ProxyPassword, u"口令abc123");
    SetWide(s.SqlPassword, u"sa-pass");
    SetWide(s.AutoReplyText, u"谢谢您的来信");
    s.SavePassword = 1;
    s.LastCleanup = platform::ToSystemTime(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    SetWide(s.AltServer1, u"alt1.example.cn");
    // These marks in bytes without a meaning of their own show that saving and loading carry the
    // whole record.
    s.Reserved444[1] = 0x5A;
    s.Reserved1300[71] = 0x33;   // beyond any SQL password hex
    s.Reserved204[215] = 0x44;   // beyond any proxy password hex
    // Differs from the default 1000, so a reset by the loader is noticed.
    s.PreviewRows = 250;
    s.SignaturePosition = 2;
    return s;
}

AccountList SampleAccounts()
{
    AccountList list;
    list.push_back(Account(100000, 1, QStringLiteral("Admin"), QStringLiteral("pw1")));
    // Eight Chinese characters are 16 bytes in GBK, the longest account password that is stored;
    // the third account has none at all.
    list.push_back(Account(200001, 0, QStringLiteral("张三丰"), QStringLiteral("十六个字节的口令")));
    list.push_back(Account(300002, 0, QStringLiteral("operator9"), QString()));
    return list;
}

struct OffsetInt {
    int offset;
    int32_t value;
    const char* field;
};

}  // namespace

TEST(SettingsFile, DefaultsLieAtTheirOffsets)
{
    ConnectionSettings s;
    AccountList accounts;
    SetDefaultSettings(s, accounts);
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    const QByteArray b = ReadAll(FilePath());
    ASSERT_EQ(b.size(), 1848);

    // Each offset is part of the file format. A field added or resized ahead of others shifts them
    // and fails here by name, while a plain save and load would still agree with itself.
    const OffsetInt ints[] = {
        {64, 0, "UseProxy"}, {68, 2, "ProxyType"}, {136, 8000, "ProxyPort"}, {420, 0, "UseGateway"},
        {424, 0, "SavedAccountCount"}, {448, 1, "ModemPort"}, {460, 1, "ModemDeleteOnReceive"},
        {464, 15, "ModemClearEvery"}, {988, 2, "SubmitSpeed"}, {1004, 1, "CleanSent"}, {1012, 1, "CleanSendLog"},
        {1016, 1, "BeepOnReceive"}, {1020, 1, "AutoUpdateCheck"}, {1040, 0, "UseSqlServer"},
        {1372, 1, "PhoneBoxReserved"}, {1376, 1, "PhoneBoxEnabled"}, {1380, 1, "PopupOnOffHook"},
        {1384, 1, "HideOnHangUp"}, {1388, 1, "PopupOnIncoming"}, {1392, 1, "PopupOnOutgoing"},
        {1396, 1, "AutoRecord"}, {1400, 8, "MinRecordSeconds"}, {1420, 7, "OutgoingDetectDelay"},
        {1584, 0, "SavePassword"}, {1832, 0, "SignaturePosition"}, {1836, 2, "FormatVersion"},
        {1840, 1000, "PreviewRows"}, {1844, 15, "AutoDeleteDays"},
    };
    for (const OffsetInt& c : ints)
        EXPECT_EQ(IntAt(b, c.offset), c.value) << c.field << " at +" << c.offset;

    EXPECT_EQ(TextAt(b, 0, 32), QStringLiteral("自动"));
    EXPECT_EQ(TextAt(b, 72, 32), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(TextAt(b, 1044, 32), QStringLiteral("."));
    EXPECT_EQ(TextAt(b, 1108, 32), QStringLiteral("smsdata"));
    EXPECT_EQ(TextAt(b, 1172, 32), QStringLiteral("sa"));
    EXPECT_EQ(TextAt(b, 1652, 8), QStringLiteral("d:\\Bus"));
    // Empty passwords are stored as empty texts.
    EXPECT_EQ(TextAt(b, 172, 124), QString());
    EXPECT_EQ(TextAt(b, 1236, 68), QString());
    // Everything else of the record is zero: the LastCleanup date, the texts, the MAS block.
    for (int off : {1024, 1456, 1528, 1588, 1676, 1708, 1820})
        EXPECT_EQ(IntAt(b, off), 0) << "+" << off;
}

TEST(SettingsFile, WrittenReadWrittenAgainIsTheSameBytes)
{
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    const QByteArray first = ReadAll(FilePath());
    ASSERT_EQ(first.size(), 1848 + 3 * 120);
    EXPECT_EQ(IntAt(first, 424), 3);
    EXPECT_EQ(s.SavedAccountCount, 3);   // the writer sets them in the caller's record too
    // The memcmp below depends on this: s must already hold the count 3 and the version 2 that the
    // file gets, or it would differ from the loaded record.
    EXPECT_EQ(s.FormatVersion, 2);

    ConnectionSettings loaded;
    AccountList loadedAccounts;
    const SettingsLoadResult r = LoadSettingsFile(FilePath(), loaded, loadedAccounts);
    ASSERT_EQ(r.status, SettingsLoad::Loaded);
    // Everything is back in memory, passwords in plain text.
    EXPECT_EQ(std::memcmp(&loaded, &s, sizeof s), 0);
    ASSERT_EQ(loadedAccounts.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(loadedAccounts[i].get(), accounts[i].get(), sizeof(_SM_User)), 0) << i;

    // Equal bytes the second time mean that enciphering gives the same text for the same password
    // and that nothing is lost or added on the way through memory.
    ASSERT_TRUE(SaveSettingsFile(FilePath(), loaded, loadedAccounts));
    EXPECT_EQ(ReadAll(FilePath()), first);
}

TEST(SettingsFile, ProxyAndSqlPasswordsAreEncipheredWithTheSettingsKey)
{
    struct Case {
        QString password;
        // The password's GBK bytes are filled up to whole blocks of 8, and each byte gives two hex
        // digits: 9 bytes become 16 and so 32 digits, 28 become 32 and so 64. Exactly 8 bytes get
        // no extra block and stay at 16 digits.
        int hexChars;
    };
    // GBK: Chinese characters are two bytes each.
    const Case cases[] = {
        {QStringLiteral("a"), 16},
        {QStringLiteral("12345678"), 16},
        {QStringLiteral("123456789"), 32},
        {QStringLiteral("代理口令代理口令"), 32},        // 16 bytes
        {QStringLiteral("十五个汉字的代理服务器口令啊"), 64},   // 14 characters, 28 bytes
    };
    for (const Case& c : cases) {
        ConnectionSettings s;
        AccountList none;
        SetDefaultSettings(s, none);
        SetWide(s.ProxyPassword, c.password);
        SetWide(s.SqlPassword, c.password);
        const QByteArray b = EncodeSettingsFile(s, none);
        const QString proxyHex = TextAt(b, 172, 124);
        ASSERT_EQ(proxyHex.size(), c.hexChars) << c.password.toStdString();
        EXPECT_EQ(proxyHex, proxyHex.toUpper());
        // The terminator follows the hex; the hex deciphers with the default key.
        EXPECT_EQ(b.at(172 + 2 * c.hexChars), 0);
        EXPECT_EQ(CDes::DecryptText(proxyHex, QStringLiteral("PravlenW"), 8), c.password);
        EXPECT_EQ(TextAt(b, 1236, 68), proxyHex);

        ConnectionSettings back;
        AccountList backAccounts;
        ASSERT_TRUE(DecodeSettingsFile(b, back, backAccounts));
        EXPECT_EQ(GetWide(back.ProxyPassword), c.password);
        EXPECT_EQ(GetWide(back.SqlPassword), c.password);
    }

    // The key is a setting.
    ConnectionSettings s;
    AccountList none;
    SetDefaultSettings(s, none);
    SetWide(s.ProxyPassword, u"secret");
    const QString withDefault = TextAt(EncodeSettingsFile(s, none), 172, 124);
    // The key is looked up when a record is encoded, so a changed setting takes effect with the
    // very next call.
    platform::Config::Set(QStringLiteral("SettingsFileKey"), QStringLiteral("OtherKey"));
    const QByteArray other = EncodeSettingsFile(s, none);
    EXPECT_NE(TextAt(other, 172, 124), withDefault);
    EXPECT_EQ(CDes::DecryptText(TextAt(other, 172, 124), QStringLiteral("OtherKey"), 8), QStringLiteral("secret"));
}

TEST(SettingsFile, AShorterPasswordLeavesNoOldCipherTextBehind)
{
    ConnectionSettings s;
    AccountList none;
    SetDefaultSettings(s, none);
    SetWide(s.ProxyPassword, u"十五个汉字的代理服务器口令啊");
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, none));
    ConnectionSettings loaded;
    AccountList accounts;
    ASSERT_EQ(LoadSettingsFile(FilePath(), loaded, accounts).status, SettingsLoad::Loaded);
    SetWide(loaded.ProxyPassword, u"ab");
    const QByteArray b = EncodeSettingsFile(loaded, accounts);
    EXPECT_EQ(TextAt(b, 172, 124).size(), 16);
    // The short password leaves 16 hex digits, 32 bytes, and a terminator of 2, so the zeros must
    // start at 172 + 34. The earlier text had reached 172 + 128, and its rest must not stay in the
    // file.
    for (int i = 172 + 34; i < 420; ++i)
        ASSERT_EQ(b.at(i), 0) << "+" << i;
}

TEST(SettingsFile, AccountPasswordDeciphersWithItsUserName)
{
    ConnectionSettings s;
    AccountList accounts;
    SetDefaultSettings(s, accounts);
    s.SavePassword = 1;
    accounts.push_back(Account(100000, 1, QStringLiteral("Admin"), QStringLiteral("p@ss")));
    accounts.push_back(Account(100000, 0, QStringLiteral("longusername1"), QStringLiteral("same")));
    accounts.push_back(Account(100000, 0, QStringLiteral("longusername2"), QStringLiteral("same")));
    accounts.push_back(Account(100000, 0, QStringLiteral("王五"), QStringLiteral("十六字节口令十六")));   // 16 bytes
    // 17 bytes fill three blocks, 24 bytes or 48 hex digits, more than the 40 characters of the
    // slot; 16 bytes need 32 digits and fit.
    accounts.push_back(Account(100000, 0, QStringLiteral("赵六"), QStringLiteral("十七个字节的口令x")));  // 17 bytes
    const QByteArray b = EncodeSettingsFile(s, accounts);
    ASSERT_EQ(b.size(), 1848 + 5 * 120);
    // Within an entry CorpId lies at 0, Current at 4, the user name at 8 with 32 bytes and the
    // password hex at 40 with 80 bytes, that is 40 characters. So the hex of account 1 starts at
    // 1848 + 120 + 40 = 2008.
    auto entryHex = [&](int i) { return TextAt(b, 1848 + i * 120 + 40, 40); };

    // The typed password comes back with CDes and the first 8 ANSI bytes of the user name.
    EXPECT_EQ(entryHex(0).size(), 16);
    EXPECT_EQ(CDes::DecryptText(entryHex(0), QStringLiteral("Admin"), 8), QStringLiteral("p@ss"));
    EXPECT_EQ(IntAt(b, 1848), 100000);
    EXPECT_EQ(IntAt(b, 1848 + 4), 1);
    EXPECT_EQ(TextAt(b, 1848 + 8, 16), QStringLiteral("Admin"));
    // Names sharing their first 8 bytes share the key.
    EXPECT_EQ(entryHex(1), entryHex(2));
    EXPECT_EQ(CDes::DecryptText(entryHex(1), QStringLiteral("longuser"), 8), QStringLiteral("same"));
    // 16 bytes: 32 hex digits, loads back unchanged.
    EXPECT_EQ(entryHex(3).size(), 32);
    EXPECT_EQ(CDes::DecryptText(entryHex(3), QStringLiteral("王五"), 8), QStringLiteral("十六字节口令十六"));
    // More than 16 bytes does not fit the field: nothing is kept.
    EXPECT_EQ(entryHex(4), QString());

    ConnectionSettings back;
    AccountList backAccounts;
    ASSERT_TRUE(DecodeSettingsFile(b, back, backAccounts));
    ASSERT_EQ(backAccounts.size(), 5u);
    EXPECT_EQ(GetWide(backAccounts[0]->Password), QStringLiteral("p@ss"));
    EXPECT_EQ(GetWide(backAccounts[3]->Password), QStringLiteral("十六字节口令十六"));
    EXPECT_EQ(GetWide(backAccounts[4]->Password), QString());
    // Just the password is dropped; the account stays in the list with its name.
    EXPECT_EQ(GetWide(backAccounts[4]->UserName), QStringLiteral("赵六"));
}

TEST(SettingsFile, PasswordsOfAccountsAreNotStoredWhileSavingIsOff)
{
    ConnectionSettings s;
    AccountList accounts;
    SetDefaultSettings(s, accounts);
    s.SavePassword = 0;
    accounts.push_back(Account(100000, 1, QStringLiteral("Admin"), QStringLiteral("p@ss")));
    const QByteArray b = EncodeSettingsFile(s, accounts);
    ASSERT_EQ(b.size(), 1848 + 120);
    // The whole password slot is checked, not just its first character, so no remains of the text
    // can hide behind a terminator.
    for (int i = 1848 + 40; i < 1848 + 120; ++i)
        ASSERT_EQ(b.at(i), 0) << "+" << i;
    EXPECT_EQ(TextAt(b, 1848 + 8, 16), QStringLiteral("Admin"));
    EXPECT_EQ(GetWide(accounts[0]->Password), QStringLiteral("p@ss"));   // memory keeps it

    ConnectionSettings back;
    AccountList backAccounts;
    ASSERT_TRUE(DecodeSettingsFile(b, back, backAccounts));
    ASSERT_EQ(backAccounts.size(), 1u);
    EXPECT_EQ(GetWide(backAccounts[0]->Password), QString());
}

TEST(SettingsFile, RepairsOnLoad)
{
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    const QByteArray good = EncodeSettingsFile(s, accounts);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::function<void(const ConnectionSettings&)> check;
    };
    // AutoDeleteDays is accepted from 0 to 1000, both ends included; -1 and 1001 fall back to the
    // default 15.
    const Case cases[] = {
        {"format version 1 resets PreviewRows only",
         [](QByteArray& b) { PutInt(b, 1836, 1); },
         [&](const ConnectionSettings& r) {
             EXPECT_EQ(r.PreviewRows, 1000);
             // The loader leaves the version at 1. The writer sets it to 2, so a PreviewRows value
             // saved from then on is kept.
             EXPECT_EQ(r.FormatVersion, 1);
             EXPECT_EQ(r.ProxyPort, 3128);
             EXPECT_EQ(GetWide(r.ProxyPassword), QStringLiteral("口令abc123"));
             EXPECT_EQ(r.SignaturePosition, 2);
         }},
        {"format version 2 keeps PreviewRows", [](QByteArray&) {},
         [](const ConnectionSettings& r) { EXPECT_EQ(r.PreviewRows, 250); }},
        {"AutoDeleteDays 1001", [](QByteArray& b) { PutInt(b, 1844, 1001); },
         [](const ConnectionSettings& r) { EXPECT_EQ(r.AutoDeleteDays, 15); }},
        {"AutoDeleteDays -1", [](QByteArray& b) { PutInt(b, 1844, -1); },
         [](const ConnectionSettings& r) { EXPECT_EQ(r.AutoDeleteDays, 15); }},
        {"AutoDeleteDays 0", [](QByteArray& b) { PutInt(b, 1844, 0); },
         [](const ConnectionSettings& r) { EXPECT_EQ(r.AutoDeleteDays, 0); }},
        {"AutoDeleteDays 1000", [](QByteArray& b) { PutInt(b, 1844, 1000); },
         [](const ConnectionSettings& r) { EXPECT_EQ(r.AutoDeleteDays, 1000); }},
        {"phone-box block all zero gets its defaults",
         [](QByteArray& b) {
             // The block of 80 bytes runs from PhoneBoxEnabled at 1376 up to 1456.
             // PhoneBoxReserved at 1372 lies outside it and is cleared separately, because it
             // becomes 1 whether or not the rest gets its defaults.
             std::memset(b.data() + 1376, 0, 80);
             PutInt(b, 1372, 0);
         },
         [](const ConnectionSettings& r) {
             EXPECT_EQ(r.PhoneBoxReserved, 1);
             for (int32_t v : {r.PhoneBoxEnabled, r.PopupOnOffHook, r.HideOnHangUp, r.PopupOnIncoming,
                               r.PopupOnOutgoing, r.AutoRecord})
                 EXPECT_EQ(v, 1);
             EXPECT_EQ(r.MinRecordSeconds, 8);
             EXPECT_EQ(r.OutgoingDetectDelay, 7);
             EXPECT_EQ(GetWide(r.LocalAreaCode), QString());
         }},
        {"phone-box block with one byte set is kept",
         [](QByteArray& b) {
             std::memset(b.data() + 1376, 0, 80);
             // One byte is enough for the text "9", since the high byte of the UTF-16 character is
             // already zero from the memset. It also makes the block not all zero, so values such
             // as MinRecordSeconds 0 count as chosen and stay.
             b[1440] = '9';   // OutgoingAddPrefix "9"
             PutInt(b, 1372, 0);
         },
         [](const ConnectionSettings& r) {
             EXPECT_EQ(r.PhoneBoxReserved, 1);
             EXPECT_EQ(r.PhoneBoxEnabled, 0);
             EXPECT_EQ(r.AutoRecord, 0);
             EXPECT_EQ(r.MinRecordSeconds, 0);
             EXPECT_EQ(GetWide(r.OutgoingAddPrefix), QStringLiteral("9"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = good;
        c.damage(b);
        WriteAll(FilePath(), b);
        ConnectionSettings r;
        AccountList ra;
        ASSERT_EQ(LoadSettingsFile(FilePath(), r, ra).status, SettingsLoad::Loaded);
        EXPECT_EQ(ra.size(), 3u);
        c.check(r);
    }
}

TEST(SettingsFile, AccountsNotHeldWholeAreLeftOutAndTheRestKept)
{
    // The log file checked further down carries the date in its name, so the clock is stopped on a
    // known day.
    platform::Clock::Freeze(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    const QByteArray good = EncodeSettingsFile(s, accounts);
    // What the undamaged file decodes to; each damaged one must give the same record except for
    // the account count.
    ConnectionSettings expected;
    AccountList none;
    ASSERT_TRUE(DecodeSettingsFile(good, expected, none));

    QByteArray noAccounts = good.left(1848);
    QByteArray negative = good;
    PutInt(negative, 424, -1);
    QByteArray huge = good;
    // A size computed as count * 120 in 32 bits would overflow here, so this checks that the count
    // is bounded by the bytes present. The three entries that are there must still be loaded.
    PutInt(huge, 424, 0x7FFFFFFF);
    QByteArray unterminatedName = good;
    // The name takes 32 bytes from offset 8 of the entry. Setting every second byte makes its 16
    // characters nonzero, so the text never ends within its field.
    for (int i = 1848 + 120 + 8; i < 1848 + 120 + 40; i += 2)
        unterminatedName[i] = 'x';   // the second account's user name without a terminator

    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList names;   // accounts kept, in order
        int leftOut;
    };
    const QStringList all{QStringLiteral("Admin"), QStringLiteral("张三丰"), QStringLiteral("operator9")};
    // Of the third account 60 of 120 bytes are there in the first case, so two accounts stay and
    // one is counted as left out. A negative count is taken as zero, and bytes past the announced
    // entries are ignored without being counted.
    const Case cases[] = {
        {"cut short in the third account", good.left(1848 + 2 * 120 + 60), all.mid(0, 2), 1},
        {"cut short after the record", noAccounts, {}, 3},
        {"count past the end of the file", huge, all, 0x7FFFFFFF - 3},
        {"an account without its terminator", unterminatedName, {all[0], all[2]}, 1},
        {"negative count", negative, {}, 0},
        {"bytes after the last account", good + QByteArray(7, '\x01'), all, 0},
        {"a whole entry more than announced", good + QByteArray(120, '\0'), all, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(FilePath(), c.bytes);
        ConnectionSettings r;
        AccountList ra;
        const SettingsLoadResult result = LoadSettingsFile(FilePath(), r, ra);
        EXPECT_EQ(result.status, SettingsLoad::Loaded);
        EXPECT_EQ(result.accountsLeftOut, c.leftOut);
        EXPECT_TRUE(result.keptCopy.isEmpty());

        // The record is kept whole: server, proxy and its password, everything else.
        EXPECT_EQ(GetWide(r.Server), QStringLiteral("sms.example.cn:2046"));
        EXPECT_EQ(GetWide(r.ProxyPassword), QStringLiteral("口令abc123"));
        ConnectionSettings want = expected;
        // The loader puts the number of accounts kept into the record, not the number the file
        // announced.
        want.SavedAccountCount = static_cast<int32_t>(c.names.size());
        EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0);

        QStringList names;
        for (const auto& a : ra)
            names.append(GetWide(a->UserName));
        EXPECT_EQ(names, c.names);
        for (const auto& a : ra) {
            // Looked up by name because a left-out account in the middle shifts the positions.
            const auto& original = *std::find_if(accounts.begin(), accounts.end(), [&](const auto& o) {
                return GetWide(o->UserName) == GetWide(a->UserName);
            });
            EXPECT_EQ(a->CorpId, original->CorpId);
            EXPECT_EQ(GetWide(a->Password), GetWide(original->Password));
        }

        // The file stays where it is, untouched, until the next save rewrites it.
        EXPECT_EQ(ReadAll(FilePath()), c.bytes);
    }
    // Damage confined to the accounts sets no copy aside and raises no prompt; the log is where it
    // is told.
    EXPECT_TRUE(QDir(testenv::Home()).entryList({QStringLiteral("PravlenW.dat.bad-*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(platform::Prompts::Recorded().isEmpty());
    const QString log = QString::fromLocal8Bit(ReadAll(testenv::Path(QStringLiteral("Log/AppError_20240601.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("1 remembered account(s) not read whole, 2 kept"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("3 remembered account(s) not read whole, 0 kept"))) << log.toStdString();

    // The next save writes the accounts that were kept.
    WriteAll(FilePath(), good.left(1848 + 2 * 120 + 60));
    ConnectionSettings r;
    AccountList ra;
    ASSERT_EQ(LoadSettingsFile(FilePath(), r, ra).status, SettingsLoad::Loaded);
    ASSERT_TRUE(SaveSettingsFile(FilePath(), r, ra));
    const QByteArray saved = ReadAll(FilePath());
    EXPECT_EQ(saved.size(), 1848 + 2 * 120);
    EXPECT_EQ(IntAt(saved, 424), 2);
}

TEST(SettingsFile, UnreadableRecordGivesDefaultsAndTheFileIsKept)
{
    platform::Clock::Freeze(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    const QByteArray good = EncodeSettingsFile(s, accounts);

    QByteArray random(1848 + 240, Qt::Uninitialized);
    // The fixed seed makes the bytes the same on every run, so a failure can be repeated.
    QRandomGenerator gen(42);
    for (char& c : random)
        c = static_cast<char>(gen.bounded(256));
    QByteArray unterminated = good;
    for (int i = 0; i < 64; i += 2)
        unterminated[i] = 'x';   // Server without a terminator
    QByteArray badHex = good;
    for (int i = 172; i < 420; i += 2)
        badHex[i] = 'A';         // proxy password hex running past its slot

    // Unlike a bad account entry, damage within the first 1848 bytes rejects the whole file:
    // accounts that could still be read are given up too, and the record falls back to its
    // defaults.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"truncated record", good.left(1000)},
        {"one byte short of the record", good.left(1847)},
        {"random bytes", random},
        {"text without terminator", unterminated},
        {"password hex without terminator", badHex},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteAll(FilePath(), bytes);
        // Filled beforehand, so that leftovers of the caller's values would show if the loader did
        // not reset both.
        ConnectionSettings r = Sample();
        AccountList ra = SampleAccounts();
        const SettingsLoadResult result = LoadSettingsFile(FilePath(), r, ra);
        EXPECT_EQ(result.status, SettingsLoad::Damaged);

        ConnectionSettings defaults;
        SetDefaultSettings(defaults);
        EXPECT_EQ(std::memcmp(&r, &defaults, sizeof r), 0);
        EXPECT_TRUE(ra.empty());

        ASSERT_FALSE(result.keptCopy.isEmpty());
        // With the clock stopped the cases get the same time in the name, so the copies must be
        // told apart by something after it; hence startsWith and not equality.
        EXPECT_TRUE(result.keptCopy.startsWith(FilePath() + QStringLiteral(".bad-20240601-120000")));
        EXPECT_EQ(ReadAll(result.keptCopy), bytes);
        // The damaged file is moved away, not copied, which frees the name for the next save.
        EXPECT_FALSE(QFileInfo::exists(FilePath()));
    }
    // Every damaged file was kept under its own name.
    const QStringList kept = QDir(testenv::Home()).entryList({QStringLiteral("PravlenW.dat.bad-*")}, QDir::Files);
    EXPECT_EQ(kept.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_TRUE(platform::Prompts::Recorded().isEmpty());

    // The next save writes a fresh file.
    ConnectionSettings d;
    AccountList da;
    SetDefaultSettings(d, da);
    ASSERT_TRUE(SaveSettingsFile(FilePath(), d, da));
    ConnectionSettings r;
    AccountList ra;
    EXPECT_EQ(LoadSettingsFile(FilePath(), r, ra).status, SettingsLoad::Loaded);
}

TEST(SettingsFile, MissingFileGivesDefaults)
{
    ConnectionSettings r = Sample();
    AccountList ra = SampleAccounts();
    const SettingsLoadResult result = LoadSettingsFile(FilePath(), r, ra);
    EXPECT_EQ(result.status, SettingsLoad::Missing);
    EXPECT_TRUE(result.keptCopy.isEmpty());
    EXPECT_EQ(GetWide(r.Server), QStringLiteral("自动"));
    EXPECT_EQ(r.ProxyPort, 8000);
    EXPECT_TRUE(ra.empty());
    // Loading creates nothing: the folder is still without files.
    EXPECT_TRUE(QDir(testenv::Home()).entryList(QDir::Files).isEmpty());
}

TEST(SettingsFile, SaveReplacesTheFileAtomically)
{
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &before), 0);
    // Owner only: the passwords in it are enciphered with keys anyone can learn.
    EXPECT_EQ(before.st_mode & 0777, 0600u);

    accounts.pop_back();
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &after), 0);
    // A new file took the old one's place (written aside and renamed), not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_size, 1848 + 2 * 120);
    // The file written aside must not be left behind after the rename.
    EXPECT_EQ(QDir(testenv::Home()).entryList(QDir::Files), QStringList{QStringLiteral("PravlenW.dat")});
}

TEST(SettingsFile, SaveIntoAMissingFolderFailsQuietly)
{
    ConnectionSettings s = Sample();
    AccountList accounts;
    // The failure comes back as false and raises no prompt, so the caller has to look at the
    // result.
    EXPECT_FALSE(SaveSettingsFile(testenv::Path(QStringLiteral("no/such/folder/PravlenW.dat")), s, accounts));
    EXPECT_TRUE(platform::Prompts::Recorded().isEmpty());
}

// The disk refuses one write or flush of a save, at each in turn, once (EIO) or from then on (a
// full disk): the old file stays byte for byte and the log tells why, or the new one is in
// place whole; no other file is left.
TEST(SettingsFile, ASaveTheDiskRefusesKeepsTheOldFile)
{
    using testenv::DiskFault;
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    const QByteArray old = ReadAll(FilePath());
    accounts.pop_back();
    // The old file has three accounts and the new image two. The sizes differ, so after a refused
    // save it is clear which of the two is in place.
    const QByteArray fresh = EncodeSettingsFile(s, accounts);
    ASSERT_NE(fresh.size(), old.size());
    for (const testenv::Refusal& f : testenv::kRefusals) {
        int calls = 0;
        {
            // A first save with kNever refuses nothing and just counts how many calls of this kind
            // it makes. The loop below then refuses call 0, 1 and so on up to that number.
            const DiskFault count(testenv::Home(), f.call, DiskFault::kNever, f.error, f.lasting);
            ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
            calls = count.Seen();
        }
        ASSERT_GT(calls, 0);
        for (int at = 0; at < calls; ++at) {
            SCOPED_TRACE(testing::Message() << int(f.call) << " " << std::strerror(f.error) << " at " << at);
            // Puts the old file back while no fault is active, so this write is neither refused
            // nor counted.
            WriteAll(FilePath(), old);
            const qsizetype logged = testenv::LogLines(QStringLiteral("AppError")).size();
            bool saved = false;
            {
                // The fault lasts for this block. The log and the file are read after it ends, so
                // the checks themselves are not disturbed.
                const DiskFault fault(testenv::Home(), f.call, at, f.error, f.lasting);
                saved = SaveSettingsFile(FilePath(), s, accounts);
                // Proves that the refusal really happened; otherwise a successful save would say
                // nothing about the case.
                ASSERT_TRUE(fault.Struck());
            }
            const QList<QByteArray> log = testenv::LogLines(QStringLiteral("AppError"));
            // A write refused is never taken for written.
            if (f.call == DiskFault::Call::Write) {
                EXPECT_FALSE(saved);
            }
            const QByteArray now = ReadAll(FilePath());
            // A refused flush is allowed to end in a saved file. Then it must be the new one,
            // whole and with no line in the log; otherwise the old bytes stay and exactly one line
            // is added.
            if (saved) {
                EXPECT_TRUE(now == fresh) << now.size() << " bytes";
                EXPECT_EQ(log.size(), logged);
            } else {
                EXPECT_TRUE(now == old) << now.size() << " bytes";
                ASSERT_EQ(log.size(), logged + 1);
                EXPECT_TRUE(log.last().contains("PravlenW.dat")) << log.last().toStdString();
                // The cause in the user's words, not the toolkit's English.
                EXPECT_TRUE(log.last().contains(platform::ToAnsi(platform::FileErrorCause(f.error))))
                    << log.last().toStdString();
            }
            EXPECT_EQ(QDir(testenv::Home()).entryList(QDir::Files), QStringList{QStringLiteral("PravlenW.dat")});
        }
    }
}

// The folder's entry of a saved settings file is flushed to disk too: the file saved is there
// after a power cut. Counted on the folder that holds the data folder, where the data folder
// itself is the one entry flushed.
TEST(SettingsFile, ASaveFlushesItsFolderEntry)
{
    using testenv::DiskFault;
    ConnectionSettings s = Sample();
    AccountList accounts = SampleAccounts();
    // With kNever the EIO is never raised, and the object serves as a counter.
    const DiskFault count(QFileInfo(testenv::Home()).absolutePath(), DiskFault::Call::Sync, DiskFault::kNever, EIO, false);
    ASSERT_TRUE(SaveSettingsFile(FilePath(), s, accounts));
    EXPECT_EQ(count.Seen(), 1);
}
