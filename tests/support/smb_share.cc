// The SMB share for end-to-end tests, driven through
// tests/support/smb_share.sh.
#include "tests/support/smb_share.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "tests/support/e2e_support.h"

extern char** environ;  // NOLINT

namespace e2e {

namespace fs = std::filesystem;

namespace {

constexpr auto kSetUpTime = std::chrono::seconds(60);
constexpr auto kTakeDownTime = std::chrono::seconds(30);

// Reads lines from `fd` until "ready", the end or the deadline; the lines
// before "ready", or nothing when it never came.
std::vector<std::string> lines_until_ready(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kSetUpTime;
  std::string text;
  std::vector<std::string> lines;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return {};
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    std::array<char, 512> buf{};
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) {
      return {};
    }
    text.append(buf.data(), static_cast<size_t>(n));
    for (size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n')) {
      std::string line = text.substr(0, end);
      text.erase(0, end + 1);
      if (line == "ready") {
        return lines;
      }
      lines.push_back(std::move(line));
    }
  }
}

// Waits for a process for at most `limit`; then kills it and reaps it.
void wait_bounded(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the SMB share was not taken down in time";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool smb_share_available() { return ::geteuid() == 0; }

SmbShare::SmbShare(const fs::path& server_dir, const fs::path& mounts_dir,
                   int clients, const std::string& mount_options)
    : server_(server_dir), errors_(mounts_dir / "smb_share.err") {
  fs::create_directories(mounts_dir);
  std::vector<std::string> words = {
      "bash", std::string(SOURCE_DIR) + "/tests/support/smb_share.sh", "serve",
      server_dir.string()};
  for (int i = 1; i <= clients; ++i) {
    words.push_back((mounts_dir / ("client-" + std::to_string(i))).string());
  }
  std::vector<char*> argv = c_strings(words);
  std::vector<std::string> env_words;
  for (char** e = environ; *e != nullptr; ++e) {
    env_words.emplace_back(*e);
  }
  if (!mount_options.empty()) {
    env_words.push_back("SMB_SHARE_MOUNT_OPTIONS=" + mount_options);
  }
  std::vector<char*> env = c_strings(env_words);
  std::array<int, 2> in{};
  std::array<int, 2> out{};
  if (::pipe2(in.data(), O_CLOEXEC) != 0 ||
      ::pipe2(out.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, errors_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc =
      ::posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  to_script_ = in[1];
  if (rc != 0) {
    pid_ = -1;
    ::close(out[0]);
    ADD_FAILURE() << "cannot start tests/support/smb_share.sh";
    return;
  }
  const std::vector<std::string> lines = lines_until_ready(out[0]);
  ::close(out[0]);
  if (lines.size() != static_cast<size_t>(clients)) {
    ADD_FAILURE() << "no SMB share:\n" << read_file(errors_);
    return;
  }
  for (const std::string& line : lines) {
    shares_.emplace_back(line);
  }
}

SmbShare::~SmbShare() {
  if (to_script_ >= 0) {
    ::close(to_script_);
  }
  if (pid_ > 0) {
    wait_bounded(pid_, kTakeDownTime);
  }
}

const fs::path& SmbShare::share(int client) const {
  return shares_.at(static_cast<size_t>(client));
}

}  // namespace e2e
