// The fault plan of the in-memory host: faults planned and looked up.
#include "host/memory/memory_faults.h"

#include "dos/dos_names.h"

namespace host {

void FaultPlan::fail(Call call, Fault fault, std::string_view path) {
  planned_.push_back(Planned{
      call, fault, path.empty() ? "" : dos::upper_ascii(path), std::nullopt});
}

void FaultPlan::fail_open(OpenMode mode, Fault fault, std::string_view path) {
  planned_.push_back(Planned{Call::kOpen, fault,
                             path.empty() ? "" : dos::upper_ascii(path), mode});
}

std::optional<Fault> FaultPlan::injected(Call call, const std::string& path,
                                         std::optional<OpenMode> mode) const {
  for (const Planned& f : planned_) {
    if (f.call == call && (f.path.empty() || f.path == path) &&
        (!f.mode || f.mode == mode)) {
      return f.fault;
    }
  }
  return std::nullopt;
}

Result<std::string> FaultPlan::for_call(Call call, Result<std::string> resolved,
                                        std::optional<OpenMode> mode) const {
  if (resolved.ok()) {
    if (auto f = injected(call, resolved.value, mode)) {
      resolved.fault = *f;
    }
  }
  return resolved;
}

}  // namespace host
