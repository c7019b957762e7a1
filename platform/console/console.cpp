// The keyboard: kbhit() and getch() without echo, with DOS key codes.
#include "platform/console.h"

#include "console/input.h"
#include "console/screen.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Once standard input has ended, a key is reported waiting: no key can ever
// come, and the program's getch() then ends it with its message instead of
// the program spinning on kbhit() for good.
int kbhit() {
    namespace input = platform::input;
    input::idle_poll();
    return input::key_waiting() || input::ended() ? 1 : 0;
}

int getch() {
    namespace input = platform::input;
    for (;;) {
        platform::screen::present(false);
        input::poll();
        if (input::key_waiting()) {
            return input::take_key();
        }
        if (input::scripted()) {
            throw std::runtime_error("getch: the scripted keys have run out");
        }
        if (input::ended()) {
            // Standard input has run dry while the program waits for a key:
            // no key can ever come, so the program ends rather than hang.
            std::fputs("\nStandard input ended while a key was awaited.\n", stderr);
            // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
            std::exit(1);
        }
        input::wait(input::forever);
    }
}

namespace platform::console {

void push_keys(std::string_view bytes) {
    input::push_scripted(bytes);
}

void clear_keys() {
    input::clear();
}

uint64_t idle_waits() {
    return input::idle_waits();
}

} // namespace platform::console
