#pragma once
// Names and texts of the program that several windows share.
#include <QString>

namespace shell {

// The product name (the application title of message boxes and the tray tip).
inline constexpr char16_t kProductName[] = u"Selvary";
// The main window's title until login.
inline constexpr char16_t kMainTitle[] = u"Selvary V6.88";

// The maker's support address (setting "SupportAddress"): the about box's e-mail link and
// the login dialog's support line.
QString SupportAddress();
// The support hotline (setting "SupportHotline"): the about box, the feedback form and the
// mail service's welcome text give the same number.
QString SupportHotline();
// The login dialog's support line: "技术支持：" and the support address.
QString SupportText();

// The about box's product line: when the text holds "%s" after its first character, the
// first "%s" becomes `date` (the build date, GetBuildDate); otherwise the text is returned unchanged.
QString FormatBuildLine(const QString& text, const QString& date);

}  // namespace shell
