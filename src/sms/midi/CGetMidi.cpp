/*
 * Reduces a MIDI file to one melody line and packs it into the bits of a ringing tone, then into
 * hex text. ConvertToRingtone runs ReadSong, then Encode, then prints the bytes. In ReadSong the
 * MidiReader calls hooks that drive a Collector, which packs finished notes and rests into 32-bit
 * words; these are then unpacked into the SongRecord. Encode first counts the entries that fit the
 * byte limit and then writes them through a BitWriter. Its two loops must decide alike, because
 * the instruction count is written ahead of the instructions.
 */
#include "sms/midi/CGetMidi.h"

#include "sms/midi/MidiReader.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <new>

using midi::SongRecord;

namespace {

// Quantisation: a length (a quarter note counts 250) below kThresholds[i] gets step i.
constexpr int kThresholds[12] = {15, 38, 54, 78, 109, 156, 218, 312, 437, 625, 875, 1250};

// The format's tempo table (beats per minute).
constexpr int kTempos[32] = {25,  28,  31,  35,  40,  45,  50,  56,  63,  70,  80,  90,  100, 112, 125, 140,
                             160, 180, 200, 225, 250, 285, 320, 355, 400, 450, 500, 565, 635, 715, 800, 900};

// Note value of (note code mod 14): C 1 ... B 12; 5 and 13 are never produced.
constexpr uint8_t kNoteValues[14] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 0};

// Maps a duration value, in 1/128 of a whole note, to its two bit fields. The base is 128 >>
// duration; specifier 1 multiplies it by 3/2, 2 by 9/4 and 3 by 2/3, rounded down. So 144 is 64 *
// 9/4, giving duration 1 and specifier 2. 128 * 9/4 would be 288, more than a byte holds, so that
// row is absent.
struct DurationField {
    uint8_t value;
    uint8_t duration;
    uint8_t specifier;
};
constexpr DurationField kDurations[] = {
    {128, 0, 0}, {64, 1, 0}, {32, 2, 0}, {16, 3, 0}, {8, 4, 0}, {4, 5, 0},
    {192, 0, 1}, {96, 1, 1}, {48, 2, 1}, {24, 3, 1}, {12, 4, 1}, {6, 5, 1},
    {144, 1, 2}, {72, 2, 2}, {36, 3, 2}, {18, 4, 2}, {9, 5, 2},
    {85, 0, 3},  {42, 1, 3}, {21, 2, 3}, {10, 3, 3}, {5, 4, 3},  {2, 5, 3},
};

// A value outside the table is encoded as a whole note. The values ReadSong produces (4 to 128 and
// their dotted forms 6 to 192) are all listed.
DurationField FieldsOf(uint8_t value)
{
    for (const DurationField& d : kDurations)
        if (d.value == value)
            return d;
    return {value, 0, 0};
}

// Bits written most significant first into a zero-filled buffer.
class BitWriter {
public:
    // The buffer belongs to the caller and must hold at least `limit` bytes.
    BitWriter(uint8_t* buffer, int limit) : m_buffer(buffer), m_limit(limit) { std::memset(buffer, 0, limit); }
    // Writes the lowest `bits` bits of `value`. Past the limit nothing is stored, but the position
    // still advances.
    void Put(unsigned value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            const int byte = m_bit / 8;
            if (byte < m_limit && ((value >> b) & 1))
                m_buffer[byte] |= static_cast<uint8_t>(0x80 >> (m_bit % 8));
            ++m_bit;
        }
    }
    // Moves to the next byte boundary, 15 to 16 for instance; a position already on one stays. The
    // skipped bits are 0 from the initial fill.
    void Align() { m_bit = (m_bit + 7) / 8 * 8; }
    int Bytes() const { return (m_bit + 7) / 8; }

private:
    uint8_t* m_buffer;
    int m_limit;
    int m_bit = 0;
};

// The reading state while the reader walks the file.
class Collector {
public:
    explicit Collector(std::vector<uint32_t>& notes) : m_notes(notes) {}

    int state = 0;       // 0 before the first track, 1 collecting, 2 done
    int pending = -1;    // -1 none, 0 a rest, pitch + 1 a note
    int64_t started = 0;
    // Ticks per quarter note. While it is 0, Close computes a length of 0 and stores nothing.
    int division = 0;
    int tempo = 120;
    bool outOfMemory = false;

    // Ends the pending note or rest at `now` and stores it as a word: bits 0-3 hold the note (1 to
    // 12, 0 for a rest), bits 4-7 the octave, bits 8-11 the duration step and bit 12 the dot. It
    // leaves `pending` as it is, so the hooks set it afterwards.
    void Close(int64_t now)
    {
        if (pending < 0)
            return;
        // Scales ticks so that a quarter note is 250 whatever the file's division: 240 ticks at a
        // division of 480 give 125.
        const int64_t length = division > 0 ? (now - started) * 250 / division : 0;
        int i = 0;
        while (i < 12 && length >= kThresholds[i])
            ++i;
        // Anything shorter than 15 is dropped, which removes the tiny gaps between notes played in
        // sequence.
        if (i == 0)
            return;
        // Odd steps are plain and even steps dotted, two to a duration. A length of 250 gives i =
        // 7, so step 3, a plain quarter; 375 gives i = 8, the same step with a dot. Lengths from
        // 1250 up all become a dotted whole note.
        uint32_t word = static_cast<uint32_t>((i - 1) / 2) << 8;
        if (i % 2 == 0)
            word |= 1u << 12;
        if (pending > 0) {
            const int pitch = pending - 1;
            word |= static_cast<uint32_t>(pitch % 12 + 1) | static_cast<uint32_t>(pitch / 12) << 4;
        }
        Append(word);
    }

    bool HasNote() const
    {
        for (uint32_t word : m_notes)
            if (word & 0x0F)
                return true;
        return false;
    }
    void Clear() { m_notes.clear(); }

private:
    void Append(uint32_t word)
    {
        // The array grows by 256 entries at a time; when it cannot, collecting stops.
        if (outOfMemory)
            return;
        try {
            if (m_notes.size() == m_notes.capacity())
                m_notes.reserve(m_notes.capacity() + 256);
            m_notes.push_back(word);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }

    std::vector<uint32_t>& m_notes;
};

}  // namespace

// The note table maps 1 to 12 (C to B) to codes 0 to 12 without 5, matching the gap in
// kNoteValues. Its entry 0 is not used, since a rest gets code 255.
CGetMidi::CGetMidi()
    : m_noteTable{-1, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}, m_durationTable{4, 8, 16, 32, 64, 128}
{
}

bool CGetMidi::ReadSong(const QString& midiFile, const char* title, SongRecord* song)
{
    std::FILE* file = std::fopen(QFile::encodeName(midiFile).constData(), "rb");
    if (!file) {
        std::fputs("open\n", stderr);
        return false;
    }
    unsigned char buffer[1024];
    size_t filled = 0;
    size_t next = 0;

    std::vector<uint32_t> notes;
    Collector c(notes);
    midi::MidiReader* reader = nullptr;
    midi::MidiReader::Hooks hooks;
    // Refills the buffer once it is used up; -1 reports the end of the file.
    hooks.readByte = [&]() -> int {
        if (next == filled) {
            filled = std::fread(buffer, 1, sizeof buffer, file);
            next = 0;
            if (filled == 0)
                return -1;
        }
        return buffer[next++];
    };
    hooks.header = [&](int, int, int division) {
        // Only ticks per quarter note are understood; SMPTE time codes are not.
        if (division & 0x8000) {
            std::fputs("SMPTE division not supported\n", stderr);
            division = 0;
        }
        c.division = division;
    };
    hooks.trackStart = [&] {
        // `state` stays 1 after a track without notes, so the next track is collected too; once it
        // is 2, later tracks are ignored.
        if (c.state == 0)
            c.state = 1;
        c.pending = -1;
    };
    hooks.trackEnd = [&] {
        if (c.state == 1) {
            c.Close(reader->CurrentTime());
            // A track without notes (rests only) gives nothing; the next track is tried.
            if (c.HasNote())
                c.state = 2;
            else
                c.Clear();
        }
        c.pending = -1;
    };
    hooks.noteOn = [&](int, int pitch, int velocity) {
        if (velocity <= 0 || c.state != 1)
            return;
        // A new note ends the one still sounding, which keeps the melody to a single voice. In a
        // chord struck on one tick the earlier notes have length 0 and are dropped, so the last
        // one remains.
        c.Close(reader->CurrentTime());
        c.pending = pitch + 1;
        c.started = reader->CurrentTime();
    };
    hooks.noteOff = [&](int, int, int) {
        if (c.state != 1)
            return;
        c.Close(reader->CurrentTime());
        // The silence after a note is collected as a rest that the next note closes.
        c.pending = 0;
        c.started = reader->CurrentTime();
    };
    hooks.tempo = [&](int32_t microseconds) {
        // Microseconds per quarter note become beats per minute: 500000 gives 120. The last tempo
        // event before the end of the melody track counts.
        if (c.state != 2 && microseconds > 0)
            c.tempo = 60000000 / microseconds;
    };
    hooks.error = [](const char* text) {
        std::fputs(text, stderr);
        std::fputc('\n', stderr);
    };
    midi::MidiReader midiReader(std::move(hooks));
    // The hooks capture this pointer by reference and call CurrentTime through it, so it must be
    // set before Read starts.
    reader = &midiReader;
    midiReader.Read();
    std::fclose(file);
    if (c.outOfMemory)
        return false;

    // The zero fill also terminates the title, as the copy below takes at most 19 of its 20
    // characters.
    std::memset(song, 0, sizeof *song);
    if (title)
        std::strncpy(song->title, title, sizeof song->title - 1);
    song->tempo = static_cast<uint8_t>(c.tempo);
    const size_t count = notes.size() < 255 ? notes.size() : 255;
    song->count = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = notes[i];
        const int note = word & 0x0F;
        const int octave = (word >> 4) & 0x0F;
        const int code = (word >> 8) & 0x0F;
        const bool dotted = (word >> 12) & 0x0F;
        const int value = m_durationTable[code];
        song->notes[i][0] = static_cast<uint8_t>(dotted ? value * 3 / 2 : value);
        // Folds the octave into four scales of 14 codes each. Pitch 65 is note 6 in octave 5, so
        // the code is 6 + 1 * 14 = 20, which Encode splits back into scale 1 and note value 6.
        song->notes[i][1] = note == 0 ? 255 : static_cast<uint8_t>(m_noteTable[note] + (octave % 4) * 14);
    }
    song->scaleEveryNote = 0;
    return true;
}

int CGetMidi::Encode(const SongRecord& song, uint8_t* buffer, int limit) const
{
    const int titleLength = static_cast<int>(strnlen(song.title, kMaxTitle));
    BitWriter out(buffer, limit);
    out.Put(0x02, 8);       // command length 2
    out.Put(0x25, 7);       // ringing-tone programming
    out.Align();
    out.Put(0x1D, 7);       // sound
    out.Put(0x1, 3);        // basic song
    // The length field has four bits, which is why the title is cut at 15 characters.
    out.Put(titleLength, 4);
    for (int i = 0; i < titleLength; ++i)
        out.Put(static_cast<uint8_t>(song.title[i]), 8);
    out.Put(0x01, 8);       // one pattern
    out.Put(0x0, 3);        // pattern header
    out.Put(0x0, 2);        // part A
    out.Put(0x0, 4);        // no loop

    // Counting pass: which entries fit. A note and the scale instruction it needs are taken
    // together, so that every counted instruction is also written.
    const int count = song.count;
    // Rests before the first note are left out, so the tone starts with sound.
    int first = 0;
    while (first < count && song.notes[first][1] == 255)
        ++first;
    // The fixed parts take 68 bits besides the title, and the command end adds 8, which makes 76.
    // The two instructions already counted are style and tempo.
    int bits = 76 + 8 * titleLength;
    int instructions = 2;
    int scale = -1;
    int end = first;
    for (; end < count; ++end) {
        const uint8_t code = song.notes[end][1];
        int size = 12;
        int noteScale = scale;
        if (code != 255) {
            noteScale = code / 14 % 4;
            if (noteScale != scale || song.scaleEveryNote)
                size += 5;
        }
        // Stops while the end byte and its alignment still fit: with a limit of 200 the total may
        // reach 1599 bits.
        if ((bits + size) / 8 > limit - 1)
            break;
        if (limit < 1000 && end - first >= 129)
            break;
        bits += size;
        instructions += size > 12 ? 2 : 1;
        scale = noteScale;
    }

    out.Put(static_cast<unsigned>(instructions), 8);
    out.Put(0x3, 3);        // style
    out.Put(0x1, 2);        // continuous
    // Picks the first table tempo that is not below the song's, so 120 becomes 125 (index 14).
    // Anything above the table would take the last entry.
    int tempoIndex = 0;
    while (tempoIndex < 31 && kTempos[tempoIndex] < song.tempo)
        ++tempoIndex;
    out.Put(0x4, 3);        // tempo
    out.Put(static_cast<unsigned>(tempoIndex), 5);

    // Starting again from -1 repeats the counting pass's choices and gives the first note a scale
    // instruction.
    scale = -1;
    for (int i = first; i < end; ++i) {
        const uint8_t code = song.notes[i][1];
        unsigned value = 0;
        if (code != 255) {
            const int noteScale = code / 14 % 4;
            if (noteScale != scale || song.scaleEveryNote) {
                out.Put(0x2, 3);
                out.Put(static_cast<unsigned>(noteScale), 2);
                scale = noteScale;
            }
            value = kNoteValues[code % 14];
        }
        const DurationField d = FieldsOf(song.notes[i][0]);
        out.Put(0x1, 3);
        out.Put(value, 4);
        out.Put(d.duration, 3);
        out.Put(d.specifier, 2);
    }
    out.Align();
    out.Put(0x00, 8);       // command end
    return out.Bytes();
}

// Returns 0 with `output` set to an empty string on failure, provided `output` is not null. A null
// title is allowed and gives an empty one.
int CGetMidi::ConvertToRingtone(const QString& midiFile, const char* title, int part, char* output, bool withHeader)
{
    if (output)
        output[0] = 0;
    if (!output || (title && std::strlen(title) > static_cast<size_t>(kMaxTitle)))
        return 0;
    SongRecord song;
    if (!ReadSong(midiFile, title, &song))
        return 0;
    uint8_t bytes[kMaxBytes];
    const int n = Encode(song, bytes, kMaxBytes);
    int written = 0;
    auto hex = [&](uint8_t b) {
        // Each call writes two digits and a zero that the next call overwrites. Five header bytes
        // and 200 tone bytes make 410 digits, which with the final zero fill kOutputSize exactly.
        std::snprintf(output + written, 3, "%02X", b);
        written += 2;
    };
    if (withHeader) {
        for (uint8_t b : {uint8_t(0x00), uint8_t(0x36), static_cast<uint8_t>(part - 1), uint8_t(0x00), uint8_t(0x78)})
            hex(b);
    }
    for (int i = 0; i < n; ++i)
        hex(bytes[i]);
    output[written] = 0;
    return written;
}
