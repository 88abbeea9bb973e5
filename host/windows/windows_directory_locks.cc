// Turns on Windows: a lock folder made with CreateDirectory (one step at the
// server on SMB as on a local disk), holding a file that names its holder,
// shared for reading only, so that no other program deletes it while it is
// held, and deleted by the system when its handle closes, also when the
// program is killed. A lock folder left without that file is judged by the
// common rule, as unchanged.
#include "host/windows/windows_directory_locks.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "host/lock_wait.h"
#include "host/windows/windows_lock_removal.h"
#include "host/windows/windows_paths.h"

namespace host {

namespace {

constexpr DWORD kContentLimit = 256;

constexpr std::wstring_view kHolderFile = L"\\HOLDER";

// The folder in a lock folder that marks it as being removed by a run.
constexpr std::wstring_view kBreakMark = L"\\BREAK";

// Removes a lock folder, its holder file and its break mark.
void remove_lock(const std::wstring& folder) {
  const std::wstring holder = folder + std::wstring(kHolderFile);
  const std::wstring mark = folder + std::wstring(kBreakMark);
  remove_in_time(holder, [&] { return ::DeleteFileW(holder.c_str()); });
  ::RemoveDirectoryW(mark.c_str());
  remove_in_time(folder, [&] { return ::RemoveDirectoryW(folder.c_str()); });
}

struct HeldLock {
  int turn = 0;
  std::wstring path;  // the lock folder
  HANDLE file = INVALID_HANDLE_VALUE;

  void give_back() const {
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);  // deletes it
    }
    remove_lock(path);
  }
};

// A holder file that could not be made new because its folder is gone or
// being deleted, or another run's holder file stands there.
bool not_this_runs(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
         error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

void write_at_start(HANDLE file, std::string_view content) {
  OVERLAPPED at{};
  DWORD done = 0;
  (void)::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                    &done, &at);
}

std::string computer_name() {
  std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
  auto size = static_cast<DWORD>(name.size());
  if (::GetComputerNameA(name.data(), &size) == 0) {
    return "-";
  }
  std::string out(name.data(), size);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

}  // namespace

struct WindowsDirectoryLocks::State {
  std::string holder;
  std::uint64_t renewals = 0;
  std::int64_t renewed_at = 0;
  int next_turn = 1;
  std::vector<HeldLock> held;

  void release(int turn) {
    release_turn(held, turn, [](const HeldLock& /*lock*/) {});
  }
};

namespace {

class WindowsLockFiles final : public LockFiles {
 public:
  WindowsLockFiles(WindowsDirectoryLocks::State& state,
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
    const std::wstring& folder = paths_[i];
    if (create_folder(folder)) {
      // The holder file is made new: a folder that went again at once (the
      // run that gave it back removing what it still sees there), or that
      // another run made anew and holds by now, is not this run's lock.
      const std::wstring holder = folder + std::wstring(kHolderFile);
      HANDLE file = ::CreateFileW(
          holder.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
          FILE_SHARE_READ, nullptr, CREATE_NEW,
          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (file == INVALID_HANDLE_VALUE && not_this_runs(::GetLastError())) {
        return Made::kTaken;
      }
      if (file != INVALID_HANDLE_VALUE) {
        write_at_start(file, content);
      }
      state_.held.push_back(HeldLock{turn_, folder, file});
      return Made::kMade;
    }
    const DWORD error = ::GetLastError();
    // No lock can be made in this directory, by this run or any other:
    // refused where nothing stands, a disk that is write-protected or full,
    // a directory that is not there. Anything else (there already, being
    // removed, a network disk failing for a moment) is tried again.
    const bool no_room =
        error == ERROR_WRITE_PROTECT || error == ERROR_DISK_FULL ||
        error == ERROR_HANDLE_DISK_FULL || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
    if (no_room || (error == ERROR_ACCESS_DENIED && nothing_at(folder))) {
      return Made::kNone;
    }
    return Made::kTaken;
  }

  // Makes the lock folder. A folder that its holder has just removed, while
  // a handle in it is still being closed, refuses to be made again as access
  // denied although nothing stands there any more: that moment passes, and
  // is waited out, so that it is never taken for a directory where no lock
  // can be made (and the run goes on without its turn).
  static bool create_folder(const std::wstring& folder) {
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 5;
    for (int attempt = 0;; ++attempt) {
      if (::CreateDirectoryW(folder.c_str(), nullptr) != 0) {
        return true;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_ACCESS_DENIED || attempt + 1 == kTries ||
          !nothing_at(folder)) {
        ::SetLastError(error);
        return false;
      }
      ::Sleep(kPauseMs);
    }
  }

  std::optional<std::string> read(std::size_t i) override {
    const std::wstring holder = paths_[i] + std::wstring(kHolderFile);
    const OwnedHandle file(::CreateFileW(holder.c_str(), GENERIC_READ,
                                         kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return std::string("?");  // there, but not to be read: judged by age
      }
      if (::GetFileAttributesW(paths_[i].c_str()) == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
      }
      return std::string();  // a lock folder without its holder's file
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
        it->give_back();
        state_.held.erase(it);
        return;
      }
    }
    remove_lock(paths_[i]);  // a stale one
  }

  bool begin_break(std::size_t i) override {
    return ::CreateDirectoryW((paths_[i] + std::wstring(kBreakMark)).c_str(),
                              nullptr) != 0;
  }

  void end_break(std::size_t i) override {
    ::RemoveDirectoryW((paths_[i] + std::wstring(kBreakMark)).c_str());
  }

  // The processes of another machine cannot be asked after: a lock is
  // judged by whether it changes.
  bool holder_ended(std::string_view /*content*/) override { return false; }

  std::int64_t now() override {
    return static_cast<std::int64_t>(::GetTickCount64());
  }
  std::int64_t pause(std::int64_t milliseconds) override {
    ::Sleep(static_cast<DWORD>(milliseconds));
    return milliseconds;
  }

 private:
  WindowsDirectoryLocks::State& state_;
  std::vector<std::wstring> paths_;
  int turn_;
};

}  // namespace

WindowsDirectoryLocks::WindowsDirectoryLocks()
    : state_(std::make_shared<State>()) {
  state_->holder = "W " + computer_name() + " " +
                   std::to_string(::GetCurrentProcessId()) + " " +
                   std::to_string(::GetTickCount64());
}

WindowsDirectoryLocks::~WindowsDirectoryLocks() { release_all(); }

Result<std::unique_ptr<DirectoryLock>> WindowsDirectoryLocks::take(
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
  return {std::make_unique<TakenTurn<State>>(state_, turn), {}};
}

void WindowsDirectoryLocks::renew() {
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
    if (lock.file != INVALID_HANDLE_VALUE) {
      write_at_start(lock.file, content);
    }
  }
}

bool WindowsDirectoryLocks::holding() const { return !state_->held.empty(); }

void WindowsDirectoryLocks::release_all() { state_->release(0); }

}  // namespace host
