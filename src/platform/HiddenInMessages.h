#pragma once
// Texts kept out of Qt's messages for a while. While a HiddenInMessages lives, every message
// that Qt's logging hands to its handler (qDebug, qWarning and the like, Qt's own among them,
// from any thread) goes on to the handler installed before, with each of its texts replaced by
// "<hidden>"; a message that holds none of them goes on unchanged. Any number of them may live
// at once, on any threads; once the last has gone, the handler installed before is Qt's again.
#include <QStringList>

namespace platform {

class HiddenInMessages {
public:
    explicit HiddenInMessages(QStringList texts);
    ~HiddenInMessages();
    HiddenInMessages(const HiddenInMessages&) = delete;
    HiddenInMessages& operator=(const HiddenInMessages&) = delete;

    static QString Replacement() { return QStringLiteral("<hidden>"); }

private:
    QStringList m_texts;
};

}  // namespace platform
