#pragma once
// The text of the files a user gives the client to read (imports, lists, settings): a file
// that begins with a byte-order mark is in the encoding the mark names (UTF-8, UTF-16 LE or
// UTF-16 BE) and the mark is not part of its text; a file without one is in the ANSI code
// page (platform/CodePage.h).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace platform {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::Ansi;
    int size = 0;   // the mark's bytes; 0 without one
};

// The mark at the start of `head` (at least the file's first three bytes, when it has them).
ByteOrderMark FindByteOrderMark(QByteArrayView head);

// Decodes a text file's bytes, in one of two ways:
// - pieces that end where a character ends (a line, a record), each decoded on its own in an
//   encoding known beforehand (DecodePiece);
// - the file from its first byte in chunks of any size (Feed, then Finish): the first bytes
//   name the encoding and the mark is dropped; a character (a code unit, a surrogate pair, a
//   multi-byte sequence) that a chunk ends inside is decoded once its last byte has come.
class TextDecoder {
public:
    // The encoding is named by the first bytes fed.
    TextDecoder() = default;
    explicit TextDecoder(TextEncoding encoding) { Begin(encoding); }

    // Ansi until the first bytes have named it.
    TextEncoding Encoding() const { return m_encoding.value_or(TextEncoding::Ansi); }
    // The bytes of a code unit in the file: 2 for UTF-16, else 1.
    int UnitBytes() const { return IsUtf16() ? 2 : 1; }

    QString DecodePiece(QByteArrayView piece) const;

    // Appends the text of `chunk` to `out`.
    void Feed(QByteArrayView chunk, QString& out);
    // The end of the file: a character cut short at the end becomes U+FFFD.
    void Finish(QString& out);

private:
    void Begin(TextEncoding encoding);
    bool IsUtf16() const { return Encoding() == TextEncoding::Utf16LE || Encoding() == TextEncoding::Utf16BE; }
    // The first bytes once they can name the encoding.
    void FeedHead(QString& out);
    void FeedKnown(QByteArrayView chunk, QString& out);

    std::optional<TextEncoding> m_encoding;
    QByteArray m_head;    // the first bytes, until they name the encoding
    QByteArray m_carry;   // UTF-8 and UTF-16: the bytes of a character not yet whole
    QStringDecoder m_ansi;
};

// A whole file's bytes as text.
QString DecodeTextFile(QByteArrayView bytes);

}  // namespace platform
