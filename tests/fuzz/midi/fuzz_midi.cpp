// The MIDI reader on any bytes, as the tune area may hold them: it reads
// only what it is given and either refuses or gives messages in time order.
#include "drivers/midi_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto tune = drivers::read_midi_file(data, size);
    if (!tune) {
        return 0;
    }
    double last_s = 0;
    for (const drivers::MidiMessage& m : tune->messages) {
        if (m.status < 0x80 || m.status > 0xEF || m.data1 > 0x7F || m.data2 > 0x7F ||
            m.time_s < last_s) {
            std::abort();
        }
        last_s = m.time_s;
    }
    return 0;
}
