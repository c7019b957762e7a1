// End-to-end test harness: runs a program in a pseudo-terminal and reads its
// screen back through libvterm, a real terminal emulator.
//
//   e2e::Terminal term({.program = E2E_PROBE, .rows = 25, .columns = 80});
//   ASSERT_TRUE(term.wait_for_text("ready")) << term.dump();
//   term.press(e2e::Key::Up);                 // the bytes a terminal sends
//   term.mouse_move(3, 4);                    // SGR report, if the program asked
//   ASSERT_TRUE(term.wait_until([&] { return term.cell(0, 2).attribute() == 0x1F; }));
//   EXPECT_EQ(term.wait_exit(), 0);
//   EXPECT_TRUE(term.restored());             // normal screen, cursor shown
//
// Nothing here sleeps for a fixed time: every wait reads the program's output
// until a condition holds or its deadline passes (then it returns false or
// nothing, and the test fails with term.dump() in its message).
//
// Keys and mouse events go through libvterm's own keyboard and mouse encoders,
// so they follow the modes the program set (application cursor keys, SGR
// mouse reporting) exactly as a terminal would; a mouse event is sent only
// when the program has turned mouse reporting on.
//
// Coordinates are 0-based: column 0..columns-1, row 0..rows-1.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

constexpr std::chrono::milliseconds default_deadline{10000};

struct Launch {
    std::string program;           // path of the executable
    std::vector<std::string> args; // arguments after argv[0]
    std::string argv0;             // argv[0]; empty: the program path
    int rows = 25;
    int columns = 80;
    std::string cwd; // empty: the test's own directory
    // Set on top of the test's environment (an empty value sets it empty).
    std::vector<std::pair<std::string, std::string>> env;
    // Removed from the environment.
    std::vector<std::string> unset_env;
    std::string term = "xterm-256color";
};

enum class Key {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Escape,
    Enter,
    Tab,
    Backspace,
};

enum class Button { Left = 1, Middle = 2, Right = 3 };

// One cell of the emulated screen.
struct Cell {
    std::string text;        // the glyph as UTF-8; "" for a cell never written
    char32_t code_point = 0; // 0 for a cell never written
    int fg = -1;             // palette index 0..255, or -1: the default colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;

    // The cell as a PC text attribute byte: VGA foreground in bits 0-3,
    // background in bits 4-6, bit 7 for blink (or a bright background).
    // The default colours count as light grey on black; bold on a dark
    // foreground counts as its bright colour.
    uint8_t attribute() const;
};

// The PC's code page 437 byte for a glyph (what the program wrote), or -1.
int cp437_of(char32_t code_point);

// A run without a terminal: standard input is `input` (then its end),
// standard output and error are captured. The launch's size is unused.
struct PipedRun {
    std::optional<int> status; // as Terminal::wait_exit; nothing: killed at the deadline
    std::string output;        // standard output
    std::string errors;        // standard error
};
PipedRun run_piped(const Launch& launch, std::string_view input,
                   std::chrono::milliseconds deadline = default_deadline);

class Terminal {
  public:
    explicit Terminal(const Launch& launch);
    ~Terminal(); // a program still running is killed
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // ---- input, as a terminal sends it
    void send(std::string_view bytes); // raw bytes, as typed
    void press(Key key);
    void mouse_move(int column, int row);
    void mouse_down(Button button, int column, int row);
    void mouse_up(Button button, int column, int row);
    void click(Button button, int column, int row); // down, then up

    // ---- the emulated screen, as last read (see pump and the waits)
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    Cell cell(int column, int row) const;
    // `length` cells from (column, row) as UTF-8; unwritten cells read as blanks.
    std::string text(int column, int row, int length) const;
    std::string row_text(int row) const; // the whole row, trailing blanks removed
    bool contains(std::string_view utf8) const;
    std::string dump() const;           // every row, for failure messages
    std::pair<int, int> cursor() const; // (column, row)
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    bool mouse_reporting() const { return mouse_mode_ != 0; }
    int bells() const { return bells_; } // terminal bells rung so far
    // True when the terminal is back in its normal state: main screen, cursor
    // shown, mouse reporting off.
    bool restored() const;

    // Every byte the program has written, in order.
    const std::string& output() const { return output_; }

    // ---- waiting
    // Reads whatever the program has written by now, without waiting.
    void pump();
    // Reads the program's output until `condition` holds (true) or the
    // deadline passes or the program has ended and written everything
    // (false). The condition is checked first, before anything is read.
    bool wait_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = default_deadline);
    bool wait_for_text(std::string_view utf8,
                       std::chrono::milliseconds deadline = default_deadline);
    // Answers a panel that empties the keyboard and then rings the bell (the
    // installer's messages and prompts): waits until the screen shows `text`
    // and a bell has rung since the last input sent, then sends `key` once;
    // a key sent after that bell is read. False at the deadline.
    bool answer(std::string_view text, std::string_view key,
                std::chrono::milliseconds deadline = default_deadline);
    // Answers the panel, then waits until the text has gone or the panel rang
    // again (shown anew). False at the deadline.
    bool dismiss(std::string_view text, std::string_view key,
                 std::chrono::milliseconds deadline = default_deadline);
    // Waits for the program to end and reads all it wrote. The exit status
    // (0..255), 128 + the signal number when a signal ended it, or nothing
    // when the deadline passed.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline = default_deadline);

    // ---- the process
    bool running();
    // The process id of the program the terminal started.
    int pid() const { return pid_; }
    void signal(int signal_number);
    // Changes the terminal's size, as a window resize does (SIGWINCH).
    void resize(int rows, int columns);

  private:
    void note_input() { bells_before_input_ = bells_; }
    void read_available(int timeout_ms);
    void drain();
    void reap(bool block);
    static int on_settermprop(int prop, void* value, void* user);
    static int on_bell(void* user);
    static void on_output(const char* bytes, size_t length, void* user);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_fd_ = -1;
    int pid_ = -1;
    std::optional<int> status_;
    bool eof_ = false;
    int rows_;
    int columns_;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    int mouse_mode_ = 0;
    int bells_ = 0;
    int bells_before_input_ = 0; // bells rung before the last input sent
    std::string output_;
};

} // namespace e2e
