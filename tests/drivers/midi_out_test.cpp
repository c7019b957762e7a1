// Card 6 with TONEBENCH_MIDI_OUT naming a FIFO: the bytes a reader gets,
// tick by tick of the manual clock.
#include "card_fixture.h"
#include "drivers/midi_file.h"
#include "drivers/sequencer.h"
#include "tools/demo_tune.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Sent {
    uint8_t status, data1, data2;
    uint64_t tick; // the tick after which the reader found it
};

// Every channel told All Notes Off (123) and All Sound Off (120).
std::vector<std::array<uint8_t, 3>> silence_messages() {
    std::vector<std::array<uint8_t, 3>> out;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : {123, 120}) {
            out.push_back({uint8_t(0xB0 | channel), controller, 0});
        }
    }
    return out;
}

class MidiOut : public CardTest {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("tonebench-midi-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        fifo_ = (dir_ / "midi").string();
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        setenv("TONEBENCH_MIDI_OUT", fifo_.c_str(), 1);
    }
    void TearDown() override {
        CardTest::TearDown();
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        unsetenv("TONEBENCH_MIDI_OUT");
        if (reader_ >= 0) {
            close(reader_);
        }
        std::filesystem::remove_all(dir_);
    }

    void open_reader() { reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK); }

    // Reads what waits in the FIFO, as whole messages (the card sends no
    // running status), each marked with `tick`.
    std::vector<Sent> drain(uint64_t tick) {
        uint8_t buffer[4096];
        ssize_t n;
        while ((n = read(reader_, buffer, sizeof buffer)) > 0) {
            pending_.insert(pending_.end(), buffer, buffer + n);
        }
        std::vector<Sent> out;
        size_t i = 0;
        while (i < pending_.size()) {
            const uint8_t status = pending_[i];
            EXPECT_GE(status, 0x80) << "a message starts with its status byte";
            const uint8_t kind = status & 0xF0;
            const size_t length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
            if (i + length > pending_.size()) {
                break;
            }
            out.push_back(
                {status, pending_[i + 1], length == 3 ? pending_[i + 2] : uint8_t(0), tick});
            i += length;
        }
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(i));
        return out;
    }

    void expect_silence(const std::vector<Sent>& sent, const char* when) {
        const auto expected = silence_messages();
        ASSERT_EQ(sent.size(), expected.size()) << when;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ((std::array<uint8_t, 3>{sent[i].status, sent[i].data1, sent[i].data2}),
                      expected[i])
                << when << ", message " << i;
        }
    }

    std::filesystem::path dir_;
    std::string fifo_;
    int reader_ = -1;
    std::vector<uint8_t> pending_;
};

TEST_F(MidiOut, TheFileEventsGoOutInOrderEachWithinOneTickOfItsTime) {
    open_reader();
    ASSERT_GE(reader_, 0);
    start(drivers::cards[5]);
    const auto bytes = tools::demo_tune(drivers::CardId::general_midi);
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    load_tune(bytes);
    ASSERT_EQ(call(4, 1).h.al, 0);
    expect_silence(drain(0), "a new tune");

    const double period_s = double(host_divisor) / drivers::timer_clock_hz;
    const auto ticks = static_cast<uint64_t>(tune->length_s / period_s) + 2;
    std::vector<Sent> sent;
    for (uint64_t t = 1; t <= ticks; ++t) {
        tick(1);
        const auto more = drain(t);
        sent.insert(sent.end(), more.begin(), more.end());
    }
    ASSERT_EQ(sent.size(), tune->messages.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const drivers::MidiMessage& m = tune->messages[i];
        ASSERT_EQ(sent[i].status, m.status) << "message " << i;
        ASSERT_EQ(sent[i].data1, m.data1) << "message " << i;
        ASSERT_EQ(sent[i].data2, m.data2) << "message " << i;
        const double late_s = double(sent[i].tick) * period_s - m.time_s;
        EXPECT_GE(late_s, -1e-9) << "message " << i << " went out early";
        EXPECT_LE(late_s, period_s + 1e-9) << "message " << i << " went out late";
    }

    ASSERT_EQ(call(4, 1).h.al, 0);
    expect_silence(drain(ticks), "a new tune while one plays");
    tick(1);
    drain(ticks + 1);
    ASSERT_EQ(call(7).h.al, 0);
    expect_silence(drain(ticks + 1), "stop");
    call(1);
    expect_silence(drain(ticks + 1), "the card shut down");
}

// With nobody reading, the card neither waits nor refuses: the tune plays
// on into nothing, and a reader that comes later gets the messages from
// then on, whole.
TEST_F(MidiOut, AFifoWithoutAReaderBlocksNothing) {
    start(drivers::cards[5]);
    load_tune(tools::demo_tune(drivers::CardId::general_midi));
    ASSERT_EQ(call(4, 1).h.al, 0);
    tick(140);
    open_reader();
    ASSERT_GE(reader_, 0);
    tick(140);
    const auto sent = drain(280);
    EXPECT_GT(sent.size(), 20u);
    EXPECT_TRUE(pending_.empty());
}

} // namespace
