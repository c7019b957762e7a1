// Where the cards find their banks: the files Debian's packages install,
// unless the user names another SoundFont in the environment.
#pragma once

#include "card_table.h"

#include <optional>
#include <string>

namespace drivers {

// A bank file and the Debian package that installs it (empty for a file the
// user named).
struct BankFile {
    std::string path;
    std::string package;
};

inline const BankFile timgm6mb{"/usr/share/sounds/sf2/TimGM6mb.sf2", "timgm6mb-soundfont"};
inline const BankFile fluid_r3_gm{"/usr/share/sounds/sf2/FluidR3_GM.sf2", "fluid-soundfont-gm"};
inline const BankFile musescore_general{"/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
                                        "musescore-general-soundfont-small"};
// A patch set's configuration, not a SoundFont: the GUS card's bank.
inline const BankFile freepats{"/etc/timidity/freepats.cfg", "freepats"};

// The settings in the environment that choose a card's synthesiser. They
// are read on the thread that asks for the synthesiser and handed to the
// thread that loads it: the environment is the main line's to read and
// change. Empty settings count as unset.
struct CardSettings {
    std::optional<std::string> own_soundfont;   // TONEBENCH_SOUNDFONT_<N> for card N (1 to 6)
    std::optional<std::string> every_soundfont; // TONEBENCH_SOUNDFONT
    std::optional<std::string> midi_out;        // TONEBENCH_MIDI_OUT

    bool operator==(const CardSettings&) const = default;
};

CardSettings card_settings(CardId card);

// The SoundFont the user set: the card's own, else the one for every card
// when `every_soundfont_card` holds. A setting counts even when it names a
// missing file, so that a user can turn a card's tunes off.
std::optional<std::string> soundfont_setting(const CardSettings& settings,
                                             bool every_soundfont_card);

// `bank`, or the SoundFont the user set in its place.
BankFile chosen_soundfont(const CardSettings& settings, const BankFile& bank,
                          bool every_soundfont_card);

} // namespace drivers
