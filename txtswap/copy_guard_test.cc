// TXTSWAP's copy guarded, whole runs on the in-memory host: an old copy
// that a mark says holds the only whole text refuses the run, a copy that
// did not come about is reported by its cause, and a rewrite that fails
// puts the old text back or leaves the mark for the next run.
#include "txtswap/copy_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/runtime.h"
#include "common/test_support.h"
#include "txtswap/main_routine.h"
#include "txtswap/program_values.h"

namespace txtswap {
namespace {

constexpr const char* kTarget = "C:\\WORK\\T.TXT";
constexpr const char* kCopy = "C:\\WORK\\~TXTSWAP.TMP";
constexpr const char* kMark = "C:\\WORK\\~TXTSWAP.MRK";
const std::string kText = "one\r\ntwo\r\nthree\r\n";
const std::string kRefusal =
    "~TXTSWAP.TMP holds the only whole text of C:\\WORK\\T.TXT\r\n"
    "Copy it over that file to put the text back, then delete "
    "~TXTSWAP.TMP\r\n"
    "Error 58:   0\r\n";

// The interpreter's copy as the host runs it, when `copies` is true; else
// a copy that fails without a word, as a copy the system refuses does.
class CopyGuardTest : public common::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    host_.set_redirected(true, true);
    host_.on_run = [this](std::string_view, std::string_view tail) {
      const std::string rest(tail.substr(std::string_view("/C COPY ").size()));
      const auto bytes =
          host_.file("C:\\WORK\\" + rest.substr(0, rest.find(' ')));
      if (copies_ && bytes) {
        host_.add_file(kCopy, *bytes);
      }
      return host::Fault{};
    };
    host_.add_file(kTarget, kText);
  }
  // The program's values give their texts back to the store, which later
  // tests count on.
  void TearDown() override { values() = ProgramValues{}; }
  // The output of one run.
  std::string run(const std::string& tail) {
    const std::size_t before = host_.output().size();
    common::run_once(host_, kProgram, &main_routine, tail);
    return host_.output().substr(before);
  }
  bool copies_ = true;
};

// A mark beside a copy: the run is refused and names the target the mark
// holds (or none it can read), touching nothing and running nothing.
TEST_F(CopyGuardTest, AMarkedCopyRefusesTheRun) {
  const struct {
    std::string mark;
    std::string names;
  } cases[] = {
      {"C:\\WORK\\T.TXT\r\n", "C:\\WORK\\T.TXT"},
      {"", "a file rewritten here"},
  };
  for (const auto& c : cases) {
    host_.add_file(kCopy, "the only whole text\r\n");
    host_.add_file(kMark, c.mark);
    host_.add_file(kTarget, "the cut te");
    const std::string out = run("T.TXT TEXT PROSE");
    EXPECT_EQ(out, "~TXTSWAP.TMP holds the only whole text of " + c.names +
                       "\r\nCopy it over that file to put the text back, "
                       "then delete ~TXTSWAP.TMP\r\nError 58:   0\r\n");
    EXPECT_EQ(host_.file(kCopy), "the only whole text\r\n");
    EXPECT_EQ(host_.file(kMark), c.mark);
    EXPECT_EQ(host_.file(kTarget), "the cut te");
  }
  EXPECT_TRUE(host_.runs().empty());
}

// Once the copy is put back and deleted by hand, the mark left alone is
// stale: the next run deletes it and rewrites as usual.
TEST_F(CopyGuardTest, AMarkWithoutItsCopyIsDeleted) {
  host_.add_file(kMark, "C:\\WORK\\T.TXT\r\n");
  EXPECT_EQ(run("T.TXT TWO 2"), "");
  EXPECT_EQ(host_.file(kTarget), "one\r\n2\r\nthree\r\n");
  EXPECT_EQ(host_.file_names(), std::vector<std::string>{kTarget});
}

// The copy of an existing target did not come about: the old copy is
// deleted before the copy, so it is never read as the text, and the report
// names why the copy could not be made, found by making it once more.
TEST_F(CopyGuardTest, ACopyThatDidNotComeAboutIsReportedByItsCause) {
  copies_ = false;
  const struct {
    const char* what;
    std::function<void(host::MemoryHost&)> refuse;
    std::string report;
  } cases[] = {
      {"no room for the bytes", [](auto& h) { h.set_disk_free(4); },
       "Disk Full\r\nError 61:   0\r\n"},
      {"the target may not be read",
       [](auto& h) {
         h.fail_open(host::OpenMode::kRead,
                     host::Fault::Code(host::kAccessDenied), kTarget);
       },
       "Permission Denied - Check Read-Only Attribute or NTFS "
       "Permissions\r\nError 70:   0\r\n"},
      {"too many open files",
       [](auto& h) {
         h.fail(host::Call::kCreate,
                host::Fault::Code(host::kTooManyOpenFiles));
       },
       "Too Many Files\r\nError 67:   0\r\n"},
      {"nothing refuses it now", [](auto&) {},
       "Device I/O Error\r\nError 57:   0\r\n"},
  };
  for (const auto& c : cases) {
    host_.add_file(kCopy, "STALE\r\n");
    c.refuse(host_);
    EXPECT_EQ(run("T.TXT ONE 1"), c.report) << c.what;
    host_.clear_faults();
    host_.set_disk_free(std::size_t{1} << 30U);
    EXPECT_EQ(host_.file(kTarget), kText) << c.what;
    EXPECT_EQ(host_.file_names(), std::vector<std::string>{kTarget}) << c.what;
  }
}

// An old copy that cannot be deleted ends the run before the copy, and one
// of another user is not the text of a missing target either.
TEST_F(CopyGuardTest, AnOldCopyThatIsNotToBeUsedEndsTheRun) {
  host_.add_file(kCopy, "STALE\r\n");
  host_.fail(host::Call::kDelete, host::Fault::Code(host::kAccessDenied),
             kCopy);
  EXPECT_EQ(run("T.TXT ONE 1"),
            "Permission Denied - Check Read-Only Attribute or NTFS "
            "Permissions\r\nError 70:   0\r\n");
  EXPECT_EQ(host_.file(kTarget), kText);
  host_.clear_faults();
  host_.set_others(kCopy);
  EXPECT_EQ(run("NEW.TXT ONE 1"),
            "File Not Found - NEW.TXT\r\nError 53:   0\r\n");
  EXPECT_FALSE(host_.file("C:\\WORK\\NEW.TXT"));
  EXPECT_EQ(host_.file(kCopy), "STALE\r\n");
  EXPECT_TRUE(host_.runs().empty());
}

// A rewrite that fails part of the way: the old text is put back at the
// end, the mark goes, the copy stays (an ordinary leftover the next run
// replaces). Where the text cannot be put back, the mark stays and the
// next run refuses; the copy still holds the text.
TEST_F(CopyGuardTest, AFailedRewritePutsTheOldTextBackOrLeavesTheMark) {
  const std::string big(600, 'a');
  host_.add_file(kTarget, big + "\r\n" + big + "\r\n");
  const std::string old = *host_.file(kTarget);
  host_.set_disk_free(100);
  EXPECT_EQ(run("T.TXT A BB"), "Disk Full\r\nError 61:   0\r\n");
  EXPECT_TRUE(host_.file(kTarget) == old);
  EXPECT_TRUE(host_.file(kCopy) == old);
  EXPECT_FALSE(host_.file(kMark));
  EXPECT_FALSE(host_.rewrite_guarded());

  host_.set_disk_free(std::size_t{1} << 30U);
  host_.fail(host::Call::kWrite, host::Fault::Code(host::kAccessDenied),
             kTarget);
  EXPECT_EQ(run("T.TXT A BB"),
            "Path File/Access Error - The File May Be In Use\r\n"
            "Error 75:   0\r\n");
  host_.clear_faults();
  EXPECT_EQ(host_.file(kMark), "C:\\WORK\\T.TXT\r\n");
  EXPECT_TRUE(host_.file(kCopy) == old);
  EXPECT_EQ(run("T.TXT A BB"), kRefusal);
  EXPECT_TRUE(host_.file(kCopy) == old);
}

// A report before the target is opened (a read-only target) leaves the
// target whole: the mark set for it is deleted, the copy stays behind.
TEST_F(CopyGuardTest, AReportBeforeTheTargetIsOpenedLeavesNoMark) {
  host_.set_read_only(kTarget);
  for (const char* tail : {"T.TXT ONE 1", "T.TXT /REMBLANK"}) {
    EXPECT_EQ(run(tail),
              "Path File/Access Error - The File May Be In Use\r\n"
              "Error 75:   0\r\n");
    EXPECT_EQ(host_.file(kTarget), kText);
    EXPECT_EQ(host_.file_names(), (std::vector<std::string>{kTarget, kCopy}));
  }
}

}  // namespace
}  // namespace txtswap
