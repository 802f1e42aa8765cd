/*
 * Wraps the LZO library behind one-time initialisation, a lazily allocated work area and capacity
 * checks, reporting failure by return value.
 */
#include "shell/net/Lzo.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace {
bool InitLibrary()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = lzo_init() == LZO_E_OK; });
    return ok;
}
}  // namespace

const size_t CLzo::kWorkBytes = std::max<size_t>(81920, LZO1X_1_MEM_COMPRESS);

CLzo::CLzo()
{
    InitLibrary();
    EnsureWork();
}

CLzo::~CLzo() = default;

uint64_t CLzo::CompressBound(uint64_t length)
{
    // The documented worst case of LZO1X on incompressible input.
    return length + length / 16 + 64 + 3;
}

bool CLzo::EnsureWork()
{
    // An allocation that failed in the constructor is tried again on the next Compress.
    if (!m_work)
        m_work.reset(new (std::nothrow) unsigned char[kWorkBytes]);
    return m_work != nullptr;
}

bool CLzo::Compress(const unsigned char* in, size_t length, unsigned char* out, size_t* outLength)
{
    // lzo1x_1_compress is given no output limit, so the worst case must fit beforehand.
    if (!InitLibrary() || !EnsureWork() || !outLength || *outLength < CompressBound(length))
        return false;
    lzo_uint produced = 0;
    const int rc = lzo1x_1_compress(in, length, out, &produced, m_work.get());
    if (rc != LZO_E_OK)
        return false;
    *outLength = produced;
    return true;
}

bool CLzo::Decompress(const unsigned char* in, size_t length, unsigned char* out, size_t* outLength,
                      bool* outputFull)
{
    if (outputFull)
        *outputFull = false;
    if (!InitLibrary() || !outLength)
        return false;
    // Passes the capacity in and brings the produced length back; the caller's `outLength` changes
    // only on success.
    lzo_uint produced = *outLength;
    const int rc = lzo1x_decompress_safe(in, length, out, &produced, nullptr);
    if (rc != LZO_E_OK) {
        if (outputFull)
            *outputFull = rc == LZO_E_OUTPUT_OVERRUN;
        return false;
    }
    *outLength = produced;
    return true;
}
