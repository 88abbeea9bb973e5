// End-to-end runs of the built txtswap in scratch directories, on real
// files: the rewrite byte for byte, the empty-line removal, the help screen
// on redirected output, the error report, and what becomes of the copy
// "~txtswap.tmp" in the current directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "txtswap/expected_help.h"

namespace {

namespace fs = std::filesystem;

const std::string kCopy = e2e::copy_name();

// Runs txtswap in the directory with the stand-in interpreter beside it.
e2e::Run swap(const e2e::Scratch& dir, const std::vector<std::string>& args,
              std::optional<std::string> input = std::nullopt) {
  e2e::RunOptions options;
  options.cwd = dir.path();
  options.env["COMSPEC"] = std::nullopt;
  options.input = std::move(input);
  return e2e::run(e2e::program("txtswap"), args, options);
}

// The names in a directory.
std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    out.insert(entry.path().filename().string());
  }
  return out;
}

std::string report(const std::string& message, const std::string& number) {
  return message + "\r\nError " + number + ":   0\r\n";
}

// One request from start to end: a login script moved to a new server.
TEST(TxtswapRun, LoginScriptMovesToTheNewServer) {
  e2e::Scratch dir;
  dir.write("login.bat",
            "NET USE F: \\\\myserver\\apps\r\n"
            "REM \\\\MyServer\\ stays in this line's case\r\n");
  dir.write(kCopy, "an earlier copy");
  const e2e::Run r =
      swap(dir, {"login.bat", "\\\\myserver\\", "\\\\newserver\\"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("login.bat"),
            "NET USE F: \\\\NEWSERVER\\apps\r\n"
            "REM \\\\NEWSERVER\\ stays in this line's case\r\n");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"login.bat"});
}

struct RewriteCase {
  const char* what;
  std::string before;
  std::string tail;  // after the file name T.TXT and a blank
  std::string after;
};

TEST(TxtswapRun, RewritesByteForByte) {
  const RewriteCase cases[] = {
      {"case-blind for a to z", "abc ABC aBc\r\n", "abc x", "X X X\r\n"},
      {"bytes 128 to 255 as they are",
       "\xe4"
       "b \xc4"
       "b\r\n",
       "\xc4"
       "b Z",
       "\xe4"
       "b Z\r\n"},
      {"matches do not overlap", "AAA\r\n", "aa r", "RA\r\n"},
      {"no match reaches past the line end", "xAB\r\nC\r\n", "abc r",
       "xAB\r\nC\r\n"},
      {"a replacement with blanks", "a-b\r\n", "- x  y", "aX  Yb\r\n"},
      {"a replacement with a leading blank", "a-b\r\n", "-  x", "a Xb\r\n"},
      {"every line ends in CR LF", "a\rb\r\n\r\nc", "q q",
       "a\r\nb\r\n\r\nc\r\n"},
      {"Ctrl-Z padding ends the text", "a\r\n\x1a\x1a\x1a", "a b", "B\r\n"},
      {"NUL padding reads as one more, empty, line",
       std::string("a\r\n\0\0\0", 6), "a b", "B\r\n\r\n"},
      {"LF-only text stays one line", "a\nb\nc\n", "b x", "a\nX\nc\n\r\n"},
      {"an empty file stays empty", "", "a b", ""},
  };
  for (const RewriteCase& c : cases) {
    e2e::Scratch dir;
    dir.write("t.txt", c.before);
    const e2e::Run r = swap(dir, {"t.txt " + c.tail});
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(dir.read("t.txt"), c.after) << c.what;
    EXPECT_FALSE(dir.exists(kCopy)) << c.what;
  }
}

// Real DOS files end in padding: any run of NUL, Ctrl-Z, CR and LF bytes
// after the last line's end, or after a Ctrl-Z. Such a file is rewritten,
// its padding read as lines are read: a Ctrl-Z ends the text, NULs are
// dropped, and the CR and LF bytes before any Ctrl-Z shape (empty) lines.
TEST(TxtswapRun, PaddingAfterTheLastLineIsReadAsText) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string before;
    std::string replaced;  // with the tail "x y"
    std::string remblank;
  } cases[] = {
      {"a Ctrl-Z and a line feed", "[x]\r\nx=1\r\n\x1a\n"s, "[Y]\r\nY=1\r\n"s,
       "[x]\r\nx=1\r\n"s},
      {"a Ctrl-Z after a last line without its end", "x\x1a\r\n"s, "Y\r\n"s,
       "x\r\n"s},
      {"record padding: a Ctrl-Z, then NULs",
       "x\r\n\x1a"s + std::string(120, '\0'), "Y\r\n"s, "x\r\n"s},
      {"NULs with stray CR and LF, then a Ctrl-Z and more",
       "x\r\n\0\0\r\n\0\x1a\r\n\0\x1a"s, "Y\r\n\r\n\r\n"s, "x\r\n"s},
      {"a stray line feed before NULs", "x\r\n\n\0\0"s, "Y\r\n\n\r\n"s,
       "x\r\n\n\r\n"s},
      {"a carriage return between NULs", "x\r\n\0\r\0"s, "Y\r\n\r\n\r\n"s,
       "x\r\n"s},
  };
  for (const auto& c : cases) {
    for (const bool remblank : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (remblank ? ", /REMBLANK" : ""));
      e2e::Scratch dir;
      dir.write("t.txt", c.before);
      const e2e::Run r =
          swap(dir, {remblank ? "t.txt /REMBLANK" : "t.txt x y"});
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.read("t.txt"), remblank ? c.remblank : c.replaced);
      EXPECT_FALSE(dir.exists(kCopy));
    }
  }
}

TEST(TxtswapRun, RemblankDropsOnlyEmptyLines) {
  const std::string before = "A\r\n\r\n   \r\n\t\r\n\r\nb";
  const std::string after = "A\r\n   \r\n\t\r\nb\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"t.txt", "/REMBLANK"},
        std::vector<std::string>{"t.txt", "/remblank"},
        std::vector<std::string>{"t.txt", "x", "y/RemBlankz"}}) {
    e2e::Scratch dir;
    dir.write("t.txt", before);
    const e2e::Run r = swap(dir, args);
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_EQ(dir.read("t.txt"), after) << args.back();
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"});
  }
}

TEST(TxtswapRun, TargetElsewhereCopiedHere) {
  e2e::Scratch dir;
  fs::create_directory(dir.path() / "work");
  fs::create_directory(dir.path() / "scripts");
  dir.write("scripts/t.txt", "old\r\n");
  e2e::RunOptions options;
  options.cwd = dir.path() / "work";
  options.env["COMSPEC"] = std::nullopt;
  // Kept after the run by the error of a single blank: the copy is here.
  e2e::Run r =
      e2e::run(e2e::program("txtswap"), {"..\\scripts\\t.txt old"}, options);
  EXPECT_EQ(r.out, report("Illegal Function Call", " 5"));
  EXPECT_EQ(dir.read("work/" + kCopy), "old\r\n");
  EXPECT_FALSE(dir.exists("scripts/" + kCopy));
  r = e2e::run(e2e::program("txtswap"), {"..\\scripts\\t.txt", "old", "new"},
               options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("scripts/t.txt"), "NEW\r\n");
  EXPECT_TRUE(names(dir.path() / "work").empty());
}

TEST(TxtswapRun, MissingTargetWithAnEarlierCopyIsMadeFromIt) {
  e2e::Scratch dir;
  dir.write(kCopy, "left from before\r\n");
  const e2e::Run r = swap(dir, {"new.txt", "before", "now"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"NEW.TXT"});
  EXPECT_EQ(dir.read("NEW.TXT"), "left from NOW\r\n");
}

using txtswap::expected_help::kFirstPage;
using txtswap::expected_help::kSecondPage;

TEST(TxtswapHelp, EmptyCommandLineShowsBothPages) {
  e2e::Scratch dir;
  const e2e::Run r = swap(dir, {}, "k");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kFirstPage + kSecondPage);
  EXPECT_TRUE(names(dir.path()).empty());
}

TEST(TxtswapHelp, ExhaustedInputStopsAfterThePrompt) {
  e2e::Scratch dir;
  const e2e::Run r = swap(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kFirstPage);
}

TEST(TxtswapHelp, AskedWithAFileTheCopyIsMadeAndDeleted) {
  // A "?" in the file name is a wildcard for the copy and asks for help.
  for (const char* tail : {"t.txt ?", "t.txt /HELP", "t.txt -help",
                           "t.txt x/helpx", "t?.txt a b"}) {
    e2e::Scratch dir;
    dir.write("t.txt", "a\r\n");
    const e2e::Run r = swap(dir, {tail}, "k");
    EXPECT_EQ(r.out, kFirstPage + kSecondPage) << tail;
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"});
    EXPECT_EQ(dir.read("t.txt"), "a\r\n");
  }
}

TEST(TxtswapHelp, MissingFileHelpThenNotFound) {
  e2e::Scratch dir;
  const e2e::Run r = swap(dir, {"missing.txt", "?"}, "k");
  EXPECT_EQ(r.out, kFirstPage + kSecondPage +
                       report("File Not Found - MISSING.TXT", "53"));
  EXPECT_TRUE(names(dir.path()).empty());
}

struct FailureCase {
  const char* what;
  std::string tail;
  std::string report;
  std::set<std::string> left;  // the names in the directory afterwards
};

// Every run starts with t.txt holding "a\r\n"; none of them changes it.
TEST(TxtswapFailure, ReportsAndWhatStaysBehind) {
  const std::string long_name(101, 'L');
  std::string long_path;
  for (int i = 0; i < 15; ++i) {
    long_path += "DIRNAME\\";
  }
  long_path += "T.TXT";
  const FailureCase cases[] = {
      {"/HELP alone",
       "/HELP",
       report("Illegal Function Call", " 5"),
       {"t.txt"}},
      {"? alone", "?", report("Illegal Function Call", " 5"), {"t.txt"}},
      {"a file name alone",
       "t.txt",
       report("Illegal Function Call", " 5"),
       {"t.txt"}},
      {"one blank: the copy stays",
       "t.txt a",
       report("Illegal Function Call", " 5"),
       {"t.txt", kCopy}},
      {"a name of more than 100 bytes",
       long_name + " a b",
       report("Illegal Function Call", " 5"),
       {"t.txt"}},
      {"a path name too long for the command",
       long_path + " a b",
       report("Illegal Function Call", " 5"),
       {"t.txt"}},
      {"a missing target",
       "missing.txt a b",
       report("File Not Found - MISSING.TXT", "53"),
       {"t.txt"}},
      {"a name with two dots: refused before the copy",
       "a.b.c a b",
       report("Bad File Name", "64"),
       {"t.txt"}},
      {"a drive that does not exist: the copy finds nothing",
       "q:t.txt a b",
       report("File Not Found - Q:T.TXT", "53"),
       {"t.txt"}},
      {"a wildcard reaches the copy, then the open refuses it",
       "*.txt a b",
       report("Bad File Name", "64"),
       {"t.txt", kCopy}},
      {"the copy as the target",
       "~txtswap.tmp a b",
       report("File Already Open", "55"),
       {"t.txt", kCopy}},
  };
  for (const FailureCase& c : cases) {
    e2e::Scratch dir;
    dir.write("t.txt", "a\r\n");
    if (c.tail.starts_with("~")) {
      dir.write(kCopy, "a\r\n");
    }
    const e2e::Run r = swap(dir, {c.tail});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.report) << c.what;
    EXPECT_EQ(names(dir.path()), c.left) << c.what;
    EXPECT_EQ(dir.read("t.txt"), "a\r\n") << c.what;
  }
}

TEST(TxtswapFailure, InterpreterThatCannotStart) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "under a wrapper that follows started programs, a start "
                    "that fails shows as a child that ends at once";
  }
  e2e::Scratch dir;
  dir.write("t.txt", "a\r\n");
  e2e::RunOptions options;
  options.cwd = dir.path();
  options.env["COMSPEC"] = (dir.path() / "none").string();
  const e2e::Run r =
      e2e::run(e2e::program("txtswap"), {"t.txt", "a", "b"}, options);
  EXPECT_EQ(r.out, report("Illegal Function Call", " 5"));
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"});
}

TEST(TxtswapFailure, ReadOnlyTargetAfterTheCopy) {
  e2e::Scratch dir;
  dir.write("t.txt", "a\r\n");
  fs::permissions(dir.path() / "t.txt", fs::perms::owner_read);
  const e2e::Run r = swap(dir, {"t.txt", "a", "b"});
  EXPECT_EQ(r.out,
            report("Path File/Access Error - The File May Be In Use", "75"));
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"t.txt", kCopy}));
  EXPECT_EQ(dir.read("t.txt"), "a\r\n");
}

// An old copy that is read-only cannot be replaced by the interpreter: its
// text is never taken for the file's, and nothing is copied or written.
TEST(TxtswapFailure, AnOldCopyThatCannotBeReplacedIsNeverRead) {
  for (const std::string tail :
       {"t.txt a b", "t.txt /REMBLANK", "missing.txt a b"}) {
    e2e::Scratch dir;
    dir.write("t.txt", "mine a\r\n\r\n");
    dir.write(kCopy, "old a\r\n");
    fs::permissions(dir.path() / kCopy, fs::perms::owner_read);
    const e2e::Run r = swap(dir, {tail});
    EXPECT_EQ(r.out,
              report("Path File/Access Error - The File May Be In Use", "75"))
        << tail;
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"t.txt", kCopy}))
        << tail;
    EXPECT_EQ(dir.read("t.txt"), "mine a\r\n\r\n") << tail;
    EXPECT_EQ(dir.read(kCopy), "old a\r\n") << tail;
  }
}

// A name that the file-name rules refuse never reaches the command line of
// the interpreter: nothing is run, nothing is copied or created.
TEST(TxtswapFailure, NameThatWouldChangeTheCommandIsRefused) {
  for (const std::string_view name :
       {"t.txt>made", "t.txt|made", "\"t.txt\"", "t.txt<made", "a\tb"}) {
    e2e::Scratch dir;
    dir.write("t.txt", "a\r\n");
    const e2e::Run r = swap(dir, {std::string(name) + " a b"});
    EXPECT_EQ(r.out, report("Bad File Name", "64")) << name;
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"}) << name;
    EXPECT_EQ(dir.read("t.txt"), "a\r\n") << name;
  }
}

// An empty find text (two blanks after the file name) would grow the first
// line that is not empty without end: the error comes before the target is
// opened, so the target keeps every byte, and the copy stays behind.
TEST(TxtswapFailure, EmptyFindTextLeavesTheTargetAsItWas) {
  e2e::Scratch dir;
  const std::string before = "\r\n\r\nX\r\nmore\r\n";
  dir.write("t.txt", before);
  const e2e::Run r = swap(dir, {"t.txt  x"});
  EXPECT_EQ(r.out, report("UNKNOWN ERROR", "14"));
  EXPECT_EQ(dir.read("t.txt"), before);
  EXPECT_EQ(dir.read(kCopy), before);
}

// A file that cannot be rewritten as text, found before the target is
// opened for writing: the report, the file byte for byte as it was, and
// the copy left behind with the same bytes. Either pass checks alike.
TEST(TxtswapFailure, FilesThatCannotBeRewrittenKeepEveryByte) {
  std::string line_feeds_only;
  while (line_feeds_only.size() < 100000) {
    line_feeds_only += "line ended by a line feed alone\n";
  }
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("REGEDIT4\r\n")) {
    utf16 += std::string(1, c) + '\0';
  }
  const struct {
    const char* what;
    std::string before;
    std::string report;
  } cases[] = {
      {"lines ended by line feeds alone", line_feeds_only,
       report("UNKNOWN ERROR", "14")},
      {"one line of 40000 bytes",
       "first\r\n" + std::string(40000, 'x') + "\r\nlast\r\n",
       report("UNKNOWN ERROR", "14")},
      {"a NUL inside the text", std::string("a\r\nb\0c\r\n", 8),
       report("Input Past End Of File", "62")},
      {"UTF-16 with its mark", utf16, report("Input Past End Of File", "62")},
      {"text after a Ctrl-Z",
       "a\r\n\x1a"
       "after\r\n",
       report("Input Past End Of File", "62")},
      {"text after a Ctrl-Z and line ends",
       "a\r\n\x1a\r\n\n"
       "after",
       report("Input Past End Of File", "62")},
      {"text after NUL padding", std::string("a\r\n\0\0\r\nb\r\n", 10),
       report("Input Past End Of File", "62")},
      {"a NUL right after the last line's text", std::string("a\r\nb") + '\0',
       report("Input Past End Of File", "62")},
      {"UTF-16 of one short line",
       std::string("\xff\xfe"
                   "A\0\r\0\n\0",
                   8),
       report("Input Past End Of File", "62")},
  };
  for (const auto& c : cases) {
    for (const char* tail : {"t.txt a b", "t.txt /REMBLANK"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + tail);
      e2e::Scratch dir;
      dir.write("t.txt", c.before);
      const e2e::Run r = swap(dir, {tail});
      EXPECT_EQ(r.out, c.report);
      EXPECT_EQ(dir.read("t.txt"), c.before);
      EXPECT_EQ(dir.read(kCopy), c.before);
    }
  }
}

TEST(TxtswapFailure, EmptyFindTextOnEmptyLinesOnlyHasNothingToGrow) {
  e2e::Scratch dir;
  dir.write("t.txt", "\r\n\r\n");
  const e2e::Run r = swap(dir, {"t.txt  x"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("t.txt"), "\r\n\r\n");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"});
}

// A symbolic link planted under the copy's name is replaced by the copy;
// the file it pointed to is never written.
TEST(TxtswapLinks, LinkNamedLikeTheCopyIsNotWrittenThrough) {
  e2e::Scratch dir;
  dir.write("t.txt", "a\r\n");
  dir.write("victim", "keep");
  fs::create_symlink("victim", dir.path() / kCopy);
  const e2e::Run r = swap(dir, {"t.txt", "a", "b"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("t.txt"), "B\r\n");
  EXPECT_EQ(dir.read("victim"), "keep");
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"t.txt", "victim"}));
}

// A target that is a symbolic link is rewritten in place: the file it
// names gets the new text, and the link stays a link.
TEST(TxtswapLinks, TargetLinkRewritesTheFileItNames) {
  e2e::Scratch dir;
  dir.write("real.txt", "a\r\n");
  fs::create_symlink("real.txt", dir.path() / "link.txt");
  const e2e::Run r = swap(dir, {"link.txt", "a", "b"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("real.txt"), "B\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_FALSE(dir.exists(kCopy));
}

}  // namespace
