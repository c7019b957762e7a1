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

// The SoundFont the user set for `card`: TONEBENCH_SOUNDFONT_<N> for card N
// (1 to 6), else TONEBENCH_SOUNDFONT when `every_soundfont_card` holds.
// A setting counts even when it names a missing file, so that a user can
// turn a card's tunes off. Empty settings count as unset.
std::optional<std::string> soundfont_setting(CardId card, bool every_soundfont_card);

// `bank`, or the SoundFont the user set in its place.
BankFile chosen_soundfont(CardId card, const BankFile& bank, bool every_soundfont_card);

} // namespace drivers
