// The small controls of the dialogs: the resizer's anchors, the fitted picture, the bitmap
// button's frame and capture, the rich edit's menu and pictures, the coloured edit.
#include "foundation/ui/controls/CDlgItemResizer.h"
#include "foundation/ui/controls/CEditEx.h"
#include "foundation/ui/controls/CPictureCtrl.h"
#include "foundation/ui/controls/CRichEditEx.h"
#include "foundation/ui/controls/VeskButton.h"
#include "platform/ControlId.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

using R = CDlgItemResizer;

// Sends the move straight to the widget, so its effect is there on return and the position may lie
// outside it, as with (-5, 5). The held buttons are stated apart from the causing button, which a
// move does not have.
void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

QRgb Px(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

bool Enabled(QMenu* menu, int id)
{
    for (QAction* a : menu->actions())
        if (platform::GetControlId(a) == id)
            return a->isEnabled();
    // A missing item fails the test by itself. The false returned here would otherwise pass for a
    // disabled item in the rows that expect one.
    ADD_FAILURE() << "no item " << id;
    return false;
}

}  // namespace

TEST(DialogResizer, ControlsFollowTheirAnchors)
{
    // The dialog grows from 200 x 100 to 260 x 130; each control starts at (20, 10, 50, 20).
    const struct {
        // The dialog grows by 60 and 30. RIGHT alone adds 60 to the left edge, 20 to 80; with LEFT
        // it goes into the width, 50 to 110. BOTTOM works the same on the vertical: alone, y goes
        // from 10 to 40; with TOP, the height goes from 20 to 50.
        uint32_t flags;
        QRect expected;
    } cases[] = {
        {R::ANCHOR_LEFT | R::ANCHOR_TOP, {20, 10, 50, 20}},
        {R::ANCHOR_LEFT | R::ANCHOR_RIGHT, {20, 10, 110, 20}},                    // stretches
        {R::ANCHOR_RIGHT, {80, 10, 50, 20}},                                      // moves, keeps its width
        {R::ANCHOR_TOP | R::ANCHOR_BOTTOM | R::ANCHOR_RIGHT, {80, 10, 50, 50}},
        {R::ANCHOR_BOTTOM, {20, 40, 50, 20}},
        {R::ANCHOR_HIDE_OUTSIDE, {20, 10, 50, 20}},                               // no edge: stays
    };
    QWidget dialog;
    dialog.resize(200, 100);
    CDlgItemResizer resizer;
    std::vector<QWidget*> controls;
    for (const auto& c : cases) {
        auto* w = new QWidget(&dialog);
        w->setGeometry(20, 10, 50, 20);
        // Added while the dialog still has its first size, which is the size the later growth is
        // measured from.
        resizer.Add(w, c.flags);
        controls.push_back(w);
    }
    auto* unregistered = new QWidget(&dialog);
    unregistered->setGeometry(20, 10, 50, 20);
    resizer.Add(unregistered, 0);

    dialog.resize(260, 130);
    resizer.Resize(&dialog);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(controls[i]->geometry(), cases[i].expected) << "flags " << cases[i].flags;
    EXPECT_EQ(unregistered->geometry(), QRect(20, 10, 50, 20));

    // Back to the first size: every control at its first place.
    dialog.resize(200, 100);
    resizer.Resize(&dialog);
    for (QWidget* w : controls)
        EXPECT_EQ(w->geometry(), QRect(20, 10, 50, 20));
}

TEST(DialogResizer, HideOutsideAndMinimised)
{
    QWidget dialog;
    dialog.resize(200, 100);
    auto* w = new QWidget(&dialog);
    w->setGeometry(150, 10, 40, 20);
    CDlgItemResizer resizer;
    resizer.Add(w, R::ANCHOR_LEFT | R::ANCHOR_HIDE_OUTSIDE);
    dialog.resize(180, 100);   // the control would reach past the right edge
    resizer.Resize(&dialog);
    // The control's right edge is at 150 + 40 = 190: outside at width 180, inside again at 220.
    // isHidden is asked and not isVisible, since the dialog is never shown and its children would
    // count as invisible either way.
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->geometry(), QRect(150, 10, 40, 20));
    dialog.resize(220, 100);
    resizer.Resize(&dialog);
    EXPECT_FALSE(w->isHidden());

    auto* right = new QWidget(&dialog);
    right->setGeometry(100, 10, 40, 20);
    // A separate resizer, filled while the dialog is 220 wide, so the growth to 400 is 180 and the
    // control ends at 100 + 180 = 280.
    CDlgItemResizer second;
    second.Add(right, R::ANCHOR_RIGHT);
    dialog.setWindowState(Qt::WindowMinimized);
    dialog.resize(400, 100);
    second.Resize(&dialog);
    EXPECT_EQ(right->geometry(), QRect(100, 10, 40, 20));   // nothing while minimised
    dialog.setWindowState(Qt::WindowNoState);
    // The resize made while minimised is not lost: the next Resize in the normal state works from
    // the dialog's current width.
    second.Resize(&dialog);
    EXPECT_EQ(right->geometry(), QRect(280, 10, 40, 20));
}

TEST(PictureControl, ImagesFitCentredWithTheirProportions)
{
    // The smaller of the two scales wins and halves are cut off. For 50 x 200 in 100 x 50 the
    // scale is 50/200, the width 12.5 becomes 12 and the left margin is (100 - 12) / 2 = 44.
    const struct {
        QSize image;
        QRect expected;
    } cases[] = {
        {{200, 50}, {0, 12, 100, 25}},    // wide: fills the width
        {{50, 200}, {44, 0, 12, 50}},     // tall: fills the height
        {{10, 10}, {25, 0, 50, 50}},      // small: enlarged
        {{100, 50}, {0, 0, 100, 50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPictureCtrl::FitRect({100, 50}, c.image), c.expected) << c.image.width() << "x" << c.image.height();

    CPictureCtrl control;
    control.resize(100, 50);
    EXPECT_FALSE(control.LoadFromResource(99999));
    EXPECT_FALSE(control.HasImage());
    QImage red(200, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    control.SetImage(red);
    const QImage shown = control.grab().toImage();
    EXPECT_EQ(Px(shown, 50, 25), 0xFF0000u);
    EXPECT_NE(Px(shown, 50, 3), 0xFF0000u);   // above the picture
}

TEST(BitmapButton, FramePixelsOnHoverAndPress)
{
    VeskButton button;
    button.resize(32, 32);
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    button.SetBitmap(blue);
    EXPECT_FALSE(button.SetHoverBorder(true));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QImage shown = button.grab().toImage();
    EXPECT_EQ(Px(shown, 0, 0), 0x0000FFu);   // the bitmap stretched over the whole button
    EXPECT_EQ(Px(shown, 31, 31), 0x0000FFu);

    Move(&button, {10, 10});
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_TRUE(button.HasCapture());
    const QRgb white = 0xFFFFFF, grey = 0x808080, face = 0x0000FF;
    // The raised frame is white on the top and left and grey on the right and bottom; pressing
    // swaps the two. The top and left lines stop at pixel 30, since column 31 and row 31 belong to
    // the other pair, and the corner (31,31) is left out and shows the bitmap.
    const struct {
        int x, y;
        QRgb raised, sunken;
    } pixels[] = {
        {0, 0, white, grey},   {30, 0, white, grey},  {0, 30, white, grey},
        {31, 0, grey, white},  {31, 30, grey, white}, {0, 31, grey, white}, {30, 31, grey, white},
        {31, 31, face, face},  {15, 15, face, face},
    };
    shown = button.grab().toImage();
    for (const auto& p : pixels)
        EXPECT_EQ(Px(shown, p.x, p.y), p.raised) << p.x << "," << p.y;
    QTest::mousePress(&button, Qt::LeftButton, {}, {10, 10});
    shown = button.grab().toImage();
    for (const auto& p : pixels)
        EXPECT_EQ(Px(shown, p.x, p.y), p.sunken) << p.x << "," << p.y;

    // Sliding off with the button held keeps the capture until the release.
    Move(&button, {50, 50}, Qt::LeftButton);
    EXPECT_FALSE(button.IsMouseOver());
    // The mouse is off the button, but the press began on it, so the capture must outlast the move
    // for the release at (50,50) to be taken as this button's.
    EXPECT_TRUE(button.HasCapture());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, {50, 50});
    EXPECT_FALSE(button.HasCapture());
    EXPECT_EQ(Px(button.grab().toImage(), 0, 0), face);

    // In and out without a button: the capture goes with the mouse.
    Move(&button, {5, 5});
    EXPECT_TRUE(button.HasCapture());
    Move(&button, {-5, 5});
    EXPECT_FALSE(button.HasCapture());
    EXPECT_FALSE(button.IsMouseOver());
}

TEST(BitmapButton, TooltipChangesOnlyWhenActivated)
{
    VeskButton button;
    EXPECT_TRUE(button.SetTooltipText(QStringLiteral("立即发送")));
    // The text is stored but not shown until ActivateTooltip; a later text waits in the same way
    // for the next activation.
    EXPECT_TRUE(button.toolTip().isEmpty());
    button.ActivateTooltip(true);
    EXPECT_EQ(button.toolTip(), QStringLiteral("立即发送"));
    button.SetTooltipText(QStringLiteral("停止发送"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("立即发送"));
    // An empty text is refused and leaves the stored one alone, which the next activation then
    // shows.
    EXPECT_FALSE(button.SetTooltipText(QString()));
    button.ActivateTooltip(true);
    EXPECT_EQ(button.toolTip(), QStringLiteral("停止发送"));
    // A missing bitmap leaves a plain light-grey square.
    button.resize(16, 16);
    button.SetBitmap(99999);
    EXPECT_FALSE(button.HasBitmap());
    EXPECT_EQ(Px(button.grab().toImage(), 8, 8), 0xC0C0C0u);
}

TEST(RichEdit, MenuFollowsSelectionUndoAndClipboard)
{
    CRichEditEx edit;
    edit.setPlainText(QStringLiteral("hello world"));
    // The clipboard is shared by the whole application, so it is emptied first; a leftover text
    // would enable Paste in the first menu.
    QApplication::clipboard()->clear();

    // The caller owns the menu. Its items are enabled from the state at the time of building, so a
    // new menu is built after a change before it is checked.
    std::unique_ptr<QMenu> menu(edit.BuildContextMenu());
    const struct {
        int id;
        bool withoutSelection;
    } items[] = {{CRichEditEx::ID_UNDO, false}, {CRichEditEx::ID_CUT, false}, {CRichEditEx::ID_COPY, false},
                 {CRichEditEx::ID_PASTE, false}, {CRichEditEx::ID_CLEAR, false}, {CRichEditEx::ID_SELECT_ALL, true}};
    for (const auto& item : items)
        EXPECT_EQ(Enabled(menu.get(), item.id), item.withoutSelection) << item.id;

    QApplication::clipboard()->setText(QStringLiteral("x"));
    edit.OnCommand(CRichEditEx::ID_SELECT_ALL);
    menu.reset(edit.BuildContextMenu());
    for (int id : {CRichEditEx::ID_CUT, CRichEditEx::ID_COPY, CRichEditEx::ID_CLEAR, CRichEditEx::ID_PASTE})
        EXPECT_TRUE(Enabled(menu.get(), id)) << id;

    // Select all, clear: empty; undo brings the text back.
    edit.OnCommand(CRichEditEx::ID_CLEAR);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
    menu.reset(edit.BuildContextMenu());
    EXPECT_TRUE(Enabled(menu.get(), CRichEditEx::ID_UNDO));
    edit.OnCommand(CRichEditEx::ID_UNDO);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("hello world"));
}

TEST(RichEdit, ColourIndentAndPicturesApplyToWhatFollows)
{
    CRichEditEx edit;
    edit.moveCursor(QTextCursor::End);
    edit.SetTextColor(Qt::blue);
    edit.insertPlainText(QStringLiteral("张伟 09:30"));
    edit.insertPlainText(QStringLiteral("\n"));
    edit.SetTextColor(Qt::black);
    // Comes after the line break, because the indent applies to the current paragraph: the first
    // one keeps a left margin of 0.
    edit.SetStartIndent(200);
    edit.insertPlainText(QStringLiteral("你好"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    edit.InsertBitmap(picture);
    edit.insertPlainText(QStringLiteral("!"));

    EXPECT_EQ(edit.toPlainText(), QStringLiteral("张伟 09:30\n你好") + QChar(QChar::ObjectReplacementCharacter) + QLatin1Char('!'));
    QTextCursor c(edit.document());
    // charFormat() gives the format of the character before the cursor. The first line is 8
    // characters and a break, so the Chinese text of the second sits at 9 and 10 and the picture
    // at 11: position 11 reads the last Chinese character, position 12 the picture.
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(c.blockFormat().leftMargin(), 0.0);
    c.setPosition(11);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::black));
    EXPECT_GT(c.blockFormat().leftMargin(), 0.0);
    c.setPosition(12);
    EXPECT_TRUE(c.charFormat().isImageFormat());
}

TEST(ColouredEdit, ColoursReturnWhatTheyReplaced)
{
    CEditEx edit;
    const QColor before = edit.TextColor();
    EXPECT_EQ(edit.SetTextColor(Qt::red), before);
    EXPECT_EQ(edit.SetTextColor(Qt::blue), QColor(Qt::red));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::blue));
    edit.SetTextFont(24, 700, 0, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(edit.font().pixelSize(), 24);
    EXPECT_EQ(edit.font().weight(), QFont::Bold);

    struct DigitsOnly : CEditEx::CharFilter {
        bool Accepts(char32_t ch) const override { return ch >= U'0' && ch <= U'9'; }
    };
    edit.SetCharFilter(std::make_unique<DigitsOnly>());
    // The typed characters pass the filter one at a time; a and b are dropped and the digits
    // around them stay.
    QTest::keyClicks(&edit, QStringLiteral("1a2b3"));
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
}
