// Running the built programs in scratch directories for end-to-end tests.
#include "tests/support/e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;  // NOLINT

namespace e2e {

namespace fs = std::filesystem;

fs::path bin_dir() { return fs::path(BIN_DIR); }

fs::path wine_dir() {
  const char* value = std::getenv("E2E_WINE");  // NOLINT(concurrency-mt-unsafe)
  return value == nullptr || *value == '\0' ? fs::path() : fs::absolute(value);
}

bool on_wine() { return !wine_dir().empty(); }

std::string linux_program(const std::string& name) {
  return (bin_dir() / name).string();
}

std::string windows_program(const std::string& name) {
  return (wine_dir() / (name + ".exe")).string();
}

std::string wine_runner(const std::string& name) {
  return (wine_dir() / "run" / name).string();
}

std::string cwd_file_text(const fs::path& dir) {
  const std::string path = fs::weakly_canonical(dir).string();
  if (!on_wine()) {
    return path + "\n";
  }
  std::string windows = "C:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows + "\r\n";
}

std::string copy_name() { return on_wine() ? "~txtswap.tmp" : "~TXTSWAP.TMP"; }

std::string program(const std::string& name) {
  return on_wine() ? wine_runner(name) : linux_program(name);
}

Scratch::Scratch() {
  std::string tmpl = (fs::temp_directory_path() / "e2e.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = tmpl;
}

Scratch::~Scratch() {
  std::error_code ec;
  // Make everything removable again, also what a test made read-only.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ec);
    }
  }
  fs::remove_all(path_, ec);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
  write_file(path_ / name, bytes);
}

std::string Scratch::read(const std::string& name) const {
  return read_file(path_ / name);
}

bool Scratch::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path_ / name, ec));
}

namespace {

std::vector<std::string> make_env(const RunOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) {
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& [k, v] : options.env) {
    if (v) {
      vars[k] = *v;
    } else {
      vars.erase(k);
    }
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [k, v] : vars) {
    out.push_back(k + "=" + v);
  }
  return out;
}

// The words of E2E_WRAPPER, split at blanks.
std::vector<std::string> wrapper_words() {
  std::vector<std::string> words;
  const char* value =
      std::getenv("E2E_WRAPPER");  // NOLINT(concurrency-mt-unsafe)
  std::istringstream in(value == nullptr ? "" : value);
  for (std::string w; in >> w;) {
    words.push_back(w);
  }
  return words;
}

// A built program, which the wrapper goes in front of.
bool is_built_program(const std::string& exe) {
  return exe.rfind(bin_dir().string() + "/", 0) == 0;
}

// Fails the current test when a wrapped run reports errors of its own.
void check_wrapped_run(const std::vector<std::string>& wrapper,
                       const std::string& exe, const Run& result) {
  const std::string flag = "--error-exitcode=";
  bool failed = false;
  for (const std::string& w : wrapper) {
    if (w.rfind(flag, 0) == 0 && w.size() > flag.size() &&
        result.status == std::stoi(w.substr(flag.size()))) {
      failed = true;
    }
  }
  static const std::regex kReport("(^|\n)==[0-9]+== ");
  if (failed || std::regex_search(result.err, kReport)) {
    ADD_FAILURE() << exe << " under " << wrapper.front() << " (status "
                  << result.status << "):\n"
                  << result.err;
  }
}

}  // namespace

bool wrapped() { return !wrapper_words().empty(); }

std::filesystem::path install_into(const std::filesystem::path& stage) {
  RunOptions options;
  options.env["DESTDIR"] = stage.string();
  const Run r = run("cmake",
                    {"--install", bin_dir().parent_path().string(), "--prefix",
                     "/usr/local", "--component", "Unspecified"},
                    options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return stage / "usr" / "local";
}

AsRoot as_namespace_root() {
  if (::geteuid() == 0) {
    return AsRoot::kHere;
  }
  const std::vector<std::string> unshare = {"--user", "--map-root-user",
                                            "--mount"};
  RunOptions probe;
  if (run("unshare", {unshare[0], unshare[1], "true"}, probe).status != 0) {
    return AsRoot::kUnavailable;
  }
  const ::testing::TestInfo* test =
      ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> args = unshare;
  args.insert(args.end(),
              {std::filesystem::read_symlink("/proc/self/exe").string(),
               std::string("--gtest_filter=") + test->test_suite_name() + "." +
                   test->name()});
  RunOptions options;
  // Its report would take the place of this run's.
  options.env["GTEST_OUTPUT"] = std::nullopt;
  const Run r = run("unshare", args, options);
  if (r.status != 0 ||
      r.out.find("[  PASSED  ] 1 test.") == std::string::npos) {
    ADD_FAILURE() << "as root of a user namespace (status " << r.status
                  << "):\n"
                  << r.out << r.err;
  }
  return AsRoot::kRanThere;
}

Run run(const std::string& exe, const std::vector<std::string>& args,
        const RunOptions& options) {
  std::vector<std::string> argv_s = options.prefix;
  const std::vector<std::string> wrapper =
      is_built_program(exe) ? wrapper_words() : std::vector<std::string>{};
  argv_s.insert(argv_s.end(), wrapper.begin(), wrapper.end());
  argv_s.push_back(exe);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv = c_strings(argv_s);
  std::vector<std::string> env_s = make_env(options);
  std::vector<char*> envp = c_strings(env_s);

  std::array<int, 2> in{};
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(in.data()) != 0 || ::pipe(out.data()) != 0 ||
      ::pipe(err.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&fa, fd);
  }
  if (!options.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());
  }
  // Input the program never reads fails to be written (EPIPE) rather than
  // ending this process; the program gets the default action back.
  ::signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipe_signal);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc =
      ::posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + exe);
  }
  // Feed standard input and drain both outputs without blocking on either.
  std::string input = options.input.value_or("");
  std::size_t fed = 0;
  if (input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  } else {
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  Run result;
  std::array<char, 65536> buf{};
  bool out_open = true;
  bool err_open = true;
  // On Wine a background process of Wine's own, started by this run, may
  // keep the output pipes open: once the program has ended, a second of
  // quiet ends the reading.
  int status = 0;
  bool ended = false;
  while (out_open || err_open) {
    std::array<pollfd, 3> p{};
    p[0] = {out_open ? out[0] : -1, POLLIN, 0};
    p[1] = {err_open ? err[0] : -1, POLLIN, 0};
    p[2] = {in[1], POLLOUT, 0};
    const int ready = ::poll(p.data(), p.size(), 1000);
    if (ready == 0 && on_wine()) {
      if (ended) {
        break;
      }
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if ((p[0].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(out[0], buf.data(), buf.size());
      if (n <= 0) {
        out_open = false;
      } else {
        result.out.append(buf.data(), static_cast<std::size_t>(n));
      }
    }
    if ((p[1].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(err[0], buf.data(), buf.size());
      if (n <= 0) {
        err_open = false;
      } else {
        result.err.append(buf.data(), static_cast<std::size_t>(n));
      }
    }
    if (in[1] >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in[1], input.data() + fed, input.size() - fed);
      if (n > 0) {
        fed += static_cast<std::size_t>(n);
      }
      if (n < 0 || fed == input.size()) {
        ::close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) {
    ::close(in[1]);
  }
  ::close(out[0]);
  ::close(err[0]);
  if (!ended) {
    ::waitpid(pid, &status, 0);
  }
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!wrapper.empty()) {
    check_wrapped_run(wrapper, exe, result);
  }
  return result;
}

Run run_in(const Scratch& dir, const std::string& name,
           const std::vector<std::string>& args) {
  RunOptions o;
  o.cwd = dir.path();
  return run(program(name), args, o);
}

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Background::Background(const fs::path& cwd, const std::string& name,
                       const std::vector<std::string>& args) {
  std::vector<std::string> words{program(name)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = c_strings(words);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("COMSPEC=", 0) != 0) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) ==
      0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&fa);
}

Background::~Background() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

bool Background::running() {
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
  }
  return pid_ > 0;
}

void Background::kill(int signal) const { ::kill(pid_, signal); }

void Background::wait() {
  int status = 0;
  if (pid_ > 0) {
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

bool shell(const std::string& command) {
  return std::system(command.c_str()) == 0;  // NOLINT(cert-env33-c)
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) {
      out.append(buf.data(), n);
    }
    ::pclose(p);
  }
  return out;
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

std::vector<std::string> frozen_clock(const std::string& when) {
  // $LIB is the dynamic loader's own word for the system's library folder.
  std::vector<std::string> words{
      "env", "LD_PRELOAD=/usr/$LIB/faketime/libfaketime.so.1",
      "FAKETIME=" + when};
  // On Wine, the clock's shared state is the one the run keeps: each of
  // Wine's processes would leave a state of its own behind.
  const char* shared =
      std::getenv("WINE_FAKETIME_SHARED");  // NOLINT(concurrency-mt-unsafe)
  if (on_wine() && shared != nullptr && *shared != '\0') {
    words.push_back(std::string("FAKETIME_SHARED=") + shared);
  }
  return words;
}

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> out;
  out.reserve(words.size() + 1);
  for (auto& w : words) {
    out.push_back(w.data());
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace e2e
