// The shell examples of the README and the manual pages that are marked as
// runnable, each run by bash in a scratch directory holding the sample files
// (examples/samples/), with the programs of a staged install first on the
// PATH and its bash function for daydir loaded; what each command prints
// must be what the example shows after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// One marked block: where it stands, the clock it runs under ("" for the
// real one) and its lines, "$ " before each command, the output after it.
struct Example {
  std::string where;
  std::string date;
  std::vector<std::string> lines;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

// The clock named after the marker word: "runnable example, date
// 2026-03-04 10:11:12" gives "2026-03-04 10:11:12".
std::string marked_date(const std::string& line) {
  const std::string key = ", date ";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) {
    return "";
  }
  std::string date = line.substr(at + key.size());
  const std::size_t end = date.find(" -->");
  return end == std::string::npos ? date : date.substr(0, end);
}

// A roff line as the reader sees it: the escapes for a backslash, a minus,
// quotes and the empty glyph replaced.
std::string unescape_roff(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out.push_back(line[i]);
      continue;
    }
    const char c = line[++i];
    if (c == 'e' || c == '\\') {
      out.push_back('\\');
    } else if (c == '-') {
      out.push_back('-');
    } else if (c == '&') {
    } else if (c == '(' && line.compare(i + 1, 2, "aq") == 0) {
      out.push_back('\'');
      i += 2;
    } else if (c == '(' && line.compare(i + 1, 2, "dq") == 0) {
      out.push_back('"');
      i += 2;
    } else {
      ADD_FAILURE() << "an escape the examples do not use: \\" << c << " in "
                    << line;
    }
  }
  return out;
}

// The blocks of a Markdown file marked with "<!-- runnable example -->"
// on the line before their opening fence.
std::vector<Example> markdown_examples(const fs::path& file) {
  const std::vector<std::string> lines = lines_of(e2e::read_file(file));
  std::vector<Example> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("<!-- runnable example", 0) != 0) {
      continue;
    }
    Example e{file.filename().string() + ":" + std::to_string(i + 1),
              marked_date(lines[i]),
              {}};
    if (i + 1 >= lines.size() || lines[i + 1].rfind("```", 0) != 0) {
      ADD_FAILURE() << e.where << ": the marker is not before a fence";
      continue;
    }
    for (i += 2; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) {
      e.lines.push_back(lines[i]);
    }
    out.push_back(e);
  }
  return out;
}

// The blocks of a manual page marked with the comment
// '.\" runnable example' on the line before their ".nf".
std::vector<Example> manual_examples(const fs::path& file) {
  const std::vector<std::string> lines = lines_of(e2e::read_file(file));
  std::vector<Example> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".\\\" runnable example", 0) != 0) {
      continue;
    }
    Example e{file.filename().string() + ":" + std::to_string(i + 1),
              marked_date(lines[i]),
              {}};
    if (i + 1 >= lines.size() || lines[i + 1] != ".nf") {
      ADD_FAILURE() << e.where << ": the marker is not before .nf";
      continue;
    }
    for (i += 2; i < lines.size() && lines[i] != ".fi"; ++i) {
      e.lines.push_back(unescape_roff(lines[i]));
    }
    out.push_back(e);
  }
  return out;
}

// The transcript an example shows: each command after "$ ", then its output.
std::string shown(const Example& e) {
  std::string out;
  for (const std::string& line : e.lines) {
    out += line + "\n";
  }
  return out;
}

// The transcript of a run: bash echoes each command as shown, then runs it
// with its standard error joined to standard output. A CR before a line
// feed is taken off (the programs write DOS line ends); any other CR stays.
std::string transcript(const Example& e, const fs::path& prefix) {
  const e2e::Scratch dir;
  for (const auto& sample :
       fs::directory_iterator(fs::path(SOURCE_DIR) / "examples" / "samples")) {
    fs::copy_file(sample.path(), dir.path() / sample.path().filename());
  }
  std::string script =
      ". " +
      e2e::quoted((prefix / "share/dosutils/shell/daydir.bash").string()) +
      "\n";
  for (const std::string& line : e.lines) {
    if (line.rfind("$ ", 0) == 0) {
      script += "printf '%s\\n' " + e2e::quoted(line) + "\n" + line.substr(2) +
                " 2>&1\n";
    }
  }
  e2e::RunOptions options;
  options.cwd = dir.path();
  options.env["PATH"] = (prefix / "bin").string() + ":/usr/bin:/bin";
  options.env["COMSPEC"] = std::nullopt;
  options.env["DAYDIR_SUPPORT_ADDRESS"] = std::nullopt;
  if (!e.date.empty()) {
    options.prefix = e2e::frozen_clock(e.date);
    // The clock's library comes in ahead of a sanitizer's runtime.
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  }
  const e2e::Run r =
      e2e::run("bash", {"--norc", "--noprofile", "-c", script}, options);
  EXPECT_EQ(r.err, "") << e.where;
  std::string out;
  for (std::size_t i = 0; i < r.out.size(); ++i) {
    if (r.out[i] != '\r' || i + 1 == r.out.size() || r.out[i + 1] != '\n') {
      out.push_back(r.out[i]);
    }
  }
  return out;
}

// Every page has runnable examples (a marker that no longer matches shows
// here), and each example prints what it shows.
TEST(Examples, EveryMarkedExampleShowsWhatItPrints) {
  const e2e::Scratch stage;
  const fs::path prefix = e2e::install_into(stage.path());
  ASSERT_FALSE(::testing::Test::HasFailure());
  const fs::path source(SOURCE_DIR);
  std::vector<std::pair<std::string, std::vector<Example>>> pages = {
      {"README.md", markdown_examples(source / "README.md")}};
  for (const char* page : {"txtswap.1", "daydir.1", "rowpick.1", "minicmd.1"}) {
    pages.emplace_back(page, manual_examples(source / "man" / page));
  }
  for (const auto& [name, examples] : pages) {
    EXPECT_FALSE(examples.empty()) << name << " has no runnable example";
    for (const Example& e : examples) {
      EXPECT_EQ(transcript(e, prefix), shown(e)) << e.where;
    }
  }
}

}  // namespace
