// DOS names over host names: the 8.3 name a host entry is seen under, the
// lookup of a DOS name among a directory's entries, names as typed, the NUL
// device, and DOS wildcard matching against 8.3 names.
#include "dos/dos_names.h"

#include <algorithm>
#include <cstddef>

#include "dos/eight_three.h"

namespace dos {

namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;

// A byte that a host name must not hold to be seen under a DOS name: one no
// DOS name holds, a separator or (unless wildcards are name bytes) a
// wildcard.
bool refused_byte(char c, bool wildcards) {
  return refused_name_byte(c) || is_separator(c) ||
         (!wildcards && (c == '*' || c == '?'));
}

// True when name, upper-cased, is upper (which is upper-cased already).
bool same_upper(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() &&
         std::equal(name.begin(), name.end(), upper.begin(),
                    [](char a, char b) { return upper_byte(a) == b; });
}

void drop_trailing_blanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
}

// A name as two blank-padded fields, 8 + 3 bytes, as directories hold it.
std::string padded_fields(std::string_view name) {
  const auto dot = name.find('.');
  std::string base(name.substr(0, dot));
  std::string ext(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  base.resize(kBaseWidth, ' ');
  ext.resize(kExtensionWidth, ' ');
  return base + ext;
}

std::string expanded_field(std::string_view field, std::size_t width) {
  std::string out(field);
  const auto star = out.find('*');
  if (star != std::string::npos) {
    out = out.substr(0, star) + std::string(width, '?');
  }
  out.resize(width, ' ');
  return out;
}

// The 8.3 form of a component as the file system holds it, blanks at the
// end of its base and extension not counted; with wildcards, "*" and "?"
// are name bytes.
std::optional<std::string> derived_name(std::string_view component,
                                        bool wildcards) {
  if (std::ranges::any_of(component,
                          [&](char c) { return refused_byte(c, wildcards); })) {
    return std::nullopt;
  }
  const std::optional<std::string> cut = cut_eight_three(component);
  if (!cut) {
    return std::nullopt;
  }
  const auto dot = cut->find('.');
  std::string base = cut->substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : cut->substr(dot + 1);
  drop_trailing_blanks(base);
  drop_trailing_blanks(ext);
  if (base.empty()) {
    return std::nullopt;
  }
  return upper_ascii(ext.empty() ? base : base + "." + ext);
}

}  // namespace

std::optional<std::string> dos_name_of(std::string_view component) {
  return derived_name(component, false);
}

std::optional<std::string> dos_name_as_typed(std::string_view typed,
                                             bool pattern) {
  std::string out;
  if (typed.size() >= 2 && typed[1] == ':') {
    out = upper_ascii(typed.substr(0, 2));
    typed.remove_prefix(2);
  }
  std::size_t i = 0;
  while (i <= typed.size()) {
    std::size_t j = i;
    while (j < typed.size() && !is_separator(typed[j])) {
      ++j;
    }
    const std::string_view part = typed.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") {
      out += part;
    } else {
      const auto dos = derived_name(part, pattern && j == typed.size());
      if (!dos) {
        return std::nullopt;
      }
      out += *dos;
    }
    if (j < typed.size()) {
      out += '\\';
    }
    i = j + 1;
  }
  return out;
}

std::string dos_component_of(std::string_view host_name) {
  return dos_name_of(host_name).value_or(upper_ascii(host_name));
}

std::string without_padding(std::string_view component) {
  const auto dot = component.find('.');
  std::string base(component.substr(0, dot));
  drop_trailing_blanks(base);
  if (dot == std::string_view::npos) {
    return base;
  }
  const std::string_view typed_ext = component.substr(dot + 1);
  std::string ext(typed_ext);
  drop_trailing_blanks(ext);
  // An extension of blanks alone is none; a dot at the very end stays.
  return ext.empty() && !typed_ext.empty() ? base : base + "." + ext;
}

std::optional<std::string> choose_entry(std::span<const std::string> names,
                                        std::string_view component) {
  const std::string wanted = upper_ascii(without_padding(component));
  const std::optional<std::string> key = dos_name_of(component);
  const std::string* exact = nullptr;
  const std::string* derived = nullptr;
  const auto keep_smallest = [](const std::string*& slot,
                                const std::string& name) {
    if (slot == nullptr || name < *slot) {
      slot = &name;
    }
  };
  // A derived name starts with its entry's first byte, upper-cased: only
  // entries that do are worth deriving.
  for (const std::string& name : names) {
    if (same_upper(name, wanted)) {
      keep_smallest(exact, name);
    } else if (key && !name.empty() &&
               upper_byte(name.front()) == key->front() &&
               dos_name_of(name) == key) {
      keep_smallest(derived, name);
    }
  }
  const std::string* chosen = exact != nullptr ? exact : derived;
  if (chosen == nullptr) {
    return std::nullopt;
  }
  return *chosen;
}

bool is_null_device(std::string_view component) {
  const std::string name = upper_ascii(component);
  const std::string_view base =
      std::string_view(name).substr(0, name.find('.'));
  return base.substr(0, base.find_last_not_of(' ') + 1) == "NUL";
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  const auto dot = pattern.find('.');
  const std::string p =
      expanded_field(pattern.substr(0, dot), kBaseWidth) +
      expanded_field(
          dot == std::string_view::npos ? "" : pattern.substr(dot + 1),
          kExtensionWidth);
  const std::string n = padded_fields(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace dos
