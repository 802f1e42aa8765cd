#pragma once
// Keys of SQLCipher files, derived once. SQLCipher turns a password into a file's key with a
// deliberately slow hash (PBKDF2 over the salt in the file's first bytes), and a connection
// keyed with the password pays it at every opening. The key made here is the one SQLCipher
// derives, handed to it in its raw form (x'<64 hex digits>'), which it takes as the key itself;
// it is kept for the file's salt and password once a read it opened succeeded, so that the
// next connection on the same file (a worker's, a reopening, an attach) costs no derivation.
// Raw keys stay in this process's memory, in buffers zeroed when dropped: no log line or file
// ever holds one. (Defined with the connection, in AdoEngine.cpp.)
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ado {

class ConnectionObject;

// Zeroes `size` bytes at `bytes`, a buffer of key bytes about to be given back, then shows them
// to the release observer, if one is set.
void ZeroReleasedKeyBytes(char* bytes, size_t size) noexcept;
// Called with each buffer of key bytes as it is given back, after it was zeroed (for the tests;
// none is set otherwise). Null removes it.
using KeyReleaseObserver = void (*)(const char* bytes, size_t size);
void SetKeyReleaseObserver(KeyReleaseObserver observer);

// Allocates the buffers of SecretBytes: every buffer is zeroed before it is given back, whether
// it is dropped, replaced or outgrown.
template <class T>
struct ZeroingAllocator {
    using value_type = T;
    ZeroingAllocator() = default;
    template <class U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept
    {
        ZeroReleasedKeyBytes(reinterpret_cast<char*>(p), n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const ZeroingAllocator&, const ZeroingAllocator&) { return true; }
};

// Bytes of a key, in a buffer of their own that is zeroed when dropped or replaced (a copy is
// a buffer of its own, zeroed in turn).
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(qsizetype size) : m_bytes(size_t(size), '\0') {}
    SecretBytes(const SecretBytes& other) : m_bytes(other.m_bytes) {}
    SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)) { other.m_bytes.clear(); }
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes() = default;

    char* Data() { return m_bytes.data(); }
    QByteArrayView View() const { return {m_bytes.data(), qsizetype(m_bytes.size())}; }
    bool IsEmpty() const { return m_bytes.empty(); }
    // Gives the buffer back, zeroed.
    void Wipe();

private:
    std::vector<char, ZeroingAllocator<char>> m_bytes;
};

struct RawKey {
    SecretBytes key;   // x'<64 hex digits>'; empty when none could be made
    QByteArray id;     // the salt and password it belongs to, hashed
};

// The raw key of the file at `path` for the key bytes `keyBytes` (see KeyBytes): the one kept
// for its salt and password, or derived now with the parameters the linked SQLCipher uses.
// Empty when none can be made (no key bytes, the file missing or shorter than its salt, the
// library's parameters unknown): the file is keyed with its password then.
RawKey RawKeyOf(const QString& path, const QByteArray& keyBytes);
// Keeps a raw key that opened its file (a read through it succeeded), or drops one that did not.
void KeepRawKey(const RawKey& key);
void DropRawKey(const RawKey& key);
// Attaches the file `path` to `db` as `schema`, keyed with `password` (made, keyed so, when it
// is missing): with its raw key (RawKeyOf) when one can be made and opens it, else with the
// password. The attached file is read once: a wrong key fails here; a file another connection
// holds locked is attached and its key tried at its first statement. Throws (the error
// recorded on `db`) when it cannot be attached.
void AttachKeyedFile(ConnectionObject& db, const QString& path, const QString& schema, const QString& password);
// Keys this process derived from passwords to open files, its own and SQLCipher's.
uint64_t KeyDerivations();
void CountKeyDerivation();

}  // namespace ado
