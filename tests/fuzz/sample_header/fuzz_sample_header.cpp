// A sample buffer of any contents played by the mixer: the first two bytes
// place the header (DI), the next four choose pitch and recorded rate, the
// rest fills the buffer from offset 0. The buffer is exactly 64 KB, so a
// read outside it is caught by the address sanitiser.
#include "drivers/mixer.h"
#include "drivers/sample_header.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    const auto header_offset = static_cast<uint32_t>(data[0] | data[1] << 8);
    const unsigned pitch = data[2] | data[3] << 8;
    const unsigned rate = (data[4] | data[5] << 8) * 2u;
    std::vector<uint8_t> buffer(0x10000, 128);
    std::copy(data + 6, data + std::min<size_t>(size, 6 + buffer.size()), buffer.begin());

    const auto window = drivers::playable_window(buffer.data(), header_offset);
    drivers::Mixer mixer;
    mixer.set_channel_count(1);
    const bool playing = mixer.play(0, buffer.data(), header_offset, 127, 64);
    if (playing != window.has_value()) {
        std::abort();
    }
    if (!playing) {
        return 0;
    }
    mixer.set_pitch(0, rate, pitch);
    std::vector<float> out(size_t{2} * 4096, 0.0f);
    for (int block = 0; block < 8; ++block) {
        mixer.render(out.data(), 4096, 22050);
        const uint16_t position = mixer.position(0);
        if (position != drivers::Mixer::idle && position >= window->data_end) {
            std::abort();
        }
    }
    return 0;
}
