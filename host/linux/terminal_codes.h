// What a terminal sends and is sent, as pure functions: the bytes of its
// keys decoded to PC keys (a character code, or 0 and a scan code), the
// answer to the cursor-position question, the SGR colours of an attribute,
// and the stream form made safe to show on a terminal.
#ifndef HOST_TERMINAL_CODES_H_
#define HOST_TERMINAL_CODES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::codes {

// The first key of the bytes read from a terminal's keyboard.
struct KeyInput {
  enum class Kind : std::uint8_t {
    kIncomplete,      // a sequence has begun and more bytes may finish it
    kKey,             // one key
    kPositionReport,  // the answer to the cursor-position question
  };
  Kind kind = Kind::kIncomplete;
  std::size_t length = 0;  // the bytes it takes
  std::string key;         // kKey: its character code, or 0 and a scan code
  int row = 0;             // kPositionReport: where the cursor is
  int column = 0;
};

struct KeyDecoding {
  bool utf8 = true;  // typed characters come as UTF-8
  // The terminal's answer to the cursor-position question is due: ESC [
  // row ; column R is that answer, not a key (otherwise it is F3 with
  // modifiers, as terminals send it).
  bool answer_due = false;
  // No further byte is coming soon: a sequence that has only begun is
  // taken as it stands (ESC alone is the Escape key).
  bool no_more = false;
};

// Decodes the key at the front of `bytes` (not empty). Every sequence is
// one key: mapped to its PC code where the PC keyboard has that key,
// modifiers included (xterm's CSI and SS3 forms, the Linux console's and
// rxvt's, ESC before a key for Alt); a sequence of a key the PC has not is
// the Escape key, 27. Backspace's DEL is 8; a UTF-8 character is its code
// page 437 code, '?' when it has none.
KeyInput decode_key(std::string_view bytes, const KeyDecoding& how);

// True when a terminal of this TERM (null when unset) is drawn on: not when
// it is unset, empty or "dumb" (an editor's shell buffer, a log viewer),
// which get the stream form and are asked nothing.
bool term_draws(const char* term);

// The SGR sequence that sets the colours of a PC attribute: attribute 7 is
// the terminal's own colours, every other one its PC colours, background
// included. With `no_colour` (NO_COLOR set), no colour at all: the bright
// colours 8 to 15 are bold, a background other than black is reverse
// video, blinking stays.
std::string sgr_of(std::uint8_t attribute, bool no_colour = false);

// The attribute in which blank rows are made (a scroll's new row, a
// cleared row): one with background 0 is made in the terminal's own
// colours (7), as blanks show nothing but their background.
std::uint8_t fill_attribute(std::uint8_t attribute);

// Appends one byte of the stream form as it is written to a terminal that
// is not drawn on (TERM dumb or unset, a program in the background): a
// byte the console acts on (bell, tab, line feed, carriage return, 11, 12
// and 28 to 31) as it stands; every other control byte, DEL and the codes
// 128 to 255 as their code page 437 glyph (in UTF-8, or the ASCII stand-in
// in another locale), so that no byte of a file or of the command tail
// reaches the terminal as a control sequence.
void append_visible(std::string& out, std::uint8_t byte, bool utf8);

}  // namespace host::codes

#endif  // HOST_TERMINAL_CODES_H_
