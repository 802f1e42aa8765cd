#pragma once
// What the server link needs of the connection settings. The main frame and the login dialog
// fill it from their settings record before every connect.
#include <QString>
#include <cstdint>

struct LinkOptions {
    // "host" or "host:port"; without a usable port the link uses 2046.
    QString server;

    bool useProxy = false;
    int proxyType = 2;  // 0 SOCKS 4, 1 SOCKS 4A, 2 SOCKS 5, 3 HTTP 1.1
    QString proxyHost;
    int proxyPort = 0;
    QString proxyUser;      // used for SOCKS 5 and HTTP 1.1 only
    QString proxyPassword;

    // Carry the packets over HTTP posts to the gateway instead of the TCP link.
    bool useGateway = false;
    QString gatewayHost;    // empty: the whole server text
    uint16_t gatewayPort = 80;
};
