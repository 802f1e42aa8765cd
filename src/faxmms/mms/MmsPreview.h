#pragma once
// The preview page of one MMS frame: its media written into the media folder "mms" of the
// data folder (emptied first) and an HTML page that shows them.
#include "faxmms/mms/MmsFile.h"

#include <QString>

namespace faxmms {

// <data folder>/mms
QString MmsMediaFolder();

// Creates the folder when missing and deletes every file in it and in its subfolders. A
// symbolic link is removed, never followed, so nothing outside the folder is touched.
bool EmptyMediaFolder(const QString& folder);

struct FramePage {
    QString html;        // the whole page
    QString picture;     // full path of the written picture or clip, "" when none
    QString soundFile;   // full path of the written sound, "" when none
    QString musicPng;    // full path of the corner picture, "" when not written
};

// Builds the page of `frame`. A frame with media empties `folder` and writes each slot under
// MediaFileName; `musicPng` is the corner picture's PNG bytes. A file that cannot be written
// leaves its element out.
FramePage BuildFramePage(const MmsFrame& frame, const QString& folder, const QByteArray& musicPng);

}  // namespace faxmms
