// SMS PDUs: what the worker sends (checked by an independent decoder, python3-gammu) and what
// it reads back from the modem's storage (vectors made by python3-gammu and by hand).
#include "devices/modem/CSendThread.h"
#include "devices/modem/ModemPort.h"
#include "lib/PythonJson.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using modem::CSendThread;
using modem::ModemPort;

namespace {

// Pins down the hex strings that carry a text message in both directions. BuildSubmitPdu is
// compared with literal strings, and its output also goes through GammuDecode, which returns JSON
// objects whose fields are compared with the arguments. For reading, strings from gammu, from
// literals or from BuildSubmitPdu itself go through Decode, which gathers the decoder's five
// outputs in one value. The last test feeds Decode cut and corrupted strings, where mainly the
// sizes of the fields matter. The tests share no state.
struct Decoded {
    // Neither value the tests expect, 0 for a message and 1 for a status report, so a decoder that
    // leaves the field alone fails the comparison.
    int report = -1;
    QString address, text, stamp, centre;
};

// EXPECT records a refusal but lets the caller go on with whatever was filled in. The malformed
// strings come through here too, so 1 is the expected answer even for an empty PDU.
Decoded Decode(const QString& pdu)
{
    Decoded d;
    EXPECT_EQ(ModemPort::DecodePdu(pdu, &d.report, &d.address, &d.text, &d.stamp, &d.centre), 1);
    return d;
}

// Deliver PDUs made by gammu: one per [number, text, coding] entry.
const char kGammuEncode[] = R"PY(
import binascii, datetime, json, sys
import gammu
out = []
for number, text, coding in json.loads(sys.argv[1]):
    sms = {'Folder': 0, 'Location': 0, 'State': 'UnRead', 'InboxFolder': 0, 'Memory': 'SM', 'Name': '',
           'MessageReference': 0, 'ReplaceMessage': 0, 'RejectDuplicates': 0, 'DeliveryStatus': 0,
           'Length': 0, 'Class': -1, 'Type': 'Deliver', 'Number': number, 'Text': text, 'Coding': coding,
           'UDH': {'Type': 'NoUDH', 'Text': b'', 'ID8bit': -1, 'ID16bit': -1, 'PartNumber': -1, 'AllParts': -1},
           'SMSC': {'Location': 0, 'Number': '+8613800100500', 'Format': 'Text', 'Validity': 'NA', 'Name': '',
                    'DefaultNumber': ''},
           'DateTime': datetime.datetime(2024, 5, 6, 7, 8, 9),
           'SMSCDateTime': datetime.datetime(2024, 5, 6, 7, 8, 9)}
    out.append(binascii.hexlify(gammu.EncodePDU(sms, 'Deliver')).decode().upper())
print(json.dumps({'pdus': out}))
)PY";

// Decodes PDUs with the service centre in front.
const char kGammuDecodePdu[] = R"PY(
import binascii, json, sys
import gammu
out = []
for pdu in json.loads(sys.argv[1]):
    d = gammu.DecodePDU(binascii.unhexlify(pdu), True)
    out.append({'number': d['Number'], 'text': d['Text'], 'class': d['Class'], 'coding': d['Coding'],
                'type': d['Type'], 'validity': d['SMSC']['Validity'], 'udh': d['UDH']['Type']})
print(json.dumps({'sms': out}))
)PY";

// Passes the PDUs as one JSON array in the script's first argument and returns the results in the
// same order. When the script fails, its error text is recorded and the array is empty, so callers
// assert the size before they index it.
QJsonArray GammuDecode(const QStringList& pdus)
{
    QString error;
    const auto result = testenv::RunPythonJson(kGammuDecodePdu, {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pdus)).toJson(QJsonDocument::Compact))}, &error);
    EXPECT_TRUE(result.has_value()) << error.toStdString();
    return result ? result->value(QStringLiteral("sms")).toArray() : QJsonArray();
}

}  // namespace

TEST(SubmitPdu, IsTheUcs2SubmitByteForByte)
{
    QString pdu;
    int length = 0;
    EXPECT_EQ(CSendThread::BuildSubmitPdu(QStringLiteral("+8613800100500"), QStringLiteral("+8613800138000"),
                                          QStringLiteral("你好"), &pdu, &length, false, false),
              1);
    // Service centre, first octet, reference, a "+" and thirteen digits (type 91, length 0D,
    // last octet F then the thirteenth digit), PID, UCS-2, 24 hours, two units high byte first.
    EXPECT_EQ(pdu, QStringLiteral("0891683108100005F0" "11" "00" "0D91683108108300F0" "00" "08" "A7" "04" "4F60597D"));
    // The length leaves out the service centre: first octet and reference 2, address 2 + 7, PID,
    // coding, validity and text length 4, text 4, together 19. The whole string has 28 octets, 9
    // of them the centre.
    EXPECT_EQ(length, 19);

    QString plain;
    // With no centre the field shrinks to a length of one and a type without digits. The number
    // has no plus, so its type is 81, and its five digits are padded and swapped in pairs: 10 08
    // 6F becomes 01 80 F6.
    CSendThread::BuildSubmitPdu(QString(), QStringLiteral("10086"), QStringLiteral("A"), &plain, &length, false, false);
    EXPECT_EQ(plain, QStringLiteral("0181" "11" "00" "0581" "0180F6" "00" "08" "A7" "02" "0041"));
    // 2 + 2 + 3 + 4 + 2 = 13; the two octets of the empty centre are not counted either.
    EXPECT_EQ(length, 13);
}

TEST(SubmitPdu, StatusReportChangesOnlyTheFirstOctetAndFlashOnlyTheCoding)
{
    QString base, report, flash;
    int length = 0;
    const QString centre = QStringLiteral("+8613800100500");
    CSendThread::BuildSubmitPdu(centre, QStringLiteral("13800138000"), QStringLiteral("测试"), &base, &length, false, false);
    CSendThread::BuildSubmitPdu(centre, QStringLiteral("13800138000"), QStringLiteral("测试"), &report, &length, true, false);
    CSendThread::BuildSubmitPdu(centre, QStringLiteral("13800138000"), QStringLiteral("测试"), &flash, &length, false, true);
    ASSERT_EQ(base.size(), report.size());
    // The centre takes 9 octets, or 18 hex digits, so the first octet stands at positions 18 and
    // 19. Comparing left(18) and mid(20) leaves out exactly that octet.
    EXPECT_EQ(base.left(18), report.left(18));
    EXPECT_EQ(base.mid(20), report.mid(20));
    EXPECT_EQ(base.mid(18, 2), QStringLiteral("11"));
    // 31 is 11 with the bit 20 (hex) added, which asks for a status report; the other bits must
    // stay as they were.
    EXPECT_EQ(report.mid(18, 2), QStringLiteral("31"));

    // The flash message is not compared digit by digit above; its number, text and alphabet are
    // checked here together with the other two.
    const QJsonArray sms = GammuDecode({base, report, flash});
    ASSERT_EQ(sms.size(), 3);
    for (const QJsonValue& v : sms) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.value(QStringLiteral("type")).toString(), QStringLiteral("Submit"));
        EXPECT_EQ(o.value(QStringLiteral("number")).toString(), QStringLiteral("13800138000"));
        EXPECT_EQ(o.value(QStringLiteral("text")).toString(), QStringLiteral("测试"));
        EXPECT_EQ(o.value(QStringLiteral("coding")).toString(), QStringLiteral("Unicode_No_Compression"));
        EXPECT_EQ(o.value(QStringLiteral("validity")).toString(), QStringLiteral("1440M"));
        EXPECT_EQ(o.value(QStringLiteral("udh")).toString(), QStringLiteral("NoUDH"));
    }
    // A message without a class reads as -1 and a flash message as class 0, while both report the
    // same Unicode coding in the loop above.
    EXPECT_EQ(sms[0].toObject().value(QStringLiteral("class")).toInt(), -1);
    EXPECT_EQ(sms[2].toObject().value(QStringLiteral("class")).toInt(), 0);
}

TEST(SubmitPdu, CarriesAtMostSeventyUnitsThatGammuReadsBack)
{
    QString text;
    // Eighty different characters, U+4E00 to U+4E4F, ten more than fit. Since no two are alike, a
    // lost or swapped unit shows in the comparison.
    for (int i = 0; i < 80; ++i)
        text.append(QChar(0x4E00 + i));
    QString pdu;
    int length = 0;
    CSendThread::BuildSubmitPdu(QStringLiteral("+8613800100500"), QStringLiteral("+8613800138000"), text, &pdu, &length,
                                false, false);
    // The length must describe the shortened text: 15 octets of header + 140 of text = 155, and
    // 155 * 2 + 18 digits of centre = 328.
    EXPECT_EQ(length * 2 + 18, pdu.size());
    const QJsonArray sms = GammuDecode({pdu});
    ASSERT_EQ(sms.size(), 1);
    // The surplus is cut off without an error; the first 70 units are sent unchanged.
    EXPECT_EQ(sms[0].toObject().value(QStringLiteral("text")).toString(), text.left(70));
    EXPECT_EQ(sms[0].toObject().value(QStringLiteral("number")).toString(), QStringLiteral("+8613800138000"));
}

TEST(DeliverPdu, DecodesVectorsMadeByGammu)
{
    QString seventy;
    // Letters and Chinese characters alternate (a, U+4F61, c, U+4F63 and so on), so zero and
    // non-zero high bytes take turns over a full message.
    for (int i = 0; i < 70; ++i)
        seventy.append(QChar(i % 2 ? 0x4F60 + i : 'a' + i % 26));
    struct Case {
        QString number, text, coding;
    };
    // The 7-bit texts have 7, 16 and 13 characters. 49 bits leave seven spare in 7 octets, which
    // must not turn into an eighth character; 112 bits fill 14 octets exactly; 91 bits end inside
    // the twelfth.
    const Case cases[] = {
        {QStringLiteral("+8613800138000"), seventy, QStringLiteral("Unicode_No_Compression")},
        {QStringLiteral("+8613800138000"), QStringLiteral("Hello W"), QStringLiteral("Default_No_Compression")},
        {QStringLiteral("13800138000"), QStringLiteral("abcdefghijklmnop"), QStringLiteral("Default_No_Compression")},
        {QStringLiteral("10086"), QStringLiteral("Code 12345678"), QStringLiteral("Default_No_Compression")},
        {QStringLiteral("1065800"), QStringLiteral("您的验证码是 4711"), QStringLiteral("Unicode_No_Compression")},
    };
    QJsonArray request;
    for (const Case& c : cases)
        request.append(QJsonArray{c.number, c.text, c.coding});
    QString error;
    const auto made = testenv::RunPythonJson(kGammuEncode, {QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))}, &error);
    ASSERT_TRUE(made.has_value()) << error.toStdString();
    const QJsonArray pdus = made->value(QStringLiteral("pdus")).toArray();
    // The loop reads cases[i] for each PDU, so the counts have to agree first.
    ASSERT_EQ(pdus.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < pdus.size(); ++i) {
        const Decoded d = Decode(pdus[i].toString());
        EXPECT_EQ(d.report, 0) << i;
        EXPECT_EQ(d.address, cases[i].number) << i;   // an odd count loses its F pad
        EXPECT_EQ(d.text, cases[i].text) << i;
        EXPECT_EQ(d.stamp, QStringLiteral("24.05.06 07:08:09")) << i;
        EXPECT_EQ(d.centre, QStringLiteral("+8613800100500")) << i;
    }
}

TEST(DeliverPdu, DecodesStatusReportsStoredSubmitsAndEightBitData)
{
    struct Case {
        const char* name;
        QString pdu;
        int report;
        QString address, text, stamp, centre;
    };
    const QString centre = QStringLiteral("0891683108100005F0");
    QString submit;
    int length = 0;
    // The stored submit comes from the sending code, so this case also ties the builder and the
    // decoder to each other.
    CSendThread::BuildSubmitPdu(QStringLiteral("+8613800100500"), QStringLiteral("10086"), QStringLiteral("查询"), &submit,
                                &length, false, false);
    // The two time stamps in the status reports differ in their seconds: with the digits swapped,
    // 91 is 19 and 90 is 09. The expected 07:08:09 therefore shows that the second stamp is
    // returned, not the first.
    const Case cases[] = {
        {"status report, no such number", centre + QStringLiteral("0605" "0B813108108300F0" "42506070809100" "42506070809000" "41"),
         1, QStringLiteral("13800138000"), QStringLiteral("状态报告:无此号码!"), QStringLiteral("24.05.06 07:08:09"),
         QStringLiteral("+8613800100500")},
        {"status report, delivered", QStringLiteral("00" "0605" "0B813108108300F0" "42506070809100" "42506070809000" "00"), 1,
         QStringLiteral("13800138000"), QStringLiteral("状态报告:发送成功!"), QStringLiteral("24.05.06 07:08:09"), QString()},
        {"status report, unknown state", centre + QStringLiteral("0605" "0581" "0180F6" "42506070809100" "42506070809000" "7F"), 1,
         QStringLiteral("10086"), QStringLiteral("状态报告:未知状态!"), QStringLiteral("24.05.06 07:08:09"),
         QStringLiteral("+8613800100500")},
        // A submit kept in storage has one validity octet behind the coding and no time stamp.
        {"stored submit", submit, 0, QStringLiteral("10086"), QStringLiteral("查询"), QString(), QStringLiteral("+8613800100500")},
        {"8-bit data", centre + QStringLiteral("04" "0581" "0180F6" "00" "04" "42506070809000" "03" "414243"), 0,
         QStringLiteral("10086"), QStringLiteral("ABC"), QStringLiteral("24.05.06 07:08:09"), QStringLiteral("+8613800100500")},
        {"lower-case digits", centre.toLower() + QStringLiteral("04" "0591" "0180f6" "00" "08" "42506070809000" "02" "4f60"), 0,
         QStringLiteral("+10086"), QStringLiteral("你"), QStringLiteral("24.05.06 07:08:09"), QStringLiteral("+8613800100500")},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.pdu);
        EXPECT_EQ(d.report, c.report) << c.name;
        EXPECT_EQ(d.address, c.address) << c.name;
        EXPECT_EQ(d.text, c.text) << c.name;
        EXPECT_EQ(d.stamp, c.stamp) << c.name;
        EXPECT_EQ(d.centre, c.centre) << c.name;
    }
}

TEST(DeliverPdu, MalformedLengthsStayInsideThePduAndTheFields)
{
    const QString good = QStringLiteral("0891683108100005F0" "04" "0D91683108108300F0" "00" "08" "42506070809000" "04" "4F60597D");
    // Mostly lengths that point past the end. FF91 followed by 300 digits is the opposite: the 255
    // declared address digits are really there, so the data does not stop the address and the
    // field limit must. Add new entries at the end, because the last check picks pdus[6] by
    // position.
    QStringList pdus = {
        QString(), QStringLiteral("F"), QStringLiteral("FF"), QStringLiteral("FF91"), QStringLiteral("0791"),
        QStringLiteral("00" "04" "FF91") + QString(300, u'1'),
        QStringLiteral("00" "04" "0391" "21F3" "00" "08" "42506070809000" "FF" "4F60"),
        QStringLiteral("00" "04" "0391" "21F3" "00" "00" "42506070809000" "FF" "C8329BFD06"),
        QStringLiteral("00" "04" "0391" "21F3" "00" "04" "42506070809000" "FF" "4142"),
        QStringLiteral("00" "04" "0391" "21F3" "00" "08" "42506070809000" "03" "4F6059"),
        QStringLiteral("00" "06" "05" "FF81"),
        QStringLiteral("XYZ-not hex at all, but long enough to be read as a PDU"),
        QStringLiteral("00" "04" "0391" "21F3" "00" "08" "42506070809000" "FF") + QString(2000, u'A'),
    };
    // Every prefix of a good PDU, and every octet of it replaced by FF.
    for (qsizetype n = 0; n < good.size(); ++n)
        pdus.append(good.left(n));
    // Steps by two to overwrite whole octets, so each length, type and digit pair becomes FF once.
    // This adds 33 strings to the 66 prefixes, half of which end in the middle of an octet.
    for (qsizetype i = 0; i + 2 <= good.size(); i += 2)
        pdus.append(good.left(i) + QStringLiteral("FF") + good.mid(i + 2));
    // Damaged input has no single right reading, so only the upper sizes are checked, besides the
    // return value that Decode expects.
    for (const QString& pdu : pdus) {
        const Decoded d = Decode(pdu);
        EXPECT_LE(d.address.size(), 31) << pdu.toStdString();
        EXPECT_LE(d.stamp.size(), 31) << pdu.toStdString();
        EXPECT_LE(d.centre.size(), 31) << pdu.toStdString();
        EXPECT_LE(d.text.size(), 511) << pdu.toStdString();
    }
    // A UCS-2 length past the data keeps the units that are there.
    EXPECT_EQ(Decode(pdus[6]).text, QStringLiteral("你"));
}
