// What every synthesiser of ours must do alike: a single A4 (program 0,
// velocity 100) sounds at 440 Hz.
#include "synth_probe.h"

#include "drivers/opl_synth.h"
#include "drivers/patch_synth.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace synth_probe;

struct Family {
    const char* name;
    std::function<std::unique_ptr<drivers::Synth>()> make; // empty result: not installed
};

// Each family is built fresh for the run; a factory that returns nullptr marks the family as not
// installed, and the test prints a note and moves on rather than failing.
const Family families[] = {
    {"OPL3 FM", [] { return drivers::make_opl_synth(rate_hz); }},
    {"GUS patches",
     [] {
         const auto config = drivers::find_patch_config();
         return config.empty()
                    ? nullptr
                    : drivers::make_patch_synth(drivers::load_patch_set(config), rate_hz);
     }},
};

TEST(FamilySynths, AnA4SoundsAt440Hz) {
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        auto synth = family.make();
        if (!synth) {
            std::printf("%s: not installed, skipped\n", family.name);
            continue;
        }
        send(*synth, 0xC0, 0);
        // Program 0 is set first, then a note on for key 69 (A4) at velocity 100.
        send(*synth, 0x90, 69, 100);
        // The first 0.05 s is rendered and thrown away, so the onset does not enter the pitch
        // measurement; the tolerance of 0.5% is 2.2 Hz.
        render(*synth, 0.05);
        EXPECT_NEAR(fundamental_hz(render(*synth, 1.0).mono()), 440.0, 0.005 * 440.0);
    }
}

} // namespace
