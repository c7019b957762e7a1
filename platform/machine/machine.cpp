// The machine's one start-up and shut-down order.
#include "platform/machine.h"

#include "machine/parts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// The one machine alive, read by every service call (and by the timer and
// audio threads, which only run while their machine is alive).
std::atomic<Machine*> current{nullptr};
// Machines made so far: each one's serial number.
std::atomic<uint64_t> machines_made{0};

[[noreturn]] void fault(const char* what) {
    std::fputs(what, stderr);
    std::abort();
}

} // namespace

// Power-on, from the bottom up: the clock that everything reads, memory
// and the interrupt controller, the devices on them, then the host's
// terminal with the screen and console drawn on it, its input and audio.
// Nothing starts a thread here: the timer thread starts when a program
// programs the timer, the audio output with the first sound.
Machine::Machine(const Backends& backends) : backends_(backends) {
    Machine* none = nullptr;
    if (!current.compare_exchange_strong(none, this)) {
        fault("A machine is already running: one at a time.\n");
    }
    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    p.serial = ++machines_made;
    p.clock = clock::power_on(backends.clock);
    p.memory = memory::power_on();
    p.interrupts = interrupts::power_on();
    p.timer = timer::power_on();
    p.ports = ports::power_on();
    p.hooks = hooks::power_on();
    p.activity = activity::power_on();
    p.short_names = short_names::power_on();
    p.drives = drives::power_on();
    p.files = files::power_on();
    p.find = find::power_on();
    p.critical_error = critical_error::power_on();
    p.terminal_writer = terminal_writer::power_on(backends.terminal);
    p.video = video::power_on(backends);
    p.teletype = teletype::power_on();
    p.console_stream = console_stream::power_on(backends.terminal);
    p.terminal = terminal::power_on();
    p.input = input::power_on(backends.input);
    p.mouse = mouse::power_on(backends.mouse);
    p.audio = audio::power_on(backends.audio);
    p.speaker = speaker::power_on();
    p.exit_notes = exit_notes::power_on();
}

// Threads first: the timer thread (a handler may use any service), then
// the audio output's thread (it reads memory and the sources).
void Machine::stop() {
    timer::stop_thread();
    audio::close_output();
}

// Shut-down: once the threads have stopped nothing runs beside this thread,
// and the parts go in the reverse order of power-on.
Machine::~Machine() {
    stop();
    Parts& p = *parts_;
    p.exit_notes.reset();
    p.speaker.reset();
    p.audio.reset();
    p.mouse.reset();
    p.input.reset();
    // A terminal still taken over is given back.
    p.terminal.reset();
    p.console_stream.reset();
    p.teletype.reset();
    p.video.reset();
    p.terminal_writer.reset();
    // Files still open are closed, and staged writes never closed are
    // removed, as DOS closes a program's files when it ends.
    p.critical_error.reset();
    p.find.reset();
    p.files.reset();
    p.drives.reset();
    p.short_names.reset();
    p.activity.reset();
    p.hooks.reset();
    p.ports.reset();
    p.timer.reset();
    p.interrupts.reset();
    p.memory.reset();
    p.clock.reset();
    parts_.reset();
    current.store(nullptr);
}

Machine* current_machine() {
    return current.load();
}

Machine::Parts* parts_of(uint64_t serial) {
    Machine* m = current.load();
    return m != nullptr && m->parts().serial == serial ? &m->parts() : nullptr;
}

Machine& machine() {
    Machine* m = current.load();
    if (m == nullptr) {
        fault("The machine is used before it is made (platform::Machine).\n");
    }
    return *m;
}

} // namespace platform
