// DOS names over host names: the 8.3 name a host entry is seen under, the
// form in which the file system compares names, the NUL device, and DOS
// wildcard matching.
#ifndef DOS_DOS_NAMES_H_
#define DOS_DOS_NAMES_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The separators, upper-casing and the refused bytes come with the names.
#include "dos/name_bytes.h"

namespace dos {

// The 8.3 name that the DOS name rules make of one name component:
// upper-cased, a base of up to eight bytes (a ninth byte starts the
// extension), an extension of up to three (further bytes dropped), blanks at
// the end of base and extension not counted ("report.text" is REPORT.TEX,
// "abcdefghij" is ABCDEFGH.IJ). Nothing when the rules refuse the name: a
// leading dot, a second dot, a byte below 32, one of "*+,/:;<=>?[\]| or an
// empty base. Such host entries are invisible under their derived name.
std::optional<std::string> dos_name_of(std::string_view component);

// The DOS form of a host directory's name on the way to the current
// directory: its 8.3 name, or upper-cased as it is when the rules refuse it
// (a lookup of that form finds the directory again by its own name).
std::string dos_component_of(std::string_view host_name);

// A name component as the file system compares it: blanks at the end of
// its base and of its extension do not count ("README " is README, "A .TXT"
// is A.TXT).
std::string without_padding(std::string_view component);

// The entry among a directory's host names that a DOS name component names,
// when no entry has the component's very bytes as its name: an entry whose
// own name, upper-cased, equals the component wins over one whose derived
// 8.3 name does; among equals the smallest host name is taken, so that the
// choice does not depend on the order of the directory. Nothing when no
// entry matches.
std::optional<std::string> choose_entry(std::span<const std::string> names,
                                        std::string_view component);

// A name as a user types it, made the DOS name that the programs look up:
// a drive kept, each component between "\" or "/" made its 8.3 form by the
// rules above ("sub/report.text" is SUB\REPORT.TEX), "." and ".." kept.
// With `pattern`, "*" and "?" are name bytes of the last component. Nothing
// when the rules refuse a component ("a.b.c", ".profile", "x+y").
std::optional<std::string> dos_name_as_typed(std::string_view typed,
                                             bool pattern = false);

// True for the NUL device: a component whose base is NUL, with any
// extension ("NUL", "NUL.TXT"), in any directory that exists, as DOS finds
// devices ("C:\DIR\NUL" names the device only when DIR exists). The other
// DOS device names (CON, PRN, AUX, COM1, LPT1...) are ordinary names here.
bool is_null_device(std::string_view component);

// DOS matching of a pattern of the last component against an 8.3 name: both
// are padded with blanks to 8 and 3 bytes; "*" fills the rest of its field
// with "?", and "?" matches any byte, the padding included (so "A?" matches
// A and AB, "*" only names without an extension, "*.*" every name).
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos

#endif  // DOS_DOS_NAMES_H_
