#pragma once
// One retrieved mail message (header lines, an empty line, the body) as ANSI bytes, with
// accessors for its header fields: folded lines joined, encoded words decoded, the texts
// returned as UTF-16 read in the system code page.
#include <QByteArray>
#include <QString>

namespace mail {

class CPop3Message {
public:
    CPop3Message() = default;
    explicit CPop3Message(QByteArray text) : m_text(std::move(text)) {}

    // Takes over a message text (the buffer CPop3Connection::Retrieve filled).
    void SetText(QByteArray text) { m_text = std::move(text); }
    const QByteArray& Text() const { return m_text; }

    // The raw text up to the first empty line (all of it when there is none).
    QString GetHeader() const;
    // The value of the n-th field (0 = first) of that name: unfolded, tabs as blanks, trimmed
    // and decoded; empty when there is no such field or its value exceeds 500 characters.
    QString GetHeaderItem(const QString& name, int n = 0) const;
    QString GetBody() const;
    QString GetFrom() const { return GetHeaderItem(QStringLiteral("From")); }
    QString GetSenderName() const;
    QString GetReplyAddress() const;
    QString GetContentType() const;
    QString GetQuotedParameter() const;

    // Longest header value (in characters) that is decoded.
    static constexpr int kMaxValueChars = 500;

private:
    QByteArray HeaderBytes() const;

    QByteArray m_text;
};

}  // namespace mail
