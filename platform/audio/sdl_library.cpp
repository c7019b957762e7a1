#include "audio/sdl_library.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <mutex>

namespace platform::audio::sdl {
namespace {

constexpr const char* sdl_name = "libSDL2-2.0.so.0";
constexpr const char* alsa_name = "libasound.so.2";

template <typename Function> bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// ALSA reports a missing sound card on standard error, over the text
// screen; a machine without a card simply gets the null output.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    void* alsa = dlopen(alsa_name, RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    decltype(&snd_lib_error_set_handler) set_handler = nullptr;
    if (resolve(alsa, "snd_lib_error_set_handler", set_handler)) {
        set_handler(&quiet_alsa);
    }
}

// Neither library is ever closed: the audio thread SDL starts may outlive
// any moment at which closing would be safe.
const Library* load() {
    silence_alsa();
    void* handle = dlopen(sdl_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    static Library functions{};
    const bool complete =
        resolve(handle, "SDL_InitSubSystem", functions.init_subsystem) &&
        resolve(handle, "SDL_QuitSubSystem", functions.quit_subsystem) &&
        resolve(handle, "SDL_GetDefaultAudioInfo", functions.default_audio_info) &&
        resolve(handle, "SDL_OpenAudioDevice", functions.open_audio_device) &&
        resolve(handle, "SDL_CloseAudioDevice", functions.close_audio_device) &&
        resolve(handle, "SDL_PauseAudioDevice", functions.pause_audio_device);
    return complete ? &functions : nullptr;
}

} // namespace

const Library* library() {
    static std::once_flag once;
    static const Library* loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace platform::audio::sdl
