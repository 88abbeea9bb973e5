// An SMB share for end-to-end tests: tests/support/smb_share.sh run as "serve"
// in the background, smbd in a network namespace of its own serving a folder,
// mounted with smbnetfs once for each client machine. Only root can set it
// up; tests check smb_share_available() and skip otherwise.
//
//   e2e::Scratch dir;
//   e2e::SmbShare smb(dir.path() / "server", dir.path() / "clients", 2);
//   ASSERT_TRUE(smb.ok());
//   // smb.share(0) and smb.share(1): the share as each client mounts it;
//   // smb.server(): the served folder itself, as the server sees it.
//
// The object takes it all down when it goes (before the scratch folder
// that holds it, so declare it after that folder).
#ifndef TESTS_SMB_SHARE_H_
#define TESTS_SMB_SHARE_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// True when the run may set up a share (it is root).
bool smb_share_available();

class SmbShare {
 public:
  // Serves `server_dir` (made when missing) and mounts it `clients` times
  // at mounts_dir/client-1, client-2, ..., each mount with the FUSE options
  // `mount_options` as well, when given ("attr_timeout=0,..."). A share
  // that cannot be set up within a minute fails the current test and leaves
  // ok() false.
  SmbShare(const std::filesystem::path& server_dir,
           const std::filesystem::path& mounts_dir, int clients = 1,
           const std::string& mount_options = {});
  SmbShare(const SmbShare&) = delete;
  SmbShare& operator=(const SmbShare&) = delete;
  // Unmounts, stops the daemons, removes the namespace; waits a bounded
  // time for it.
  ~SmbShare();

  [[nodiscard]] bool ok() const { return !shares_.empty(); }
  [[nodiscard]] const std::filesystem::path& server() const { return server_; }
  // The share as client `client` (from 0) mounts it.
  [[nodiscard]] const std::filesystem::path& share(int client = 0) const;

 private:
  std::filesystem::path server_;
  std::filesystem::path errors_;  // the script's standard error
  std::vector<std::filesystem::path> shares_;
  pid_t pid_ = -1;
  int to_script_ = -1;  // its standard input: closed, it takes all down
};

}  // namespace e2e

#endif  // TESTS_SMB_SHARE_H_
