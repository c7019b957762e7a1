#include "install/engine/host_mode.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/drives.h"

// DOS files carry no execute permission, so the platform's file services
// have no call for it; the drive map gives the host files, and the standard
// library copies the three execute bits between them.
void KeepExecutable(const char* source, const char* destination) {
    namespace fs = std::filesystem;
    std::optional<std::string> from = platform::drives::host_path(source);
    if (!from)
        return;
    std::error_code error;
    fs::perms execute = fs::status(*from, error).permissions() &
                        (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    if (error || execute == fs::perms::none)
        return;
    std::optional<std::string> to = platform::drives::host_path(destination);
    if (to)
        fs::permissions(*to, execute, fs::perm_options::add, error);
}
