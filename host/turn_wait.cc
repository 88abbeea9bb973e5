// The wait for a turn's lock files: all made together or none, a lock file
// judged stale by what it holds, not by clocks (the machines' clocks need
// not agree), and a wait that ends.
#include "host/turn_wait.h"

#include <algorithm>
#include <functional>

namespace host {

namespace {

// The pause between two tries, spread so that runs started together do not
// keep meeting.
constexpr std::int64_t kShortestPause = 4;
constexpr std::int64_t kPauseSpread = 24;

// What was last seen in another run's lock file, and since when.
struct Seen {
  std::optional<std::string> content;
  std::int64_t since = 0;
};

// A small generator for the pauses, started from the run's own content.
class Spread {
 public:
  explicit Spread(std::uint64_t seed) : state_(seed | 1U) {}
  std::int64_t next() {
    state_ ^= state_ << 13U;
    state_ ^= state_ >> 7U;
    state_ ^= state_ << 17U;
    return static_cast<std::int64_t>(state_ % kPauseSpread);
  }

 private:
  std::uint64_t state_;
};

}  // namespace

std::string lock_content(std::string_view holder, std::uint64_t renewals) {
  std::string out = "TURN ";
  out += holder;
  out += ' ';
  out += std::to_string(renewals);
  out += "\r\n";
  return out;
}

bool take_lock_files(LockFiles& files, std::string_view content,
                     std::vector<bool>& held) {
  const std::size_t n = files.count();
  held.assign(n, false);
  std::vector<Seen> seen(n);
  const std::int64_t start = files.now();
  Spread spread(std::hash<std::string_view>{}(content) ^
                static_cast<std::uint64_t>(start));
  // The time waited: by the clock, and at least the pauses made, so that a
  // clock that stands still (a test's, a faulty machine's) cannot make the
  // wait last for ever.
  std::int64_t paused = 0;
  const auto waited = [&] { return std::max(files.now() - start, paused); };
  for (;;) {
    bool all = true;
    for (std::size_t i = 0; i < n && all; ++i) {
      switch (files.make(i, content)) {
        case LockFiles::Made::kMade:
          held[i] = true;
          break;
        case LockFiles::Made::kNone:
          break;
        case LockFiles::Made::kTaken: {
          all = false;
          const std::int64_t now = waited();
          std::optional<std::string> there = files.read(i);
          if (!there) {
            break;  // given back just now: tried again at once
          }
          if (there != seen[i].content) {
            seen[i] = Seen{std::move(there), now};
          }
          if (files.holder_ended(*seen[i].content) ||
              now - seen[i].since >= kStaleMilliseconds) {
            // Read once more right before the removal, so that a lock file
            // made anew in between by a living run is left alone.
            if (files.read(i) == seen[i].content) {
              files.remove(i);
            }
            seen[i] = Seen{};
          }
          break;
        }
      }
    }
    if (all) {
      return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (held[i]) {
        files.remove(i);
        held[i] = false;
      }
    }
    if (waited() >= kWaitMilliseconds) {
      return false;
    }
    const std::int64_t pause = kShortestPause + spread.next();
    files.pause(pause);
    paused += pause;
  }
}

}  // namespace host
