// The keyboard of the built programs from scripts: a key wait on redirected
// standard input takes exactly one byte, from a pipe or from a file, and the
// rest is left for the next reader.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::quoted;

TEST(RedirectedKeys, OneByteIsTakenAndTheRestIsLeftForTheNextReader) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the programs are started by a shell, without the wrapper";
  }
  const e2e::Scratch dir;
  dir.write("keys", "xREST\r\n");
  // Each program's help waits for one key on its first page.
  const std::string keys = quoted((dir.path() / "keys").string());
  for (const std::string program : {"daydir", "txtswap"}) {
    SCOPED_TRACE(program);
    const std::string run = "{ cd " + quoted(dir.path().string()) + " && " +
                            quoted(e2e::program(program)) +
                            (program == "daydir" ? " ?" : "") +
                            " >/dev/null; cat; }";
    EXPECT_EQ(e2e::output_of("cat " + keys + " | " + run), "REST\r\n")
        << "from a pipe";
    EXPECT_EQ(e2e::output_of(run + " < " + keys), "REST\r\n") << "from a file";
  }
}

}  // namespace
