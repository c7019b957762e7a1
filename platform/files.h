// DOS file services on the host file system. Paths are DOS paths
// ("C:\\GAMES\\X.EXE", "readme.txt", "..\\A"), resolved through the drive map
// (drives.h) without regard to case. A path that climbs above its drive's
// root is refused. Every function returns 0 or a DOS error code (dos_errors).
// The promise holds on the file system too: a file read follows only the
// symbolic links that stay inside its drive, a file written follows none (a
// link in the way is access_denied), and only regular files open (a FIFO, a
// device or a directory is refused at once, without waiting).
// A drive that is not ready (its host directory is missing), a write-protected
// medium or an I/O error goes to the critical-error handler first, when the
// program installed one, and the operation acts on its answer.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dos_error {
constexpr int invalid_function = 1;
constexpr int file_not_found = 2;
constexpr int path_not_found = 3;
constexpr int too_many_open_files = 4;
constexpr int access_denied = 5;
constexpr int invalid_handle = 6;
constexpr int invalid_drive = 15;
constexpr int no_more_files = 18;
constexpr int write_protected = 19;
constexpr int drive_not_ready = 21;
constexpr int write_fault = 29;
constexpr int read_fault = 30;
constexpr int general_failure = 31;
} // namespace dos_error

// Handle I/O (int 0x21 AH 0x3C, 0x3D, 0x3F, 0x40, 0x42, 0x3E).
constexpr unsigned DOS_O_RDONLY = 0;
constexpr unsigned DOS_O_WRONLY = 1;
constexpr unsigned DOS_O_RDWR = 2;
constexpr int DOS_SEEK_SET = 0;
constexpr int DOS_SEEK_CUR = 1;
constexpr int DOS_SEEK_END = 2;

int dos_open(const char* path, unsigned mode, uint16_t* handle);
int dos_creat(const char* path, uint16_t* handle);
int dos_read(uint16_t handle, void* buffer, unsigned count, unsigned* bytes_read);
int dos_write(uint16_t handle, const void* buffer, unsigned count, unsigned* bytes_written);
int dos_seek(uint16_t handle, int32_t offset, int whence, uint32_t* new_position);

// Copies `count` bytes from the file open as `from` to the file open as `to`,
// from and advancing both positions, as dos_read into `buffer` and dos_write
// of what arrived would: `bytes_read` tells what the source gave (fewer at
// its end), `bytes_written` what the destination took. The host moves the
// bytes itself where it can, so they need not pass through `buffer`: the
// caller must not count on what `buffer` holds afterwards.
int dos_copy(uint16_t from, uint16_t to, void* buffer, unsigned count, unsigned* bytes_read,
             unsigned* bytes_written);
int dos_close(uint16_t handle);

// Removes a file (AH 0x41); a symbolic link in its place is removed itself,
// never followed.
int dos_unlink(const char* path);

// The length of an open file in 64 bits, where dos_seek stops at 4 GiB.
int dos_filelength(uint16_t handle, uint64_t* size);

// Files written whole or not at all. dos_creat_staged creates a temporary
// file in the directory of `path`, which the handle writes like any other;
// dos_commit closes it and renames it over `path` in one step. Closed without
// dos_commit, or left behind by a signal that ends the program, the temporary
// file is removed. A link, a directory or anything but a regular file under
// `path` is refused (access_denied) before anything is created.
int dos_creat_staged(const char* path, uint16_t* handle);
int dos_commit(uint16_t handle);

// Gives the file open as `to` the modification time (and access time) of the
// file open as `from`, and its execute bits; 0 or a DOS error.
int dos_keep_attributes(uint16_t from, uint16_t to);

// Whether two paths name one file or directory (the same device and inode).
bool dos_same_file(const char* a, const char* b);

// The standard library's fopen for a DOS path ("rb", "wb", ...); nullptr on
// failure, with the critical-error handler consulted as for dos_open.
FILE* dos_fopen(const char* path, const char* mode);

// Directory search (AH 0x4E / 0x4F). Attribute 0 finds ordinary files only.
// Names come back as 8.3 names in upper case; a host name that is not a
// valid 8.3 name is listed under a stable alias (NAME~1.EXT) that opening
// resolves again. DOS wildcards: "*.U8", "SB*.SND", "?".
struct find_t {
    uint32_t search_id; // the platform's search state
    uint8_t attrib;
    uint16_t wr_time;
    uint16_t wr_date;
    uint32_t size;
    char name[13];
};
int dos_findfirst(const char* pattern, unsigned attributes, find_t* result);
int dos_findnext(find_t* result);
int dos_findclose(find_t* result);

// Free space (AH 0x36): the four 16-bit values as DOS reports them,
// saturated, and the exact free bytes as a 64-bit figure. Drive 0 is the
// current drive, 1 is A:, 3 is C:.
struct diskfree_t {
    uint16_t total_clusters;
    uint16_t avail_clusters;
    uint16_t sectors_per_cluster;
    uint16_t bytes_per_sector;
};
int dos_getdiskfree(unsigned drive, diskfree_t* result);
int dos_getdiskfree_bytes(unsigned drive, uint64_t* free_bytes);

// Directories and drives. Each drive keeps its own current directory.
int dos_mkdir(const char* path);
int dos_chdir(const char* path);
void dos_setdrive(unsigned drive, unsigned* number_of_drives); // 1 = A:
void dos_getdrive(unsigned* drive);                            // 1 = A:

// Runs a program and waits (AH 0x4B). The name is tried as given, then with
// .COM, .EXE and .BAT appended; a .BAT runs through the command interpreter
// named by COMSPEC (a POSIX shell when unset): a DOS-style one (C:\COMMAND.COM)
// gets /C and the batch file's DOS path, a shell the host file. `arg0` is passed as the
// program's first argument. Returns the program's exit status, or -1 when it
// cannot be started.
int dos_spawn_wait(const char* program, const char* arg0);

// The critical-error hook (int 0x24). The handler gets the device-error word
// (bit 15 clear for a disk, bit 8 set for a write, the drive number 0 = A: in
// bits 0 to 7), the critical-error code as DI holds it (0 write-protected,
// 2 drive not ready, 0x0A write fault, 0x0B read fault, 0x0C general failure:
// the dos_error code less 19) and the device header, and answers one of the
// HARDERR_ actions. Retry runs the operation again; ignore lets a read or
// write report the bytes it moved and fails any other operation; fail (and
// abort) returns the error. Without a handler the error is returned.
constexpr int HARDERR_IGNORE = 0;
constexpr int HARDERR_RETRY = 1;
constexpr int HARDERR_ABORT = 2;
constexpr int HARDERR_FAIL = 3;
using harderr_handler = int (*)(unsigned device_error, unsigned error_code,
                                unsigned* device_header);
void dos_harderr(harderr_handler handler);
