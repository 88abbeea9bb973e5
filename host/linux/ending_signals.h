// The signals that end a program on Linux unless it handles them: an
// interrupt or quit from the terminal, a request to end, the terminal hung
// up. Each part of the host that must tidy up before such an end (the
// terminal's mode, a hidden replacement file, a text being rewritten)
// handles these same four.
#ifndef HOST_LINUX_ENDING_SIGNALS_H_
#define HOST_LINUX_ENDING_SIGNALS_H_

#include <array>
#include <csignal>

namespace host {

inline constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP,
                                                      SIGQUIT};

// The ending signals as a set, for a handler's mask or to hold them back.
inline sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) {
    sigaddset(&set, s);
  }
  return set;
}

}  // namespace host

#endif  // HOST_LINUX_ENDING_SIGNALS_H_
