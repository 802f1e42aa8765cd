#pragma once
// Program settings that are not part of the settings file the user edits: built-in keys and
// passwords, limits, the code page. Read from "Pravlen.ini" in the data folder; a value set
// with Config::Set overrides the file for this process (tests, command line).
#include <QString>
#include <QVariant>

namespace platform::Config {

QVariant Value(const QString& key, const QVariant& defaultValue = {});
void Set(const QString& key, const QVariant& value);
void ClearOverrides();

}  // namespace platform::Config
