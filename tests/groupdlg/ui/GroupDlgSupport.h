#pragma once
// Helpers of the group dialog tests: recorded message texts, files of a given size, pictures,
// screenshots and acting on a modal dialog while it runs.
#include "platform/Prompt.h"
#include "ui/ModalWatch.h"
#include "ui/Shot.h"
#include "support/BodyFields.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <functional>

namespace groupdlg {

// Little-endian values of a request body.
using testbody::Int;
using testbody::Word;

inline QStringList Messages()
{
    QStringList out;
    for (const platform::PromptRecord& p : platform::Prompts::Recorded())
        if (p.kind == platform::PromptKind::Message)
            out << p.text;
    return out;
}

// A JPEG picture padded behind its end marker to exactly `n` bytes (0: as encoded).
inline QByteArray Jpeg(qsizetype n = 0)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    if (n > bytes.size())
        bytes.append(QByteArray(n - bytes.size(), '\0'));
    return bytes;
}

// A file of the test's data folder (or at an absolute path).
inline QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir::isAbsolutePath(name) ? name : testenv::Path(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

using testui::Shot;

// Runs `act` on the next modal dialog once it is open; `act` ends it. None opening within 10 s
// fails the test (see ModalWatch.h).
inline void WhenModal(std::function<void(QWidget*)> act)
{
    testui::ExpectModal(testui::NextOf<QWidget>(std::move(act), QStringLiteral("WhenModal"), 10000));
}

}  // namespace groupdlg
