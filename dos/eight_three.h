// The 8.3 cut of a name component: a base of up to eight bytes, whose ninth
// byte begins the extension behind a dot put in front of it, and an
// extension of up to three bytes, further bytes dropped ("ABCDEFGHIJ" is
// ABCDEFGH.IJ, "REPORT.TEXT" is REPORT.TEX). The name check takes a typed
// name through it byte by byte; the names host entries are seen under are
// cut by it whole.
//
// Blanks are ordinary bytes here and are kept: that the file system does not
// count blanks at the end of a base or an extension is a rule of its lookup
// (dos/dos_names.h). Which bytes a name may hold at all is left to the
// caller (dos/name_bytes.h), as a name check and a host entry differ in the
// wildcards they take.
#ifndef DOS_EIGHT_THREE_H_
#define DOS_EIGHT_THREE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

class EightThreeCut {
 public:
  // What becomes of one byte of the component.
  enum class Step : std::uint8_t {
    kKeep,
    // A dot goes in front of the byte, which begins the extension: the
    // ninth byte of a base.
    kDotThenKeep,
    // A fourth byte of an extension, and every one after it.
    kDrop,
    // A dot that begins the component (only "." and ".." may, and they are
    // no names), or a second dot.
    kRefuse,
  };

  // The next byte of the component; never a separator.
  Step take(char c);

 private:
  static constexpr std::size_t kBaseBytes = 8;
  static constexpr std::size_t kExtensionBytes = 3;

  bool extension_ = false;
  std::size_t base_bytes_ = 0;
  std::size_t extension_bytes_ = 0;
};

// A whole component cut to 8.3, its bytes and blanks as given, with the dot
// between base and extension; nothing when a dot begins the component or a
// second dot follows the first.
std::optional<std::string> cut_eight_three(std::string_view component);

}  // namespace dos

#endif  // DOS_EIGHT_THREE_H_
