/*
 * Gives each engine test its own installer world: a fresh temporary root with host directories c
 * and d mapped as drives C: and D:, the global settings, interface and engine state reset, and a
 * clock listener that delivers armed keys. Tests then read a script with ReadScript, place source
 * files with WriteSource and inspect C: through ReadC, ExistsC and Text. TearDown drops the
 * listener before resetting the settings and deleting the root.
 */
#include "engine_fixture.h"

#include "install/engine/engine.h"
#include "install/script/install_script.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Ends in a newline, so the lines a test appends start on their own line.
const char* const base_script = R"(SOURCEDIR "\SRC\"
DESTDIR "C:\PROD\"
DISKIDENTIFY "DISK"
PRODUCTNAME 0 "DEMO"
MENUTEXT 0 3 "Main"
MENUTEXT 0 7 "Install"
MENUTEXT 0 6 "Destination"
MENUTEXT 0 45 "Read me"
MENUTEXT 0 1 "Leave"
MENUTEXT 0 2 "Leave?"
MENUTEXT 0 4 "Yes"
MENUTEXT 0 5 "No"
MENUTEXT 0 8 "Low space"
MENUTEXT 0 9 "Too little"
MENUTEXT 0 10 "space."
MENUTEXT 0 11 "Go on?"
MENUTEXT 0 12 "Go on"
MENUTEXT 0 13 "Stop"
MENUTEXT 0 14 "Installing"
MENUTEXT 0 15 "                                                            "
MENUTEXT 0 16 "                                        "
MENUTEXT 0 17 "                                        "
MENUDETAIL 0 18 "Copying files"
MENUTEXT 0 19 "                                                            "
MENUTEXT 0 20 "Failed"
MENUTEXT 0 21 "A file failed."
MENUTEXT 0 22 "Check the drive."
MENUTEXT 0 51 "Press a key."
MENUTEXT 0 23 "Complete"
MENUTEXT 0 41 "Copying"
MENUTEXT 0 42 "File"
MENUTEXT 0 43 "Total"
MENUDETAIL 0 44 "Keys move"
MENUTEXT 0 46 "Language"
MENUTEXT 0 48 "English"
MENUTEXT 0 49 "Deutsch"
MENUTEXT 0 52 "                        "
MENUTEXT 0 53 "Insert disk "
MENUTEXT 0 54 "Disk"
MENUTEXT 0 55 ""
)";

void EngineTest::SetUp() {
    // ChildOutput's EXPECT_EXIT runs its statement in a forked child; the fast style forks without
    // re-running the test binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    root = test_helpers::make_temp_dir("engine_test_");
    c_dir = root / "c";
    d_dir = root / "d";
    std::filesystem::create_directories(c_dir);
    std::filesystem::create_directories(d_dir / "SRC");
    platform::drives::map('C', c_dir.string());
    platform::drives::map('D', d_dir.string());
    // On each tick, pushes the whole armed string once and clears it, so later ticks add nothing
    // until ArmKeys is called again.
    clock_listener = platform::clock::add_listener([this](uint64_t) {
        if (!armed_keys.empty()) {
            platform::console::push_keys(armed_keys);
            armed_keys.clear();
        }
    });
    ResetInstallSettings();
    ResetUserInterface();
    ResetEngineState();
    source_drive = 'D';
}

void EngineTest::TearDown() {
    clock_listener.reset();
    ResetInstallSettings();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void EngineTest::ArmKeys(const std::string& keys) {
    armed_keys = keys;
}

void EngineTest::ReadScript(const std::string& script) {
    std::string text = std::string(base_script) + script;
    std::string dos;
    // Puts a carriage return before each newline: "A\nB" becomes "A\r\nB", the DOS line ends the
    // script reader is given.
    for (char c : text) {
        if (c == '\n') {
            dos += '\r';
        }
        dos += c;
    }
    // fmemopen reads the buffer of dos in place, so the stream is closed while dos still lives.
    FILE* stream = fmemopen(dos.data(), dos.size(), "rb");
    ASSERT_NE(stream, nullptr);
    char message[SCRIPT_MESSAGE_SIZE] = "";
    int result = ReadInstallScriptFrom(stream, message);
    fclose(stream);
    ASSERT_EQ(result, 0) << message;
}

void EngineTest::WriteSource(const std::string& name, const std::string& content) {
    std::filesystem::path path = d_dir / "SRC" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string EngineTest::ReadC(const std::string& name) const {
    return ReadHost(c_dir / name);
}

std::string EngineTest::ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool EngineTest::ExistsC(const std::string& name) const {
    return std::filesystem::exists(c_dir / name);
}

std::string EngineTest::Text(int index) const {
    // A null slot reads "<absent>", distinct from a text that is empty.
    const char* text = install_settings.menu_text[0][index];
    return text ? text : "<absent>";
}
