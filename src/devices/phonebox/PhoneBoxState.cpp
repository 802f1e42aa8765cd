/*
 * Posts phone-box events to a window, with an incoming number travelling as a heap string that the
 * message owns, and holds two small helpers for the outgoing delay and for splitting text.
 */
#include "devices/phonebox/PhoneBoxState.h"

#include "platform/CodePage.h"

#include <QObject>

#include <cstring>

namespace phonebox {

namespace {
constexpr size_t kMaxNumberBytes = 64;
}

void PostPhoneBoxEvent(QObject* target, int code, platform::LPARAM lParam)
{
    if (target)
        platform::PostMessage(target, PhoneBoxEvent, static_cast<platform::WPARAM>(code), lParam);
}

void PostIncomingNumber(QObject* target, const char* number)
{
    if (!target)
        return;
    // Bounded, so a number without a NUL is read for 64 bytes at most; a null pointer gives an
    // empty string.
    const size_t length = number ? strnlen(number, kMaxNumberBytes) : 0;
    auto* copy = new QString(platform::FromAnsi(QByteArrayView(number, static_cast<qsizetype>(length))));
    platform::PostMessage(target, PhoneBoxEvent, PBE_INCOMING, reinterpret_cast<platform::LPARAM>(copy),
                          [copy] { delete copy; });
}

QString IncomingNumber(platform::LPARAM lParam)
{
    return lParam ? *reinterpret_cast<const QString*>(lParam) : QString();
}

int EffectiveOutgoingDelay(const ConnectionSettings& settings)
{
    const int delay = settings.OutgoingDetectDelay;
    // 7 and 20 are both kept; 6, 21 and 0 all become 7.
    return delay < 7 || delay > 20 ? 7 : delay;
}

int SplitString(const QString& text, const QString& separator, QStringList& pieces)
{
    pieces.clear();
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            pieces.append(text);
        return static_cast<int>(pieces.size());
    }
    // Empty pieces are skipped: "a;;b;" cut at ";" gives "a" and "b", so 2.
    for (const QString& piece : text.split(separator, Qt::SkipEmptyParts))
        pieces.append(piece);
    return static_cast<int>(pieces.size());
}

}  // namespace phonebox
