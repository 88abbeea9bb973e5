// The in-memory text screen: cells written, scrolled and cleared row by row.
#include "host/memory/memory_screen.h"

namespace host {

MemoryScreen::MemoryScreen() = default;

void MemoryScreen::put(int row, int column, std::uint8_t code,
                       std::uint8_t attribute) {
  if (row >= 1 && row <= 25 && column >= 1 && column <= 80) {
    cells_.at(row - 1).at(column - 1) = Cell{code, attribute};
  }
}

void MemoryScreen::scroll_up(int top, int bottom, std::uint8_t attribute) {
  for (int r = top; r < bottom; ++r) {
    cells_.at(r - 1) = cells_.at(r);
  }
  cells_.at(bottom - 1).fill(Cell{' ', attribute});
}

void MemoryScreen::clear(int top, int bottom, std::uint8_t attribute) {
  for (int r = top; r <= bottom; ++r) {
    cells_.at(r - 1).fill(Cell{' ', attribute});
  }
}

MemoryScreen::Cell MemoryScreen::cell(int row, int column) const {
  return cells_.at(row - 1).at(column - 1);
}

std::string MemoryScreen::row_text(int row) const {
  std::string out;
  for (const Cell& c : cells_.at(row - 1)) {
    out.push_back(static_cast<char>(c.code));
  }
  return out;
}

std::string MemoryScreen::row_trimmed(int row) const {
  std::string out = row_text(row);
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

}  // namespace host
