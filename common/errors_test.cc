// Tests of the error trap: a trapped error from a subroutine, the retry of
// the failed statement, errors 19 and 20, and the bytes of `fatal_report`
// with its key wait, run as small programs on the in-memory host.
#include "common/errors.h"

#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/test_support.h"
#include "common/text.h"

namespace common {
namespace {

// The program-wide values of the small programs below, where their handlers
// can see them.
struct Program {
  Text name;
  std::vector<Text> fixes;  // the name the handler gives at each entry
  std::vector<int> entries;
  std::vector<std::int32_t> lines;
  int steps_before = 0;  // runs of the statements before the retried one
  int local_seen = 0;
  int number_after = -1;
  Text name_after;
  std::uint16_t main_raises = 0;
  std::uint16_t handler_raises = 0;
  bool main_went_on = false;
  bool retry_in_own_statement = false;
  bool writes_file = false;
  host::MemoryHost* host = nullptr;
  std::vector<int> finished_at_end_step;  // the host's finishes, per run
};

Program& program() {
  static Program p;
  return p;
}

// A report with the address it names written as XXXX:XXXX.
// (A plain scan: the standard regular expressions of some C++ libraries
// cannot read "{4}" in every locale.)
std::string masked(std::string out) {
  const std::string prefix = " at address ";
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  };
  for (std::size_t at = out.find(prefix); at != std::string::npos;
       at = out.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    if (out.size() < start + 9 || out[start + 4] != ':') {
      continue;
    }
    bool digits = true;
    for (std::size_t i = 0; i < 9; ++i) {
      digits = digits && (i == 4 || hex(out[start + i]));
    }
    if (digits) {
      out.replace(start, 9, "XXXX:XXXX");
    }
  }
  return out;
}

class ErrorTrapTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    program() = Program{};
  }
};

// ---- Retry: a subroutine whose directory operation fails until the
// handler has given it a name that works.

void make_named(Text& name) {
  int local = 40;
  ++program().steps_before;
  local += 2;
  statement([&] {
    if (!text_equal(name, Text("GOOD"))) {
      raise_error(76);
    }
  });
  program().local_seen = local;
  program().number_after = error_number();
  program().name_after = name;
}

void renaming_handler() {
  Program& p = program();
  p.entries.push_back(error_number());
  p.lines.push_back(error_line());
  p.name = p.fixes.at(p.entries.size() - 1);
  if (p.retry_in_own_statement) {
    // The retry is still for the failed statement, not for this one.
    statement([] { resume_retry(); });
  }
  resume_retry();
}

void main_with_retry() {
  set_error_trap(&renaming_handler);
  make_named(program().name);
}

TEST_F(ErrorTrapTest, RetryRunsTheFailedStatementWithTheHandlersName) {
  for (const bool in_own_statement : {false, true}) {
    SCOPED_TRACE(in_own_statement);
    host::MemoryHost host;
    program() = Program{};
    program().retry_in_own_statement = in_own_statement;
    program().name = Text("BAD");
    program().fixes = {Text("STILL BAD"), Text("GOOD")};
    EXPECT_EQ(
        run_main_routine(host, ProgramInfo{"DAYDIR  ", true}, &main_with_retry),
        0);
    const Program& p = program();
    // The second failure of the retried statement is trapped again.
    EXPECT_EQ(p.entries, (std::vector<int>{76, 76}));
    EXPECT_EQ(p.lines, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(p.steps_before, 1);
    EXPECT_EQ(p.local_seen, 42);
    EXPECT_EQ(p.number_after, 0);
    EXPECT_EQ(p.name_after.view(), "GOOD");
    EXPECT_EQ(host.finished(), 1);
    EXPECT_EQ(host.output(), "");
  }
}

TEST_F(ErrorTrapTest, NumberIsZeroBeforeAnErrorAndRetryOutsideTheHandlerIs20) {
  EXPECT_EQ(error_number(), 0);
  EXPECT_EQ(error_line(), 0);
  EXPECT_EQ(error_of([] { resume_retry(); }), 20);
}

// ---- Errors the handler cannot take: `fatal_report`.

void raise_in_subroutine(std::uint16_t number) { raise_error(number); }

void failing_handler() {
  Program& p = program();
  p.entries.push_back(error_number());
  if (p.handler_raises != 0) {
    raise_in_subroutine(p.handler_raises);
  }
  end_program();
}

void main_that_fails() {
  set_error_trap(&failing_handler);
  if (program().writes_file) {
    open_output(Text("OUT.TXT"), 1);
    write_line(1, Text("LINE"));
  }
  raise_in_subroutine(program().main_raises);
  program().main_went_on = true;
}

struct ReportCase {
  const char* module;
  bool statement_list;
  std::uint16_t main_raises;
  std::uint16_t handler_raises;
  int handler_entries;
  std::string output;
};

TEST_F(ErrorTrapTest, FatalReportBytesOnRedirectedOutput) {
  const ReportCase cases[] = {
      {"TXTSWAP ", false, 53, 5, 1,
       "\r\nIllegal function call in line No line number in module TXTSWAP  "
       "at address XXXX:XXXX\r\n"},
      {"DAYDIR  ", true, 76, 75, 1,
       "\r\nPath/File access error in line 0 of module DAYDIR   at address "
       "XXXX:XXXX\r\n"},
      {"ROWPICK ", false, 53, 1, 1,
       "\r\nUnprintable error in line No line number in module ROWPICK  at "
       "address XXXX:XXXX\r\n"},
      {"ROWPICK ", false, 53, 200, 1,
       "\r\nUnprintable error in line No line number in module ROWPICK  at "
       "address XXXX:XXXX\r\n"},
      // Internal conditions never reach the handler.
      {"TXTSWAP ", false, kStringSpaceCorrupt, 0, 0,
       "\r\nString space corrupt in line No line number in module TXTSWAP  at "
       "address XXXX:XXXX\r\n"},
      {"TXTSWAP ", false, kRuntimeInitialization, 0, 0,
       "\r\nError during run-time initialization\r\n"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.output);
    host::MemoryHost host;
    host.set_redirected(true, false);
    host.queue_key("A");
    program() = Program{};
    program().main_raises = c.main_raises;
    program().handler_raises = c.handler_raises;
    EXPECT_EQ(run_main_routine(host, ProgramInfo{c.module, c.statement_list},
                               &main_that_fails),
              0);
    EXPECT_EQ(masked(host.output()), c.output);
    EXPECT_EQ(static_cast<int>(program().entries.size()), c.handler_entries);
    EXPECT_FALSE(program().main_went_on);
    EXPECT_EQ(host.finished(), 1);
    EXPECT_EQ(host.poll_key(), "A") << "no key wait on a redirected output";
  }
}

// The report closes the channels; a channel that cannot be written out
// then (a full disk) does not give a second report.
TEST_F(ErrorTrapTest, FatalReportClosesTheChannels) {
  for (const bool disk_full : {false, true}) {
    SCOPED_TRACE(disk_full);
    host::MemoryHost host;
    host.set_current("WORK");
    host.set_redirected(true, true);
    if (disk_full) {
      host.set_disk_free(0);
    }
    program() = Program{};
    program().writes_file = true;
    program().main_raises = 53;
    program().handler_raises = 5;
    EXPECT_EQ(run_main_routine(host, ProgramInfo{"TXTSWAP ", false},
                               &main_that_fails),
              0);
    EXPECT_EQ(masked(host.output()),
              "\r\nIllegal function call in line No line number in module "
              "TXTSWAP  at address XXXX:XXXX\r\n");
    EXPECT_EQ(host.file("C:\\WORK\\OUT.TXT"), disk_full ? "" : "LINE\r\n");
    EXPECT_EQ(host.finished(), 1);
  }
}

// ---- Error 19: the end of the program's code while the handler runs.

struct LeaveMain {};

void returning_handler() { program().entries.push_back(error_number()); }
void throwing_handler() {
  program().entries.push_back(error_number());
  throw LeaveMain{};
}

void main_whose_handler_returns() {
  set_error_trap(&returning_handler);
  raise_error(53);
}

// The handler's control comes back into the main routine, which then ends.
void main_that_ends_in_the_handler() {
  set_error_trap(&throwing_handler);
  try {
    raise_error(53);
  } catch (const LeaveMain&) {  // NOLINT(bugprone-empty-catch)
  }
}

TEST_F(ErrorTrapTest, EndOfCodeWhileTheHandlerRunsIs19) {
  EXPECT_NE(error_text(19), "Unprintable error");
  for (void (*main)() :
       {&main_whose_handler_returns, &main_that_ends_in_the_handler}) {
    host::MemoryHost host;
    host.set_redirected(true, true);
    program() = Program{};
    EXPECT_EQ(run_main_routine(host, ProgramInfo{"ROWPICK ", false}, main), 0);
    EXPECT_EQ(masked(host.output()),
              "\r\n" + std::string(error_text(19)) +
                  " in line No line number in module ROWPICK  at address "
                  "XXXX:XXXX\r\n");
    EXPECT_EQ(program().entries, std::vector<int>{53});
    EXPECT_EQ(host.finished(), 1);
  }
}

// ---- The key wait of `fatal_report`.

struct WaitCase {
  bool out_redirected;
  bool in_redirected;
  bool waits;
};

TEST_F(ErrorTrapTest, FatalReportWaitsForAKeyOnlyOnTheConsole) {
  const WaitCase cases[] = {
      {false, false, true},
      {true, false, false},
      {false, true, false},
      {true, true, false},
  };
  const std::string prompt = "Hit any key to return to system";
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.out_redirected << c.in_redirected);
    host::MemoryHost host;
    host.set_redirected(c.out_redirected, c.in_redirected);
    host.queue_key("A");       // typed ahead: thrown away before the wait
    host.queue_late_key("B");  // the key press that ends the wait
    program() = Program{};
    program().main_raises = 53;
    program().handler_raises = 5;
    EXPECT_EQ(run_main_routine(host, ProgramInfo{"TXTSWAP ", false},
                               &main_that_fails),
              0);
    std::string shown = host.output();
    for (int row = 1; row <= 25; ++row) {
      shown += host.memory_screen().row_trimmed(row) + "\n";
    }
    EXPECT_EQ(shown.find(prompt) != std::string::npos, c.waits);
    if (c.waits) {
      EXPECT_EQ(host.poll_key(), std::nullopt);
      // The report fills row 2 and goes on in row 3; a blank row follows.
      host::MemoryScreen& screen = host.memory_screen();
      EXPECT_EQ(masked(screen.row_text(2) + screen.row_trimmed(3)),
                "Illegal function call in line No line number in module "
                "TXTSWAP  at address XXXX:XXXX");
      EXPECT_EQ(screen.row_trimmed(4), "");
      EXPECT_EQ(screen.row_trimmed(5), prompt);
    } else {
      EXPECT_EQ(host.poll_key(), "A");
    }
  }
}

struct TextCase {
  std::uint16_t number;
  std::string_view text;
};

// ---- The program's end step.

void record_end_step() {
  program().finished_at_end_step.push_back(program().host->finished());
}

void main_that_returns() { set_end_step(&record_end_step); }
void main_that_ends_in_its_handler() {
  set_end_step(&record_end_step);
  set_error_trap(&failing_handler);
  raise_error(76);
}
void main_without_a_handler() {
  set_end_step(&record_end_step);
  raise_error(53);
}
void main_without_an_end_step() {}

// The step runs once, after the host has finished, however the program
// ends; a run that sets none runs none, also after one that did.
TEST_F(ErrorTrapTest, TheEndStepRunsOnceAfterTheHostHasFinished) {
  const struct {
    void (*main)();
    std::vector<int> finished_at_end_step;
  } cases[] = {
      {&main_that_returns, {1}},
      {&main_that_ends_in_its_handler, {1}},
      {&main_without_a_handler, {1}},
      {&main_without_an_end_step, {}},
  };
  for (const auto& c : cases) {
    host::MemoryHost host;
    host.set_redirected(true, true);
    program() = Program{};
    program().host = &host;
    EXPECT_EQ(run_main_routine(host, ProgramInfo{"DAYDIR  ", true}, c.main), 0);
    EXPECT_EQ(program().finished_at_end_step, c.finished_at_end_step);
    EXPECT_EQ(host.finished(), 1);
  }
}

TEST(ErrorText, StandardTexts) {
  const TextCase cases[] = {
      {53, "File not found"},         {69, "Communication-buffer overflow"},
      {75, "Path/File access error"}, {255, "Unprintable error"},
      {1, "Unprintable error"},       {8, "Unprintable error"},
      {60, "Unprintable error"},      {77, "Unprintable error"},
      {254, "Unprintable error"},     {kFarHeapCorrupt, "Far heap corrupt"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(error_text(c.number), c.text) << c.number;
  }
}

}  // namespace
}  // namespace common
