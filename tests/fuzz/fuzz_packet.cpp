// The packet link: received bytes assembled into packets, each body decoded; the same bytes
// walked as a gateway reply.
#include "FuzzSupport.h"

#include "shell/net/Gateway.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CLzo lzo;
    const auto decode = [](const _Socket_Head& head, QByteArray&& wire) {
        QByteArray body;
        net::DecodeBody(head, wire, lzo, &body);
        return true;
    };
    net::PacketAssembler assembler(1 << 20);
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size; at += 97)
        if (assembler.Feed(bytes + at, qint64(std::min<size_t>(97, size - at)), decode).status != net::PacketAssembler::Status::Ok)
            break;
    net::gateway::WalkReply(QByteArray(bytes, qsizetype(size)), 1 << 20, decode);
    return 0;
}
