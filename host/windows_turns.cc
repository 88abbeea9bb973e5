// Lock files on Windows: made with CREATE_NEW (atomic at the server on SMB
// as on a local disk), shared for reading only, so that no other program
// deletes one while it is held, and deleted by the system when the last
// handle closes, also when the program is killed.
#include "host/windows_turns.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "host/turn_wait.h"
#include "host/windows_paths.h"

namespace host {

namespace {

constexpr DWORD kContentLimit = 256;

struct HeldLock {
  int turn = 0;
  std::wstring path;
  HANDLE file = INVALID_HANDLE_VALUE;
};

void write_at_start(HANDLE file, std::string_view content) {
  OVERLAPPED at{};
  DWORD done = 0;
  (void)::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                    &done, &at);
}

std::string computer_name() {
  std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
  DWORD size = name.size();
  if (::GetComputerNameA(name.data(), &size) == 0) {
    return "-";
  }
  std::string out(name.data(), size);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

}  // namespace

struct WindowsTurns::State {
  std::string holder;
  std::uint64_t renewals = 0;
  std::int64_t renewed_at = 0;
  int next_turn = 1;
  std::vector<HeldLock> held;

  void release(int turn) {
    for (auto it = held.begin(); it != held.end();) {
      if (turn != 0 && it->turn != turn) {
        ++it;
        continue;
      }
      ::CloseHandle(it->file);  // deletes it
      it = held.erase(it);
    }
  }
};

namespace {

class WindowsTurn final : public Turn {
 public:
  WindowsTurn(std::shared_ptr<WindowsTurns::State> state, int turn)
      : state_(std::move(state)), turn_(turn) {}
  WindowsTurn(const WindowsTurn&) = delete;
  WindowsTurn& operator=(const WindowsTurn&) = delete;
  ~WindowsTurn() override { state_->release(turn_); }

 private:
  std::shared_ptr<WindowsTurns::State> state_;
  int turn_;
};

class WindowsLockFiles final : public LockFiles {
 public:
  WindowsLockFiles(WindowsTurns::State& state,
                   const std::vector<std::wstring>& dirs,
                   std::wstring_view lock_name, int turn)
      : state_(state), turn_(turn) {
    for (const std::wstring& dir : dirs) {
      std::wstring path = dir;
      if (!path.empty() && !is_wide_separator(path.back())) {
        path.push_back(L'\\');
      }
      path += lock_name;
      paths_.push_back(std::move(path));
    }
  }

  [[nodiscard]] std::size_t count() const override { return paths_.size(); }

  Made make(std::size_t i, std::string_view content) override {
    HANDLE file = ::CreateFileW(
        paths_[i].c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      write_at_start(file, content);
      state_.held.push_back(HeldLock{turn_, paths_[i], file});
      return Made::kMade;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        error == ERROR_SHARING_VIOLATION) {
      return Made::kTaken;
    }
    // A lock file being deleted as its holder closes it is refused as
    // access denied too: it is still there, so it is taken.
    if (error == ERROR_ACCESS_DENIED &&
        ::GetFileAttributesW(paths_[i].c_str()) != INVALID_FILE_ATTRIBUTES) {
      return Made::kTaken;
    }
    return Made::kNone;
  }

  std::optional<std::string> read(std::size_t i) override {
    const OwnedHandle file(::CreateFileW(paths_[i].c_str(), GENERIC_READ,
                                         kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string("?");  // there, but not to be read: judged by age
    }
    std::array<char, kContentLimit> buf{};
    DWORD n = 0;
    if (::ReadFile(file.get(), buf.data(), kContentLimit, &n, nullptr) == 0) {
      n = 0;
    }
    return std::string(buf.data(), n);
  }

  void remove(std::size_t i) override {
    for (auto it = state_.held.begin(); it != state_.held.end(); ++it) {
      if (it->turn == turn_ && it->path == paths_[i]) {
        ::CloseHandle(it->file);
        state_.held.erase(it);
        return;
      }
    }
    ::DeleteFileW(paths_[i].c_str());  // a stale one
  }

  // The processes of another machine cannot be asked after: a lock file
  // is judged by whether it changes.
  bool holder_ended(std::string_view /*content*/) override { return false; }

  std::int64_t now() override {
    return static_cast<std::int64_t>(::GetTickCount64());
  }
  void pause(std::int64_t milliseconds) override {
    ::Sleep(static_cast<DWORD>(milliseconds));
  }

 private:
  WindowsTurns::State& state_;
  std::vector<std::wstring> paths_;
  int turn_;
};

}  // namespace

WindowsTurns::WindowsTurns() : state_(std::make_shared<State>()) {
  state_->holder = "W " + computer_name() + " " +
                   std::to_string(::GetCurrentProcessId()) + " " +
                   std::to_string(::GetTickCount64());
}

WindowsTurns::~WindowsTurns() { release_all(); }

Result<std::unique_ptr<Turn>> WindowsTurns::take(
    const std::vector<std::wstring>& dirs, std::wstring_view lock_name) {
  std::vector<std::wstring> unique;
  std::vector<FileId> seen;
  for (const std::wstring& dir : dirs) {
    const auto id = id_of_path(dir);
    if (!id) {
      continue;
    }
    if (std::find(seen.begin(), seen.end(), *id) == seen.end()) {
      seen.push_back(*id);
      unique.push_back(dir);
    }
  }
  State& state = *state_;
  const int turn = state.next_turn++;
  WindowsLockFiles files(state, unique, lock_name, turn);
  std::vector<bool> held;
  if (!take_lock_files(files, lock_content(state.holder, state.renewals),
                       held)) {
    return {nullptr, Fault::Code(kLockViolation)};
  }
  state.renewed_at = static_cast<std::int64_t>(::GetTickCount64());
  return {std::make_unique<WindowsTurn>(state_, turn), {}};
}

void WindowsTurns::renew() {
  State& state = *state_;
  if (state.held.empty()) {
    return;
  }
  const auto now = static_cast<std::int64_t>(::GetTickCount64());
  if (now - state.renewed_at < kRenewMilliseconds) {
    return;
  }
  state.renewed_at = now;
  const std::string content = lock_content(state.holder, ++state.renewals);
  for (const HeldLock& lock : state.held) {
    write_at_start(lock.file, content);
  }
}

bool WindowsTurns::holding() const { return !state_->held.empty(); }

void WindowsTurns::release_all() { state_->release(0); }

}  // namespace host
