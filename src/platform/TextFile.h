#pragma once
// The text of the files a user gives the client to read (imports, lists, settings): a file
// that begins with a byte-order mark is in the encoding the mark names (UTF-8, UTF-16 LE or
// UTF-16 BE) and the mark is not part of its text. A file without one is UTF-8 when all its
// bytes are UTF-8 and one of them or more lies beyond ASCII (as editors on Linux save it), the
// last character of such a file possibly cut short (its tail is then read as one U+FFFD);
// any other is in the ANSI code page (platform/CodePage.h), whose Chinese text is all but
// never UTF-8 (a file of a character or two can be: "卢" is C2 AC, and is then read as UTF-8).
// The encoding is named once for the whole file, from all its bytes, before any of its text
// is used: a name beyond the first lines counts as much as one in them.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

class QIODevice;

namespace platform {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::Ansi;
    int size = 0;   // the mark's bytes; 0 without one
};

// The mark at the start of `head` (at least the file's first three bytes, when it has them).
ByteOrderMark FindByteOrderMark(QByteArrayView head);

// Whether bytes taken in chunks of any size are UTF-8 with a byte beyond ASCII; a sequence
// that a chunk ends inside is checked once its last byte has come. One pass over the bytes.
class Utf8Scan {
public:
    // False from the first sequence that is not UTF-8 on; what is fed after it is not read.
    bool Feed(QByteArrayView chunk);
    // After the last chunk: all the bytes were UTF-8 and one or more of them lay beyond ASCII.
    // The bytes may end inside a character, where what they hold of it begins a sequence.
    bool IsUtf8() const;

private:
    char m_carry[4] = {};   // a sequence the last chunk ended inside
    int m_carrySize = 0;
    bool m_valid = true;
    bool m_beyondAscii = false;
};

// The encoding of a whole file and the size of its mark (0 without one), as the rule above
// names it from `bytes`, all of the file.
ByteOrderMark FindTextEncoding(QByteArrayView bytes);
// The same for the text of `device` from its position to its end, read through once; the
// device is back at that position after. Empty when the device cannot seek back to it (a
// pipe, a socket) or a read fails.
std::optional<ByteOrderMark> FindTextEncoding(QIODevice& device);

// Decodes a text file's bytes, in one of two ways:
// - pieces that end where a character ends (a line, a record), each decoded on its own in an
//   encoding known beforehand (DecodePiece);
// - the file in chunks of any size (Feed, then Finish), in an encoding known beforehand
//   (FindTextEncoding), or from its first byte with the encoding named by the bytes fed: by
//   the mark, which is dropped, or, without one, by all the bytes as the rule above says. Those
//   bytes are held until they have named it (the first sequence that is not UTF-8, or the
//   end), so a file without a mark gives its text no earlier. A character (a code unit, a
//   surrogate pair, a multi-byte sequence) that a chunk ends inside is decoded once its last
//   byte has come.
class TextDecoder {
public:
    // The encoding is named by the bytes fed.
    TextDecoder() = default;
    explicit TextDecoder(TextEncoding encoding) { Begin(encoding); }

    // Ansi until the bytes have named it.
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
    // The bytes held, `fresh` the last of them, once they name the encoding; at the `end` of
    // the file they always do.
    void Decide(QByteArrayView fresh, bool end, QString& out);
    // Decodes the bytes held, after a mark of `markSize` bytes, in `encoding` from now on.
    void Release(TextEncoding encoding, int markSize, QString& out);
    void FeedKnown(QByteArrayView chunk, QString& out);

    std::optional<TextEncoding> m_encoding;
    QByteArray m_head;        // the bytes fed, until they name the encoding
    bool m_unmarked = false;  // the head has no mark; its bytes are scanned
    Utf8Scan m_scan;
    QByteArray m_carry;   // UTF-8 and UTF-16: the bytes of a character not yet whole
    QStringDecoder m_ansi;
};

// A whole file's bytes as text, in the encoding FindTextEncoding names from them.
QString DecodeTextFile(QByteArrayView bytes);

}  // namespace platform
