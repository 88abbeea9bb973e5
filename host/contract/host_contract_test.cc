// The cases of the host contract, with the DOS results as expectations. They
// reach the host only through the interface and the scratch directory only
// through the world, so that every host runs them unchanged.
#include "host/contract/host_contract.h"

#include <algorithm>
#include <array>

namespace host {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ContractTest::SetUp() {
  world_ = GetParam().make();
  ASSERT_NE(world_, nullptr);
  const auto cwd = host().current_directory(host().current_drive());
  ASSERT_TRUE(cwd.ok());
  drive_ = std::string(1, host().current_drive()) + ":";
  scratch_ = cwd.value;
}

std::string ContractTest::full(std::string_view name) const {
  std::string out = drive_ + "\\" + scratch_;
  if (!name.empty()) {
    out += (scratch_.empty() ? "" : "\\") + std::string(name);
  }
  return out;
}

Result<std::string> ContractTest::read_all(std::string_view dos_name) {
  const auto h = host().open_file(dos_name, OpenMode::kRead);
  if (!h.ok()) {
    return {{}, h.fault};
  }
  std::string out;
  std::array<std::uint8_t, 7> buf{};  // small, so that reads continue
  for (;;) {
    const auto n = host().read(h.value, buf);
    if (!n.ok()) {
      host().close(h.value);
      return {out, n.fault};
    }
    if (n.value == 0) {
      break;
    }
    out.append(reinterpret_cast<const char*>(buf.data()), n.value);
  }
  return {out, host().close(h.value)};
}

Fault ContractTest::write_new(std::string_view dos_name,
                              std::string_view bytes) {
  const auto h = host().create_file(dos_name);
  if (!h.ok()) {
    return h.fault;
  }
  const auto w = host().write(h.value, as_bytes(bytes));
  const Fault closed = host().close(h.value);
  if (!w.ok()) {
    return w.fault;
  }
  return closed;
}

namespace {

// A fault as a short text, so that a failed expectation says what came.
std::string shown(const Fault& f) {
  if (f.ok()) {
    return "ok";
  }
  if (f.critical != Critical::kNone) {
    return "critical " + std::to_string(static_cast<int>(f.critical));
  }
  return "code " + std::to_string(f.code);
}

std::string code(std::uint16_t c) { return shown(Fault::Code(c)); }
const std::string kOk = "ok";
const std::string kUnknownUnit = shown(Fault::Crit(Critical::kUnknownUnit));
const std::string kWriteProtected =
    shown(Fault::Crit(Critical::kWriteProtected));

// ---------------------------------------------------------------- handles

TEST_P(HostContract, ACreatedFileHoldsWhatWasWrittenAndSeeksWithinIt) {
  const auto h = host().create_file(full("NEW.TXT"));
  ASSERT_TRUE(h.ok());
  EXPECT_FALSE(host().is_device(h.value));
  EXPECT_EQ(host().write(h.value, as_bytes("hello world")).value, 11U);
  EXPECT_EQ(host().seek(h.value, 0, Whence::kStart).value, 0);
  std::array<std::uint8_t, 5> five{};
  EXPECT_EQ(host().read(h.value, five).value, 5U);
  EXPECT_EQ(std::string(five.begin(), five.end()), "hello");
  EXPECT_EQ(host().seek(h.value, 1, Whence::kCurrent).value, 6);
  EXPECT_EQ(host().seek(h.value, -3, Whence::kEnd).value, 8);
  EXPECT_TRUE(host().truncate(h.value).ok());
  EXPECT_EQ(host().seek(h.value, 0, Whence::kEnd).value, 8);
  EXPECT_EQ(shown(host().seek(h.value, -1, Whence::kStart).fault),
            code(kSeekError));
  EXPECT_EQ(shown(host().seek(h.value, -9, Whence::kCurrent).fault),
            code(kSeekError));
  EXPECT_TRUE(host().close(h.value).ok());
  EXPECT_EQ(world().bytes_of("NEW.TXT"), "hello wo");
}

TEST_P(HostContract, APositionPastTheEndReadsNothingAndAWriteThereFillsTheGap) {
  world().plant_file("A.TXT", "ab");
  const auto h = host().open_file(full("A.TXT"), OpenMode::kReadWrite);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(host().seek(h.value, 4, Whence::kStart).value, 4);
  std::array<std::uint8_t, 4> buf{};
  EXPECT_EQ(host().read(h.value, buf).value, 0U);
  EXPECT_EQ(host().write(h.value, as_bytes("z")).value, 1U);
  EXPECT_TRUE(host().close(h.value).ok());
  EXPECT_EQ(world().bytes_of("A.TXT"), std::string("ab\0\0z", 5));
}

TEST_P(HostContract, AClosedOrUnknownHandleIsAnInvalidHandle) {
  world().plant_file("A.TXT", "abc");
  const auto h = host().open_file(full("A.TXT"), OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(host().close(h.value).ok());
  std::array<std::uint8_t, 4> buf{};
  for (const Handle gone : {h.value, Handle{-1}, Handle{9999}}) {
    EXPECT_EQ(shown(host().read(gone, buf).fault), code(kInvalidHandle));
    EXPECT_EQ(shown(host().write(gone, as_bytes("x")).fault),
              code(kInvalidHandle));
    EXPECT_EQ(shown(host().seek(gone, 0, Whence::kStart).fault),
              code(kInvalidHandle));
    EXPECT_EQ(shown(host().truncate(gone)), code(kInvalidHandle));
    EXPECT_EQ(shown(host().close(gone)), code(kInvalidHandle));
    EXPECT_FALSE(host().is_device(gone));
  }
}

TEST_P(HostContract, AHandleDoesOnlyWhatItWasOpenedFor) {
  world().plant_file("A.TXT", "abc");
  std::array<std::uint8_t, 4> buf{};
  const auto r = host().open_file(full("A.TXT"), OpenMode::kRead);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(shown(host().write(r.value, as_bytes("x")).fault),
            code(kAccessDenied));
  EXPECT_EQ(shown(host().truncate(r.value)), code(kAccessDenied));
  EXPECT_EQ(host().read(r.value, buf).value, 3U);
  EXPECT_TRUE(host().close(r.value).ok());
  const auto w = host().open_file(full("A.TXT"), OpenMode::kWrite);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(shown(host().read(w.value, buf).fault), code(kAccessDenied));
  EXPECT_EQ(host().write(w.value, as_bytes("X")).value, 1U);
  EXPECT_TRUE(host().close(w.value).ok());
  // Opening for writing keeps the bytes; only what is written changes.
  EXPECT_EQ(world().bytes_of("A.TXT"), "Xbc");
}

// A cut followed by writes, shorter and longer than what it cut away: the
// file ends where the writes end, seen from outside once the first write
// is done, for the handle itself, another handle, a program started
// meanwhile and the file once closed.
TEST_P(HostContract, ACutFileEndsWhereTheWritesAfterTheCutEnd) {
  const struct {
    std::string written;
    std::string bytes;
  } cases[] = {{"", "01"}, {"ab", "01ab"}, {"abcdefghijk", "01abcdefghijk"}};
  for (const auto& c : cases) {
    world().plant_file("A.TXT", "0123456789");
    const auto w = host().open_file(full("A.TXT"), OpenMode::kReadWrite);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(host().seek(w.value, 2, Whence::kStart).value, 2);
    EXPECT_TRUE(host().truncate(w.value).ok());
    EXPECT_EQ(host().write(w.value, as_bytes(c.written)).value,
              c.written.size());
    // Seen from outside, right after the first write, as if cut first.
    EXPECT_EQ(world().bytes_of("A.TXT"), c.bytes) << c.written;
    const auto r = host().open_file(full("A.TXT"), OpenMode::kRead);
    ASSERT_TRUE(r.ok());
    std::array<std::uint8_t, 16> buf{};
    const auto got = host().read(r.value, buf);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + got.value), c.bytes);
    EXPECT_TRUE(host().close(r.value).ok());
    EXPECT_EQ(host().read(w.value, buf).value, 0U) << c.written;
    EXPECT_EQ(host().seek(w.value, 0, Whence::kEnd).value,
              static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_TRUE(host().close(w.value).ok());
    EXPECT_EQ(world().bytes_of("A.TXT"), c.bytes);
  }
  // Cut and closed with nothing written, the handle opened for writing only.
  world().plant_file("B.TXT", "abcdef");
  const auto w = host().open_file(full("B.TXT"), OpenMode::kWrite);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(host().seek(w.value, 3, Whence::kStart).value, 3);
  EXPECT_TRUE(host().truncate(w.value).ok());
  EXPECT_TRUE(host().close(w.value).ok());
  EXPECT_EQ(world().bytes_of("B.TXT"), "abc");
}

// ------------------------------------------------------- opening, creating

TEST_P(HostContract, RefusalsOfOpening) {
  world().plant_file("A.TXT", "abc");
  world().plant_file("RO.TXT", "ro");
  world().make_read_only("RO.TXT");
  world().plant_directory("SUB");
  const struct {
    std::string name;
    OpenMode mode;
    std::string fault;
  } cases[] = {
      {full("MISSING.TXT"), OpenMode::kRead, code(kFileNotFound)},
      {full("NODIR\\A.TXT"), OpenMode::kRead, code(kPathNotFound)},
      {full("A.TXT\\B.TXT"), OpenMode::kRead, code(kPathNotFound)},
      {full("SUB"), OpenMode::kRead, code(kAccessDenied)},
      {full("SUB"), OpenMode::kWrite, code(kAccessDenied)},
      {full("RO.TXT"), OpenMode::kWrite, code(kAccessDenied)},
      {full("RO.TXT"), OpenMode::kReadWrite, code(kAccessDenied)},
      {full("RO.TXT"), OpenMode::kRead, kOk},
      {"C:\\", OpenMode::kRead, code(kAccessDenied)},
      {"C:\\..", OpenMode::kRead, code(kPathNotFound)},
      {"C:\\..\\A.TXT", OpenMode::kRead, code(kPathNotFound)},
      {"D:\\A.TXT", OpenMode::kRead, kUnknownUnit},
      {"c" + full("A.TXT").substr(1), OpenMode::kRead, kOk},
      {full("A.TXT "), OpenMode::kRead, kOk},
      {full("SUB\\..\\A.TXT"), OpenMode::kRead, kOk},
  };
  for (const auto& c : cases) {
    const auto h = host().open_file(c.name, c.mode);
    EXPECT_EQ(shown(h.fault), c.fault) << c.name;
    if (h.ok()) {
      host().close(h.value);
    }
  }
}

TEST_P(HostContract, CreateEmptiesAnExistingFileOrMakesOneUnderItsDosName) {
  world().plant_file("OLD.TXT", "old contents");
  ASSERT_TRUE(write_new(full("OLD.TXT"), "new").ok());
  EXPECT_EQ(world().bytes_of("OLD.TXT"), "new");
  ASSERT_TRUE(write_new(full("FRESH.TXT"), "").ok());
  EXPECT_EQ(world().names_in(""),
            (std::vector<std::string>{"FRESH.TXT", "OLD.TXT"}));
}

TEST_P(HostContract, RefusalsOfCreating) {
  world().plant_file("RO.TXT", "keep");
  world().make_read_only("RO.TXT");
  world().plant_directory("SUB");
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {full("NODIR\\A.TXT"), code(kPathNotFound)},
      {full("SUB"), code(kAccessDenied)},
      {full("RO.TXT"), code(kAccessDenied)},
      {"C:\\", code(kAccessDenied)},
      {"C:\\..\\A.TXT", code(kPathNotFound)},
      {"D:\\A.TXT", kUnknownUnit},
  };
  for (const auto& c : cases) {
    const auto h = host().create_file(c.name);
    EXPECT_EQ(shown(h.fault), c.fault) << c.name;
    if (h.ok()) {
      host().close(h.value);
    }
  }
  EXPECT_EQ(world().bytes_of("RO.TXT"), "keep");
}

TEST_P(HostContract, OpenOrCreateKeepsAnExistingFileAndMakesAMissingOne) {
  world().plant_file("OLD.TXT", "old");
  const auto old = host().open_or_create_file(full("OLD.TXT"));
  ASSERT_TRUE(old.ok());
  std::array<std::uint8_t, 8> buf{};
  EXPECT_EQ(host().read(old.value, buf).value, 3U);
  EXPECT_TRUE(host().close(old.value).ok());
  const auto made = host().open_or_create_file(full("NEW.TXT"));
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(host().write(made.value, as_bytes("new")).value, 3U);
  EXPECT_TRUE(host().close(made.value).ok());
  EXPECT_EQ(world().names_in(""),
            (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
  EXPECT_EQ(world().bytes_of("OLD.TXT"), "old");
  EXPECT_EQ(world().bytes_of("NEW.TXT"), "new");
  const auto nul = host().open_or_create_file(full("NUL"));
  ASSERT_TRUE(nul.ok());
  EXPECT_TRUE(host().is_device(nul.value));
  host().close(nul.value);
}

TEST_P(HostContract, RefusalsOfOpenOrCreate) {
  world().plant_file("RO.TXT", "keep");
  world().make_read_only("RO.TXT");
  world().plant_directory("SUB");
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {full("NODIR\\A.TXT"), code(kPathNotFound)},
      {full("NODIR\\NUL"), code(kPathNotFound)},
      {full("SUB"), code(kAccessDenied)},
      {full("RO.TXT"), code(kAccessDenied)},
      {"D:\\A.TXT", kUnknownUnit},
  };
  for (const auto& c : cases) {
    const auto h = host().open_or_create_file(c.name);
    EXPECT_EQ(shown(h.fault), c.fault) << c.name;
    if (h.ok()) {
      host().close(h.value);
    }
  }
  EXPECT_EQ(world().bytes_of("RO.TXT"), "keep");
}

// ------------------------------------------- files replaced as a whole

// Naming a replacement is the interpreter's own call (interpreter_host.h),
// tested with the host that has it.
TEST_P(HostContract, AReplacementClosedUnnamedIsThrownAway) {
  world().plant_file("A.TXT", "old");
  const auto h = host().create_replacement(full("A.TXT"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(host().write(h.value, as_bytes("new text")).value, 8U);
  EXPECT_EQ(world().bytes_of("A.TXT"), "old");
  EXPECT_EQ(read_all(full("A.TXT")).value, "old");
  EXPECT_TRUE(host().close(h.value).ok());
  EXPECT_EQ(world().bytes_of("A.TXT"), "old");
  const auto thrown = host().create_replacement(full("B.TXT"));
  ASSERT_TRUE(thrown.ok());
  EXPECT_EQ(host().write(thrown.value, as_bytes("gone")).value, 4U);
  EXPECT_TRUE(host().close(thrown.value).ok());
  // The NUL device keeps nothing.
  const auto nul = host().create_replacement(full("NUL"));
  ASSERT_TRUE(nul.ok());
  EXPECT_EQ(host().write(nul.value, as_bytes("x")).value, 1U);
  EXPECT_TRUE(host().close(nul.value).ok());
  EXPECT_EQ(world().names_in(""), (std::vector<std::string>{"A.TXT"}));
}

TEST_P(HostContract, RefusalsOfReplacing) {
  world().plant_file("RO.TXT", "keep");
  world().make_read_only("RO.TXT");
  world().plant_file("OPEN.TXT", "read");
  world().plant_directory("SUB");
  const auto reading = host().open_file(full("OPEN.TXT"), OpenMode::kRead);
  ASSERT_TRUE(reading.ok());
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {full("NODIR\\A.TXT"), code(kPathNotFound)},
      {full("SUB"), code(kAccessDenied)},
      {full("RO.TXT"), code(kAccessDenied)},
      {full("OPEN.TXT"), code(kSharingViolation)},
      {"D:\\A.TXT", kUnknownUnit},
  };
  for (const auto& c : cases) {
    const auto h = host().create_replacement(c.name);
    EXPECT_EQ(shown(h.fault), c.fault) << c.name;
    if (h.ok()) {
      host().close(h.value);
    }
  }
  host().close(reading.value);
  EXPECT_EQ(world().bytes_of("RO.TXT"), "keep");
  EXPECT_EQ(world().bytes_of("OPEN.TXT"), "read");
  EXPECT_EQ(world().names_in(""),
            (std::vector<std::string>{"OPEN.TXT", "RO.TXT", "SUB"}));
}

TEST_P(HostContract, CopyRestCopiesFromThePositionToTheEnd) {
  world().plant_file("SRC.TXT", "0123456789");
  world().plant_file("TWO.TXT", "ab");
  const auto src = host().open_file(full("SRC.TXT"), OpenMode::kRead);
  const auto two = host().open_file(full("TWO.TXT"), OpenMode::kRead);
  ASSERT_TRUE(src.ok() && two.ok());
  ASSERT_TRUE(host().seek(src.value, 3, Whence::kStart).ok());
  const auto h = host().create_file(full("DST.TXT"));
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(host().copy_rest(src.value, h.value).ok());
  EXPECT_TRUE(host().copy_rest(two.value, h.value).ok());
  EXPECT_TRUE(host().copy_rest(src.value, h.value).ok());  // nothing left
  EXPECT_EQ(host().seek(src.value, 0, Whence::kCurrent).value, 10);
  EXPECT_TRUE(host().close(h.value).ok());
  host().close(src.value);
  host().close(two.value);
  EXPECT_EQ(world().bytes_of("DST.TXT"), "3456789ab");
  EXPECT_EQ(shown(host().copy_rest(src.value, h.value)), code(kInvalidHandle));
}

TEST_P(HostContract, AttributesTellFilesFromDirectories) {
  world().plant_file("A.TXT", "");
  world().plant_file("RO.TXT", "");
  world().make_read_only("RO.TXT");
  world().plant_directory("SUB");
  const struct {
    std::string name;
    std::string fault;
    bool directory;
    bool read_only;
  } cases[] = {
      {full("A.TXT"), "ok", false, false},
      {full("RO.TXT"), "ok", false, true},
      {full("SUB"), "ok", true, false},
      {full(""), "ok", true, false},
      {"C:\\", "ok", true, false},
      {full("NUL"), "ok", false, false},
      {full("B.TXT"), code(kFileNotFound), false, false},
      {full("NODIR\\A.TXT"), code(kPathNotFound), false, false},
  };
  for (const auto& c : cases) {
    const auto a = host().attributes(c.name);
    EXPECT_EQ(shown(a.fault), c.fault) << c.name;
    EXPECT_EQ(a.value.directory, c.directory) << c.name;
    EXPECT_EQ(a.value.read_only, c.read_only) << c.name;
  }
}

TEST_P(HostContract, MakeOrdinaryLetsAReadOnlyFileBeWrittenAndDeleted) {
  world().plant_file("RO.TXT", "x");
  world().make_read_only("RO.TXT");
  world().plant_file("A.TXT", "");
  world().plant_directory("SUB");
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {full("RO.TXT"), "ok"},
      {full("A.TXT"), "ok"},
      {full("NUL"), "ok"},
      {full("SUB"), code(kFileNotFound)},
      {full("B.TXT"), code(kFileNotFound)},
      {full("NODIR\\A.TXT"), code(kPathNotFound)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(host().make_ordinary(c.name)), c.fault) << c.name;
  }
  EXPECT_FALSE(host().attributes(full("RO.TXT")).value.read_only);
  EXPECT_EQ(shown(host().delete_file(full("RO.TXT"))), kOk);
  // Files that nothing holds may be given to the interpreter, also one that
  // is not there.
  for (const char* name : {"A.TXT", "B.TXT", "NUL"}) {
    EXPECT_EQ(shown(host().copy_source_fault(full(name))), kOk) << name;
  }
}

TEST_P(HostContract, AppendedWritesLandAtTheEndWhereverTheHandleStood) {
  world().plant_file("LOG.TXT", "one\r\n");
  const auto h = host().open_or_create_file(full("LOG.TXT"));
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(host().append_writes(h.value).ok());
  EXPECT_EQ(host().seek(h.value, 0, Whence::kStart).value, 0);
  EXPECT_EQ(host().write(h.value, as_bytes("two\r\n")).value, 5U);
  EXPECT_EQ(host().write(h.value, as_bytes("three")).value, 5U);
  EXPECT_TRUE(host().close(h.value).ok());
  EXPECT_EQ(world().bytes_of("LOG.TXT"), "one\r\ntwo\r\nthree");
  EXPECT_EQ(shown(host().append_writes(h.value)), code(kInvalidHandle));
}

TEST_P(HostContract, AFileOpenOnAHandleIsNotOpenedForWritingAgain) {
  world().plant_file("A.TXT", "text");
  const auto reading = host().open_file(full("A.TXT"), OpenMode::kRead);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(shown(host().open_file(full("A.TXT"), OpenMode::kWrite).fault),
            code(kAccessDenied));
  EXPECT_EQ(shown(host().create_file(full("A.TXT")).fault),
            code(kAccessDenied));
  const auto again = host().open_file(full("A.TXT"), OpenMode::kRead);
  EXPECT_TRUE(again.ok());
  host().close(again.value);
  host().close(reading.value);
  EXPECT_EQ(world().bytes_of("A.TXT"), "text");
  const auto writing = host().open_file(full("A.TXT"), OpenMode::kWrite);
  EXPECT_TRUE(writing.ok());
  host().close(writing.value);
}

TEST_P(HostContract, NulIsTheNullDeviceInEveryDirectoryThatExists) {
  world().plant_directory("SUB");
  for (const std::string& name :
       {full("NUL"), full("NUL.TXT"), full("SUB\\NUL"), full("nul")}) {
    const auto made = host().create_file(name);
    ASSERT_TRUE(made.ok()) << name;
    EXPECT_TRUE(host().is_device(made.value));
    EXPECT_EQ(host().write(made.value, as_bytes("gone")).value, 4U);
    EXPECT_TRUE(host().close(made.value).ok());
    const auto opened = host().open_file(name, OpenMode::kRead);
    ASSERT_TRUE(opened.ok()) << name;
    std::array<std::uint8_t, 4> buf{};
    EXPECT_EQ(host().read(opened.value, buf).value, 0U);
    EXPECT_TRUE(host().close(opened.value).ok());
  }
  EXPECT_EQ(shown(host().open_file(full("NODIR\\NUL"), OpenMode::kWrite).fault),
            code(kPathNotFound));
  EXPECT_EQ(shown(host().delete_file(full("NUL"))), code(kAccessDenied));
  EXPECT_EQ(world().names_in(""), std::vector<std::string>{"SUB"});
  EXPECT_EQ(world().names_in("SUB"), std::vector<std::string>{});
}

// ------------------------------------------------------- deleting, finding

TEST_P(HostContract, DeleteRemovesAnOrdinaryFileAndRefusesTheRest) {
  world().plant_file("A.TXT", "");
  world().plant_file("RO.TXT", "");
  world().make_read_only("RO.TXT");
  world().plant_directory("SUB");
  EXPECT_TRUE(host().delete_file(full("A.TXT")).ok());
  EXPECT_EQ(world().bytes_of("A.TXT"), std::nullopt);
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {full("A.TXT"), code(kFileNotFound)},
      {full("NODIR\\A.TXT"), code(kPathNotFound)},
      {full("RO.TXT"), code(kAccessDenied)},
      {full("SUB"), code(kAccessDenied)},
      {"C:\\..\\A.TXT", code(kPathNotFound)},
      {"D:\\A.TXT", kUnknownUnit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(host().delete_file(c.name)), c.fault) << c.name;
  }
  EXPECT_EQ(world().bytes_of("RO.TXT"), "");
  EXPECT_TRUE(world().directory_exists("SUB"));
}

TEST_P(HostContract, FindMatchesOrdinaryFilesAsDosMatchesEightThreeNames) {
  for (const char* name :
       {"A.TXT", "B.TXT", "AB.DOC", "README", "REPORT.TEX", "SUB\\C.TXT"}) {
    world().plant_file(name, "");
  }
  world().plant_directory("DIR.TXT");
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.TXT", {"A.TXT", "B.TXT"}},
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"A?.*", {"A.TXT", "AB.DOC"}},
      {"*", {"README"}},
      {"README.*", {"README"}},
      {"*.TE?", {"REPORT.TEX"}},
      {"*.*", {"A.TXT", "AB.DOC", "B.TXT", "README", "REPORT.TEX"}},
      {"B.TXT", {"B.TXT"}},
      {"SUB\\*.*", {"SUB\\C.TXT"}},
      {"NONE.*", {}},
  };
  for (const auto& c : cases) {
    const auto r = host().find_files(full(c.pattern));
    ASSERT_TRUE(r.ok()) << c.pattern;
    std::vector<std::string> expected;
    for (const std::string& n : c.names) {
      expected.push_back(full(n));
    }
    EXPECT_EQ(r.value, expected) << c.pattern;
  }
  EXPECT_EQ(shown(host().find_files(full("NODIR\\*.*")).fault),
            code(kPathNotFound));
  EXPECT_EQ(shown(host().find_files("D:\\*.*").fault), kUnknownUnit);
}

// ------------------------------------------------------------- directories

TEST_P(HostContract, MakeDirectoryTakesNamesAsGivenAndStoresThemUpperCase) {
  world().plant_directory("EXISTING");
  world().plant_file("FILE.TXT", "");
  EXPECT_TRUE(host().make_directory("new").ok());
  EXPECT_TRUE(host().make_directory("new\\inner").ok());
  EXPECT_TRUE(host().make_directory(full("TWO")).ok());
  EXPECT_TRUE(host().make_directory("PAD ").ok());
  EXPECT_TRUE(host().make_directory(".\\THREE").ok());
  EXPECT_TRUE(world().directory_exists("NEW\\INNER"));
  EXPECT_EQ(world().names_in(""),
            (std::vector<std::string>{"EXISTING", "FILE.TXT", "NEW", "PAD",
                                      "THREE", "TWO"}));
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {"NEW", code(kAccessDenied)},      {"existing", code(kAccessDenied)},
      {"FILE.TXT", code(kAccessDenied)}, {"missing\\x", code(kPathNotFound)},
      {"a*b", code(kPathNotFound)},      {"\\", code(kAccessDenied)},
      {"", code(kPathNotFound)},         {"C:\\..\\X", code(kPathNotFound)},
      {"D:\\X", kUnknownUnit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(host().make_directory(c.name)), c.fault) << c.name;
  }
}

TEST_P(HostContract, RemoveDirectoryRemovesAnEmptyOneOtherThanTheCurrent) {
  world().plant_directory("FULL\\CHILD");
  world().plant_directory("HERE\\DEEPER");
  world().plant_directory("EMPTY");
  world().plant_file("FILE.TXT", "");
  ASSERT_TRUE(host().change_directory("HERE\\DEEPER").ok());
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {"..\\..\\FULL", code(kAccessDenied)},
      {".", code(kCurrentDirectory)},
      {full("HERE\\DEEPER"), code(kCurrentDirectory)},
      {"..", code(kAccessDenied)},  // not empty: it holds the current one
      {"\\", code(kAccessDenied)},
      {"..\\..\\GONE", code(kPathNotFound)},
      {"..\\..\\FILE.TXT", code(kPathNotFound)},
      {"D:\\X", kUnknownUnit},
      {"..\\..\\empty", kOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(host().remove_directory(c.name)), c.fault) << c.name;
  }
  EXPECT_FALSE(world().directory_exists("EMPTY"));
  EXPECT_TRUE(world().directory_exists("HERE\\DEEPER"));
}

TEST_P(HostContract, ChangeDirectoryMovesTheCurrentDirectoryOfDriveC) {
  world().plant_directory("SUB\\INNER");
  world().plant_file("FILE.TXT", "");
  ASSERT_TRUE(host().change_directory("sub").ok());
  EXPECT_EQ(host().current_directory('C').value, scratch() + "\\SUB");
  ASSERT_TRUE(host().change_directory(".\\INNER").ok());
  EXPECT_EQ(host().current_directory('c').value, scratch() + "\\SUB\\INNER");
  ASSERT_TRUE(host().change_directory("..\\..").ok());
  EXPECT_EQ(host().current_directory('C').value, scratch());
  const struct {
    std::string name;
    std::string fault;
  } cases[] = {
      {"NOWHERE", code(kPathNotFound)}, {"FILE.TXT", code(kPathNotFound)},
      {"C:\\..", code(kPathNotFound)},  {"", code(kPathNotFound)},
      {"D:\\", kUnknownUnit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(host().change_directory(c.name)), c.fault) << c.name;
  }
  EXPECT_EQ(host().current_directory('C').value, scratch());
  EXPECT_EQ(shown(host().current_directory('D').fault), kUnknownUnit);
  ASSERT_TRUE(host().change_directory("\\").ok());
  EXPECT_EQ(host().current_directory('C').value, "");
  EXPECT_EQ(shown(host().change_directory("..")), code(kPathNotFound));
  ASSERT_TRUE(host().change_directory(full("SUB")).ok());
  EXPECT_EQ(host().current_directory('C').value, scratch() + "\\SUB");
}

TEST_P(HostContract, RelativeFileNamesStartAtTheCurrentDirectory) {
  world().plant_file("SUB\\A.TXT", "in sub");
  ASSERT_TRUE(host().change_directory("SUB").ok());
  EXPECT_EQ(read_all("A.TXT").value, "in sub");
  EXPECT_EQ(read_all("..\\SUB\\A.TXT").value, "in sub");
  EXPECT_EQ(read_all("C:A.TXT").value, "in sub");
  EXPECT_TRUE(write_new("B.TXT", "made here").ok());
  EXPECT_EQ(world().bytes_of("SUB\\B.TXT"), "made here");
}

// --------------------------------------------------- turns and programs

// A turn stands as its lock folder in the directory of each file named
// (once for a directory, whatever the files; none where the directory is
// missing) while it is held, goes when it is given back, and can then be
// taken again.
TEST_P(HostContract, ATurnIsALockFolderBesideEachFileWhileItIsHeld) {
  world().plant_directory("SUB");
  world().plant_file("A.TXT", "a");
  const std::vector<std::string> beside{
      full("A.TXT"), full("NEW.TXT"), full("SUB\\B.TXT"), full("NODIR\\C.TXT")};
  auto first = host().lock_directories("~T.LCK", beside);
  ASSERT_TRUE(first.ok()) << shown(first.fault);
  EXPECT_EQ(world().names_in(""),
            (std::vector<std::string>{"A.TXT", "SUB", "~T.LCK"}));
  EXPECT_EQ(world().names_in("SUB"), std::vector<std::string>{"~T.LCK"});
  EXPECT_TRUE(world().directory_exists("~T.LCK"));
  first.value.reset();
  EXPECT_EQ(world().names_in(""), (std::vector<std::string>{"A.TXT", "SUB"}));
  EXPECT_TRUE(world().names_in("SUB").empty());
  auto again = host().lock_directories("~T.LCK", beside);
  EXPECT_TRUE(again.ok());
}

TEST_P(HostContract, AProgramThatIsNotThereIsNotFound) {
  EXPECT_EQ(shown(host().run_child_program(full("NOPROG.COM"), "/C X")),
            code(kFileNotFound));
}

// ------------------------------------------------- clock and environment

TEST_P(HostContract, TheClockAnswersInDosRanges) {
  const DateTime t = host().now();
  constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30,
                                      31, 31, 30, 31, 30, 31};
  EXPECT_GE(t.year, 1);
  ASSERT_GE(t.month, 1);
  ASSERT_LE(t.month, 12);
  const struct {
    const char* field;
    int value;
    int last;
  } cases[] = {
      {"day", t.day - 1, kDays.at(static_cast<std::size_t>(t.month - 1)) - 1},
      {"hour", t.hour, 23},
      {"minute", t.minute, 59},
      {"second", t.second, 59},
      {"hundredths", t.hundredths, 99},
  };
  for (const auto& c : cases) {
    EXPECT_GE(c.value, 0) << c.field;
    EXPECT_LE(c.value, c.last) << c.field;
  }
}

TEST_P(HostContract, TheEnvironmentIsItsNameAndValueEntries) {
  const bool planted = world().plant_variable("HCVAR", "one = two");
  const std::vector<std::string> entries = host().environment();
  for (const std::string& entry : entries) {
    EXPECT_NE(entry.find('='), std::string::npos) << entry;
  }
  if (planted) {
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "HCVAR=one = two"), 1);
  }
}

// ----------------------------------- derived 8.3 names of host entries

TEST_P(HostDerivedNameContract,
       AnEntryIsFoundUnderItsDerivedNameAndExactNamesWin) {
  world().plant_file("report.text", "derived");
  world().plant_file("config.sys", "config");
  world().plant_file("abcdefgh.ij", "exact");
  world().plant_file("abcdefghij", "second");
  world().plant_file("readme", "readme");
  world().plant_file("data\\Inner.Txt", "inner");
  world().plant_file("NOTES.", "derived from a name ending in a dot");
  world().plant_file("notes", "notes");
  const struct {
    const char* dos;
    const char* content;
  } cases[] = {
      {"REPORT.TEX", "derived"}, {"CONFIG.SYS", "config"},
      {"ABCDEFGH.IJ", "exact"},  {"README ", "readme"},
      {"README", "readme"},      {"DATA\\INNER.TXT", "inner"},
      {"NOTES", "notes"},        {"NOTES ", "notes"},
  };
  for (const auto& c : cases) {
    const auto r = read_all(full(c.dos));
    EXPECT_TRUE(r.ok()) << c.dos;
    EXPECT_EQ(r.value, c.content) << c.dos;
  }
  // Writing goes to the entry the name finds, never to a second one.
  ASSERT_TRUE(write_new(full("REPORT.TEX"), "rewritten").ok());
  EXPECT_EQ(world().bytes_of("report.text"), "rewritten");
  ASSERT_TRUE(host().delete_file(full("CONFIG.SYS")).ok());
  EXPECT_EQ(
      world().names_in(""),
      (std::vector<std::string>{"NOTES.", "abcdefgh.ij", "abcdefghij", "data",
                                "notes", "readme", "report.text"}));
}

TEST_P(HostDerivedNameContract,
       EntriesSharingAnEightThreeNameAreEachListedAndDeleted) {
  world().plant_file("abcdefghij", "derived");
  world().plant_file("abcdefgh.ij", "exact");
  const auto both = host().find_files(full("*.IJ"));
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both.value, std::vector<std::string>(2, full("ABCDEFGH.IJ")));
  // Deleting the name removes the entry the lookup prefers, then the other.
  ASSERT_TRUE(host().delete_file(full("ABCDEFGH.IJ")).ok());
  EXPECT_EQ(world().names_in(""), std::vector<std::string>{"abcdefghij"});
  ASSERT_TRUE(host().delete_file(full("ABCDEFGH.IJ")).ok());
  EXPECT_EQ(world().names_in(""), std::vector<std::string>{});
}

TEST_P(HostDerivedNameContract,
       NamesWithoutAnEightThreeFormAreNotVisibleAsFiles) {
  world().plant_file("x.tar.gz", "");
  world().plant_file(".profile", "");
  world().plant_file("a.txt", "");
  EXPECT_EQ(shown(host().open_file(full("X.TAR"), OpenMode::kRead).fault),
            code(kFileNotFound));
  EXPECT_EQ(shown(host().delete_file(full("X.TAR"))), code(kFileNotFound));
  const auto all = host().find_files(full("*.*"));
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.value, std::vector<std::string>{full("A.TXT")});
}

TEST_P(HostDerivedNameContract,
       DirectoriesAreFoundByTheirOwnNameOrTheirDerivedOne) {
  world().plant_directory("longdirectoryname");
  world().plant_file("My.Long.Dir\\file.txt", "in odd dir");
  ASSERT_TRUE(host().change_directory("longdirectoryname").ok());
  EXPECT_EQ(host().current_directory('C').value, scratch() + "\\LONGDIRE.CTO");
  ASSERT_TRUE(host().change_directory("..\\LONGDIRE.CTO").ok());
  ASSERT_TRUE(host().change_directory("..\\my.long.dir").ok());
  EXPECT_EQ(host().current_directory('C').value, scratch() + "\\MY.LONG.DIR");
  EXPECT_EQ(read_all("FILE.TXT").value, "in odd dir");
  EXPECT_EQ(read_all(full("MY.LONG.DIR\\FILE.TXT")).value, "in odd dir");
  const auto found = host().find_files(full("MY.LONG.DIR\\*.TXT"));
  EXPECT_EQ(found.value,
            std::vector<std::string>{full("MY.LONG.DIR\\FILE.TXT")});
  EXPECT_TRUE(host().make_directory("..\\anotherlongname").ok());
  EXPECT_TRUE(world().directory_exists("ANOTHERL.ONG"));
}

TEST_P(HostDerivedNameContract,
       TheDirectoriesAboveTheCurrentOneAreItsOwnAncestors) {
  // Data and DATA have one DOS name; the program runs in Data\sub (a host
  // name, given as it is).
  world().plant_file("Data\\f.txt", "mine");
  world().plant_file("DATA\\F.TXT", "sibling");
  world().plant_directory("Data\\sub");
  ASSERT_TRUE(host().change_directory("Data\\sub").ok());
  EXPECT_EQ(read_all("..\\F.TXT").value, "mine");
  EXPECT_EQ(read_all(full("DATA\\F.TXT")).value, "mine");
  ASSERT_TRUE(write_new("..\\NEW.TXT", "new").ok());
  EXPECT_EQ(world().bytes_of("Data\\NEW.TXT"), "new");
  ASSERT_TRUE(host().change_directory("..").ok());
  EXPECT_EQ(read_all("F.TXT").value, "mine");
  EXPECT_EQ(world().bytes_of("DATA\\F.TXT"), "sibling");
}

// ------------------------------------------------------- faults of media

TEST_P(HostMediumContract, AFullDiskIsAShortWriteWithoutAFault) {
  if (!world().small_disk("SMALL", std::size_t{64} * 1024)) {
    GTEST_SKIP() << world().why_not();
  }
  const auto h = host().create_file(full("SMALL\\BIG.DAT"));
  ASSERT_TRUE(h.ok());
  const std::string lots(std::size_t{256} * 1024, 'x');
  const auto first = host().write(h.value, as_bytes(lots));
  EXPECT_TRUE(first.ok());
  EXPECT_LT(first.value, lots.size());
  const auto second = host().write(h.value, as_bytes(lots));
  EXPECT_TRUE(second.ok());
  EXPECT_EQ(second.value, 0U);
  EXPECT_TRUE(host().close(h.value).ok());
  EXPECT_EQ(world().bytes_of("SMALL\\BIG.DAT")->size(), first.value);
}

TEST_P(HostMediumContract, ACopyThatFillsTheDiskIsADiskFull) {
  if (!world().small_disk("SMALL", std::size_t{64} * 1024)) {
    GTEST_SKIP() << world().why_not();
  }
  world().plant_file("BIG.DAT", std::string(std::size_t{256} * 1024, 'x'));
  world().plant_file("SMALL\\OLD.DAT", "old");
  const auto src = host().open_file(full("BIG.DAT"), OpenMode::kRead);
  ASSERT_TRUE(src.ok());
  const auto h = host().create_replacement(full("SMALL\\OLD.DAT"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(shown(host().copy_rest(src.value, h.value)), code(kDiskFull));
  EXPECT_TRUE(host().close(h.value).ok());
  host().close(src.value);
  EXPECT_EQ(world().bytes_of("SMALL\\OLD.DAT"), "old");
  EXPECT_EQ(world().names_in("SMALL"), std::vector<std::string>{"OLD.DAT"});
}

TEST_P(HostMediumContract, ACreationWithoutRoomForTheEntryIsADirectoryFull) {
  if (!world().few_entries("FEW", 2)) {
    GTEST_SKIP() << world().why_not();
  }
  EXPECT_TRUE(write_new(full("FEW\\ONE.TXT"), "1").ok());
  EXPECT_TRUE(host().make_directory(full("FEW\\TWO")).ok());
  EXPECT_EQ(shown(host().create_file(full("FEW\\THREE.TXT")).fault),
            code(kDirectoryFull));
  EXPECT_EQ(shown(host().make_directory(full("FEW\\FOUR"))),
            code(kDirectoryFull));
  // An existing file is emptied in its own entry.
  EXPECT_TRUE(write_new(full("FEW\\ONE.TXT"), "again").ok());
}

TEST_P(HostMediumContract, AWriteProtectedDiskIsReadButNeverChanged) {
  if (!world().write_protected("RO", "A.TXT", "kept")) {
    GTEST_SKIP() << world().why_not();
  }
  EXPECT_EQ(read_all(full("RO\\A.TXT")).value, "kept");
  EXPECT_EQ(host().find_files(full("RO\\*.*")).value,
            std::vector<std::string>{full("RO\\A.TXT")});
  EXPECT_EQ(shown(host().open_file(full("RO\\A.TXT"), OpenMode::kWrite).fault),
            kWriteProtected);
  EXPECT_EQ(shown(host().create_file(full("RO\\A.TXT")).fault),
            kWriteProtected);
  EXPECT_EQ(shown(host().create_file(full("RO\\NEW.TXT")).fault),
            kWriteProtected);
  EXPECT_EQ(shown(host().delete_file(full("RO\\A.TXT"))), kWriteProtected);
  EXPECT_EQ(shown(host().make_directory(full("RO\\NEW"))), kWriteProtected);
  EXPECT_EQ(shown(host().create_replacement(full("RO\\A.TXT")).fault),
            kWriteProtected);
  EXPECT_EQ(shown(host().create_replacement(full("RO\\NEW.TXT")).fault),
            kWriteProtected);
  // Refusals that need no change of the disk stay what they are.
  EXPECT_EQ(shown(host().open_file(full("RO\\NO.TXT"), OpenMode::kWrite).fault),
            code(kFileNotFound));
  EXPECT_EQ(shown(host().make_directory(full("RO\\A.TXT"))),
            code(kAccessDenied));
  EXPECT_EQ(world().bytes_of("RO\\A.TXT"), "kept");
}

}  // namespace

}  // namespace host
