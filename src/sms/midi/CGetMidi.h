#pragma once
// Turns a Standard MIDI File into a ringing tone of the Smart Messaging format (ringing-tone
// programming, basic song, one pattern), written as upper-case hexadecimal text ready for a
// binary SMS. The melody comes from the first track that holds notes; every note and rest is
// quantised to the format's durations.
#include <QString>

#include <cstdint>
#include <vector>

namespace midi {

// What the reading step hands to the encoding step.
struct SongRecord {
    char title[20];          // 8-bit characters, zero-terminated
    uint8_t tempo;           // beats per minute, low byte
    uint8_t count;           // notes, at most 255
    uint8_t notes[256][2];   // per note: duration value, note code (255 a rest); 255 used
    uint8_t scaleEveryNote;  // always 0: a scale instruction only where the scale changes
};
static_assert(sizeof(SongRecord) == 535);

}  // namespace midi

class CGetMidi {
public:
    static constexpr int kOutputSize = 411;   // hex text and its terminating zero
    static constexpr int kMaxTitle = 15;
    static constexpr int kMaxBytes = 200;

    CGetMidi();

    // Writes the ringing tone of `midiFile` into `output` (at least kOutputSize characters)
    // and returns the number of hex characters, or 0 when the file cannot be opened or read,
    // the title is longer than 15 characters or memory runs out. With `withHeader` the five
    // bytes 00 36 (part - 1) 00 78 come first.
    int ConvertToRingtone(const QString& midiFile, const char* title, int part, char* output, bool withHeader);

    // The steps on their own: reading a file into a song record (false when it cannot be
    // opened or memory runs out) and encoding a record (the byte count).
    bool ReadSong(const QString& midiFile, const char* title, midi::SongRecord* song);
    int Encode(const midi::SongRecord& song, uint8_t* buffer, int limit) const;

private:
    int8_t m_noteTable[13];
    uint8_t m_durationTable[6];
};
