#pragma once
// Plays the new-message sound: a wave file by name, asynchronously. A missing file plays
// nothing (no default sound). Tests put a recorder in place of the player.
#include <QString>

#include <functional>

namespace inbox {

using SoundPlayer = std::function<void(const QString& path)>;

// Replaces the player; an empty one restores the default.
void SetSoundPlayer(SoundPlayer player);
// Hands the file to the player when it exists.
void PlaySoundFile(const QString& path);

}  // namespace inbox
