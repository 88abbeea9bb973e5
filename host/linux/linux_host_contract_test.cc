// The host contract on the real host: each case gets a fresh scratch
// directory below the temporary directory as the current directory, and
// the former current directory back afterwards. The faults of a medium come
// from a small tmpfs mounted in the scratch directory (superuser only).
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/contract/host_contract.h"
#include "host/linux/linux_host.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class LinuxWorld final : public ContractWorld {
 public:
  LinuxWorld() : old_cwd_(fs::current_path()) {
    std::string templ = (fs::temp_directory_path() / "hcXXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
      throw fs::filesystem_error(
          "mkdtemp", std::error_code(errno, std::generic_category()));
    }
    dir_ = templ;
    fs::current_path(dir_);
    std::string name = "contract";
    std::array<char*, 2> argv{name.data(), nullptr};
    host_ = make_linux_host(1, argv.data());
  }
  LinuxWorld(const LinuxWorld&) = delete;
  LinuxWorld& operator=(const LinuxWorld&) = delete;
  ~LinuxWorld() override {
    host_.reset();
    for (const std::string& name : variables_) {
      ::unsetenv(name.c_str());
    }
    fs::current_path(old_cwd_);
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
      ::umount2(it->c_str(), MNT_DETACH);
    }
    std::error_code ignored;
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
    fs::permissions(path(name), fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read);
  }
  std::optional<std::string> bytes_of(const std::string& name) override {
    const fs::path p = path(name);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) {
      return std::nullopt;
    }
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool directory_exists(const std::string& name) override {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path(name), ec));
  }
  std::vector<std::string> names_in(const std::string& dir) override {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path(dir))) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  bool plant_variable(const std::string& name,
                      const std::string& value) override {
    variables_.push_back(name);
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
  }

  bool small_disk(const std::string& name, std::size_t bytes) override {
    return mount_tmpfs(name, "size=" + std::to_string(bytes));
  }
  bool few_entries(const std::string& name, std::size_t entries) override {
    // The root of the tmpfs takes one of its entries.
    return mount_tmpfs(name,
                       "size=1m,nr_inodes=" + std::to_string(entries + 1));
  }
  bool write_protected(const std::string& name, const std::string& file,
                       const std::string& bytes) override {
    if (!mount_tmpfs(name, "size=1m")) {
      return false;
    }
    plant_file(name + "\\" + file, bytes);
    // Source and type are not used by a remount; named all the same, so that
    // a memory checker does not take a missing one for a fault.
    return ::mount("tmpfs", path(name).c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   nullptr) == 0;
  }
  [[nodiscard]] std::string why_not() const override {
    return "need root: a small tmpfs mounted in the scratch directory";
  }

 private:
  [[nodiscard]] fs::path path(const std::string& name) const {
    std::string host_name = name;
    std::replace(host_name.begin(), host_name.end(), '\\', '/');
    return host_name.empty() ? dir_ : dir_ / host_name;
  }
  bool mount_tmpfs(const std::string& name, const std::string& options) {
    if (::geteuid() != 0) {
      return false;
    }
    plant_directory(name);
    const std::string at = path(name).string();
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return false;
    }
    mounts_.push_back(at);
    return true;
  }

  fs::path old_cwd_;
  fs::path dir_;
  std::vector<std::string> mounts_;
  std::vector<std::string> variables_;
  std::unique_ptr<Host> host_;
};

std::unique_ptr<ContractWorld> make_linux_world() {
  return std::make_unique<LinuxWorld>();
}

constexpr HostFactory kLinux{"LinuxHost", make_linux_world};

INSTANTIATE_TEST_SUITE_P(Linux, HostContract, ::testing::Values(kLinux),
                         host_factory_name);
INSTANTIATE_TEST_SUITE_P(Linux, HostDerivedNameContract,
                         ::testing::Values(kLinux), host_factory_name);
INSTANTIATE_TEST_SUITE_P(Linux, HostMediumContract, ::testing::Values(kLinux),
                         host_factory_name);

}  // namespace
}  // namespace host
