/*
 * Asks the platform for the number of the add-in's open message.
 */
#include "shell/ShellMessages.h"

const unsigned g_addinOpenMessage = platform::RegisterWindowMessage(QStringLiteral("ZARARIROZORA_MSG_OPEN"));
