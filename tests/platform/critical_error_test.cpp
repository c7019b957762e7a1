/*
 * Runs DOS file operations on drive E:, which is mapped to a directory that is never created. A
 * scripted critical-error handler is installed with dos_harderr. The handler records each call,
 * can create a directory before answering to act as a disk being put in, and returns queued
 * answers, falling back to HARDERR_FAIL once the queue is empty. The globals calls, answers and
 * to_create_on_call are shared with the handler and cleared in SetUp. Each test checks how many
 * times the handler was asked, the device word and error code it saw, and the DOS error the
 * operation returned.
 */
#include "disk_fixture.h"
#include "dos/critical_error.h"
#include "dos/host_error.h"

#include <cerrno>
#include <vector>

using namespace platform;

namespace {

struct HandlerCall {
    unsigned device_error;
    unsigned error_code;
};

std::vector<HandlerCall> calls;
std::vector<int> answers;
std::filesystem::path to_create_on_call;

// The third argument is not used.
int scripted_handler(unsigned device_error, unsigned error_code, unsigned*) {
    calls.push_back({device_error, error_code});
    // The directory is created before the answer is returned, so a retry that follows finds the
    // disk present.
    if (!to_create_on_call.empty()) {
        std::filesystem::create_directories(to_create_on_call);
    }
    // Answers are taken in order, front first.
    const int answer = answers.empty() ? HARDERR_FAIL : answers.front();
    if (!answers.empty()) {
        answers.erase(answers.begin());
    }
    return answer;
}

class CriticalErrorTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        calls.clear();
        answers.clear();
        to_create_on_call.clear();
        drive('D', "d");
        // The directory for E: is mapped but not created, so every access to E: fails as drive not
        // ready.
        missing = drive('E', "e", false); // E: is the drive with no disk in it
        // This call numbers drives from 1, so 4 selects D:.
        dos_setdrive(4, nullptr);
        dos_harderr(scripted_handler);
    }
    std::filesystem::path missing;
};

constexpr unsigned drive_not_ready_code = 2;
// The device word numbers drives from 0, so E: is 4 there.
constexpr unsigned drive_e = 4;

} // namespace

TEST_F(CriticalErrorTest, EachOperationOnAMissingDiskAsksTheHandler) {
    struct Case {
        const char* what;
        int (*operation)();
        bool write;
    };
    const Case cases[] = {
        {"open",
         [] {
             uint16_t h;
             return dos_open("E:\\A.TXT", DOS_O_RDONLY, &h);
         },
         false},
        {"open for writing",
         [] {
             uint16_t h;
             return dos_open("E:\\A.TXT", DOS_O_WRONLY, &h);
         },
         true},
        {"create",
         [] {
             uint16_t h;
             return dos_creat("E:\\A.TXT", &h);
         },
         true},
        {"mkdir", [] { return dos_mkdir("E:\\DIR"); }, true},
        {"chdir", [] { return dos_chdir("E:\\"); }, false},
        {"find",
         [] {
             find_t f;
             return dos_findfirst("E:\\*.*", 0, &f);
         },
         false},
        {"free space",
         [] {
             diskfree_t f;
             // The free-space call numbers drives from 1, so 5 is E:.
             return dos_getdiskfree(5, &f);
         },
         false},
        {"fopen", [] { return dos_fopen("E:\\A.TXT", "rb") == nullptr ? 1 : 0; }, false},
    };
    for (const Case& k : cases) {
        calls.clear();
        answers = {HARDERR_FAIL};
        EXPECT_NE(k.operation(), 0) << k.what;
        ASSERT_EQ(calls.size(), 1u) << k.what;
        // The mask keeps bit 15 and the low byte. Bit 15 clear marks a disk device and the low
        // byte is the drive, so the masked word must equal 4 exactly.
        EXPECT_EQ(calls[0].device_error & 0x80FF, drive_e) << k.what << ": a disk, drive E:";
        // Bit 0x0100 is set only for an access that writes.
        EXPECT_EQ((calls[0].device_error & 0x0100) != 0, k.write) << k.what;
        EXPECT_EQ(calls[0].error_code, drive_not_ready_code) << k.what;
    }
}

TEST_F(CriticalErrorTest, RetryRunsTheOperationAgain) {
    // Two retries and then the default fail give three handler calls, and the creation still
    // fails.
    answers = {HARDERR_RETRY, HARDERR_RETRY};
    uint16_t h = 0;
    EXPECT_EQ(dos_creat("E:\\A.TXT", &h), dos_error::drive_not_ready);
    EXPECT_EQ(calls.size(), 3u) << "retried twice, then failed";

    calls.clear();
    answers = {HARDERR_RETRY};
    // The handler creates E:'s directory on its first call, so the retry succeeds after a single
    // call.
    to_create_on_call = missing; // the user puts the disk in
    ASSERT_EQ(dos_creat("E:\\A.TXT", &h), 0);
    EXPECT_EQ(calls.size(), 1u);
    dos_close(h);
    EXPECT_TRUE(std::filesystem::exists(missing / "A.TXT"));
}

TEST_F(CriticalErrorTest, IgnoreFailsAnOperationThatHasNothingToIgnore) {
    answers = {HARDERR_IGNORE};
    uint16_t h = 0;
    // Ignore on an open or a mkdir still returns drive not ready, and nothing is created on the
    // host.
    EXPECT_EQ(dos_open("E:\\A.TXT", DOS_O_RDONLY, &h), dos_error::drive_not_ready);
    EXPECT_EQ(calls.size(), 1u);
    answers = {HARDERR_IGNORE};
    EXPECT_EQ(dos_mkdir("E:\\DIR"), dos_error::drive_not_ready);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(CriticalErrorTest, WithoutHandlerTheErrorIsReturned) {
    dos_harderr(nullptr);
    uint16_t h = 0;
    EXPECT_EQ(dos_open("E:\\A.TXT", DOS_O_RDONLY, &h), dos_error::drive_not_ready);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CriticalErrorTest, OrdinaryErrorsDoNotAskTheHandler) {
    uint16_t h = 0;
    // A missing file, an unmapped drive and an unknown handle go back to the caller directly,
    // without asking the handler.
    EXPECT_EQ(dos_open("D:\\NONE.TXT", DOS_O_RDONLY, &h), dos_error::file_not_found);
    EXPECT_EQ(dos_open("Q:\\NONE.TXT", DOS_O_RDONLY, &h), dos_error::invalid_drive);
    EXPECT_EQ(dos_read(77, nullptr, 0, nullptr), dos_error::invalid_handle);
    EXPECT_TRUE(calls.empty());
}

// The medium errors that no scratch directory can produce (a write-protected
// disk, a failing one), through the same path the file services take.
TEST_F(CriticalErrorTest, HostErrorsBecomeDosErrors) {
    struct Case {
        int err;
        bool writing;
        int dos;
    };
    const Case cases[] = {
        {EROFS, true, dos_error::write_protected},
        {EIO, false, dos_error::read_fault},
        {EIO, true, dos_error::write_fault},
        {ENOENT, false, dos_error::file_not_found},
        {ENOTDIR, false, dos_error::path_not_found},
        {EMFILE, false, dos_error::too_many_open_files},
        {EACCES, true, dos_error::access_denied},
        {EISDIR, false, dos_error::access_denied},
    };
    for (const Case& k : cases) {
        // EIO splits by direction, into read_fault or write_fault. EACCES and EISDIR both become
        // access_denied.
        EXPECT_EQ(host_error::to_dos(k.err, k.writing, 3), k.dos) << k.err << " " << k.writing;
    }
}

TEST_F(CriticalErrorTest, IgnoreLetsATransferReportWhatItMoved) {
    struct Case {
        int error;
        critical_error::Access access;
        unsigned word, code;
    };
    const Case cases[] = {
        {dos_error::write_protected, critical_error::Access::write, 0x0100, 0x00},
        {dos_error::write_fault, critical_error::Access::write, 0x0100, 0x0A},
        {dos_error::read_fault, critical_error::Access::read, 0x0000, 0x0B},
        {dos_error::general_failure, critical_error::Access::read, 0x0000, 0x0C},
    };
    for (const Case& k : cases) {
        calls.clear();
        answers = {HARDERR_IGNORE};
        int attempts = 0;
        // Ignore makes run() return 0 after one attempt, so a transfer can report what it moved.
        // Each error maps to its own handler code, for example read_fault to 0x0B.
        EXPECT_EQ(critical_error::run(2, k.access, true,
                                      [&] {
                                          ++attempts;
                                          return k.error;
                                      }),
                  0)
            << k.error;
        EXPECT_EQ(attempts, 1) << k.error;
        ASSERT_EQ(calls.size(), 1u) << k.error;
        // Masking with 0x81FF keeps the disk bit, the write bit and the drive. The expected word
        // is the case's write bit with drive 2.
        EXPECT_EQ(calls[0].device_error & 0x81FF, k.word | 2) << k.error;
        EXPECT_EQ(calls[0].error_code, k.code) << k.error;
        answers = {HARDERR_FAIL};
        // A fail answer hands the operation's own error back unchanged.
        EXPECT_EQ(critical_error::run(2, k.access, true, [&] { return k.error; }), k.error);
    }
}
