/*
 * Reads a card's synthesiser settings from the environment and picks its bank file from them.
 * card_settings reads the three variables once, and soundfont_setting and chosen_soundfont then
 * work only on that copy, never on the environment.
 */
#include "bank_files.h"

#include <cstdlib>

namespace drivers {

namespace {

std::optional<std::string> setting(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An unset variable and one set to the empty string both give nullopt.
    if (!value || !*value) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

CardSettings card_settings(CardId card) {
    // Variables count from 1, so sound_blaster (id 0) reads TONEBENCH_SOUNDFONT_1.
    const int number = static_cast<int>(card) + 1;
    return {setting("TONEBENCH_SOUNDFONT_" + std::to_string(number)),
            setting("TONEBENCH_SOUNDFONT"), setting("TONEBENCH_MIDI_OUT")};
}

std::optional<std::string> soundfont_setting(const CardSettings& settings,
                                             bool every_soundfont_card) {
    if (settings.own_soundfont) {
        return settings.own_soundfont;
    }
    if (every_soundfont_card) {
        return settings.every_soundfont;
    }
    return std::nullopt;
}

BankFile chosen_soundfont(const CardSettings& settings, const BankFile& bank,
                          bool every_soundfont_card) {
    if (auto path = soundfont_setting(settings, every_soundfont_card)) {
        return {*path, ""};
    }
    return bank;
}

} // namespace drivers
