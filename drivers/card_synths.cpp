// One factory a card: the synthesiser of the card's family, its bank, and
// the gain that brings its demo tune to the loudness of the others.
#include "bank_files.h"
#include "fluid_synth.h"
#include "midi_out.h"
#include "mt32_synth.h"
#include "opl_synth.h"
#include "patch_synth.h"
#include "synth.h"

#include <filesystem>
#include <string>
#include <utility>

namespace drivers {

namespace {

bool present(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

MadeSynth lacking(const BankFile& bank) {
    return {nullptr, bank.path, bank.package};
}

// A SoundFont card: `bank` unless the user set another SoundFont for it.
MadeSynth soundfont_card(const CardSettings& settings, const BankFile& bank, FluidOptions options,
                         unsigned rate_hz) {
    const BankFile chosen = chosen_soundfont(settings, bank, true);
    if (!present(chosen.path)) {
        return lacking(chosen);
    }
    options.soundfont = chosen.path;
    auto synth = make_fluid_synth(options, rate_hz);
    if (!synth) {
        return lacking(chosen);
    }
    return {std::move(synth), "", ""};
}

// The Soundblaster's OPL3 chip, emulated, plays our own FM bank: there is
// no bank file to find.
MadeSynth sound_blaster(unsigned rate_hz) {
    return {make_opl_synth(rate_hz), "", ""};
}

// The AWE32 came up with its reverb and chorus on.
MadeSynth awe32(const CardSettings& settings, unsigned rate_hz) {
    FluidOptions options;
    options.reverb = true;
    options.chorus = true;
    return soundfont_card(settings, timgm6mb, options, rate_hz);
}

// The Ultrasound plays GUS patches; TONEBENCH_SOUNDFONT_3 may name another
// patch set's configuration (timidity's format) in place of freepats'.
MadeSynth gravis_ultrasound(const CardSettings& settings, unsigned rate_hz) {
    const BankFile chosen = chosen_soundfont(settings, freepats, false);
    if (!present(chosen.path)) {
        return lacking(chosen);
    }
    auto synth = make_patch_synth(load_patch_set(chosen.path), rate_hz);
    if (!synth) {
        return lacking(chosen);
    }
    return {std::move(synth), "", ""};
}

MadeSynth sound_canvas(const CardSettings& settings, unsigned rate_hz) {
    FluidOptions options;
    options.gs = true;
    options.reverb = true;
    options.chorus = true;
    options.gain = 0.66; // MuseScore General is some 4 dB quieter than the GM fonts
    return soundfont_card(settings, musescore_general, options, rate_hz);
}

MadeSynth lapc(const CardSettings& settings, unsigned rate_hz) {
    FluidOptions options;
    options.reverb = true;
    MadeSynth made = soundfont_card(settings, fluid_r3_gm, options, rate_hz);
    if (made.synth) {
        made.synth = make_mt32_synth(std::move(made.synth));
    }
    return made;
}

// TONEBENCH_MIDI_OUT, when set, names the device or FIFO the bytes go to;
// otherwise the card plays through the largest General MIDI SoundFont.
MadeSynth general_midi(const CardSettings& settings, unsigned rate_hz) {
    if (const auto& out = settings.midi_out) {
        std::error_code error;
        if (!std::filesystem::exists(*out, error)) {
            return {nullptr, *out, ""};
        }
        return {make_midi_out(*out), "", ""};
    }
    FluidOptions options;
    options.reverb = true;
    return soundfont_card(settings, fluid_r3_gm, options, rate_hz);
}

} // namespace

MadeSynth make_synth(CardId card, const CardSettings& settings, unsigned rate_hz) {
    switch (card) {
    case CardId::sound_blaster:
        return sound_blaster(rate_hz);
    case CardId::awe32:
        return awe32(settings, rate_hz);
    case CardId::gravis_ultrasound:
        return gravis_ultrasound(settings, rate_hz);
    case CardId::sound_canvas:
        return sound_canvas(settings, rate_hz);
    case CardId::lapc:
        return lapc(settings, rate_hz);
    case CardId::general_midi:
        return general_midi(settings, rate_hz);
    }
    return {};
}

} // namespace drivers
