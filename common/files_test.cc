// Text-file channels on the in-memory host: line reading byte for byte,
// the 512-byte output buffer, appending after the text, deleting, and every
// numbered error of the channel operations with its injected fault.
#include "common/files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/system.h"
#include "common/test_support.h"

namespace common {
namespace {

using host::Call;
using host::Critical;
using host::Fault;

const char* const kFile = "C:\\WORK\\A.TXT";

class Files : public RuntimeTest {
 protected:
  // Every line of a file with the given bytes, read until `at_end`.
  std::vector<std::string> lines_of(const std::string& bytes) {
    host_.add_file(kFile, bytes);
    open_input("A.TXT", 1);
    std::vector<std::string> lines;
    while (!at_end(1)) {
      lines.emplace_back(read_line(1).view());
    }
    close_channel(1);
    return lines;
  }
  std::string contents(const char* name = kFile) {
    return host_.file(name).value_or("<none>");
  }
};

using Lines = std::vector<std::string>;

TEST_F(Files, ReadsLinesByteForByte) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\nB\nC\n", {"A\nB\nC\n"}},  // line feeds alone: one line
      {"A\n\rB\r\n", {"A\n\rB"}},    // CR right after LF stays
      {"A\n\r\rB", {"A\n\r", "B"}},
      {"A\r\rB", {"A", "", "B"}},
      {"A\r\n\r\n", {"A", ""}},
      {"\r\n", {""}},
      {std::string("A\0B\r\n\0\0", 7), {"AB", ""}},
      {"A\tB\x01\x1b\xff", {"A\tB\x01\x1b\xff"}},
      {"A\x1a"
       "B\r\n",
       {"A"}},
      {"A\r\n\x1aJUNK\r\n", {"A"}},
      {"A\r\x1a", {"A"}},
      {"LAST", {"LAST"}},
      {"", {}},
      {"\x1a"
       "A",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(lines_of(c.bytes), c.lines);
  }
}

// Lines passed over and then read give the lines that reading every line
// gives: the count, and the same texts from where reading takes over.
TEST_F(Files, SkippedLinesAreCountedAsReadingWouldCountThem) {
  // Lines with a carriage return as the last byte of the first block read.
  std::string crossing = "A\r\nB\r\n";
  while (crossing.size() + 100 < 65535) {
    crossing += std::string(98, 'y') + "\r\n";
  }
  crossing += std::string(65535 - crossing.size(), 'z') + "\r\nG\r\nH\r\n";
  const std::string cases[] = {
      "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\n",
      "A\rB\rC\r\r\rD\r\n\r\nE\rF\rG\rH\r\nI",
      "A\r\nB\r\nC\r\nD\nX\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\nK\r\n",
      std::string("A\r\nB\r\nC\r\nD\r\nE\r\nF\0G\r\nH\r\nI\r\nJ\r\n", 29),
      "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\x1aH\r\nI\r\n",
      "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n" + std::string(300, 'L') +
          "\r\nG\r\nH\r\nI\r\nJ\r\nK\r\n",
      crossing,
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 60)));
    const Lines all = lines_of(bytes);
    for (const std::int64_t count : {0, 1, 5, 6, 7, 8, 9, 12, 100000}) {
      SCOPED_TRACE(count);
      open_input("A.TXT", 1);
      std::int64_t counted = 0;
      while (!at_end(1)) {
        const std::int64_t passed =
            counted < count ? skip_lines(1, count - counted, 5) : 0;
        counted += passed;
        if (passed == 0) {
          ASSERT_LT(counted, static_cast<std::int64_t>(all.size()));
          EXPECT_EQ(read_line(1).view(),
                    all[static_cast<std::size_t>(counted)]);
          ++counted;
        }
      }
      close_channel(1);
      EXPECT_EQ(counted, static_cast<std::int64_t>(all.size()));
    }
  }
}

// Lines passed on from one channel to another are written as reading and
// writing each of them would write them, whatever span is given.
TEST_F(Files, PassedLinesAreWrittenAsReadingAndWritingEachWould) {
  std::string crossing = "A\r\nB\r\n";
  while (crossing.size() + 100 < 65535) {
    crossing += std::string(98, 'y') + "\r\n";
  }
  crossing += std::string(65535 - crossing.size(), 'z') + "\r\nG\r\nH\r\n";
  std::string long_crossing = "A\r\n";
  while (long_crossing.size() < 300000) {
    long_crossing += std::string(200, 'w') + "\r\n";
  }
  const std::string cases[] = {
      "A\r\nB\r\nC\r\nD\r\n",
      "\r\nA\r\n\r\n\r\nB\r\n\r\n",
      "A\rB\r\nC\r\r\nD\nE\r\nF",
      std::string("A\r\nB\0C\r\nD\r\n\x1a"
                  "E\r\n",
                  15),
      "A\r\n" + std::string(300, 'L') + "\r\nB\r\n",
      crossing,
      long_crossing,
  };
  const char* const kOut = "C:\\WORK\\B.TXT";
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 40)));
    host_.add_file(kFile, bytes);
    for (const bool drop_empty : {false, true}) {
      open_input("A.TXT", 1);
      open_output("B.TXT", 2);
      while (!at_end(1)) {
        const Text line = read_line(1);
        if (!drop_empty || !line.empty()) {
          write_line(2, line);
        }
      }
      close_all();
      const std::string expected = contents(kOut);
      for (const std::size_t span : {0UL, 1UL, 3UL, 8UL, 300UL, 1UL << 20}) {
        SCOPED_TRACE(testing::Message() << span << " " << drop_empty);
        open_input("A.TXT", 1);
        open_output("B.TXT", 2);
        while (!at_end(1)) {
          if (!pass_plain_lines(1, 2, span, drop_empty)) {
            const Text line = read_line(1);
            if (!drop_empty || !line.empty()) {
              write_line(2, line);
            }
          }
        }
        close_all();
        EXPECT_EQ(contents(kOut), expected);
      }
    }
  }
}

// With texts filling the store, a line passed over might have failed to be
// read; then no line is passed over.
TEST_F(Files, NoLineIsSkippedWhenReadingCouldFail) {
  host_.add_file(kFile, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n");
  open_input("A.TXT", 1);
  // Five lines in the window and one more.
  const std::size_t spare = std::size_t{6} * 255;
  const Text first(std::string(kMaxText, 'h'));
  Text second(
      std::string(kTextStoreCapacity - text_store_used() - spare + 1, 'h'));
  EXPECT_EQ(skip_lines(1, 8, 5), 0);
  const std::size_t less = second.size() - 1;
  second.clear();
  second = Text(std::string(less, 'h'));
  EXPECT_EQ(skip_lines(1, 8, 5), 3);
  EXPECT_EQ(read_line(1).view(), "D");
  close_channel(1);
}

TEST_F(Files, LineEndsAtAnyOffset) {
  // Ordinary bytes are passed over in runs; every line end and dropped
  // byte is still seen wherever it stands in the run.
  for (std::size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    const std::string head(at, 'x');
    const std::string run = head + '\t' + head;
    EXPECT_EQ(lines_of(run + std::string(1, '\0') + run + "\r" + run + "\n" +
                       head + "\x1a" + run),
              (Lines{run + run, run + "\n" + head}));
  }
}

TEST_F(Files, LinesCrossTheReadBlocks) {
  // Line ends at every place around the edge of the 64 KiB read block,
  // and lines far longer than a 255-byte piece.
  const std::size_t edge = std::size_t{64} * 1024;
  for (std::size_t at = edge - 2; at <= edge + 1; ++at) {
    SCOPED_TRACE(at);
    const std::string first(30000, 'a');
    const std::string second(30000, 'b');
    const std::string third(at - 60004, 'c');
    EXPECT_EQ(lines_of(first + "\r\n" + second + "\r\n" + third + "\r\nD"),
              (Lines{first, second, third, "D"}));
    EXPECT_EQ(lines_of(first + "\r\n" + second + "\r\n" + third + "\n\rD"),
              (Lines{first, second, third + "\n\rD"}));
  }
}

TEST_F(Files, LineBeyondTheTextStoreIs14) {
  // Gathered in 255-byte pieces, the line fills the store before it passes
  // 32767 bytes: with and without a line end in the same read block.
  for (const char* end : {"", "\r\n"}) {
    SCOPED_TRACE(end);
    host_.add_file(kFile, std::string(40000, 'x') + end);
    open_input("A.TXT", 1);
    EXPECT_EQ(error_of([] { read_line(1); }), 14);
    close_channel(1);
  }
}

TEST_F(Files, LinesReadIntoOneText) {
  host_.add_file(kFile, "LONGER LINE\r\nAB\r\n\r\nA\nB\r\n");
  open_input("A.TXT", 1);
  const std::size_t base = text_store_used();
  Text line("OLD");
  Lines lines;
  while (!at_end(1)) {
    read_line(1, line);
    lines.emplace_back(line.view());
    EXPECT_EQ(text_store_used(), base + line.size());
  }
  EXPECT_EQ(lines, (Lines{"LONGER LINE", "AB", "", "A\nB"}));
}

TEST_F(Files, EndOfTheText) {
  host_.add_file(kFile, "A\r\nB");
  open_input("A.TXT", 1);
  EXPECT_FALSE(at_end(1));
  EXPECT_EQ(read_line(1), Text("A"));
  EXPECT_FALSE(at_end(1));
  EXPECT_EQ(read_line(1), Text("B"));
  EXPECT_TRUE(at_end(1));
  EXPECT_EQ(error_of([] { read_line(1); }), 62);
  EXPECT_TRUE(at_end(1));
}

TEST_F(Files, ReadLineWithoutAtEnd) {
  // Reading past the end raises 62 also when `at_end` was never asked.
  host_.add_file(kFile, "A\r\n");
  open_input("A.TXT", 1);
  EXPECT_EQ(read_line(1), Text("A"));
  EXPECT_EQ(error_of([] { read_line(1); }), 62);
}

TEST_F(Files, OutputReachesTheFileIn512ByteWriteOuts) {
  host_.add_file(kFile, "OLD CONTENTS");
  open_output("A.TXT", 2);
  const Text line(std::string(100, 'x'));  // 102 bytes with its line end
  for (int i = 0; i < 5; ++i) {
    write_line(2, line);
  }
  // 510 bytes buffered: the old file is untouched.
  EXPECT_EQ(contents(), "OLD CONTENTS");
  EXPECT_EQ(host_.writes(), 0);
  write_line(2, Text("yyyyyyyy"));  // 520 bytes: one write-out
  EXPECT_EQ(host_.writes(), 1);
  EXPECT_EQ(contents().size(), 512U);
  close_channel(2);
  EXPECT_EQ(host_.writes(), 2);
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    expected += std::string(100, 'x') + "\r\n";
  }
  EXPECT_EQ(contents(), expected + "yyyyyyyy\r\n");
  EXPECT_EQ(host_.open_handles(), 0);
}

TEST_F(Files, LongLineIsWrittenOutWhole) {
  open_output("A.TXT", 1);
  write_line(1, Text(std::string(1500, 'z')));
  // The first write-out reaches the file; the second is gathered.
  EXPECT_EQ(host_.writes(), 1);
  EXPECT_EQ(contents().size(), 512U);
  close_all();
  EXPECT_EQ(host_.writes(), 2);
  EXPECT_EQ(contents(), std::string(1500, 'z') + "\r\n");
}

// Lines of 510 bytes and their ends: each line is one write-out.
void write_blocks(int number, std::size_t count) {
  const Text line(std::string(kChannelBuffer - 2, 'g'));
  for (std::size_t i = 0; i < count; ++i) {
    write_line(number, line);
  }
}

constexpr std::size_t kOut = kChannelBuffer;
constexpr std::size_t kBlockOuts = kGatherBlock / kOut;  // write-outs a block

TEST_F(Files, LaterWriteOutsReachTheFileInGatheredBlocks) {
  host_.add_file(kFile, "OLD CONTENTS");
  open_output("A.TXT", 1);
  write_blocks(1, 1 + kBlockOuts - 1);
  EXPECT_EQ(host_.writes(), 1);
  EXPECT_EQ(contents().size(), kOut);
  write_blocks(1, 1);  // the block is full
  EXPECT_EQ(host_.writes(), 2);
  EXPECT_EQ(contents().size(), kOut + kGatherBlock);
  write_blocks(1, 3);
  write_line(1, Text("END"));
  close_channel(1);
  EXPECT_EQ(host_.writes(), 3);
  EXPECT_EQ(contents().size(), kOut * (kBlockOuts + 4) + 5);
  EXPECT_EQ(contents().substr(contents().size() - 9), "gg\r\nEND\r\n");
  // A device takes every write-out as it comes.
  open_output("NUL", 1);
  write_blocks(1, 4);
  EXPECT_EQ(host_.writes(), 3 + 4);
  close_channel(1);
}

TEST_F(Files, DiskFullInsideAGatheredBlock) {
  const std::size_t room = kOut + 1000;
  host_.set_disk_free(room);
  open_output("A.TXT", 1);
  write_blocks(1, kBlockOuts);
  EXPECT_EQ(contents().size(), kOut);
  EXPECT_EQ(error_of([] { write_blocks(1, 1); }), 61);
  EXPECT_EQ(host_.open_handles(), 0);
  // The file holds what fit, byte for byte.
  std::string line(kOut - 2, 'g');
  line += "\r\n";
  EXPECT_EQ(contents(), (line + line + line).substr(0, room));
  EXPECT_EQ(error_of([] { write_line(1, Text("X")); }), 52);
  // Found at the close: the block there does not fit either.
  host_.set_disk_free(kOut + 10);
  open_output("B.TXT", 1);
  write_blocks(1, 3);
  EXPECT_EQ(error_of([] { close_channel(1); }), 61);
  EXPECT_EQ(contents("C:\\WORK\\B.TXT").size(), kOut + 10);
  EXPECT_EQ(host_.open_handles(), 0);
}

// Before the program opens a file, starts a child or raises an error, the
// gathered write-outs reach the file; the 512-byte buffer stays unwritten.
// A failure then is raised at the channel's next write-out or close.
TEST_F(Files, GatheredWriteOutsReachTheFileBeforeOtherSteps) {
  host_.add_file("C:\\WORK\\B.TXT", "B\r\n");
  host_.on_run = [](std::string_view, std::string_view) { return Fault{}; };
  const std::vector<std::pair<const char*, void (*)()>> steps = {
      {"open", [] { open_input("B.TXT", 2); }},
      {"child", [] { run_command(Text("COPY A.TXT C.TXT")); }},
      {"error", [] { (void)error_of([] { raise_error(53); }); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    host_.clear_faults();
    open_output("A.TXT", 1);
    write_blocks(1, 3);
    write_line(1, Text("PART"));
    EXPECT_EQ(contents().size(), kOut);
    step();
    EXPECT_EQ(contents().size(), 3 * kOut);
    close_all();
    EXPECT_EQ(contents().size(), 3 * kOut + 6);

    open_output("A.TXT", 1);
    write_blocks(1, 3);
    host_.fail(Call::kWrite, Fault::Crit(Critical::kNotReady));
    step();
    host_.clear_faults();
    write_line(1, Text("MORE"));  // no write-out due yet
    EXPECT_EQ(error_of([] { write_blocks(1, 1); }), 71);
    EXPECT_EQ(contents().size(), kOut);
    close_all();
    EXPECT_EQ(host_.open_handles(), 0);
  }
}

TEST_F(Files, OutputClosedWithoutLinesLeavesTheFileEmpty) {
  host_.add_file(kFile, "OLD");
  open_output("A.TXT", 1);
  EXPECT_EQ(contents(), "OLD");
  close_channel(1);
  EXPECT_EQ(contents(), "");
  EXPECT_EQ(host_.writes(), 0);
}

TEST_F(Files, AppendWritesAfterTheText) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string far(200, 'y');
  const Case cases[] = {
      {"A\r\n", "A\r\nB\r\n"},
      {"A\r\n\x1a", "A\r\nB\r\n"},
      {"", "B\r\n"},
      // Bytes after the Ctrl-Z that the new line does not cover stay.
      {"A\x1aJUNK", "AB\r\nNK"},
      // A Ctrl-Z before the last 128 bytes is not looked for.
      {"X\x1a" + far, "X\x1a" + far + "B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    host_.add_file(kFile, c.before);
    open_append("a.txt", 3);
    write_line(3, Text("B"));
    close_channel(3);
    EXPECT_EQ(contents(), c.after);
  }
}

// Another program appends to the same file while the channel is open: the
// channel's lines still land after everything, and each line that fits the
// buffer goes out in one write of its own, never split at the 512-byte
// mark. After a Ctrl-Z the writes stay where the text ended.
TEST_F(Files, AppendLandsAtTheEndOfWhatOthersWroteInWholeLines) {
  host_.add_file(kFile, "A\r\n");
  open_append("A.TXT", 1);
  const std::string first(400, 'x');
  const std::string second(150, 'y');
  write_line(1, Text(first));
  host_.add_file(kFile, contents() + "OTHER\r\n");
  write_line(1, Text(second));  // would pass 512: the first goes out alone
  EXPECT_EQ(host_.writes(), 1);
  EXPECT_EQ(contents(), "A\r\nOTHER\r\n" + first + "\r\n");
  host_.add_file(kFile, contents() + "MORE\r\n");
  close_all();
  EXPECT_EQ(contents(),
            "A\r\nOTHER\r\n" + first + "\r\nMORE\r\n" + second + "\r\n");

  host_.add_file(kFile, "A\x1a");
  open_append("A.TXT", 1);
  write_line(1, Text("B"));
  host_.add_file(kFile, contents() + "OTHER");
  close_all();
  EXPECT_EQ(contents(), "AB\r\nHER");
}

TEST_F(Files, AppendCreatesAMissingFile) {
  open_append("NEW.LOG", 1);
  write_line(1, Text("ONE"));
  close_all();
  EXPECT_EQ(contents("C:\\WORK\\NEW.LOG"), "ONE\r\n");
}

TEST_F(Files, NameCompletionMakesOneFile) {
  host_.add_file("C:\\WORK\\CONFIG.SYS", "X\r\n");
  open_input("config.sys ", 1);  // the blank is a fourth extension byte
  EXPECT_EQ(read_line(1), Text("X"));
  EXPECT_EQ(error_of([] { open_output(".\\CONFIG.SYS", 2); }), 55);
  EXPECT_EQ(error_of([] { open_append("c:config.sys", 2); }), 55);
  // Input may share a file.
  open_input("CONFIG.SYS", 2);
  EXPECT_EQ(read_line(2), Text("X"));
}

TEST_F(Files, ChannelNumbersAndModes) {
  host_.add_file(kFile, "A\r\n");
  EXPECT_EQ(error_of([] { open_input("A.TXT", 0); }), 52);
  EXPECT_EQ(error_of([] { open_input("A.TXT", 256); }), 52);
  open_input("A.TXT", 255);
  EXPECT_EQ(error_of([] { open_input("A.TXT", 255); }), 55);
  open_output("B.TXT", 1);
  open_append("C.TXT", 2);
  EXPECT_EQ(error_of([] { read_line(1); }), 62);
  EXPECT_EQ(error_of([] { read_line(2); }), 62);
  EXPECT_EQ(error_of([] { at_end(1); }), 54);
  EXPECT_EQ(error_of([] { at_end(2); }), 54);
  EXPECT_EQ(error_of([] { write_line(255, Text("X")); }), 54);
  for (const int closed : {0, 3, 256}) {
    EXPECT_EQ(error_of([&] { read_line(closed); }), 52);
    EXPECT_EQ(error_of([&] { at_end(closed); }), 52);
    EXPECT_EQ(error_of([&] { write_line(closed, Text("X")); }), 52);
    close_channel(closed);  // ignored
  }
  close_all();
  EXPECT_EQ(host_.open_handles(), 0);
  open_input("A.TXT", 1);  // a closed number is free again
}

// An open refused by the checks or by the system, and the number it gives.
struct OpenCase {
  const char* what = nullptr;
  void (*open)(const Text&, int) = nullptr;
  const char* name = nullptr;
  host::Call call = host::Call::kRun;  // kRun: nothing injected
  Fault fault;
  int error = 0;
};

TEST_F(Files, RefusedOpens) {
  const Fault none;
  const Fault denied = Fault::Code(host::kAccessDenied);
  const Fault sharing = Fault::Code(host::kSharingViolation);
  const Fault lock = Fault::Code(host::kLockViolation);
  const Fault too_many = Fault::Code(host::kTooManyOpenFiles);
  const Fault full = Fault::Code(host::kDirectoryFull);
  const Fault not_ready = Fault::Crit(Critical::kNotReady);
  const OpenCase cases[] = {
      {"empty name", open_input, "", Call::kRun, none, 52},
      {"two dots", open_input, "A..B", Call::kRun, none, 64},
      {"wildcard", open_input, "A*.TXT", Call::kRun, none, 64},
      {"wildcard out", open_output, "?.TXT", Call::kRun, none, 64},
      {"missing", open_input, "NONE.TXT", Call::kRun, none, 53},
      {"no path", open_input, "NODIR\\A.TXT", Call::kRun, none, 76},
      {"no path out", open_output, "NODIR\\A.TXT", Call::kRun, none, 76},
      {"no path app", open_append, "NODIR\\A.TXT", Call::kRun, none, 76},
      {"directory", open_input, "SUB", Call::kRun, none, 75},
      {"directory out", open_output, "SUB", Call::kRun, none, 75},
      {"read-only out", open_output, "RO.TXT", Call::kRun, none, 75},
      {"read-only app", open_append, "RO.TXT", Call::kRun, none, 75},
      {"denied", open_input, "A.TXT", Call::kOpen, denied, 75},
      {"sharing", open_input, "A.TXT", Call::kOpen, sharing, 70},
      {"lock out", open_output, "A.TXT", Call::kOpen, lock, 70},
      {"sharing app", open_append, "A.TXT", Call::kOpen, sharing, 70},
      {"too many", open_input, "A.TXT", Call::kOpen, too_many, 53},
      {"too many out", open_output, "A.TXT", Call::kOpen, too_many, 67},
      {"too many app", open_append, "A.TXT", Call::kOpen, too_many, 75},
      {"not ready", open_input, "A.TXT", Call::kOpen, not_ready, 71},
      {"dir full", open_output, "NEW.TXT", Call::kCreate, full, 67},
      {"dir full app", open_append, "NEW.TXT", Call::kCreate, full, 67},
      {"create denied", open_output, "NEW.TXT", Call::kCreate, denied, 75},
      {"create denied app", open_append, "NEW.TXT", Call::kCreate, denied, 75},
      {"create not found", open_output, "NEW.TXT", Call::kCreate,
       Fault::Code(host::kFileNotFound), 53},
      {"create other", open_output, "NEW.TXT", Call::kCreate, too_many, 67},
      {"create other app", open_append, "NEW.TXT", Call::kCreate, too_many, 75},
      {"create protected", open_output, "NEW.TXT", Call::kCreate,
       Fault::Crit(Critical::kWriteProtected), 70},
      {"append seek", open_append, "A.TXT", Call::kSeek,
       Fault::Code(host::kSeekError), 63},
      {"append read", open_append, "A.TXT", Call::kRead, denied, 75},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    host_.clear_faults();
    host_.add_file(kFile, "TEXT\r\n");
    host_.add_file("C:\\WORK\\RO.TXT", "TEXT\r\n", true);
    host_.add_directory("C:\\WORK\\SUB");
    if (c.call != Call::kRun) {
      host_.fail(c.call, c.fault);
    }
    EXPECT_EQ(error_of([&] { c.open(Text(c.name), 1); }), c.error);
    EXPECT_EQ(host_.open_handles(), 0);
    EXPECT_FALSE(runtime().channels.open[1].has_value());
  }
}

TEST_F(Files, AppendToAFileThatCannotBeRead) {
  // Denied for reading and writing, allowed for writing alone: still 75,
  // and the handle of the second try is given back.
  host_.add_file(kFile, "TEXT\r\n");
  host_.fail_open(host::OpenMode::kReadWrite, Fault::Code(host::kAccessDenied));
  EXPECT_EQ(error_of([] { open_append("A.TXT", 1); }), 75);
  EXPECT_EQ(host_.open_handles(), 0);
  host_.fail_open(host::OpenMode::kWrite, Fault::Code(host::kLockViolation));
  EXPECT_EQ(error_of([] { open_append("A.TXT", 1); }), 70);
}

TEST_F(Files, UnreadableCurrentDirectory) {
  host_.fail(Call::kCurrentDir, Fault::Crit(Critical::kNotReady));
  EXPECT_EQ(error_of([] { open_input("A.TXT", 1); }), 68);
  EXPECT_EQ(error_of([] { delete_files("*.TMP"); }), 68);
}

// A refused transfer on an open channel, and the number it gives.
struct TransferCase {
  const char* what = nullptr;
  Call call = Call::kRun;
  Fault fault;
  int error = 0;
};

TEST_F(Files, RefusedWriteOutClosesTheChannel) {
  const TransferCase cases[] = {
      {"denied", Call::kWrite, Fault::Code(host::kAccessDenied), 75},
      {"lock", Call::kWrite, Fault::Code(host::kLockViolation), 70},
      {"protected", Call::kWrite, Fault::Crit(Critical::kWriteProtected), 70},
      {"not ready", Call::kWrite, Fault::Crit(Critical::kNotReady), 71},
      {"write fault", Call::kWrite, Fault::Crit(Critical::kWriteFault), 25},
      {"cut denied", Call::kTruncate, Fault::Code(host::kAccessDenied), 75},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.what);
    host_.clear_faults();
    open_output("A.TXT", 1);
    host_.fail(c.call, c.fault);
    write_line(1, Text("X"));
    EXPECT_EQ(error_of([] { close_channel(1); }), c.error);
    EXPECT_EQ(host_.open_handles(), 0);
    EXPECT_EQ(error_of([] { write_line(1, Text("X")); }), 52);
  }
}

TEST_F(Files, DiskFull) {
  host_.set_disk_free(100);
  open_output("A.TXT", 1);
  write_line(1, Text(std::string(400, 'x')));
  EXPECT_EQ(error_of([] { write_line(1, Text(std::string(400, 'x'))); }), 61);
  EXPECT_EQ(host_.open_handles(), 0);
  EXPECT_EQ(contents().size(), 100U);
  EXPECT_EQ(error_of([] { close_channel(1); }), 0);  // already closed
  host_.set_disk_free(10);
  open_append("A.TXT", 1);
  write_line(1, Text("MORE THAN TEN BYTES"));
  EXPECT_EQ(error_of([] { close_all(); }), 61);
}

TEST_F(Files, DeviceRefusalsAre57) {
  open_output("NUL", 1);
  host_.fail(Call::kWrite, Fault::Code(host::kAccessDenied));
  write_line(1, Text("X"));
  EXPECT_EQ(error_of([] { close_channel(1); }), 57);
  host_.clear_faults();
  open_input("NUL", 1);
  EXPECT_TRUE(at_end(1));
  host_.fail(Call::kClose, Fault::Code(host::kAccessDenied));
  EXPECT_EQ(error_of([] { close_channel(1); }), 57);
}

TEST_F(Files, RefusedReadsAndCloses) {
  const TransferCase cases[] = {
      {"read denied", Call::kRead, Fault::Code(host::kAccessDenied), 75},
      {"read lock", Call::kRead, Fault::Code(host::kLockViolation), 70},
      {"read not ready", Call::kRead, Fault::Crit(Critical::kNotReady), 71},
      {"read media", Call::kRead, Fault::Crit(Critical::kUnknownMedia), 72},
      {"close denied", Call::kClose, Fault::Code(host::kAccessDenied), 75},
  };
  host_.add_file(kFile, "A\r\n");
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.what);
    host_.clear_faults();
    open_input("A.TXT", 1);
    host_.fail(c.call, c.fault);
    EXPECT_EQ(error_of([] {
                read_line(1);
                close_channel(1);
              }),
              c.error);
    host_.clear_faults();
    close_channel(1);
    EXPECT_EQ(host_.open_handles(), 0);
  }
}

TEST_F(Files, DeletesEveryMatch) {
  host_.add_file("C:\\WORK\\A.TMP", "");
  host_.add_file("C:\\WORK\\B.TMP", "");
  host_.add_file("C:\\WORK\\C.TXT", "");
  host_.add_directory("C:\\WORK\\D.TMP");
  delete_files("*.tmp");
  EXPECT_EQ(host_.file_names(), std::vector<std::string>{"C:\\WORK\\C.TXT"});
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\D.TMP"));
  EXPECT_EQ(error_of([] { delete_files("*.TMP"); }), 53);
  EXPECT_EQ(error_of([] { delete_files("NODIR\\*.*"); }), 53);
  delete_files("c.txt");
  EXPECT_TRUE(host_.file_names().empty());
}

TEST_F(Files, RefusedDeletes) {
  struct Case {
    const char* what = nullptr;
    Fault fault;
    int error = 0;
  };
  const Case cases[] = {
      {"read-only", Fault{}, 75},
      {"sharing", Fault::Code(host::kSharingViolation), 53},
      {"not ready", Fault::Crit(Critical::kNotReady), 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.clear_faults();
    host_.add_file("C:\\WORK\\A.TMP", "");
    host_.add_file("C:\\WORK\\B.TMP", "", c.fault.ok());
    host_.add_file("C:\\WORK\\C.TMP", "");
    if (!c.fault.ok()) {
      host_.fail(Call::kDelete, c.fault, "C:\\WORK\\B.TMP");
    }
    EXPECT_EQ(error_of([] { delete_files("*.TMP"); }), c.error);
    // Matches before the failing one stay deleted.
    EXPECT_FALSE(host_.file("C:\\WORK\\A.TMP"));
    EXPECT_TRUE(host_.file("C:\\WORK\\C.TMP"));
  }
}

TEST_F(Files, OpenFileIsNotDeleted) {
  host_.add_file("C:\\WORK\\README", "");
  open_input("README ", 1);
  EXPECT_EQ(error_of([] { delete_files("READ*"); }), 55);
  EXPECT_TRUE(host_.file("C:\\WORK\\README"));
  close_all();
  delete_files("README");
}

}  // namespace
}  // namespace common
