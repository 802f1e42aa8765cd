/*
 * Picks header fields and the body out of one raw message kept as bytes. The accessors work out
 * their result afresh from m_text on each call, so replacing the text needs no further step.
 * HeaderBytes cuts the text at the first empty line, GetHeaderItem searches that part, and the
 * sender, reply address and content type accessors build on GetHeaderItem. A missing field comes
 * back as an empty string, not as an error.
 */
#include "services/mail/Pop3Message.h"

#include "platform/CodePage.h"
#include "services/mail/MimeCodec.h"

namespace mail {

namespace {

// Upper case of the ASCII letters only, so that double-byte characters keep their bytes.
QByteArray AsciiUpper(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

QByteArray CPop3Message::HeaderBytes() const
{
    const qsizetype end = m_text.indexOf("\r\n\r\n");
    return end < 0 ? m_text : m_text.left(end);
}

QString CPop3Message::GetHeader() const
{
    return platform::FromAnsi(HeaderBytes());
}

QString CPop3Message::GetHeaderItem(const QString& name, int n) const
{
    // The CR LF put in front lets a field on the very first line match too, since the key begins
    // with CR LF to be found only at a line start.
    const QByteArray h = "\r\n" + HeaderBytes();
    // The upper-case copy only yields positions. The value is cut from h at the same offsets,
    // which holds because AsciiUpper keeps the length.
    const QByteArray u = AsciiUpper(h);
    const QByteArray key = "\r\n" + AsciiUpper(platform::ToAnsi(name)) + ":";
    qsizetype at = u.indexOf(key);
    for (int i = 0; i < n && at >= 0; ++i)
        at = u.indexOf(key, at + key.size());
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    qsizetype end = start;
    for (;;) {
        end = h.indexOf("\r\n", end);
        if (end < 0) {
            end = h.size();
            break;
        }
        // A blank or tab after the line break continues the field: "Subject: Hi" followed by "
        // there" gives "Hi there".
        if (end + 2 < h.size() && (h[end + 2] == ' ' || h[end + 2] == '\t')) {
            end += 2;
            continue;
        }
        break;
    }
    QByteArray value = h.mid(start, end - start);
    value.replace("\r\n", "");
    value.replace('\t', ' ');
    const QString text = platform::FromAnsi(value).trimmed();
    if (text.size() > kMaxValueChars || text.isEmpty())
        return {};
    return platform::FromAnsi(DecodeHeaderWords(platform::ToAnsi(text)));
}

QString CPop3Message::GetBody() const
{
    const qsizetype end = m_text.indexOf("\r\n\r\n");
    return end < 0 ? QString() : platform::FromAnsi(m_text.mid(end + 4));
}

QString CPop3Message::GetSenderName() const
{
    QString from = GetFrom();
    const qsizetype q1 = from.indexOf(u'"');
    const qsizetype q2 = q1 < 0 ? -1 : from.indexOf(u'"', q1 + 1);
    // Empty quotes fall through to the text before the @.
    if (q1 >= 0 && q2 > q1 + 1)
        return from.mid(q1 + 1, q2 - q1 - 1).trimmed();
    from.replace(u'<', u' ').replace(u'>', u' ');
    const qsizetype at = from.indexOf(u'@');
    if (at >= 1)
        return from.left(at).trimmed();
    return from;
}

QString CPop3Message::GetReplyAddress() const
{
    for (const char* field : {"Reply-To", "From", "Sender", "Return-Path"}) {
        const QString value = GetHeaderItem(QString::fromLatin1(field));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString CPop3Message::GetContentType() const
{
    const QString value = GetHeaderItem(QStringLiteral("Content-Type"));
    const qsizetype semicolon = value.indexOf(u';');
    return semicolon < 0 ? value : value.left(semicolon);
}

QString CPop3Message::GetQuotedParameter() const
{
    const QString value = GetHeaderItem(QStringLiteral("Content-Type"));
    const qsizetype q1 = value.indexOf(u'"');
    const qsizetype q2 = q1 < 0 ? -1 : value.indexOf(u'"', q1 + 1);
    return q2 < 0 ? QString() : value.mid(q1 + 1, q2 - q1 - 1);
}

}  // namespace mail
