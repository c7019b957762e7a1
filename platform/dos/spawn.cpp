// Running a program and waiting for it (int 0x21 AH 0x4B). The name is
// tried as given, then with .COM, .EXE and .BAT, as DOS does; the host
// decides what may run (a regular file with its execute bit; a .BAT needs
// only to be readable, as the command interpreter runs it). The program
// starts in the current directory of the current drive, and sees the same
// drive map through its DOS_DRIVE_<letter> variables.
#include "dos/drive_map.h"
#include "dos/short_names.h"
#include "machine/hooks.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace drives = platform::drives;

struct Program {
    std::string host;
    bool batch = false;
};

bool has_extension(std::string_view name, std::string_view ext) {
    return name.size() >= ext.size() &&
           platform::short_names::equal_ignoring_case(name.substr(name.size() - ext.size()), ext);
}

bool runnable(const std::string& host, bool batch) {
    struct stat info {};
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return access(host.c_str(), batch ? R_OK : X_OK) == 0;
}

std::optional<Program> find_program(const std::string& name) {
    for (const char* ext : {"", ".COM", ".EXE", ".BAT"}) {
        drives::Resolved resolved;
        const std::string candidate = name + ext;
        if (drives::resolve(candidate, resolved) != 0 || resolved.is_root) {
            continue;
        }
        const bool batch = has_extension(candidate, ".BAT");
        if (runnable(resolved.host, batch)) {
            return Program{resolved.host, batch};
        }
    }
    return std::nullopt;
}

// The environment of the child: ours, with the drive map written out.
std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).substr(0, 10) != "DOS_DRIVE_") {
            env.emplace_back(*e);
        }
    }
    for (const auto& [letter, root] : drives::mappings()) {
        env.push_back(std::string("DOS_DRIVE_") + letter + "=" + root);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// The command interpreter's arguments for a batch file. A DOS-style
// interpreter (COMSPEC a DOS path, or a file name ending in .COM or .EXE, as
// C:\COMMAND.COM) is asked to run it with /C and its DOS path; a DOS path is
// found through the drive map. A POSIX shell gets the host file as its
// argument.
std::vector<std::string> batch_arguments(std::string& interpreter, const std::string& batch) {
    const bool named_in_dos = interpreter.find('\\') != std::string::npos ||
                              (interpreter.size() >= 2 && interpreter[1] == ':');
    const size_t slash = interpreter.find_last_of("/\\");
    const std::string name =
        slash == std::string::npos ? interpreter : interpreter.substr(slash + 1);
    if (!named_in_dos && !has_extension(name, ".COM") && !has_extension(name, ".EXE")) {
        return {interpreter, batch};
    }
    const std::string shown = interpreter;
    if (named_in_dos) {
        drives::Resolved resolved;
        if (drives::resolve(interpreter, resolved) == 0) {
            interpreter = resolved.host;
        }
    }
    return {shown, "/C", drives::dos_path(batch).value_or(batch)};
}

} // namespace

// A program killed by a signal reports 128 plus the signal number, as a
// shell does.
int dos_spawn_wait(const char* program, const char* arg0) {
    if (program == nullptr || *program == '\0') {
        return -1;
    }
    const auto found = find_program(program);
    if (!found) {
        return -1;
    }
    std::vector<std::string> args;
    std::string executable = found->host;
    if (found->batch) {
        const char* comspec = std::getenv("COMSPEC");
        executable = comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh";
        args = batch_arguments(executable, found->host);
    } else {
        args = {arg0 != nullptr ? arg0 : program};
    }
    std::vector<std::string> env = child_environment();
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const std::string directory = drives::current_host_directory();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (platform::hooks::current().program_starting) {
        platform::hooks::current().program_starting();
    }
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    int result = -1;
    if (started == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (platform::hooks::current().program_ended) {
        platform::hooks::current().program_ended();
    }
    return result;
}
