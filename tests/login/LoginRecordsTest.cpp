/*
 * Checks the login request and reply byte by byte, the password encipherment, and the choice of
 * login server. Requests run from MakeLoginRequest through ToBytes into comparisons at fixed
 * offsets; replies run the other way, from bytes laid down by ReplyBody through ParseLoginReply.
 * Because the offsets are literal numbers, a moved or resized field fails here even if the code on
 * both ends still agrees with itself. The rotation tests cover CandidateServers, which lists hosts
 * for an enterprise id, and Rotate, which picks a host from such a list by attempt number.
 */
#include "TestEnv.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "public/des/Des.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/LoginRotation.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace login;

namespace {
// Copies the UTF-16 units as they lie in memory, two bytes each and without a terminator. The
// array owns its copy, so the result does not depend on s staying alive.
QByteArray Utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

void PutI32(QByteArray& b, int offset, int32_t v)
{
    qToLittleEndian(v, b.data() + offset);
}

// Replaces exactly as many bytes as it writes, so the buffer keeps its size and later offsets stay
// put. No terminator is written; a shorter text ends at the zero fill of ReplyBody.
void PutWide(QByteArray& b, int offset, const QString& s)
{
    b.replace(offset, s.size() * 2, Utf16(s));
}

// Builds a refused reply of the given size: the record takes 449 bytes, and anything beyond is
// extension. Each field gets a distinct value, so a reader that mixes up two offsets is noticed.
QByteArray ReplyBody(int size)
{
    QByteArray b(size, '\0');
    b[0] = 1;
    PutI32(b, 1, 2);
    PutI32(b, 5, 0x4567);
    PutI32(b, 9, 777);
    PutWide(b, 13, QStringLiteral("张三"));
    PutI32(b, 129, 3);
    PutI32(b, 137, -1);
    PutWide(b, 145, QStringLiteral("默认"));
    PutWide(b, 205, QStringLiteral("密码错误"));
    PutI32(b, 445, 0x1004);
    // The extension field is written only if the buffer reaches past it. With 549 bytes this one
    // fits (517 to 520), while the next, at 797, is left out.
    if (size > 449 + 72)
        PutI32(b, 449 + 68, 64);
    if (size > 449 + 352)
        PutI32(b, 449 + 348, 2);
    return b;
}
}  // namespace

TEST(LoginRecords, RequestBytesAtEveryOffset)
{
    const QString hex = QStringLiteral("0123456789ABCDEF").repeated(4);   // 64: fills the field
    const QByteArray bytes = ToBytes(MakeLoginRequest(100123, QStringLiteral("管理员Admin"), hex));
    // 1 + 4 + 64 (name, 32 characters) + 128 (password hex) + 4 (enterprise id) = 201, with no
    // padding between fields.
    ASSERT_EQ(bytes.size(), 201);
    EXPECT_EQ(uint8_t(bytes[0]), 1);
    EXPECT_EQ(bytes.mid(1, 4), QByteArray("\x16\x27\xE0\x1A", 4));
    EXPECT_EQ(bytes.mid(5, 16), Utf16(QStringLiteral("管理员Admin")));
    EXPECT_EQ(bytes.mid(21, 48), QByteArray(48, '\0'));
    EXPECT_EQ(bytes.mid(69, 128), Utf16(hex));
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 197), 100123);

    // A user name is cut to the 31 characters that leave room for the terminator.
    const QByteArray longName = ToBytes(MakeLoginRequest(1, QString(40, QLatin1Char('u')), {}));
    EXPECT_EQ(longName.mid(5, 62), Utf16(QString(31, QLatin1Char('u'))));
    EXPECT_EQ(longName.mid(67, 2), QByteArray(2, '\0'));
    EXPECT_EQ(longName.mid(69, 128), QByteArray(128, '\0'));
}

TEST(LoginRecords, PasswordHexDeciphersWithTheUserNameKey)
{
    struct Case {
        QString user, password;
        // The password's ANSI bytes are filled up to whole 8-byte blocks, and each byte becomes
        // two hex digits. Eight Chinese characters and an x are 17 bytes, so 24 after filling and
        // 48 digits; exactly 8 bytes get no extra block.
        int hexChars;
    };
    const Case cases[] = {
        {QStringLiteral("Admin"), QStringLiteral("abc123"), 16},
        {QStringLiteral("Administrator"), QStringLiteral("12345678"), 16},
        {QStringLiteral("张三"), QStringLiteral("密码密码密码密码x"), 48},
        {QStringLiteral("u"), QString(15, QChar(u'密')), 64},   // the longest typed password fits
    };
    for (const Case& c : cases) {
        const QString hex = LoginPasswordHex(c.user, c.password);
        EXPECT_EQ(hex.size(), c.hexChars) << c.password.toStdString();
        EXPECT_EQ(hex, hex.toUpper());
        const QByteArray key = platform::ToAnsi(c.user).left(8);
        const QByteArray plain = CDes::DecryptHex(hex.toLatin1(), key, 8);
        // The view made from a bare pointer ends at the first zero byte, which keeps the block
        // filling out of the comparison.
        EXPECT_EQ(platform::FromAnsi(QByteArrayView(plain.constData())), c.password);
        const QByteArray bytes = ToBytes(MakeLoginRequest(1, c.user, hex));
        EXPECT_EQ(bytes.mid(69, hex.size() * 2), Utf16(hex));
    }
    // Only the first 8 bytes of the name make the key.
    EXPECT_EQ(LoginPasswordHex(QStringLiteral("Administrator"), QStringLiteral("pw")),
              LoginPasswordHex(QStringLiteral("Administ"), QStringLiteral("pw")));
    EXPECT_EQ(LoginPasswordHex(QStringLiteral("Admin"), QString()), QString());
}

TEST(LoginRecords, ReplyIsReadOnlyWhenTheRecordIsThere)
{
    EXPECT_FALSE(ParseLoginReply({}).has_value());
    EXPECT_FALSE(ParseLoginReply(ReplyBody(448)).has_value());

    const auto plain = ParseLoginReply(ReplyBody(449));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Accepted());
    // Unary plus yields a plain copy. EXPECT_EQ takes its arguments by reference, and a reference
    // cannot bind to a field of a packed record.
    EXPECT_EQ(+plain->record.Role, 2);
    EXPECT_EQ(+plain->record.Rights, 0x4567);
    EXPECT_EQ(+plain->record.UserId, 777);
    EXPECT_EQ(plain->DisplayName(), QStringLiteral("张三"));
    EXPECT_EQ(+plain->record.Edition, 3);
    EXPECT_EQ(+plain->record.UserCredit, -1);
    EXPECT_EQ(plain->DefaultText(), QStringLiteral("默认"));
    EXPECT_EQ(plain->ErrorText(), QStringLiteral("密码错误"));
    EXPECT_EQ(+plain->record.CompanyFlags, 0x1004);
    EXPECT_FALSE(plain->hasExtension);

    // A text that fills its field without a terminator stops at the field's end.
    QByteArray full = ReplyBody(449);
    // 120 characters are 240 bytes, 205 to 444, so CompanyFlags follows directly at 445 and an
    // unbounded read would run into it.
    PutWide(full, 205, QString(120, QChar(u'错')));
    EXPECT_EQ(ParseLoginReply(full)->ErrorText(), QString(120, QChar(u'错')));

    // Extension: whatever follows, up to 604 bytes; the rest stays zero.
    const auto part = ParseLoginReply(ReplyBody(449 + 100));
    ASSERT_TRUE(part && part->hasExtension);
    // 100 extension bytes cover MaxSmsChars at 68 but end before Compression at 348.
    EXPECT_EQ(part->extension.MaxSmsChars, 64);
    EXPECT_EQ(part->extension.Compression, 0);
    EXPECT_TRUE(IsValidExtension(part->extension));
    // 449 + 604 = 1053 is the full length; the 50 bytes after it must not disturb the parse.
    const auto whole = ParseLoginReply(ReplyBody(1053 + 50));
    ASSERT_TRUE(whole && whole->hasExtension);
    EXPECT_EQ(whole->extension.Compression, 2);
    EXPECT_EQ(whole->extension.Reserved380[223], 0);
}

TEST(LoginRecords, ExtensionValidOnlyForSmsLengthsThirtyToSeventy)
{
    // Both limits are inclusive. Zero, the value in an extension that was never filled, counts as
    // invalid.
    for (auto [chars, valid] : {std::pair{29, false}, {30, true}, {70, true}, {71, false}, {0, false}}) {
        LoginExtension e{};
        e.MaxSmsChars = chars;
        EXPECT_EQ(IsValidExtension(e), valid) << chars;
    }
    EXPECT_FALSE(ParseLoginExtension({}).has_value());
    // Too short to reach MaxSmsChars: read as zero, not past the bytes.
    EXPECT_FALSE(IsValidExtension(*ParseLoginExtension(QByteArray(70, '\x7f'))));
}

TEST(LoginRotation, CandidateGroupByEnterpriseId)
{
    EXPECT_EQ(CandidateServers(100000).value(0), QStringLiteral("sms1.pravlen.example"));
    EXPECT_EQ(CandidateServers(199999).value(0), QStringLiteral("sms1.pravlen.example"));
    EXPECT_EQ(CandidateServers(200000).value(0), QStringLiteral("sms2.pravlen.example"));
    EXPECT_EQ(CandidateServers(299999).value(0), QStringLiteral("sms2.pravlen.example"));
    EXPECT_EQ(CandidateServers(300000).value(0), QStringLiteral("sms3.pravlen.example"));
    EXPECT_EQ(CandidateServers(400000).value(0), QStringLiteral("sms1.pravlen.example"));
    EXPECT_EQ(CandidateServers(1).size(), 4);

    // This must come after the default checks: it replaces the group 2 host that 200000 and 299999
    // expect above.
    platform::Config::Set(QStringLiteral("LoginServers/Group2"), QStringList{QStringLiteral("a.test"), QStringLiteral("b.test")});
    const QStringList g2 = CandidateServers(250000);
    EXPECT_EQ(g2.value(0), QStringLiteral("a.test"));
    EXPECT_EQ(g2.value(1), QStringLiteral("b.test"));
    EXPECT_EQ(g2.size(), 4);   // missing entries fall back to the defaults
}

TEST(LoginRotation, OrderOfServersAndCounterReset)
{
    const QStringList c{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c4")};
    const QString alt1 = QStringLiteral("alt1.example"), alt2 = QStringLiteral("alt2.example");
    struct Case {
        QString chosen, a1, a2;
        std::vector<QString> servers;   // attempts 0, 1, 2, ...
        // The attempt at which Rotate hands back 0 instead of the number it was given; -1 means
        // the listed attempts contain no reset.
        int resetAt;
    };
    // Each server gets two attempts, with the alternatives placed between the first and second
    // candidate. Six servers use up attempts 0 to 11, so attempt 12 stays on c4 and resets the
    // counter. A server chosen by hand takes the place of c1.
    const Case cases[] = {
        {kAutoServer, alt1, alt2,
         {"c1", "c1", "alt1.example", "alt1.example", "alt2.example", "alt2.example", "c2", "c2", "c3", "c3", "c4", "c4", "c4"}, 12},
        {kAutoServer, {}, {}, {"c1", "c1", "c2", "c2", "c3", "c3", "c4", "c4", "c4"}, 8},
        // 8 characters or fewer do not count as an alternative server
        {kAutoServer, QStringLiteral("12345678"), alt2,
         {"c1", "c1", "alt2.example", "alt2.example", "c2", "c2", "c3", "c3", "c4", "c4", "c4"}, 10},
        {QStringLiteral("my.server:8001"), {}, {}, {"my.server:8001", "my.server:8001", "c2"}, -1},
    };
    for (const Case& k : cases) {
        for (size_t n = 0; n < k.servers.size(); ++n) {
            const RotationStep step = Rotate(int(n), k.chosen, k.a1, k.a2, c);
            EXPECT_EQ(step.server, k.servers[n]) << "attempt " << n << " alt1 " << k.a1.toStdString();
            EXPECT_EQ(step.attempt, int(n) == k.resetAt ? 0 : int(n)) << n;
        }
    }
}
