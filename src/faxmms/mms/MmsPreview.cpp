/*
 * Turns one frame into files on disk plus an HTML page that refers to them. BuildFramePage empties
 * the media folder, writes each filled slot through WriteMediaFile and adds an element or a path
 * to the result only for what was written. The files must stay in place while the page is shown,
 * and since the folder is shared, building the next page with media removes them.
 */
#include "faxmms/mms/MmsPreview.h"

#include "platform/DataFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace faxmms {

namespace {

// A short write counts as failure, but the partial file stays in the folder until that is next
// emptied.
bool WriteMediaFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    platform::MakePrivateFile(path);
    return ok;
}

}  // namespace

QString MmsMediaFolder()
{
    return platform::AppFolder() + QStringLiteral("/mms");
}

bool EmptyMediaFolder(const QString& folder)
{
    const QFileInfo self(folder);
    // The link check comes first because exists() follows links. Once a link is removed, the next
    // step finds nothing there and creates a real folder.
    if (self.isSymLink() && !QFile::remove(folder))
        return false;
    if (!QFileInfo::exists(folder) && !platform::MakePrivateFolder(folder))
        return false;
    bool ok = true;
    QDir dir(folder);
    // Hidden and System bring in dot files and, on Unix, broken links, which the listing would
    // otherwise leave out.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Each removal stands before "&& ok", so one that fails does not stop the rest from being
    // tried. The result is true only if all of them worked.
    for (const QFileInfo& e : entries) {
        // isDir() is also true for a link to a folder, hence the second test: such a link is
        // deleted as a file and its target is left alone.
        if (e.isDir() && !e.isSymLink())
            ok = QDir(e.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(e.filePath()) && ok;
    }
    return ok;
}

// A blank frame gets a fixed notice and leaves the folder as it is, so files of the frame shown
// before may still be there.
FramePage BuildFramePage(const MmsFrame& frame, const QString& folder, const QByteArray& musicPng)
{
    FramePage page;
    QString body;
    QString style;
    if (frame.IsBlank()) {
        body = QStringLiteral("<p align=\"left\"><H3><br>本帧空白，请点击右边按扭添加相关素材！<br></H3></p>");
    } else {
        EmptyMediaFolder(folder);
        const MmsMediaSlot& picture = frame.Record.Slots[SLOT_PICTURE];
        if (picture.Size > 0) {
            // MediaFileName returns a name without separators, so the file lands directly in the
            // folder.
            const QString path = folder + u'/' + MediaFileName(frame.FileName(SLOT_PICTURE), SLOT_PICTURE);
            if (WriteMediaFile(path, frame.Media[SLOT_PICTURE])) {
                page.picture = path;
                const QString src = path.toHtmlEscaped();
                if (path.contains(QLatin1String("mp4")) || path.contains(QLatin1String("3gp")))
                    body += QStringLiteral("<p align=\"center\"><img src=\"%1\" width=\"100\" height=\"100\" "
                                           "align=\"middle\"></img></p>")
                                .arg(src);
                else
                    body += QStringLiteral("<p align=\"center\"><img src=\"%1\" width=\"200\" align=\"middle\"></img></p>")
                                .arg(src);
            }
        }
        const MmsMediaSlot& sound = frame.Record.Slots[SLOT_SOUND];
        if (sound.Size > 0) {
            const QString path = folder + u'/' + MediaFileName(frame.FileName(SLOT_SOUND), SLOT_SOUND);
            if (WriteMediaFile(path, frame.Media[SLOT_SOUND]))
                page.soundFile = path;
            const QString music = folder + QStringLiteral("/Music.png");
            // The corner picture marks a frame that has sound. It depends on the slot's size, not
            // on whether the sound file could be written.
            if (!musicPng.isEmpty() && WriteMediaFile(music, musicPng)) {
                page.musicPng = music;
                style = QStringLiteral("background-attachment: fixed;background-image:url('%1');background-position: "
                                       "right bottom;background-repeat: no-repeat;")
                            .arg(music.toHtmlEscaped());
            }
        }
        if (frame.Record.Slots[SLOT_TEXT].Size > 0)
            body += QStringLiteral("<pre style=\"word-break: break-all; word-wrap:break-word;\">") + frame.Text()
                    + QStringLiteral("</pre>");
    }
    // The first literal leaves the body's style attribute open and the one after `style` closes
    // it, so `style` must hold no double quote; the escaping of the path takes care of that.
    page.html = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=utf-8\" /><title>Ostrel彩信编辑</title></head><body  scroll='no' "
                               "leftmargin='1'  topmargin='0'  style=\"border-width=0; border-style:none;")
                + style + QStringLiteral("\" > ") + body + QStringLiteral("</body></html>");
    return page;
}

}  // namespace faxmms
