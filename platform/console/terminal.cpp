#include "platform/terminal.h"

#include "audio/speaker.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen.h"
#include "console/teletype.h"
#include "console/terminal_session.h"
#include "console/terminal_writer.h"
#include "dos/staged.h"
#include "machine/hooks.h"
#include "machine/parts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace platform::terminal {
namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};

// Only async-signal-safe work here: the temporary files of unfinished
// writes are removed, the terminal is put back and the signal is raised
// again with its default action, so the program ends as it would have.
void on_ending_signal(int signal_number) {
    staged::remove_all();
    terminal_writer::emergency_restore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z: the terminal is given back to the shell, the program stops, and
// when it continues the next update takes the terminal again. SIGSTOP does
// the stopping: a SIGTSTP left to its default is dropped in a process group
// without a shell.
void on_stop(int) {
    const int saved_errno = errno;
    terminal_writer::stopping();
    std::raise(SIGSTOP);
    screen::note_continued();
    errno = saved_errno;
}

void on_resize(int) {
    screen::note_resize();
    input::interrupt_wait();
}

} // namespace

struct State {
    bool suspended = false;
    // While another program runs, Ctrl-C and Ctrl-\ are for it alone, as a
    // shell leaves them while it waits: what they did before.
    struct sigaction interrupt_before {};
    struct sigaction quit_before {};
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

State& state() {
    return *machine().parts().terminal;
}

} // namespace

void restore_at_exit(int status) {
    std::fflush(stdout);
    const bool up = screen::is_up();
    screen::finish();
    // Exit after a fatal message: the text screen is gone with the alternate
    // screen, so what the program printed on it is shown again.
    if (up && status != 0 && terminal_writer::available()) {
        const std::string& text = teletype::transcript();
        console_stream::write_plain(text.data(), text.size());
        if (!text.empty() && text.back() != '\n') {
            console_stream::write_plain("\n", 1);
        }
    }
}

void suspend() {
    State& s = state();
    if (s.suspended) {
        return;
    }
    s.suspended = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &s.interrupt_before);
    sigaction(SIGQUIT, &ignore, &s.quit_before);
    if (screen::is_up()) {
        screen::present(true);
    }
    terminal_writer::close();
}

void resume() {
    State& s = state();
    if (!s.suspended) {
        return;
    }
    s.suspended = false;
    sigaction(SIGINT, &s.interrupt_before, nullptr);
    sigaction(SIGQUIT, &s.quit_before, nullptr);
    if (screen::is_up()) {
        terminal_writer::open();
        screen::present(true);
    } else {
        terminal_writer::keys_unbuffered(true);
    }
}

void attach_hooks() {
    hooks::State& h = hooks::current();
    h.retrace_poll = [] { screen::present(false); };
    h.speaker = [](bool on, unsigned frequency_hz, uint64_t order) {
        speaker::change(on, frequency_hz, order);
    };
    h.program_starting = [] { suspend(); };
    h.program_ended = [] { resume(); };
}

void install_restore_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : ending_signals) {
        sigaction(signal_number, &action, nullptr);
    }
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
    struct sigaction resize {};
    resize.sa_handler = on_resize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
}

} // namespace platform::terminal

namespace platform {

// A machine that ends while another program has the terminal gives Ctrl-C
// and Ctrl-\ back what they did before.
template <> void Discard<terminal::State>::operator()(terminal::State* state) const {
    if (state->suspended) {
        sigaction(SIGINT, &state->interrupt_before, nullptr);
        sigaction(SIGQUIT, &state->quit_before, nullptr);
    }
    delete state;
}

} // namespace platform
