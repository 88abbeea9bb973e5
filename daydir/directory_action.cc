// The directory action. Each statement that reaches the system is one
// retryable statement: when the handler asks for a retry, that statement
// runs again and reads the directory name as the handler left it.
#include "daydir/directory_action.h"

#include <array>
#include <memory>

#include "common/errors.h"
#include "common/files.h"
#include "common/system.h"

namespace daydir {

using common::date_text;
using common::statement;
using common::Text;

namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A two-digit field of the date without its leading zero: "05" gives "5".
Text without_leading_zero(const Text& digits) {
  return common::trim_leading(common::trim_trailing(
      common::number_text(common::round_int16(common::parse_number(digits)))));
}

Text day_part_for(std::int16_t day_width) {
  if (day_width == 1) {
    return without_leading_zero(common::mid_text(date_text(), 4, 2));
  }
  return common::mid_text(date_text(), 4, 2);
}

Text month_part_for(std::int16_t month_width) {
  if (month_width == 1) {
    return without_leading_zero(common::left_text(date_text(), 2));
  }
  if (month_width == 3) {
    return month_name();
  }
  return common::left_text(date_text(), 2);
}

Text year_part_for(std::int16_t year_width) {
  if (year_width == 2) {
    return common::right_text(date_text(), 2);
  }
  return common::right_text(date_text(), 4);
}

}  // namespace

bool option_in_tail(const char* letter) {
  return common::find_text(common::command_tail(), letter) != 0;
}

Text month_name() {
  const int month = common::round_int16(
      common::parse_number(common::left_text(date_text(), 2)));
  if (month < 1 || month > 12) {
    return Text();
  }
  return Text(kMonthNames.at(static_cast<std::size_t>(month - 1)));
}

void log_message(const Text& message_text) {
  if (option_in_tail("L")) {
    statement([&] { common::write_line(kLogChannel, message_text); });
  }
}

Text directory_name_for(DateLayout& layout) {
  // A month name always goes with a two-digit year.
  if (layout.month_width == 3) {
    layout.year_width = 2;
  }
  const Text day_part = day_part_for(layout.day_width);
  const Text month_part = month_part_for(layout.month_width);
  const Text year_part = year_part_for(layout.year_width);
  // At each place the year wins over the month; the day fills every place
  // that neither claims, so the day order is not consulted.
  const auto piece_for_place = [&](int k) -> const Text& {
    if (layout.year_order == k) {
      return year_part;
    }
    if (layout.month_order == k) {
      return month_part;
    }
    return day_part;
  };
  return piece_for_place(1) + piece_for_place(2) + piece_for_place(3);
}

void directory_action(DateLayout& layout, Text& message_text,
                      Text& directory_name) {
  const Text stamp = date_text() + " " + common::time_text() + " ";
  directory_name = directory_name_for(layout);
  // The log is opened before any change of directory, so that it stays in
  // the directory the program started in. Runs at once, on this machine or
  // others sharing the folder, take turns on it from before it is opened
  // until the run ends, so that each finds the log's end as the others
  // left it and writes its records there whole, also at a Ctrl-Z.
  std::unique_ptr<host::DirectoryLock> log_turn;
  if (option_in_tail("L")) {
    log_turn = common::lock_directories(kLogTurnName, {Text(kLogName)});
    statement([] { common::open_append("daydir.log", kLogChannel); });
  }
  if (option_in_tail("R")) {
    message_text =
        stamp + "Attempting to remove the directory '" + directory_name + "'";
    log_message(message_text);
    statement([&] { common::remove_directory(directory_name); });
    message_text =
        stamp + "Directory '" + directory_name + "' successfully removed";
    log_message(message_text);
  } else {
    message_text =
        stamp + "Attempting to create directory '" + directory_name + "'";
    log_message(message_text);
    statement([&] { common::make_directory(directory_name); });
    message_text =
        stamp + "Directory '" + directory_name + "' successfully created";
    log_message(message_text);
    if (option_in_tail("C")) {
      statement([&] { common::change_directory(directory_name); });
      // The new directory stands in the starting one: a failure record
      // from here on still goes to the log the run began.
      values().log_name = "..\\DAYDIR.LOG";
    }
  }
  if (option_in_tail("L")) {
    statement([] { common::close_all(); });
  }
}

}  // namespace daydir
