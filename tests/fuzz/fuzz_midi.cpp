// MIDI files.
#include "FuzzSupport.h"

#include "sms/midi/MidiReader.h"

// Feeds the input to the MIDI reader one byte at a time through readByte, which answers -1 once
// the bytes run out; the event hooks are filled but do nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    midi::MidiReader::Hooks hooks;
    hooks.readByte = [&] { return at < size ? int(data[at++]) : -1; };
    hooks.header = [](int, int, int) {};
    hooks.trackStart = [] {};
    hooks.trackEnd = [] {};
    hooks.noteOn = [](int, int, int) {};
    hooks.noteOff = [](int, int, int) {};
    hooks.tempo = [](int32_t) {};
    hooks.error = [](const char*) {};
    midi::MidiReader reader(hooks);
    reader.Read();
    return 0;
}
