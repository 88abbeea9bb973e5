// The programs in a current directory that was removed before they ran. Each
// runs in a root of its own (a fresh file system in a mount namespace, the
// system's programs and libraries bound into it), so that a run that falls
// back to the root cannot make or remove anything in the machine's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

// $1 the mount point, $2 the folder of the built programs, $3 the program's
// command line as a shell text. The new root holds /usr, /etc, /dev and
// /proc of the machine, the programs as /prog, and a few files: /data/t.txt,
// an older /~TXTSWAP.TMP, an empty /19830714 and an empty /.cwd for the
// lasting directory. The program runs in
// /gone, removed just before; its output goes to /.out. Then the script
// writes, each section ended by a line "--": the entries of the new root,
// the old copy's text, /data's entries and t.txt's text, the program's
// output and, when anything was written there, the lasting-directory file.
constexpr const char* kPrivateRoot = R"sh(set -e
R=$1
mount -t tmpfs tmpfs "$R"
for d in usr etc dev proc; do mkdir "$R/$d"; mount --rbind "/$d" "$R/$d"; done
for l in bin sbin lib lib32 lib64 libx32; do
  if [ -L "/$l" ]; then ln -s "$(readlink "/$l")" "$R/$l"; fi
done
mkdir "$R/prog" && mount --bind "$2" "$R/prog"
mkdir "$R/data" "$R/19830714" "$R/gone"
printf 'one\r\ntwo\r\n' > "$R/data/t.txt"
printf 'old' > "$R/~TXTSWAP.TMP"
: > "$R/.out"; : > "$R/.cwd"
exec chroot "$R" /bin/sh -c '
cd /gone && rmdir /gone
eval "$1" > /.out 2>&1 || true
cd /
ls -A /; echo --
cat /~TXTSWAP.TMP; echo; echo --
ls -A /data; cat /data/t.txt; echo --
cat /.out; if [ -s /.cwd ]; then echo "cwd file:"; cat /.cwd; fi; echo --
' sh "$3"
)sh";

class VanishedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::wrapped()) {
      GTEST_SKIP() << "runs the programs in a root of its own";
    }
    for (const std::vector<std::string>& unshare :
         {std::vector<std::string>{"unshare", "--mount"},
          std::vector<std::string>{"unshare", "--user", "--map-root-user",
                                   "--mount"}}) {
      if (run_with(unshare, "true").status == 0) {
        unshare_ = unshare;
        return;
      }
    }
    if (::geteuid() != 0) {
      GTEST_SKIP() << "need root: a mount namespace (user namespaces are "
                      "not allowed here)";
    }
    GTEST_FAIL() << "no mount namespace for a root of its own";
  }

  // What the private root holds after the command ran there, as the script
  // reports it.
  struct After {
    std::set<std::string> root;  // the entries of the root
    std::string old_copy;        // the text of /~TXTSWAP.TMP and a line feed
    std::string data;            // /data's entries and the text of t.txt
    std::string out;             // the program's output, and the cwd file
  };

  After run(const std::string& command) {
    const e2e::Run r = run_with(unshare_, command);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> sections;
    std::size_t start = 0;
    for (std::size_t end = 0;
         (end = r.out.find("--\n", start)) != std::string::npos;
         start = end + 3) {
      sections.push_back(r.out.substr(start, end - start));
    }
    sections.resize(4);
    After after;
    std::istringstream root(sections[0]);
    for (std::string line; std::getline(root, line);) {
      after.root.insert(line);
    }
    after.old_copy = sections[1];
    after.data = sections[2];
    after.out = sections[3];
    return after;
  }

  // The root as it was made, before anything ran.
  static std::set<std::string> untouched_root(const std::set<std::string>& r) {
    std::set<std::string> made = {".cwd", ".out",        "19830714", "data",
                                  "dev",  "etc",         "proc",     "prog",
                                  "usr",  "~TXTSWAP.TMP"};
    for (const char* link :
         {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
      if (r.contains(link)) {
        made.insert(link);
      }
    }
    return made;
  }

 private:
  [[nodiscard]] e2e::Run run_with(const std::vector<std::string>& unshare,
                                  const std::string& command) {
    e2e::RunOptions options;
    options.prefix = unshare;
    return e2e::run("sh",
                    {"-c", kPrivateRoot, "sh", mount_point_.path().string(),
                     e2e::bin_dir().string(), command},
                    options);
  }

  e2e::Scratch mount_point_;
  std::vector<std::string> unshare_;
};

// A relative name in a removed directory names nothing: no program makes,
// removes or replaces anything at the root, and each says so in its own
// words (ROWPICK by saying nothing). A name given in full from the root is
// found as always. The lasting-directory file stays empty.
TEST_F(VanishedDirectory, NothingHappensAtTheRoot) {
  // The clock's library comes in ahead of a sanitizer build's runtime.
  std::string faked =
      "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
  for (const std::string& word : e2e::frozen_clock("1983-07-14 12:00:00")) {
    faked += e2e::quoted(word) + " ";
  }
  const struct {
    std::string command;
    std::string out;
  } cases[] = {
      {faked + "/prog/daydir", "The directory does not exist.\r\n"},
      {faked + "/prog/daydir R", "The directory does not exist.\r\n"},
      {faked + "/prog/daydir /F", "The directory does not exist.\r\n"},
      {"DAYDIR_CWD_FILE=/.cwd " + faked + "/prog/daydir C",
       "The directory does not exist.\r\n"},
      {"env -u COMSPEC /prog/txtswap '\\data\\t.txt' one 1",
       "Device Unavailable\r\nError 68:   0\r\n"},
      {"env -u COMSPEC /prog/txtswap '\\data\\t.txt' /REMBLANK",
       "Device Unavailable\r\nError 68:   0\r\n"},
      {"/prog/rowpick t.txt 1", ""},
      {"/prog/rowpick '\\data\\t.txt' 1",
       "-1 \r\n 0 \r\n 1 one\r\n 2 two\r\n 3 \r\n"},
      {"/prog/minicmd /C 'COPY \\data\\t.txt ~txtswap.tmp'; echo status $?",
       "Path not found - ~txtswap.tmp\r\n        0 file(s) copied\r\n"
       "status 1\n"},
      {"/prog/minicmd /C 'COPY \\data\\t.txt u.txt > NUL'; echo status $?",
       "status 1\n"},
  };
  for (const auto& c : cases) {
    const After after = run(c.command);
    EXPECT_EQ(after.root, untouched_root(after.root)) << c.command;
    EXPECT_EQ(after.old_copy, "old\n") << c.command;
    EXPECT_EQ(after.data, "t.txt\none\r\ntwo\r\n") << c.command;
    EXPECT_EQ(after.out, c.out) << c.command;
  }
}

}  // namespace
