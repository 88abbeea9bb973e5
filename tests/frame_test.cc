// The common services working as a whole, through a small program built on
// them: handler first, the tail taken apart, lines copied on numbered
// channels, a statement retried by the handler, and an error inside the
// handler ending the run through the library's report, with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/e2e_support.h"

namespace {

TEST(Frame, HandlerRetryAndTheReportForAnErrorInsideTheHandler) {
  e2e::Scratch dir;
  dir.write("in.txt", "alpha\r\nbeta\nCR only\rlast");
  std::filesystem::create_directory(dir.path() / "TAKEN");

  e2e::RunOptions options;
  options.cwd = dir.path();
  const e2e::Run run = e2e::run(e2e::program("frame_check"),
                                {"in.txt", "out.txt", "taken"}, options);
  EXPECT_EQ(run.status, 0);
  // A CR ends a line and one LF after it belongs to it; an LF alone is
  // part of the line; lines are written with CR LF, the last one too.
  EXPECT_EQ(dir.read("OUT.TXT"), " 1 alpha\r\n 2 beta\nCR only\r\n 3 last\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "TAKEN.001"));

  const std::regex expected(
      "lines copied: [0-9]+ \r\n"
      "handled error 75 \r\n"
      "made TAKEN\\.001\r\n"
      "handled error 62 \r\n"
      "\r\nFile not found in line 0 of module FRAMECHK at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\n");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

}  // namespace
