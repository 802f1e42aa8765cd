#pragma once
// The template database "SMSData.dat": the file every account's database starts as. It ships
// beside the executable; the build makes it with tools/mktemplate from the base tables of the
// schema, brought up to date by the schema upgrade, encrypted with the local database password.
#include <QString>

namespace foundation {

inline constexpr const char* kTemplateFileName = "SMSData.dat";

// The shipped template beside the executable.
QString TemplateDatabasePath();

// Makes a template at path (which must not exist yet): the base tables, then the schema
// upgrade, all under the password. Written to a temporary name and renamed when complete.
bool CreateTemplateDatabase(const QString& path, const QString& password);

}  // namespace foundation
