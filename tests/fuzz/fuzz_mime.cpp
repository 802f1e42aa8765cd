// MIME texts: every decoder of the mail codec.
#include "FuzzSupport.h"

#include "services/mail/MimeCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    mail::Base64Decode(text);
    mail::UUDecode(text);
    mail::QPDecode(text);
    mail::DecodeHeaderWords(text);
    return 0;
}
