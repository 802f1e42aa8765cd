/*
 * Builds quick SMS request bodies with addin::BuildQuickSms and unpacks them again to check the
 * cutting of the text, the place of the signature, the fields of each item and the numbers that
 * are refused. Sender gives every case the same ids and a limit of 70 characters, Digits makes
 * text whose content shows its position, and Decode copies the packed header and items back into a
 * Sent. A refused message is an empty body, so the refusal test looks at the body itself and does
 * not decode it.
 */
#include "shell/WideField.h"
#include "addin/QuickSms.h"
#include "sms/SubmitRecords.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Sent {
    // Stays -1 when the body is too short for a header, so that an empty body cannot pass for a
    // header that counts 0 items.
    int count = -1;
    std::vector<sms::SmsSubmitItem> items;
};

Sent Decode(const QByteArray& body)
{
    Sent sent;
    if (body.size() < qsizetype(sizeof(sms::SmsSubmitHeader)))
        return sent;
    sms::SmsSubmitHeader head;
    std::memcpy(&head, body.constData(), sizeof head);
    sent.count = head.Count;
    for (uint8_t b : head.Reserved)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(body.size(), qsizetype(sizeof head + head.Count * sizeof(sms::SmsSubmitItem)));
    for (int i = 0; i < head.Count; ++i) {
        sms::SmsSubmitItem item;
        std::memcpy(&item, body.constData() + sizeof head + i * sizeof item, sizeof item);
        sent.items.push_back(item);
    }
    return sent;
}

addin::QuickSmsSender Sender(const QString& signature, bool front)
{
    addin::QuickSmsSender s;
    s.corpId = 100000;
    s.userId = 1001;
    s.maxSmsLength = 70;
    s.signature = signature;
    s.signatureFront = front;
    return s;
}

// "0123456789" repeated: part k of a text shows where it was cut.
QString Digits(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text.append(QChar(u'0' + i % 10));
    return text;
}

}  // namespace

// The signature is not taken out of the limit: 150 characters give 70, 70 and 10, and each part
// then gets the 4 signature characters on top, so a full item holds 74. A message has at most ten
// items: of 800 characters the first 700 go out and the last 100 are dropped.
TEST(QuickSms, TextIsCutIntoPartsWithTheSignatureOnEach)
{
    struct Case {
        const char* number;
        int length;
        bool front;
        std::vector<int> parts;   // characters of the text in each item
    } cases[] = {
        {"13800138000", 150, false, {70, 70, 10}},
        {"13800138000", 150, true, {70, 70, 10}},
        {"13800138000", 800, false, {70, 70, 70, 70, 70, 70, 70, 70, 70, 70}},
        {"11800138000", 150, false, {58, 58, 34}},      // "11": L - 12
        {"+8613800138000", 60, false, {58, 2}},          // no "12".."19" start
        {"13800138000", 1, false, {1}},
    };
    const QString sig = QStringLiteral("【星辰】");
    for (const Case& k : cases) {
        const QString number = QString::fromLatin1(k.number);
        const QString text = Digits(k.length);
        const Sent sent = Decode(addin::BuildQuickSms(number, text, Sender(sig, k.front)));
        // Has to stop the test on a mismatch, since the loop below indexes sent.items by the
        // expected parts.
        ASSERT_EQ(sent.count, int(k.parts.size())) << k.number << " " << k.length;
        int at = 0;
        for (size_t i = 0; i < k.parts.size(); ++i) {
            const sms::SmsSubmitItem& item = sent.items[i];
            const QString part = text.mid(at, k.parts[i]);
            at += k.parts[i];
            EXPECT_EQ(shell::GetWide(item.Text), k.front ? sig + part : part + sig) << k.number << " item " << i;
            EXPECT_EQ(item.Row, -100);
            EXPECT_EQ(item.Status, 0);
            EXPECT_EQ(item.ItemID, 0);
            EXPECT_EQ(item.SendID, 0);
            EXPECT_EQ(item.CorpID, 100000);
            EXPECT_EQ(item.UserID, 1001);
            EXPECT_EQ(shell::GetWide(item.Mobile), number);
            EXPECT_EQ(shell::GetWide(item.SendNum), QString());
            EXPECT_EQ(shell::GetWide(item.Name), QString());
        }
    }
}

TEST(QuickSms, RefusedNumbersAndEmptyTextSendNothing)
{
    // The text is valid here, so an empty body can only come from the number; the last check turns
    // this round, with a good number and no text.
    for (const char* number : {"", "12345", "0138001380", "1380013800", "138001380001", "1380013800a", "138 00138000"})
        EXPECT_TRUE(addin::BuildQuickSms(QString::fromLatin1(number), QStringLiteral("你好"), Sender({}, false)).isEmpty())
            << number;
    EXPECT_TRUE(addin::BuildQuickSms(QStringLiteral("13800138000"), QString(), Sender({}, false)).isEmpty());
}

TEST(QuickSms, LongNumberIsCutTo31Characters)
{
    // 41 characters in all; the plus sign counts, so it and 30 of the eights remain.
    const QString number = QStringLiteral("+") + QString(40, u'8');
    const Sent sent = Decode(addin::BuildQuickSms(number, QStringLiteral("hi"), Sender({}, false)));
    ASSERT_EQ(sent.count, 1);
    EXPECT_EQ(shell::GetWide(sent.items[0].Mobile), number.left(31));
}
