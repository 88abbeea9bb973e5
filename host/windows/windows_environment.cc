// The process's environment read with the wide calls, and the interpreter's
// block with COPY's switches set.
#include "host/windows/windows_environment.h"

#include <windows.h>

#include <string_view>
#include <utility>

#include "host/windows/windows_paths.h"

namespace host {

namespace {

constexpr std::wstring_view kCopySwitches = L"COPYCMD=/Y";

}  // namespace

std::vector<std::wstring> wide_environment() {
  std::vector<std::wstring> out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) {
    return out;
  }
  for (const wchar_t* p = block; *p != L'\0';) {
    std::wstring entry(p);
    p += entry.size() + 1;
    out.push_back(std::move(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return out;
}

std::wstring child_environment() {
  std::vector<std::wstring> entries = wide_environment();
  std::erase_if(entries, [](const std::wstring& e) {
    constexpr std::wstring_view kName = L"COPYCMD=";
    return e.size() >= kName.size() &&
           same_wide(std::wstring_view(e).substr(0, kName.size()), kName);
  });
  entries.emplace_back(kCopySwitches);
  std::wstring block;
  for (const std::wstring& e : entries) {
    block += e;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

std::optional<std::wstring> variable(const wchar_t* name) {
  std::wstring value = wide_result([name](wchar_t* buf, DWORD size) {
    return ::GetEnvironmentVariableW(name, buf, size);
  });
  if (value.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace host
