/*
 * Composes an SMS send list: message text, send options, schedule and recipient rows. The
 * constructor builds the controls without a main frame; SetMainFrame then brings rights, settings
 * and default text, and until then every right counts as refused. Typed, pasted, dropped and
 * imported recipients all end in AddRecipient, which cleans and checks an entry, writes its row
 * and keeps m_numbers in step with the list. Changes to the text or the counting options go
 * through RecountText into m_count. CheckTextBeforeSend reads that count and leaves the text and
 * flags that CheckKeywords works on, so it comes first.
 */
#include "sms/ui/DLG_Send.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "sms/boxes/ui/DLG_SmsDY.h"
#include "transfer/import/ui/DLG_User_InportP2.h"
#include "transfer/quote/ui/DLG_User_Inport_LT.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <cstring>

using platform::Prompts;

namespace {

const QString kTaskModeCapText = QStringLiteral(
    "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。");
// The quotation marks are part of the placeholders. As the button tips tell the user, sending puts
// the recipient's own name, nickname or memo in their place, so the counts shown are only a guide.
const QString kNamePlaceholder = QStringLiteral("\"%Name%\"");
const QString kNickNamePlaceholder = QStringLiteral("\"%NickName%\"");
const QString kMemoPlaceholder = QStringLiteral("\"%Memo%\"");

// A fixed field as a view of its characters, up to the terminator or the field's end.
template <size_t N>
QStringView FieldView(const char16_t (&field)[N])
{
    // The bound is tested before the character is read, so a field filled to its last place
    // without a terminator yields all N characters and no read beyond them.
    size_t len = 0;
    while (len < N && field[len] != 0)
        ++len;
    // The view points into the record itself: it must not outlive the record, nor be used after
    // the field is rewritten.
    return QStringView(field, qsizetype(len));
}

// Removes blanks, CR, LF and TAB.
QString WithoutBlanks(QStringView text)
{
    // "12 3\t4" becomes "1234". Only these four characters go; a full-width space, for one, stays.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QLatin1Char('\t'))
            out.append(ch);
    }
    return out;
}

// A task group is told by its nickname alone. Its Mobile field plays no part, which is why
// AddRecipient does not put such an entry through the number test.
bool IsTaskEntry(const RecipientRecord& r)
{
    return FieldView(r.NickName) == kTaskGroupNickName;
}

}  // namespace

QDateTime DLG_Send::DatedMarker()
{
    // The last argument of QTime is milliseconds, so the marker is 31 July 1979, 10:07:31.010.
    return QDateTime(QDate(1979, 7, 31), QTime(10, 7, 31, 10));
}

DLG_Send::DLG_Send(QWidget* owner) : SendListDialog(owner, IDD, sendlist::SendListCaption(ISendList::SMS), false)
{
    InitControls();
    resize(1000, 560);
    // resizeEvent returns early until this flag is set, so a resize that arrives sooner cannot
    // move controls that have no place yet.
    m_running = true;
    LayoutControls();
    AcceptDrops();
    hide();
}

DLG_Send::~DLG_Send()
{
    // The handlers registered with the frame's router find this window gone and do nothing
    // (the frame may be part way through its own destruction here).
    StopStatusThread();
}

void DLG_Send::InitControls()
{
    auto id = [](QWidget* w, int n) { return WithId(w, n); };
    // Group boxes first, so that the controls framed by them lie above.
    m_textGroup = new QGroupBox(QStringLiteral("短信内容"), this);
    id(m_textGroup, IDC_TEXT_GROUP);
    m_buttonGroup = new QGroupBox(this);
    id(m_buttonGroup, IDC_BUTTON_GROUP);
    m_listGroup = new QGroupBox(this);
    id(m_listGroup, IDC_LIST_GROUP);

    using namespace sendlistart;
    CreateToolButtons(
        {{IDC_SEND, SendArt, u"立即发送"},
         {IDC_RESEND, ResendArt, u"重新发送本列表的手机号码"},
         {IDC_NEW, NewArt, u"新建发送列表"},
         {IDC_SAVE, SaveArt, u"保存当前发送列表"},
         {IDC_PHRASES, PhrasesArt, u"选择常用短语"},
         {IDC_INSERT_NAME, NameArt,
          u"插入姓名,发送时将会自动换成当前用户姓名发送!\r\n注意：插入姓名后，字数统计仅供参考，以实际姓名字数为准。"},
         {IDC_INSERT_NICKNAME, NickNameArt,
          u"插入昵称,发送时将会自动换成当前用户昵称发送!\r\n注意：插入昵称后，字数统计仅供参考，以实际昵称字数为准。"},
         {IDC_INSERT_MEMO, MemoArt,
          u"插入备注,发送时将会自动换成当前用户的备注内容发送!\r\n注意：插入备注后，字数统计仅供参考，以实际备注字数为准。"},
         {IDC_BLINK, BlinkArt, u"插入闪烁符,对方收到时闪烁符中间的字符会不停闪动!"},
         {IDC_BUS_MESSAGE, BusArt, u""}},
        24);
    platform::GetDlgItem<QWidget>(this, IDC_BLINK)->hide();
    platform::GetDlgItem<QWidget>(this, IDC_BUS_MESSAGE)->hide();

    m_text = new QPlainTextEdit(this);
    id(m_text, IDC_TEXT);
    platform::LimitText(m_text, kTypedTextChars, QStringLiteral("短信内容"));

    CreateSchedule(IDC_SCHEDULE, IDC_DATE, IDC_TIME, QStringLiteral("HH:mm"), false);
    m_taskMode = new QCheckBox(QStringLiteral("任务模式"), this);
    m_duplicates = new QCheckBox(QStringLiteral("检测号码重复"), this);
    m_log = new QCheckBox(QStringLiteral("记录详细发送日志"), this);
    m_splitMarks = new QCheckBox(QStringLiteral("加入分段标记"), this);
    m_longSms = new QCheckBox(QStringLiteral("以长短信方式发送"), this);
    id(m_taskMode, IDC_TASK_MODE);
    id(m_duplicates, IDC_DUPLICATES);
    id(m_log, IDC_LOG);
    id(m_splitMarks, IDC_SPLIT_MARKS);
    id(m_longSms, IDC_LONG_SMS);
    m_chars = new QLabel(this);
    m_parts = new QLabel(this);
    m_phs = new QLabel(this);
    id(m_chars, IDC_CHARS);
    id(m_parts, IDC_PARTS);
    id(m_phs, IDC_PHS);
    m_signatureLabel = new QLabel(QStringLiteral("短信签名:"), this);
    m_signature = new QLabel(this);
    id(m_signatureLabel, IDC_SIGNATURE_LABEL);
    id(m_signature, IDC_SIGNATURE);
    QPalette grey = m_signature->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    m_signature->setPalette(grey);

    CreateNumbersBox(QStringLiteral("手机号码"), IDC_NUMBERS, IDC_ADD_NUMBERS);
    CreateList(IDC_LIST, true);
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"  姓 名", 100}, {u" 昵 称", 80}, {u"手机号码", 100}, {u" 状 态", 80}, {u" 用户组", 85}, {u"  备 注", 150}};
    // The column order is fixed: 0 name, 1 nickname, 2 number, 3 state, 4 group, 5 memo.
    // AddRecipient, WriteRow, GetRecipientAt and OnDelete use these indices directly, so a moved
    // column must be moved there too.
    for (int c = 0; c < 6; ++c)
        m_list->InsertColumn(c, QString::fromUtf16(columns[c].title), CReportCtrl::LVCFMT_LEFT, columns[c].width);
    // Lets eventFilter see the release of the V key, which the list view would otherwise receive
    // alone.
    m_list->View()->installEventFilter(this);
    UpdateCountCaption();

    // Signals.
    connect(m_text, &QPlainTextEdit::textChanged, this, &DLG_Send::OnTextChanged);
    // clicked comes from a click and not from setChecked. Code can therefore set these boxes
    // without raising the handlers' questions, and must call a handler itself where it wants the
    // side effects, as AddRecipient does with OnTaskModeClicked.
    connect(m_longSms, &QCheckBox::clicked, this, &DLG_Send::OnLongSmsClicked);
    connect(m_splitMarks, &QCheckBox::clicked, this, &DLG_Send::OnSplitMarksClicked);
    connect(m_taskMode, &QCheckBox::clicked, this, &DLG_Send::OnTaskModeClicked);
    // toggled, unlike clicked, also follows setChecked. Each change from off to on, by hand or by
    // code, makes the duplicate question come up again with "not allowed" as its stored answer;
    // setting a box that is already on changes nothing.
    connect(m_duplicates, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            SetDuplicateAnswers(true, false);
    });
    ConnectSchedule(&m_changed, [this] { OnScheduleClicked(); });
    connect(m_addNumbers, &QPushButton::clicked, this, &DLG_Send::OnAddTypedNumbers);
    connect(m_numbersEdit, &QLineEdit::returnPressed, this, &DLG_Send::OnAddTypedNumbers);
    auto click = [this](int n, std::function<void()> f) { ConnectCommand(n, std::move(f)); };
    click(IDC_NEW, [this] { NewList(); });
    ConnectSendButton(IDC_SEND, [this] { OnSendButton(); });
    click(IDC_SAVE, [this] {
        if (SaveBox(1))
            hide();
    });
    click(IDC_RESEND, [this] {
        // Without a positive box id there is no stored task to send again, so the button does
        // nothing and does not ask either.
        if (m_boxId <= 0)
            return;
        if (Prompts::MessageBox(this,
                                QStringLiteral("你选择的是\"重新发送\"，本任务中所有短信将会被再次重新发送！\r\n是否继续？"),
                                QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION)
            == platform::IDYES)
            ResendList(m_boxId);
    });
    click(IDC_INSERT_NAME, [this] { InsertText(kNamePlaceholder); });
    click(IDC_INSERT_NICKNAME, [this] { InsertText(kNickNamePlaceholder); });
    click(IDC_INSERT_MEMO, [this] { InsertText(kMemoPlaceholder); });
    click(IDC_BLINK, [this] { InsertText(QStringLiteral("%^%")); });
    click(IDC_PHRASES, [this] {
        // A handler that is set replaces the built-in phrase dialog; the two never both run.
        if (onPhrases)
            onPhrases();
        else
            OnPhrases();
    });
    click(IDC_BUS_MESSAGE, [this] {
        if (onBusMessage)
            onBusMessage();
    });
    ConnectList([this] { OnCommand(ID_MODIFY); });

    // Set-up as the window opens, before the main frame is known.
    m_date->setEnabled(false);
    m_time->setEnabled(false);
    m_duplicates->setChecked(true);
    m_log->setChecked(true);
    m_longSms->setChecked(true);
    m_splitMarks->setChecked(false);
    // Date and time come from one reading of the clock, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
    RecountText();
}

void DLG_Send::SetMainFrame(CMainFrame* frame)
{
    m_frame = frame;
    RouteReplies(frame, dispatch::ReplyOwner::SmsSendList);
    if (frame) {
        // The pointer turns null when this window is destroyed, which is how the registered
        // handler can tell; a captured "this" would dangle in the router.
        QPointer<DLG_Send> self(this);
        frame->Router().Register(dispatch::ReplyOwner::SmsSubmit, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnSubmitReply(reply);
        });
    }
    // This runs for a null frame too. Right then refuses everything, so the number box, its button
    // and the task mode box end up disabled.
    OnInitDialog();
}

// Has the lookup read its data ahead of a bulk add. An address book is asked for only where
// AddRecipient could use it: name matching must be switched on and the user must hold the right to
// that book. Callers release the lookup once their rows are in.
void DLG_Send::PreloadLookups()
{
    const bool match = m_frame && m_frame->Settings().AutoMatchNames;
    Lookup().Preload(match && Right(UserRights::RIGHT_PERSONAL_BOOK), match && Right(UserRights::RIGHT_PUBLIC_BOOK));
}

// Compares the lookup's connection with the current database at each use and hands over the new
// one when they differ. Queries should go through here and not straight to m_lookup, which may
// still point at an earlier connection.
sms::RecipientLookup& DLG_Send::Lookup()
{
    CAdoConnection* db = Database();
    if (m_lookup.Database() != db)
        m_lookup.SetDatabase(db);
    return m_lookup;
}

void DLG_Send::OnInitDialog()
{
    // Without the PHS line the two labels above it spread into the room it leaves: from y 226 to
    // 236 and from 246 to 259. The moves are relative, so a second run of this method would shift
    // the labels again.
    if (m_frame && !m_frame->HasPhsChannel()) {
        m_phs->hide();
        m_chars->move(m_chars->x(), m_chars->y() + 10);
        m_parts->move(m_parts->x(), m_parts->y() + 13);
    }
    if (NumbersHidden()) {
        // Masked numbers: a narrow number column that cannot be widened.
        m_list->SetColumnWidth(2, 70);
        m_list->View()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_list->View()->horizontalHeader()->setEnabled(false);
    }
    m_text->setFocus();
    if (!Right(UserRights::RIGHT_SEND)) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
    InsertDefaultText();
    ShowSignature();
    RecountText();
    // Inserting the default text has set the flag through textChanged. It is cleared last, so that
    // a list nobody has touched does not count as edited.
    m_changed = false;
    if (!Right(UserRights::RIGHT_TASKS))
        m_taskMode->setEnabled(false);
}

void DLG_Send::LayoutControls()
{
    const int w = width(), h = height();
    m_textGroup->setGeometry(6, 4, 344, h - 14);
    m_buttonGroup->setGeometry(14, 20, 328, 50);
    // The eight buttons stand 40 apart from x = 20: the last starts at 300 and ends at 336, inside
    // the group box that ends at 342.
    const int order[] = {IDC_SEND, IDC_RESEND, IDC_NEW, IDC_SAVE, IDC_PHRASES, IDC_INSERT_NAME, IDC_INSERT_NICKNAME,
                         IDC_INSERT_MEMO};
    for (int i = 0; i < 8; ++i)
        platform::GetDlgItem<QWidget>(this, order[i])->setGeometry(20 + i * 40, 28, 36, 36);
    // InitControls hid these two buttons, so they can share the places of IDC_SEND (x = 20) and
    // IDC_RESEND (x = 60).
    platform::GetDlgItem<QWidget>(this, IDC_BLINK)->setGeometry(20, 28, 36, 36);
    platform::GetDlgItem<QWidget>(this, IDC_BUS_MESSAGE)->setGeometry(60, 28, 36, 36);
    // The box starts at 78 and stops 39 above the window's bottom; at a height of 560 that makes
    // it 443 high. resizeEvent uses the same margins, 39 here, 10 for the groups and 17 for the
    // list, so change them in both places.
    m_text->setGeometry(14, 78, 328, h - 39 - 78);
    m_signatureLabel->setGeometry(14, h - 34, 62, 20);
    m_signature->setGeometry(78, h - 34, 262, 20);
    const int x = 360, cw = 172;
    m_schedule->setGeometry(x, 10, cw, 22);
    m_date->setGeometry(x, 34, cw, 24);
    m_time->setGeometry(x, 62, cw, 24);
    int y = 96;
    for (QWidget* box : std::initializer_list<QWidget*>{m_taskMode, m_duplicates, m_log, m_splitMarks, m_longSms}) {
        box->setGeometry(x, y, cw, 22);
        y += 24;
    }
    m_chars->setGeometry(x, 226, cw, 18);
    m_parts->setGeometry(x, 246, cw, 18);
    m_phs->setGeometry(x, 266, cw, 18);
    findChild<QLabel*>(QStringLiteral("numbersLabel"))->setGeometry(x, 300, cw, 20);
    m_numbersEdit->setGeometry(x, 322, cw, 26);
    m_addNumbers->setGeometry(x + cw - 80, 354, 80, 28);
    m_listGroup->setGeometry(540, 4, w - 10 - 540, h - 10 - 4);
    m_list->setGeometry(548, 24, w - 17 - 548, h - 17 - 24);
}

void DLG_Send::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!m_running || width() < 200 || height() < 150)
        return;
    const int h = height();
    // Left and top edges stay; right and bottom edges follow the window.
    ToEdges(m_list, 17, 17);
    ToEdges(m_listGroup, 10, 10);
    ToEdges(m_text, -1, 39);
    ToEdges(m_textGroup, -1, 10);
    for (QWidget* label : {static_cast<QWidget*>(m_signatureLabel), static_cast<QWidget*>(m_signature)})
        label->move(label->x(), h - 34);
}

// No frame means no rights, so callers then take their refusing path.
bool DLG_Send::Right(uint32_t mask) const
{
    return m_frame && m_frame->CheckRight(mask, false) != 0;
}

bool DLG_Send::NumbersHidden() const
{
    return m_frame && m_frame->IsNumberHidden();
}

int DLG_Send::LongSmsMode() const
{
    return m_frame ? m_frame->m_loginExt.LongSmsMode : 0;
}

// ---------------------------------------------------------------------------------------
// Recipients.

bool DLG_Send::IsTaskMode() const
{
    return m_taskMode->isChecked();
}

void DLG_Send::WarnTaskModeCap()
{
    Prompts::MessageBox(this, kTaskModeCapText, QStringLiteral("警告"));
}

// Bulk changes hide the list first so that it need not repaint row by row. Each hide needs its
// matching show on every way out of the caller.
void DLG_Send::SetListShown(bool shown)
{
    m_list->setVisible(shown);
}

// Returns 0 only when a running send refuses the rows. The 1 is no proof that all came in: bad
// arguments give it too, as does a batch cut at the task mode cap or one with entries that
// AddRecipient turned down.
int DLG_Send::AddRecipients(int count, const RecipientRecord* entries)
{
    if (count < 0 || (count > 0 && !entries))
        return 1;
    // A send takes the rows it found when it started: rows come in once it ended or stopped.
    if (RefuseWhileSending(platform::MB_OK))
        return 0;
    AskBeforeBulkAdd(count);
    // Box type 1 is a list already sent. Here a new list is begun for the entries, while
    // OnDropRecipients refuses them. The rows are counted only afterwards, since the new list can
    // change their number.
    if (m_boxType == 1)
        NewList();
    const int rows = RowCount();
    // With a cap of 100, 95 rows present and 10 entries offered, count falls to 5. The max keeps
    // it at 0 should the list already stand above the cap.
    if (IsTaskMode() && rows + count > kTaskModeRows) {
        WarnTaskModeCap();
        count = std::max(0, kTaskModeRows - rows);
    }
    SetListShown(false);
    AddEach(entries, count);
    SetListShown(true);
    UpdateCountCaption();
    return 1;
}

// Adds the entries one after another. Above 64 of them the lookup is preloaded once and released
// at the end; smaller batches query as they go. `stopped`, where given, is asked before each
// entry, so a stop keeps the rows already added and still reaches the release.
void DLG_Send::AddEach(const RecipientRecord* entries, int count, const std::function<bool()>& stopped)
{
    const bool bulk = count > 64;
    if (bulk)
        PreloadLookups();
    for (int i = 0; i < count && !(stopped && stopped()); ++i)
        AddRecipient(entries[i], -1);
    if (bulk)
        m_lookup.Release();
}

// Returns whether the duplicate may go in. While asking is on, the dialog sets both answers; once
// the user has switched it off, the stored m_dupAllow decides for later duplicates without a
// dialog, until SetDuplicateAnswers sets new ones.
bool DLG_Send::AskDuplicate(const QString& name, const QString& number)
{
    if (m_dupAskAgain) {
        DLG_AddWarning warning(name + QLatin1Char(',') + number, this);
        warning.SetAnswers(m_dupAskAgain, m_dupAllow);
        platform::RunModal(warning);
        SetDuplicateAnswers(warning.AskAgain(), warning.Allow());
    }
    return m_dupAllow;
}

// Adds one entry, or with a position of 0 or more rewrites that row. The steps run in order: clean
// the number, switch or test the mode, ask about the blacklist, fill in a missing name, ask about
// duplicates, write the row. A refusal simply returns, so the caller gets no sign of it. The
// record is taken by value because the steps change it.
void DLG_Send::AddRecipient(RecipientRecord r, int position)
{
    QString mobile = WithoutBlanks(FieldView(r.Mobile));
    if (IsTaskEntry(r)) {
        // A task group needs task mode, so the entry switches it on. setChecked does not send
        // clicked, hence the direct call of the handler. The handler may take the tick back when
        // the list is full, so the mode is tested again before the box is locked.
        if (!IsTaskMode()) {
            m_taskMode->setChecked(true);
            OnTaskModeClicked();
            if (IsTaskMode())
                m_taskMode->setEnabled(false);
        } else {
            m_taskMode->setEnabled(false);
        }
        // The switch to task mode was refused, so the entry is dropped.
        if (!IsTaskMode())
            return;
    } else {
        // Normalising comes before the test, because the normalised form is what gets checked,
        // stored and compared.
        NormalizeMobile(&mobile);
        if (!IsMobileNumber(mobile))
            return;
    }
    // WriteRow takes the number from the record and not from the local string, so the cleaned form
    // has to go back into it.
    shell::SetWide(r.Mobile, mobile);
    const bool append = position < 0;
    if (append && Lookup().IsBlacklisted(mobile)) {
        // These answers work like those for duplicates: once the user is no longer to be asked,
        // m_backAllow alone decides.
        if (m_backAskAgain) {
            DLG_AddBack question(FieldView(r.Name).toString() + QLatin1Char(',') + mobile, this);
            question.SetAnswers(m_backAskAgain, m_backAllow);
            platform::RunModal(question);
            SetBlacklistAnswers(question.AskAgain(), question.Allow());
        }
        if (!m_backAllow)
            return;
    }
    // Only an entry without a name is matched. The personal book comes first and the public one is
    // searched only if that gave nothing; a book the user has no right to is passed over. A match
    // replaces the nickname and memo as well, even if the entry brought its own.
    if (r.Name[0] == 0 && m_frame && m_frame->Settings().AutoMatchNames) {
        sms::MatchedContact contact;
        const bool found = (Right(UserRights::RIGHT_PERSONAL_BOOK)
                            && Lookup().Match(sms::RecipientLookup::Personal, mobile, &contact))
                           || (Right(UserRights::RIGHT_PUBLIC_BOOK)
                               && Lookup().Match(sms::RecipientLookup::Public, mobile, &contact));
        if (found) {
            shell::SetWide(r.Name, contact.name);
            shell::SetWide(r.NickName, contact.nickName);
            shell::SetWide(r.BZ, contact.memo);
        }
    }
    int row = position;
    if (append) {
        // If the user has allowed duplicates without further questions, the answer would be yes in
        // any case, so the search in m_numbers is skipped.
        if (m_duplicates->isChecked() && (m_dupAskAgain || !m_dupAllow) && m_numbers.contains(mobile)
            && !AskDuplicate(FieldView(r.Name).toString(), mobile))
            return;
        // Typed, pasted and imported numbers arrive here one at a time without the cut made in
        // AddRecipients, so the cap is tested per row as well. With a cap of 100 the hundredth row
        // still goes in and the next is refused.
        if (IsTaskMode() && RowCount() >= kTaskModeRows) {
            WarnTaskModeCap();
            return;
        }
        // The state text needs a named string: the array below holds views only, and they must
        // stay valid until the row is inserted. The views follow columns 1 to 5.
        const QString status = sms::StatusText(FieldView(r.Status));
        const QStringView others[] = {FieldView(r.NickName), mobile, status, FieldView(r.GroupID), FieldView(r.BZ)};
        row = m_list->InsertItemEx(RowCount(), FieldView(r.Name), std::span<const QStringView>(others));
        // A failed insert must not reach CountNumber, or m_numbers would hold a number that has no
        // row and later report a false duplicate.
        if (row < 0)
            return;
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.ItemID)));
        CountNumber(mobile, 1);
        m_changed = true;
        return;
    }
    if (row >= RowCount())
        return;
    // The old number is read before WriteRow replaces it, so the count can move: changing A to B
    // takes one from A and gives one to B. An unchanged number skips the question, since its own
    // row would make it look like a duplicate.
    const QString old = m_list->GetItemText(row, 2);
    if (mobile != old) {
        if (m_numbers.contains(mobile) && !AskDuplicate(FieldView(r.Name).toString(), mobile))
            return;
        CountNumber(old, -1);
        CountNumber(mobile, 1);
    }
    m_list->SetItemText(row, 0, FieldView(r.Name).toString());
    WriteRow(row, r);
}

// Writes columns 1 to 5 and the item value. The name in column 0 is left to the caller.
void DLG_Send::WriteRow(int row, const RecipientRecord& r)
{
    m_list->SetItemText(row, 1, FieldView(r.NickName).toString());
    m_list->SetItemText(row, 2, FieldView(r.Mobile).toString());
    m_list->SetItemText(row, 3, sms::StatusText(FieldView(r.Status)));
    m_list->SetItemText(row, 4, FieldView(r.GroupID).toString());
    m_list->SetItemText(row, 5, FieldView(r.BZ).toString());
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.ItemID)));
    m_changed = true;
}

// Rebuilds a record from the row's texts; a row outside the list gives an all-zero record. The
// list shows the state as text, so it is turned back into its code, the form that OnModify
// compares with "1".
RecipientRecord DLG_Send::GetRecipientAt(int row) const
{
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (row < 0 || row >= RowCount())
        return r;
    shell::SetWide(r.Name, m_list->ItemTextView(row, 0));
    shell::SetWide(r.NickName, m_list->ItemTextView(row, 1));
    shell::SetWide(r.Mobile, m_list->ItemTextView(row, 2));
    shell::SetWide(r.GroupID, m_list->ItemTextView(row, 4));
    shell::SetWide(r.BZ, m_list->ItemTextView(row, 5));
    shell::SetWide(r.Status, sms::StatusCode(m_list->ItemTextView(row, 3)));
    // The id passes through uint32_t in both directions: -1 is stored as 4294967295 and comes back
    // as -1, with the upper half of a wider item value cut off.
    r.ItemID = int32_t(uint32_t(m_list->GetItemData(row)));
    return r;
}

// Returns 0 when the list takes no rows, because it was sent or is being sent, and 1 otherwise,
// even for data that holds no recipients.
int DLG_Send::OnDropRecipients(const QMimeData* data, platform::LPARAM)
{
    if (m_boxType == 1) {
        Prompts::MessageBox(this, QStringLiteral("对不起，已发的列表不能再添加发送号码!"), QStringLiteral("错误"));
        return 0;
    }
    if (RefuseWhileSending(platform::MB_OK))
        return 0;
    std::optional<std::vector<RecipientRecord>> entries = ReadUserDragData(data);
    if (!entries)
        return 1;
    size_t n = entries->size();
    // Entries from the public book are not cut here, because the first of them may be a task group
    // that stands for the whole drop.
    if (IsTaskMode() && n > 0 && FieldView((*entries)[0].GroupID) != kPublicBookSource) {
        const int rows = RowCount();
        if (rows + qint64(n) > kTaskModeRows) {
            WarnTaskModeCap();
            n = size_t(std::max(0, kTaskModeRows - rows));
        }
    }
    SetListShown(false);
    const bool bulk = n > 64;
    if (bulk)
        PreloadLookups();
    for (size_t i = 0; i < n; ++i) {
        const RecipientRecord& e = (*entries)[i];
        // A public book drop can begin with a task group followed by single entries. In task mode
        // the group alone is added and the loop ends. Otherwise the group is passed over and the
        // single entries are added, so the drop does not switch task mode on.
        if (i == 0 && IsTaskEntry(e) && FieldView(e.GroupID) == kPublicBookSource) {
            if (IsTaskMode()) {
                AddRecipient(e, -1);
                break;
            }
            continue;
        }
        AddRecipient(e, -1);
    }
    if (bulk)
        m_lookup.Release();
    SetListShown(true);
    UpdateCountCaption();
    return 1;
}

void DLG_Send::OnAddTypedNumbers()
{
    if (RefuseWhileSending(platform::MB_OK))
        return;
    const QString text = m_numbersEdit->text();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先输入要添加的手机号码!"), QStringLiteral("错误"));
        m_numbersEdit->setFocus();
        return;
    }
    // Counts the valid numbers, not the rows added. A number the user turned down as a duplicate
    // still counts, so the input error below appears only when nothing typed was a valid number.
    int passed = 0;
    for (QString number : sms::ScanTypedNumbers(text)) {
        NormalizeMobile(&number);
        if (!IsValidNumber(number))
            continue;
        ++passed;
        AddRecipient(MakeRecipient({}, {}, number, {}, {}), -1);
    }
    m_numbersEdit->clear();
    m_numbersEdit->setFocus();
    if (!passed)
        Prompts::MessageBox(this, QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"), QStringLiteral("错误"));
    else
        UpdateCountCaption();
}

void DLG_Send::OnPaste()
{
    // The V key reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND) || !m_editing)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QStringList numbers = sms::ScanPastedNumbers(data->text());
    SetListShown(false);
    // Numbers that fail the test are left out without a message, unlike typed input, where finding
    // none is reported.
    for (QString number : numbers) {
        NormalizeMobile(&number);
        if (IsValidNumber(number))
            AddRecipient(MakeRecipient({}, {}, number, {}, {}), -1);
    }
    SetListShown(true);
    UpdateCountCaption();
}

void DLG_Send::OnCommand(int id)
{
    // The rows stay as they are while a send goes through them; they may be exported.
    if (id != ID_EXPORT && id != ID_REFRESH && RefuseWhileSending(platform::MB_OK))
        return;
    switch (id) {
    case ID_ADD:
        OnAdd();
        break;
    case ID_MODIFY:
        OnModify();
        break;
    case ID_DELETE:
        OnDelete();
        break;
    case ID_CLEAR:
        OnClear();
        break;
    case ID_IMPORT:
        OnImport();
        break;
    case ID_EXPORT:
        OnExport();
        break;
    case ID_REFRESH:
        break;
    case ID_QUOTE_IMPORT:
        OnQuoteImport();
        break;
    case ID_PASTE:
        OnPaste();
        break;
    default:
        break;
    }
}

void DLG_Send::OnAdd()
{
    if (!Right(UserRights::RIGHT_SEND))
        return;
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_SMS);
    editor.SetRecipient(platform::ZeroRecord<RecipientRecord>());
    if (platform::RunModal(editor) != QDialog::Accepted)
        return;
    RecipientRecord r;
    editor.GetRecipient(r);
    m_changed = true;
    AddRecipient(r, -1);
    UpdateCountCaption();
}

void DLG_Send::OnModify()
{
    // The list's own signal leads here without the menu, so the right and the hidden numbers have
    // to be tested here too.
    if (!Right(UserRights::RIGHT_SEND) || NumbersHidden())
        return;
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    RecipientRecord r = GetRecipientAt(row);
    // Code "1" marks a number whose message was sent; the row stays as the record of that.
    if (FieldView(r.Status) == u"1") {
        Prompts::MessageBox(this, QStringLiteral("因为此号码已成功发送短信，所以不能修改!"), QStringLiteral("错误"));
        return;
    }
    if (IsTaskEntry(r)) {
        Prompts::MessageBox(this, QStringLiteral("任务号码组，无法修改!"), QStringLiteral("错误"));
        return;
    }
    DLG_Send_User editor(this);
    editor.SetRecipient(r);
    if (platform::RunModal(editor) != QDialog::Accepted)
        return;
    editor.GetRecipient(r);
    m_changed = true;
    // Passing the row as the position rewrites it in place instead of appending a second one.
    AddRecipient(r, row);
}

void DLG_Send::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    SetListShown(false);
    // Rows are deleted from the bottom up, because each deletion moves the rows below it. With
    // rows 2 and 5 selected, deleting 2 first would turn the old row 6 into row 5 and remove the
    // wrong one. Rows submitted or sent with success are kept.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (m_list->ItemTextView(*it, 3) == u"提交成功" || m_list->ItemTextView(*it, 3) == u"发送成功")
            continue;
        // The number has to be read before its row is deleted.
        CountNumber(m_list->GetItemText(*it, 2), -1);
        m_list->DeleteItem(*it);
    }
    SetListShown(true);
    m_changed = true;
    UpdateCountCaption();
}

void DLG_Send::OnClear()
{
    m_list->DeleteAllItems();
    // m_numbers must be emptied with the rows, or a number entered again would be taken for a
    // duplicate.
    m_numbers.clear();
    m_changed = true;
    UpdateCountCaption();
}

void DLG_Send::OnImport()
{
    // The I key reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND))
        return;
    AskBeforeImport();
    // The wizard hands every imported row to AddRecipient, appended, a block at a time (its
    // look-ups read once).
    struct Sink : IImportSink {
        DLG_Send* list;
        explicit Sink(DLG_Send* l) : list(l) {}
        void ImportRecipient(const RecipientRecord& record, int position) override { list->AddRecipient(record, position); }
        void ImportRecipients(const RecipientRecord* rows, size_t count, const ImportWait& wait) override
        {
            // The wizard's stop test is passed on, so an import can end in the middle of a block
            // and not only between blocks.
            list->AddEach(rows, int(count), wait.stopped);
        }
    } sink(this);
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0), MakeImportField(QStringLiteral("昵称"), 1),
                                      MakeImportField(QStringLiteral("手机号码"), 7), MakeImportField(QStringLiteral("备注"), 12)};
    SetListShown(false);
    {
        // The inner block destroys the wizard before the list is shown again. The sink and the
        // field table live in the outer scope, so the pointers handed over stay valid for the
        // wizard's whole life.
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(&sink);
        wizard.SetFields(fields, 4, IMPORT_SMS_LIST);
        wizard.DoModal();
    }
    UpdateCountCaption();
    SetListShown(true);
}

void DLG_Send::OnQuoteImport()
{
    // Every row will send its own memo as a long SMS: no duplicate warning may interrupt it.
    const bool longSms = m_longSms->isChecked(), duplicates = m_duplicates->isChecked();
    m_longSms->setChecked(true);
    m_duplicates->setChecked(false);
    DLG_User_Inport_LT dialog(this);
    dialog.SetRecipientSink([this](const RecipientRecord& record, int row) { AddRecipient(record, row); });
    const int result = dialog.DoModal();
    UpdateCountCaption();
    if (result == platform::IDOK) {
        // After an accepted import long SMS stays on and the text becomes the memo placeholder
        // alone, so each recipient is sent the memo of his own row. Only the duplicate box returns
        // to its earlier state; if that was on, the toggle also starts the duplicate question
        // afresh.
        m_duplicates->setChecked(duplicates);
        SetMessageText(QString());
        InsertText(kMemoPlaceholder);
    } else {
        // Any other result puts both boxes back and leaves the message text as it was.
        m_longSms->setChecked(longSms);
        m_duplicates->setChecked(duplicates);
    }
}

void DLG_Send::OnExport()
{
    if (NumbersHidden())
        return;
    if (ListExporter())
        ListExporter()(this);
}

// One exporter serves all lists. As a static inside the function it is created on first use, so it
// can be set before other static data exists. While it is empty, OnExport does nothing.
std::function<void(DLG_Send*)>& DLG_Send::ListExporter()
{
    static std::function<void(DLG_Send*)> exporter;
    return exporter;
}

void DLG_Send::SetListExporter(std::function<void(DLG_Send* list)> exporter)
{
    ListExporter() = std::move(exporter);
}

namespace {

// The fields are filled by position, so the order here must follow that of RowCommands.
const SendListDialog::RowCommands kSmsRowCommands = {DLG_Send::ID_ADD,    DLG_Send::ID_PASTE,  DLG_Send::ID_MODIFY,
                                                     DLG_Send::ID_DELETE, DLG_Send::ID_CLEAR,  DLG_Send::ID_IMPORT,
                                                     DLG_Send::ID_EXPORT, DLG_Send::ID_REFRESH};

}  // namespace

QMenu* DLG_Send::BuildContextMenu()
{
    // A list that was sent or is being sent has no menu, so callers must expect null.
    if (m_boxType == 1 || m_sending)
        return nullptr;
    const bool hidden = NumbersHidden();
    return BuildRowMenu(kSmsRowCommands, Right(UserRights::RIGHT_SEND), !hidden, !hidden,
                        [this](int command) { OnCommand(command); });
}

// V pastes when the key is let go (see eventFilter), not here.
void DLG_Send::OnListKey(int key)
{
    DispatchListKey(key, kSmsRowCommands, true, false, [this](int command) { OnCommand(command); });
}

bool DLG_Send::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_list->View() && e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        // A key held down can send repeated releases. Leaving those out makes one press paste
        // once. The event is still passed on to the base class.
        if (key->key() == Qt::Key_V && !key->isAutoRepeat())
            OnCommand(ID_PASTE);
    }
    return QDialog::eventFilter(watched, e);
}

void DLG_Send::OnTaskModeClicked()
{
    // The test refuses at the cap itself: with a cap of 100, task mode can be switched on with 99
    // rows at most.
    if (m_taskMode->isChecked() && RowCount() >= kTaskModeRows) {
        Prompts::MessageBox(this, QStringLiteral("号码数超100，不能启用任务方式，请删除部分号码后重试!"),
                            QStringLiteral("错误"));
        m_taskMode->setChecked(false);
    }
    // This runs after a refusal too, so that the other controls match the box that was just
    // unticked.
    ApplyTaskModeControls();
}

// ---------------------------------------------------------------------------------------
// Lists as a whole.

// ---------------------------------------------------------------------------------------
// Composition.

QString DLG_Send::MessageText() const
{
    return m_text->toPlainText();
}

void DLG_Send::OnTextChanged()
{
    m_changed = true;
    RecountText();
}

void DLG_Send::SetMessageText(const QString& text)
{
    m_text->setPlainText(text);
    m_changed = true;
    RecountText();
}

// The text goes in at the caret. The change sends textChanged, so OnTextChanged brings the counts
// up to date.
void DLG_Send::InsertText(const QString& text)
{
    m_text->insertPlainText(text);
    m_changed = true;
}

void DLG_Send::OnPhrases()
{
    CAdoConnection* db = Database();
    if (!db)
        return;
    // Declared before the dialog and so destroyed after it, which keeps the pointer the dialog
    // holds valid.
    CAdoRecordSet rs(db);
    DLG_SmsDY dialog(this);
    dialog.SetRecordSet(&rs);
    if (dialog.DoModal() != 1)
        return;
    // The phrase takes the place of the selection at the caret.
    InsertText(dialog.GetChosenPhrase());
    RecountText();
}

// Counts characters and parts anew from the text and the two option boxes; without a frame the
// default limits of CountOptions apply. CheckTextBeforeSend relies on m_count.parts, so code that
// changes an option with setChecked, which runs no click handler, has to call this as well.
void DLG_Send::RecountText()
{
    sms::CountOptions o;
    if (m_frame) {
        o.maxLength = m_frame->GetMaxSmsLength();
        o.longPartLength = m_frame->GetLongSmsPartLength(o.signatureLength);
    }
    o.longSms = m_longSms->isChecked();
    o.splitMarks = m_splitMarks->isChecked();
    m_count = sms::CountSms(m_text->toPlainText(), o);
    m_chars->setText(QStringLiteral("字数:%1").arg(m_count.chars));
    m_parts->setText(QStringLiteral("条数:%1").arg(m_count.parts));
    m_phs->setText(QStringLiteral("小灵通:%1").arg(m_count.phs));
}

void DLG_Send::OnLongSmsClicked()
{
    // Long SMS and split marks exclude each other. setChecked does not send clicked, so the
    // question about split marks stays away.
    if (m_longSms->isChecked())
        m_splitMarks->setChecked(false);
    RecountText();
}

void DLG_Send::OnSplitMarksClicked()
{
    if (m_splitMarks->isChecked()) {
        const int answer = Prompts::MessageBox(
            this,
            QStringLiteral("将要设置加入分段标志,加入分段标志有以下特点:\r\n1、分开多条发送的短信自动在前面添加分段标志：1/2、2/"
                           "2...。\r\n2、添加分段标志后每条短信内容最大长度缩短4个字。\r\n3、添加分段标志后仍是按实际拆分条数进行扣费。"
                           "\r\n是否继续以添加分段标志方式发送？"),
            QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        // Yes gives up long SMS in favour of split marks; any other answer takes the new tick back
        // and leaves long SMS as it was.
        if (answer == platform::IDYES)
            m_longSms->setChecked(false);
        else
            m_splitMarks->setChecked(false);
    }
    RecountText();
}

void DLG_Send::OnScheduleClicked()
{
    m_changed = true;
    EnablePickers();
}

void DLG_Send::ShowSignature()
{
    if (!m_frame)
        return;
    QString signature;
    m_frame->GetSignature(signature);
    if (!signature.isEmpty())
        m_signature->setText(signature);
}

void DLG_Send::InsertDefaultText()
{
    if (!m_frame)
        return;
    int32_t flag = 0;
    // The flag lies at the odd offset 141, so it is copied out and not read through an int
    // pointer, which would be misaligned. The text starts right behind its four bytes, at 145.
    std::memcpy(&flag, m_frame->m_loginReply.data() + 141, sizeof flag);
    if (flag)
        InsertText(platform::ReadWide(m_frame->m_loginReply.data() + 145, 30));
}

bool DLG_Send::FindUnsupportedText(const QString& text, QString* entry) const
{
    return m_frame && sms::FindUnsupported(text, m_frame->m_unsupportedChars, entry);
}

// Puts the composed text through its checks and questions. Only a result of true sets m_textToSend
// and arms the keyword report; a refusal leaves both as they were, though m_acceptedUnsupported
// may have been reset by then.
bool DLG_Send::CheckTextBeforeSend()
{
    QString text = MessageText().left(1023);
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("输入的短信内容不能为空!"), QStringLiteral("错误"));
        m_text->setFocus();
        return false;
    }
    text.remove(QLatin1Char('\r'));
    text.remove(QChar(0x0001));
    m_acceptedUnsupported = false;
    QString entry;
    if (FindUnsupportedText(text, &entry)) {
        const int answer = Prompts::MessageBox(
            this,
            QStringLiteral("短信内容含有部分手机或地区不支持的字符：%1。\r\n建议修改或先单发测试！是否继续发送？").arg(entry),
            QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer != platform::IDYES)
            return false;
        m_acceptedUnsupported = true;
    }
    // A text of several parts is asked about only when neither long SMS nor split marks is chosen.
    // Three parts with both boxes off raise the question about the cost; with either box on they
    // do not.
    if (m_count.parts > 1 && !m_longSms->isChecked() && !m_splitMarks->isChecked()) {
        const int answer = Prompts::MessageBox(
            this, QStringLiteral("短信内容将要被拆分多段发送，需按实际条数进行扣费，是否继续？"), QStringLiteral("提问"),
            platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer != platform::IDYES)
            return false;
    }
    m_textToSend = MessageText();
    m_textToSend.remove(QLatin1Char('\r'));
    // Arms a single keyword report for this send; CheckKeywords disarms it at the first hit.
    m_reportPending = true;
    return true;
}

// Looks for a forbidden keyword in the text and records the result in m_keywordHit and
// m_keywordFound. An ordinary hit still returns 1, so callers must read m_keywordHit to learn of
// it. 0 comes back only for a severe hit found while a report is pending.
int DLG_Send::CheckKeywords(const QString& text, int count)
{
    // The same text was reported before: it counts as a hit at once, without a second search or
    // report.
    if (!m_lastReported.isEmpty() && m_textToSend == m_lastReported) {
        m_keywordHit = true;
        return 1;
    }
    if (!m_frame)
        return 1;
    // A count of -1 stands for all rows of the list.
    const int recipients = count == -1 ? RowCount() : count;
    const sms::KeywordHit hit = sms::FindKeyword(m_frame->m_keywords, text, recipients, m_acceptedUnsupported,
                                                 m_frame->m_unsupportedChars);
    m_keywordHit = hit.hit;
    m_keywordFound = hit.keyword;
    if (m_reportPending && hit.hit) {
        m_reportPending = false;
        // In task mode an ordinary hit is not reported, and the text is then not remembered as
        // reported either. A severe hit is reported in both modes.
        if (hit.severe || !IsTaskMode()) {
            m_lastReported = m_textToSend;
            const QString login = m_frame->m_pCurrentAccount ? shell::GetWide(m_frame->m_pCurrentAccount->UserName)
                                                             : QString();
            const sms::KeywordHitReport report = sms::MakeKeywordReport(
                m_frame->m_nCorpID, m_frame->m_nUserID, text, hit.keyword, IsTaskMode(), login, hit.severe, recipients);
            m_frame->SendRequest(CMD_REPORT_KEYWORD, platform::RecordBytes(report));
        }
        if (hit.severe) {
            Prompts::MessageBox(this,
                                QStringLiteral("由于你发送了重点禁用关键字，你的帐号暂时已被禁用，请与管理员联系！"),
                                QStringLiteral("错误"), platform::MB_ICONWARNING);
            // The main window closes half a second later, from the event loop.
            QPointer<CMainFrame> frame(m_frame);
            QTimer::singleShot(500, m_frame, [frame] {
                if (frame)
                    frame->close();
            });
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// The window.

void DLG_Send::EnableEditing(bool on)
{
    // OnPaste tests this flag, since the V key still works when the buttons are disabled.
    m_editing = on;
    for (int id : {IDC_SCHEDULE, IDC_DATE, IDC_TIME, IDC_NUMBERS, IDC_ADD_NUMBERS, IDC_SEND, IDC_SAVE, IDC_PHRASES,
                   IDC_BUS_MESSAGE, IDC_INSERT_MEMO, IDC_INSERT_NICKNAME, IDC_INSERT_NAME, IDC_BLINK, IDC_NEW,
                   IDC_RESEND}) {
        if (QWidget* w = platform::GetDlgItem<QWidget>(this, id))
            w->setEnabled(on);
    }
    m_taskMode->setEnabled(on && Right(UserRights::RIGHT_TASKS));
    m_text->setReadOnly(!on);
    // Mode 0, also the answer without a frame, leaves both boxes free. Mode 1 locks both, and any
    // other mode locks long SMS alone.
    const int mode = LongSmsMode();
    m_longSms->setEnabled(on && mode == 0);
    m_splitMarks->setEnabled(on && mode != 1);
    // This has to follow the loop above, which has just enabled the number box and its button
    // without looking at the right.
    if (!Right(UserRights::RIGHT_SEND)) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
}

void DLG_Send::SetDatedMode(int flag)
{
    if (!flag) {
        m_datedMode = false;
        m_date->show();
        return;
    }
    m_datedMode = true;
    m_date->hide();
    // Though hidden, the date picker keeps its value, so whoever reads the schedule finds the
    // marker's day and not one the user picked.
    const QDateTime marker = DatedMarker();
    m_date->setDate(marker.date());
    m_time->setTime(marker.time());
    m_schedule->setChecked(true);
    m_time->setEnabled(true);
}

void DLG_Send::PrepareMemoSend()
{
    m_longSms->setChecked(true);
    m_splitMarks->setChecked(false);
    // With the check off, one number can stand in several rows, each with its own memo, and no
    // question interrupts the filling.
    m_duplicates->setChecked(false);
    // InsertText only inserts at the caret, so the old text has to be cleared first for the
    // placeholder to stand alone.
    m_text->clear();
    InsertText(kMemoPlaceholder);
    RecountText();
}

void DLG_Send::keyPressEvent(QKeyEvent* e)
{
    // OK does nothing: Enter never closes the window. Esc is Cancel, which hides it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void DLG_Send::closeEvent(QCloseEvent* e)
{
    // When QuerySaveList says no, the event is ignored and the window stays open with its rows.
    if (QuerySaveList()) {
        e->accept();
        hide();
    } else {
        e->ignore();
    }
}

platform::LRESULT DLG_Send::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    // The drop arrives as a plain pointer in wParam and is read during this call, so the sender
    // must keep the data alive until it returns. A 0 means refused or not handled here.
    if (message == WM_USER_DROP)
        return OnDropRecipients(reinterpret_cast<const QMimeData*>(wParam), lParam);
    return 0;
}

namespace sms {

void RegisterSmsSendList()
{
    // Ties the SMS kind to this class, so call this before the first SMS list is asked for by its
    // kind.
    SendListDialog::Register<DLG_Send>(ISendList::SMS);
    RegisterKeptResults();
}

}  // namespace sms
