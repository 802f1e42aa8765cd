#pragma once
// Helpers of the white-list dialog tests.
#include <QString>

namespace whitelisttest {

// Mobile number i of a test list.
inline QString Number(int i)
{
    return QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'));
}

}  // namespace whitelisttest
