/*
 * Walks a Standard MIDI File byte by byte and reports what it finds through the hooks. Read checks
 * the header chunk, then hands each track chunk to ReadTrack, which decodes the events and keeps
 * the running time in ticks. All input passes through Byte, which counts m_left down so that no
 * read crosses the end of the current chunk. A helper that runs out of data returns false or -1,
 * and its caller turns that into an error through Fail.
 */
#include "sms/midi/MidiReader.h"

#include <cstring>
#include <utility>

namespace midi {

MidiReader::MidiReader(Hooks hooks) : m_hooks(std::move(hooks)) {}

// m_left is the number of bytes left in the chunk, or -1 for no limit while a chunk header is
// read. The end of the chunk, the end of the input and a missing hook all give -1.
int MidiReader::Byte()
{
    if (m_left == 0 || !m_hooks.readByte)
        return -1;
    const int c = m_hooks.readByte();
    if (c < 0 || c > 255)
        return -1;
    if (m_left > 0)
        --m_left;
    return c;
}

// Reports only the first error of a run. It returns false so that callers can report and leave in
// one statement.
bool MidiReader::Fail(const char* text)
{
    if (!m_failed && m_hooks.error)
        m_hooks.error(text);
    m_failed = true;
    return false;
}

// Reads big-endian: the bytes 07 A1 20 give 500000. `*value` is written only when all bytes
// arrived.
bool MidiReader::ReadFixed(int bytes, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = Byte();
        if (c < 0)
            return false;
        v = (v << 8) | static_cast<uint32_t>(c);
    }
    *value = v;
    return true;
}

bool MidiReader::ReadVarLen(uint32_t* value)
{
    // At most four bytes (28 bits), as the file format allows.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = Byte();
        if (c < 0)
            return false;
        // Each byte adds seven bits, and its top bit says that another follows: 81 48 gives 1 *
        // 128 + 72 = 200.
        v = (v << 7) | static_cast<uint32_t>(c & 0x7F);
        if (!(c & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

bool MidiReader::Skip(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (Byte() < 0)
            return false;
    return true;
}

bool MidiReader::ReadChunkHeader(char id[4], uint32_t* length)
{
    // Lifts the limit of the previous chunk; the caller must set m_left to the new length before
    // reading the body. The id has no terminating zero, hence the memcmp in Read.
    m_left = -1;
    for (int i = 0; i < 4; ++i) {
        const int c = Byte();
        if (c < 0)
            return false;
        id[i] = static_cast<char>(c);
    }
    return ReadFixed(4, length);
}

bool MidiReader::Read()
{
    m_failed = false;
    char id[4];
    uint32_t length = 0;
    if (!ReadChunkHeader(id, &length) || std::memcmp(id, "MThd", 4) != 0)
        return Fail("not a MIDI file");
    if (length < 6)
        return Fail("header chunk too short");
    m_left = length;
    uint32_t format = 0, tracks = 0, division = 0;
    // Skipping what remains of the chunk lets a header longer than six bytes pass.
    if (!ReadFixed(2, &format) || !ReadFixed(2, &tracks) || !ReadFixed(2, &division) || !Skip(m_left))
        return Fail("truncated header chunk");
    if (m_hooks.header)
        m_hooks.header(static_cast<int>(format), static_cast<int>(tracks), static_cast<int>(division));

    // `t` advances only after a track chunk, so chunks of other kinds do not use up the announced
    // number of tracks.
    for (uint32_t t = 0; t < tracks;) {
        if (!ReadChunkHeader(id, &length))
            return Fail("missing track chunk");
        m_left = length;
        if (std::memcmp(id, "MTrk", 4) != 0) {
            // Chunks of other kinds are skipped whole.
            if (!Skip(length))
                return Fail("truncated chunk");
            continue;
        }
        if (!ReadTrack())
            return false;
        ++t;
    }
    return true;
}

bool MidiReader::ReadTrack()
{
    // Time starts at 0 in each track, and delta times add up from there.
    m_time = 0;
    if (m_hooks.trackStart)
        m_hooks.trackStart();
    int status = 0;
    while (m_left > 0) {
        uint32_t delta = 0;
        if (!ReadVarLen(&delta))
            return Fail("bad delta time");
        m_time += delta;
        int c = Byte();
        if (c < 0)
            return Fail("truncated event");
        // A byte with the top bit set is a new status. Any other byte is the first data byte of an
        // event that reuses the last one (running status), so after 90 3C 40 the bytes 3E 40
        // following a delta time are another note-on.
        if (c & 0x80) {
            status = c;
            c = -1;   // no data byte read yet
        } else if (status == 0) {
            return Fail("data byte without status");
        }
        if (status == 0xFF) {
            // Meta and system exclusive events cancel running status, so the next event must bring
            // its own status byte.
            status = 0;
            const int type = Byte();
            uint32_t size = 0;
            // Comparing the size with m_left refuses an event that claims to reach beyond its
            // chunk before any of its data is read.
            if (type < 0 || !ReadVarLen(&size) || size > m_left)
                return Fail("truncated meta event");
            // End of track: whatever is left in the chunk is skipped so that the next chunk header
            // is read from the right place. A track that simply uses up its chunk also ends
            // normally.
            if (type == 0x2F) {
                if (!Skip(static_cast<uint32_t>(m_left)))
                    return Fail("truncated track chunk");
                break;
            }
            if (type == 0x51 && size == 3) {
                uint32_t tempo = 0;
                if (!ReadFixed(3, &tempo))
                    return Fail("truncated meta event");
                if (m_hooks.tempo)
                    m_hooks.tempo(static_cast<int32_t>(tempo));
            } else if (!Skip(size)) {
                return Fail("truncated meta event");
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            status = 0;
            uint32_t size = 0;
            if (!ReadVarLen(&size) || size > m_left)
                return Fail("truncated system exclusive event");
            if (!Skip(size))
                return Fail("truncated system exclusive event");
            continue;
        }
        if (status >= 0xF1) {
            // System common and real-time messages do not belong in a file.
            return Fail("unexpected status byte");
        }
        const int kind = status & 0xF0;
        const int channel = status & 0x0F;
        const int first = c >= 0 ? c : Byte();
        if (first < 0 || (first & 0x80))
            return Fail("truncated channel event");
        int second = 0;
        // Program change (C0) and channel pressure (D0) carry one data byte, the other channel
        // events two. Events that no hook receives are still read in full to keep the position
        // right.
        if (kind != 0xC0 && kind != 0xD0) {
            second = Byte();
            if (second < 0 || (second & 0x80))
                return Fail("truncated channel event");
        }
        if (kind == 0x90 && second > 0) {
            if (m_hooks.noteOn)
                m_hooks.noteOn(channel, first, second);
        } else if (kind == 0x90) {
            // Passed on as it stands: the caller decides what a velocity of 0 means.
            if (m_hooks.noteOn)
                m_hooks.noteOn(channel, first, 0);
        } else if (kind == 0x80) {
            if (m_hooks.noteOff)
                m_hooks.noteOff(channel, first, second);
        }
    }
    m_left = -1;
    // Reached only when the track was read without error; a failed track has had trackStart but
    // gets no trackEnd.
    if (m_hooks.trackEnd)
        m_hooks.trackEnd();
    return true;
}

}  // namespace midi
