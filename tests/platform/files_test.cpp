/*
 * Tests for a DOS-style file interface that works over host directories. The fixture maps drive
 * letters to host folders, and the tests put files there with write_file. They then act on them
 * only through DOS paths and handles, and check the bytes that land on the host with read_file.
 * The areas covered are handle I/O, copying, error codes, wildcard searches with short aliases,
 * free space, per-drive current directories, links and special files, staged creation, large
 * lengths and installed data files.
 */
#include "disk_fixture.h"
#include "dos/fat_geometry.h"
#include "platform/clock.h"
#include "platform/data_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <vector>

using namespace platform;

namespace {

// Each test starts with C: and D: mapped to their own host folders and D: made current. Paths
// without a drive letter therefore resolve under D's folder.
class FilesTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        // drive() maps the letter and returns the host folder behind it. Keeping that folder lets
        // a test check on the host what a DOS call did.
        c = drive('C', "c");
        d = drive('D', "d");
        // Drive numbers count from A as 1, so 4 is D:. Later tests rely on D: being current: a
        // bare "A.BIN" opens from d, and dos_getdiskfree(0) reports D:.
        dos_setdrive(4, nullptr);
    }
    // These are host folders, not DOS paths. Tests join names to them to write inputs and to read
    // back results.
    std::filesystem::path c, d;
};

} // namespace

TEST_F(FilesTest, HandleReadSeekAndClose) {
    // The host name is mixed case but the DOS path is upper case, so the lookup must ignore case.
    write_file(d / "Data.Bin", "0123456789");
    uint16_t h = 0;
    ASSERT_EQ(dos_open("D:\\DATA.BIN", DOS_O_RDONLY, &h), 0);
    // As in DOS, handles 0 to 4 belong to the standard devices, so the first file handle is at
    // least 5.
    EXPECT_GE(h, 5);
    char buffer[16] = {};
    unsigned got = 0;
    EXPECT_EQ(dos_read(h, buffer, 4, &got), 0);
    EXPECT_EQ(std::string(buffer, got), "0123");
    uint32_t at = 0;
    // A seek of 0 from the end reports the length: 10 for these ten bytes.
    EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_END, &at), 0);
    EXPECT_EQ(at, 10u);
    EXPECT_EQ(dos_seek(h, 7, DOS_SEEK_SET, &at), 0);
    // From position 7 of 10, asking for 16 bytes gives 3. A short read is still a success.
    EXPECT_EQ(dos_read(h, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(std::string(buffer, got), "789") << "a short read at the end";
    // At the end a read succeeds with zero bytes rather than failing.
    EXPECT_EQ(dos_read(h, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(dos_close(h), 0);
    // Once closed, the handle number is no longer valid.
    EXPECT_EQ(dos_close(h), dos_error::invalid_handle);
}

TEST_F(FilesTest, CreateWriteAndReadBack) {
    uint16_t h = 0;
    ASSERT_EQ(dos_creat("C:\\OUT.TXT", &h), 0);
    unsigned put = 0;
    EXPECT_EQ(dos_write(h, "hello", 5, &put), 0);
    EXPECT_EQ(put, 5u);
    EXPECT_EQ(dos_close(h), 0);
    // The host file takes the upper-case name written in the DOS path.
    EXPECT_EQ(read_file(c / "OUT.TXT"), "hello");
    ASSERT_EQ(dos_open("c:\\out.txt", DOS_O_RDONLY, &h), 0);
    EXPECT_EQ(dos_write(h, "x", 1, &put), dos_error::access_denied) << "opened read-only";
    dos_close(h);
    ASSERT_EQ(dos_creat("C:\\out.txt", &h), 0) << "creating again truncates the same file";
    dos_close(h);
    EXPECT_EQ(read_file(c / "OUT.TXT"), "");
    EXPECT_FALSE(std::filesystem::exists(c / "out.txt"));
}

// dos_copy does what a read into the buffer and a write of what arrived
// would: from both positions on, fewer at the source's end, both positions
// advanced. C: shares the source's file system (the kernel copies); E:, where
// /dev/shm is another file system, takes the bytes through the buffer.
TEST_F(FilesTest, CopyDoesWhatAReadAndAWriteWould) {
    // The pattern varies with the index and shifts every 512 bytes, so bytes taken from the wrong
    // offset show as a mismatch.
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + (i >> 9));
    }
    write_file(d / "SOURCE.BIN", bytes);
    // C: is always a target. E: is added only when /dev/shm is a different device from the scratch
    // folder.
    std::vector<std::pair<const char*, std::filesystem::path>> targets = {{"C:\\", c}};
    struct stat here {};
    struct stat shm {};
    std::filesystem::path other;
    if (stat(scratch.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev) {
        std::string pattern = "/dev/shm/dosdisk.XXXXXX";
        // mkdtemp fills in the XXXXXX suffix in the string's own storage, which is why the string
        // is then used as the folder's path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        other = pattern;
        platform::drives::map('E', other.string());
        targets.emplace_back("E:\\", other);
    }
    struct Case {
        unsigned skip;  // source bytes read before
        unsigned count; // asked for
        unsigned moved; // read and written
    };
    // Worked rows for the 100000-byte source. Skipping 65536 and asking for 65536 moves
    // 100000-65536 = 34464. Skipping 99999 moves 1. Skipping all 100000 moves 0. A count of 0
    // moves nothing from any position.
    const Case cases[] = {
        {0, 65536, 65536}, {65536, 65536, 100000 - 65536}, {99999, 4096, 1}, {100000, 4096, 0},
        {12345, 0, 0},
    };
    for (const auto& [drive, host] : targets) {
        for (const Case& row : cases) {
            const std::string label = std::string(drive) + " skip " + std::to_string(row.skip) +
                                      ", count " + std::to_string(row.count);
            uint16_t in = 0;
            uint16_t out = 0;
            ASSERT_EQ(dos_open("D:\\SOURCE.BIN", DOS_O_RDONLY, &in), 0);
            ASSERT_EQ(dos_creat((std::string(drive) + "COPY.BIN").c_str(), &out), 0);
            // The one buffer takes both the skipped bytes and the copied ones, so it needs room
            // for the larger of the two.
            std::vector<char> buffer(std::max(row.count, row.skip) + 1);
            unsigned got = 0;
            unsigned put = 0;
            // Reading skip bytes puts the source position at skip before the copy starts.
            ASSERT_EQ(dos_read(in, buffer.data(), row.skip, &got), 0);
            // The leading "<" leaves the target at position 1. A copy that wrote from offset 0
            // instead of the current position would overwrite it.
            ASSERT_EQ(dos_write(out, "<", 1, &put), 0);
            EXPECT_EQ(dos_copy(in, out, buffer.data(), row.count, &got, &put), 0) << label;
            EXPECT_EQ(got, row.moved) << label;
            EXPECT_EQ(put, row.moved) << label;
            char next[2] = {};
            // The next two source bytes must follow the copied range, which proves the source
            // advanced by exactly moved. Near the end fewer than two arrive, and substr then gives
            // the same shorter string.
            EXPECT_EQ(dos_read(in, next, 2, &got), 0);
            EXPECT_EQ(std::string(next, got), bytes.substr(row.skip + row.moved, 2))
                << label << ": the source's position";
            // The trailing ">" must land right after the copied bytes, which proves the target
            // position advanced too.
            EXPECT_EQ(dos_write(out, ">", 1, &put), 0);
            dos_close(in);
            dos_close(out);
            EXPECT_EQ(read_file(host / "COPY.BIN"), "<" + bytes.substr(row.skip, row.moved) + ">")
                << label;
        }
    }
    // The temporary E: folder exists only when it was made above. Drive C's folder belongs to the
    // fixture.
    if (!other.empty()) {
        std::filesystem::remove_all(other);
    }
}

// A handle that cannot be read or written fails as dos_read or dos_write
// does on it, and nothing is written.
TEST_F(FilesTest, CopyFailsAsAReadOrAWriteWould) {
    write_file(d / "SOURCE.BIN", "source bytes");
    write_file(c / "OUT.BIN", "kept");
    uint16_t readable = 0;
    uint16_t write_only = 0;
    uint16_t read_only = 0;
    uint16_t target = 0;
    ASSERT_EQ(dos_open("D:\\SOURCE.BIN", DOS_O_RDONLY, &readable), 0);
    ASSERT_EQ(dos_open("D:\\SOURCE.BIN", DOS_O_WRONLY, &write_only), 0);
    ASSERT_EQ(dos_open("C:\\OUT.BIN", DOS_O_RDONLY, &read_only), 0);
    ASSERT_EQ(dos_creat("C:\\NEW.BIN", &target), 0);
    char buffer[16] = {};
    unsigned count = 0;
    // The expected errors come from dos_read and dos_write themselves, so dos_copy must match them
    // whatever codes they are.
    const int unreadable = dos_read(write_only, buffer, sizeof buffer, &count);
    const int unwritable = dos_write(read_only, "x", 1, &count);
    ASSERT_NE(unreadable, 0);
    ASSERT_NE(unwritable, 0);
    struct Case {
        const char* name;
        uint16_t from;
        uint16_t to;
        int error;
    };
    const Case cases[] = {
        {"from a write-only handle", write_only, target, unreadable},
        {"to a read-only handle", readable, read_only, unwritable},
        {"from no handle", 99, target, dos_error::invalid_handle},
        {"to no handle", readable, 99, dos_error::invalid_handle},
    };
    for (const Case& row : cases) {
        // got and put start at 7 so that a failure which leaves them untouched is caught. put must
        // come back as 0.
        unsigned got = 7;
        unsigned put = 7;
        EXPECT_EQ(dos_copy(row.from, row.to, buffer, sizeof buffer, &got, &put), row.error)
            << row.name;
        EXPECT_EQ(put, 0u) << row.name;
    }
    for (const uint16_t h : {readable, write_only, read_only, target}) {
        dos_close(h);
    }
    // Every failing copy left every file unchanged, including the freshly created, still empty
    // target.
    EXPECT_EQ(read_file(c / "OUT.BIN"), "kept");
    EXPECT_EQ(read_file(c / "NEW.BIN"), "");
    EXPECT_EQ(read_file(d / "SOURCE.BIN"), "source bytes");
}

TEST_F(FilesTest, BadHandlesAndPathsGiveDosErrors) {
    char buffer[4];
    unsigned count = 0;
    uint32_t at = 0;
    uint16_t h = 0;
    std::filesystem::create_directories(d / "Dir");
    // 0 and 4 are device handles, 5 is the first file handle but is not open here, and 0xFFFF is
    // the largest number.
    for (const uint16_t bad : {uint16_t{0}, uint16_t{4}, uint16_t{5}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(dos_read(bad, buffer, 4, &count), dos_error::invalid_handle) << bad;
        EXPECT_EQ(dos_write(bad, buffer, 4, &count), dos_error::invalid_handle) << bad;
        EXPECT_EQ(dos_seek(bad, 0, DOS_SEEK_SET, &at), dos_error::invalid_handle) << bad;
        EXPECT_EQ(dos_close(bad), dos_error::invalid_handle) << bad;
    }
    struct Case {
        const char* path;
        int error;
    };
    // A folder or a drive root opened as a file gives access_denied. ".." above D's root is
    // refused even though d/../c exists on the host. A wildcard in an open path and an empty path
    // are both path_not_found.
    const Case cases[] = {
        {"D:\\NONE.TXT", dos_error::file_not_found},
        {"D:\\NODIR\\A.TXT", dos_error::path_not_found},
        {"D:\\DIR", dos_error::access_denied},
        {"D:\\", dos_error::access_denied},
        {"D:\\..\\c\\X", dos_error::path_not_found},
        {"Q:\\A.TXT", dos_error::invalid_drive},
        {"D:\\A*.TXT", dos_error::path_not_found},
        {"", dos_error::path_not_found},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(dos_open(k.path, DOS_O_RDONLY, &h), k.error) << k.path;
    }
    // A name far longer than any DOS name is refused with a DOS error, not passed to the host.
    const std::string overlong = "D:\\" + std::string(400, 'A');
    EXPECT_EQ(dos_open(overlong.c_str(), DOS_O_RDONLY, &h), dos_error::path_not_found);
    EXPECT_EQ(dos_open(nullptr, DOS_O_RDONLY, &h), dos_error::path_not_found);
    EXPECT_EQ(dos_creat("D:\\..\\escape.txt", &h), dos_error::path_not_found);
    EXPECT_FALSE(std::filesystem::exists(scratch / "escape.txt"));
    // Handle 0 and the bad origin 9 are both wrong, and the handle error is the one reported.
    EXPECT_EQ(dos_seek(0, 0, 9, &at), dos_error::invalid_handle);
}

TEST_F(FilesTest, SeekBeforeTheStartIsRefused) {
    write_file(d / "A.BIN", "abc");
    uint16_t h = 0;
    // There is no drive letter here, so the name resolves on the current drive D:.
    ASSERT_EQ(dos_open("A.BIN", DOS_O_RDONLY, &h), 0);
    uint32_t at = 0;
    EXPECT_NE(dos_seek(h, -1, DOS_SEEK_SET, &at), 0);
    EXPECT_NE(dos_seek(h, 0, 7, &at), 0);
    // -1 from the end of the 3-byte file gives position 2.
    EXPECT_EQ(dos_seek(h, -1, DOS_SEEK_END, &at), 0);
    EXPECT_EQ(at, 2u);
    dos_close(h);
}

TEST_F(FilesTest, HandlesRunOutAndComeBack) {
    write_file(d / "A.BIN", "a");
    std::vector<uint16_t> handles;
    uint16_t h = 0;
    int error = 0;
    while ((error = dos_open("A.BIN", DOS_O_RDONLY, &h)) == 0) {
        handles.push_back(h);
        // This guard ends the loop if the handle table never fills, instead of opening forever.
        ASSERT_LT(handles.size(), 1000u);
    }
    EXPECT_EQ(error, dos_error::too_many_open_files);
    // Every handle given out while the table filled was distinct.
    EXPECT_EQ(std::set<uint16_t>(handles.begin(), handles.end()).size(), handles.size());
    const uint16_t freed = handles[3];
    EXPECT_EQ(dos_close(freed), 0);
    // With one slot freed, the next open must hand back exactly that number.
    EXPECT_EQ(dos_open("A.BIN", DOS_O_RDONLY, &h), 0);
    EXPECT_EQ(h, freed);
    // The reopened handle takes its slot in the list, so the loop below closes each open handle
    // once.
    handles[3] = h;
    for (const uint16_t open_handle : handles) {
        EXPECT_EQ(dos_close(open_handle), 0);
    }
}

TEST_F(FilesTest, FopenTakesDosPaths) {
    // The host file sits in a mixed-case folder and is reached through an upper-case DOS path.
    // fread gets its 4 bytes.
    write_file(d / "Games" / "read.me", "text");
    FILE* in = dos_fopen("D:\\GAMES\\READ.ME", "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
    std::fclose(in);
    FILE* out = dos_fopen("C:\\MARK.TXT", "wb");
    ASSERT_NE(out, nullptr);
    std::fputc('D', out);
    std::fclose(out);
    EXPECT_EQ(read_file(c / "MARK.TXT"), "D");
    // A missing file, an escape above the root, an unknown mode and a null mode each give nullptr
    // rather than a stream.
    EXPECT_EQ(dos_fopen("D:\\NONE", "rb"), nullptr);
    EXPECT_EQ(dos_fopen("D:\\..\\X", "wb"), nullptr);
    EXPECT_EQ(dos_fopen("C:\\MARK.TXT", "q"), nullptr);
    EXPECT_EQ(dos_fopen("C:\\MARK.TXT", nullptr), nullptr);
}

namespace {

// This collects each name from dos_findfirst, then from dos_findnext until either returns nonzero,
// so a failing first call yields an empty list. The expected lists below are in sorted order, so
// the search must report names that way.
std::vector<std::string> find_all(const char* pattern, unsigned attributes = 0) {
    std::vector<std::string> names;
    find_t found{};
    for (int e = dos_findfirst(pattern, attributes, &found); e == 0; e = dos_findnext(&found)) {
        names.emplace_back(found.name);
    }
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST_F(FilesTest, FindMatchesDosWildcards) {
    for (const char* name : {"a.u8", "B.U8", "sb1.snd", "SBX.snd", "awe.snd", "longername.u8",
                             "noext", ".hidden.u8", "x.u8x", "sb.snd"}) {
        write_file(d / name, name);
    }
    // A folder whose name matches *.u8 appears only when the directory attribute 0x10 is asked
    // for.
    std::filesystem::create_directories(d / "dir.u8");
    struct Case {
        const char* pattern;
        unsigned attributes;
        Names names;
    };
    // Names longer than eight characters show as aliases such as LONGER~1.U8. ".hidden.u8" appears
    // only with 0x12, which adds the hidden bit 0x02. "x.u8x" does not match *.u8. "*" matches
    // only names without an extension. "sb?.snd" also matches SB.SND. C: is still empty here, and
    // ".." escapes, so both of those patterns find nothing.
    const Case cases[] = {
        {"*.u8", 0, {"A.U8", "B.U8", "LONGER~1.U8"}},
        {"*.U8", 0, {"A.U8", "B.U8", "LONGER~1.U8"}},
        {"sb*.snd", 0, {"SB.SND", "SB1.SND", "SBX.SND"}},
        {"?.u8", 0, {"A.U8", "B.U8"}},
        {"sb?.snd", 0, {"SB.SND", "SB1.SND", "SBX.SND"}},
        {"*", 0, {"NOEXT"}},
        {"*.*",
         0,
         {"A.U8", "AWE.SND", "B.U8", "LONGER~1.U8", "NOEXT", "SB.SND", "SB1.SND", "SBX.SND",
          "X.U8X"}},
        {"*.u8", 0x10, {"A.U8", "B.U8", "DIR.U8", "LONGER~1.U8"}},
        {"*.u8", 0x12, {"A.U8", "B.U8", "DIR.U8", "HIDDEN~1.U8", "LONGER~1.U8"}},
        {"D:\\*.u8", 0, {"A.U8", "B.U8", "LONGER~1.U8"}},
        {"awe.snd", 0, {"AWE.SND"}},
        {"gus*.snd", 0, {}},
        {"C:*.*", 0, {}},
        {"Q:*.*", 0, {}},
        {"D:\\NODIR\\*.*", 0, {}},
        {"D:\\..\\*.*", 0, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(find_all(k.pattern, k.attributes), k.names) << k.pattern << " " << k.attributes;
    }
}

TEST_F(FilesTest, FindReportsFileDetails) {
    write_file(d / "A.U8", std::string(1234, 'x'));
    // Stamping the file with the current time makes the reported date depend on the clock, not on
    // how the file was written.
    std::filesystem::last_write_time(d / "A.U8", std::filesystem::file_time_type::clock::now());
    find_t found{};
    ASSERT_EQ(dos_findfirst("A.U8", 0, &found), 0);
    EXPECT_EQ(found.size, 1234u);
    // Bit 0x10 marks a directory, and it must be clear for a plain file.
    EXPECT_EQ(found.attrib & 0x10, 0);
    // A DOS date holds the year minus 1980 in its top seven bits.
    EXPECT_GE(found.wr_date >> 9, 46) << "a year after 2025";
    // After the single match, and again after that, the search only reports no_more_files.
    EXPECT_EQ(dos_findnext(&found), dos_error::no_more_files);
    EXPECT_EQ(dos_findnext(&found), dos_error::no_more_files);
}

TEST_F(FilesTest, FindFailuresAreDosErrors) {
    find_t found{};
    // A pattern that matches nothing on a readable folder gives no_more_files, not a not-found
    // error.
    EXPECT_EQ(dos_findfirst("*.u8", 0, &found), dos_error::no_more_files);
    EXPECT_EQ(dos_findfirst("Q:*.*", 0, &found), dos_error::invalid_drive);
    EXPECT_EQ(dos_findfirst("D:\\NODIR\\*.*", 0, &found), dos_error::path_not_found);
    EXPECT_EQ(dos_findfirst("D:\\..\\*.*", 0, &found), dos_error::path_not_found);
    EXPECT_EQ(dos_findfirst(nullptr, 0, &found), dos_error::path_not_found);
    // A null record, and a search id no search produced, both end quietly with no_more_files.
    EXPECT_EQ(dos_findnext(nullptr), dos_error::no_more_files);
    found.search_id = 0xDEAD;
    EXPECT_EQ(dos_findnext(&found), dos_error::no_more_files);
}

TEST_F(FilesTest, AliasesAreStableAndOpenAgain) {
    write_file(d / "longname2.u8", "two");
    write_file(d / "longname1.u8", "one");
    // The real file named LONGNA~1.U8 keeps that name. The long names then take ~2 and ~3 in name
    // order: longname1 gets ~2 although longname2 was written first.
    write_file(d / "LONGNA~1.U8", "real");
    write_file(d / "my file.txt", "space");
    write_file(d / "Ünïcode.u8", "wide");
    // The space in "my file" is dropped. Each byte of the two-byte UTF-8 letters becomes an
    // underscore, so "Ünïcode" gives "__N__C" before the ~1.
    const Names expected = {"LONGNA~1.U8", "LONGNA~2.U8", "LONGNA~3.U8", "MYFILE~1.TXT",
                            "__N__C~1.U8"};
    EXPECT_EQ(find_all("*.*"), expected);
    EXPECT_EQ(find_all("*.*"), expected) << "a second search lists the same aliases";
    const std::pair<const char*, const char*> opened[] = {{"LONGNA~1.U8", "real"},
                                                          {"LONGNA~2.U8", "one"},
                                                          {"longna~3.u8", "two"},
                                                          {"MYFILE~1.TXT", "space"},
                                                          {"__N__C~1.U8", "wide"}};
    for (const auto& [name, content] : opened) {
        FILE* in = dos_fopen(name, "rb");
        ASSERT_NE(in, nullptr) << name;
        char buffer[8] = {};
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        std::fclose(in);
        EXPECT_EQ(std::string(buffer, got), content) << name;
    }
}

TEST_F(FilesTest, FreeSpaceIsSaturatedAsDosTellsIt) {
    constexpr uint64_t mib = uint64_t{1024} * 1024;
    constexpr uint64_t gib = 1024 * mib;
    struct Case {
        uint64_t total, free;
        diskfree_t expected;
    };
    // Each row's cluster is 512 times its sectors per cluster. 1 MiB over 512 bytes gives 2048
    // clusters. 100 MiB over 2048 gives 51200. 2 GiB-32768 over 32768 gives 65535. Here the
    // cluster is the smallest power-of-two sector count, up to 64, that keeps the total under
    // 65536. At 500 GiB both counts saturate at 65535, and an empty disk gives 0 clusters of 1
    // sector.
    const Case cases[] = {
        {1 * mib, 512 * uint64_t{1024}, {2048, 1024, 1, 512}},
        {100 * mib, 50 * mib, {51200, 25600, 4, 512}},
        {2 * gib - 32768, 1 * gib, {65535, 32768, 64, 512}},
        {500 * gib, 200 * gib, {65535, 65535, 64, 512}},
        {0, 0, {0, 0, 1, 512}},
    };
    for (const Case& k : cases) {
        const diskfree_t got = fat_geometry(k.total, k.free);
        EXPECT_EQ(got.total_clusters, k.expected.total_clusters) << k.total;
        EXPECT_EQ(got.avail_clusters, k.expected.avail_clusters) << k.total;
        EXPECT_EQ(got.sectors_per_cluster, k.expected.sectors_per_cluster) << k.total;
        EXPECT_EQ(got.bytes_per_sector, k.expected.bytes_per_sector) << k.total;
    }
}

TEST_F(FilesTest, FreeSpaceOfTheDrives) {
    diskfree_t current{};
    diskfree_t by_letter{};
    // Drive 0 means the current drive, which is D:, so it must report the same totals as drive 4.
    ASSERT_EQ(dos_getdiskfree(0, &current), 0);
    ASSERT_EQ(dos_getdiskfree(4, &by_letter), 0);
    EXPECT_EQ(current.bytes_per_sector, 512);
    EXPECT_EQ(current.total_clusters, by_letter.total_clusters);
    EXPECT_LE(current.avail_clusters, current.total_clusters);
    uint64_t exact = 0;
    ASSERT_EQ(dos_getdiskfree_bytes(4, &exact), 0);
    const uint64_t cluster = uint64_t{current.sectors_per_cluster} * current.bytes_per_sector;
    // The available cluster count may be saturated, so the exact byte count divided by the cluster
    // size can exceed it but never fall short of it.
    EXPECT_GE(exact / cluster, current.avail_clusters);
    // 17 is Q: and 1 is A:, neither mapped. 27 is past Z:.
    EXPECT_EQ(dos_getdiskfree(17, &current), dos_error::invalid_drive);
    EXPECT_EQ(dos_getdiskfree(27, &current), dos_error::invalid_drive);
    EXPECT_EQ(dos_getdiskfree_bytes(1, &exact), dos_error::invalid_drive);
}

TEST_F(FilesTest, EachDriveKeepsItsCurrentDirectory) {
    EXPECT_EQ(dos_mkdir("C:\\GAMES"), 0);
    // GAMES already exists, and "games" must find it instead of failing.
    EXPECT_EQ(dos_mkdir("c:\\games\\PROD"), 0) << "an existing directory matched in any case";
    EXPECT_EQ(dos_mkdir("C:\\GAMES"), dos_error::access_denied) << "exists";
    EXPECT_EQ(dos_mkdir("C:\\NONE\\SUB"), dos_error::path_not_found);
    EXPECT_EQ(dos_mkdir("D:\\..\\OUT"), dos_error::path_not_found);
    EXPECT_EQ(dos_mkdir("Q:\\X"), dos_error::invalid_drive);
    EXPECT_EQ(dos_mkdir("C:\\"), dos_error::access_denied);
    EXPECT_FALSE(std::filesystem::exists(scratch / "OUT"));
    std::filesystem::create_directories(d / "Docs");

    EXPECT_EQ(dos_chdir("C:\\GAMES\\PROD"), 0);
    // The host folder is "Docs", so DOCS is matched ignoring case.
    EXPECT_EQ(dos_chdir("D:\\DOCS"), 0);
    unsigned current = 0;
    dos_getdrive(&current);
    EXPECT_EQ(current, 4u) << "changing a directory keeps the drive";
    // A bare name goes into the current folder of the current drive, D:\DOCS.
    FILE* out = dos_fopen("NOTE.TXT", "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_TRUE(std::filesystem::exists(d / "Docs" / "NOTE.TXT"));
    // "C:" with no backslash resolves against C's own current folder, GAMES\PROD, even while D: is
    // current.
    out = dos_fopen("C:MARK.TXT", "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_TRUE(std::filesystem::exists(c / "GAMES" / "PROD" / "MARK.TXT"));

    unsigned drives_count = 0;
    // The count reported back is 26, one for each letter.
    dos_setdrive(3, &drives_count);
    EXPECT_EQ(drives_count, 26u);
    dos_getdrive(&current);
    EXPECT_EQ(current, 3u);
    // ".." on C: goes from GAMES\PROD up to GAMES.
    EXPECT_EQ(dos_chdir(".."), 0);
    EXPECT_EQ(drives::host_path("X"), (c / "GAMES" / "X").string());
    EXPECT_EQ(dos_chdir("..\\.."), dos_error::path_not_found) << "above the root";
    EXPECT_EQ(dos_chdir("NONE"), dos_error::path_not_found);
    EXPECT_EQ(dos_chdir("Q:\\"), dos_error::invalid_drive);
    EXPECT_EQ(drives::host_path("X"), (c / "GAMES" / "X").string()) << "failures change nothing";
    // D: kept DOCS as its folder while C: changed.
    EXPECT_EQ(drives::host_path("D:X"), (d / "Docs" / "X").string());
}

TEST_F(FilesTest, UnmappedDriveIsNotMadeCurrent) {
    // 17 is an unmapped Q:, and 0 and 99 are not drive numbers, so D: stays current.
    dos_setdrive(17, nullptr);
    dos_setdrive(0, nullptr);
    dos_setdrive(99, nullptr);
    unsigned current = 0;
    dos_getdrive(&current);
    EXPECT_EQ(current, 4u);
}

// Links and special files on the host: the drive's promise holds on the file
// system, and nothing but a regular file opens, without waiting.
TEST_F(FilesTest, LinksAndSpecialFilesOnTheHost) {
    write_file(d / "Inside.Txt", "in");
    write_file(scratch / "outside.txt", "out");
    std::filesystem::create_directories(d / "Sub");
    std::filesystem::create_symlink("Inside.Txt", d / "near.txt");
    std::filesystem::create_symlink("../Inside.Txt", d / "Sub" / "up.txt");
    std::filesystem::create_symlink(scratch / "outside.txt", d / "far.txt");
    // A relative target is resolved from the link's folder, so "../outside.txt" from d names a
    // file outside the drive.
    std::filesystem::create_symlink("../outside.txt", d / "rel.txt");
    std::filesystem::create_directory_symlink(scratch, d / "Away");
    std::filesystem::create_symlink(scratch / "none.txt", d / "dangling.txt");
    // A FIFO on the host. A plain open for reading would block until a writer appeared, so the
    // refusal also keeps these calls from hanging.
    ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* path;
        int read_error;  // dos_open for reading
        int write_error; // dos_creat
    };
    // Links whose target lies inside D: read, but nothing is created through any link. Targets
    // outside the drive, dangling links and paths through the folder link read as path_not_found.
    // The FIFO and a folder are access_denied both ways.
    const Case cases[] = {
        {"D:\\INSIDE.TXT", 0, 0},
        {"D:\\NEAR.TXT", 0, dos_error::access_denied},
        {"D:\\SUB\\UP.TXT", 0, dos_error::access_denied},
        {"D:\\FAR.TXT", dos_error::path_not_found, dos_error::access_denied},
        {"D:\\REL.TXT", dos_error::path_not_found, dos_error::access_denied},
        {"D:\\AWAY\\OUTSIDE.TXT", dos_error::path_not_found, dos_error::access_denied},
        {"D:\\DANGLING.TXT", dos_error::path_not_found, dos_error::access_denied},
        {"D:\\PIPE", dos_error::access_denied, dos_error::access_denied},
        {"D:\\SUB", dos_error::access_denied, dos_error::access_denied},
    };
    // Inside this loop c is the case, which hides the fixture's host path for C:.
    for (const Case& c : cases) {
        uint16_t h = 0;
        EXPECT_EQ(dos_open(c.path, DOS_O_RDONLY, &h), c.read_error) << c.path;
        if (c.read_error == 0) {
            EXPECT_EQ(dos_close(h), 0);
        }
        // Both ways of creating must refuse the same paths, and fopen for reading must open
        // exactly what dos_open does.
        EXPECT_EQ(dos_creat_staged(c.path, &h), c.write_error) << c.path;
        if (c.write_error == 0) {
            EXPECT_EQ(dos_close(h), 0);
        }
        EXPECT_EQ(dos_creat(c.path, &h), c.write_error) << c.path;
        if (c.write_error == 0) {
            EXPECT_EQ(dos_close(h), 0);
        }
        FILE* stream = dos_fopen(c.path, "rb");
        EXPECT_EQ(stream != nullptr, c.read_error == 0) << c.path;
        if (stream != nullptr) {
            fclose(stream);
        }
    }
    // The refused creates did not touch the outside file and did not bring the dangling link's
    // target into being.
    EXPECT_EQ(read_file(scratch / "outside.txt"), "out");
    EXPECT_FALSE(std::filesystem::exists(scratch / "none.txt"));
    EXPECT_EQ(dos_mkdir("D:\\AWAY\\NEW"), dos_error::access_denied);
    EXPECT_FALSE(std::filesystem::exists(scratch / "NEW"));
    EXPECT_EQ(dos_unlink("D:\\FAR.TXT"), 0) << "the link goes, not what it names";
    EXPECT_FALSE(std::filesystem::is_symlink(d / "far.txt"));
    EXPECT_EQ(read_file(scratch / "outside.txt"), "out");
    // Removing through the folder link is refused, because that path leads outside the drive.
    EXPECT_EQ(dos_unlink("D:\\AWAY\\OUTSIDE.TXT"), dos_error::access_denied);
    EXPECT_TRUE(std::filesystem::exists(scratch / "outside.txt"));
}

TEST_F(FilesTest, AStagedFileTakesItsNameOnlyWhenCommitted) {
    write_file(c / "KEEP.TXT", "old");
    // This lists the names actually in C's host folder, including any temporary file a staged
    // create leaves.
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(c)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };
    uint16_t h = 0;
    unsigned put = 0;
    ASSERT_EQ(dos_creat_staged("C:\\KEEP.TXT", &h), 0);
    EXPECT_EQ(dos_write(h, "new", 3, &put), 0);
    // The staged bytes go to a second file beside KEEP.TXT, whose content is still old.
    EXPECT_EQ(listing().size(), 2u) << "a temporary file beside it";
    EXPECT_EQ(read_file(c / "KEEP.TXT"), "old");
    EXPECT_EQ(dos_close(h), 0);
    // Closing without commit removes the temporary file and keeps the old one as it was.
    EXPECT_EQ(listing(), std::set<std::string>{"KEEP.TXT"}) << "closed without commit: gone";
    EXPECT_EQ(read_file(c / "KEEP.TXT"), "old");

    ASSERT_EQ(dos_creat_staged("C:\\KEEP.TXT", &h), 0);
    EXPECT_EQ(dos_write(h, "new", 3, &put), 0);
    // The commit puts the staged bytes under the name and ends the handle, so a second commit
    // finds no handle.
    EXPECT_EQ(dos_commit(h), 0);
    EXPECT_EQ(dos_commit(h), dos_error::invalid_handle);
    EXPECT_EQ(read_file(c / "KEEP.TXT"), "new");
    // A staged file committed without any write still creates an empty file, and no temporary file
    // remains.
    ASSERT_EQ(dos_creat_staged("C:\\FRESH.TXT", &h), 0);
    EXPECT_EQ(dos_commit(h), 0);
    EXPECT_EQ(listing(), (std::set<std::string>{"FRESH.TXT", "KEEP.TXT"}));
    ASSERT_EQ(dos_open("C:\\KEEP.TXT", DOS_O_RDONLY, &h), 0);
    // The commit is refused on an ordinary handle, and the close after it finds no handle, so that
    // refused commit also released the handle.
    EXPECT_EQ(dos_commit(h), dos_error::invalid_handle) << "only a staged file commits";
    EXPECT_EQ(dos_close(h), dos_error::invalid_handle);
}

TEST_F(FilesTest, LengthsPastFourGibibytesAndTheSameFile) {
    const auto big = d / "BIG.BIN";
    write_file(big, "");
    // The length 5·2^30+3 does not fit in 32 bits, so the 64-bit length must carry every bit.
    std::filesystem::resize_file(big, (5ull << 30) + 3);
    uint16_t h = 0;
    ASSERT_EQ(dos_open("D:\\BIG.BIN", DOS_O_RDONLY, &h), 0);
    uint64_t length = 0;
    EXPECT_EQ(dos_filelength(h, &length), 0);
    EXPECT_EQ(length, (5ull << 30) + 3);
    dos_close(h);
    EXPECT_EQ(dos_filelength(h, &length), dos_error::invalid_handle);

    // A hard link on C: and a link to "." inside D: give two more paths to the same files.
    std::filesystem::create_hard_link(big, c / "TWIN.BIN");
    std::filesystem::create_directory_symlink(".", d / "Self");
    EXPECT_TRUE(dos_same_file("D:\\BIG.BIN", "C:\\TWIN.BIN"));
    EXPECT_TRUE(dos_same_file("D:\\SELF\\BIG.BIN", "D:\\BIG.BIN"));
    // Both roots, one reached through the link, name the same folder.
    EXPECT_TRUE(dos_same_file("D:\\SELF\\", "D:\\"));
    EXPECT_FALSE(dos_same_file("D:\\BIG.BIN", "C:\\NONE.BIN"));
    // The roots of different drives are distinct folders.
    EXPECT_FALSE(dos_same_file("D:\\", "C:\\"));
}

TEST_F(FilesTest, AnInstalledDataFileMustBeARegularFile) {
    write_file(scratch / "share" / "DRIVER.SND", "driver");
    // A FIFO, a folder and a missing name sit beside the regular file, and each must give nullptr.
    ASSERT_EQ(mkfifo((scratch / "share" / "PIPE.SND").c_str(), 0600), 0);
    std::filesystem::create_directories(scratch / "share" / "DIR.SND");
    const std::string directory = (scratch / "share").string();
    FILE* stream = open_data_file(directory, "DRIVER.SND");
    ASSERT_NE(stream, nullptr);
    char buffer[8] = {};
    // The buffer was zeroed and only 6 of its 8 bytes are filled, so the string below stops at the
    // data.
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, stream), 6u);
    EXPECT_EQ(std::string(buffer), "driver");
    fclose(stream);
    for (const char* name : {"PIPE.SND", "DIR.SND", "NONE.SND"}) {
        EXPECT_EQ(open_data_file(directory, name), nullptr) << name;
    }
}
