// Inside the platform: the parts of a Machine. Each service keeps its state
// in a type of its own, defined and made in the service's file, so that no
// other service can reach into it; the machine holds one of each.
#pragma once

#include "platform/machine.h"

#include <cstdint>
#include <memory>

namespace platform {

// The current machine, or nullptr while none is alive (before a program's
// start-up, between two tests): what has no machine has nothing to wait for.
Machine* current_machine();

// The parts of the machine made as the `serial`th, while it is the current
// one; nullptr once it is gone. A registration (registration.h) that
// outlives its machine finds it gone here and ends as nothing.
Machine::Parts* parts_of(uint64_t serial);

// Destroys a part; each service defines it for its own state.
template <class State> struct Discard { void operator()(State* state) const; };
template <class State> using Part = std::unique_ptr<State, Discard<State>>;

namespace clock {
struct State;
Part<State> power_on(Backends::Clock kind);
} // namespace clock
namespace memory {
struct State;
Part<State> power_on();
} // namespace memory
namespace interrupts {
struct State;
Part<State> power_on();
} // namespace interrupts
namespace timer {
struct State;
Part<State> power_on();
// Stops the thread that delivers interrupt 8, if it runs.
void stop_thread();
} // namespace timer
namespace ports {
struct State;
Part<State> power_on();
} // namespace ports
namespace hooks {
struct State;
Part<State> power_on();
} // namespace hooks
namespace activity {
struct State;
Part<State> power_on();
} // namespace activity
namespace drives {
struct State;
Part<State> power_on();
} // namespace drives
namespace files {
struct State;
Part<State> power_on();
} // namespace files
namespace find {
struct State;
Part<State> power_on();
} // namespace find
namespace critical_error {
struct State;
Part<State> power_on();
} // namespace critical_error
namespace exit_notes {
struct State;
Part<State> power_on();
} // namespace exit_notes
namespace short_names {
struct State;
Part<State> power_on();
} // namespace short_names
namespace terminal_writer {
struct State;
Part<State> power_on(Backends::Terminal kind);
} // namespace terminal_writer
namespace video {
struct State;
Part<State> power_on(const Backends& backends);
} // namespace video
namespace teletype {
struct State;
Part<State> power_on();
} // namespace teletype
namespace console_stream {
struct State;
Part<State> power_on(Backends::Terminal kind);
} // namespace console_stream
namespace terminal {
struct State;
Part<State> power_on();
} // namespace terminal
namespace input {
struct State;
Part<State> power_on(Backends::Input kind);
} // namespace input
namespace mouse {
struct State;
Part<State> power_on(Backends::Mouse kind);
} // namespace mouse
namespace audio {
struct State;
Part<State> power_on(Backends::AudioOutput kind);
// Closes the output: its thread stops and no source is rendered any more.
void close_output();
} // namespace audio
namespace speaker {
struct State;
Part<State> power_on();
} // namespace speaker

template <> void Discard<clock::State>::operator()(clock::State* state) const;
template <> void Discard<memory::State>::operator()(memory::State* state) const;
template <> void Discard<interrupts::State>::operator()(interrupts::State* state) const;
template <> void Discard<timer::State>::operator()(timer::State* state) const;
template <> void Discard<ports::State>::operator()(ports::State* state) const;
template <> void Discard<hooks::State>::operator()(hooks::State* state) const;
template <> void Discard<activity::State>::operator()(activity::State* state) const;
template <> void Discard<drives::State>::operator()(drives::State* state) const;
template <> void Discard<files::State>::operator()(files::State* state) const;
template <> void Discard<find::State>::operator()(find::State* state) const;
template <> void Discard<critical_error::State>::operator()(critical_error::State* state) const;
template <> void Discard<exit_notes::State>::operator()(exit_notes::State* state) const;
template <> void Discard<short_names::State>::operator()(short_names::State* state) const;
template <> void Discard<terminal_writer::State>::operator()(terminal_writer::State* state) const;
template <> void Discard<video::State>::operator()(video::State* state) const;
template <> void Discard<teletype::State>::operator()(teletype::State* state) const;
template <> void Discard<console_stream::State>::operator()(console_stream::State* state) const;
template <> void Discard<terminal::State>::operator()(terminal::State* state) const;
template <> void Discard<input::State>::operator()(input::State* state) const;
template <> void Discard<mouse::State>::operator()(mouse::State* state) const;
template <> void Discard<audio::State>::operator()(audio::State* state) const;
template <> void Discard<speaker::State>::operator()(speaker::State* state) const;

// Members are made in this order and stopped in the order Machine's
// destructor gives.
struct Machine::Parts {
    uint64_t serial = 0;
    Part<clock::State> clock;
    Part<memory::State> memory;
    Part<interrupts::State> interrupts;
    Part<timer::State> timer;
    Part<ports::State> ports;
    Part<hooks::State> hooks;
    Part<activity::State> activity;
    Part<short_names::State> short_names;
    Part<drives::State> drives;
    Part<files::State> files;
    Part<find::State> find;
    Part<critical_error::State> critical_error;
    Part<terminal_writer::State> terminal_writer;
    Part<video::State> video;
    Part<teletype::State> teletype;
    Part<console_stream::State> console_stream;
    Part<terminal::State> terminal;
    Part<input::State> input;
    Part<mouse::State> mouse;
    Part<audio::State> audio;
    Part<speaker::State> speaker;
    Part<exit_notes::State> exit_notes;
};

} // namespace platform
