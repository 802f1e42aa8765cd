#pragma once
// Text files as other programs save them: with the byte-order mark of UTF-8, UTF-16 LE or
// UTF-16 BE, in UTF-8 without one (as editors on Linux save it), or in the ANSI code page.
#include "TestEnv.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

namespace testenv {

// A form of text file: its encoding, with its mark or without.
struct TextForm {
    platform::TextEncoding encoding;
    bool marked;
    const char* name;
};

constexpr TextForm kTextForms[] = {
    {platform::TextEncoding::Utf8, true, "UTF-8 with its mark"},
    {platform::TextEncoding::Utf16LE, true, "UTF-16 LE with its mark"},
    {platform::TextEncoding::Utf16BE, true, "UTF-16 BE with its mark"},
    {platform::TextEncoding::Utf8, false, "UTF-8 without a mark"},
    {platform::TextEncoding::Ansi, false, "GBK without a mark"},
};

inline QByteArray Encoded(const QString& text, const TextForm& form)
{
    switch (form.encoding) {
    case platform::TextEncoding::Utf8:
        return (form.marked ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case platform::TextEncoding::Utf16LE:
    case platform::TextEncoding::Utf16BE: {
        const bool little = form.encoding == platform::TextEncoding::Utf16LE;
        QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
        for (QChar c : text) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            out.append(little ? low : high).append(little ? high : low);
        }
        return out;
    }
    case platform::TextEncoding::Ansi:
        break;
    }
    return platform::ToAnsi(text);
}

// The file `name` of the test's folder holding `text` in `form`; its path.
inline QString WriteEncoded(const QString& name, const QString& text, const TextForm& form)
{
    const QString path = Path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Encoded(text, form)) < 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A file name of its own for each form: `stem`, the form, `suffix`.
inline QString FormFileName(const char* stem, const TextForm& form, const char* suffix)
{
    return QString::fromLatin1(stem) + QString::number(int(form.encoding)) + QLatin1String(form.marked ? "m" : "")
           + QString::fromLatin1(suffix);
}

// Bytes read as from a pipe: once, without seeking.
class PipeBuffer : public QIODevice {
public:
    explicit PipeBuffer(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_at);
        std::copy_n(m_bytes.constData() + m_at, n, data);
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

}  // namespace testenv
