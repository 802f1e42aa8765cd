/*
 * Fills a settings record with its defaults, the call-management options through a function of
 * their own that also works on a record already in use.
 */
#include "shell/ConnectionSettings.h"

#include "shell/WideField.h"

#include <cstring>

namespace shell {

// Clears nothing beyond the fields it sets; the others keep their values.
void SetPhoneBoxDefaults(ConnectionSettings& s)
{
    s.PhoneBoxEnabled = 1;
    s.PopupOnOffHook = 1;
    s.HideOnHangUp = 1;
    s.PopupOnIncoming = 1;
    s.PopupOnOutgoing = 1;
    s.AutoRecord = 1;
    s.MinRecordSeconds = 8;
    s.OutgoingDetectDelay = 7;
    SetWide(s.LocalAreaCode, u"");
}

void SetDefaultSettings(ConnectionSettings& s)
{
    // Must come first: it would wipe the defaults set below, and fields not set there stay zero.
    std::memset(&s, 0, sizeof s);
    SetWide(s.Server, u"自动");
    s.ProxyType = 2;
    SetWide(s.ProxyHost, u"192.168.0.1");
    s.ProxyPort = 8000;
    s.ModemPort = 1;
    s.ModemDeleteOnReceive = 1;
    s.ModemClearEvery = 15;
    s.SubmitSpeed = 2;
    s.CleanSent = 1;
    s.CleanSendLog = 1;
    s.BeepOnReceive = 1;
    s.AutoUpdateCheck = 1;
    SetWide(s.SqlServer, u".");
    SetWide(s.SqlDatabase, u"smsdata");
    SetWide(s.SqlUser, u"sa");
    s.PhoneBoxReserved = 1;
    SetPhoneBoxDefaults(s);
    SetWide(s.BusDbfFolder, u"d:\\Bus");
    s.PreviewRows = 1000;
    s.AutoDeleteDays = 15;
}

}  // namespace shell
