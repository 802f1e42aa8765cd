/*
 * Runs the referral programme's dialogs and ties them to the session. Register fills the service
 * hooks: one makes the referral form, one hands it the reply to a submission, and two show the
 * referral list and the gift choice from their replies. The form shows its four actions as a
 * picture, maps a click to an area number, and then opens a page, asks for a list or submits the
 * fields. It sends through its ReferralSession and does not wait, so results come in later through
 * the hooks.
 */
#include "services/small/ui/DLG_Commend.h"

#include "services/small/ui/DialogParts.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/controls/BitmapResource.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/SessionServices.h"
#include "shell/service/ServiceRequests.h"
#include "shell/ui/CMainFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

using platform::Prompts;
using small::CommendRecord;
using small::parts::Button;
using small::parts::Edit;
using small::parts::Label;

namespace {

const QString kCommendError = QStringLiteral("错误");
const QString kSuccess = QStringLiteral("成功");
const QString kPrompt = QStringLiteral("提示");
const QColor kListColour(237, 238, 188);

// The hot areas in client pixels, borders included.
const QRect kHotAreas[4] = {
    QRect(QPoint(369, 69), QPoint(493, 103)),
    QRect(QPoint(369, 183), QPoint(493, 217)),
    QRect(QPoint(369, 297), QPoint(493, 331)),
    QRect(QPoint(356, 360), QPoint(509, 400)),
};
// The picture's top left corner in the client area. paintEvent draws there and ReferralPicture
// subtracts it from the hot areas, so a drawn button and its clickable area stay together only
// while both use this value.
const QPoint kPictureAt(346, 10);

// The form's picture: the programme's four actions drawn over their hot areas.
QImage ReferralPicture()
{
    // The bitmap resource is used when it loads, and the picture is drawn by hand only when it is
    // null. Clicks are matched against kHotAreas and not against the image, so a bitmap must show
    // its buttons at those same places.
    QImage art = controls::BitmapResource(382);
    if (!art.isNull())
        return art;
    art = QImage(170, 396, QImage::Format_ARGB32_Premultiplied);
    art.fill(QColor(228, 242, 255));
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    const QString texts[4] = {QStringLiteral("活动详情"), QStringLiteral("我的推荐"), QStringLiteral("积分兑换"),
                              QStringLiteral("提交我的推荐")};
    const QColor fills[4] = {QColor(70, 140, 210), QColor(60, 160, 120), QColor(220, 130, 40), QColor(200, 60, 60)};
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    for (int i = 0; i < 4; ++i) {
        // Client pixels become picture pixels: the first area's corner (369, 69) moves to (23,
        // 59). The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it
        // sharp under antialiasing.
        const QRectF r = QRectF(kHotAreas[i].translated(-kPictureAt)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, fills[i]);
        p.setPen(fills[i].darker(140));
        p.drawPath(path);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, texts[i]);
    }
    p.setPen(QColor(40, 80, 140));
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    const QString notes[3] = {QStringLiteral("了解推荐规则与积分"), QStringLiteral("查看推荐与积分记录"),
                              QStringLiteral("用积分兑换礼品")};
    // Only the first three areas have a note, set 8 pixels below the area's last row: for the
    // first one that is 103 - 10 + 8 = 101 in the picture.
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(0, kHotAreas[i].bottom() - kPictureAt.y() + 8, art.width(), 40), Qt::AlignHCenter | Qt::AlignTop, notes[i]);
    return art;
}

void StyleList(CReportCtrl* list)
{
    small::parts::TintList(list, kListColour);
}

QLineEdit* BalanceEdit(QWidget* parent, int id, const QRect& at)
{
    auto* e = new QLineEdit(parent);
    platform::SetControlId(e, id);
    e->setReadOnly(true);
    e->setGeometry(at);
    return e;
}

}  // namespace

// ---- DLG_Commend

DLG_Commend::DLG_Commend(ReferralSession session, QWidget* parent) : QDialog(parent), m_session(std::move(session))
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("推荐用户赢积分"));
    // The hot areas and the picture have fixed client positions, so the dialog must not be
    // resized. The 170 by 396 picture ends at 516 across and 406 down, just inside this size.
    setFixedSize(520, 412);
    // Without tracking, move events come only while a button is held, and the hand cursor would
    // not appear on a plain hover.
    setMouseTracking(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    auto* mine = new QGroupBox(QStringLiteral("我的信息"), this);
    mine->setGeometry(10, 8, 330, 116);
    Label(mine, QStringLiteral("姓名"), {10, 24, 60, 22});
    m_name = Edit(mine, IDC_NAME, 30, {74, 24, 72, 22});
    Label(mine, QStringLiteral("*"), {148, 24, 8, 22});
    Label(mine, QStringLiteral("移动电话"), {160, 24, 58, 22});
    m_mobile = Edit(mine, IDC_MOBILE, 30, {218, 24, 100, 22});
    Label(mine, QStringLiteral("*"), {320, 24, 8, 22});
    Label(mine, QStringLiteral("联系电话"), {10, 54, 60, 22});
    m_phone = Edit(mine, IDC_PHONE, 30, {74, 54, 244, 22});
    Label(mine, QStringLiteral("Email/QQ"), {10, 84, 60, 22});
    m_email = Edit(mine, IDC_EMAIL, 60, {74, 84, 244, 22});

    auto* customer = new QGroupBox(QStringLiteral("推荐用户资料"), this);
    customer->setGeometry(10, 132, 330, 270);
    Label(customer, QStringLiteral("企业名称"), {10, 24, 70, 22});
    m_corp = Edit(customer, IDC_CORP, 60, {84, 24, 228, 22});
    Label(customer, QStringLiteral("*"), {314, 24, 8, 22});
    Label(customer, QStringLiteral("联系人姓名"), {10, 54, 70, 22});
    m_contact = Edit(customer, IDC_CONTACT, 30, {84, 54, 228, 22});
    Label(customer, QStringLiteral("*"), {314, 54, 8, 22});
    Label(customer, QStringLiteral("联系电话"), {10, 84, 70, 22});
    m_contactPhone = Edit(customer, IDC_CONTACT_PHONE, 30, {84, 84, 228, 22});
    Label(customer, QStringLiteral("*"), {314, 84, 8, 22});
    Label(customer, QStringLiteral("移动电话"), {10, 114, 70, 22});
    m_contactMobile = Edit(customer, IDC_CONTACT_MOBILE, 30, {84, 114, 228, 22});
    Label(customer, QStringLiteral("Email/QQ"), {10, 144, 70, 22});
    m_contactEmail = Edit(customer, IDC_CONTACT_EMAIL, 60, {84, 144, 228, 22});
    Label(customer, QStringLiteral("短信需求"), {10, 174, 70, 22});
    m_needs = new QPlainTextEdit(customer);
    platform::SetControlId(m_needs, IDC_NEEDS);
    m_needs->setGeometry(84, 174, 228, 84);
    // The needs field holds 199 characters and its terminator.
    platform::LimitText(m_needs, 199, QStringLiteral("短信需求"));

    // The picture's actions take the place of these buttons.
    const std::pair<int, QString> hidden[] = {{1, QStringLiteral("提交我的推荐")},
                                              {IDC_DETAILS, QStringLiteral("活动详情")},
                                              {IDC_MY_REFERRALS, QStringLiteral("我的推荐")},
                                              {IDC_GIFTS, QStringLiteral("积分兑换")}};
    for (const auto& [id, text] : hidden)
        Button(this, text, id, {0, 0, 10, 10})->hide();

    m_picture = ReferralPicture();
    // Children show the dialog's painted background where the pointer moves over them.
    for (QWidget* child : findChildren<QWidget*>())
        child->setMouseTracking(true);
}

DLG_Commend::~DLG_Commend() = default;

void DLG_Commend::SetInfo(QByteArrayView record)
{
    // The reads below go by fixed offsets as far as byte 324 and check no length, so they rely on
    // the full-size record made here. service::CommendRecord is a function, not the packed struct
    // small::CommendRecord used elsewhere in these dialogs.
    const QByteArray info = service::CommendRecord(record);
    // Each 32-character field takes 64 bytes, which gives the offsets 4, 68, 132 and 196. The
    // phone comes before the mobile number here, the reverse of their order on the form.
    m_name->setText(platform::ReadWide(info.constData() + 4, 32));
    m_phone->setText(platform::ReadWide(info.constData() + 68, 32));
    m_mobile->setText(platform::ReadWide(info.constData() + 132, 32));
    m_email->setText(platform::ReadWide(info.constData() + 196, 64));
}

int DLG_Commend::HotAreaAt(const QPoint& at)
{
    // The result is the array index plus one, which leaves 0 free for a miss: (400, 80) is in the
    // first area and gives 1, while (400, 150) lies between two areas and gives 0. OnHotArea's
    // cases follow this numbering, so the order of kHotAreas matters.
    for (int i = 0; i < 4; ++i) {
        if (kHotAreas[i].contains(at))
            return i + 1;
    }
    return 0;
}

QString DLG_Commend::DetailsPageAddress()
{
    const QString fallback = QStringLiteral("http://www.ostrel.cn/Commend/Detail.aspx");
    const QString address = platform::Config::Value(QStringLiteral("ReferralDetailsAddress"), fallback).toString();
    const QUrl url(address);
    // The setting is used only when it is a valid http or https address; a file address, for
    // example, gives the fallback. QUrl returns the scheme in lower case, so a setting written
    // with HTTPS passes too.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return fallback;
    return address;
}

void DLG_Commend::OnHotArea(int area)
{
    // The session's functions are tested before use because calling an empty std::function throws.
    // Areas 2 and 3 only send a request here; the dialogs that show those lists are made in
    // Register's hooks from the reply bodies.
    switch (area) {
    case 1:
        if (m_session.openPage)
            m_session.openPage(DetailsPageAddress());
        break;
    case 2:
        if (m_session.send)
            m_session.send(CMD_LIST_COMMENDS, small::MakeListRequest(m_session.userId));
        break;
    case 3:
        if (m_session.send)
            m_session.send(CMD_LIST_GIFTS, small::MakeListRequest(m_session.userId));
        break;
    case 4:
        OnOK();
        break;
    default: break;
    }
}

void DLG_Commend::OnOK()
{
    const struct {
        QLineEdit* edit;
        const char16_t* text;
    } checks[] = {
        {m_name, u"漏输字段，请输入你的姓名！"},
        {m_mobile, u"漏输字段，请输入你的移动电话！"},
        {m_corp, u"漏输字段，请输入推荐用户企业名称！"},
        {m_contact, u"漏输字段，请输入推荐用户联系人姓名！"},
        {m_contactPhone, u"漏输字段，请输入推荐用户联系电话！"},
    };
    // The fields are checked in array order, and the first one that fails gets the message and the
    // focus and ends the attempt, so nothing is sent until all five pass.
    for (const auto& check : checks) {
        if (check.edit->text().size() <= 2) {
            Prompts::MessageBox(this, QString::fromUtf16(check.text), kCommendError, platform::MB_ICONWARNING);
            check.edit->setFocus();
            return;
        }
    }
    // ID, State, Points and the reserved blocks are not set below, so they are sent with the value
    // they get here.
    auto r = platform::ZeroRecord<CommendRecord>();
    r.Kind = 0;
    r.CorpID = m_session.corpId;
    r.UserID = m_session.userId;
    PRAVLEN_SET_WIDE(r, CommendRecord, Name, m_name->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, Phone, m_phone->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, Mobile, m_mobile->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, Email, m_email->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, CustomerCorp, m_corp->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, ContactName, m_contact->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, ContactPhone, m_contactPhone->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, ContactMobile, m_contactMobile->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, ContactEmail, m_contactEmail->text());
    PRAVLEN_SET_WIDE(r, CommendRecord, Needs, m_needs->toPlainText());
    r.Submitted = platform::ToSystemTime(platform::Clock::Now());
    // The dialog stays open after sending. OnServerReply decides from the result whether to close
    // it, keep it as it is or empty it for another customer.
    if (m_session.send)
        m_session.send(CMD_COMMEND, small::MakeCommendRequest(r));
}

void DLG_Commend::OnServerReply(QByteArrayView body)
{
    const service::CommendResult result = service::ParseCommendResult(body);
    // On failure the form stays open with its text untouched, so the user can correct it and
    // submit again.
    if (result.status != 1) {
        Prompts::MessageBox(this, QStringLiteral("你的推荐客户已登记失败，请检查填写的各个字段是否异常然后重试！"),
                            QStringLiteral("失败"), platform::MB_ICONWARNING);
        return;
    }
    // Referrals and gift redemptions share this reply, and kind 1 marks a redemption. That one
    // closes the dialog without offering another entry.
    if (result.kind == 1) {
        Prompts::MessageBox(this, QStringLiteral("你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！"),
                            kSuccess, platform::MB_ICONINFORMATION);
        accept();
        return;
    }
    const int answer = Prompts::MessageBox(
        this, QStringLiteral("你的推荐客户已成功登记，非常感谢你对Selvary的支持！\r\n是否继续登记新的推荐客户？"), kSuccess,
        platform::MB_ICONQUESTION | platform::MB_YESNO);
    if (answer != platform::IDYES) {
        accept();
        return;
    }
    // Only the customer's fields and the needs are emptied. The user's own name, phones and email
    // stay for the next referral, and OnOK reads them again from the form.
    m_needs->clear();
    for (QLineEdit* e : {m_corp, m_contactEmail, m_contactMobile, m_contact, m_contactPhone})
        e->clear();
    m_name->setFocus();
}

void DLG_Commend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background has to be filled first, since it covers the whole client area and would hide
    // the picture.
    p.fillRect(rect(), kBackground);
    p.drawImage(kPictureAt, m_picture);
}

void DLG_Commend::mouseMoveEvent(QMouseEvent* event)
{
    // Area 0 counts as false, so outside the four areas the cursor goes back to the default.
    if (HotAreaAt(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}

void DLG_Commend::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The action depends on where the left button is released; where it was pressed is not
        // looked at.
        if (const int area = HotAreaAt(event->position().toPoint()))
            OnHotArea(area);
    }
    QDialog::mouseReleaseEvent(event);
}

// ---- DLG_Commend_My

DLG_Commend_My::DLG_Commend_My(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("我的推荐用户"));
    setFixedSize(620, 380);
    Label(this, QStringLiteral("我的积分余额"), {12, 12, 90, 24});
    m_balance = BalanceEdit(this, IDC_BALANCE, {104, 12, 120, 24});
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setGeometry(10, 46, 600, 284);
    StyleList(m_list);
    m_list->SetColumns(QStringLiteral(" 序号,50; 类 型,70; 状态,70; 积分,50;提交时间,90;  事件,250;"));
    Button(this, QStringLiteral("兑换礼品"), IDC_EXCHANGE, {400, 340, 100, 30})->hide();
    auto* ok = Button(this, QStringLiteral("确 定"), 1, {510, 340, 100, 30});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DLG_Commend_My::SetReferralList(QByteArrayView body)
{
    const small::ReferralList list = small::ReadReferralList(body);
    m_balance->setText(QString::number(list.balance));
    // The old rows go first, so a second reply replaces the list instead of adding to it.
    m_list->DeleteAllItems();
    int row = 0;
    for (const CommendRecord& r : list.records) {
        const SYSTEMTIME& t = r.Submitted;
        // The strings must follow the column order set in the constructor. A record with Kind 1
        // and State 2 in the first row reads 1, 兑换礼品, 已成交, then its points, the date as in
        // 2024.03.05, and CustomerCorp. A Submitted of all zeros shows as 0000.00.00.
        m_list->InsertItemEx(row, QStringList{QString::number(row + 1), small::KindText(r.Kind), small::StateText(r.State),
                                              QString::number(r.Points),
                                              QString::asprintf("%04d.%02d.%02d", t.wYear, t.wMonth, t.wDay),
                                              PRAVLEN_WIDE(r, CommendRecord, CustomerCorp)});
        ++row;
    }
}

// ---- DLG_Commend_DH

DLG_Commend_DH::DLG_Commend_DH(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("我的积分竞换礼品"));
    setFixedSize(300, 380);
    Label(this, QStringLiteral("我的积分余额"), {12, 12, 90, 24});
    m_balance = BalanceEdit(this, IDC_BALANCE, {104, 12, 120, 24});
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setGeometry(10, 46, 280, 284);
    StyleList(m_list);
    // OnOK takes the first selected row only, so the list allows no more than one.
    m_list->View()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->SetColumns(QStringLiteral(" 序号,50;所需积分,70;礼品类型,130;"));
    auto* ok = Button(this, QStringLiteral("确 定"), 1, {84, 340, 100, 30});
    ok->setDefault(true);
    auto* cancel = Button(this, QStringLiteral("取 消"), 2, {190, 340, 100, 30});
    connect(ok, &QPushButton::clicked, this, &DLG_Commend_DH::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The row and column of the double click are dropped: OnOK goes by the selection, so both ways
    // of choosing pass the same checks.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnOK(); });
}

void DLG_Commend_DH::SetGiftList(QByteArrayView body)
{
    // The reply is kept as a member because OnOK later needs the balance and the chosen gift's
    // points and name.
    m_gifts = small::ReadGiftList(body);
    m_balance->setText(QString::number(m_gifts.balance));
    m_list->DeleteAllItems();
    // The map is emptied together with the rows, since old keys would point into the gift list
    // that has just been replaced.
    m_giftOfRow.clear();
    int row = 0;
    for (const small::GiftRecord& g : m_gifts.gifts) {
        m_list->InsertItemEx(row, QStringList{QString::number(row + 1), QString::number(g.Points),
                                              PRAVLEN_WIDE(g, small::GiftRecord, Name)});
        m_list->SetItemData(row, CReportCtrl::ItemValue(quint32(g.ID)));
        // The row's key is tied to the gift's index in m_gifts. If the third gift moves to the top
        // when the list is sorted, its key still leads to index 2, while the row number would give
        // the wrong gift.
        m_giftOfRow.insert(m_list->GetRowKey(row), size_t(row));
        ++row;
    }
}

void DLG_Commend_DH::OnOK()
{
    const int row = m_list->FindNextSelected(-1);
    const auto at = m_giftOfRow.constFind(m_list->GetRowKey(row));
    // The order of the tests matters: *at may be read only once at is known not to be the end. An
    // index past the gift list is treated like no selection.
    if (row < 0 || at == m_giftOfRow.constEnd() || *at >= m_gifts.gifts.size()) {
        Prompts::MessageBox(this, QStringLiteral("请先在左边列表选择你要兑换的礼品！"), kPrompt, platform::MB_ICONINFORMATION);
        return;
    }
    // This is a copy, so it stays valid while the message boxes below are open, even if the gift
    // list is replaced meanwhile.
    const small::GiftRecord gift = m_gifts.gifts[*at];
    // A gift that costs exactly the balance is allowed: with 500 points, one of 500 passes and one
    // of 501 is refused.
    if (gift.Points > m_gifts.balance) {
        Prompts::MessageBox(this, QStringLiteral("你选择兑换的礼品需要%1积分，而你的积分余额不足，请重新选择！").arg(gift.Points),
                            kPrompt, platform::MB_ICONINFORMATION);
        return;
    }
    const QString text = QStringLiteral("你选择兑换的礼品是[%1]需要扣减%2积分，是否继续！")
                             .arg(PRAVLEN_WIDE(gift, small::GiftRecord, Name))
                             .arg(gift.Points);
    if (Prompts::MessageBox(this, text, QStringLiteral("提问"), platform::MB_ICONQUESTION | platform::MB_YESNO)
        != platform::IDYES)
        return;
    // Set only after Yes and just before the dialog is accepted, so ChosenGift is empty after a
    // cancel.
    m_chosen = gift;
    accept();
}

// ---- Registration

void DLG_Commend::Register(postlogin::SessionServices& services, CMainFrame* frame)
{
    // The hooks are stored in services and may be called after the frame is gone. Each one that
    // needs the frame holds this guarded pointer instead of the raw one.
    QPointer<CMainFrame> owner(frame);
    services.makeReferralDialog = [owner](QWidget* parent, QByteArrayView record) -> QDialog* {
        if (!owner)
            return nullptr;
        ReferralSession session;
        // The IDs are copied when the dialog is made, so a form that is already open keeps them
        // even if the frame's change later.
        session.corpId = owner->m_nCorpID;
        session.userId = owner->m_nUserID;
        // With the frame gone this returns false instead of calling into it; openPage below does
        // the same.
        session.send = [owner](uint32_t code, QByteArray body) { return owner && owner->SendRequest(code, std::move(body)); };
        session.openPage = [owner](const QString& address) { return owner && owner->OpenWebPage(address); };
        // The dialog is made and filled but not run here. The caller gets the pointer, and parent,
        // when given, deletes the dialog with itself.
        auto* dialog = new DLG_Commend(std::move(session), parent);
        dialog->SetInfo(record);
        return dialog;
    };
    services.referralReply = [](QDialog* dialog, QByteArrayView reply) {
        // qobject_cast gives null for a null pointer or another kind of dialog, and the reply is
        // then ignored.
        if (auto* form = qobject_cast<DLG_Commend*>(dialog))
            form->OnServerReply(reply);
    };
    services.referralList = [owner](QByteArrayView reply) {
        DLG_Commend_My dialog(owner);
        // The list is filled before the modal run, because the dialog lives on the stack and is
        // gone when this hook returns.
        dialog.SetReferralList(reply);
        platform::RunModal(dialog);
    };
    services.giftDialog = [owner](QByteArrayView reply) -> std::optional<postlogin::SessionServices::Gift> {
        DLG_Commend_DH dialog(owner);
        dialog.SetGiftList(reply);
        // Cancelling gives no gift. The second test makes sure there is a value before it is read
        // below.
        if (platform::RunModal(dialog) != QDialog::Accepted || !dialog.ChosenGift())
            return std::nullopt;
        // ChosenGift returns its optional by value, so the record is copied out here; a reference
        // to it would dangle after this line.
        const small::GiftRecord gift = *dialog.ChosenGift();
        // Only the name and points are passed on. No request is sent here, so the redemption
        // itself is left to the caller.
        return postlogin::SessionServices::Gift{PRAVLEN_WIDE(gift, small::GiftRecord, Name), gift.Points};
    };
}
