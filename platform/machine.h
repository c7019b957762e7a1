// The machine: one object that owns every service of the platform (memory,
// the interrupt controller and its vectors, the timer, the clock, audio,
// ports, input, mouse, speaker) and starts and stops them in one order.
// The DOS-style calls the programs make (int386, outp, dos_open, kbhit...)
// act on the current machine: the one alive. There is one at a time.
//
// The host back-ends are chosen when the machine is made. A program gets
// the host's own (dos_startup makes its machine); a test makes one in a
// line, `platform::Machine machine{platform::Backends::for_tests()};`, and
// gets a machine at power-on that is gone, threads and all, at its end.
#pragma once

#include <memory>

namespace platform {

struct Backends {
    // The system's steady clock, or a clock that stands still until
    // clock::advance_us moves it (and delivers the timer's ticks and the
    // null output's audio on the caller's thread).
    enum class Clock { system, manual };
    // Keys and mouse reports from the terminal (or standard input), or from
    // a queue the test fills (console::push_keys).
    enum class Input { terminal, scripted };
    // The sound device when one opens (else the null output), or the null
    // output always: the mix is consumed by the clock, nothing is heard.
    enum class AudioOutput { device, null };
    // The mouse (interrupt 0x33): the terminal's own mouse reporting (there
    // when the terminal reports the mouse), a mouse the test moves
    // (mouse::set_scripted), or none. A choice apart from Input: scripted
    // keys come with or without a mouse, and a terminal's keys with its
    // mouse or with none.
    enum class Mouse { terminal, scripted, none };
    // The host's terminal (standard output's, else the controlling one;
    // plain lines when there is none), or no terminal at all: nothing is
    // drawn or written, and the text page is what there is to read.
    enum class Terminal { host, none };

    Clock clock = Clock::system;
    Input input = Input::terminal;
    AudioOutput audio = AudioOutput::device;
    Mouse mouse = Mouse::terminal;
    Terminal terminal = Terminal::host;
    // The screen's rows with no terminal (Terminal::none): the PC's 25, or
    // what a test wants. A host terminal's rows are its own. Chosen with
    // the machine, as a real terminal's height is chosen by its user.
    int rows = 25;

    // A manual clock at zero, scripted keys, the null output, no terminal
    // and, unless the test asks for a scripted one, no mouse.
    static constexpr Backends for_tests(Mouse mouse = Mouse::none) {
        return {Clock::manual, Input::scripted, AudioOutput::null, mouse, Terminal::none};
    }
};

class Machine {
  public:
    // Builds every service at power-on and makes this the current machine.
    explicit Machine(const Backends& backends);
    // Stops the services in order (see machine.cpp); then no machine is
    // current until the next is made.
    ~Machine();
    // Stops the machine's threads (the timer's, the audio output's); the
    // services stay, on the caller's thread alone. The destructor does it
    // first; a program's exit does it before it puts the terminal back.
    void stop();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Backends& backends() const { return backends_; }

    // The services' own state, each known only to its service.
    struct Parts;
    Parts& parts() { return *parts_; }

  private:
    Backends backends_;
    std::unique_ptr<Parts> parts_;
};

// The current machine. Calling a service with no machine alive ends the
// program with a message: it is a fault of the caller.
Machine& machine();

} // namespace platform
