#pragma once
// PravlenW.dat: the ConnectionSettings record (1848 bytes) followed by SavedAccountCount
// remembered accounts (_SM_User, 120 bytes each), nothing else. Passwords are stored as the
// upper-case hex text of CDes: the proxy and SQL passwords with the settings-file key (the
// setting "SettingsFileKey"), each account's password with the first 8 bytes of its user name
// in the ANSI code page. An account's password is stored only while SavePassword is on;
// otherwise its field is left empty.
//
// Saving replaces the file atomically. Reading keeps the record and every remembered account
// that the file holds whole: an account list cut short, or an entry whose texts lack their
// terminator, loses only those accounts (logged to "AppError"). A file whose record cannot be
// read (shorter than 1848 bytes, a text field or enciphered password without its terminator)
// is moved aside to "PravlenW.dat.bad-<time>" and the defaults are used.
#include "shell/ConnectionSettings.h"

#include <QByteArray>
#include <QString>

namespace shell {

inline constexpr char16_t kSettingsFileName[] = u"PravlenW.dat";

enum class SettingsLoad {
    Loaded,    // read from the file (repairs applied)
    Missing,   // no file, or it could not be opened: defaults
    Damaged,   // its record is unreadable: defaults, the file moved aside
};

struct SettingsLoadResult {
    SettingsLoad status = SettingsLoad::Missing;
    QString keptCopy;         // where a damaged file was moved to ("" when not moved)
    int accountsLeftOut = 0;  // announced accounts that the file did not hold whole
};

// The defaults of the record and an empty account list.
void SetDefaultSettings(ConnectionSettings& settings, AccountList& accounts);

// The file's bytes for the record and the accounts. Sets the record's SavedAccountCount and
// FormatVersion (in `settings` itself, as the save does).
QByteArray EncodeSettingsFile(ConnectionSettings& settings, const AccountList& accounts);
// Reads the file's bytes into the record and the accounts and applies the repairs; the
// record's SavedAccountCount becomes the number of accounts read. False when the record
// cannot be read; the outputs are then unchanged. `accountsLeftOut` receives how many of
// the announced accounts were not there whole.
bool DecodeSettingsFile(const QByteArray& bytes, ConnectionSettings& settings, AccountList& accounts,
                        int* accountsLeftOut = nullptr);

// Reads `path`; on any failure the outputs hold the defaults.
SettingsLoadResult LoadSettingsFile(const QString& path, ConnectionSettings& settings, AccountList& accounts);
// Writes `path` atomically (a crash leaves the old file or the new one, never a part).
// False when it could not be written; `cause` then tells why.
bool SaveSettingsFile(const QString& path, ConnectionSettings& settings, const AccountList& accounts,
                      QString* cause = nullptr);

}  // namespace shell
