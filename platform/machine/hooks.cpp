/*
 * Makes each machine's hook table at power-on, hands out the current one, and deletes it at
 * shut-down.
 */
#include "machine/hooks.h"

#include "machine/parts.h"

namespace platform {

Part<hooks::State> hooks::power_on() {
    return Part<State>(new State);
}

hooks::State& hooks::current() {
    return *machine().parts().hooks;
}

template <> void Discard<hooks::State>::operator()(hooks::State* state) const {
    delete state;
}

} // namespace platform
