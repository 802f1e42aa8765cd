#pragma once
// LZO1X-1 compression with its work area, and the bounded LZO1X decompressor. One object per
// thread that compresses: the work area is not shared.
#include <cstddef>
#include <cstdint>
#include <memory>

class CLzo {
public:
    // The work area of the compressor (at least 81920 bytes).
    static const size_t kWorkBytes;

    CLzo();
    virtual ~CLzo();
    CLzo(const CLzo&) = delete;
    CLzo& operator=(const CLzo&) = delete;

    // Bytes the compressor may write for `length` input bytes (the library's own bound).
    static uint64_t CompressBound(uint64_t length);

    // LZO1X-1. `outLength` carries the capacity of `out` in and the produced length out.
    bool Compress(const unsigned char* in, size_t length, unsigned char* out, size_t* outLength);
    // Bounded (safe) LZO1X decompression: never writes past the capacity in `outLength`, never
    // reads past `length`; true only when the stream decoded completely. `*outputFull` (when
    // given) tells a stream that needs more room than `*outLength` from a damaged one.
    bool Decompress(const unsigned char* in, size_t length, unsigned char* out, size_t* outLength,
                    bool* outputFull = nullptr);

private:
    bool EnsureWork();
    std::unique_ptr<unsigned char[]> m_work;
};
