// The wait for a turn's locks on a clock of the test's own: what is
// free is taken at once, a living holder is waited for and then given up,
// a holder that stopped renewing or has ended loses its lock, and a
// run never keeps one lock while it waits for another.
#include "host/lock_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

// Locks in memory. Another run's lock is planted with a content;
// `renewing` ones change at every look, as a living holder's do.
class FakeLockFiles final : public LockFiles {
 public:
  explicit FakeLockFiles(std::size_t n) : files_(n) {}

  struct File {
    std::optional<std::string> content;
    bool ours = false;
    bool renewing = false;
    bool no_room = false;  // no lock can be made there
    bool marked = false;   // a break mark stands in it
  };

  std::vector<File>& files() { return files_; }
  [[nodiscard]] std::int64_t clock() const { return clock_; }
  // Called at every pause, with the clock already moved on.
  std::function<void()> on_pause;

  [[nodiscard]] std::size_t count() const override { return files_.size(); }
  Made make(std::size_t i, std::string_view content) override {
    File& f = files_[i];
    if (f.no_room) {
      return Made::kNone;
    }
    if (f.content) {
      return Made::kTaken;
    }
    f = File{std::string(content), true};
    return Made::kMade;
  }
  std::optional<std::string> read(std::size_t i) override {
    File& f = files_[i];
    if (f.content && f.renewing) {
      *f.content += "+";
    }
    return f.content;
  }
  void remove(std::size_t i) override { files_[i] = File{}; }
  bool begin_break(std::size_t i) override {
    File& f = files_[i];
    if (!f.content || f.marked) {
      return false;
    }
    f.marked = true;
    return true;
  }
  void end_break(std::size_t i) override { files_[i].marked = false; }
  bool holder_ended(std::string_view content) override {
    return content == "ended";
  }
  std::int64_t now() override { return clock_; }
  std::int64_t pause(std::int64_t milliseconds) override {
    clock_ += milliseconds;
    if (on_pause) {
      on_pause();
    }
    return milliseconds;
  }

 private:
  std::vector<File> files_;
  std::int64_t clock_ = 0;
};

TEST(TurnWait, FreeLockFilesAreAllTakenAtOnceAndThoseWithoutRoomLeftOut) {
  FakeLockFiles files(3);
  files.files()[1].no_room = true;
  std::vector<bool> held;
  ASSERT_TRUE(take_lock_files(files, "mine", held));
  EXPECT_EQ(held, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(files.files()[0].content, "mine");
  EXPECT_EQ(files.files()[2].content, "mine");
  EXPECT_EQ(files.clock(), 0);
}

// Another run's lock, by what it holds and how it changes: how long
// the wait lasts, and whether the turn is had in the end.
TEST(TurnWait, AnotherRunsLockFileIsWaitedForByWhatItHolds) {
  const struct {
    const char* what;
    std::string content;
    bool renewing;
    bool marked;  // another run that began to remove it died on the way
    bool taken;
    std::int64_t least;
    std::int64_t most;
  } cases[] = {
      {"a living holder", "theirs", true, false, false, kWaitMilliseconds,
       kWaitMilliseconds + 400},
      {"a holder that stopped renewing", "theirs", false, false, true,
       kStaleMilliseconds, kStaleMilliseconds + 400},
      {"a holder that has ended", "ended", false, false, true, 0, 100},
      {"a holder that has ended, a stale break mark", "ended", false, true,
       true, kStaleMilliseconds, kStaleMilliseconds + 800},
  };
  for (const auto& c : cases) {
    FakeLockFiles files(1);
    files.files()[0] = {c.content, false, c.renewing, false, c.marked};
    std::vector<bool> held;
    EXPECT_EQ(take_lock_files(files, "mine", held), c.taken) << c.what;
    EXPECT_GE(files.clock(), c.least) << c.what;
    EXPECT_LE(files.clock(), c.most) << c.what;
    // The other run's lock is left alone, or has made way for ours.
    const std::optional<std::string>& left = files.files()[0].content;
    ASSERT_TRUE(left.has_value()) << c.what;
    EXPECT_EQ(left->substr(0, c.taken ? std::string::npos : c.content.size()),
              c.taken ? "mine" : c.content)
        << c.what;
  }
}

// The first lock is free, the second another run's until it gives it
// back: while it waits, this run holds neither, so a run that holds the
// second and needs the first is never kept waiting by it.
TEST(TurnWait, NoLockFileIsKeptWhileAnotherIsWaitedFor) {
  FakeLockFiles files(2);
  files.files()[1] = {"theirs", false, true};
  bool kept_while_waiting = false;
  files.on_pause = [&] {
    kept_while_waiting = kept_while_waiting || files.files()[0].ours;
    if (files.clock() >= 3'000) {
      files.files()[1] = {};
    }
  };
  std::vector<bool> held;
  ASSERT_TRUE(take_lock_files(files, "mine", held));
  EXPECT_FALSE(kept_while_waiting);
  EXPECT_EQ(held, (std::vector<bool>{true, true}));
  EXPECT_GE(files.clock(), 3'000);
  EXPECT_LT(files.clock(), 3'100);
}

TEST(TurnWait, TheContentNamesTheHolderAndItsRenewals) {
  EXPECT_EQ(lock_content("L boot 42 7", 3), "TURN L boot 42 7 3\r\n");
}

}  // namespace
}  // namespace host
