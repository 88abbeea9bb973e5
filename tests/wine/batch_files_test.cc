// The programs run from batch files by Wine's cmd.exe, as login scripts run
// them: each case is a .bat file of program lines (and ATTRIB lines), run in
// the compared folder with the programs' folder on PATH. Where the two
// systems should agree, the Linux build runs the same program lines in the
// same folder laid out the same (ATTRIB's read-only as a file without write
// permission; hidden and system have no Linux form), and both must print
// the same bytes and leave the same files. Then what only Windows has: a
// second drive, files held open by another program, DAYDIR in a batch file
// with and without CALL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/wine/compare_folder.h"

namespace {

namespace fs = std::filesystem;

using wine_tests::filled;
using wine_tests::Folder;

// Every run is bounded: a program that waits on a device fails the case
// instead of holding the suite.
const std::vector<std::string> kBounded = {"timeout", "-k", "5", "60"};
const std::string kWhen = "1999-03-22 14:05:09";

std::string dos_path_of(const fs::path& p) {
  std::string out = "C:" + fs::canonical(p).string();
  for (char& c : out) {
    if (c == '/') {
      c = '\\';
    }
  }
  return out;
}

// The folder that PATH names, laid out as the zip and the installer lay it
// out (daydir.cmd beside daydir.exe), with the file holder of these tests.
class Tools {
 public:
  Tools() {
    for (const char* exe : {"txtswap", "rowpick", "daydir", "hold_file"}) {
      fs::copy_file(e2e::windows_program(exe),
                    dir_.path() / (std::string(exe) + ".exe"));
    }
    fs::copy_file(fs::path(SOURCE_DIR) / "shell" / "daydir.cmd",
                  dir_.path() / "daydir.cmd");
    fs::create_directories(dir_.path() / "TEMP");
  }
  [[nodiscard]] const fs::path& path() const { return dir_.path(); }
  [[nodiscard]] std::string dos_path() const {
    return dos_path_of(dir_.path());
  }

  // A batch file of these lines, run in the folder; with `holder`, run by
  // cmd.exe under hold_file.exe ("FILE none" or "FILE read").
  [[nodiscard]] e2e::Run run_batch(const Folder& folder,
                                   const std::vector<std::string>& lines,
                                   const std::string& holder = {}) const {
    std::string bat = "@echo off\r\nset PATH=" + dos_path() +
                      ";%PATH%\r\nset TEMP=" + dos_path() + "\\TEMP\r\ncd /d " +
                      folder.dos_path() + "\r\n";
    for (const std::string& line : lines) {
      bat += filled(line, folder) + "\r\n";
    }
    e2e::write_file(dir_.path() / "RUN.BAT", bat);
    e2e::RunOptions options;
    options.cwd = folder.path();
    options.prefix = kBounded;
    const std::vector<std::string> clock = e2e::frozen_clock(kWhen);
    options.prefix.insert(options.prefix.end(), clock.begin(), clock.end());
    std::vector<std::string> args;
    if (!holder.empty()) {
      args = {dos_path() + "\\hold_file.exe"};
      const auto blank = holder.find(' ');
      args.push_back(folder.dos_path() + "\\" + holder.substr(0, blank));
      args.push_back(holder.substr(blank + 1));
    }
    args.insert(args.end(), {"cmd.exe", "/c", dos_path() + "\\RUN.BAT"});
    return e2e::run("wine", args, options);
  }

 private:
  e2e::Scratch dir_;
};

// The same lines run by the Linux build, each program line on its own.
e2e::Run run_on_linux(const Folder& folder,
                      const std::vector<std::string>& lines) {
  e2e::Run all{"", "", 0};
  for (const std::string& typed : lines) {
    const std::string line = filled(typed, folder);
    const auto blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest =
        blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "attrib") {
      // "+r NAME" or "-r NAME"; hidden and system are nothing here.
      const fs::path file = folder.path() / rest.substr(3);
      if (rest.starts_with("+r")) {
        fs::permissions(file,
                        fs::perms::all & ~fs::perms::owner_write &
                            ~fs::perms::group_write & ~fs::perms::others_write &
                            ~fs::perms::owner_exec & ~fs::perms::group_exec &
                            ~fs::perms::others_exec);
      } else if (rest.starts_with("-r")) {
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
      }
      continue;
    }
    e2e::RunOptions options;
    options.cwd = folder.path();
    options.env["COMSPEC"] = std::nullopt;
    options.prefix = e2e::frozen_clock(kWhen);
    const e2e::Run r = e2e::run(e2e::linux_program(word), {rest}, options);
    all.out += r.out;
    all.err += r.err;
    all.status = std::max(all.status, r.status);
  }
  return all;
}

struct Case {
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
};

void expect_same(const std::vector<Case>& cases) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const Tools tools;
  const Folder folder;
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& line : c.lines) {
      trace += line + " / ";
    }
    SCOPED_TRACE(trace);
    folder.lay_out(c.files);
    const e2e::Run linux = run_on_linux(folder, c.lines);
    const auto on_linux = folder.contents();
    folder.lay_out(c.files);
    const e2e::Run windows = tools.run_batch(folder, c.lines);
    EXPECT_EQ(windows.status, 0) << windows.err;
    EXPECT_EQ(windows.err, "");
    EXPECT_EQ(windows.out, linux.out);
    EXPECT_EQ(folder.contents(), on_linux);
  }
}

const std::map<std::string, std::string> kNested = {
    {"SUB/F.TXT", "sub f\r\n"},
    {"SUB/O.TXT", "other text\r\n"},
    {"F.TXT", "keep f\r\n"}};

// A "/" separates components for TXTSWAP as "\" does; the copy must be
// made of the same file, never of another one that COPY's switches pick.
TEST(BatchFiles, NamesWithSlashesMeanOneFileForTheCopyAndTheRewrite) {
  std::vector<Case> cases;
  for (const char* line :
       {"txtswap sub/f.txt sub S", "txtswap SUB/F.TXT /REMBLANK",
        "txtswap ./sub/f.txt f G", "txtswap sub/../f.txt keep K",
        "txtswap C:/TMP/@NAME@/f.txt keep K",
        "txtswap /TMP/@NAME@/sub/o.txt other O",
        "txtswap C:/TMP/@NAME@/sub/f.txt sub S", "txtswap sub/none.txt a b",
        "rowpick sub/f.txt 1", "rowpick C:/TMP/@NAME@/sub/o.txt 1"}) {
    cases.push_back({kNested, {line}});
  }
  expect_same(cases);
}

// ATTRIB's attributes of the target are never carried to the copy: a
// read-only target is refused (75) and the next runs in the folder work;
// a hidden or a system one is rewritten without a word.
TEST(BatchFiles, TheTargetsAttributesLeaveTheCopyOrdinary) {
  const std::map<std::string, std::string> files = {{"T.TXT", "a b\r\n"},
                                                    {"U.TXT", "a\r\n"}};
  std::vector<Case> cases;
  cases.push_back({files,
                   {"attrib +r T.TXT", "txtswap T.TXT a X", "attrib -r T.TXT",
                    "txtswap U.TXT a Y", "txtswap T.TXT a Z"}});
  for (const char* attribute : {"+h", "+s"}) {
    cases.push_back(
        {files,
         {std::string("attrib ") + attribute + " T.TXT", "txtswap T.TXT a X",
          "txtswap T.TXT /REMBLANK", "txtswap U.TXT a Y", "rowpick T.TXT 1"}});
  }
  expect_same(cases);
}

// The system's device names other than NUL are no files to copy or read:
// "File Not Found" at once, as the Linux build says for such a name, and
// nothing left behind.
TEST(BatchFiles, DeviceNamesAreFilesNotFound) {
  std::vector<Case> cases;
  for (const char* device : {"AUX", "COM1", "CON", "PRN", "LPT1", "aux.txt"}) {
    cases.push_back(
        {{{"T.TXT", "a\r\n"}},
         {std::string("txtswap ") + device + " a b",
          std::string("rowpick ") + device + " 1", "txtswap T.TXT a b"}});
  }
  expect_same(cases);
}

// Names that the file-name rules refuse (a second dot) are refused before
// anything is copied, whatever the file system would find under them.
TEST(BatchFiles, NamesWithASecondDotAreBadFileNamesOnBoth) {
  const std::map<std::string, std::string> files = {{"F.TXT", "word\r\n"},
                                                    {"x.y.z.txt", "word\r\n"}};
  std::vector<Case> cases;
  for (const char* line : {"txtswap f.txt. word W", "txtswap x.y.z.txt word W",
                           "txtswap F.TXT. /REMBLANK", "txtswap x.y.z.txt ?",
                           "rowpick f.txt. 1", "rowpick x.y.z.txt 1"}) {
    cases.push_back({files, {line, "txtswap F.TXT word V"}});
  }
  expect_same(cases);
}

// A drive of its own (D:, a scratch folder) named with "/" is the same
// file as named with "\": only that file is rewritten.
TEST(BatchFiles, ASlashAfterAnotherDriveNamesTheFileOnThatDrive) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const char* prefix =
      std::getenv("WINEPREFIX");  // NOLINT(concurrency-mt-unsafe)
  ASSERT_NE(prefix, nullptr);
  const fs::path drive = fs::path(prefix) / "dosdevices" / "d:";
  ASSERT_FALSE(fs::exists(fs::symlink_status(drive))) << "D: is taken";
  const e2e::Scratch disk;
  fs::create_directory_symlink(disk.path(), drive);
  // The drive goes with the test, however it ends.
  const struct Unmapped {
    fs::path link;
    ~Unmapped() {
      std::error_code ignored;
      fs::remove(link, ignored);
    }
  } unmapped{drive};
  const Tools tools;
  const Folder folder;
  for (const char* line :
       {"txtswap D:\\H.TXT word D", "txtswap D:/H.TXT word D",
        "txtswap d:/h.txt word D"}) {
    SCOPED_TRACE(line);
    folder.lay_out({{"H.TXT", "here\r\n"}, {"O.TXT", "other\r\n"}});
    disk.write("H.TXT", "a word\r\n");
    disk.write("O.TXT", "other text\r\n");
    const e2e::Run r = tools.run_batch(folder, {line});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(disk.read("H.TXT"), "a D\r\n");
    EXPECT_EQ(disk.read("O.TXT"), "other text\r\n");
    EXPECT_EQ(e2e::entries(disk.path()),
              (std::vector<std::string>{"H.TXT", "O.TXT"}));
    EXPECT_EQ(folder.contents().size(), 2U);
  }
}

// A file another program holds open, letting others nothing or only read
// it: "Permission Denied" (70), the file as it was, and the next run in the
// folder rewrites it and leaves nothing behind.
TEST(BatchFiles, AFileHeldByAnotherProgramIsPermissionDenied) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const Tools tools;
  const Folder folder;
  const std::string denied =
      "Permission Denied - Check Read-Only Attribute or NTFS "
      "Permissions\r\nError 70:   0\r\n";
  for (const char* sharing : {"none", "read"}) {
    for (const char* line :
         {"txtswap T.TXT word W", "txtswap T.TXT /REMBLANK"}) {
      SCOPED_TRACE(std::string(sharing) + ": " + line);
      folder.lay_out({{"T.TXT", "a word\r\n\r\n"}, {"U.TXT", "word\r\n"}});
      const e2e::Run held =
          tools.run_batch(folder, {line}, std::string("T.TXT ") + sharing);
      EXPECT_EQ(held.status, 0) << held.err;
      EXPECT_EQ(held.out, denied);
      EXPECT_EQ(e2e::read_file(folder.path() / "T.TXT"), "a word\r\n\r\n");
      const e2e::Run next =
          tools.run_batch(folder, {"txtswap U.TXT word V", line});
      EXPECT_EQ(next.out, "");
      const auto left = folder.contents();
      EXPECT_EQ(left.size(), 2U);
      EXPECT_EQ(left.at("U.TXT"), "V\r\n");
      EXPECT_NE(left.at("T.TXT"), "a word\r\n\r\n");
    }
  }
}

// "daydir" in a batch file runs the program, as it ran the DOS program:
// the batch goes on to its next line. "call daydir.cmd" changes the batch
// file's directory as the option C asks; the folder ends as the Linux
// build leaves it after the same runs.
TEST(BatchFiles, DaydirWithoutCallGoesOnAndCallDaydirCmdChangesDirectory) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const Tools tools;
  const Folder folder;
  folder.lay_out({});
  run_on_linux(folder,
               {"daydir ddmonyy L", "daydir yymmdd c", "daydir yyyymmdd c L"});
  const auto on_linux = folder.contents();
  folder.lay_out({});
  const e2e::Run r = tools.run_batch(
      folder, {"daydir ddmonyy L", "echo after", "daydir yymmdd c", "cd",
               "call daydir.cmd yyyymmdd c L", "cd", "echo end"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string dir = folder.dos_path();
  EXPECT_EQ(r.out, "after\r\n" + dir + "\r\n" + dir + "\\19990322\r\nend\r\n");
  EXPECT_EQ(folder.contents(), on_linux);
  EXPECT_TRUE(e2e::entries(tools.path() / "TEMP").empty());
}

}  // namespace
