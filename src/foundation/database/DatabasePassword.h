#pragma once
// The password of every local database file (live account file, template, book backups and
// copies, SMS-log backups): the key each file is encrypted with. It is the setting
// "LocalDatabase/Password" (Pravlen.ini, or platform::Config::Set); by default the program's
// stored enciphered text deciphered with its stored key (CDes). It is built when needed,
// handed to CAdoConnection::ConnectAccess / CompDB and dropped; it is never logged.
#include <QString>

namespace foundation {

inline constexpr const char* kDatabasePasswordSetting = "LocalDatabase/Password";

// The deciphered built-in value (the default of the setting).
QString DefaultLocalDatabasePassword();
// The setting, or its default.
QString LocalDatabasePassword();

}  // namespace foundation
