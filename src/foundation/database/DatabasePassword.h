#pragma once
// The password of every local database file (live account file, template, book backups and
// copies, SMS-log backups): the key each file is encrypted with. It is the setting
// "LocalDatabase/Password" (Pravlen.ini, or platform::Config::Set); by default the program's
// stored enciphered text deciphered with its stored key (CDes): the deciphered bytes
// themselves, up to the first zero byte, whatever the ANSI code page. It is built when
// needed, handed to CAdoConnection::ConnectAccess / CompDB and dropped; it is never logged.
//
// Files made by earlier builds carry the deciphered bytes read as text in the ANSI code page
// (so their key held replacement characters and changed with the code page). Such a file
// still opens, and gets the present key at its first opening.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace foundation {

inline constexpr const char* kDatabasePasswordSetting = "LocalDatabase/Password";

// The deciphered built-in bytes, up to the first zero byte.
QByteArray DefaultLocalDatabaseKey();
// The same bytes as a password text (see ado::PasswordFromKeyBytes): the default of the
// setting. Files under one of its earlier passwords are re-keyed when they are opened.
QString DefaultLocalDatabasePassword();
// The passwords earlier builds derived from the same bytes: read as text in the configured
// ANSI code page and in the default one ("GBK"), without repeats.
QStringList EarlierLocalDatabasePasswords();
// The setting, or its default.
QString LocalDatabasePassword();

}  // namespace foundation
