// A tmux pane with a plain shell for end-to-end tests on a real terminal.
#include "tests/support/tmux_pane.h"

#include <stdlib.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/e2e_support.h"

namespace e2e {

namespace {

// Asks `done` every 50 milliseconds, 200 times at most; true when it says
// yes.
template <typename Done>
bool poll_until(Done done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A socket name of its own in a fresh folder of `dir`: a pane made right
// after another one never meets the earlier server still going away.
std::string fresh_socket(const std::filesystem::path& dir,
                         const std::string& lang) {
  std::string folder = (dir / ".tmux-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    return (dir / (".tmux-" + lang)).string();
  }
  return folder + "/" + lang;
}

}  // namespace

std::vector<int> sgr_before(const std::string& row, const std::string& text) {
  std::vector<int> params;
  const std::size_t end = row.find(text);
  for (std::size_t at = row.find("\x1b["); at < end;
       at = row.find("\x1b[", at + 1)) {
    const std::size_t m = row.find('m', at);
    std::istringstream in(row.substr(at + 2, m - at - 2));
    for (std::string p; std::getline(in, p, ';');) {
      const int v = p.empty() ? 0 : std::stoi(p);
      if (v == 0) {
        params.clear();
      } else {
        params.push_back(v);
      }
    }
  }
  return params;
}

bool have_tmux() { return shell("tmux -V >/dev/null 2>&1"); }

Pane::Pane(const std::filesystem::path& dir, const std::string& lang,
           const std::string& wrapper)
    // The server's socket lies in the scratch directory and goes with it.
    : socket_(fresh_socket(dir, lang)) {
  const std::string plain_shell =
      "env -i PATH=/usr/bin:/bin TERM=screen LANG=" + lang + " PS1='$ ' " +
      (wrapper.empty() ? "" : wrapper + " ") + "bash --norc --noprofile";
  // A program may set the paste buffers (the clipboard sequence), so that
  // a test sees whether one did.
  started_ = shell(tmux() + " new-session -d -x 80 -y 25 -c " +
                   quoted(dir.string()) + " " + quoted(plain_shell)) &&
             shell(tmux() + " set-option -g set-clipboard on") && wait_for("$");
}

Pane::~Pane() { shell(tmux() + " kill-server 2>/dev/null"); }

void Pane::type_line(const std::string& text) const {
  shell(tmux() + " send-keys -l " + quoted(text));
  press("Enter");
}

void Pane::press(const std::string& key) const {
  shell(tmux() + " send-keys " + key);
}

void Pane::resize(int rows) const {
  shell(tmux() + " resize-window -y " + std::to_string(rows));
}

std::vector<std::string> Pane::rows(bool colours) const {
  std::vector<std::string> out;
  std::istringstream in(
      output_of(tmux() + " capture-pane -p" + (colours ? " -e" : "")));
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  const std::string height = show("#{pane_height}");
  out.resize(height.empty() ? 25 : std::stoul(height));
  return out;
}

std::string Pane::buffers() const {
  return output_of(tmux() + " list-buffers -F '#{buffer_sample}'");
}

std::vector<std::string> Pane::history() const {
  std::vector<std::string> out;
  std::istringstream in(output_of(tmux() + " capture-pane -p -S -"));
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

std::string Pane::show(const std::string& format) const {
  std::string v = output_of(tmux() + " display-message -p " + quoted(format));
  while (!v.empty() && v.back() == '\n') {
    v.pop_back();
  }
  return v;
}

bool Pane::wait_for(const std::string& text) const {
  return poll_until([&] {
    for (const std::string& row : rows()) {
      if (row.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  });
}

bool Pane::wait_for_gone(const std::string& text) const {
  return poll_until([&] {
    for (const std::string& row : rows()) {
      if (row.find(text) != std::string::npos) {
        return false;
      }
    }
    return true;
  });
}

bool Pane::wait_for_row(std::size_t row, const std::string& text) const {
  return poll_until([&] {
    const auto now = rows();
    return row < now.size() && now[row] == text;
  });
}

bool Pane::wait_for_rows(const std::string& text,
                         const std::string& next) const {
  return poll_until([&] {
    const auto now = rows();
    for (std::size_t r = 0; r + 1 < now.size(); ++r) {
      if (now[r] == text && now[r + 1] == next) {
        return true;
      }
    }
    return false;
  });
}

bool Pane::wait_for_mode_other_than(const std::string& mode) const {
  const std::string tty = show("#{pane_tty}");
  const std::string probe = "stty -g -F " + tty;
  return poll_until([&] { return output_of(probe) != mode; });
}

std::string Pane::tmux() const {
  return "env -u TMUX tmux -f /dev/null -S " + quoted(socket_);
}

}  // namespace e2e
