/*
 * Answers questions about an account's rights word with plain bit tests and masks phone numbers
 * for display, keeping no state between calls.
 */
#include "shell/login/Rights.h"

#include "platform/Prompt.h"

namespace rights {

int CheckRight(uint32_t rights, uint32_t mask, bool show, QObject* parent)
{
    const uint32_t held = rights & mask;
    if (held == 0 && show)
        platform::Prompts::MessageBox(parent, kRefusalText, kRefusalCaption, platform::MB_OK | platform::MB_ICONINFORMATION);
    return static_cast<int>(held);
}

bool IsNumberHidden(uint32_t rights)
{
    return (rights & UserRights::RIGHT_RESTRICT_VIEW) != 0 && (rights & UserRights::RIGHT_MODIFY) == 0;
}

QString MaskNumber(const QString& number)
{
    QString masked = number;
    // A five-character number loses only its last character; one of four or fewer comes back
    // unchanged.
    for (qsizetype i = 4; i < 8 && i < masked.size(); ++i)
        masked[i] = QLatin1Char('*');
    return masked;
}

}  // namespace rights
