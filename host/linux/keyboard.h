// The keyboard of a real terminal, as the PC's keyboard buffer: keys are
// taken one at a time, and only while a key is awaited; keys typed ahead
// wait unseen and are left for the shell, in order. The terminal's answer
// to the cursor-position question is read here too, and never left for the
// shell however late it comes (within a bound). A program that is not in
// the terminal's foreground leaves its modes alone and reads nothing.
#ifndef HOST_KEYBOARD_H_
#define HOST_KEYBOARD_H_

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace host {

class Keyboard {
 public:
  // The keyboard of the terminal on `fd`. With `owned`, the descriptor is
  // the program's own (the controlling terminal opened for the question)
  // and is closed at the end.
  Keyboard(int fd, bool owned);
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  ~Keyboard();

  // The screen is drawn on from now on: keys typed during the rest of the
  // run are not echoed over it.
  void hush();
  // Asks the terminal where its cursor is: row and column as the terminal
  // counts them. Nothing when a key is already waiting (its answer would
  // come behind keys that are the shell's), when keys read with the answer
  // could not be handed back to the terminal's input (the system forbids
  // it), in the background, or when no answer comes within the wait; a
  // late answer is still taken from the input when it comes.
  std::optional<Position> ask_cursor(int out_fd);

  // A key if one is waiting, else nothing after a pause of at most 50 ms.
  // Only the bytes of that one key are read. Keys without a character are
  // 0 and the PC scan code; Enter is 13, Backspace 8, a typed UTF-8
  // character its code page 437 code. In the background nothing is read.
  std::optional<std::string> poll_key();
  // True once the terminal has hung up while a key was awaited: no key
  // will ever come.
  [[nodiscard]] bool hung_up() const;
  // Throws away the keys typed so far.
  void discard_keys();

  // Another program is about to use the terminal: the terminal's mode as
  // it was, keys read ahead given back. `take_back` sets this program's
  // mode again afterwards.
  void lend();
  void take_back();
  // The terminal as it was: a late answer awaited (within its bound), keys
  // read ahead given back to the terminal's input, the mode restored.
  // Safe to call more than once.
  void restore();
  // The mode as it was, at once and taking no memory (for an end without
  // memory): nothing is awaited or given back.
  void restore_at_once();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_KEYBOARD_H_
