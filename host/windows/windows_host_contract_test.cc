// The host contract on the Windows host: each case gets a fresh scratch
// directory below the temporary directory as the current directory, and the
// former current directory back afterwards. Names are the file system's own
// (no 8.3 name is derived from a long one), so the name suite is not joined.
// The faults of a medium come from a small tmpfs mounted in the scratch
// directory, which a program can have made only under Wine, whose programs
// may start Linux programs (and only as the superuser); a write-protected
// disk cannot be had so.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "host/contract/host_contract.h"
#include "host/windows/windows_host.h"

namespace host {

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HostDerivedNameContract);

namespace {

namespace fs = std::filesystem;

// The Linux name of a Windows path under Wine; nothing elsewhere.
std::optional<std::string> linux_name(const fs::path& path) {
  using UnixFileName = char* (*)(const wchar_t*);
  FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                                   "wine_get_unix_file_name");
  if (found == nullptr) {
    return std::nullopt;
  }
  // Through a function of no type, as a function found by name must be.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto call = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void (*)()>(found));  // NOLINT

  char* name = call(path.c_str());
  if (name == nullptr) {
    return std::nullopt;
  }
  std::string out(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

// Runs a command of the Linux shell under Wine; true when it succeeded. The
// process of a Linux program cannot be waited for from Windows: the shell
// writes the command's status to a file beside `scratch`, which is waited
// for (ten seconds at most).
bool linux_command(const fs::path& scratch, const std::string& command) {
  const fs::path status = scratch.string() + ".status";
  const auto status_name = linux_name(status);
  if (!status_name) {
    return false;
  }
  std::error_code ignored;
  fs::remove(status, ignored);
  std::wstring line =
      L"/bin/sh -c \"" +
      fs::path(command + "; echo $? >'" + *status_name + "'").wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                       nullptr, nullptr, &startup, &child) == 0) {
    return false;
  }
  // A Linux program started by Wine has no process or thread handles of
  // this process's own: what comes back in their place is not closed, as
  // closing it would close whatever handle bears that number (the test
  // framework's own, which then ends the tests without a word).
  for (int waited = 0; waited < 1000; ++waited) {
    std::ifstream in(status);
    int code = -1;
    if (in >> code) {
      fs::remove(status, ignored);
      return code == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class WindowsWorld final : public ContractWorld {
 public:
  WindowsWorld() : old_cwd_(fs::current_path()) {
    const fs::path temp = fs::temp_directory_path();
    for (unsigned n = ::GetCurrentProcessId() & 0xFFFFU;; ++n) {
      dir_ = temp / ("HC" + std::to_string(n % 100000U));
      if (fs::create_directory(dir_)) {
        break;
      }
    }
    fs::current_path(dir_);
    host_ = make_windows_host();
  }
  WindowsWorld(const WindowsWorld&) = delete;
  WindowsWorld& operator=(const WindowsWorld&) = delete;
  ~WindowsWorld() override {
    host_.reset();
    fs::current_path(old_cwd_);
    // Taken away as they were made, by the shell; a failure to (no memory
    // for the command) leaves a mount behind rather than end the tests.
    try {
      for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        linux_command(dir_, "umount -l '" + *it + "'");
      }
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch)
    }
    // Read-only files are made writable again, so that they can go.
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
      ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  Host& host() override { return *host_; }
  void plant_file(const std::string& name, const std::string& bytes) override {
    const fs::path p = path(name);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void plant_directory(const std::string& name) override {
    fs::create_directories(path(name));
  }
  void make_read_only(const std::string& name) override {
    ::SetFileAttributesW(path(name).c_str(), FILE_ATTRIBUTE_READONLY);
  }
  std::optional<std::string> bytes_of(const std::string& name) override {
    const fs::path p = path(name);
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(p, ec))) {
      return std::nullopt;
    }
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool directory_exists(const std::string& name) override {
    std::error_code ec;
    return fs::is_directory(fs::status(path(name), ec));
  }
  std::vector<std::string> names_in(const std::string& dir) override {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path(dir))) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  bool small_disk(const std::string& name, std::size_t bytes) override {
    return mount_tmpfs(name, "size=" + std::to_string(bytes));
  }
  bool few_entries(const std::string& name, std::size_t entries) override {
    // The root of the tmpfs takes one of its entries.
    return mount_tmpfs(name,
                       "size=1m,nr_inodes=" + std::to_string(entries + 1));
  }
  // Under Wine a read-only mount refuses a change as access denied, never as
  // a write-protected medium, and reports a deletion there as done: the
  // Windows host's answer to a write-protected disk is checked where its
  // refusals are translated instead.
  bool write_protected(const std::string& /*name*/, const std::string& /*file*/,
                       const std::string& /*bytes*/) override {
    why_not_ = "no write-protected disk can be made under Wine";
    return false;
  }
  [[nodiscard]] std::string why_not() const override { return why_not_; }

 private:
  [[nodiscard]] fs::path path(const std::string& name) const {
    return name.empty() ? dir_ : dir_ / name;
  }
  bool mount_tmpfs(const std::string& name, const std::string& options) {
    plant_directory(name);
    const auto at = linux_name(path(name));
    if (!at || !linux_command(dir_, "mount -t tmpfs -o " + options +
                                        " tmpfs '" + *at + "'")) {
      why_not_ = "need Wine as root: a small tmpfs in the scratch directory";
      return false;
    }
    mounts_.push_back(*at);
    return true;
  }

  fs::path old_cwd_;
  fs::path dir_;
  // The Linux names of the tmpfs mounted in the scratch directory.
  std::vector<std::string> mounts_;
  std::string why_not_;
  std::unique_ptr<Host> host_;
};

std::unique_ptr<ContractWorld> make_windows_world() {
  return std::make_unique<WindowsWorld>();
}

constexpr HostFactory kWindows{"WindowsHost", make_windows_world};

INSTANTIATE_TEST_SUITE_P(Windows, HostContract, ::testing::Values(kWindows),
                         host_factory_name);
INSTANTIATE_TEST_SUITE_P(Windows, HostMediumContract,
                         ::testing::Values(kWindows), host_factory_name);

}  // namespace
}  // namespace host
