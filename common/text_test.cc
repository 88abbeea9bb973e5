// Tests of the text operations.
#include "common/text.h"

#include "common/test_support.h"

namespace common {
namespace {

using TextTest = RuntimeTest;

TEST_F(TextTest, JoinKeepsBothParts) {
  EXPECT_EQ(join_text(Text("AB"), Text("C")).view(), "ABC");
  EXPECT_EQ(error_of([] {
              const Text big(std::string(20000, 'x'));
              (void)join_text(big, big);
            }),
            5);
}

}  // namespace
}  // namespace common
