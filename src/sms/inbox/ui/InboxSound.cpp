#include "sms/inbox/ui/InboxSound.h"

#include <QFileInfo>
#include <QUrl>

#ifdef PRAVLEN_HAVE_MULTIMEDIA
#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#endif

namespace inbox {

namespace {

SoundPlayer& Player()
{
    static SoundPlayer player;
    return player;
}

void DefaultPlay(const QString& path)
{
#ifdef PRAVLEN_HAVE_MULTIMEDIA
    // One effect at a time; a new message restarts it with the file as it is now.
    static QPointer<QSoundEffect> effect;
    if (!effect)
        effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
#else
    Q_UNUSED(path);
#endif
}

}  // namespace

void SetSoundPlayer(SoundPlayer player)
{
    Player() = std::move(player);
}

void PlaySoundFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    if (Player())
        Player()(path);
    else
        DefaultPlay(path);
}

}  // namespace inbox
