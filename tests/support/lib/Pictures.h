#pragma once
// Test pictures made by ImageMagick's convert and gifsicle (installed by scripts/setup), in
// the test's data folder.
#include <QByteArray>
#include <QStringList>

namespace testpictures {

// Runs convert with the arguments, the last being the output's name (in the data folder);
// returns the output's bytes (empty when the tool failed).
QByteArray Convert(const QStringList& args);
// Runs gifsicle with the arguments (file names in the data folder), writing to stdout;
// returns what it wrote.
QByteArray Gifsicle(const QStringList& args);
// A solid-colour picture of the size, written as `name` in the data folder.
QByteArray Solid(const QString& colour, int width, int height, const QString& name);

}  // namespace testpictures
