// The SMB share of the end-to-end tests itself: what one client writes the
// other client and the server see, and nothing is left mounted after it.
#include "tests/support/smb_share.h"

#include <gtest/gtest.h>

#include "tests/support/e2e_support.h"

namespace {

TEST(SmbShare, ClientsAndServerSeeOneFolder) {
  if (!e2e::smb_share_available()) {
    GTEST_SKIP() << "need root: an SMB share";
  }
  e2e::Scratch dir;
  {
    e2e::SmbShare smb(dir.path() / "server", dir.path() / "clients", 2);
    ASSERT_TRUE(smb.ok());
    e2e::write_file(smb.share(0) / "A.TXT", "from the first\r\n");
    EXPECT_EQ(e2e::read_file(smb.share(1) / "A.TXT"), "from the first\r\n");
    EXPECT_EQ(e2e::read_file(smb.server() / "A.TXT"), "from the first\r\n");
  }
  EXPECT_EQ(e2e::output_of("findmnt -n -t fuse.smbnetfs -o TARGET | grep -F " +
                           e2e::quoted(dir.path().string()) + " || true"),
            "");
}

}  // namespace
