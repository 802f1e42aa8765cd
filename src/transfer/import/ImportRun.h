#pragma once
// The reading half of an import run, free of widgets and of the database: a text file line
// by line into the target's records, with the count rule and the names of nameless contacts.
// The wizard runs it on its worker thread and delivers the accepted rows on the
// user-interface thread.
#include "transfer/import/ImportPlacement.h"

#include <atomic>
#include <functional>

namespace import {

struct RunSettings {
    QString path;
    ColumnMap map{};
    int target = -1;
    ImportOptions options;
    QString defaultName;   // the default contact name; empty: "IP%d"
    qint64 maxLineBytes = 0;   // 0: the setting
};

enum class RunResult { Finished, Cancelled, OpenFailed };

// Reads the file while `running` holds (looked at before every line). For every line the row
// is placed; a row that counts gets its name when it has none and goes to `accept`; then
// `afterLine` gets the number of lines read so far.
RunResult ReadTextFile(const RunSettings& settings, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int)>& afterLine);

}  // namespace import
