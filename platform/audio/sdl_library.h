// Inside the platform: SDL2, loaded when sound is first needed rather than
// when a program starts. SDL2 pulls in some fifty libraries (X11, Wayland,
// PulseAudio) whose loading would otherwise be most of a program's start-up,
// and a program that never sounds never pays for it.
#pragma once

#include <SDL.h>

namespace platform::audio::sdl {

// The functions the device output uses, from the loaded library.
struct Library {
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_QuitSubSystem) quit_subsystem;
    decltype(&SDL_GetDefaultAudioInfo) default_audio_info;
    decltype(&SDL_OpenAudioDevice) open_audio_device;
    decltype(&SDL_CloseAudioDevice) close_audio_device;
    decltype(&SDL_PauseAudioDevice) pause_audio_device;
};

// The library, loaded at the first call and kept to the program's end;
// nullptr when it is not installed or lacks a function.
const Library* library();

} // namespace platform::audio::sdl
