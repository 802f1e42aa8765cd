#include "transfer/import/ImportRun.h"

#include "shell/WideField.h"
#include "transfer/import/ImportText.h"

#include <memory>

namespace import {

RunResult ReadTextFile(const RunSettings& s, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int)>& afterLine)
{
    LineReader reader(s.maxLineBytes > 0 ? s.maxLineBytes : MaxLineBytes());
    if (!reader.Open(s.path))
        return RunResult::OpenFailed;
    auto row = std::make_unique<ImportRow>();
    QByteArray bytes;
    int lines = 0;
    int accepted = 0;
    const bool names = KindOfTarget(s.target) == RecordKind::Address;
    while (running.load(std::memory_order_relaxed)) {
        if (!reader.ReadLine(bytes))
            return RunResult::Finished;
        PlaceTextLine(DecodeLine(bytes), s.map, s.target, s.options, *row);
        if (RowCounts(*row, s.target)) {
            if (names && row->address.Name[0] == 0) {
                shell::SetWide(row->address.Name,
                               s.defaultName.isEmpty() ? QStringLiteral("IP%1").arg(accepted) : s.defaultName);
            }
            ++accepted;
            accept(*row);
        }
        afterLine(++lines);
    }
    return RunResult::Cancelled;
}

}  // namespace import
