/*
 * Edits an MMS frame by frame beside its recipient list, and previews it as a page with sound or
 * as a slideshow. Edits go into the current frame of m_mms, after which the size label and preview
 * are refreshed; ShowFrameControls carries the frame's values back into the controls under
 * m_filling, so that this does not count as an edit. ShowFramePreview drops the old player before
 * it starts the new frame's sound. Player events return through OnMessage and ticks through
 * OnTimer, and either can move a slideshow on by OnNextFrame.
 */
#include "faxmms/mms/ui/DLG_SendMms.h"

#include "faxmms/mms/MmsPreview.h"
#include "foundation/database/KeptResults.h"
#include "faxmms/mms/ui/CMmsHtmlCtrl.h"
#include "faxmms/mms/ui/DLG_SendMms_Input.h"
#include "faxmms/mms/ui/MmsArt.h"
#include "foundation/TextHelpers.h"
#include "foundation/ui/controls/CPictureCtrl.h"
#include "foundation/ui/controls/VeskButton.h"
#include "platform/FileSync.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "shell/login/Rights.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/MenuCommand.h"
#include "shell/ui/CMainFrame.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "transfer/export/ExportText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QTimeEdit>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <cmath>

using faxmms::MmsFrame;
using platform::Prompts;

namespace {

const QString kErrorCaption = QStringLiteral("错误");
const QString kPictureLink = QStringLiteral("插入图片/视频");
const QString kSoundLink = QStringLiteral("点击插入声音");
const QString kMmsFilter = QStringLiteral("彩信文件 (*.mms)|*.mms|所有文件 (*.*)|*.*;||");

void Refuse(QWidget* parent, const QString& text)
{
    Prompts::MessageBox(parent, text, kErrorCaption, platform::MB_ICONWARNING);
}

// The leading integer of a text as a C conversion reads it: blanks, a sign, digits; 0 when
// there are none.
int LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Capping at INT32_MAX on each step keeps the 64-bit product from overflowing, however many
    // digits follow. "15秒" stops at the first non-digit and gives 15; "默认" gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), INT32_MAX);
    return int(negative ? -value : value);
}

// Minutes and seconds of a time, rounded to the nearest second.
QString MinutesSeconds(double seconds)
{
    // 65.6 becomes 66 and shows as "1:6", without leading zeros. Minutes wrap at 60, so a full
    // hour shows as "0:0".
    const int whole = int(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60 % 60).arg(whole % 60);
}

// A link text: blue, the hand cursor, clicks reported to the dialog.
class CLinkLabel : public QLabel {
public:
    CLinkLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        setPalette(p);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release must still lie on the label: dragging off it before letting go cancels the
        // click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled())
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

DLG_SendMms::DLG_SendMms(QWidget* owner)
    : MediaSendList(owner, IDD, faxmms::MediaKind::Mms, TIMER_RESEND)
{
    m_scale = ScaleFactor(logicalDpiX());
    InitControls();
    resize(int(880 * m_scale), int(540 * m_scale));
    PlaceControls();
    ShowFramePreview();
    ShowFrameControls();
    m_frames->setCurrentIndex(m_mms.Current());
    m_slider->setRange(0, 100);
    m_slider->setValue(0);
    // Until this is set, ClearMms resets the data and leaves the controls alone.
    m_initialised = true;
    hide();
}

DLG_SendMms::~DLG_SendMms()
{
    StopStatusThread();
    m_timers->KillAll();
    // Has to run here: it still uses the timers and the slider, which go with the base class and
    // the child widgets.
    ReleasePlayer();
}

double DLG_SendMms::ScaleFactor(double logicalDpi)
{
    // 120 dpi gives 1.25. A factor outside 0.2 to 3 is taken as a bad reading and replaced by 1.0,
    // so 384 dpi (4.0) is laid out unscaled.
    const double s = logicalDpi / 96.0;
    return s < 0.2 || s > 3 ? 1.0 : s;
}

qint64 DLG_SendMms::MaxMmsBytes() const
{
    const CMainFrame* frame = Frame();
    // Without a main frame the maximum is 0, and then a single byte of media is already too much.
    return frame ? qint64(faxmms::MaxMmsKb(frame->m_loginExt)) * 1024 : 0;
}

void DLG_SendMms::InitControls()
{
    auto id = [](auto* w, int n) {
        platform::SetControlId(w, n);
        return w;
    };
    const struct {
        int id;
        QStyle::StandardPixmap icon;
        const char16_t* tip;
    } tools[] = {
        {IDC_OPEN_FILE, QStyle::SP_DialogOpenButton, u"打开已编辑好的彩信文件"},
        {IDC_SAVE_FILE, QStyle::SP_DialogSaveButton, u"将彩信保存为独立文件"},
    };
    for (const auto& t : tools) {
        auto* b = id(new QPushButton(this), t.id);
        b->setIcon(style()->standardIcon(t.icon));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(QString::fromUtf16(t.tip));
        b->setAutoDefault(false);
        // The id is copied into the lambda because `tools` is gone once InitControls returns.
        connect(b, &QPushButton::clicked, this, [this, n = t.id] {
            if (n == IDC_OPEN_FILE)
                OnOpenMmsFile();
            else
                OnSaveMmsFile();
        });
    }

    m_fieldsGroup = id(new QGroupBox(this), IDC_FIELDS_GROUP);
    auto* titleLabel = new QLabel(QStringLiteral("标题"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_title = id(new QLineEdit(this), IDC_TITLE);
    platform::LimitText(m_title, faxmms::kMmsTitleChars);
    connect(m_title, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    m_size = id(new QLabel(QStringLiteral("1帧，0k"), this), IDC_SIZE);
    m_mmsId = id(new QLabel(QStringLiteral("MMS ID:"), this), IDC_MMS_ID);
    for (auto [label, colour] : {std::pair{m_size, QColor(Qt::red)}, std::pair{m_mmsId, QColor(Qt::blue)}}) {
        label->setAlignment(Qt::AlignCenter);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }

    m_phone = id(new CPictureCtrl(this), IDC_PHONE);
    m_phone->SetImage(faxmms::mmsart::Bitmap(faxmms::mmsart::PHONE));
    m_preview = id(new CMmsHtmlCtrl(this), IDC_PREVIEW);
    // The preview and the telephone picture are siblings that overlap, so the preview must be on
    // top to be seen.
    m_preview->raise();

    const struct {
        VeskButton** button;
        int id;
        int art;
        const char16_t* tip;
    } pictureButtons[] = {
        {&m_previous, IDC_PREVIOUS, faxmms::mmsart::PREVIOUS, u"前一帧"},
        {&m_play, IDC_SLIDESHOW, faxmms::mmsart::PLAY, u"播放彩信"},
        {&m_next, IDC_NEXT, faxmms::mmsart::NEXT, u"后一帧"},
    };
    for (const auto& b : pictureButtons) {
        auto* button = id(new VeskButton(this), b.id);
        button->SetBitmap(faxmms::mmsart::Bitmap(b.art));
        button->SetTooltipText(QString::fromUtf16(b.tip));
        button->ActivateTooltip(true);
        button->setAutoDefault(false);
        button->raise();
        *b.button = button;
    }
    connect(m_previous, &QPushButton::clicked, this, &DLG_SendMms::OnPreviousFrame);
    connect(m_play, &QPushButton::clicked, this, &DLG_SendMms::OnSlideshow);
    connect(m_next, &QPushButton::clicked, this, &DLG_SendMms::OnNextFrame);

    auto group = [this](const QString& title, const char* name) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QLatin1String(name));
        // The group boxes are siblings of the controls they frame, not their parents; left on top
        // they would cover them and take their clicks.
        g->lower();
        return g;
    };
    group(QStringLiteral("彩信帧"), "framesGroup");
    group(QStringLiteral("显示时间"), "secondsGroup");
    group(QStringLiteral("图片/视频"), "pictureGroup");
    group(QStringLiteral("声音"), "soundGroup");
    group(QStringLiteral("文字"), "textGroup");
    // Lowered after the inner boxes and so placed behind them, since it surrounds them.
    m_fieldsGroup->lower();

    m_frames = id(new QComboBox(this), IDC_FRAMES);
    m_frames->addItem(QStringLiteral("第一帧"));
    // activated comes from the user's choice and not from setCurrentIndex, so the refreshes that
    // set the index do not come back into OnSelectFrame.
    connect(m_frames, &QComboBox::activated, this, &DLG_SendMms::OnSelectFrame);
    auto* menuButton = id(new QPushButton(QStringLiteral("-->"), this), IDC_FRAME_MENU);
    connect(menuButton, &QPushButton::clicked, this, [this, menuButton] {
        // The builder gives the menu this dialog as parent; deleting it here after the run keeps
        // used menus from piling up until the dialog goes.
        std::unique_ptr<QMenu> menu(BuildFrameMenu());
        platform::RunMenu(*menu, menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    const struct {
        int id;
        const char16_t* text;
        int command;
    } frameButtons[] = {
        {IDC_ADD, u"添加", ID_INSERT_AFTER},
        {IDC_DELETE, u"删除", ID_DELETE_FRAME},
        {IDC_CLEAR, u"清空", IDC_CLEAR},
    };
    for (const auto& b : frameButtons) {
        auto* button = id(new QPushButton(QString::fromUtf16(b.text), this), b.id);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, c = b.command] { OnCommand(c); });
    }
    menuButton->setAutoDefault(false);

    auto* secondsLabel = new QLabel(QStringLiteral("时间"), this);
    secondsLabel->setObjectName(QStringLiteral("secondsLabel"));
    m_seconds = id(new QComboBox(this), IDC_SECONDS);
    m_seconds->setEditable(true);
    for (const char16_t* item : {u"默认", u"3秒", u"5秒", u"8秒", u"10秒", u"15秒", u"20秒", u"30秒", u"40秒", u"50秒", u"60秒"})
        m_seconds->addItem(QString::fromUtf16(item));
    // A picked item is read by the tick 10 ms later, when the combo has finished putting its text
    // into the edit line. Typed text is taken at once by the connection below.
    connect(m_seconds, &QComboBox::activated, this, [this] { m_timers->SetTimer(TIMER_SECONDS, 10); });
    connect(m_seconds, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // ShowFrameControls writes this text too, and must not have it stored back into the frame.
        if (!m_filling)
            SetSeconds(text);
    });

    auto popup = [this](QLabel* link, QMenu* (DLG_SendMms::*build)()) {
        std::unique_ptr<QMenu> menu((this->*build)());
        platform::RunMenu(*menu, link->mapToGlobal(QPoint(0, link->height())));
    };
    // The label outlives this method, so its click handler keeps a copy of `popup`. m_pictureLink
    // is read through this at click time, when it has long been assigned.
    m_pictureLink = id(new CLinkLabel(kPictureLink, [this, popup] { popup(m_pictureLink, &DLG_SendMms::BuildPictureMenu); }, this),
                       IDC_PICTURE);
    m_soundLink = id(new CLinkLabel(kSoundLink, [this, popup] { popup(m_soundLink, &DLG_SendMms::BuildSoundMenu); }, this),
                     IDC_SOUND);
    m_textLink = id(new CLinkLabel(QStringLiteral("点击编辑文字"), [this] { OnEditText(); }, this), IDC_TEXT);

    m_soundButton = id(new QPushButton(QStringLiteral("->"), this), IDC_SOUND_BUTTON);
    m_soundButton->setAutoDefault(false);
    connect(m_soundButton, &QPushButton::clicked, this, &DLG_SendMms::OnSoundButton);
    m_soundTime = id(new QLabel(QStringLiteral("00:00 00:00"), this), IDC_SOUND_TIME);
    m_soundTime->setAlignment(Qt::AlignCenter);
    m_slider = id(new QSlider(Qt::Horizontal, this), IDC_SLIDER);
    connect(m_slider, &QSlider::sliderMoved, this, &DLG_SendMms::OnSlider);
    // Nothing can be played yet; StartSoundAndTiming turns these on when a frame has a sound.
    for (QWidget* w : std::initializer_list<QWidget*>{m_soundButton, m_soundTime, m_slider})
        w->setEnabled(false);

    InitRecipientControls();
    OnRecipientsSetup();
}

void DLG_SendMms::PlaceControls()
{
    const double s = m_scale;
    // Positions are written in 96 dpi units and scaled here: at 1.25, 34 becomes 42.5 and is
    // rounded to 43.
    auto px = [s](double v) { return int(std::lround(v * s)); };
    auto child = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    auto at = [&](QWidget* w, double x, double y, double wd, double ht) {
        if (w)
            w->setGeometry(px(x), px(y), px(wd), px(ht));
    };
    // The window size is taken back to unscaled units, because `at` multiplies by the scale again.
    const double h = height() / s;
    const double w = width() / s;
    at(platform::GetDlgItem<QWidget>(this, IDC_OPEN_FILE), 6, 4, 34, 34);
    at(platform::GetDlgItem<QWidget>(this, IDC_SAVE_FILE), 44, 4, 34, 34);
    const double groupTop = 42, groupBottom = h - 6;
    at(m_fieldsGroup, 4, groupTop, 424, groupBottom - groupTop);
    at(child("titleLabel"), 12, 54, 30, 22);
    at(m_title, 44, 54, 226, 22);
    at(m_size, 278, 54, 142, 22);

    // The telephone from control 1674's corner to the title box's right edge and the group's
    // bottom less 10; the preview inside it; the three buttons under the preview.
    const QRect phone(QPoint(px(12), px(82)), QPoint(m_title->geometry().right(), px(groupBottom - 10)));
    m_phone->setGeometry(phone);
    // The margins leave the picture's border, its top part and the strip at the bottom where the
    // three buttons lie.
    const QRect preview = phone.adjusted(px(1), px(31), -px(1), -px(28));
    m_preview->setGeometry(preview);
    const int centre = preview.center().x();
    // The buttons are 26 device pixels whatever the scale. Starting at -52, -13 and +26 from the
    // centre, they leave 13 pixels between neighbours.
    m_play->setGeometry(centre - 13, preview.bottom() + 3, 26, 26);
    m_previous->setGeometry(centre - 52, preview.bottom() + 3, 26, 26);
    m_next->setGeometry(centre + 26, preview.bottom() + 3, 26, 26);

    // `y` runs down the column of boxes, and from the frames box on each step is the box's height
    // plus 6: after the frames box of 84 it grows by 90, from 104 to 194. A box that changes
    // height needs its step changed too.
    double y = 80;
    at(m_mmsId, 278, y, 142, 20);
    y += 24;
    at(child("framesGroup"), 276, y, 146, 84);
    at(m_frames, 284, y + 20, 90, 24);
    at(platform::GetDlgItem<QWidget>(this, IDC_FRAME_MENU), 378, y + 20, 38, 24);
    at(platform::GetDlgItem<QWidget>(this, IDC_ADD), 284, y + 50, 42, 24);
    at(platform::GetDlgItem<QWidget>(this, IDC_DELETE), 328, y + 50, 42, 24);
    at(platform::GetDlgItem<QWidget>(this, IDC_CLEAR), 372, y + 50, 44, 24);
    y += 90;
    at(child("secondsGroup"), 276, y, 146, 54);
    at(child("secondsLabel"), 284, y + 22, 30, 22);
    at(m_seconds, 316, y + 22, 100, 24);
    y += 60;
    at(child("pictureGroup"), 276, y, 146, 50);
    at(m_pictureLink, 284, y + 22, 132, 20);
    y += 56;
    at(child("soundGroup"), 276, y, 146, 98);
    at(m_soundLink, 284, y + 22, 132, 20);
    at(m_soundButton, 284, y + 44, 30, 24);
    at(m_soundTime, 318, y + 44, 98, 24);
    at(m_slider, 284, y + 70, 132, 20);
    y += 104;
    at(child("textGroup"), 276, y, 146, 50);
    at(m_textLink, 284, y + 22, 132, 20);
    PlaceRecipientControls(w, groupTop, groupBottom);
}

void DLG_SendMms::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A resize may come before InitControls has made the telephone, and then there is nothing to
    // place.
    if (m_phone)
        PlaceControls();
}

void DLG_SendMms::closeEvent(QCloseEvent* e)
{
    // The list lives as long as the program: closing hides it, once the save question let it.
    e->ignore();
    if (QuerySaveList())
        hide();
}

platform::LRESULT DLG_SendMms::OnMessage(unsigned message, platform::WPARAM, platform::LPARAM)
{
    if (message != faxmms::WM_GRAPH_NOTIFY)
        return 0;
    int code = 0;
    // The player is tested on every round because handling an event can replace or drop it:
    // OnNextFrame releases the old one. A notice left over from an earlier player finds either no
    // player or the new one's queue.
    while (m_player && m_player->GetEvent(code)) {
        switch (code) {
        case faxmms::EC_COMPLETE: {
            // When the sound was playing, this call pauses and rewinds it, leaving it ready to be
            // played again.
            OnSoundButton();
            const int current = m_mms.Current();
            // In a slideshow a frame without a time of its own lasts as long as its sound, so the
            // end of the sound turns the page. A frame with seconds waits for TIMER_SLIDESHOW
            // instead.
            if (m_slideshow && current >= 0 && current < m_mms.FrameCount() && m_mms.Frame(current).Record.Seconds <= 0)
                OnNextFrame();
            break;
        }
        case faxmms::EC_USERABORT:
        case faxmms::EC_ERRORABORT:
            // Only a playing sound is stopped: pressing the button on an idle player would
            // start it again on the file that just failed.
            if (m_soundPlaying)
                OnSoundButton();
            break;
        default:
            break;
        }
    }
    return 0;
}

// ---- The MMS.

int DLG_SendMms::BuildMmsBlob(qint64& length)
{
    const QString title = m_title->text();
    if (title.isEmpty()) {
        Refuse(this, QStringLiteral("输入的彩信标题不能为空!"));
        m_title->setFocus();
        return 0;
    }
    const QString before = m_mms.Title();
    m_mms.SetTitle(title);
    // This calls RecomputeTotal, which has to happen before the total is compared with the
    // maximum.
    UpdateSizeLabel();
    if (m_mms.Header().TotalMedia > MaxMmsBytes()) {
        // A refused MMS gets its earlier title back, so a failed attempt leaves the content as it
        // was.
        m_mms.SetTitle(before);
        Refuse(this, QStringLiteral("所编辑的彩信超出最大限制容量，请缩减素材后重试!"));
        return 0;
    }
    // `length` is written on success alone. The blob stays in m_mms, from where OnSaveMmsFile
    // takes it.
    length = m_mms.BuildBlob().size();
    return 1;
}

void DLG_SendMms::ClearMms()
{
    // The slideshow and the sound are stopped while the frames they show still exist.
    // StopSlideshow also gives editing back.
    if (m_slideshow)
        StopSlideshow();
    if (m_soundPlaying)
        OnSoundButton();
    ReleasePlayer();
    m_mms.Clear();
    if (!m_initialised)
        return;
    ShowFrameControls();
    m_frames->setCurrentIndex(0);
    ShowFramePreview();
}

bool DLG_SendMms::ReadMmsBlob(QByteArrayView blob, std::optional<qint64> rowSize)
{
    ClearMms();
    const bool ok = m_mms.Read(blob, rowSize);
    if (!ok)
        ClearMms();
    return ok;
}

void DLG_SendMms::OnOpenMmsFile()
{
    const QString path = Prompts::GetOpenFileName(this, QStringLiteral("打开彩信文件"), {}, kMmsFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Refuse(this, QStringLiteral("打开彩信文件失败，%1").arg(path));
        return;
    }
    // Cleared once the file is open, so a file that cannot be opened leaves the current MMS
    // untouched.
    ClearMms();
    // The id belongs to the content uploaded before; with 0 the new content is not taken for it.
    m_fileId = 0;
    m_mmsId->setText(QStringLiteral("MMS ID:"));
    // A blob is at most a header, 20 frame records and the media they announce; a file far
    // beyond what any account may send is not read whole.
    const qint64 cap = qint64(sizeof(faxmms::MmsFileHeader)) + faxmms::kMmsMaxFrames * qint64(sizeof(faxmms::MmsFrameRecord))
                       + qint64(INT32_MAX);
    const QByteArray blob = file.size() > cap ? QByteArray() : file.readAll();
    ReadMmsBlob(blob);
    // Filling the title box marks nothing changed.
    const bool list = m_changed, content = m_contentChanged;
    m_title->setText(platform::WholeCharacters(m_mms.Title(), faxmms::kMmsTitleChars));
    SetChanged(list, content);
    m_mms.SetCurrent(0);
    ShowFrameControls();
    m_frames->setCurrentIndex(0);
    ShowFramePreview();
}

void DLG_SendMms::OnSaveMmsFile()
{
    qint64 length = 0;
    // The title and size are checked before a file name is asked for.
    if (!BuildMmsBlob(length))
        return;
    QString path = Prompts::GetSaveFileName(this, QStringLiteral("选择另存为彩信文件名"), QStringLiteral("*.mms"), kMmsFilter);
    if (path.isEmpty())
        return;
    path = transfer::WithDefaultExtension(path, QStringLiteral("mms"));
    // Written whole beside an older file of that name, which stays as it was on a failure.
    QString why;
    if (!platform::WriteWhole(path, m_mms.Blob(), &why))
        Refuse(this, QStringLiteral("创建彩信文件失败，%1\r\n错误原因：%2").arg(path, why));
}

// ---- Commands.

void DLG_SendMms::OnCommand(int id)
{
    switch (id) {
    case ID_INSERT_FIRST:
    case ID_APPEND:
    case ID_INSERT_BEFORE:
    case ID_INSERT_AFTER:
    case ID_DELETE_FRAME:
        FrameOperation(id);
        break;
    case IDC_CLEAR:
        ClearMms();
        break;
    // Insert and replace share one route: ChooseMedia sets the slot whether or not it held
    // something.
    case ID_PICTURE_INSERT:
    case ID_PICTURE_REPLACE:
        ChooseMedia(true);
        break;
    case ID_SOUND_INSERT:
    case ID_SOUND_REPLACE:
        ChooseMedia(false);
        break;
    case ID_PICTURE_DELETE:
        DeleteMedia(true);
        break;
    case ID_SOUND_DELETE:
        DeleteMedia(false);
        break;
    case IDC_TEXT:
        OnEditText();
        break;
    default:
        break;
    }
}

void DLG_SendMms::FrameOperation(int id)
{
    bool done = false;
    if (id == ID_DELETE_FRAME) {
        // One frame has to remain, so the last one can be emptied but not deleted.
        if (m_mms.FrameCount() <= 1) {
            Refuse(this, QStringLiteral("对不起，已是最后一帧，无法删除！"));
            return;
        }
        done = m_mms.DeleteCurrent();
    } else {
        if (m_mms.FrameCount() >= faxmms::kMmsMaxFrames) {
            Refuse(this, QStringLiteral("对不起，已达最大帧数，无法再添加新帧。"));
            return;
        }
        switch (id) {
        case ID_INSERT_FIRST:
            done = m_mms.InsertFirst();
            break;
        case ID_APPEND:
            done = m_mms.Append();
            break;
        case ID_INSERT_BEFORE:
            done = m_mms.InsertBeforeCurrent();
            break;
        // OnCommand passes five ids here, so this branch stands for ID_INSERT_AFTER, which the 添加
        // button sends as well.
        default:
            done = m_mms.InsertAfterCurrent();
            break;
        }
    }
    if (!done)
        return;
    // The frame list must be rebuilt before an index is chosen in it: after appending to 3 frames,
    // index 3 exists only once the list has 4 entries.
    ShowFrameControls();
    m_frames->setCurrentIndex(m_mms.Current());
    MarkChanged();
    ShowFramePreview();
}

void DLG_SendMms::ChooseMedia(bool picture)
{
    const int current = m_mms.Current();
    // The current index can lie outside the frames; OnSlideshow, for one, sets it to -1 before the
    // first frame.
    if (current < 0 || current >= m_mms.FrameCount())
        return;
    const QString path =
        picture ? Prompts::GetOpenFileName(this, QStringLiteral("打开需要发送的图片文件"), {},
                                           QStringLiteral("图片文件 (*.jpg,*.gif,*.png,*.mp4,*.3gp)|*.jpg;*.jpeg;*.png;*.gif;*.mp4;*.3gp||"))
                : Prompts::GetOpenFileName(this, QStringLiteral("打开需要发送的声音文件"), {},
                                           QStringLiteral("声音文件 (*.mid,*.midi,*.amr)|*.mid;*.midi;*.amr||"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Refuse(this, (picture ? QStringLiteral("无法打开图片文件!\r\n%1") : QStringLiteral("无法打开声音文件!\r\n%1")).arg(path));
        return;
    }
    const qint64 max = MaxMmsBytes();
    // Read one byte past the maximum at most, so that a file growing meanwhile is caught too.
    const QByteArray bytes = file.size() > max ? QByteArray() : file.read(max + 1);
    // With a maximum of 300 KB at most 307201 bytes are read, and getting that many proves the
    // file too long. The first test is needed as well, since a file found too long beforehand was
    // not read and `bytes` is empty.
    if (file.size() > max || bytes.size() > max) {
        Refuse(this, (picture ? QStringLiteral("图片文件超过彩信最大容量，无法做为彩信发送!\r\n%1")
                              : QStringLiteral("声音文件超过彩信最大容量，无法做为彩信发送!\r\n%1"))
                         .arg(path));
        return;
    }
    const QString name = FileNamePart(path);
    m_mms.Frame(current).SetSlot(picture ? faxmms::SLOT_PICTURE : faxmms::SLOT_SOUND, name, bytes);
    // An empty file keeps the prompt as link text, matching ShowFrameControls, which treats a slot
    // of size 0 as unfilled.
    SetLinkText(picture ? m_pictureLink : m_soundLink, bytes.isEmpty() ? (picture ? kPictureLink : kSoundLink) : name);
    MarkChanged();
    UpdateSizeLabel();
    ShowFramePreview();
}

void DLG_SendMms::DeleteMedia(bool picture)
{
    const int current = m_mms.Current();
    if (current < 0 || current >= m_mms.FrameCount())
        return;
    m_mms.Frame(current).ClearSlot(picture ? faxmms::SLOT_PICTURE : faxmms::SLOT_SOUND);
    SetLinkText(picture ? m_pictureLink : m_soundLink, picture ? kPictureLink : kSoundLink);
    MarkChanged();
    UpdateSizeLabel();
    // The preview is rebuilt from the frame, which also releases a player that may still hold the
    // deleted sound.
    ShowFramePreview();
}

void DLG_SendMms::OnEditText()
{
    const int current = m_mms.Current();
    // m_editing is off while a slideshow runs, so the text cannot change under it.
    if (!m_editing || current < 0 || current >= m_mms.FrameCount())
        return;
    DLG_SendMms_Input input(this);
    // The input dialog works on its own copy, and cancelling it leaves the frame as it was.
    input.SetText(m_mms.Frame(current).Text());
    if (platform::RunModal(input) != QDialog::Accepted)
        return;
    m_mms.Frame(current).SetText(input.Text());
    MarkChanged();
    UpdateSizeLabel();
    ShowFramePreview();
}

void DLG_SendMms::OnSelectFrame(int index)
{
    if (index < 0)
        return;
    // The index is held within the frames: 5 with 3 frames selects 2, and with no frames it stays
    // 0.
    m_mms.SetCurrent(std::min(index, std::max(m_mms.FrameCount() - 1, 0)));
    ShowFrameControls();
    ShowFramePreview();
}

void DLG_SendMms::SetSeconds(const QString& text)
{
    const int current = m_mms.Current();
    if (current < 0 || current >= m_mms.FrameCount())
        return;
    // Negative input and "默认" both end as 0, which means no time of its own: the slideshow then
    // waits for the sound's end or, without a sound, for kDefaultFrameMs.
    m_mms.Frame(current).Record.Seconds = std::max(LeadingInteger(text), 0);
}

void DLG_SendMms::MarkChanged()
{
    // Values the dialog itself puts into the controls while filling them are not edits.
    if (m_filling)
        return;
    m_changed = true;
    m_contentChanged = true;
}

void DLG_SendMms::SetLinkText(QLabel* link, const QString& text)
{
    link->setText(text);
    link->setToolTip(text);
}

QMenu* DLG_SendMms::BuildFrameMenu()
{
    auto* menu = new QMenu(this);
    auto add = [this, menu](const char16_t* text, int id) {
        platform::AddMenuCommand(menu, QString::fromUtf16(text), id, true, [this](int n) { OnCommand(n); });
    };
    add(u" 尾部插入新帧 ", ID_APPEND);
    add(u" 头部插入新帧 ", ID_INSERT_FIRST);
    menu->addSeparator();
    add(u" 当前帧后插入新帧 ", ID_INSERT_AFTER);
    add(u" 当前帧前插入新帧 ", ID_INSERT_BEFORE);
    menu->addSeparator();
    add(u" 删除当前帧 ", ID_DELETE_FRAME);
    return menu;
}

QMenu* DLG_SendMms::BuildMediaMenu(int slot, int firstId, const QString& what)
{
    const int current = m_mms.Current();
    // A slot counts as filled by its size. An empty one offers insert alone, a filled one replace
    // and delete.
    const bool has = current >= 0 && current < m_mms.FrameCount() && m_mms.Frame(current).Record.Slots[slot].Size > 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int n) { OnCommand(n); };
    // The three ids are counted up from `firstId`, so insert, replace and delete must stay
    // consecutive, in this order, for both the picture and the sound.
    platform::AddMenuCommand(menu, QStringLiteral(" 插入%1 ").arg(what), firstId, !has, command);
    platform::AddMenuCommand(menu, QStringLiteral(" 替换%1 ").arg(what), firstId + 1, has, command);
    platform::AddMenuCommand(menu, QStringLiteral(" 删除%1 ").arg(what), firstId + 2, has, command);
    return menu;
}

QMenu* DLG_SendMms::BuildPictureMenu()
{
    return BuildMediaMenu(faxmms::SLOT_PICTURE, ID_PICTURE_INSERT, QStringLiteral("图片/视频"));
}

QMenu* DLG_SendMms::BuildSoundMenu()
{
    return BuildMediaMenu(faxmms::SLOT_SOUND, ID_SOUND_INSERT, QStringLiteral("声音"));
}

void DLG_SendMms::SetEditing(bool on)
{
    m_editing = on;
    for (int n : {int(IDC_TITLE), int(IDC_FRAMES), int(IDC_FRAME_MENU), int(IDC_SECONDS), int(IDC_ADD), int(IDC_DELETE),
                  int(IDC_CLEAR), int(IDC_PICTURE), int(IDC_SOUND), int(IDC_TEXT), int(IDC_OPEN_FILE), int(IDC_SAVE_FILE)})
        if (auto* w = platform::GetDlgItem<QWidget>(this, n))
            w->setEnabled(on);
    for (int n : {int(IDC_SCHEDULE), int(IDC_SEND), int(IDC_SAVE), int(IDC_NEW), int(IDC_RESEND), int(IDC_TEMPLATES),
                  int(IDC_MATERIALS), int(IDC_TASK), int(IDC_NUMBERS), int(IDC_ADD_NUMBERS)})
        if (auto* w = platform::GetDlgItem<QWidget>(this, n))
            w->setEnabled(on);
    if (m_schedule) {
        // Turning editing on must not open the date and time while the schedule box is unticked.
        m_date->setEnabled(on && m_schedule->isChecked());
        m_time->setEnabled(on && m_schedule->isChecked());
    }
    // The loop above enables controls without asking for rights, so the number entry is closed
    // again for an account that may not send.
    if (on && !Right(UserRights::RIGHT_SEND)) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
}

// ---- Refreshes.

void DLG_SendMms::ShowFrameControls()
{
    // Silences the seconds box, whose text change would otherwise be stored into the frame being
    // shown.
    m_filling = true;
    const int count = m_mms.FrameCount();
    // The list is rebuilt when the number of frames differs. Clearing it loses the selection, so
    // callers that add, delete or load frames set the index afterwards.
    if (m_frames->count() != count) {
        m_frames->clear();
        for (int i = 1; i <= count; ++i)
            m_frames->addItem(QStringLiteral("第%1帧").arg(i));
    }
    const int current = m_mms.Current();
    // Stands in when no frame is current, so the controls fall back to their prompts and "默认".
    static const MmsFrame blank;
    const MmsFrame& frame = current >= 0 && current < count ? m_mms.Frame(current) : blank;
    if (frame.Record.Seconds > 0)
        m_seconds->setEditText(QStringLiteral("%1秒").arg(frame.Record.Seconds));
    else {
        // Index 0 is "默认"; the edit line is set as well, since it may hold typed text while the
        // index is already 0.
        m_seconds->setCurrentIndex(0);
        m_seconds->setEditText(m_seconds->itemText(0));
    }
    const QString picture = frame.FileName(faxmms::SLOT_PICTURE);
    SetLinkText(m_pictureLink,
                frame.Record.Slots[faxmms::SLOT_PICTURE].Size > 0 && !picture.isEmpty() ? picture : kPictureLink);
    const QString sound = frame.FileName(faxmms::SLOT_SOUND);
    SetLinkText(m_soundLink, frame.Record.Slots[faxmms::SLOT_SOUND].Size > 0 && !sound.isEmpty() ? sound : kSoundLink);
    m_filling = false;
    UpdateSizeLabel();
}

void DLG_SendMms::UpdateSizeLabel()
{
    const qint64 total = m_mms.RecomputeTotal();
    // The second of five frames with 12595 bytes in total shows as "2/5帧,12.3k".
    m_size->setText(QStringLiteral("%1/%2帧,%3k")
                        .arg(m_mms.Current() + 1)
                        .arg(m_mms.FrameCount())
                        .arg(double(total) / 1024.0, 0, 'f', 1));
}

void DLG_SendMms::ReleasePlayer()
{
    m_soundFile.clear();
    m_timers->KillTimer(TIMER_SOUND);
    // The slider is tested so that this can run before the controls exist.
    if (m_slider) {
        m_slider->setValue(0);
        m_soundTime->setText(QStringLiteral("00:00 00:00"));
    }
    if (m_player) {
        m_player->Stop();
        // Comes before the reset because the window can be changed only while the player still has
        // its engine. After this no further notice is posted to the dialog.
        m_player->SetEventWindow(nullptr);
        m_player.reset();
    }
    // Cleared by hand: the next OnSoundButton must start the new player, not pause it.
    m_soundPlaying = false;
    if (m_soundButton)
        m_soundButton->setText(QStringLiteral("->"));
}

void DLG_SendMms::ShowFramePreview()
{
    // Goes first because it clears m_soundFile, which is set for the new frame below.
    ReleasePlayer();
    const int current = m_mms.Current();
    static const MmsFrame blank;
    const MmsFrame& frame = current >= 0 && current < m_mms.FrameCount() ? m_mms.Frame(current) : blank;
    const QString folder = faxmms::MmsMediaFolder();
    const faxmms::FramePage page = faxmms::BuildFramePage(frame, folder, faxmms::mmsart::MusicPng());
    m_soundFile = page.soundFile;
    // The view gets the same folder as BuildFramePage, since it refuses pictures from elsewhere.
    m_preview->SetPage(page.html, folder, page.musicPng);
    StartSoundAndTiming();
}

void DLG_SendMms::StartSoundAndTiming()
{
    // With editing off and no slideshow running, the page is shown without sound or timing.
    if (!m_editing && !m_slideshow)
        return;
    if (!m_soundFile.isEmpty()) {
        m_player = std::make_unique<faxmms::CDXGraph>();
        if (m_player->CreateGraph()) {
            m_player->RenderMediaFile(m_soundFile);
            m_player->SetVideoOwner(this);
            m_player->SetEventWindow(this);
            // The length may become known after loading has returned. While the sound plays,
            // TIMER_SOUND writes the label, so the late length is shown for an idle player only.
            m_player->SetDurationCallback([this] {
                if (!m_soundPlaying)
                    ShowSoundLength();
            });
            // Paused at the start, so the sound is ready but silent until the button is pressed.
            m_player->Pause();
            m_slider->setValue(0);
            ShowSoundLength();
            if (!m_slideshow) {
                for (QWidget* w : std::initializer_list<QWidget*>{m_soundButton, m_soundTime, m_slider})
                    w->setEnabled(true);
            } else {
                // ReleasePlayer has cleared m_soundPlaying, so this call starts the sound.
                OnSoundButton();
            }
        }
    } else {
        ReleasePlayer();
        for (QWidget* w : std::initializer_list<QWidget*>{m_soundButton, m_soundTime, m_slider})
            w->setEnabled(false);
    }
    if (!m_slideshow)
        return;
    const int current = m_mms.Current();
    const bool inRange = current >= 0 && current < m_mms.FrameCount();
    const int seconds = inRange ? m_mms.Frame(current).Record.Seconds : 0;
    // Three ways to time a slideshow frame: 5 seconds set the timer to 5000 ms; no seconds but a
    // sound stop the timer, and EC_COMPLETE moves on; neither gives the default time.
    if (seconds > 0)
        m_timers->SetTimer(TIMER_SLIDESHOW, seconds * 1000);
    else if (!m_soundFile.isEmpty())
        m_timers->KillTimer(TIMER_SLIDESHOW);
    else
        m_timers->SetTimer(TIMER_SLIDESHOW, kDefaultFrameMs);
}

void DLG_SendMms::ShowSoundLength()
{
    // Stays at 1.0 while the length is unknown, and the label then reads "00:00 0:1".
    double duration = 1.0;
    if (m_player)
        m_player->GetDurationSeconds(duration);
    m_soundTime->setText(QStringLiteral("00:00 ") + MinutesSeconds(duration));
}

// ---- Sound and slideshow.

void DLG_SendMms::OnSoundButton()
{
    // The flag decides between start and stop, which is why callers that want silence test
    // m_soundPlaying first: calling this on an idle player would start it.
    if (m_soundPlaying) {
        if (m_player) {
            m_player->Pause();
            // Rewound and not released, so the next press plays from the beginning.
            m_player->SeekSeconds(0);
        }
        m_soundPlaying = false;
        m_soundButton->setText(QStringLiteral("->"));
    } else if (m_player) {
        m_player->Play();
        m_soundPlaying = true;
        m_soundButton->setText(QStringLiteral("■"));
        // The tick goes on after a stop until ReleasePlayer ends it; that is how the slider
        // returns to 0 after the rewind.
        m_timers->SetTimer(TIMER_SOUND, 200);
    }
}

void DLG_SendMms::OnSlider(int value)
{
    double duration = 1.0;
    if (!m_player)
        return;
    m_player->GetDurationSeconds(duration);
    // The slider counts percent: 25 on a sound of 40 seconds seeks to 10.
    m_player->SeekSeconds(value * duration / 100.0);
}

void DLG_SendMms::OnTimer(unsigned id)
{
    switch (id) {
    case TIMER_SECONDS:
        // The timer repeats until killed, and one reading of the box is enough.
        m_timers->KillTimer(TIMER_SECONDS);
        SetSeconds(m_seconds->currentText());
        break;
    case TIMER_SOUND: {
        double position = 0, duration = 1.0;
        if (m_player) {
            m_player->GetPositionSeconds(position);
            m_player->GetDurationSeconds(duration);
        }
        // 3 seconds into a sound of 12 give 25. A length of 0 is caught before the division.
        const int percent = duration > 0 ? int(position * 100 / duration) : 0;
        if (percent != m_slider->value()) {
            // Setting the value while the user holds the handle would emit sliderMoved, and
            // OnSlider would take the progress for a seek.
            const QSignalBlocker block(m_slider);
            m_slider->setValue(percent);
            m_soundTime->setText(MinutesSeconds(position) + u' ' + MinutesSeconds(duration));
        }
        break;
    }
    case TIMER_SLIDESHOW:
        OnNextFrame();
        break;
    case TIMER_NEXT_BATCH:
        // Killed before the stage runs, so that a timer the stage sets anew under this id is not
        // lost.
        m_timers->KillTimer(id);
        RunStage();
        break;
    default:
        MediaSendList::OnTimer(id);
        break;
    }
}

void DLG_SendMms::OnSlideshow()
{
    // Ignored when editing is off for a reason other than a slideshow.
    if (!m_editing && !m_slideshow)
        return;
    if (m_slideshow) {
        StopSlideshow();
        return;
    }
    m_play->SetBitmap(faxmms::mmsart::Bitmap(faxmms::mmsart::STOP));
    m_play->SetTooltipText(QStringLiteral("停止播放"));
    m_play->ActivateTooltip(true);
    m_slideshow = true;
    SetEditing(false);
    // One before the first frame, so that the step in OnNextFrame lands on frame 0.
    m_mms.SetCurrent(-1);
    OnNextFrame();
}

void DLG_SendMms::StopSlideshow()
{
    SetEditing(true);
    m_timers->KillTimer(TIMER_SLIDESHOW);
    m_play->SetBitmap(faxmms::mmsart::Bitmap(faxmms::mmsart::PLAY));
    m_play->SetTooltipText(QStringLiteral("播放彩信"));
    m_play->ActivateTooltip(true);
    m_slideshow = false;
    // The test matters because OnSoundButton toggles: on a silent frame with a loaded sound it
    // would start playing.
    if (m_soundPlaying)
        OnSoundButton();
}

void DLG_SendMms::OnNextFrame()
{
    if (!m_editing && !m_slideshow)
        return;
    int index = m_mms.Current() + 1;
    if (index >= m_mms.FrameCount()) {
        index = m_mms.FrameCount() - 1;
        // Past the end the show stops on the last frame: with 3 frames, index 3 goes back to 2.
        // That frame is then shown again below, now in editing mode, with its sound ready but
        // silent.
        if (m_slideshow)
            StopSlideshow();
    }
    m_mms.SetCurrent(std::max(index, 0));
    m_frames->setCurrentIndex(m_mms.Current());
    ShowFrameControls();
    ShowFramePreview();
}

void DLG_SendMms::OnPreviousFrame()
{
    if (!m_editing && !m_slideshow)
        return;
    // Stays on frame 0 at the start. During a slideshow the preview below also restarts the timing
    // for the frame gone back to.
    m_mms.SetCurrent(std::max(m_mms.Current() - 1, 0));
    m_frames->setCurrentIndex(m_mms.Current());
    ShowFrameControls();
    ShowFramePreview();
}

namespace faxmms {

void RegisterMmsSendList()
{
    SendListDialog::Register<DLG_SendMms>(ISendList::MMS);
    // Kept results go to the writer that first drops those already in mmslog, so storing them
    // again adds no second log row.
    foundation::RegisterKeptResultsOf<FaxStatus>(kMmsKeptKind, WriteKeptMmsStatuses);
}

}  // namespace faxmms
