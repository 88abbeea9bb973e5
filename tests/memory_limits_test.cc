// The programs with too little memory: each run under an address-space
// limit (RLIMIT_AS), stepped upward from the least limit at which the
// program starts at all, ends with status 0 and nothing on standard error:
// its usual output, its report for error 7, the start-up "Out of memory",
// or nothing when not even that could be written. Never an abort, and
// TXTSWAP's target keeps its text (or the copy holds it).
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

// A sanitizer build reserves far more address space than any limit here
// leaves, so these runs are made with the plain build only.
#if !defined(__SANITIZE_ADDRESS__)

constexpr std::size_t kKiB = 1024;
// Where the search for the least limit that starts a program begins, how
// far it may go, and the steps above it.
constexpr std::size_t kSearchFrom = 256 * kKiB;
constexpr std::size_t kSearchTo = std::size_t{64} * 1024 * kKiB;
constexpr std::size_t kCoarseStep = 32 * kKiB;
constexpr std::size_t kFineStep = 4 * kKiB;
constexpr std::size_t kSpan = 1024 * kKiB;

// The system refusing to start the program at all: its loader (127), or,
// for a program linked whole, the C library's own start-up failing before
// the program's first statement (a segmentation fault, 139).
bool refused_before_start(const e2e::Run& r) {
  return r.status == 127 || r.status == 128 + 11;
}

e2e::Run limited(const fs::path& cwd, const std::string& name,
                 const std::vector<std::string>& args, std::size_t limit) {
  e2e::RunOptions options;
  options.cwd = cwd;
  options.env["COMSPEC"] = std::nullopt;
  options.prefix = {"timeout", "-s",      "KILL",
                    "20",      "prlimit", "--as=" + std::to_string(limit)};
  return e2e::run(e2e::program(name), args, options);
}

// True when an output tells of memory running out, in any of the forms.
bool tells_out_of_memory(const std::string& out) {
  return out.empty() || out.find("Out of memory") != std::string::npos ||
         out.find("Out Of Memory\r\nError  7:   0\r\n") != std::string::npos ||
         out.find("DAYDIR FAILURE:  Error Code 7\r\n") != std::string::npos;
}

// The least limit, in steps of kCoarseStep, at which the system starts
// the program; kSearchTo when it never does.
template <class Reset>
std::size_t least_start(const fs::path& cwd, const std::string& name,
                        const std::vector<std::string>& args, Reset reset) {
  std::size_t least = kSearchFrom;
  for (reset(); least < kSearchTo; least += kCoarseStep, reset()) {
    if (!refused_before_start(limited(cwd, name, args, least))) {
      break;
    }
  }
  return least;
}

// Steps the limit upward from below the least that starts the program:
// every run from the first that the system did not refuse on must end
// with status 0, with
// nothing on standard error and the usual output or an out-of-memory one.
// `reset` readies the directory before each run, `check` looks at it after.
template <class Reset, class Check>
void step_limits(const fs::path& cwd, const std::string& name,
                 const std::vector<std::string>& args, const std::string& usual,
                 Reset reset, Check check) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "a memory checker does not start under these limits";
  }
  const std::size_t least = least_start(cwd, name, args, reset);
  ASSERT_LT(least, kSearchTo) << name << " never started";
  bool started = false;
  int reports = 0;
  for (std::size_t limit = least - kCoarseStep; limit < least + kSpan;
       limit += kFineStep) {
    reset();
    const e2e::Run r = limited(cwd, name, args, limit);
    started = started || !refused_before_start(r);
    if (!started) {
      continue;
    }
    ASSERT_EQ(r.status, 0) << name << " under " << limit / kKiB << " KiB";
    EXPECT_EQ(r.err, "") << name << " under " << limit / kKiB << " KiB";
    if (r.out != usual) {
      EXPECT_TRUE(tells_out_of_memory(r.out))
          << name << " under " << limit / kKiB << " KiB: " << r.out;
      ++reports;
    }
    check(limit);
  }
  // The steps reached both the runs that ran short and the ordinary ones.
  EXPECT_GT(reports, 0) << name;
  reset();
  EXPECT_EQ(limited(cwd, name, args, least + kSpan).out, usual) << name;
}

std::string lines(const std::string& word, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += word + " line " + std::to_string(i) + "\r\n";
  }
  return out;
}

TEST(MemoryLimits, TxtswapReportsAndKeepsTheText) {
  e2e::Scratch dir;
  const std::string before = lines("alpha", 8000);
  const std::string after = lines("OMEGA", 8000);
  const fs::path target = dir.path() / "T.TXT";
  const fs::path copy = dir.path() / "~TXTSWAP.TMP";
  step_limits(
      dir.path(), "txtswap", {"T.TXT", "ALPHA", "OMEGA"}, "",
      [&] {
        e2e::write_file(target, before);
        fs::remove(copy);
      },
      [&](std::size_t limit) {
        const std::string now = e2e::read_file(target);
        EXPECT_TRUE(now == before || now == after ||
                    e2e::read_file(copy) == before)
            << "text lost under " << limit / kKiB << " KiB";
      });
}

TEST(MemoryLimits, RowpickReportsOrShowsTheLines) {
  e2e::Scratch dir;
  e2e::write_file(dir.path() / "T.TXT", lines("row", 8000));
  std::string usual;
  for (int n = 7001; n <= 7005; ++n) {
    usual +=
        " " + std::to_string(n) + " row line " + std::to_string(n) + "\r\n";
  }
  step_limits(
      dir.path(), "rowpick", {"T.TXT 7003"}, usual, [] {}, [](std::size_t) {});
}

TEST(MemoryLimits, DaydirReportsItsFailure) {
  e2e::Scratch dir;
  ASSERT_EQ(e2e::run_in(dir, "daydir", {"DDMONYY"}).status, 0);
  const std::string taken =
      "The directory has already been created.  Use a different creation "
      "specification\r\nor remove the existing directory.\r\n";
  step_limits(
      dir.path(), "daydir", {"DDMONYY L"}, taken, [] {}, [](std::size_t) {});
}

// On a real terminal ROWPICK asks for the cursor and draws in colour: run
// under each limit of the steps, one run after the other, it leaves the
// terminal's mode as it was, the cursor shown and the text that follows in
// the terminal's own colours, however far each run came.
TEST(MemoryLimits, TheTerminalIsLeftSane) {
  if (!e2e::have_tmux()) {
    GTEST_FAIL() << "tmux is not installed (make check installs it)";
  }
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the shell in the pane starts the programs, without "
                    "the wrapper";
  }
  e2e::Scratch dir;
  e2e::write_file(dir.path() / "T.TXT", lines("row", 100));
  const std::size_t least =
      least_start(dir.path(), "rowpick", {"T.TXT 50"}, [] {});
  ASSERT_LT(least, kSearchTo);
  const std::size_t from = (least - kCoarseStep) / kKiB;
  const std::size_t to = (least + kSpan / 2) / kKiB;
  e2e::write_file(dir.path() / "run.sh",
                  "stty -g > before\n"
                  "for kb in $(seq " +
                      std::to_string(from) + " 8 " + std::to_string(to) +
                      "); do prlimit --as=$((kb*1024)) " +
                      e2e::quoted(e2e::program("rowpick")) +
                      " 'T.TXT 50' 2>/dev/null; done\n"
                      "stty -g > after\n"
                      "echo ALL-ENDED\n");
  const e2e::Pane pane(dir.path());
  ASSERT_TRUE(pane.started());
  pane.type_line("clear; sh run.sh 2>/dev/null");
  ASSERT_TRUE(pane.wait_for("ALL-ENDED") || pane.wait_for("ALL-ENDED"));
  EXPECT_EQ(e2e::read_file(dir.path() / "after"),
            e2e::read_file(dir.path() / "before"));
  EXPECT_EQ(pane.show("#{cursor_flag}"), "1");
  bool found = false;
  for (const std::string& row : pane.rows(true)) {
    if (row.find("ALL-ENDED") != std::string::npos) {
      found = true;
      EXPECT_EQ(row.rfind("ALL-ENDED", 0), 0U) << row;
    }
  }
  EXPECT_TRUE(found);
}

#endif

}  // namespace
