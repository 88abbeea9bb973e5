// The host contract on the in-memory twin: a fresh host whose current
// directory is C:\SCRATCH, with entries planted under host names as a real
// disk holds them. Its medium fills up and is write-protected on request, as
// a real disk can be made to.
#include <algorithm>
#include <utility>

#include "host/contract/host_contract.h"
#include "host/memory/memory_host.h"

namespace host {
namespace {

constexpr const char* kScratch = "C:\\SCRATCH";

class MemoryWorld final : public ContractWorld {
 public:
  MemoryWorld() { host_.set_current("SCRATCH"); }

  Host& host() override { return host_; }
  void plant_file(const std::string& name, const std::string& bytes) override {
    host_.add_host_file(path(name), bytes);
  }
  void plant_directory(const std::string& name) override {
    host_.add_host_directory(path(name));
  }
  void make_read_only(const std::string& name) override {
    host_.set_read_only(path(name));
  }
  std::optional<std::string> bytes_of(const std::string& name) override {
    return host_.host_file(path(name));
  }
  bool directory_exists(const std::string& name) override {
    return host_.has_host_directory(path(name));
  }
  std::vector<std::string> names_in(const std::string& dir) override {
    return host_.names_in(path(dir));
  }
  bool plant_variable(const std::string& name,
                      const std::string& value) override {
    std::vector<std::string> entries = host_.environment();
    entries.push_back(name + "=" + value);
    host_.set_environment(std::move(entries));
    return true;
  }
  bool small_disk(const std::string& name, std::size_t bytes) override {
    plant_directory(name);
    host_.set_disk_free(bytes);
    return true;
  }
  bool few_entries(const std::string& name, std::size_t entries) override {
    plant_directory(name);
    host_.set_entries_free(entries);
    return true;
  }
  bool write_protected(const std::string& name, const std::string& file,
                       const std::string& bytes) override {
    plant_file(name + "\\" + file, bytes);
    host_.set_write_protected(true);
    return true;
  }
  [[nodiscard]] std::string why_not() const override { return {}; }

 private:
  static std::string path(const std::string& name) {
    return name.empty() ? kScratch : std::string(kScratch) + "\\" + name;
  }

  MemoryHost host_;
};

std::unique_ptr<ContractWorld> make_memory_world() {
  return std::make_unique<MemoryWorld>();
}

constexpr HostFactory kMemory{"MemoryHost", make_memory_world};

INSTANTIATE_TEST_SUITE_P(Memory, HostContract, ::testing::Values(kMemory),
                         host_factory_name);
INSTANTIATE_TEST_SUITE_P(Memory, HostDerivedNameContract,
                         ::testing::Values(kMemory), host_factory_name);
INSTANTIATE_TEST_SUITE_P(Memory, HostMediumContract, ::testing::Values(kMemory),
                         host_factory_name);

}  // namespace
}  // namespace host
