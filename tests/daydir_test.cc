// End-to-end tests of the built DAYDIR in scratch directories under a frozen
// clock (libfaketime; skipped when it is missing): the names of the date
// formats, the log records byte for byte, removal, the numbered names, the
// change of directory handed on through DAYDIR_CWD_FILE, the help screen on
// redirected output and the failure messages of refused operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// Each test starts the real program in a fresh scratch directory with the clock held at a chosen
// moment, then compares its output, the directory's entries or the log bytes with fixed text. The
// fixture's daydir() is the usual way in: it fills in the working directory, adds the clock's
// words to the command prefix and hands over to e2e::run(). Derived fixtures add to the run
// options before that call, for the handed-on directory or for a read-only mount. The two tests
// that start bash or python3 instead set up the clock themselves.
const std::string kMarch22 = "1999-03-22 14:05:09";
const std::string kMarch5 = "2002-03-05 09:30:00";
// The moment of kMarch22 as the log writes it, month first and with a closing blank; the two must
// change together.
const std::string kStamp = "03-22-1999 14:05:09 ";

// Expected both for a name that is taken and for a directory that refuses writing, since the
// program answers the two alike.
const std::string kTakenLines =
    "The directory has already been created.  Use a different creation "
    "specification\r\n"
    "or remove the existing directory.\r\n";

// Ends with the --More-- line, where the program waits for a key. With no key the output stops
// exactly here.
const std::string kHelpFirstPage =
    "     DAYDIR.EXE - (C) 2026 Batch Tools Project  Version 1.21\r\n"
    "\r\n"
    "Creates a directory based on the system date.\r\n"
    "\r\n"
    "Usage:\r\n"
    "   To set the date format of the directory name, enter any of the\r\n"
    "   command line commands (listed below) WITHOUT spaces in any order.\r\n"
    "\r\n"
    "   There are 7 the commands recognized (not case sensitive) -\r\n"
    "      mm = the month in two digit format\r\n"
    "      m = the month in one or two digits depending on the month\r\n"
    "      mon = the month in abbreviated name format - FEB, JUL, OCT.\r\n"
    "      dd = the day in two digit format\r\n"
    "      d = the day in one or two digits depending on the day of the "
    "month\r\n"
    "      yy = year in two digit format\r\n"
    "      yyyy = year in four digit format (cannot be used with \"mon\" "
    "format)\r\n"
    "\r\n"
    "   Adding a /c to the command line will change into the directory "
    "after it has\r\n"
    "   been created.  This helps facilitate copying of files from other "
    "directories\r\n"
    "\r\n"
    "   Adding a /r to the command line will remove, rather than create "
    "the\r\n"
    "   the directory.\r\n"
    "\r\n"
    "--More--\r\n";

const std::string kHelpSecondPage =
    "   Adding a /f to the command line will force the creation of the "
    "directory, if\r\n"
    "   the directory already exists, a number will be appended - .001 to "
    ".999.  This\r\n"
    "   will allow a maximum of 1000 directories created on a given day.\r\n"
    "\r\n"
    "NOTE - Can only be used in the current directory - you cannot specify "
    "a\r\n"
    "   subdirectory to create the directory in.\r\n"
    "\r\n"
    "Example - DAYDIR DDMONYY creates a directory \"22MAR99\"\r\n"
    "Example - DAYDIR DDMONYY /C creates a directory \"22MAR99\" and "
    "changes\r\n"
    "          into the created directory.\r\n"
    "Example - DAYDIR DDMONYY /F creates a directory \"22MAR99\" and if "
    "that\r\n"
    "          directory already exists, it will instead create "
    "\"22MAR99.001\" etc.\r\n"
    "\r\n"
    "Default Format:  YYYYMMDD\r\n";

// The check goes through the shell because command -v is built into it. The name is pasted in
// unquoted, so it has to be a plain word.
bool have_program(const std::string& name) {
  const std::string probe = "command -v " + name + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;  // NOLINT(cert-env33-c)
}

using e2e::entries;

// Runs under a frozen clock at the given moment. The clock's library comes
// in ahead of everything else, which a sanitizer build must be told to
// accept.
void freeze_clock(e2e::RunOptions& options, const std::string& when) {
  const std::vector<std::string> clock = e2e::frozen_clock(when);
  // The clock's words go after any prefix already there. With setpriv or unshare in front, that
  // tool starts first and the clock library is loaded just for what follows env.
  options.prefix.insert(options.prefix.end(), clock.begin(), clock.end());
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The caller's own settings stay in front, and the colon separates the added one from them. An
  // unset variable gives a text that starts with the colon.
  options.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
}

class Daydir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test compares names made
    // under the real date.
    if (!have_program("faketime")) {
      GTEST_FAIL() << "faketime is not installed (make check installs it)";
    }
  }

  // Runs daydir in the scratch directory at the given moment. Every run
  // ends with status 0 and writes nothing to standard error.
  e2e::Run daydir(const std::vector<std::string>& args,
                  const std::string& when = kMarch22,
                  e2e::RunOptions options = {}) {
    // Filled in only when empty, so a test can run in a folder of its own, as the one with years
    // out of range does.
    if (options.cwd.empty()) {
      options.cwd = dir_.path();
    }
    // The options were taken by value, so the words added here do not pile up when a test passes
    // the same options twice.
    freeze_clock(options, when);
    e2e::Run r = e2e::run(program_, args, options);
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a Run.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return r;
  }
  // For tests that look at the output alone; the checks on status and standard error still happen
  // inside daydir().
  std::string out(const std::vector<std::string>& args) {
    return daydir(args).out;
  }
  // The program that `daydir` runs: the built one unless a test puts a
  // copy elsewhere.
  std::string program_ = e2e::program("daydir");
  void make(const std::string& name) const {
    fs::create_directory(dir_.path() / name);
  }
  [[nodiscard]] bool is_dir(const std::string& name) const {
    return fs::is_directory(dir_.path() / name);
  }

  // Made anew for each test, because the framework builds a new fixture object every time, and
  // deleted with its contents by its destructor.
  e2e::Scratch dir_;
};

// One tail with the name it gives on two dates. The 22nd has two digits and the 5th has one, so
// padded and unpadded days can be told apart: MDYY gives 32299 and 3502.
struct NameCase {
  std::string tail;  // one argument, as typed; none when empty
  std::string on_march22;
  std::string on_march5;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.tail << '"';
}

class DaydirNames : public Daydir,
                    public ::testing::WithParamInterface<NameCase> {};

TEST_P(DaydirNames, CreatesTheNamedDirectorySilentlyOnBothDates) {
  const NameCase& c = GetParam();
  std::vector<std::string> args;
  // An empty tail means a run with no argument at all, not one with an empty argument.
  if (!c.tail.empty()) {
    args.push_back(c.tail);
  }
  // Both runs share one directory, so a row's two names must differ; otherwise the second run
  // would find its name taken and print a message.
  EXPECT_EQ(daydir(args, kMarch22).out, "");
  EXPECT_EQ(daydir(args, kMarch5).out, "");
  std::vector<std::string> names{c.on_march22, c.on_march5};
  // The table gives the names in date order while entries() sorts by text: 22MAR99 comes first in
  // its row but after 05MAR02 in the listing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(entries(dir_.path()), names);
}

// The rows also pin tails that leave a part out or repeat one. MMYY names no day yet gives 032299,
// the month, the day and the year. D alone on the 5th gives 555, the day three times. YYYYMON
// gives 9922MAR, since a month name cuts the year to two digits. Y and /C alone fall back to the
// default format.
INSTANTIATE_TEST_SUITE_P(
    Formats, DaydirNames,
    ::testing::Values(NameCase{"", "19990322", "20020305"},
                      NameCase{"DDMONYY", "22MAR99", "05MAR02"},
                      NameCase{"ddmonyy /c", "22MAR99", "05MAR02"},
                      NameCase{"YYYYMMDD", "19990322", "20020305"},
                      NameCase{"MMDDYYYY", "03221999", "03052002"},
                      NameCase{"YYMMDD", "990322", "020305"},
                      NameCase{"MDYY", "32299", "3502"},
                      NameCase{"DMYY", "22399", "5302"},
                      NameCase{"YYMM", "992203", "020503"},
                      NameCase{"MMYY", "032299", "030502"},
                      NameCase{"YYYYMON", "9922MAR", "0205MAR"},
                      NameCase{"DDMONYYYY", "22MAR99", "05MAR02"},
                      NameCase{"DD", "222222", "050505"},
                      NameCase{"D", "222222", "555"},
                      NameCase{"YY MM DD", "992222", "020505"},
                      NameCase{"DD-MM-YY", "220399", "050302"},
                      NameCase{"Y", "19990322", "20020305"},
                      NameCase{"/C", "19990322", "20020305"},
                      NameCase{"yymmdd", "990322", "020305"}));

// A host clock outside 1980 to 2099: the year is written as its own
// digits, in the name and in the log's stamp.
TEST_F(Daydir, YearsOutsideTheSystemsRangeAreTheirOwnDigits) {
  // The second row separates the two spellings of a year: YYMMDD turns 2150 into 50 in the name,
  // while the stamp keeps all four digits.
  const struct {
    std::string when;
    std::string tail;
    std::string name;
    std::string stamp;
  } cases[] = {
      {"2100-01-01 08:00:00", "L", "21000101", "01-01-2100 08:00:00 "},
      {"2150-06-01 08:00:00", "YYMMDD L", "500601", "06-01-2150 08:00:00 "},
      {"1970-01-02 08:00:00", "L", "19700102", "01-02-1970 08:00:00 "},
  };
  for (const auto& c : cases) {
    // The first four characters of the name give each case a folder of its own, here 2100, 5006
    // and 1970. In a shared folder the second run would extend the first one's log and the exact
    // comparison would fail.
    const fs::path here = dir_.path() / c.name.substr(0, 4);
    fs::create_directory(here);
    e2e::RunOptions options;
    options.cwd = here;
    EXPECT_EQ(daydir({c.tail}, c.when, options).out, "") << c.when;
    // Names made of digits sort before DAYDIR.LOG, so the list is already in the order entries()
    // returns.
    EXPECT_EQ(entries(here), (std::vector<std::string>{c.name, "DAYDIR.LOG"}))
        << c.when;
    EXPECT_EQ(e2e::read_file(here / "DAYDIR.LOG"),
              c.stamp + "Attempting to create directory '" + c.name + "'\r\n" +
                  c.stamp + "Directory '" + c.name +
                  "' successfully created\r\n")
        << c.when;
  }
}

TEST_F(Daydir, SeveralArgumentsAreOneTailJoinedByBlanks) {
  // Gives the same 992222 as the single argument YY MM DD in the table of formats.
  EXPECT_EQ(out({"YY", "MM", "DD"}), "");
  EXPECT_TRUE(is_dir("992222"));
}

TEST_F(Daydir, LogHoldsTwoRecordsWithTheStampOfTheStart) {
  EXPECT_EQ(out({"DDMONYY L"}), "");
  EXPECT_EQ(entries(dir_.path()),
            (std::vector<std::string>{"22MAR99", "DAYDIR.LOG"}));
  EXPECT_EQ(dir_.read("DAYDIR.LOG"),
            kStamp + "Attempting to create directory '22MAR99'\r\n" + kStamp +
                "Directory '22MAR99' successfully created\r\n");
}

TEST_F(Daydir, AnExistingLogIsExtendedOverItsCtrlZ) {
  // The last byte is the old end-of-file mark. The expected text has the first new stamp in its
  // place, with the earlier line kept. The lower-case name shows that the log is found whatever
  // the case of its letters.
  dir_.write("daydir.log", "earlier\r\n\x1A");
  out({"DDMONYY", "log"});
  EXPECT_EQ(dir_.read("daydir.log"),
            "earlier\r\n" + kStamp +
                "Attempting to create directory '22MAR99'\r\n" + kStamp +
                "Directory '22MAR99' successfully created\r\n");
}

TEST_F(Daydir, RRemovesTheDirectoryAndLogsIt) {
  // The directory has to exist beforehand; without it the same command reports that there is
  // nothing to remove.
  make("22MAR99");
  EXPECT_EQ(out({"DDMONYY /R /L"}), "");
  EXPECT_FALSE(is_dir("22MAR99"));
  EXPECT_EQ(dir_.read("DAYDIR.LOG"),
            kStamp + "Attempting to remove the directory '22MAR99'\r\n" +
                kStamp + "Directory '22MAR99' successfully removed\r\n");
}

TEST_F(Daydir, RForAMissingDirectory) {
  EXPECT_EQ(out({"DDMONYY R L"}), "The directory does not exist.\r\n");
  // The attempt is logged before the outcome is known, so a failed removal still leaves two
  // records, the second with the text shown on the screen.
  EXPECT_EQ(dir_.read("DAYDIR.LOG"),
            kStamp + "Attempting to remove the directory '22MAR99'\r\n" +
                kStamp + "The directory does not exist.\r\n");
}

TEST_F(Daydir, ATakenNameWithoutFIsLeftAsItWas) {
  make("22MAR99");
  // A file inside shows that the directory was neither replaced nor emptied, which its name in a
  // listing would not.
  dir_.write("22MAR99/KEEP.TXT", "x");
  EXPECT_EQ(out({"DDMONYY L"}), kTakenLines);
  EXPECT_EQ(dir_.read("22MAR99/KEEP.TXT"), "x");
  // The record differs from the screen text: inside the message the line break is a bare carriage
  // return followed by five blanks, and the full line end comes once, at the end of the record.
  EXPECT_EQ(dir_.read("DAYDIR.LOG"),
            kStamp + "Attempting to create directory '22MAR99'\r\n" + kStamp +
                "The directory has already been created.  Use a different "
                "creation specification\r     or remove the existing "
                "directory.\r\n");
}

TEST_F(Daydir, FNumbersATakenNameOneRunAfterAnother) {
  make("22MAR99");
  // The first run finds the plain name taken and makes .001; the second finds both taken and makes
  // .002. The search starts over in each run, since nothing but the directory itself carries the
  // count.
  EXPECT_EQ(out({"DDMONYY F L"}), "");
  EXPECT_EQ(out({"DDMONYY F L"}), "");
  EXPECT_EQ(entries(dir_.path()),
            (std::vector<std::string>{"22MAR99", "22MAR99.001", "22MAR99.002",
                                      "DAYDIR.LOG"}));
  // The attempt record names the plain directory even when a numbered one is made; the number
  // appears only in the record of success.
  const std::string attempt =
      kStamp + "Attempting to create directory '22MAR99'\r\n";
  EXPECT_EQ(dir_.read("DAYDIR.LOG"),
            attempt + kStamp +
                "Directory '22MAR99.001' successfully created\r\n" + attempt +
                kStamp + "Directory '22MAR99.002' successfully created\r\n");
}

TEST_F(Daydir, AllNumbersTakenGivesTheMaximumLines) {
  make("22MAR99");
  for (int n = 1; n <= 999; ++n) {
    // Adding 1000 and dropping the first digit pads to three places: 7 becomes 1007 and then 007,
    // and 999 becomes 1999 and then 999.
    make("22MAR99." + std::to_string(1000 + n).substr(1));
  }
  EXPECT_EQ(out({"DDMONYY /F"}),
            "The maximum number of date directories have already been "
            "created using the\r\n"
            "currently specified date format.  Change the format to create "
            "additional\r\n"
            "directories.\r\n");
  // The plain name and 999 numbered ones: the refused run added nothing.
  EXPECT_EQ(entries(dir_.path()).size(), 1000U);
}

class DaydirCwdFile : public Daydir {
 protected:
  // Runs with DAYDIR_CWD_FILE set; returns what the program left there.
  std::string final_directory(const std::vector<std::string>& args) {
    // An absolute path, so the result lands in the scratch directory whichever directory the
    // program ends in.
    const fs::path file = dir_.path() / "cwd.out";
    e2e::RunOptions options;
    options.env["DAYDIR_CWD_FILE"] = file.string();
    daydir(args, kMarch22, options);
    return dir_.read("cwd.out");
  }
  // The name carries its own leading slash, and an empty one stands for the starting directory.
  // cwd_file_text() resolves links and adds the line end, so the result can be compared directly
  // with what the program wrote.
  [[nodiscard]] std::string host_path(const std::string& name) const {
    return e2e::cwd_file_text(dir_.path().string() + name);
  }
};

TEST_F(DaydirCwdFile, CHandsOnTheNewDirectory) {
  EXPECT_EQ(final_directory({"ddmonyy /c"}), host_path("/22MAR99"));
}

TEST_F(DaydirCwdFile, ARelativeFileNameIsInTheStartingDirectory) {
  e2e::RunOptions options;
  // The program changes directory before it ends. Resolved after that change, this name would put
  // the file into 22MAR99, which is why the new directory is also checked to be empty.
  options.env["DAYDIR_CWD_FILE"] = "cwd.out";
  daydir({"ddmonyy /c"}, kMarch22, options);
  EXPECT_EQ(dir_.read("cwd.out"), host_path("/22MAR99"));
  EXPECT_TRUE(entries(dir_.path() / "22MAR99").empty());
}

TEST_F(DaydirCwdFile, FAndCHandOnTheNumberedDirectory) {
  make("22MAR99");
  EXPECT_EQ(final_directory({"DDMONYY /F /C"}), host_path("/22MAR99.001"));
}

TEST_F(DaydirCwdFile, AnEndThroughTheFailureReportHandsOnTheDirectoryToo) {
  make("22MAR99");
  EXPECT_EQ(final_directory({"ddmonyy c"}), host_path(""));
}

TEST_F(DaydirCwdFile, RWithCStaysWhereItStarted) {
  make("22MAR99");
  // After a removal there is no new directory to enter, so the starting one is handed on although
  // C was given.
  EXPECT_EQ(final_directory({"DDMONYY R C"}), host_path(""));
  EXPECT_FALSE(is_dir("22MAR99"));
}

TEST_F(DaydirCwdFile, WithTheBashFunctionTheShellEndsInTheNewDirectory) {
  if (!have_program("bash")) {
    GTEST_FAIL() << "bash is not installed (make check installs it)";
  }
  e2e::RunOptions options;
  // The program started here is bash, so daydir() cannot be used and its preparation is repeated:
  // the working directory first, then the clock.
  options.cwd = dir_.path();
  freeze_clock(options, kMarch22);
  // The path reaches the shell through the environment, so it needs no quoting inside the command
  // text even when it holds blanks.
  options.env["FUNCTIONS"] = std::string(SOURCE_DIR) + "/shell/daydir.bash";
  options.env["DAYDIR_PROGRAM"] = e2e::program("daydir");
  // The two options keep the user's startup files out of the shell. The change of directory has to
  // happen in this very shell, so pwd runs in it afterwards; -P prints the path with links
  // resolved, as host_path() does.
  const e2e::Run r = e2e::run(
      "bash",
      {"--norc", "--noprofile", "-c", ". \"$FUNCTIONS\" && daydir c && pwd -P"},
      options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, host_path("/19990322"));
}

TEST_F(Daydir, HelpOnRedirectedOutputIsBothPagesAfterAKey) {
  e2e::RunOptions options;
  // A single byte is the key awaited at --More--. The tail also asks for a name and a log, and the
  // empty directory shows that help sets both aside.
  options.input = "x";
  EXPECT_EQ(daydir({"DDMONYY /? L"}, kMarch22, options).out,
            kHelpFirstPage + kHelpSecondPage);
  EXPECT_TRUE(entries(dir_.path()).empty());
}

TEST_F(Daydir, HelpEndsAtMoreWhenNoKeyComes) {
  // out() sets no input, so standard input is the null device and the wait for a key meets end of
  // file at once.
  EXPECT_EQ(out({"?"}), kHelpFirstPage);
  EXPECT_TRUE(entries(dir_.path()).empty());
}

// A terminal that never answers the question for the cursor position, under
// a clock that stands still: the question is given up after its wait, and
// the run shows its message and ends.
TEST_F(Daydir, ASilentTerminalUnderAStoppedClockDoesNotHoldTheRun) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the pseudo-terminal starts the program, without the "
                    "wrapper";
  }
  make("22MAR99");  // taken: the run has a message to show
  e2e::RunOptions options;
  options.cwd = dir_.path();
  options.env["TERM"] = "xterm";
  freeze_clock(options, kMarch22);
  const e2e::Run r =
      e2e::run("python3",
               {std::string(SOURCE_DIR) + "/tests/support/silent_terminal.py",
                "25", "80", e2e::program("daydir"), "DDMONYY"},
               options);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\x1b[6n"), std::string::npos) << "asked";
  EXPECT_NE(r.out.find("already been created"), std::string::npos) << r.out;
}

TEST_F(Daydir, AnErrorInsideTheHandlerGetsTheUntrappedReport) {
  // A log that cannot be opened: the action's open fails, and so does the
  // handler's own open of the log.
  make("DAYDIR.LOG");
  // A directory of that name is in the way, so the log cannot be opened as a file.
  const std::string report = out({"DDMONYY L"});
  const std::string head =
      "\r\nPath/File access error in line 0 of module DAYDIR   at address ";
  // The address may differ from build to build, so the fixed head is compared exactly and the rest
  // by its shape: four characters, a colon, four more and the line end make 11. The ASSERT on the
  // size keeps the positions used below in range.
  ASSERT_EQ(report.substr(0, head.size()), head) << report;
  const std::string address = report.substr(head.size());
  ASSERT_EQ(address.size(), 11U) << report;
  EXPECT_EQ(address[4], ':');
  EXPECT_EQ(address.substr(9), "\r\n");
  // The run ended before the creation, because the log is opened first.
  EXPECT_FALSE(is_dir("22MAR99"));
}

// Permissions bind every user but root: a run made as root drops to the
// user nobody. The build may lie where that user cannot reach (a private
// checkout): the user runs a copy of the program in a folder open to
// everyone, and the scratch directory is opened to everyone too. True when
// the runs are made as that other user.
class DaydirAsAUser : public Daydir {
 protected:
  void SetUp() override {
    Daydir::SetUp();
    if (HasFatalFailure() || ::geteuid() != 0) {
      return;
    }
    if (!have_program("setpriv")) {
      GTEST_FAIL() << "setpriv is not installed (make check installs it)";
    }
    other_user_ = true;
    options_.prefix = {"setpriv", "--reuid=65534", "--regid=65534",
                       "--clear-groups"};
    fs::permissions(dir_.path(), kOpenToAll);
    fs::permissions(shared_bin_.path(), kOpenToAll);
    program_ = (shared_bin_.path() / "daydir").string();
    fs::copy_file(e2e::program("daydir"), program_);
    fs::permissions(program_, kOpenToAll);
  }
  // A fresh folder of the scratch directory with `inside` made in it, then
  // given the mode: for another user `for_others`, for this one `for_self`.
  fs::path folder(const std::vector<std::string>& inside, fs::perms for_others,
                  fs::perms for_self) {
    fs::path at = dir_.path() / ("folder" + std::to_string(++folders_));
    fs::create_directory(at);
    for (const std::string& name : inside) {
      fs::create_directory(at / name);
    }
    fs::permissions(at, other_user_ ? for_others : for_self);
    return at;
  }
  std::string run_in(const fs::path& folder, const std::string& tail) {
    e2e::RunOptions options = options_;
    options.cwd = folder;
    return daydir({tail}, kMarch22, options).out;
  }
  // The entries of a folder the user may not list, listed as its owner.
  static std::vector<std::string> listed(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    return entries(folder);
  }

  static constexpr fs::perms kOpenToAll =
      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
      fs::perms::others_read | fs::perms::others_exec;
  bool other_user_ = false;

 private:
  e2e::RunOptions options_;
  const e2e::Scratch shared_bin_;
  int folders_ = 0;
};

// A folder the user may not write (mode 755, not the user's): a make or a
// removal refused there is a refusal (error 70, as on a write-protected
// disk), not a taken name, and F numbers nothing; the taken-name lines
// come only for a name that is taken, and a missing directory is still
// missing.
TEST_F(DaydirAsAUser, AFolderTheUserMayNotWriteRefusesAsAWriteProtectedDisk) {
  const std::string refused = "DAYDIR FAILURE:  Error Code 70\r\n";
  const struct {
    std::string tail;
    bool taken;  // 22MAR99 is there before the run
    std::string out;
  } cases[] = {
      {"DDMONYY", false, refused},
      {"DDMONYY F", false, refused},
      {"DDMONYY", true, kTakenLines},
      {"DDMONYY F", true, refused},  // 22MAR99.001 refused in turn
      {"DDMONYY R", true, refused},
      {"DDMONYY R", false, "The directory does not exist.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail + (c.taken ? ", name taken" : ""));
    const std::vector<std::string> before =
        c.taken ? std::vector<std::string>{"22MAR99"}
                : std::vector<std::string>{};
    const fs::path at = folder(before, kOpenToAll,
                               fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(run_in(at, c.tail), c.out);
    EXPECT_EQ(listed(at), before);
  }
}

// A folder the user may write but not list (a drop box, mode 733): the
// make itself tells a free name from a taken one.
TEST_F(DaydirAsAUser, AFolderTheUserMayNotListIsAskedByTheMake) {
  const fs::perms drop_box = fs::perms::owner_all | fs::perms::group_write |
                             fs::perms::group_exec | fs::perms::others_write |
                             fs::perms::others_exec;
  const fs::perms own_drop_box = fs::perms::owner_write | fs::perms::owner_exec;
  const fs::path free = folder({}, drop_box, own_drop_box);
  EXPECT_EQ(run_in(free, "DDMONYY"), "");
  EXPECT_EQ(listed(free), std::vector<std::string>{"22MAR99"});
  const fs::path taken = folder({"22MAR99"}, drop_box, own_drop_box);
  EXPECT_EQ(run_in(taken, "DDMONYY"), kTakenLines);
  EXPECT_EQ(listed(taken), std::vector<std::string>{"22MAR99"});
}

// In a shared folder with the sticky bit (such as /tmp), another user's
// directory may not be removed: a refusal, not a taken name.
TEST_F(DaydirAsAUser, AnotherUsersDirectoryInAStickyFolderIsNotRemoved) {
  if (!other_user_) {
    GTEST_SKIP() << "need root: a directory of another user";
  }
  const fs::path shared =
      folder({"22MAR99"}, fs::perms::all | fs::perms::sticky_bit, {});
  EXPECT_EQ(run_in(shared, "DDMONYY R F"),
            "DAYDIR FAILURE:  Error Code 70\r\n");
  EXPECT_TRUE(fs::is_directory(shared / "22MAR99"));
}

// A read-only file system in a mount namespace of its own (a user namespace
// when not run as root; skipped when the system allows none to a user). Its
// DAYDIR.LOG can be a writable file of the scratch directory bound over it, so
// that the failure record can be read.
class DaydirReadOnlyDisk : public Daydir {
 protected:
  void SetUp() override {
    Daydir::SetUp();
    // A fatal failure returns from the base SetUp() alone and not from this one, so it has to be
    // asked for before going on.
    if (HasFatalFailure()) {
      return;
    }
    // The mount point, and next to it the log that kMountWithLog binds over DAYDIR.LOG. A bind
    // needs an existing file as its source, so the log is made even though it is empty.
    fs::create_directory(dir_.path() / "ro");
    dir_.write("log.txt", "");
    // The plain form needs privilege; the second gains it by becoming root of a new user
    // namespace. The first form that works is kept for the test.
    for (const std::vector<std::string>& unshare :
         {std::vector<std::string>{"unshare", "--mount"},
          std::vector<std::string>{"unshare", "--user", "--map-root-user",
                                   "--mount"}}) {
      e2e::RunOptions probe;
      // The probe goes through the real mount script and then runs true, so a system that allows
      // the namespace but refuses the mount is turned down as well.
      probe.prefix = in_namespace(unshare, kMountReadOnly);
      if (e2e::run("true", {}, probe).status == 0) {
        unshare_ = unshare;
        return;
      }
    }
    // A user namespace needs no privilege, but a system may forbid it.
    if (::geteuid() != 0) {
      GTEST_SKIP() << "need root: a mount namespace (user namespaces are "
                      "not allowed here)";
    }
    GTEST_FAIL() << "no mount namespace for a read-only file system";
  }

  // Runs daydir on the read-only disk; with a bound log, DAYDIR.LOG there
  // is the scratch directory's log.txt.
  std::string on_read_only_disk(const std::string& tail, bool bound_log,
                                bool with_address = true) {
    e2e::RunOptions options;
    options.prefix =
        in_namespace(unshare_, bound_log ? kMountWithLog : kMountReadOnly);
    if (with_address) {
      // Set in both branches: the empty optional removes a variable inherited from the
      // surroundings, which would otherwise stand in for the built-in address.
      options.env["DAYDIR_SUPPORT_ADDRESS"] = "help@example.org";
    } else {
      options.env["DAYDIR_SUPPORT_ADDRESS"] = std::nullopt;
    }
    // daydir() sets the scratch directory as the working one, but the script changes into the
    // mount before it starts the program, so the creation is tried on the read-only disk.
    return daydir({tail}, kMarch22, options).out;
  }

  // $1 the mount point, $2 the writable log, then the program to run there.
  static constexpr const char* kMountReadOnly =
      "mount -t tmpfs -o ro tmpfs \"$1\" && cd \"$1\" && shift 2 && "
      "exec \"$@\"";
  // The order matters. The disk is mounted writable at first so that an empty DAYDIR.LOG can be
  // made as the place to bind over. The last mount makes just the disk read-only; the bound log is
  // a mount of its own and stays writable.
  static constexpr const char* kMountWithLog =
      "mount -t tmpfs tmpfs \"$1\" && : > \"$1/DAYDIR.LOG\" && "
      "mount --bind \"$2\" \"$1/DAYDIR.LOG\" && mount -o remount,bind,ro "
      "\"$1\" && "
      "cd \"$1\" && shift 2 && exec \"$@\"";

  // With sh -c, the word after the script becomes $0, so the second sh fills that place and the
  // two paths become $1 and $2. After shift 2 the script is left with the command that run()
  // appends.
  [[nodiscard]] std::vector<std::string> in_namespace(
      const std::vector<std::string>& unshare, const char* script) const {
    std::vector<std::string> prefix = unshare;
    prefix.insert(prefix.end(),
                  {"sh", "-c", script, "sh", (dir_.path() / "ro").string(),
                   (dir_.path() / "log.txt").string()});
    return prefix;
  }
  std::vector<std::string> unshare_;
};

TEST_F(DaydirReadOnlyDisk, ACreationGivesTheFailureLine) {
  // A read-only disk is told apart from a directory that refuses writing: this one gives an error
  // code, the other the lines for a taken name.
  EXPECT_EQ(on_read_only_disk("DDMONYY", false),
            "DAYDIR FAILURE:  Error Code 70\r\n");
}

TEST_F(DaydirReadOnlyDisk, TheFailureRecordNamesTheSupportAddress) {
  EXPECT_EQ(on_read_only_disk("DDMONYY L", true),
            "DAYDIR FAILURE:  Error Code 70\r\n");
  // The screen shows the code alone; the request to write to the address is in the log. As with
  // the other long record, a bare carriage return and five blanks divide its two parts.
  EXPECT_EQ(dir_.read("log.txt"),
            kStamp + "Attempting to create directory '22MAR99'\r\n" + kStamp +
                "DAYDIR FAILURE:  Error Code 70\r     e-mail this error code "
                "to help@example.org\r\n");
}

TEST_F(DaydirReadOnlyDisk, WithoutTheVariableTheBuiltInAddressIsNamed) {
  on_read_only_disk("DDMONYY L", true, false);
  const std::string log = dir_.read("log.txt");
  const std::string lead = "e-mail this error code to ";
  const std::size_t at = log.find(lead);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string address = log.substr(at + lead.size());
  // The built-in address is checked for its shape only, an at sign and a closing line end, so
  // changing it does not break the test.
  EXPECT_NE(address.find('@'), std::string::npos) << log;
  EXPECT_EQ(address.substr(address.size() - 2), "\r\n");
}

TEST_F(DaydirReadOnlyDisk, WithAnUnwritableLogTheHandlerFailsToo) {
  // Searching backwards from position 0 can match at the start alone, so this tests a prefix and
  // leaves the changing address out. No log is bound here and none can be made on the disk, so the
  // handler's own attempt to write one fails.
  const std::string report = on_read_only_disk("DDMONYY L", false);
  EXPECT_EQ(report.rfind("\r\nPermission denied in line 0 of module DAYDIR "
                         "  at address ",
                         0),
            0U)
      << report;
}

}  // namespace
