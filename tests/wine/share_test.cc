// Runs on several machines at once on one SMB share, the Windows build among
// them: each Windows machine is a Wine prefix of its own (its own server)
// whose drive S: is a mount of the share of its own, the Linux clients are
// mounts too, and the administrator works in the served folder itself.
// DAYDIR's log keeps every record whole, and TXTSWAP's runs on one file end
// as some serial order, every run silent, with no copy or lock left. The
// mounts keep nothing of what they have seen of the share (a client that
// caches names and sizes for a second, as a FUSE mount does by default,
// would show the Windows programs, which cannot ask past it, an old view).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/smb_share.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSecondsForAll = 300;
constexpr const char* kCoherent =
    "attr_timeout=0,entry_timeout=0,negative_timeout=0";

// A Windows machine: a copy of the run's Wine prefix (its files linked, its
// registry copied, so that the two never share a write), with S: on a mount
// of the share, and a script that runs one of the Windows programs there.
class WindowsMachine {
 public:
  WindowsMachine(const fs::path& home, const fs::path& share) : home_(home) {
    const char* prefix = std::getenv("WINEPREFIX");  // NOLINT
    EXPECT_NE(prefix, nullptr);
    prefix_ = home / "prefix";
    fs::create_directories(home);
    e2e::shell("cp -al " + e2e::quoted(prefix == nullptr ? "" : prefix) + " " +
               e2e::quoted(prefix_.string()));
    for (const char* reg : {"system.reg", "user.reg", "userdef.reg"}) {
      const fs::path file = prefix_ / reg;
      const std::string bytes = e2e::read_file(file);
      fs::remove(file);
      e2e::write_file(file, bytes);
    }
    fs::remove(prefix_ / "dosdevices" / "s:");
    fs::create_directory_symlink(share, prefix_ / "dosdevices" / "s:");
    const std::string wine = e2e::wine_dir().string();
    runner_ = home / "run";
    e2e::write_file(
        runner_,
        "#!/bin/sh\nIFS=' '\n"
        "export WINEPREFIX=" +
            e2e::quoted(prefix_.string()) +
            " WINEARCH=win64 WINEDEBUG=-all"
            " WINEDLLOVERRIDES='mscoree,mshtml=' NO_FAKE_STAT=1\n"
            "name=$1\nshift\n"
            "TAIL_LAUNCH_HEX=$(printf '%s' \"$*\" | od -An -v -tx1 |"
            " tr -d ' \\n')\n"
            "export TAIL_LAUNCH_HEX\n"
            "exec wine " +
            e2e::quoted(wine + "/tail_launch.exe") + " " + e2e::quoted(wine) +
            "/$name.exe \"$@\"\n");
    fs::permissions(runner_, fs::perms::owner_all);
    // The machine's server kept up, and its first start over before the
    // runs: programs started together at a prefix's first start do not all
    // find its drives yet.
    EXPECT_TRUE(
        e2e::shell("cd " + e2e::quoted(share.string()) +
                   " && WINEPREFIX=" + e2e::quoted(prefix_.string()) +
                   " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' sh -c "
                   "'wineserver -p 600 && timeout 120 wine cmd /c exit' "
                   "</dev/null >/dev/null 2>&1"));
  }
  WindowsMachine(const WindowsMachine&) = delete;
  WindowsMachine& operator=(const WindowsMachine&) = delete;
  ~WindowsMachine() {
    e2e::shell("WINEPREFIX=" + e2e::quoted(prefix_.string()) +
               " timeout 60 wineserver -k 2>/dev/null");
  }
  // The command that runs program `name` on this machine.
  [[nodiscard]] std::string command(const std::string& name) const {
    return e2e::quoted(runner_.string()) + " " + name;
  }

 private:
  fs::path home_;
  fs::path prefix_;
  fs::path runner_;
};

// One run among those started at once: the folder it starts in, the
// command that starts the program, and its arguments.
struct Started {
  fs::path folder;
  std::string program;  // a command line, the program's name included
  std::vector<std::string> args;
};

// Starts every run at once and waits for all of them; what each printed.
std::vector<std::string> all_at_once(const std::vector<Started>& runs,
                                     const fs::path& results) {
  fs::create_directories(results);
  std::string script;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string command = runs[i].program;
    for (const std::string& a : runs[i].args) {
      command += " " + e2e::quoted(a);
    }
    script += "{ cd " + e2e::quoted(runs[i].folder.string()) + " && " +
              command + " </dev/null >" +
              e2e::quoted((results / std::to_string(i)).string()) +
              " 2>&1; } &\n";
  }
  script += "wait\n";
  EXPECT_TRUE(e2e::shell("env -u COMSPEC timeout -s KILL " +
                         std::to_string(kSecondsForAll) + " bash -c " +
                         e2e::quoted(script)));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out.push_back(e2e::read_file(results / std::to_string(i)));
  }
  fs::remove_all(results);
  return out;
}

// The folder the machines work in: a folder of the share (as a login
// share's is), on the mount of `client`, or in the served folder itself
// for -1. The Windows machines' drive S: is this folder.
fs::path netlogon(const e2e::SmbShare& smb, int client) {
  const fs::path base = client < 0 ? smb.server() : smb.share(client);
  return base / "NETLOGON";
}

class WineShare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
    if (!e2e::smb_share_available()) {
      GTEST_SKIP() << "need root: an SMB share";
    }
  }
  e2e::Scratch dir_;
};

// DAYDIR F L from two Windows machines, then from them, two Linux clients
// and the server's folder all at once: every directory made once, and
// every record in the log whole, as the server holds it.
TEST_F(WineShare, DaydirFromEveryMachineKeepsEveryRecord) {
  e2e::SmbShare smb(dir_.path() / "server", dir_.path() / "mounts", 4,
                    kCoherent);
  ASSERT_TRUE(smb.ok());
  fs::create_directory(netlogon(smb, -1));
  const WindowsMachine first(dir_.path() / "w1", netlogon(smb, 2));
  const WindowsMachine second(dir_.path() / "w2", netlogon(smb, 3));
  const std::string linux_daydir = e2e::quoted(e2e::linux_program("daydir"));
  struct Place {
    int share;  // -1: the server's folder
    std::string program;
  };
  const Place windows_1{2, first.command("daydir")};
  const Place windows_2{3, second.command("daydir")};
  const struct {
    const char* who;
    std::vector<Place> places;
    int each;
  } cases[] = {
      {"two Windows machines", {windows_1, windows_2}, 8},
      {"every machine and the server",
       {windows_1,
        windows_2,
        {0, linux_daydir},
        {1, linux_daydir},
        {-1, linux_daydir}},
       4},
  };
  int round = 0;
  for (const auto& c : cases) {
    // A folder of its own for each case, so that no mount has seen it.
    const std::string folder = "R" + std::to_string(++round);
    fs::create_directories(netlogon(smb, -1) / folder);
    std::vector<Started> runs;
    for (int i = 0; i < c.each; ++i) {
      for (const Place& p : c.places) {
        runs.push_back(
            {netlogon(smb, p.share) / folder, p.program, {"ddmonyy F L"}});
      }
    }
    for (const std::string& out : all_at_once(runs, dir_.path() / "results")) {
      EXPECT_EQ(out, "") << c.who;
    }
    const int n = static_cast<int>(runs.size());
    std::vector<std::string> made = e2e::entries(netlogon(smb, -1) / folder);
    made.erase(std::remove(made.begin(), made.end(), "DAYDIR.LOG"), made.end());
    ASSERT_EQ(static_cast<int>(made.size()), n) << c.who;
    const std::string name = made.front();
    for (int k = 1; k < n; ++k) {
      EXPECT_EQ(made[static_cast<std::size_t>(k)],
                name + "." + std::to_string(1000 + k).substr(1))
          << c.who;
    }
    // Each record after its stamp of 20 bytes, which the runs took from
    // their own clocks.
    std::map<std::string, int> records;
    for (const std::string& line : e2e::text_lines(
             e2e::read_file(netlogon(smb, -1) / folder / "DAYDIR.LOG"))) {
      ASSERT_GT(line.size(), 20U) << line;
      ++records[line.substr(20)];
    }
    std::map<std::string, int> expected{
        {"Attempting to create directory '" + name + "'", n}};
    for (const std::string& m : made) {
      expected["Directory '" + m + "' successfully created"] = 1;
    }
    EXPECT_EQ(records, expected) << c.who;
  }
}

// TXTSWAP from two Windows machines and the server at once on one file of
// 306 lines, six runs from each, each run replacing its own word: every word
// replaced, as after the runs one after another, every run silent, and nothing
// but the file left.
TEST_F(WineShare, TxtswapFromTwoWindowsMachinesAndTheServerEndsInASerialOrder) {
  e2e::SmbShare smb(dir_.path() / "server", dir_.path() / "mounts", 2,
                    kCoherent);
  ASSERT_TRUE(smb.ok());
  fs::create_directory(netlogon(smb, -1));
  const WindowsMachine first(dir_.path() / "w1", netlogon(smb, 0));
  const WindowsMachine second(dir_.path() / "w2", netlogon(smb, 1));
  const std::vector<std::pair<fs::path, std::string>> places{
      {netlogon(smb, 0), first.command("txtswap")},
      {netlogon(smb, 1), second.command("txtswap")},
      {netlogon(smb, -1), e2e::quoted(e2e::linux_program("txtswap"))}};
  std::string text;
  std::string wanted;
  std::vector<Started> runs;
  for (int k = 10; k < 28; ++k) {
    const std::string n = std::to_string(k);
    for (int line = 0; line < 17; ++line) {
      text += "line " + n + " W" + n + " of 306 lines in all\r\n";
      wanted += "line " + n + " X" + n + " of 306 lines in all\r\n";
    }
    const auto& place = places[static_cast<std::size_t>(k) % places.size()];
    runs.push_back({place.first, place.second, {"T.TXT", "W" + n, "X" + n}});
  }
  const fs::path there = netlogon(smb, -1);
  e2e::write_file(there / "T.TXT", text);
  const std::vector<std::string> outs =
      all_at_once(runs, dir_.path() / "results");
  // Now and then, under this load, a Windows run finds no drive for its
  // folder (most likely the FUSE client failed Wine's look at the root of
  // drive S:): it reports error 68, the device it cannot reach. Such a run is
  // run again once the others have ended; the text must then be as wanted all
  // the same, so that a run that changed something before its report still
  // fails the test.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (outs[i] == "Device Unavailable\r\nError 68:   0\r\n") {
      std::cout << "run " << i << " found no drive S: and runs again\n";
      EXPECT_EQ(all_at_once({runs[i]}, dir_.path() / "results").front(), "");
    } else {
      EXPECT_EQ(outs[i], "");
    }
  }
  EXPECT_EQ(e2e::read_file(there / "T.TXT"), wanted);
  EXPECT_EQ(e2e::entries(there), std::vector<std::string>{"T.TXT"});
}

}  // namespace
