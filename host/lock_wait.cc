// The wait for a turn's locks: all made together or none, a lock
// judged stale by what it holds, not by clocks (the machines' clocks need
// not agree), and a wait that ends.
#include "host/lock_wait.h"

#include <algorithm>
#include <functional>

namespace host {

namespace {

// The pause between two tries, spread so that runs started together do not
// keep meeting. The spread starts small and doubles with each try up to its
// largest, so that a turn given back after a short run (a small file
// rewritten in a few milliseconds) is taken again at once, while a long
// wait asks the disk no more often than every 30 ms or so.
constexpr std::int64_t kShortestPause = 1;
constexpr std::int64_t kFirstSpread = 2;
constexpr std::int64_t kPauseSpread = 60;
// Another run's lock is read at most this often: on a network disk a lock
// that is being read cannot be removed by its holder for that moment.
constexpr std::int64_t kReadEvery = 300;

// What was last seen in another run's lock, since when, and when it was
// last read; and since when a break mark has kept this run from removing
// it.
struct Seen {
  std::optional<std::string> content;
  std::int64_t since = 0;
  std::int64_t read_at = 0;
  std::optional<std::int64_t> break_blocked;
};

// A small generator for the pauses, started from the run's own content.
class Spread {
 public:
  explicit Spread(std::uint64_t seed) : state_(seed | 1U) {}
  // A pause below `spread`.
  std::int64_t next(std::int64_t spread) {
    state_ ^= state_ << 13U;
    state_ ^= state_ >> 7U;
    state_ ^= state_ << 17U;
    return static_cast<std::int64_t>(state_ %
                                     static_cast<std::uint64_t>(spread));
  }

 private:
  std::uint64_t state_;
};

// Looks at another run's lock i: what it holds, and, where it was left by
// a run that died, its removal.
void look_at(LockFiles& files, std::size_t i, Seen& seen, std::int64_t now) {
  if (seen.content && now - seen.read_at < kReadEvery) {
    return;
  }
  std::optional<std::string> there = files.read(i);
  if (!there) {
    seen = Seen{};  // given back just now: tried again at once
    return;
  }
  if (there != seen.content) {
    seen = Seen{there, now, now, std::nullopt};
  }
  seen.read_at = now;
  if (!files.holder_ended(*there) && now - seen.since < kStaleMilliseconds) {
    return;
  }
  if (files.begin_break(i)) {
    // Read once more under the mark: a lock made anew in between by a
    // living run is left alone.
    if (files.read(i) == seen.content) {
      files.remove(i);
    } else {
      files.end_break(i);
    }
    seen = Seen{};
    return;
  }
  // Another run removes it; its mark, should that run have died on the
  // way, is itself taken away once it has stood for as long.
  if (!seen.break_blocked) {
    seen.break_blocked = now;
  } else if (now - *seen.break_blocked >= kStaleMilliseconds) {
    files.end_break(i);
    seen.break_blocked.reset();
  }
}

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
  std::int64_t spread_now = kFirstSpread;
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
        case LockFiles::Made::kTaken:
          all = false;
          look_at(files, i, seen[i], waited());
          break;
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
    const std::int64_t pause = kShortestPause + spread.next(spread_now);
    spread_now = std::min(spread_now * 2, kPauseSpread);
    paused += files.pause(pause);
  }
}

}  // namespace host
