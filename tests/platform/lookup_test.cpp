// Looking up DOS names in directories that change: through the platform's
// own services and behind its back. Every answer must be the one a fresh
// read of the directory gives.
#include "disk_fixture.h"
#include "dos/short_names.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The fixture's drive D is set up on a host directory named "cd". Its host path is kept in d, so
// tests can change it directly, and D is made current (dos_setdrive counts A as 1, so 4 is D).
class LookupTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        d = drive('D', "cd");
        dos_setdrive(4, nullptr);
    }

    // The host path below D: that a DOS name resolves to, "" when refused.
    std::string resolved(const std::string& dos) const {
        const auto host = drives::host_path("D:\\" + dos);
        // A refused name gives "". Any other name gives the path relative to d, so expectations
        // read like "Sub/Old.txt".
        return host ? fs::path(*host).lexically_relative(d).string() : "";
    }

    // What find() gives from a directory read for the purpose.
    static std::optional<std::string> fresh_find(const fs::path& dir, const std::string& name) {
        // An exact case-insensitive host name wins over any alias. Among case twins the
        // byte-smallest wins, for example "DAta.txt" before "Data.txt", because 'A' (0x41) sorts
        // below 'a' (0x61).
        std::optional<std::string> first_twin;
        for (const std::string& host : short_names::list(dir.string())) {
            if (short_names::equal_ignoring_case(host, name) &&
                (!first_twin || host < *first_twin)) {
                first_twin = host;
            }
        }
        if (first_twin) {
            return first_twin;
        }
        // Only when no host name matches are the aliases from assign() tried, in their listing
        // order. The first alias that matches gives its host name.
        for (const auto& entry : short_names::assign(short_names::list(dir.string()))) {
            if (short_names::equal_ignoring_case(entry.short_name, name)) {
                return entry.host_name;
            }
        }
        return std::nullopt;
    }

    // The cached answers of `dir` agree with a fresh read, for `names`.
    static void expect_fresh(const fs::path& dir, const std::vector<std::string>& names,
                             const std::string& step) {
        // entries() gives what the cache holds and assign(list()) what a new read gives. The two
        // must match entry by entry, in the same order, or a stale listing would pass unnoticed.
        const auto cached = short_names::entries(dir.string());
        const auto fresh = short_names::assign(short_names::list(dir.string()));
        ASSERT_EQ(cached.size(), fresh.size()) << step;
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(cached[i].host_name, fresh[i].host_name) << step;
            EXPECT_EQ(cached[i].short_name, fresh[i].short_name) << step;
        }
        for (const std::string& name : names) {
            if (fs::exists(dir / name)) {
                continue; // an exact name is found without the listing
            }
            // The directory is stat'ed at the moment of each check, and that result is handed to
            // find() together with the name.
            struct stat info {};
            ASSERT_EQ(stat(dir.c_str(), &info), 0) << step;
            EXPECT_EQ(short_names::find(dir.string(), info, name), fresh_find(dir, name))
                << step << ": " << name;
        }
    }

    fs::path d;
};

} // namespace

// Each step changes D: behind the platform's back, then the names are looked
// up as DOS names: `expected` gives, per name, the host path below D: it
// resolves to.
TEST_F(LookupTest, ChangesBehindThePlatformsBackAreSeen) {
    // `change` acts on d directly. Each pair in `expected` is a DOS name and the host path below
    // D: it should resolve to. A name that matches nothing resolves to itself as typed.
    struct Step {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // The steps build on each other: each one changes the directory that the step before it left
    // behind.
    const Step steps[] = {
        {"empty",
         [](const fs::path&) {},
         {{"NEW.TXT", "NEW.TXT"}, {"LONGFI~1.TXT", "LONGFI~1.TXT"}}},
        {"created",
         [](const fs::path& dir) { write_file(dir / "new.txt", "n"); },
         {{"NEW.TXT", "new.txt"}, {"New.Txt", "new.txt"}}},
        {"removed",
         [](const fs::path& dir) { fs::remove(dir / "new.txt"); },
         {{"NEW.TXT", "NEW.TXT"}}},
        {"case twins",
         [](const fs::path& dir) {
             // Both twins exist at once, so DATA.TXT and data.txt each pick "DAta.txt", the
             // byte-smaller of the two.
             write_file(dir / "Data.txt", "1");
             write_file(dir / "DAta.txt", "2");
         },
         {{"DATA.TXT", "DAta.txt"}, {"data.txt", "DAta.txt"}}},
        {"an earlier twin",
         [](const fs::path& dir) { write_file(dir / "DATA.txt", "3"); },
         {{"DATA.TXT", "DATA.txt"}, {"DATA.txt", "DATA.txt"}, {"Data.txt", "Data.txt"}}},
        {"the earlier twin renamed away",
         [](const fs::path& dir) { fs::rename(dir / "DATA.txt", dir / "other.txt"); },
         {{"DATA.TXT", "DAta.txt"}, {"OTHER.TXT", "other.txt"}}},
        {"a long name",
         [](const fs::path& dir) { write_file(dir / "longfilename one.txt", "l"); },
         {{"LONGFI~1.TXT", "longfilename one.txt"}, {"LONGFI~2.TXT", "LONGFI~2.TXT"}}},
        {"a long name before it in byte order",
         [](const fs::path& dir) { write_file(dir / "longfilename alpha.txt", "a"); },
         {{"LONGFI~1.TXT", "longfilename alpha.txt"}, {"longfi~2.txt", "longfilename one.txt"}}},
        {"an 8.3 name taking the first alias",
         [](const fs::path& dir) { write_file(dir / "LONGFI~1.TXT", "8"); },
         {{"longfi~1.txt", "LONGFI~1.TXT"},
          {"LONGFI~2.TXT", "longfilename alpha.txt"},
          {"LONGFI~3.TXT", "longfilename one.txt"}}},
        {"the long names removed",
         [](const fs::path& dir) {
             // With both long names gone, LONGFI~1.TXT names only the 8.3 file. LONGFI~2.TXT
             // matches nothing and stays as typed.
             fs::remove(dir / "longfilename alpha.txt");
             fs::remove(dir / "longfilename one.txt");
         },
         {{"LONGFI~2.TXT", "LONGFI~2.TXT"}, {"LONGFI~1.TXT", "LONGFI~1.TXT"}}},
        {"a directory replaced by another of the same name",
         [](const fs::path& dir) {
             // Sub is looked up with Old.txt inside, then moved away, and a new Sub is made.
             // OLD.TXT must now miss and keep its DOS spelling, and New.txt must be found.
             write_file(dir / "Sub" / "Old.txt", "o");
             fs::rename(dir / "Sub", dir / "gone");
             write_file(dir / "Sub" / "New.txt", "n");
         },
         {{"SUB\\OLD.TXT", "Sub/OLD.TXT"}, {"SUB\\NEW.TXT", "Sub/New.txt"}}},
    };
    // For each step: make the change, resolve every expected name, then check the cache and find()
    // against a fresh read for those same names.
    for (const Step& step : steps) {
        step.change(d);
        for (const auto& [dos, host] : step.expected) {
            EXPECT_EQ(resolved(dos), host) << step.what << ": " << dos;
        }
        std::vector<std::string> names;
        for (const auto& expected : step.expected) {
            names.push_back(expected.first);
        }
        expect_fresh(d, names, step.what);
    }
}

// The first lookup lists Sub. After the replacement, the same DOS name must miss instead of coming
// back from that listing.
TEST_F(LookupTest, TheSubdirectoryLookedUpBeforeAReplacementIsNotUsed) {
    write_file(d / "Sub" / "Old.txt", "o");
    EXPECT_EQ(resolved("SUB\\OLD.TXT"), "Sub/Old.txt");
    fs::rename(d / "Sub", d / "gone");
    write_file(d / "Sub" / "other.txt", "n");
    EXPECT_EQ(resolved("SUB\\OLD.TXT"), "Sub/OLD.TXT");
    EXPECT_EQ(resolved("SUB\\OTHER.TXT"), "Sub/other.txt");
    expect_fresh(d / "Sub", {"OLD.TXT", "OTHER.TXT"}, "replaced");
}

// A directory whose listing is kept, replaced by a link between two look-ups:
// names are then looked up where the link leads, and what it leads out of
// the drive stays out of reach.
TEST_F(LookupTest, ADirectoryReplacedByALinkIsNotAnsweredFromItsOldListing) {
    // Inside the drive, Sub holds Old.txt and Other holds Inner.txt. Outside it, Far.txt sits
    // under scratch.
    write_file(d / "Sub" / "Old.txt", "o");
    write_file(d / "Other" / "Inner.txt", "i");
    write_file(scratch / "outside" / "Far.txt", "f");
    struct Step {
        const char* what;
        fs::path target;                                           // of the link, relative to D:
        std::vector<std::pair<std::string, std::string>> expected; // DOS name, host below D:
        int read_error;                                            // dos_open of SUB\FAR.TXT
        int write_error; // dos_creat_staged of SUB\NEW.TXT
    };
    // Through a link to Other, FAR.TXT is not found. Through a link out of the drive, host_path
    // still gives the case seen behind the link, but opening reports path_not_found. In both cases
    // a staged create through the link is refused.
    const Step steps[] = {
        {"a link to a directory of the drive",
         "Other",
         {{"SUB\\INNER.TXT", "Sub/Inner.txt"}, {"SUB\\OLD.TXT", "Sub/OLD.TXT"}},
         dos_error::file_not_found,
         dos_error::access_denied},
        {"a link out of the drive",
         fs::path("..") / "outside",
         {{"SUB\\FAR.TXT", "Sub/Far.txt"}, {"SUB\\INNER.TXT", "Sub/INNER.TXT"}},
         dos_error::path_not_found,
         dos_error::access_denied},
    };
    for (const Step& step : steps) {
        // Each round starts with the real Sub back in place, so its listing, with Old.txt, is
        // known before the swap.
        EXPECT_EQ(resolved("SUB\\OLD.TXT"), "Sub/Old.txt") << step.what << ": the listing kept";
        uint16_t h = 0;
        // The staged create puts NEW.TXT in the real Sub first, so the listing kept for Sub has
        // changed too.
        ASSERT_EQ(dos_creat_staged("D:\\SUB\\NEW.TXT", &h), 0) << step.what;
        EXPECT_EQ(dos_close(h), 0);
        fs::rename(d / "Sub", d / "kept");
        // The link target is relative to where the link sits, which is why the second step names
        // "../outside".
        fs::create_directory_symlink(step.target, d / "Sub");
        for (const auto& [dos, host] : step.expected) {
            EXPECT_EQ(resolved(dos), host) << step.what << ": " << dos;
        }
        EXPECT_EQ(dos_open("D:\\SUB\\FAR.TXT", DOS_O_RDONLY, &h), step.read_error) << step.what;
        EXPECT_EQ(dos_creat_staged("D:\\SUB\\NEW.TXT", &h), step.write_error) << step.what;
        // Removing the link and moving the real directory back restores Sub for the next round.
        fs::remove(d / "Sub");
        fs::rename(d / "kept", d / "Sub");
    }
    // Neither link target received NEW.TXT, so the refused creates wrote nothing through the link.
    EXPECT_FALSE(fs::exists(scratch / "outside" / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(d / "Other" / "NEW.TXT"));
    expect_fresh(d / "Sub", {"OLD.TXT", "NEW.TXT"}, "the directory back");
}

// A forked child that looks names up keeps to its own change queue: the
// changes queued for the parent are still the parent's when the child ends.
TEST_F(LookupTest, AForkedChildLeavesTheParentsChangesToTheParent) {
    // Resolving OLD.TXT first lists d, so new.txt, written afterwards, is a change still waiting
    // for the parent when the fork happens.
    write_file(d / "old.txt", "o");
    EXPECT_EQ(resolved("OLD.TXT"), "old.txt");
    write_file(d / "new.txt", "n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit ends the child without running atexit handlers or static destructors. The exit
        // status carries the child's answer back.
        _exit(resolved("NEW.TXT") == "new.txt" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's own look-up";
    // The parent must still see new.txt even though the child has already looked it up.
    EXPECT_EQ(resolved("NEW.TXT"), "new.txt");
    expect_fresh(d, {"NEW.TXT", "OLD.TXT"}, "after the child");
}

// Before each dos_creat, the name resolves to itself as typed. After it, the lower-case spelling
// finds the upper-case host file. The directory made with dos_mkdir is resolved through in the
// same way.
TEST_F(LookupTest, FilesThePlatformCreatesAreFoundInAnyCase) {
    for (int i = 0; i < 50; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        EXPECT_EQ(resolved(name), name);
        uint16_t handle = 0;
        ASSERT_EQ(dos_creat(("D:\\" + name).c_str(), &handle), 0) << name;
        EXPECT_EQ(dos_close(handle), 0);
        EXPECT_EQ(resolved("f" + std::to_string(i) + ".dat"), name);
    }
    ASSERT_EQ(dos_mkdir("D:\\NEWDIR"), 0);
    EXPECT_EQ(resolved("newdir\\x.txt"), "NEWDIR/x.txt");
    ASSERT_EQ(std::remove((d / "F7.DAT").c_str()), 0);
    // F7.DAT is removed behind the platform's back, so f7.dat matches nothing and comes back as
    // typed.
    EXPECT_EQ(resolved("f7.dat"), "f7.dat");
    // None of these names exists with that exact spelling on the host, so find() is consulted for
    // every one.
    expect_fresh(d, {"f7.dat", "f8.dat", "newdir"}, "after creating");
}

// More directories than are kept: each change made while a directory's
// listing was put aside, or kept, is seen when the directory is searched again.
TEST_F(LookupTest, ManyDirectoriesTakeTurns) {
    // Twenty directories over three rounds. In round 0 the directory does not exist yet, so the
    // name is refused. In later rounds the directory exists but this round's file does not, so the
    // name resolves to itself as typed. After the write, the lower-case spelling must find the new
    // file.
    constexpr int directories = 20;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < directories; ++i) {
            const fs::path dir = d / ("dir" + std::to_string(i));
            const std::string name = "Round" + std::to_string(round) + ".txt";
            EXPECT_EQ(
                resolved("DIR" + std::to_string(i) + "\\ROUND" + std::to_string(round) + ".TXT"),
                round == 0 ? ""
                           : "dir" + std::to_string(i) + "/ROUND" + std::to_string(round) + ".TXT")
                << round << " " << i;
            fs::create_directories(dir);
            write_file(dir / name, "r");
            EXPECT_EQ(
                resolved("DIR" + std::to_string(i) + "\\round" + std::to_string(round) + ".txt"),
                "dir" + std::to_string(i) + "/" + name);
        }
    }
}

TEST_F(LookupTest, DirectorySearchSeesChangesBehindItsBack) {
    // The search gathers every name that dos_findfirst and dos_findnext report, stopping at the
    // first nonzero return. Sorting makes the comparison independent of directory order.
    const auto search = [] {
        std::vector<std::string> names;
        find_t found{};
        for (int e = dos_findfirst("D:\\*.*", 0, &found); e == 0; e = dos_findnext(&found)) {
            names.emplace_back(found.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    write_file(d / "a.txt", "a");
    EXPECT_EQ(search(), std::vector<std::string>({"A.TXT"}));
    write_file(d / "a long name.txt", "l");
    // A long host name is listed by its alias, not by its host spelling.
    EXPECT_EQ(search(), std::vector<std::string>({"A.TXT", "ALONGN~1.TXT"}));
    fs::remove(d / "a.txt");
    EXPECT_EQ(search(), std::vector<std::string>({"ALONGN~1.TXT"}));
}
