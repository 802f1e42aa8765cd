#pragma once
// Keys of SQLCipher files, derived once. SQLCipher turns a password into a file's key with a
// deliberately slow hash (PBKDF2 over the salt in the file's first bytes), and a connection
// keyed with the password pays it at every opening. The key made here is the one SQLCipher
// derives, handed to it in its raw form (x'<64 hex digits>'), which it takes as the key itself;
// it is kept for the file's salt and password, so that the next connection on the same file
// (a worker's, a reopening) costs no derivation. Raw keys stay in this process's memory: no
// log line or file ever holds one. (Defined with the connection, in AdoEngine.cpp.)
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace ado {

struct RawKey {
    QByteArray key;   // x'<64 hex digits>'; empty when none could be made
    QByteArray id;    // the salt and password it belongs to, hashed
};

// The raw key of the file at `path` for the key bytes `keyBytes` (see KeyBytes): the one kept
// for its salt and password, or derived now with the parameters the linked SQLCipher uses.
// Empty when none can be made (no key bytes, the file missing or shorter than its salt, the
// library's parameters unknown): the file is keyed with its password then.
RawKey RawKeyOf(const QString& path, const QByteArray& keyBytes);
// Keeps a raw key that opened its file, or drops one that did not.
void KeepRawKey(const RawKey& key);
void DropRawKey(const RawKey& key);
// Keys this process derived from passwords to open files, its own and SQLCipher's.
uint64_t KeyDerivations();
void CountKeyDerivation();

}  // namespace ado
