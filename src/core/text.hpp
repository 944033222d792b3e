// Text: a sequence of CP932 characters, one element per character.
// A single-byte character keeps its byte (0x00-0xFF); a double-byte character
// is stored as lead << 8 | trail. Conversion to UTF-8 happens only here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qlumen {

using Char = char16_t;
using Text = std::u16string;
using TextView = std::u16string_view;

// The longest text a value may hold (16 Mi characters, 32 MiB): a text that
// would grow beyond it is run-time failure 7 (out of memory) long before the
// machine's memory runs out.
constexpr size_t kMaxTextLength = size_t(1) << 24;

// True for the bytes that start a double-byte character in a script file.
constexpr bool IsLeadByte(unsigned b) { return (b >= 0x7F && b <= 0xA0) || b >= 0xE0; }

// Decodes CP932 bytes into characters (a lead byte at the very end keeps trail 0).
Text TextFromBytes(std::string_view bytes);
// Encodes characters back to CP932 bytes.
std::string BytesFromText(TextView text);

// Names that come from the system (a dialog's answer, the game's folder, the
// command line) may hold characters CP932 lacks, or bytes that are not UTF-8
// at all (a Linux name is bytes). Each such character (or byte) is carried
// as a code of CP932's user-defined area for the rest of the run: the same
// character always gets the same code, first seen first given, from the top
// of the area (F9FC) downward. A code that a loaded script writes itself is
// never given (Reserve), so a script's own user-defined characters keep
// their meaning; only a script loaded after a code was given can still hold
// that code, and then it shows the name's character. Converting back (file
// names, fonts, boxes, the caption) gives the real character again.
//
// "\" and '"' in such names are carried the same way: here they are
// ordinary characters of a file name, while in a script's text "\" separates
// folders and '"' ends a stored text (a Windows name never holds either). A "}"
// stays itself and cuts a stored name short, as it does in every result the
// language stores.
//
// Plain values: a copy is a snapshot of the table.
class NameCodes {
 public:
  static constexpr size_t kCapacity = 1880;  // lead bytes F0-F9, 188 trail bytes each
  static constexpr bool InUserArea(Char c) { return c >= 0xF040 && c <= 0xF9FC; }

  NameCodes();
  // The code carrying `real` (one character's UTF-8 bytes, or one byte that
  // is not UTF-8); 0 when every code is taken.
  Char CodeFor(std::string_view real);
  // The bytes a code carries; null for a code this table did not give.
  const std::string* RealOf(Char code) const {
    if (!InUserArea(code) || given_.empty()) return nullptr;
    int i = IndexOf(code);
    return i >= 0 && !real_[size_t(i)].empty() ? &real_[size_t(i)] : nullptr;
  }
  // A script's own user-defined characters: their codes are never given.
  void Reserve(TextView scriptText);
  size_t Given() const { return given_.size(); }

 private:
  static int IndexOf(Char code);  // 0-1879, -1 outside the area's 1880 codes
  static Char CodeAt(int index);
  std::vector<std::string> real_;  // by index; "" not given
  std::vector<bool> reserved_;     // by index
  std::unordered_map<std::string, Char> given_;
  int next_ = int(kCapacity) - 1;  // the highest index that may still be free
};

// Thrown by FromUtf8 when a name needs a code and none is left.
struct NameCodesFull {
  std::string name;  // as it can be shown (valid UTF-8)
};

// What a UTF-8 form is for: shown to the player (always valid UTF-8; a
// carried byte that is not UTF-8 shows as U+FFFD) or a file's real name
// (the carried bytes themselves).
enum class Utf8For { Shown, Path };

// UTF-8 <-> Text through the CP932 table (core/cp932_table.hpp), the one
// conversion of the program on every platform.
// ToUtf8: bytes CP932 does not define become U+FFFD; codes given in `names`
// become the characters they carry. Never fails.
// FromUtf8 without `names` (typed text, the program's own words): characters
// CP932 cannot hold and bytes that are not UTF-8 become "?". With `names`
// (names from the system): they get codes from `names`, and every other
// character is one that converts back to itself; NameCodesFull when no code
// is left.
std::string ToUtf8(TextView text, const NameCodes* names = nullptr, Utf8For use = Utf8For::Shown);
Text FromUtf8(std::string_view utf8, NameCodes* names = nullptr);

// ASCII literal to Text (for the interpreter's own ASCII words).
Text T(std::string_view ascii);

// Letter case of A-Z / a-z only; every other character is unchanged.
Text LowerCase(TextView text);
Text UpperCase(TextView text);
inline Char LowerChar(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }

// Removes every blank outside double quotes.
Text SqueezeSpaces(TextView text);

// A UTF-8 text as the program writes it to a terminal or a log, where a game
// must not move the cursor or send the terminal commands: control characters
// (0x00-0x1F, 0x7F and U+0080-U+009F) and bytes that are not UTF-8 become
// escapes, \r \n \t or \xNN (the character's code, or the stray byte).
// A backslash stays one unless an escape or one of the letters r, n, t, x
// follows it; then it is written \\. So paths keep their backslashes, and
// every result reads back one way: "\\" is a backslash, "\r" "\n" "\t" and
// "\xNN" are escapes, any other backslash is itself. Everything else,
// Japanese included, is kept as it is.
std::string Printable(std::string_view utf8);
// The same for the text of a box, whose line breaks (CR or CR LF, as the box
// shows them) become LF; a lone LF is still \n.
std::string PrintableLines(std::string_view utf8);

}  // namespace qlumen
