#pragma once
// A reader of Standard MIDI Files (format 0, 1 and 2) that walks the header and track chunks
// and calls hooks for what the caller wants: track bounds, notes and tempo changes. Every
// chunk length and variable-length value is checked against the bytes present: a damaged or
// truncated file ends the walk with one call of the error hook, never an overrun or a hang.
#include <cstdint>
#include <functional>

namespace midi {

class MidiReader {
public:
    struct Hooks {
        std::function<int()> readByte;   // the next byte (0..255), or -1 at the end
        std::function<void(int format, int tracks, int division)> header;
        std::function<void()> trackStart;
        std::function<void()> trackEnd;
        std::function<void(int channel, int pitch, int velocity)> noteOn;
        std::function<void(int channel, int pitch, int velocity)> noteOff;
        std::function<void(int32_t microsecondsPerQuarter)> tempo;
        std::function<void(const char* text)> error;
    };

    explicit MidiReader(Hooks hooks);

    // Reads the whole file; false when it ended with an error.
    bool Read();
    // Ticks from the start of the current track, valid during a hook.
    int64_t CurrentTime() const { return m_time; }

private:
    int Byte();             // -1 at the end of the file or of the current chunk
    bool Fail(const char* text);
    bool ReadChunkHeader(char id[4], uint32_t* length);
    bool ReadFixed(int bytes, uint32_t* value);
    bool ReadVarLen(uint32_t* value);
    bool Skip(uint32_t count);
    bool ReadTrack();

    Hooks m_hooks;
    int64_t m_time = 0;
    int64_t m_left = -1;    // bytes left in the current chunk; -1 outside chunks
    bool m_failed = false;
};

}  // namespace midi
