/*
 * Translates the stored connection settings into the options for the server link, turning integer
 * flags into booleans and trimming the host names but not the credentials.
 */
#include "shell/login/LoginLink.h"

#include "shell/WideField.h"

namespace shell {

LinkOptions LinkOptionsFrom(const ConnectionSettings& settings)
{
    LinkOptions options;
    options.server = GetWide(settings.Server).trimmed();
    options.useProxy = settings.UseProxy != 0;
    // A type outside 0..3, such as 7, becomes 0.
    options.proxyType = settings.ProxyType >= 0 && settings.ProxyType <= 3 ? settings.ProxyType : 0;
    options.proxyHost = GetWide(settings.ProxyHost).trimmed();
    options.proxyPort = settings.ProxyPort;
    options.proxyUser = GetWide(settings.ProxyUser);
    options.proxyPassword = GetWide(settings.ProxyPassword);
    options.useGateway = settings.UseGateway != 0;
    return options;
}

}  // namespace shell
