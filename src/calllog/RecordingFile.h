#pragma once
// A call's recording fetched from the platform in pieces (reply 2084) into "<id>.mp3" of the
// recordings folder. Each piece must continue exactly what is already written; the file is
// built as "<id>.mp3.part" and takes its name only when the last piece is in, so a half-made
// recording is never played. A piece that leaves a gap ends the download and removes the part.
#include "calllog/CallLogRequests.h"

#include <QString>

namespace calllog {

// Setting "MaxRecordingBytes": the largest recording accepted (default 64 MiB).
qint64 MaxRecordingBytes();

class RecordingFile {
public:
    enum class Outcome { Dropped, Stored, Complete };

    RecordingFile(QString folder, qint64 maxBytes);

    // "%s/%d.mp3" of the folder.
    QString PathOf(int32_t recordId) const;
    // Bytes of the finished recording, 0 when there is none.
    qint64 LocalSize(int32_t recordId) const;
    Outcome Accept(const RecordingPiece& piece);

private:
    QString m_folder;
    qint64 m_maxBytes;
};

}  // namespace calllog
