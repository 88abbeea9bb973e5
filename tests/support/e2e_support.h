// Running the built programs for end-to-end tests: a scratch directory that
// removes itself, a run of a program with arguments, environment and
// standard input, capturing standard output and the exit status, and the
// small file and shell helpers the tests share.
#ifndef TESTS_E2E_SUPPORT_H_
#define TESTS_E2E_SUPPORT_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The folder of the built programs.
std::filesystem::path bin_dir();
// The folder of the Windows build's programs when the environment variable
// E2E_WINE names it; empty otherwise.
std::filesystem::path wine_dir();
// True when E2E_WINE is set: the suite runs against the Windows build.
bool on_wine();
// A built program by name ("rowpick"): on Wine, the script run/NAME in
// that folder, which runs NAME.exe under Wine through tail_launch.exe with
// the command tail and the directory a Linux build would get.
std::string program(const std::string& name);
// The program of the Linux build; the .exe of the Windows build; the script
// that runs that .exe as the Linux program would run.
std::string linux_program(const std::string& name);
std::string windows_program(const std::string& name);
std::string wine_runner(const std::string& name);
// What a program leaves in the file DAYDIR_CWD_FILE names when it ends in
// `dir`: the host path and a line feed; on Wine the Windows path (C:\tmp is
// /tmp there) and CR LF.
std::string cwd_file_text(const std::filesystem::path& dir);
// The name TXTSWAP's copy has on disk: the Linux build's interpreter makes
// it under its DOS name, cmd.exe under the name as the command writes it.
std::string copy_name();

// A fresh directory under the system's temporary folder, removed (with
// everything in it) when the object goes.
class Scratch {
 public:
  Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes a file (binary, exact bytes) relative to the directory.
  void write(const std::string& name, const std::string& bytes) const;
  [[nodiscard]] std::string read(const std::string& name) const;
  [[nodiscard]] bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct Run {
  std::string out;  // standard output, exact bytes
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
  std::filesystem::path cwd;
  // Variables set (or, with no value, removed) on top of this process's
  // environment.
  std::map<std::string, std::optional<std::string>> env;
  // Standard input; when absent it is /dev/null.
  std::optional<std::string> input;
  // A wrapper in front of the program, such as {"faketime", "..."}.
  std::vector<std::string> prefix;
};

// Runs a program. When the environment variable E2E_WRAPPER holds words
// (a memory checker such as "valgrind --error-exitcode=99 ..."), they go in
// front of every built program, after the options' prefix, and a run whose
// status is the wrapper's --error-exitcode or whose standard error holds
// the checker's report ("==pid== ...", also from a started program) fails
// the current test.
Run run(const std::string& exe, const std::vector<std::string>& args,
        const RunOptions& options);

// True when E2E_WRAPPER is set: tests bound to timing or that start the
// programs themselves skip.
bool wrapped();

// Where a test that needs the superuser (to mount a file system) goes on.
enum class AsRoot {
  kHere,         // the run is root, or this is the namespace: go on here
  kRanThere,     // it ran as root of a user namespace; its outcome is here
  kUnavailable,  // not root, and no user namespace is allowed: skip
};
// When the run is not root, runs the current test again in a new process
// as root of a user namespace of its own (with a mount namespace), where it
// may mount file systems; a failure there fails the test here.
AsRoot as_namespace_root();

// At the start of a test that needs the superuser: as root it goes on;
// otherwise it runs as root of a user namespace, and where the system
// allows none it skips with "need root: WHAT".
#define E2E_RUN_AS_ROOT(what)                  \
  switch (::e2e::as_namespace_root()) {        \
    case ::e2e::AsRoot::kUnavailable:          \
      GTEST_SKIP() << "need root: " << (what); \
    case ::e2e::AsRoot::kRanThere:             \
      return;                                  \
    case ::e2e::AsRoot::kHere:                 \
      break;                                   \
  }

// Installs the build under a staging folder (as DESTDIR) with the prefix
// /usr/local, and returns where that prefix lies. The component is named,
// so that the list of installed files it writes in the build folder
// (install_manifest_Unspecified.txt) leaves the one of `make install`
// alone. A failed install fails the current test.
std::filesystem::path install_into(const std::filesystem::path& stage);

// A built program started in the background in cwd, standard input and
// output on the null device and COMSPEC unset (so the stand-in interpreter
// beside it copies); killed with SIGKILL when the object goes.
class Background {
 public:
  Background(const std::filesystem::path& cwd, const std::string& name,
             const std::vector<std::string>& args);
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background();
  [[nodiscard]] bool started() const { return pid_ > 0; }
  // True while the program has not ended.
  bool running();
  void kill(int signal) const;
  // Waits for the program to end.
  void wait();

 private:
  int pid_ = -1;
};

// Quick form: run a built program by name in a directory.
Run run_in(const Scratch& dir, const std::string& name,
           const std::vector<std::string>& args);

// A file's exact bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes a file with exact bytes, replacing what was there.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The lines of a DOS text, each CR LF taken off (a last line without one
// as it stands).
std::vector<std::string> text_lines(const std::string& bytes);
// The names of the entries of a directory, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir);

// Runs a shell command; true when it succeeded.
bool shell(const std::string& command);
// What a shell command prints on standard output.
std::string output_of(const std::string& command);
// A word quoted for the shell, single quotes and all.
std::string quoted(const std::string& s);

// The words that start a program (and all it starts) under a clock frozen
// at `when`, a local time such as "2026-03-04 10:11:12": `env` with the
// clock library preloaded and its setting. The library's own wrapper keeps
// a named semaphore per process id, and one left behind by a wrapper that
// was killed makes every later wrapper with that id fail before the
// program runs; many runs at once meet such an id often.
std::vector<std::string> frozen_clock(const std::string& when);

// The words as a null-ended array of C strings for exec and spawn; the
// pointers point into `words`, which must outlive the array.
std::vector<char*> c_strings(std::vector<std::string>& words);

}  // namespace e2e

#endif  // TESTS_E2E_SUPPORT_H_
