#pragma once
// Writer of the OLE2 compound file container (version 3, 512-byte sectors) that holds a
// BIFF8 workbook: the root storage with one stream. Streams shorter than the 4096-byte
// mini-stream cut-off are padded to it so that every stream lives in regular sectors.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace transfer {

// Writes the container with the single stream `name` (at most 31 characters). False when
// the device refuses a write or the stream is too large for the format.
bool WriteCompoundFile(QIODevice& out, const QString& name, const QByteArray& stream);

}  // namespace transfer
