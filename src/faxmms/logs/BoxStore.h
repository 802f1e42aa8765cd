#pragma once
// The saved fax and MMS lists as their box pages show them: the boxes of one kind (unsent '0'
// or sent '1') in the order they were written, each with its recipient count from one grouped
// query per load, optionally limited to today and to a search (dates and a part of the title).
// Every value is bound; the title is matched literally.
#include "faxmms/logs/LogRecords.h"
#include "platform/OleDateTime.h"
#include "sms/boxes/BoxList.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class CAdoConnection;

namespace faxmms::logs {

struct MediaBoxRow {
    int32_t boxId = 0;
    COleDateTime created;
    QString title;
    std::array<QString, 5> files;   // fax: the attachments' names without their folders
    int32_t size = 0;               // MMS: bytes
    COleDateTime timer;             // MMS: null when not scheduled
    int32_t recipients = 0;
};

// The part of a path behind its last '\' or '/'.
QString FileNameOf(const QString& path);

// Calls `row` for every box the query selects, oldest first. False when the statement failed.
bool ReadMediaBoxes(CAdoConnection& db, LogKind kind, const sms::boxes::BoxQuery& query,
                    const std::function<void(const MediaBoxRow&)>& row);

// Deletes a box and its recipients in one transaction; false (nothing deleted) on failure.
bool DeleteMediaBox(CAdoConnection& db, LogKind kind, int32_t boxId);

}  // namespace faxmms::logs
