// The GUS patch reader on any bytes, as a patch file on disk may hold them:
// it reads only what it is given and either refuses or gives samples whose
// loops lie inside their data; an accepted patch then plays low, middle
// and high keys with every loop kind, bend and release, within its data.
#include "drivers/gus_patch.h"
#include "drivers/patch_synth.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy: a read one byte past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    auto patch = drivers::read_gus_patch(bytes.data(), bytes.size());
    if (!patch) {
        return 0;
    }
    for (const drivers::GusSample& s : patch->samples) {
        if (s.length == 0 || s.frames.size() != s.length + 1) {
            std::abort();
        }
        if ((s.modes & drivers::kGusLooping) &&
            (s.loop_start >= s.loop_end || s.loop_end > s.length << 4)) {
            std::abort();
        }
    }
    auto set = std::make_shared<drivers::PatchSet>();
    set->patches.push_back({std::move(*patch), 1.0f});
    set->melodic.fill(&set->patches[0]);
    set->drums.fill(&set->patches[0]);
    auto synth = drivers::make_patch_synth(set, 22050);
    std::vector<float> out(size_t{2} * 512);
    for (uint8_t key : {0, 60, 127}) {
        synth->send({0, 0x90, key, 127});
        synth->send({0, 0x99, key, 127});
    }
    synth->send({0, 0xE0, 0x7F, 0x7F});
    for (int block = 0; block < 8; ++block) {
        synth->render(out.data(), 512);
    }
    synth->send({0, 0xB0, 123, 0});
    for (int block = 0; block < 4; ++block) {
        synth->render(out.data(), 512);
    }
    return 0;
}
