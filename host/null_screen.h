// The parts of a host that have nothing to do: the screen of a standard
// output that is no console or terminal, which draws nothing.
#ifndef HOST_NULL_SCREEN_H_
#define HOST_NULL_SCREEN_H_

#include <cstdint>

#include "host/host.h"

namespace host {

class NullScreen final : public Screen {
 public:
  [[nodiscard]] int columns() const override { return 80; }
  [[nodiscard]] int rows() const override { return 25; }
  Position cursor() override { return Position{1, 1}; }
  void put(int /*row*/, int /*column*/, std::uint8_t /*code*/,
           std::uint8_t /*attribute*/) override {}
  void scroll_up(int /*top*/, int /*bottom*/,
                 std::uint8_t /*attribute*/) override {}
  void clear(int /*top*/, int /*bottom*/, std::uint8_t /*attribute*/) override {
  }
  void move_cursor(int /*row*/, int /*column*/) override {}
  void bell() override {}
  void flush() override {}
};

}  // namespace host

#endif  // HOST_NULL_SCREEN_H_
