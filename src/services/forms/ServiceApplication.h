#pragma once
// The service application forms (request 82): the four forms' fixed texts, the 1732-byte
// application record, the checks of a filled form, the submission throttle that the forms
// share with the feedback command, and the placement of the form's group box on its page.
#include <QByteArray>
#include <QByteArrayView>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace forms {

#pragma pack(push, 1)
struct ServiceApplicationRecord {
    int32_t CorpID;
    int32_t UserID;
    char16_t CorpName[64];
    char16_t UserName[64];
    char16_t ContactName[32];
    char16_t ContactPhone[32];
    char16_t Mobile[32];
    char16_t Email[64];
    char16_t Industry[64];      // the website on the bridge form
    char16_t Requirements[508];
    int32_t ServiceType;
};
#pragma pack(pop)
static_assert(sizeof(ServiceApplicationRecord) == 1732);
static_assert(offsetof(ServiceApplicationRecord, CorpName) == 8);
static_assert(offsetof(ServiceApplicationRecord, UserName) == 136);
static_assert(offsetof(ServiceApplicationRecord, ContactName) == 264);
static_assert(offsetof(ServiceApplicationRecord, ContactPhone) == 328);
static_assert(offsetof(ServiceApplicationRecord, Mobile) == 392);
static_assert(offsetof(ServiceApplicationRecord, Email) == 456);
static_assert(offsetof(ServiceApplicationRecord, Industry) == 584);
static_assert(offsetof(ServiceApplicationRecord, Requirements) == 712);
static_assert(offsetof(ServiceApplicationRecord, ServiceType) == 1728);

enum class FormKind { Query, Aword, Register, Bridge };

// What tells the four forms apart.
struct FormSpec {
    FormKind kind;
    int page;              // page number in the page host
    int templateId;
    const char* className;
    int32_t serviceType;   // in the record
    const char16_t* caption;       // group box 1341
    const char16_t* fieldLabel;    // label of edit 1317
    bool websiteRequired;
    const char16_t* success;
    const char16_t* failure;
    const char16_t* introduction;  // edit 1342
    const char16_t* link;          // the service's introduction page, unless set otherwise
};
const FormSpec& Spec(FormKind kind);
// The address of the form's introduction page: the setting "ServicePageAddress_<class name>"
// when it is an http or https address, else the built-in one.
QString ServicePageAddress(const FormSpec& spec);
// The form a page number shows, or null.
const FormSpec* SpecOfPage(int page);

// Longest texts the edits take, in characters. The requirements stop at 507, which with the
// terminator fills the record's 508 characters.
inline constexpr int kNameChars = 30;
inline constexpr int kPhoneChars = 30;
inline constexpr int kMobileChars = 30;
inline constexpr int kEmailChars = 62;
inline constexpr int kIndustryChars = 62;
inline constexpr int kRequirementChars = 507;

struct ApplicationForm {
    QString name;
    QString phone;
    QString mobile;
    QString email;
    QString industry;
    QString requirements;
};

// The refusal of an incomplete form, or an empty text when it may go.
QString CheckForm(const FormSpec& spec, const ApplicationForm& form);

// Request 82's body. No text runs past its field.
QByteArray MakeApplication(int32_t corpId, int32_t userId, const QString& corpName, const QString& userName,
                           const ApplicationForm& form, int32_t serviceType);
// Reply 82: taken when the int32 at +0 is non-zero (a short body is a refusal).
bool ApplicationTaken(QByteArrayView body);

// Five minutes between two applications or feedbacks of one run.
inline constexpr uint32_t kApplicationIntervalMs = 300000;
// True when an application at tick `now` comes too soon after the last one. Nothing sent yet
// (`last` empty) is never too soon; the difference is taken modulo 2^32 so a wrapped tick
// count still measures.
bool ApplicationTooSoon(std::optional<uint32_t> last, uint32_t now);

// Where the group box goes on a page of the given size: centred across, and a little above
// the middle when there is room (the top is v, or v - v/2 once v exceeds 20).
QPoint GroupBoxOrigin(QSize page, QSize box);

}  // namespace forms
