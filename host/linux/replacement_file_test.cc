// Replacement files on Linux: named only when complete, over an earlier
// file or a new name, and, under a hidden name (a file system without
// unnamed files), removed again when a terminating signal ends the program.
#include "host/linux/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
 public:
  ReplacementFileTest(const ReplacementFileTest&) = delete;
  ReplacementFileTest& operator=(const ReplacementFileTest&) = delete;

 protected:
  ReplacementFileTest() {
    std::string templ = (fs::temp_directory_path() / "rfXXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) {
      dir_ = templ;
    }
  }
  ~ReplacementFileTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  [[nodiscard]] std::string bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST_F(ReplacementFileTest, NamedWhenCompleteWithAndWithoutAnUnnamedFile) {
  for (const bool unnamed : {true, false}) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    std::ofstream(dir_ / "OLD.TXT") << "old";
    for (const std::string name : {"OLD.TXT", "NEW.TXT"}) {
      ReplacementFile file;
      const int fd = file.open(dir_.string(), name, unnamed);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(file.unnamed(), unnamed);
      ASSERT_EQ(::write(fd, "whole", 5), 5);
      if (name == "OLD.TXT") {
        EXPECT_EQ(bytes("OLD.TXT"), "old");
        // Nothing new is to be seen but, without unnamed files, the
        // hidden name.
        EXPECT_EQ(names().size(), unnamed ? 1U : 2U);
      }
      // An unnamed file is named while open, a hidden one once closed.
      if (unnamed) {
        EXPECT_EQ(file.give_name(fd), 0);
        ::close(fd);
      } else {
        ::close(fd);
        EXPECT_EQ(file.give_name(-1), 0);
      }
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
    EXPECT_EQ(bytes("OLD.TXT"), "whole");
    EXPECT_EQ(bytes("NEW.TXT"), "whole");
  }
}

TEST_F(ReplacementFileTest, NotNamedLeavesNothing) {
  for (const bool unnamed : {true, false}) {
    {
      ReplacementFile file;
      const int fd = file.open(dir_.string(), "A.TXT", unnamed);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    EXPECT_TRUE(names().empty()) << unnamed;
  }
}

// A program ended by a signal while it writes: the unnamed file goes with
// the program (also on SIGKILL); the hidden one is removed by the handlers
// of the terminating signals, and the signal still ends the program.
TEST_F(ReplacementFileTest, AProgramEndedBySignalLeavesNothing) {
  const struct {
    bool unnamed;
    int signal;
  } cases[] = {
      {true, SIGTERM}, {true, SIGKILL}, {false, SIGTERM},
      {false, SIGINT}, {false, SIGHUP}, {false, SIGQUIT},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / "A.TXT") << "old";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ReplacementFile file;
      const int fd = file.open(dir_.string(), "A.TXT", c.unnamed);
      if (fd < 0 || ::write(fd, "part", 4) != 4) {
        std::_Exit(2);
      }
      ::raise(c.signal);
      std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "signal " << c.signal << ", status " << status;
    EXPECT_EQ(names(), std::vector<std::string>{"A.TXT"}) << c.signal;
    EXPECT_EQ(bytes("A.TXT"), "old");
  }
}

}  // namespace
}  // namespace host
