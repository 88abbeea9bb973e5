// The host contract on the Windows host: each case gets a fresh scratch
// directory below the temporary directory as the current directory, and the
// former current directory back afterwards. Names are the file system's own
// (no 8.3 name is derived from a long one), so the name suite is not joined;
// no small or write-protected disk can be made by a program, so neither is
// the medium suite.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/contract/host_contract.h"
#include "host/windows/windows_host.h"

namespace host {

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HostDerivedNameContract);

namespace {

namespace fs = std::filesystem;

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

  bool small_disk(const std::string& /*name*/, std::size_t /*bytes*/) override {
    return false;
  }
  bool few_entries(const std::string& /*name*/,
                   std::size_t /*entries*/) override {
    return false;
  }
  bool write_protected(const std::string& /*name*/, const std::string& /*file*/,
                       const std::string& /*bytes*/) override {
    return false;
  }
  [[nodiscard]] std::string why_not() const override {
    return "a small or write-protected disk cannot be made by a program";
  }

 private:
  [[nodiscard]] fs::path path(const std::string& name) const {
    return name.empty() ? dir_ : dir_ / name;
  }

  fs::path old_cwd_;
  fs::path dir_;
  std::unique_ptr<Host> host_;
};

std::unique_ptr<ContractWorld> make_windows_world() {
  return std::make_unique<WindowsWorld>();
}

constexpr HostFactory kWindows{"WindowsHost", make_windows_world};

INSTANTIATE_TEST_SUITE_P(Windows, HostContract, ::testing::Values(kWindows),
                         host_factory_name);

}  // namespace
}  // namespace host
