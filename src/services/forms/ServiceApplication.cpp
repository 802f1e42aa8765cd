/*
 * Holds the four application forms as one constant table and supplies the steps of a submission:
 * finding the form's entry, checking the filled fields, packing them into a record, reading the
 * answer and spacing out submissions. The functions keep no state between calls, so the caller
 * holds the tick of the last application. MakeApplication checks neither the fields nor the
 * interval; CheckForm and ApplicationTooSoon have to be called before it.
 */
#include "services/forms/ServiceApplication.h"

#include "platform/Config.h"
#include "platform/RecordBytes.h"

#include <QUrl>

#include <array>
#include <cstring>

namespace forms {

namespace {

// The entries must stand in the order of FormKind, because Spec uses the kind as the index: Bridge
// has the value 3 and so must be the fourth entry. SpecOfPage searches by page number and does not
// depend on the order.
const std::array<FormSpec, 4> kSpecs = {{
    {FormKind::Query, 29, 284, "CFSmsQuery_SQ", 1, u"Selvary-查询系统", u"应用行业", false,
     u"短信查询系统申请已成功提交，我们会尽快处理！", u"短信查询系统申请失败，请与管理员联系！",
     u"\u3000\u3000短信查询系统让你的客户随时用手机查询企业的信息：客户把查询代码发送到服务号码，"
     u"系统按企业设定的内容自动以短信回复，全天不停，无需人工值守。\r\n"
     u"\u3000\u3000如果你需要短信查询系统功能，请填好以下申请表，我们的工作人员将会尽快与你联系。\r\n"
     u"\u3000\u3000查询系统具有以下特点：\r\n"
     u"\u3000\u30001. 查询代码和回复内容由企业自行设定，随时修改；\r\n"
     u"\u3000\u30002. 支持按手机号码进行查询权限认证；\r\n"
     u"\u3000\u30003. 每一次查询都有日志可查；\r\n"
     u"\u3000\u30004. 可与企业已有的数据库连接，回复实时数据；\r\n"
     u"\u3000\u30005. 客户使用普通手机即可查询，无需安装任何软件。",
     u"https://www.pravlen.example/service/query.aspx"},
    {FormKind::Aword, 30, 288, "CFSmsAword_SQ", 3, u"Selvary-调研及抽奖系统", u"应用行业", false,
     u"调研及抽奖系统开通申请已成功提交，我们会尽快处理！", u"调研及抽奖系统开通申请失败，请与管理员联系！",
     u"\u3000\u3000调研及抽奖系统让企业通过短信开展有奖问答、投票调查和抽奖活动：参与者用手机发送答案或选项，"
     u"系统自动统计结果并按规则抽出中奖者，活动结果一目了然。\r\n"
     u"\u3000\u3000如果你需要调研及抽奖系统功能，请填好以下申请表，我们的工作人员将会尽快与你联系。",
     u"https://www.pravlen.example/service/aword.aspx"},
    {FormKind::Register, 31, 286, "CFSmsRegister_SQ", 2, u"Selvary-会员注册系统", u"应用行业", false,
     u"会员注册系统申请已成功提交，我们会尽快处理！", u"会员注册系统申请失败，请与管理员联系！",
     u"\u3000\u3000会员注册系统让你的客户用手机发送一条短信到服务号码即可成为企业的会员，"
     u"会员资料自动进入企业的通讯录，方便日后的关怀和营销。\r\n"
     u"\u3000\u3000如果你需要会员注册系统功能，请填好以下申请表，我们的工作人员将会尽快与你联系。",
     u"https://www.pravlen.example/service/register.aspx"},
    {FormKind::Bridge, 12, 199, "CFLMR", 0, u"Selvary-短信Lumora", u"使用网站", true,
     u"短信Lumora申请已成功提交，我们会尽快处理！", u"提交短信Lumora申请失败，请与管理员联系！",
     u"\u3000\u3000短信Lumora把网站上发生的事情，例如新的订单、客户留言，即时以短信转发到工作人员的手机上，"
     u"让你不在电脑前也不会错过任何一位客户。\r\n"
     u"\u3000\u3000如果你需要短信Lumora功能，请填好以下申请表，我们的工作人员将会尽快与你联系。",
     u"https://www.pravlen.example/service/lumora.aspx"},
}};

}  // namespace

const FormSpec& Spec(FormKind kind)
{
    return kSpecs[static_cast<size_t>(kind)];
}

QString ServicePageAddress(const FormSpec& spec)
{
    const QString set =
        platform::Config::Value(QStringLiteral("ServicePageAddress_%1").arg(QLatin1String(spec.className))).toString();
    // Strict parsing rejects a malformed address instead of repairing it, so the built-in link is
    // used then, as it is for another scheme or a missing host. QUrl gives the scheme in lower
    // case, so a setting written with "HTTPS" passes too.
    const QUrl url(set, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
        !url.host().isEmpty())
        return set;
    return QString::fromUtf16(spec.link);
}

const FormSpec* SpecOfPage(int page)
{
    for (const FormSpec& s : kSpecs) {
        if (s.page == page)
            return &s;
    }
    return nullptr;
}

QString CheckForm(const FormSpec& spec, const ApplicationForm& form)
{
    // The first missing field decides the message, so the order of the tests is the order in which
    // the user is asked. Only emptiness counts: a text of blanks passes as filled in.
    if (form.name.isEmpty())
        return QStringLiteral("资料输入不完整：请填入姓名!");
    if (form.phone.isEmpty())
        return QStringLiteral("资料输入不完整：请填入联系电话!");
    if (spec.websiteRequired && form.industry.isEmpty())
        return QStringLiteral("资料输入不完整：请填入使用网址!");
    return {};
}

QByteArray MakeApplication(int32_t corpId, int32_t userId, const QString& corpName, const QString& userName,
                           const ApplicationForm& form, int32_t serviceType)
{
    auto r = platform::ZeroRecord<ServiceApplicationRecord>();
    r.CorpID = corpId;
    r.UserID = userId;
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, CorpName, corpName);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, UserName, userName);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, ContactName, form.name);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, ContactPhone, form.phone);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, Mobile, form.mobile);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, Email, form.email);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, Industry, form.industry);
    PRAVLEN_SET_WIDE(r, ServiceApplicationRecord, Requirements, form.requirements);
    r.ServiceType = serviceType;
    return platform::RecordBytes(r);
}

bool ApplicationTaken(QByteArrayView body)
{
    int32_t v = 0;
    if (body.size() < 4)
        return false;
    std::memcpy(&v, body.data(), 4);
    return v != 0;
}

bool ApplicationTooSoon(std::optional<uint32_t> last, uint32_t now)
{
    // With last = 4294967196 and now = 200 the unsigned difference is 300 ms, which is too soon. A
    // difference of exactly 300000 is let through.
    return last && uint32_t(now - *last) < kApplicationIntervalMs;
}

QPoint GroupBoxOrigin(QSize page, QSize box)
{
    const int left = (page.width() - box.width()) / 2;
    const int v = (page.height() - box.height()) / 2;
    // A page 500 high with a box 400 high gives v = 50 and a top of 25. At v = 21 the integer
    // division gives 21 - 10 = 11, while a box taller than the page gets a negative top.
    return {left, v <= 20 ? v : v - v / 2};
}

}  // namespace forms
