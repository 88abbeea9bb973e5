// Tests of the error handler: the numbered names, the silent retry of the
// refused directory operation, every message with its log record, and an
// error inside the handler ending in the report for an untrapped error.
#include "daydir/error_handler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "daydir/program_values.h"
#include "daydir/run_on_memory_host.h"

namespace daydir {
namespace {

using host::Call;
using host::Critical;
using host::Fault;

const std::string kStamp = "03-22-1999 14:05:09 ";
const std::string kAttempt =
    kStamp + "Attempting to create directory '22MAR99'\r\n";
const std::string kTakenLines =
    "The directory has already been created.  Use a different creation "
    "specification\r\n"
    "or remove the existing directory.\r\n";
const std::string kMaximumLines =
    "The maximum number of date directories have already been created using "
    "the\r\n"
    "currently specified date format.  Change the format to create "
    "additional\r\n"
    "directories.\r\n";

struct NumberCase {
  std::string before;
  std::string after;
  int number;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.before; }

class NumberedName : public common::RuntimeTest,
                     public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberedName, GivesTheNextSuffix) {
  common::Text name(GetParam().before);
  EXPECT_EQ(numbered_name(name), GetParam().number);
  EXPECT_EQ(std::string(name.view()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, NumberedName,
    ::testing::Values(NumberCase{"22MAR99", "22MAR99.001", 1},
                      NumberCase{"22MAR99.001", "22MAR99.002", 2},
                      NumberCase{"3502.001", "3502.002", 2},
                      NumberCase{"19990322.009", "19990322.010", 10},
                      NumberCase{"222.099", "222.100", 100},
                      NumberCase{"5302.998", "5302.999", 999},
                      NumberCase{"5302.999", "5302.1000", 1000}));

class Handler : public DaydirRun {};

TEST_F(Handler, TakenNameWithoutFGivesTwoLinesAndOneRecord) {
  host_.add_directory("C:\\WORK\\22MAR99");
  EXPECT_EQ(run("DDMONYY L"), kTakenLines);
  EXPECT_EQ(log(), kAttempt + kStamp +
                       "The directory has already been created.  Use a "
                       "different creation specification\r     or remove the "
                       "existing directory.\r\n");
  EXPECT_EQ(host_.open_handles(), 0);
}

TEST_F(Handler, TakenNameWithFCreatesTheLowestFreeNumberSilently) {
  host_.add_directory("C:\\WORK\\22MAR99");
  host_.add_directory("C:\\WORK\\22MAR99.001");
  EXPECT_EQ(run("DDMONYY F L"), "");
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\22MAR99.002"));
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99.003"));
  EXPECT_EQ(log(), kAttempt + kStamp +
                       "Directory '22MAR99.002' successfully created\r\n");
}

TEST_F(Handler, FAndCChangeIntoTheNumberedDirectory) {
  host_.add_directory("C:\\WORK\\22MAR99");
  run("DDMONYY /F /C");
  EXPECT_EQ(host_.current(), "WORK\\22MAR99.001");
}

TEST_F(Handler, AllNumbersTakenGivesTheMaximumLinesAndCreatesNothing) {
  host_.add_directory("C:\\WORK\\22MAR99");
  for (int n = 1; n <= 999; ++n) {
    const std::string digits = std::to_string(1000 + n).substr(1);
    host_.add_directory("C:\\WORK\\22MAR99." + digits);
  }
  EXPECT_EQ(run("DDMONYY F L"), kMaximumLines);
  // Nothing more was made: the 1000 directories and the log.
  EXPECT_EQ(host_.names_in("C:\\WORK").size(), 1001U);
  EXPECT_EQ(log(), kAttempt + kStamp +
                       "The maximum number of date directories have already "
                       "been created using the\r     currently specified date "
                       "format.  Change the format to create additional\r     "
                       "directories.\r\n");
}

TEST_F(Handler, RemovingAMissingDirectory) {
  EXPECT_EQ(run("DDMONYY R L"), "The directory does not exist.\r\n");
  EXPECT_EQ(log(), kStamp + "Attempting to remove the directory '22MAR99'\r\n" +
                       kStamp + "The directory does not exist.\r\n");
}

TEST_F(Handler, ARefusedRemovalIsReportedLikeATakenName) {
  host_.add_file("C:\\WORK\\22MAR99\\KEEP.TXT", "x");
  EXPECT_EQ(run("DDMONYY R"), kTakenLines);
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\22MAR99"));
}

TEST_F(Handler, FRetriesARefusedRemovalWithTheNumberedName) {
  host_.add_file("C:\\WORK\\22MAR99\\KEEP.TXT", "x");
  EXPECT_EQ(run("DDMONYY R F"), "The directory does not exist.\r\n");
}

TEST_F(Handler, APathThatCannotBeFoundIsAMissingDirectory) {
  host_.fail(Call::kMakeDirectory, Fault::Code(host::kPathNotFound));
  EXPECT_EQ(run("DDMONYY"), "The directory does not exist.\r\n");
}

struct FailureCase {
  Fault fault;
  std::string line;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.line; }

class OtherFailures : public Handler,
                      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OtherFailures, GiveTheFailureLineAndTheSupportAddress) {
  host_.set_environment(
      {"PATH=C:\\", "DAYDIR_SUPPORT_ADDRESS=help@example.org"});
  host_.fail(Call::kMakeDirectory, GetParam().fault);
  EXPECT_EQ(run("DDMONYY L"), GetParam().line + "\r\n");
  EXPECT_EQ(log(), kAttempt + kStamp + GetParam().line +
                       "\r     e-mail this error code to help@example.org\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, OtherFailures,
    ::testing::Values(FailureCase{Fault::Crit(Critical::kWriteProtected),
                                  "DAYDIR FAILURE:  Error Code 70"},
                      FailureCase{Fault::Crit(Critical::kNotReady),
                                  "DAYDIR FAILURE:  Error Code 71"},
                      FailureCase{Fault::Crit(Critical::kOther),
                                  "DAYDIR FAILURE:  Error Code 57"}));

// The log's turn held by another run for longer than the run waits: the
// failure is reported and logged (error 70, a lock violation), and nothing
// is made; the other run's lock folder is left alone.
TEST_F(Handler, ALogWhoseTurnCannotBeHadIsAFailureWithItsNumber) {
  host_.set_environment(
      {"PATH=C:\\", "DAYDIR_SUPPORT_ADDRESS=help@example.org"});
  host_.add_directory("C:\\WORK\\DAYDIR.LCK");
  EXPECT_EQ(run("DDMONYY L"), "DAYDIR FAILURE:  Error Code 70\r\n");
  EXPECT_EQ(log(), kStamp +
                       "DAYDIR FAILURE:  Error Code 70\r     e-mail this error "
                       "code to help@example.org\r\n");
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\DAYDIR.LCK"));
}

TEST_F(Handler, AFailingLogInsideTheHandlerEndsInTheUntrappedReport) {
  host_.fail(Call::kCreate, Fault::Crit(Critical::kWriteProtected));
  host_.fail(Call::kOpen, Fault::Crit(Critical::kWriteProtected));
  const std::string out = run("DDMONYY L");
  EXPECT_EQ(out.rfind("\r\nPermission denied in line 0 of module DAYDIR   "
                      "at address ",
                      0),
            0U)
      << out;
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
}

// After "C" the log's last write-out fails on a full disk: the handler's
// record is for the log the run began, in the starting directory; nothing
// is made inside the new directory.
TEST_F(Handler, AfterCTheHandlerWritesToTheStartingDirectorysLog) {
  host_.set_disk_free(0);
  const std::string out = run("DDMONYY C L");
  EXPECT_EQ(out.rfind("DAYDIR FAILURE:  Error Code 61\r\n", 0), 0U) << out;
  EXPECT_EQ(host_.current(), "WORK\\22MAR99");
  EXPECT_EQ(host_.file_names(),
            std::vector<std::string>{"C:\\WORK\\DAYDIR.LOG"});
}

TEST_F(Handler, SupportAddressComesFromTheEnvironmentWhenSet) {
  host_.set_environment({"DAYDIR_SUPPORT_ADDRESS=ops@example.org"});
  common::start_runtime(host_, kProgram);
  EXPECT_EQ(std::string(support_address().view()), "ops@example.org");
  host_.set_environment({});
  EXPECT_NE(std::string(support_address().view()), "");
}

}  // namespace
}  // namespace daydir
