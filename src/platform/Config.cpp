/*
 * Looks a setting up first among the values set for this process, then in the ini file in the data
 * folder. One mutex guards the override table.
 */
#include "platform/Config.h"

#include "platform/DataFolder.h"

#include <QHash>
#include <QFile>
#include <QSettings>

#include <mutex>

namespace platform::Config {
namespace {
std::mutex g_mutex;
QHash<QString, QVariant> g_overrides;
}  // namespace

QVariant Value(const QString& key, const QVariant& defaultValue)
{
    {
        // Held for the lookup alone, not the file read; an override counts even when it holds an
        // invalid QVariant.
        std::lock_guard lock(g_mutex);
        auto it = g_overrides.constFind(key);
        if (it != g_overrides.cend())
            return *it;
    }
    const QString file = AppFolder() + QStringLiteral("/Pravlen.ini");
    if (!QFile::exists(file))
        return defaultValue;
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

void Set(const QString& key, const QVariant& value)
{
    std::lock_guard lock(g_mutex);
    g_overrides.insert(key, value);
}

void ClearOverrides()
{
    std::lock_guard lock(g_mutex);
    g_overrides.clear();
}

}  // namespace platform::Config
