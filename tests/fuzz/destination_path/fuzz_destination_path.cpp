// Feeds arbitrary bytes to the destination prompt: as a path for
// ValidatePath, and as the field width, the starting dest_dir and the keys
// typed into EditDestination. Checks that dest_dir stays a string of its
// 144 bytes and that the field (text 37) keeps its length.
//
// Input: byte 0 gives the length of text 37 (0: the script gave none); the
// bytes up to the first 0xFF (at most 143, a NUL ends them early) are the
// starting dest_dir; everything after it is typed.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A bad path's warning flushes the keyboard and waits for a key while it
// beeps (retrace waits move the manual clock): two Escs then dismiss it and
// leave the prompt.
void AnswerWarning(uint64_t) {
    if (submenu == &bad_path_panel && kbhit() == 0) {
        platform::console::push_keys("\x1b\x1b");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {

    const std::string whole(reinterpret_cast<const char*>(data), size);
    ValidatePath(whole.c_str());
    if (size == 0) {
        return 0;
    }

    const platform::Machine machine{platform::Backends::for_tests()};
    const platform::Registration answering = platform::clock::add_listener(AnswerWarning);
    ResetInstallSettings();
    ResetUserInterface();
    mouse_present = 0;

    const size_t field_length = data[0] % 90;
    if (field_length > 0) {
        char* field = static_cast<char*>(std::malloc(field_length + 1));
        std::memset(field, ' ', field_length);
        field[field_length] = '\0';
        install_settings.menu_text[0][37] = field;
    }

    const std::string_view rest = std::string_view(whole).substr(1);
    const size_t separator = rest.find('\xFF');
    const std::string_view start = rest.substr(0, separator);
    const size_t start_length = std::min(start.size(), size_t{SETTING_SIZE - 1});
    std::memcpy(install_settings.dest_dir, start.data(), start_length);
    install_settings.dest_dir[start_length] = '\0';

    if (separator != std::string_view::npos) {
        platform::console::push_keys(rest.substr(separator + 1));
    }
    // Whatever was typed, the prompt ends: an extended-key prefix takes at
    // most one of these, the next one leaves.
    platform::console::push_keys("\x1b\x1b\x1b");
    EditDestination();

    Require(std::memchr(install_settings.dest_dir, '\0', SETTING_SIZE) != nullptr);
    ValidatePath(install_settings.dest_dir);
    if (field_length > 0) {
        Require(std::strlen(install_settings.menu_text[0][37]) == field_length);
    }
    return 0;
}
