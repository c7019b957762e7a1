// The cost of one menu redraw in the installer: composing the whole screen
// (background, a sub-menu panel, the active menu and the footer) into the
// ScreenBuffer, and copying it to the text page. The menu runner does this
// after every key that moves the highlight; the terminal then sends only the
// cells that changed.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/machine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void SetText(int index, const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    std::free(install_settings.menu_text[0][index]);
    install_settings.menu_text[0][index] = copy;
}

void SetDetail(int index, const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    std::free(install_settings.menu_detail[0][index]);
    install_settings.menu_detail[0][index] = copy;
}

void MainMenuScreen() {
    ResetInstallSettings();
    ResetUserInterface();
    SetText(3, "Main menu");
    SetText(7, "Install the product");
    SetText(6, "Change directory");
    SetText(45, "Read the README file");
    SetText(1, "Leave");
    SetText(8, "Warning");
    SetText(9, "The disk is nearly full");
    SetText(10, "Free some space first");
    std::string footer(100, 'd');
    footer[70] = ' ';
    SetDetail(7, footer);
    active_menu = &main_menu;
    submenu = &low_space_panel;
    warning = 1;
    footer_text = 7;
}

void BM_DrawScreen(benchmark::State& state) {
    const platform::Machine machine{platform::Backends::for_tests()};
    MainMenuScreen();
    for (auto _ : state) {
        main_menu.current = static_cast<int16_t>((main_menu.current + 1) % 4);
        DrawScreen();
        benchmark::DoNotOptimize(ScreenBuffer);
    }
}
BENCHMARK(BM_DrawScreen);

void BM_DrawAndPresent(benchmark::State& state) {
    const platform::Machine machine{platform::Backends::for_tests()};
    MainMenuScreen();
    for (auto _ : state) {
        main_menu.current = static_cast<int16_t>((main_menu.current + 1) % 4);
        DrawScreen();
        PresentScreen();
    }
}
BENCHMARK(BM_DrawAndPresent);

} // namespace

BENCHMARK_MAIN();
