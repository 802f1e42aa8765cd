#pragma once
// Saves a picture of a widget as the user would see it, into the folder named by
// PRAVLEN_SHOT_DIR; nothing is saved when it is not set.
#include <QDir>
#include <QString>
#include <QWidget>

namespace testui {

inline void Shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

}  // namespace testui
