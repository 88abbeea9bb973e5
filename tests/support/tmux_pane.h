// A real terminal for end-to-end tests: a tmux server of its own with one
// 80 by 25 pane running a plain shell in a scratch directory, keys typed
// into it, the pane resized, and the screen, terminal mode and what the
// terminal did (its title, its paste buffers) read back.
#ifndef TESTS_TMUX_PANE_H_
#define TESTS_TMUX_PANE_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// True when tmux can be run.
bool have_tmux();

// The parameters of the SGR sequences that stand before `text` in a row
// captured with colours, from the last reset on.
std::vector<int> sgr_before(const std::string& row, const std::string& text);

// The pane's shell runs with LANG set to `lang`, after the words of
// `wrapper` when given (a program that runs the shell, such as a slow
// link); the server goes with the object.
class Pane {
 public:
  explicit Pane(const std::filesystem::path& dir,
                const std::string& lang = "C.UTF-8",
                const std::string& wrapper = "");
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;
  ~Pane();
  // True when the shell started and shows its prompt.
  [[nodiscard]] bool started() const { return started_; }

  // Types a line into the shell.
  void type_line(const std::string& text) const;
  // Presses a key by its tmux name ("Enter", "C-c"); "-H 1b 5b" sends
  // bytes given in hexadecimal, "-l text" the text as typed.
  void press(const std::string& key) const;
  // Makes the pane `rows` rows high, its width kept.
  void resize(int rows) const;
  // The rows as shown (25 unless resized); with `colours`, with SGR
  // sequences.
  [[nodiscard]] std::vector<std::string> rows(bool colours = false) const;
  // What the paste buffers hold, one line each (set by programs through
  // the clipboard sequence, which this pane accepts); empty when none.
  [[nodiscard]] std::string buffers() const;
  // The rows that have scrolled off the top, oldest first, then the 25.
  [[nodiscard]] std::vector<std::string> history() const;
  // A pane variable such as #{cursor_flag}.
  [[nodiscard]] std::string show(const std::string& format) const;
  // Waits until some row holds the text; false if it never comes.
  [[nodiscard]] bool wait_for(const std::string& text) const;
  // Waits until a row (0-based) reads exactly `text`.
  [[nodiscard]] bool wait_for_row(std::size_t row,
                                  const std::string& text) const;
  // Waits until a row reads exactly `text` and the row after it `next`
  // (the shell's prompt after a command's output).
  [[nodiscard]] bool wait_for_rows(const std::string& text,
                                   const std::string& next) const;
  // Waits until no row holds the text any more; false if it stays.
  [[nodiscard]] bool wait_for_gone(const std::string& text) const;
  // Waits until the pane's terminal mode (as `stty -g` gives it) differs
  // from `mode`; false when it never does.
  [[nodiscard]] bool wait_for_mode_other_than(const std::string& mode) const;

 private:
  [[nodiscard]] std::string tmux() const;
  std::string socket_;
  bool started_ = false;
};

}  // namespace e2e

#endif  // TESTS_TMUX_PANE_H_
