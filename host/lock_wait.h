// How the real hosts take a turn that runs on other machines must see too:
// a lock made in each directory concerned in one step that the file server
// itself makes atomic (a folder made there: local disks, SMB and NFS
// alike), holding what names its holder. The rule for a lock left by a run
// that died, and the bounded wait, are here, shared by every host; making,
// reading and removing the locks is each host's own.
#ifndef HOST_LOCK_WAIT_H_
#define HOST_LOCK_WAIT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace host {

// A holder rewrites its locks this often, so that their content keeps
// changing while it lives.
inline constexpr std::int64_t kRenewMilliseconds = 1'000;
// A lock whose content has not changed for this long was left by a
// run that died (or whose machine did), and is removed.
inline constexpr std::int64_t kStaleMilliseconds = 10'000;
// A turn held by a living run is waited for this long, then given up.
inline constexpr std::int64_t kWaitMilliseconds = 60'000;

// The locks of one turn, as a host reaches them.
class LockFiles {
 public:
  LockFiles() = default;
  LockFiles(const LockFiles&) = delete;
  LockFiles& operator=(const LockFiles&) = delete;
  virtual ~LockFiles() = default;

  enum class Made : std::uint8_t {
    kMade,   // made, with the content given
    kTaken,  // another run's lock stands there
    kNone,   // no lock can be made there (no right to write, a disk
             // that is read-only or full): no run can hold a turn there
  };
  [[nodiscard]] virtual std::size_t count() const = 0;
  virtual Made make(std::size_t i, std::string_view content) = 0;
  // What another run's lock holds now; nothing when it is gone.
  virtual std::optional<std::string> read(std::size_t i) = 0;
  // Removes lock i: this run's own, or a stale one (its break mark too).
  virtual void remove(std::size_t i) = 0;
  // Marks lock i as being removed by this run, so that no other run
  // removes it at the same time, nor one made anew in its place: false when
  // another run's mark is there (or the lock is gone).
  virtual bool begin_break(std::size_t i) = 0;
  // Takes a break mark away again: this run's own, or a stale one.
  virtual void end_break(std::size_t i) = 0;
  // True when the content names a run on this very machine that has ended,
  // which this host can tell at once; false when it cannot tell.
  virtual bool holder_ended(std::string_view content) = 0;
  // A clock that only goes forward, in milliseconds.
  virtual std::int64_t now() = 0;
  // Waits up to `milliseconds`, and returns how much of the wait counts as
  // waited: all of it, or 1 when a lock's folder changed meanwhile and the
  // wait was cut short (a turn given back is then taken at once).
  virtual std::int64_t pause(std::int64_t milliseconds) = 0;
};

// The content of a lock: who made it, and how often it was renewed.
std::string lock_content(std::string_view holder, std::uint64_t renewals);

// Takes every lock of `files` together with `content`: where one is
// taken, those made so far are removed again and the run waits a little
// before it tries anew, so that two runs that each need what the other
// holds never wait on each other. A lock that stays unchanged for
// kStaleMilliseconds, or whose holder has ended, is removed (under a break
// mark, once it is read once more and found the same). True when all
// are held (those that can be made nowhere left out: `held` tells which are
// made); false when kWaitMilliseconds went by without them (none is held).
bool take_lock_files(LockFiles& files, std::string_view content,
                     std::vector<bool>& held);

// Gives back the held locks of `turn` (each with a `turn` and a
// `give_back()`), or all of them for turn 0, in the order they were taken;
// `before` is called on each first.
template <class Lock, class Before>
void release_turn(std::vector<Lock>& held, int turn, Before before) {
  for (auto it = held.begin(); it != held.end();) {
    if (turn != 0 && it->turn != turn) {
      ++it;
      continue;
    }
    before(*it);
    it->give_back();
    it = held.erase(it);
  }
}

// A turn taken from a host's record of its locks (`State`, with a
// `release(turn)`), given back when it is destroyed.
template <class State>
class TakenTurn final : public DirectoryLock {
 public:
  TakenTurn(std::shared_ptr<State> state, int turn)
      : state_(std::move(state)), turn_(turn) {}
  TakenTurn(const TakenTurn&) = delete;
  TakenTurn& operator=(const TakenTurn&) = delete;
  ~TakenTurn() override { state_->release(turn_); }

 private:
  std::shared_ptr<State> state_;
  int turn_;
};

}  // namespace host

#endif  // HOST_LOCK_WAIT_H_
