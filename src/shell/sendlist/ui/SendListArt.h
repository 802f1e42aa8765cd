#pragma once
// The send list's pictures, drawn in code: a round badge with a short mark for each button.
#include <QIcon>

namespace sendlistart {

enum Art {
    SmallIcon,
    SendArt,
    StopArt,
    ResendArt,
    NewArt,
    SaveArt,
    PhrasesArt,
    NameArt,
    NickNameArt,
    MemoArt,
    BlinkArt,
    BusArt,
    RowArt,
    RowSentArt,
};

QIcon Icon(Art art);

}  // namespace sendlistart
