// The programs with too little memory: each run under an address-space
// limit (RLIMIT_AS), stepped upward from below the least limit at which the
// system starts the program at all, ends with status 0 and nothing on
// standard error, and either does its task with its usual output or says
// why not: the start-up "Out of memory", or its report for error 7. Never
// a run that ends having done nothing and said nothing, and TXTSWAP's
// target keeps its text (or the copy holds it).
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

// A sanitizer build reserves far more address space than any limit here
// leaves, so these runs are made with the plain build only.
#if !defined(__SANITIZE_ADDRESS__)

constexpr std::size_t kKiB = 1024;
// Where the search for the least limit that starts a program begins, how
// far it may go, and the steps above it: fine enough to meet every place
// where the start or the run could run short, far enough to pass the room
// a run takes before it starts and reach the ordinary runs.
constexpr std::size_t kSearchFrom = 256 * kKiB;
constexpr std::size_t kSearchTo = std::size_t{64} * 1024 * kKiB;
constexpr std::size_t kCoarseStep = 32 * kKiB;
constexpr std::size_t kFineStep = 4 * kKiB;
constexpr std::size_t kSpan = 1536 * kKiB;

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

// True when an output is one of the reports of memory running out: the
// start-up refusal, TXTSWAP's or DAYDIR's report for error 7.
bool tells_out_of_memory(const std::string& out) {
  return out == "\r\nOut of memory\r\n" ||
         out.ends_with("Out Of Memory\r\nError  7:   0\r\n") ||
         out.ends_with("DAYDIR FAILURE:  Error Code 7\r\n");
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
// with status 0 and nothing on standard error, and either give the usual
// output with its task done (`done`) or tell of memory running out with
// nothing lost (`kept`). `reset` readies the directory before each run.
template <class Reset, class Done, class Kept>
void step_limits(const fs::path& cwd, const std::string& name,
                 const std::vector<std::string>& args, const std::string& usual,
                 Reset reset, Done done, Kept kept) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "a memory checker does not start under these limits";
  }
  const std::size_t least = least_start(cwd, name, args, reset);
  ASSERT_LT(least, kSearchTo) << name << " never started";
  bool started = false;
  int reports = 0;
  int tasks = 0;
  for (std::size_t limit = least - kCoarseStep; limit < least + kSpan;
       limit += kFineStep) {
    reset();
    const e2e::Run r = limited(cwd, name, args, limit);
    started = started || !refused_before_start(r);
    if (!started) {
      continue;
    }
    const std::string at = name + " under " + std::to_string(limit / kKiB) +
                           " KiB: \"" + r.out + "\"";
    ASSERT_EQ(r.status, 0) << at;
    EXPECT_EQ(r.err, "") << at;
    if (r.out == usual && done()) {
      ++tasks;
    } else {
      EXPECT_TRUE(tells_out_of_memory(r.out)) << at << ", task not done";
      EXPECT_TRUE(kept()) << at << ", something lost";
      ++reports;
    }
  }
  // The steps reached both the runs that ran short and the ordinary ones.
  EXPECT_GT(reports, 0) << name;
  EXPECT_GT(tasks, 0) << name;
  reset();
  EXPECT_EQ(limited(cwd, name, args, least + kSpan).out, usual) << name;
  EXPECT_TRUE(done()) << name;
}

std::string lines(const std::string& word, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += word + " line " + std::to_string(i) + "\r\n";
  }
  return out;
}

TEST(MemoryLimits, TxtswapRewritesOrReportsAndKeepsTheText) {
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
      [&] { return e2e::read_file(target) == after && !fs::exists(copy); },
      [&] {
        return e2e::read_file(target) == before ||
               (fs::exists(copy) && e2e::read_file(copy) == before);
      });
}

TEST(MemoryLimits, RowpickShowsTheLinesOrReports) {
  e2e::Scratch dir;
  e2e::write_file(dir.path() / "T.TXT", lines("row", 8000));
  std::string usual;
  for (int n = 7001; n <= 7005; ++n) {
    usual +=
        " " + std::to_string(n) + " row line " + std::to_string(n) + "\r\n";
  }
  step_limits(
      dir.path(), "rowpick", {"T.TXT 7003"}, usual, [] {}, [] { return true; },
      [] { return true; });
}

// The name taken and F given: the handler, its retry and the log all run
// under each limit; the numbered directory is made, or the run reports.
TEST(MemoryLimits, DaydirNumbersTheNameOrReports) {
  e2e::Scratch dir;
  ASSERT_EQ(e2e::run_in(dir, "daydir", {"DDMONYY"}).status, 0);
  std::string name;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    name = entry.path().filename().string();
  }
  ASSERT_FALSE(name.empty());
  const fs::path numbered = dir.path() / (name + ".001");
  step_limits(
      dir.path(), "daydir", {"DDMONYY F L"}, "",
      [&] {
        fs::remove(numbered);
        fs::remove(dir.path() / "DAYDIR.LOG");
      },
      [&] { return fs::is_directory(numbered); },
      [&] { return fs::is_directory(dir.path() / name); });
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
  const std::size_t to = (least + kSpan) / kKiB;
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
