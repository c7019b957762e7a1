// A program for dos_spawn_wait to run: writes its argument 0, its working
// directory and the C: drive it was handed into probe.txt there, and ends
// with status 7.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int, char** argv) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return 1;
    }
    FILE* out = std::fopen("probe.txt", "w");
    if (out == nullptr) {
        return 1;
    }
    const char* c_drive = std::getenv("DOS_DRIVE_C");
    std::fprintf(out, "%s\n%s\n%s\n", argv[0], cwd, c_drive != nullptr ? c_drive : "");
    std::fclose(out);
    return 7;
}
