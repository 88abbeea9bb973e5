// The error report's messages for every number, and the two lines it prints
// before it ends the program.
#include "txtswap/error_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "common/test_support.h"
#include "txtswap/program_values.h"

namespace txtswap {
namespace {

using common::Text;

class ErrorReportTest : public common::RuntimeTest {
 protected:
  // Raises the number with the error report installed; returns what it
  // printed on redirected output.
  std::string report(std::uint16_t number, const std::string& file_name) {
    host_.set_redirected(true, true);
    restart();
    values() = ProgramValues{};
    values().file_name = Text(file_name);
    common::set_error_trap(&error_report);
    const std::size_t before = host_.output().size();
    try {
      common::raise_error(number);
    } catch (const common::ProgramEnd&) {
      return host_.output().substr(before);
    }
    ADD_FAILURE() << "the report returned";
    return {};
  }
};

TEST_F(ErrorReportTest, MessageOfEveryNumber) {
  const struct {
    int number;
    std::string message;
  } cases[] = {
      {2, "Syntax Error"},
      {5, "Illegal Function Call"},
      {6, "Overflow"},
      {7, "Out Of Memory"},
      {11, "Division By Zero"},
      {13, "Type Mismatch"},
      {24, "Device Timeout"},
      {25, "Device Fault"},
      {52, "Bad Filename or Number"},
      {53, "File Not Found - LOGIN.BAT"},
      {55, "File Already Open"},
      {57, "Device I/O Error"},
      {58, "File Already Exists"},
      {59, "Bad Record Length"},
      {61, "Disk Full"},
      {62, "Input Past End Of File"},
      {63, "Bad Record Number"},
      {64, "Bad File Name"},
      {67, "Too Many Files"},
      {68, "Device Unavailable"},
      {69, "Comm-buffer Overflow"},
      {70, "Permission Denied - Check Read-Only Attribute or NTFS Permissions"},
      {71,
       "Disk Not Ready - If Removable Media, Verify the Disk is in the Drive."},
      {72, "Disk Media Error"},
      {74, "Rename Accross Disk"},
      {75, "Path File/Access Error - The File May Be In Use"},
      {76, "Path Not Found"},
      {1, "UNKNOWN ERROR"},
      {14, "UNKNOWN ERROR"},
      {27, "UNKNOWN ERROR"},
      {73, "UNKNOWN ERROR"},
      {255, "UNKNOWN ERROR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report_message(c.number, "LOGIN.BAT").view(), c.message)
        << c.number;
  }
  EXPECT_EQ(report_message(53, Text()).view(), "File Not Found - ");
}

TEST_F(ErrorReportTest, PrintsTheMessageAndTheNumberLineThenEnds) {
  EXPECT_EQ(report(5, ""), "Illegal Function Call\r\nError  5:   0\r\n");
  EXPECT_EQ(report(53, "LOGIN.BAT"),
            "File Not Found - LOGIN.BAT\r\nError 53:   0\r\n");
  EXPECT_EQ(report(14, "X"), "UNKNOWN ERROR\r\nError 14:   0\r\n");
  EXPECT_EQ(report(255, "X"), "UNKNOWN ERROR\r\nError %255:   0\r\n");
  EXPECT_EQ(values().error_number, 255);
}

}  // namespace
}  // namespace txtswap
