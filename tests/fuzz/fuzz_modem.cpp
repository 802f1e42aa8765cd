// Modem output: the framing fed in pieces (each piece's length from the byte before it), and
// each frame's text read as a PDU.
#include "FuzzSupport.h"

#include "devices/modem/ModemPort.h"

namespace {

class Frames : public modem::ModemPortOwner {
public:
    void ParseResponse(const QString& line1, const QString& line2, const QString&, int) override
    {
        int status = 0;
        QString address, text, stamp, centre;
        modem::ModemPort::DecodePdu(line2, &status, &address, &text, &stamp, &centre);
        modem::ModemPort::DecodePdu(line1, &status, &address, &text, &stamp, &centre);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modem::ModemPort port;
    Frames frames;
    port.SetOwner(&frames);
    for (size_t at = 0; at < size;) {
        const size_t piece = std::min<size_t>(size - at - 1, data[at] % 64 + 1);
        port.Receive(QByteArrayView(reinterpret_cast<const char*>(data) + at + 1, qsizetype(piece)));
        at += piece + 1;
    }
    return 0;
}
