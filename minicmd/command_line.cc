// Taking the interpreter's tail apart: the "/C" switch, the words of the
// command and the redirection of its messages.
#include "minicmd/command_line.h"

#include <cstddef>

#include "dos/dos_names.h"

namespace minicmd {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Reads one word from pos: up to a separator or a ">", with double-quoted
// stretches taken whole and their quotes dropped.
std::string read_word(std::string_view s, std::size_t& pos) {
  std::string word;
  bool quoted = false;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (is_separator(c) || c == '>')) {
      break;
    } else {
      word.push_back(c);
    }
    ++pos;
  }
  return word;
}

void skip_separators(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && is_separator(s[pos])) {
    ++pos;
  }
}

}  // namespace

Parsed parse_tail(std::string_view tail) {
  std::size_t pos = 0;
  skip_separators(tail, pos);
  if (dos::upper_ascii(tail.substr(pos, 2)) != "/C") {
    return {std::nullopt, "Usage: minicmd /C command"};
  }
  pos += 2;

  CommandLine line;
  bool have_verb = false;
  for (;;) {
    skip_separators(tail, pos);
    if (pos >= tail.size()) {
      break;
    }
    if (tail[pos] == '>') {
      Redirection r;
      ++pos;
      if (pos < tail.size() && tail[pos] == '>') {
        r.append = true;
        ++pos;
      }
      skip_separators(tail, pos);
      r.target = read_word(tail, pos);
      if (r.target.empty()) {
        return {std::nullopt, "No file named after the redirection"};
      }
      line.output = r;
      continue;
    }
    std::string word = read_word(tail, pos);
    if (!have_verb) {
      line.verb = dos::upper_ascii(word);
      have_verb = true;
    } else {
      line.arguments.push_back(std::move(word));
    }
  }
  return {line, ""};
}

}  // namespace minicmd
