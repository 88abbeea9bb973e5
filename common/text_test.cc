// Tests of the text operations.
#include "common/text.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(TextTest, JoinKeepsBothParts) {
  EXPECT_EQ(join_text(Text("AB"), Text("C")).view(), "ABC");
}

}  // namespace
}  // namespace common
