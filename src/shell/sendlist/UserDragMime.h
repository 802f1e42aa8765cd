#pragma once
// The payload of a drag of address entries: UserDragData offered under one format named after
// the registered clipboard format "PRAVLEN_USER". The bytes are made only when a receiver asks
// for them (a group of 100,000 contacts makes 226 MB), once per drag.
#include "shell/sendlist/RecipientRecord.h"

#include <QMimeData>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The format's name: the form in which Qt names a registered clipboard format of Windows.
inline const QString kUserDragMimeType = QStringLiteral("application/x-qt-windows-mime;value=\"PRAVLEN_USER\"");

class CUserDragMime : public QMimeData {
    Q_OBJECT
public:
    using Producer = std::function<QByteArray()>;
    explicit CUserDragMime(Producer producer);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // How often the payload was made (0 while no receiver asked).
    int ProducedCount() const { return m_produced; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Producer m_producer;
    mutable std::optional<QByteArray> m_block;
    mutable int m_produced = 0;
};

// A receiver's reading of dropped data: the entries, or nothing when the data does not offer
// the format or its block is damaged.
std::optional<std::vector<RecipientRecord>> ReadUserDragData(const QMimeData* data);
