/*
 * Builds the world for each end-to-end test: a fresh temporary root holding cd, with the built
 * installer copied in and the script and files written by the test, and c as the target, both
 * handed to the installer through DOS_DRIVE_C and DOS_DRIVE_D. Start launches the installer in a
 * terminal from the CD's root, so WriteScript and WriteCd come first; Shows, Dismiss and
 * ChooseEnglish wait on the screen and record it on failure. TearDown destroys the terminal before
 * removing the root.
 */
#include "install_e2e_fixture.h"

#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Language 3 has its own product name, read-me file and main menu, and only some of the other
// texts.
const char* const e2e_script = R"(SOURCEDIR "\SRC\"
DESTDIR "C:\PROD\"
DISKIDENTIFY "DISK"
PRODUCTNAME 0 "DEMOPROD"
PRODUCTNAME 3 "DEMOPRODUKT"
READMEFILE 0 "README.TXT"
READMEFILE 3 "LIESMICH.TXT"
MENUTEXT 0 46 "Language"
MENUTEXT 0 48 "English"
MENUTEXT 0 49 "Deutsch"
MENUTEXT 0 3 "Main menu"
MENUTEXT 0 7 "Install now"
MENUTEXT 0 6 "Change destination"
MENUTEXT 0 45 "Show read-me"
MENUTEXT 0 1 "Leave installer"
MENUDETAIL 0 7 "Footer of install"
MENUTEXT 0 2 "Really leave?"
MENUTEXT 0 4 "Yes, leave"
MENUTEXT 0 5 "No, stay"
MENUTEXT 0 8 "Low disk space"
MENUTEXT 0 9 "The drive is too small"
MENUTEXT 0 10 "for this product."
MENUTEXT 0 11 "Continue anyway?"
MENUTEXT 0 12 "Continue"
MENUTEXT 0 13 "Abandon"
MENUTEXT 0 14 "Installing files"
MENUTEXT 0 15 "                                                            "
MENUTEXT 0 16 "                                        "
MENUTEXT 0 17 "                                        "
MENUDETAIL 0 18 "Copying, please wait"
MENUTEXT 0 19 "                                                                        "
MENUTEXT 0 20 "Installation failed"
MENUTEXT 0 21 "A file could not be copied."
MENUTEXT 0 22 "Check the drives."
MENUTEXT 0 51 "Press a key."
MENUTEXT 0 23 "Installation complete"
MENUTEXT 0 24 "All files are in place."
MENUTEXT 0 32 "Drive error"
MENUTEXT 0 33 "Cannot read the source."
MENUTEXT 0 34 "Cannot write the destination."
MENUTEXT 0 35 "R retries, I ignores."
MENUTEXT 0 36 "Destination"
MENUTEXT 0 37 "                                                                        "
MENUDETAIL 0 36 "Type a path"
MENUTEXT 0 38 "Bad path"
MENUTEXT 0 39 "Not a DOS path."
MENUTEXT 0 40 "Try again."
MENUTEXT 0 41 "Copying"
MENUTEXT 0 42 "File "
MENUTEXT 0 43 "Total"
MENUDETAIL 0 44 "Read-me keys"
MENUTEXT 0 52 "                        "
MENUTEXT 0 53 "Insert disk "
MENUTEXT 0 54 "Change disk"
MENUTEXT 0 55 ""
MENUTEXT 3 3 "Hauptmenue"
MENUTEXT 3 7 "Jetzt installieren"
MENUTEXT 3 6 "Ziel aendern"
MENUTEXT 3 45 "Liesmich zeigen"
MENUTEXT 3 1 "Beenden"
MENUTEXT 3 2 "Wirklich beenden?"
MENUTEXT 3 4 "Ja"
MENUTEXT 3 5 "Nein"
MENUTEXT 3 14 "Installiere"
MENUTEXT 3 15 "                                                            "
MENUTEXT 3 16 "                                        "
MENUTEXT 3 17 "                                        "
MENUTEXT 3 19 "                                                                        "
MENUTEXT 3 23 "Fertig"
MENUTEXT 3 24 "Alles installiert."
MENUTEXT 3 41 "Kopiere"
MENUTEXT 3 42 "Datei "
MENUTEXT 3 43 "Summe"
)";

} // namespace

void InstallE2eTest::SetUp() {
    root = test_helpers::make_temp_dir("install_e2e_");
    cd_dir = root / "cd";
    c_dir = root / "c";
    std::filesystem::create_directories(cd_dir / "SRC");
    std::filesystem::create_directories(c_dir);
    // The installer is copied onto the CD, and Start runs it from there with the CD's root as
    // working directory.
    std::filesystem::copy_file(E2E_INSTALL, cd_dir / "install");
    // Start copies these into each launch before adding its own variable.
    environment = {{"DOS_DRIVE_C", c_dir.string()}, {"DOS_DRIVE_D", cd_dir.string()}};
}

void InstallE2eTest::TearDown() {
    term.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void InstallE2eTest::WriteScript(const std::string& extra, const std::string& line_end) {
    std::string text = std::string(e2e_script) + extra;
    std::string dos;
    for (char c : text) {
        if (c == '\n') {
            // Each "\n" is replaced by line_end, not prefixed, so a test can also try bare "\n" or
            // "\r" line ends; the default "\r\n" gives DOS lines.
            dos += line_end;
        } else {
            dos += c;
        }
    }
    WriteCd("INSTALL.SET", dos);
}

void InstallE2eTest::WriteCd(const std::string& name, const std::string& content) {
    std::filesystem::path path = cd_dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void InstallE2eTest::Start(std::vector<std::string> arguments) {
    e2e::Launch launch;
    launch.program = (cd_dir / "install").string();
    launch.args = std::move(arguments);
    launch.cwd = cd_dir.string();
    launch.env = environment;
    // SDL_AUDIODRIVER=dummy lets SDL open audio with no sound device.
    launch.env.emplace_back("SDL_AUDIODRIVER", "dummy");
    launch.unset_env = {"COMSPEC"};
    // Replaces any earlier terminal.
    term = std::make_unique<e2e::Terminal>(launch);
}

bool InstallE2eTest::Shows(const std::string& text) {
    if (term->wait_for_text(text)) {
        return true;
    }
    // ADD_FAILURE does not stop the test, so the false return lets the caller stop with
    // ASSERT_TRUE or go on with EXPECT_TRUE.
    ADD_FAILURE() << "waiting for \"" << text << "\"\n" << term->dump();
    return false;
}

bool InstallE2eTest::Dismiss(const std::string& text, const std::string& key) {
    if (term->dismiss(text, key)) {
        return true;
    }
    ADD_FAILURE() << "\"" << text << "\" not answered\n" << term->dump();
    return false;
}

bool InstallE2eTest::ChooseEnglish() {
    if (!Shows("Deutsch")) {
        return false;
    }
    // Escape on the language menu picks language 0, whose main menu shows "Install now".
    term->press(e2e::Key::Escape);
    return Shows("Install now");
}

std::string InstallE2eTest::ReadC(const std::string& name) const {
    return ReadHost(c_dir / name);
}

bool InstallE2eTest::ExistsC(const std::string& name) const {
    return std::filesystem::exists(c_dir / name);
}

std::string InstallE2eTest::ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Directories are listed as well as files, and links are not marked, unlike Listing in
// copy_safety_test.cpp.
std::vector<std::string> InstallE2eTest::Tree(const std::filesystem::path& directory) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        paths.push_back(std::filesystem::relative(entry.path(), directory).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}
