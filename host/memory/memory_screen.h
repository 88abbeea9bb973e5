// The text screen of the in-memory host: the 80 by 25 cells of a colour
// text page, each a CP437 code and an attribute, as DOS's video memory holds
// them, with the cursor, the bells rung and the cursor queries kept for the
// tests to read.
#ifndef HOST_MEMORY_MEMORY_SCREEN_H_
#define HOST_MEMORY_MEMORY_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>

#include "host/host.h"

namespace host {

// An 80 by 25 screen held in memory, cell by cell. It starts blank (blanks
// in attribute 7, light grey on black) with the cursor where the test puts
// it; a put outside the page is dropped, as nothing there is shown.
class MemoryScreen final : public Screen {
 public:
  struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 7;
  };

  MemoryScreen();

  [[nodiscard]] int columns() const override { return 80; }
  [[nodiscard]] int rows() const override { return 25; }
  Position cursor() override {
    ++cursor_asks_;
    return start_;
  }
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override { shown_ = {row, column}; }
  void bell() override { ++bells_; }
  void flush() override {}

  // Test side.
  // Where the program finds the cursor whenever it asks (where what ran
  // before left it).
  void set_start(Position p) { start_ = p; }
  [[nodiscard]] Cell cell(int row, int column) const;
  // The 80 character codes of a row.
  [[nodiscard]] std::string row_text(int row) const;
  // A row without its trailing blanks.
  [[nodiscard]] std::string row_trimmed(int row) const;
  [[nodiscard]] Position shown_cursor() const { return shown_; }
  [[nodiscard]] int bells() const { return bells_; }
  // How often the program asked where the cursor is.
  [[nodiscard]] int cursor_asks() const { return cursor_asks_; }

 private:
  std::array<std::array<Cell, 80>, 25> cells_{};
  Position start_{1, 1};
  Position shown_{1, 1};
  int bells_ = 0;
  int cursor_asks_ = 0;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_SCREEN_H_
