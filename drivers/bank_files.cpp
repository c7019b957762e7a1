#include "bank_files.h"

#include <cstdlib>

namespace drivers {

namespace {

std::optional<std::string> setting(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::optional<std::string> soundfont_setting(CardId card, bool every_soundfont_card) {
    const int number = static_cast<int>(card) + 1;
    if (auto own = setting("TONEBENCH_SOUNDFONT_" + std::to_string(number)))
        return own;
    if (every_soundfont_card)
        return setting("TONEBENCH_SOUNDFONT");
    return std::nullopt;
}

BankFile chosen_soundfont(CardId card, const BankFile& bank, bool every_soundfont_card) {
    if (auto path = soundfont_setting(card, every_soundfont_card))
        return {*path, ""};
    return bank;
}

} // namespace drivers
