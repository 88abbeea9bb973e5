// Tests of the directory action in whole runs on the in-memory host: the
// name built from the layout, creation, removal and the change into the new
// directory, and the log records byte for byte.
#include "daydir/directory_action.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "daydir/run_on_memory_host.h"

namespace daydir {
namespace {

// Runs the whole program with a command tail against a host held in memory, then compares the
// directories, files and output left behind with fixed expectations. The fixture prepares a new
// host for each test with the clock at 22 March 1999, so a test that needs another date sets the
// clock before its run. An empty output matters as much as the directory, because the failure
// handler prints a message whenever it gives up.
constexpr host::DateTime kMarch5 = {2002, 3, 5, 9, 30, 0, 0};

class DirectoryAction : public DaydirRun {};

struct NameCase {
  std::string tail;
  host::DateTime when;
  std::string name;
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the
// namespace of NameCase. A failing case is then shown by its tail and its day and month.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.tail << "\" on " << c.when.day << "." << c.when.month;
}

class NameBuilding : public DirectoryAction,
                     public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameBuilding, CreatesTheDirectoryNamedByTheLayout) {
  host_.set_clock(GetParam().when);
  EXPECT_EQ(run(GetParam().tail), "");
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\" + GetParam().name));
}

// "YYMM" on 22 March 1999 gives 99, 22, 03, the day taking the middle place. "YY MM DD" on 5 March
// 2002 gives 02, 05, 05: with blanks between the parts, the month 03 does not appear in the name.
INSTANTIATE_TEST_SUITE_P(
    Names, NameBuilding,
    ::testing::Values(NameCase{"", kMarch22, "19990322"},
                      NameCase{"", kMarch5, "20020305"},
                      // One-digit forms lose the leading zero only.
                      NameCase{"DMYY", kMarch5, "5302"},
                      NameCase{"MDYY", kMarch22, "32299"},
                      // A month name forces the two-digit year.
                      NameCase{"DDMONYYYY", kMarch22, "22MAR99"},
                      NameCase{"yyyymon", kMarch5, "0205MAR"},
                      // The day fills every place nobody claims.
                      NameCase{"YYMM", kMarch22, "992203"},
                      NameCase{"DD", kMarch22, "222222"},
                      NameCase{"YY MM DD", kMarch5, "020505"}));

TEST_F(DirectoryAction, MonthNamesFollowTheCalendar) {
  const std::array<const char*, 12> names = {"JAN", "FEB", "MAR", "APR",
                                             "MAY", "JUN", "JUL", "AUG",
                                             "SEP", "OCT", "NOV", "DEC"};
  for (int month = 1; month <= 12; ++month) {
    host::MemoryHost h;
    prepare(h);
    // Has to follow prepare, which sets the clock to 22 March 1999. Month 3, for example, must
    // give 09MAR01.
    h.set_clock({2001, month, 9, 0, 0, 0, 0});
    run_daydir(h, "DDMONYY");
    EXPECT_TRUE(h.has_directory(std::string("C:\\WORK\\09") +
                                names.at(static_cast<std::size_t>(month - 1)) +
                                "01"))
        << month;
  }
}

TEST_F(DirectoryAction, CreationWithLogWritesTwoRecordsAndPrintsNothing) {
  EXPECT_EQ(run("DDMONYY L"), "");
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\22MAR99"));
  EXPECT_EQ(log(),
            "03-22-1999 14:05:09 Attempting to create directory '22MAR99'\r\n"
            "03-22-1999 14:05:09 Directory '22MAR99' successfully created\r\n");
  EXPECT_EQ(host_.open_handles(), 0);
}

// The old log ends in the end-of-file character 0x1A. The expected text has the new records
// straight after the old line, so appending must overwrite that character and not write behind it.
TEST_F(DirectoryAction, ALogIsExtendedAtItsEnd) {
  host_.add_file("C:\\WORK\\DAYDIR.LOG", "old record\r\n\x1A");
  run("DDMONYY /L");
  EXPECT_EQ(log(),
            "old record\r\n"
            "03-22-1999 14:05:09 Attempting to create directory '22MAR99'\r\n"
            "03-22-1999 14:05:09 Directory '22MAR99' successfully created\r\n");
}

TEST_F(DirectoryAction, WithoutLNothingButTheDirectoryIsTouched) {
  EXPECT_EQ(run("DDMONYY"), "");
  EXPECT_TRUE(host_.file_names().empty());
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\22MAR99"));
}

TEST_F(DirectoryAction, RemovalLogsBeforeAndAfter) {
  host_.add_directory("C:\\WORK\\22MAR99");
  EXPECT_EQ(run("ddmonyy r l"), "");
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
  EXPECT_EQ(log(),
            "03-22-1999 14:05:09 Attempting to remove the directory "
            "'22MAR99'\r\n"
            "03-22-1999 14:05:09 Directory '22MAR99' successfully removed\r\n");
}

TEST_F(DirectoryAction, RemovalWithCChangesNowhere) {
  host_.add_directory("C:\\WORK\\22MAR99");
  run("DDMONYY /R /C");
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
  EXPECT_EQ(host_.current(), "WORK");
}

TEST_F(DirectoryAction, CChangesIntoTheNewDirectoryAndTheLogStaysBehind) {
  run("DDMONYY /C L");
  EXPECT_EQ(host_.current(), "WORK\\22MAR99");
  EXPECT_NE(log(), "<none>");
  EXPECT_FALSE(host_.file("C:\\WORK\\22MAR99\\DAYDIR.LOG"));
}

TEST_F(DirectoryAction, QuestionMarkAnywhereShowsHelpAndDoesNothingElse) {
  // The help screen waits for a key between its pages. This character answers the wait; at the end
  // of input the run would stop there, before the "Default Format" line that closes the second
  // page.
  host_.set_stdin("x");
  const std::string out = run("DDMONYY /? L");
  EXPECT_NE(out.find("Default Format:  YYYYMMDD"), std::string::npos);
  EXPECT_TRUE(host_.file_names().empty());
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
}

}  // namespace
}  // namespace daydir
