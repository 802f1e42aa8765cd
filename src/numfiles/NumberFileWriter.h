#pragma once
// The number file the server reads: a Jet 4.0 database with the table Mobile
// (Mobile text 16, Msg memo) and its index iMobile, written from the imported rows.
#include "numfiles/NumberStore.h"

#include <QString>

#include <vector>

namespace numfiles {

// Writes the rows as a new file at `path` (an empty message is stored as NULL, as a file
// without messages has it); false with the writer's reason in *error.
bool WriteNumberFile(const std::vector<NumberRow>& rows, const QString& path, QString* error);

}  // namespace numfiles
