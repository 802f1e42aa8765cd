/*
 * Splits a text into SMS parts and packs them into one request body: a header with the count, then
 * one fixed-size item a part. A refused number, an empty text or a split without parts gives an
 * empty array, which CMainFrame::SendQuickSms takes as nothing to send.
 */
#include "addin/QuickSms.h"

#include "foundation/TextHelpers.h"
#include "shell/WideField.h"
#include "sms/SubmitRecords.h"

#include <cstring>

namespace addin {

namespace {

bool IsMobilePrefix(const QString& number)
{
    return number.size() >= 2 && number[0] == u'1' && number[1] >= u'2' && number[1] <= u'9';
}

}  // namespace

QByteArray BuildQuickSms(const QString& number, const QString& text, const QuickSmsSender& sender)
{
    if (!IsMobileNumber(number) || text.isEmpty())
        return {};
    int partLength = sender.maxSmsLength;
    // With the default length of 70 such a number gets parts of 58.
    if (!IsMobilePrefix(number))
        partLength -= 12;

    QByteArray items;
    int count = 0;
    QString part;
    for (int p = 1; p <= kQuickSmsMaxParts; ++p) {
        int parts = 0;
        if (GetTextPart(text, part, p, partLength, &parts) <= 0)
            break;
        // Zeroed first, since the struct's raw bytes go into the body, unset fields included.
        sms::SmsSubmitItem item{};
        item.Row = kQuickSmsRow;
        item.CorpID = sender.corpId;
        item.UserID = sender.userId;
        shell::SetWide(item.Mobile, number);
        shell::SetWide(item.Text, sender.signatureFront ? sender.signature + part : part + sender.signature);
        items.append(reinterpret_cast<const char*>(&item), sizeof item);
        ++count;
    }
    if (count == 0)
        return {};
    sms::SmsSubmitHeader head{};
    head.Count = count;
    QByteArray body(reinterpret_cast<const char*>(&head), sizeof head);
    body.append(items);
    return body;
}

}  // namespace addin
