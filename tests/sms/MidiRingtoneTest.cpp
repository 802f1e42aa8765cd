// The MIDI to ringing-tone converter. The MIDI files are made with mido; the expected hex
// comes from a small model of the ringing-tone format's bit fields written here in Python,
// apart from the converter.
#include "sms/midi/CGetMidi.h"

#include "lib/PythonJson.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Each case: the tracks to write (lists of entries [pitch or null for a rest, duration code
// 0 = 1/32 .. 5 = whole, dotted], or raw mido events), the melody the ringing tone must carry,
// title and tempo.
const char* const kScript = R"py(
import json, sys, os
import mido

TPB = 480
def ticks(code, dotted):
    t = TPB * (1 << code) // 8
    return t * 3 // 2 if dotted else t

def melody_track(entries, lead_rest=0):
    tr = mido.MidiTrack()
    gap = 0
    if lead_rest:
        # A note off before any note: a rest that the ringing tone must skip.
        tr.append(mido.Message('note_off', note=60, velocity=0, time=0))
        gap = lead_rest
    for pitch, code, dotted in entries:
        if pitch is None:
            gap += ticks(code, dotted)
            continue
        tr.append(mido.Message('note_on', note=pitch, velocity=90, time=gap))
        tr.append(mido.Message('note_off', note=pitch, velocity=0, time=ticks(code, dotted)))
        gap = 0
    return tr

# ---- The model: the ringing-tone format's fields, from the song's notes.
TEMPOS = [25, 28, 31, 35, 40, 45, 50, 56, 63, 70, 80, 90, 100, 112, 125, 140, 160, 180, 200, 225, 250,
          285, 320, 355, 400, 450, 500, 565, 635, 715, 800, 900]
def model(melody, title, bpm, part=None):
    bits = ''
    def put(v, n):
        nonlocal bits
        bits += format(v, '0%db' % n)
    def align():
        nonlocal bits
        bits += '0' * (-len(bits) % 8)
    put(2, 8); put(0b0100101, 7); align()
    put(0b0011101, 7); put(0b001, 3); put(len(title), 4)
    for ch in title.encode('latin-1'): put(ch, 8)
    put(1, 8); put(0, 3); put(0, 2); put(0, 4)
    while melody and melody[0][0] is None:
        melody = melody[1:]
    body = ''
    used = 76 + 8 * len(title)
    count = 2
    scale = None
    taken = 0
    for pitch, code, dotted in melody:
        piece = ''
        if pitch is not None and (pitch // 12) % 4 != scale:
            piece += '010' + format((pitch // 12) % 4, '02b')
        note = 0 if pitch is None else pitch % 12 + 1
        piece += '001' + format(note, '04b') + format(5 - code, '03b') + ('01' if dotted else '00')
        if (used + len(piece)) // 8 > 199 or taken >= 129:
            break
        used += len(piece)
        count += 2 if len(piece) > 12 else 1
        if pitch is not None:
            scale = (pitch // 12) % 4
        body += piece
        taken += 1
    tempo = bpm & 0xFF
    index = next(i for i, t in enumerate(TEMPOS) if t >= tempo)
    put(count, 8); put(0b011, 3); put(0b01, 2); put(0b100, 3); put(index, 5)
    bits += body
    align(); put(0, 8)
    data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return data.hex().upper(), len(bits), taken

out = sys.argv[1]
cases = {}
def save(name, tracks, melody, title='', bpm=120, tempo_us=None, ttype=1):
    f = mido.MidiFile(type=ttype, ticks_per_beat=TPB)
    if tempo_us is not None:
        tracks[0].insert(0, mido.MetaMessage('set_tempo', tempo=tempo_us, time=0))
    f.tracks.extend(tracks)
    path = os.path.join(out, name + '.mid')
    f.save(path)
    hexa, nbits, taken = model(list(melody), title, bpm)
    cases[name] = {'file': path, 'title': title, 'hex': hexa, 'bits': nbits, 'taken': taken}

tune = [(60, 3, False), (62, 2, False), (None, 3, False), (64, 4, True), (65, 1, True), (72, 5, False),
        (71, 0, False), (None, 2, True), (48, 3, True), (84, 1, False), (61, 5, True), (66, 0, True)]
save('tune', [melody_track(tune)], tune, title='Ode', ttype=0)

# Tracks 1 and 2 without notes; the melody in track 3; track 4's notes must not join.
conductor = mido.MidiTrack([mido.MetaMessage('track_name', name='conductor', time=0)])
controls = mido.MidiTrack([mido.Message('control_change', control=7, value=100, time=0),
                           mido.Message('program_change', program=5, time=240)])
third = [(67, 3, False), (69, 3, False), (71, 4, False), (None, 3, False), (72, 2, False)]
fourth = [(40, 5, False), (41, 5, False)]
save('track3', [conductor, controls, melody_track(third), melody_track(fourth)], third, title='T3')

# A note of 10 ticks (5 units) disappears; the rest after it starts at its end.
short = mido.MidiTrack([
    mido.Message('note_on', note=60, velocity=80, time=0), mido.Message('note_off', note=60, velocity=0, time=480),
    mido.Message('note_on', note=62, velocity=80, time=0), mido.Message('note_off', note=62, velocity=0, time=10),
    mido.Message('note_on', note=64, velocity=80, time=470), mido.Message('note_off', note=64, velocity=0, time=480)])
save('short', [short], [(60, 3, False), (None, 3, False), (64, 3, False)], ttype=0)

# 300 beats per minute.
fast = [(60, 3, False), (67, 2, False)]
save('tempo300', [melody_track(fast)], fast, bpm=300, tempo_us=200000, ttype=0)
# A tempo the table holds exactly takes that entry.
save('tempo125', [melody_track(fast)], fast, bpm=125, tempo_us=480000, ttype=0)

# Leading rests are skipped.
lead = [(None, 3, False), (65, 3, False), (None, 2, False), (67, 3, False)]
save('leadrest', [melody_track(lead[1:], lead_rest=ticks(3, False))], lead, ttype=0)

# A 15-character title.
save('title15', [melody_track(fast)], fast, title='ABCDEFGHIJKLMNO', ttype=0)

# 400 notes: the ringing tone stops where its size limits end it.
many = [(48 + (i * 7) % 36, 3 + i % 2, False) for i in range(400)]
save('many', [melody_track(many)], many[:255], title='Long', ttype=0)
same = [(60 + i % 12, 2, False) for i in range(400)]
save('many1scale', [melody_track(same)], same[:255], ttype=0)

print(json.dumps({'cases': cases}))
)py";

// Runs the Python script, which writes the MIDI files into a temporary directory and prints, for
// each case, the file's path, title and expected hex. The tests pick a case by name, convert its
// file and compare the result with that hex. The directory is a member because the converter opens
// the files by path, so they must last as long as the cases. If the script fails, cases stays
// empty and error holds the reason, which is why the tests first check that cases is not empty.
struct Fixtures {
    QTemporaryDir dir;
    QJsonObject cases;
    QString error;
    Fixtures()
    {
        if (auto result = testenv::RunPythonJson(kScript, {dir.path()}, &error))
            cases = result->value(QStringLiteral("cases")).toObject();
    }
};

const Fixtures& Made()
{
    // Built on first use and kept until the process ends, so the script runs once for all tests.
    static Fixtures fixtures;
    return fixtures;
}

QJsonObject Case(const char* name)
{
    // An unknown name gives an empty object, and its file, title and hex then read as empty
    // strings.
    return Made().cases.value(QLatin1String(name)).toObject();
}

QString Convert(const QString& file, const QByteArray& title, bool header, int part = 1, int* count = nullptr)
{
    // The buffer is 16 bytes larger than the converter's limit and filled with Z, which is no hex
    // digit. The closing zero must therefore come from the converter, and stray bytes would show
    // in the comparison.
    char out[CGetMidi::kOutputSize + 16];
    std::memset(out, 'Z', sizeof out);
    CGetMidi converter;
    const int n = converter.ConvertToRingtone(file, title.constData(), part, out, header);
    if (count)
        *count = n;
    // The returned count must equal the length up to the closing zero, also for refused input,
    // where both are 0. EXPECT is needed here: an ASSERT does not compile in a function that
    // returns a value.
    EXPECT_EQ(static_cast<int>(std::strlen(out)), n);
    return QString::fromLatin1(out);
}

// Standard error goes nowhere while the damaged files are read.
class QuietStderr {
public:
    // Works on the file descriptor and not on the stream alone, so that anything written to
    // descriptor 2 by other code is silenced too.
    QuietStderr()
    {
        // Flushed before the switch so that text already written still goes to the real standard
        // error; the destructor flushes again before switching back.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        std::FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), STDERR_FILENO);
        // Closing the stream is fine, because dup2 made descriptor 2 a copy of its own.
        std::fclose(null);
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    // A duplicate of the real standard error, owned by this object. It is put back and closed
    // once, in the destructor.
    int m_saved;
};

}  // namespace

TEST(MidiRingtone, EachFileGivesTheModelsHexWithAndWithoutTheHeader)
{
    ASSERT_FALSE(Made().cases.isEmpty()) << Made().error.toStdString();
    // The names must match those the script saves. They cover note lengths and rests, choice of
    // track, vanishing notes, tempo rounding, leading rests, the longest title and the size
    // limits.
    for (const char* name : {"tune", "track3", "short", "tempo300", "tempo125", "leadrest", "title15", "many", "many1scale"}) {
        const QJsonObject c = Case(name);
        const QString file = c.value(QStringLiteral("file")).toString();
        const QByteArray title = c.value(QStringLiteral("title")).toString().toLatin1();
        const QString expected = c.value(QStringLiteral("hex")).toString();
        int count = 0;
        EXPECT_EQ(Convert(file, title, false, 1, &count), expected) << name;
        // The count is in hex digits, two to a byte. For tempo300, the 68 bits before the notes,
        // 17 for the first note with its scale and 12 for the second make 97; padded to 104 and
        // closed by a zero byte they make 112 bits, or 28 digits.
        EXPECT_EQ(count, expected.size()) << name;
        EXPECT_EQ(Convert(file, title, true, 3, &count), QStringLiteral("0036020078") + expected) << name;
        // The ten header digits are counted as well, so tempo300 gives 38 here.
        EXPECT_EQ(count, expected.size() + 10) << name;
    }
}

TEST(MidiRingtone, SongRecordKeepsTheTempoLowByteAndTheFirstTrackWithNotes)
{
    ASSERT_FALSE(Made().cases.isEmpty()) << Made().error.toStdString();
    CGetMidi converter;
    midi::SongRecord song;
    ASSERT_TRUE(converter.ReadSong(Case("tempo300").value(QStringLiteral("file")).toString(), "", &song));
    // The low byte alone is kept: 300 - 256 = 44. The model does the same before it takes the
    // first table tempo that is not lower.
    EXPECT_EQ(song.tempo, 44);   // 300 & 0xFF; encoded as the table's 45
    ASSERT_EQ(song.count, 2);
    // A quarter note, 480 ticks in these files, is 32 units in the record; the eighth note that
    // follows, 240 ticks, is 16.
    EXPECT_EQ(song.notes[0][0], 32);
    // A pitch is stored as its place within the octave plus 14 for each scale step. Note 60 is
    // place 0 in octave 5, and 5 % 4 = 1, so the value is 14.
    EXPECT_EQ(song.notes[0][1], 0 + (5 % 4) * 14);    // middle C, MIDI octave 5
    EXPECT_EQ(song.notes[1][0], 16);
    // Note 67 lies seven semitones above C, but the numbering leaves out 5, so it has place 8 and
    // the value 8 + 14 = 22.
    EXPECT_EQ(song.notes[1][1], 8 + (5 % 4) * 14);    // G (the table skips 5)

    // Track 3's five entries only (the last note's trailing rest is empty); track 4 never joins.
    ASSERT_TRUE(converter.ReadSong(Case("track3").value(QStringLiteral("file")).toString(), "T3", &song));
    EXPECT_STREQ(song.title, "T3");
    EXPECT_EQ(song.tempo, 120);
    // The song record is used again after a read that left two notes in it. A count of 5, not 7,
    // shows that each read starts afresh.
    ASSERT_EQ(song.count, 5);
    // 255 in the pitch place marks a rest; the fourth entry of this track is the quarter rest.
    EXPECT_EQ(song.notes[3][1], 255);
    // Note 72 is C in octave 6, and 6 % 4 = 2, giving 28.
    EXPECT_EQ(song.notes[4][1], 0 + (6 % 4) * 14);

    // 400 notes: the record keeps 255; the ringing tone fills its 200 bytes and no more.
    ASSERT_TRUE(converter.ReadSong(Case("many").value(QStringLiteral("file")).toString(), "", &song));
    // This is why the script passes only the first 255 notes of its long tunes to the model.
    EXPECT_EQ(song.count, 255);
    for (const char* name : {"many", "many1scale"}) {
        const QJsonObject c = Case(name);
        // The model starts its bit count at 76 plus the title: 68 for the fields before the notes
        // and 8 for the closing byte. It drops a note that would bring the count to 1600, so with
        // padding the tone ends at 200 bytes or fewer. The converter is tied to these figures by
        // the hex comparison in the first test.
        EXPECT_LE(c.value(QStringLiteral("bits")).toInt(), 200 * 8) << name;
        // The lower bound shows that the tone really was filled up to its limit and did not stop
        // early for some other cause.
        EXPECT_GT(c.value(QStringLiteral("bits")).toInt(), 190 * 8) << name;
        EXPECT_LE(c.value(QStringLiteral("taken")).toInt(), 129) << name;
    }
}

TEST(MidiRingtone, RefusesWhatItCannotConvert)
{
    ASSERT_FALSE(Made().cases.isEmpty()) << Made().error.toStdString();
    const QString tune = Case("tune").value(QStringLiteral("file")).toString();
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int count = -1;
    // A title over the format's 15 characters.
    EXPECT_EQ(Convert(tune, "ABCDEFGHIJKLMNOP", false, 1, &count), QString());
    // Refusal shows as an empty string with the count 0. Sixteen does not fit the four bits that
    // hold the title's length.
    EXPECT_EQ(count, 0);
    // A file that cannot be opened says so on standard error.
    testing::internal::CaptureStderr();
    // The header is asked for here, yet nothing comes back: a failed read must not leave a lone
    // header in the output.
    EXPECT_EQ(Convert(Made().dir.filePath(QStringLiteral("missing.mid")), "", true, 1, &count), QString());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open\n");
    // Not a MIDI file: the reader's error on standard error, and an empty tone.
    const QString text = Made().dir.filePath(QStringLiteral("text.mid"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello, this is not music");
    // Closed before the converter opens the same path, so that the buffered text is really in the
    // file.
    f.close();
    testing::internal::CaptureStderr();
    CGetMidi converter;
    midi::SongRecord song;
    // A readable file that is not MIDI still returns true. A caller has to look at the note count,
    // 0 here, to learn that nothing was found.
    EXPECT_TRUE(converter.ReadSong(text, "", &song));
    EXPECT_EQ(song.count, 0);
    // The wording belongs to the MIDI reader, so the test asks only that something was written.
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(MidiRingtone, DamagedAndTruncatedFilesNeverOverrun)
{
    ASSERT_FALSE(Made().cases.isEmpty()) << Made().error.toStdString();
    QList<QByteArray> seeds;
    // One file with a single track, one with several, and one that runs into the size limits, so
    // that damage meets each of these paths.
    for (const char* name : {"tune", "track3", "many"}) {
        QFile f(Case(name).value(QStringLiteral("file")).toString());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        seeds << f.readAll();
    }
    // Every cut of the tune: what was read before the cut, or nothing. The damaged files live
    // in memory where the system offers it, so that thousands of them take little time.
    const auto memory = QDir(QStringLiteral("/dev/shm")).exists()
                            ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/midi-XXXXXX"))
                            : std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(memory->isValid());
    const QString path = memory->filePath(QStringLiteral("damaged.mid"));
    // The file closes when f goes out of scope, so the bytes are on disk before the converter
    // reads them. Truncate matters because the same path serves every round and a shorter file
    // must not keep the old tail.
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Silences the reader's complaints from here to the end of the test. Failures still show,
    // since GoogleTest prints them on standard output.
    QuietStderr quiet;
    const QString whole = Case("tune").value(QStringLiteral("hex")).toString();
    // Starts with the empty file and stops one byte short of the whole one, so each input here is
    // cut.
    for (int cut = 0; cut < seeds[0].size(); ++cut) {
        write(seeds[0].left(cut));
        int count = -1;
        const QString hex = Convert(path, "", false, 1, &count);
        EXPECT_LE(count, whole.size() + 2) << cut;
    }
    // The fixed seed gives the same damage on each run, so the round number in a failure message
    // is enough to find the input again.
    QRandomGenerator random(4811);
    for (int round = 0; round < 4000; ++round) {
        // A copy, so that the seed stays intact for later rounds.
        QByteArray bytes = seeds[random.bounded(seeds.size())];
        const int damage = 1 + random.bounded(8);
        for (int d = 0; d < damage; ++d) {
            // Taken anew for each change, because the one before may have shortened or lengthened
            // the data.
            const int at = random.bounded(bytes.size());
            switch (random.bounded(4)) {
            case 0: bytes[at] = static_cast<char>(random.bounded(256)); break;
            case 1: bytes[at] = static_cast<char>(0xFF); break;    // long lengths and varlens
            case 2: bytes.truncate(at); break;
            // Inserts a byte from 0x80 to 0xFF. In MIDI the high bit marks a status byte, or a
            // length that goes on, so this shifts and confuses the parsing.
            default: bytes.insert(at, static_cast<char>(0x80 | random.bounded(128))); break;
            }
            // A cut at position 0 leaves nothing, and the next change would then have no position
            // to choose from.
            if (bytes.isEmpty())
                break;
        }
        write(bytes);
        int count = -1;
        // Even rounds ask for the header and odd ones do not. The returned text is not needed,
        // since Convert() itself compares the count with the length.
        Convert(path, "Fuzz", round % 2 == 0, 1, &count);
        ASSERT_GE(count, 0);
        // One less than the buffer size, because the closing zero needs the last place.
        ASSERT_LE(count, CGetMidi::kOutputSize - 1) << round;
    }
}
