// Runs of the Linux build on several machines at once on one SMB share:
// two smbnetfs mounts stand for two client machines, the served folder
// itself for the administrator working on the server. DAYDIR's log keeps
// every record whole, and TXTSWAP's runs on one file end as some serial
// order, every run silent, with no copy or lock left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/smb_share.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSecondsForAll = 240;

// Starts each run in its folder at once (a shell's `&`), the program being
// a Linux one, under a frozen clock, and waits for all of them; each run's
// output and status land in `results`. True when all ended in time.
struct Place {
  fs::path folder;
  std::vector<std::string> words;  // program name, then its arguments
};
struct Ended {
  std::string out;
  std::string status;
};
std::vector<Ended> all_at_once(const std::vector<Place>& runs,
                               const fs::path& results) {
  fs::create_directories(results);
  std::string clock;
  for (const std::string& word : e2e::frozen_clock("2026-03-04 10:11:12")) {
    clock += e2e::quoted(word) + " ";
  }
  std::string script;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string command = e2e::quoted(e2e::linux_program(runs[i].words[0]));
    for (std::size_t k = 1; k < runs[i].words.size(); ++k) {
      command += " " + e2e::quoted(runs[i].words[k]);
    }
    const std::string out = e2e::quoted((results / std::to_string(i)).string());
    script += "{ cd " + e2e::quoted(runs[i].folder.string()) + " && " + clock +
              command + " </dev/null >" + out + " 2>&1; echo $? >" + out +
              ".rc; } &\n";
  }
  script += "wait\n";
  // The sanitizer's check of the order of libraries, which the preloaded
  // clock upsets, off.
  const char* asan = std::getenv("ASAN_OPTIONS");  // NOLINT
  const std::string env = "env -u COMSPEC ASAN_OPTIONS=" +
                          e2e::quoted(std::string(asan != nullptr ? asan : "") +
                                      ":verify_asan_link_order=0");
  EXPECT_TRUE(e2e::shell(env + " timeout -s KILL " +
                         std::to_string(kSecondsForAll) + " bash -c " +
                         e2e::quoted(script)));
  std::vector<Ended> ended;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const fs::path out = results / std::to_string(i);
    ended.push_back(
        {e2e::read_file(out), e2e::read_file(out.string() + ".rc")});
  }
  fs::remove_all(results);
  return ended;
}

class ShareTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::smb_share_available()) {
      GTEST_SKIP() << "need root: an SMB share";
    }
    if (e2e::wrapped()) {
      GTEST_SKIP() << "runs at once are bound to timing";
    }
  }
  e2e::Scratch dir_;
};

// DAYDIR F L twenty times from each place at once: every directory made
// once, and every record in the log, whole, as the server holds it.
TEST_F(ShareTurns, DaydirFromEveryMachineKeepsEveryRecord) {
  e2e::SmbShare smb(dir_.path() / "server", dir_.path() / "clients", 2);
  ASSERT_TRUE(smb.ok());
  const struct {
    const char* who;
    std::vector<fs::path> places;
  } cases[] = {
      {"two clients", {smb.share(0), smb.share(1)}},
      {"two clients and the server",
       {smb.share(0), smb.share(1), smb.server()}},
  };
  for (const auto& c : cases) {
    std::vector<Place> runs;
    for (int i = 0; i < 20; ++i) {
      for (const fs::path& place : c.places) {
        runs.push_back({place, {"daydir", "ddmonyy F L"}});
      }
    }
    for (const Ended& e : all_at_once(runs, dir_.path() / "results")) {
      EXPECT_EQ(e.status, "0\n") << c.who;
      EXPECT_EQ(e.out, "") << c.who;
    }
    const int n = static_cast<int>(runs.size());
    std::vector<std::string> wanted{"04MAR26"};
    for (int k = 1; k < n; ++k) {
      wanted.push_back("04MAR26." + std::to_string(1000 + k).substr(1));
    }
    std::vector<std::string> made = e2e::entries(smb.server());
    made.erase(std::remove(made.begin(), made.end(), "DAYDIR.LOG"), made.end());
    EXPECT_EQ(made, wanted) << c.who;
    const std::string stamp = "03-04-2026 10:11:12 ";
    std::map<std::string, int> expected{
        {stamp + "Attempting to create directory '04MAR26'", n}};
    for (const std::string& name : wanted) {
      expected[stamp + "Directory '" + name + "' successfully created"] = 1;
    }
    std::map<std::string, int> records;
    for (const std::string& line :
         e2e::text_lines(e2e::read_file(smb.server() / "DAYDIR.LOG"))) {
      ++records[line];
    }
    EXPECT_EQ(records, expected) << c.who;
    for (const std::string& name : e2e::entries(smb.server())) {
      fs::remove_all(smb.server() / name);
    }
  }
}

// TXTSWAP from both clients and the server at once on one file, each run
// replacing its own word: every word replaced in the end, as after the runs
// one after another.
TEST_F(ShareTurns, TxtswapFromEveryMachineOnOneFileEndsInASerialOrder) {
  e2e::SmbShare smb(dir_.path() / "server", dir_.path() / "clients", 2);
  ASSERT_TRUE(smb.ok());
  const std::vector<fs::path> places{smb.share(0), smb.share(1), smb.server()};
  std::string text;
  std::string wanted;
  std::vector<Place> runs;
  for (int k = 10; k < 40; ++k) {
    const std::string n = std::to_string(k);
    for (int line = 0; line < 10; ++line) {
      text += "line " + n + " W" + n + " of 300 lines in all\r\n";
      wanted += "line " + n + " X" + n + " of 300 lines in all\r\n";
    }
    runs.push_back({places[static_cast<std::size_t>(k) % places.size()],
                    {"txtswap", "T.TXT", "W" + n, "X" + n}});
  }
  e2e::write_file(smb.server() / "T.TXT", text);
  for (const Ended& e : all_at_once(runs, dir_.path() / "results")) {
    EXPECT_EQ(e.status, "0\n");
    EXPECT_EQ(e.out, "");
  }
  EXPECT_EQ(e2e::read_file(smb.server() / "T.TXT"), wanted);
  EXPECT_EQ(e2e::entries(smb.server()), std::vector<std::string>{"T.TXT"});
}

}  // namespace
