/*
 * Builds fixed-size reply bodies for the side services and installs the feedback handler. Bodies
 * start zero-filled and have just their known fields written, so the remaining bytes go out as
 * zero. The body functions hold no state and send nothing themselves.
 */
#include "standin/StandinService.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

namespace {

}  // namespace

void InstallFeedback(StandIn& server, std::shared_ptr<FeedbackDesk> desk)
{
    server.SetHandler(CMD_SEND_FEEDBACK, [desk](StandIn&, const Request&) {
        QByteArray body(8, '\0');
        // Read anew for each request, so a test can switch between accepting and refusing while
        // the server runs. It is atomic because no lock guards it.
        platform::PutInt32(body, 0, desk->accepted.load());
        return QList<Reply>{Reply::Packet(CMD_SEND_FEEDBACK, body)};
    });
}

QByteArray CommendInfoBody(int32_t webPage, const QString& address)
{
    QByteArray body(644, '\0');
    platform::PutInt32(body, 324, webPage);
    // The address field takes the rest of the record: (644 - 328) / 2 = 158 wide characters.
    platform::WriteWide(body.data() + 328, (644 - 328) / 2, address);
    return body;
}

QByteArray CommendResultBody(int32_t status, int32_t kind)
{
    QByteArray body(140, '\0');
    platform::PutInt32(body, 0, status);
    platform::PutInt32(body, 136, kind);
    return body;
}

QByteArray WhiteListBody(int32_t status)
{
    QByteArray body(308, '\0');
    platform::PutInt32(body, 0, status);
    return body;
}

}  // namespace standin
