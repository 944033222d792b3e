// Text: a sequence of CP932 characters, one element per character.
// A single-byte character keeps its byte (0x00-0xFF); a double-byte character
// is stored as lead << 8 | trail. Conversion to UTF-8 happens only here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// UTF-8 <-> Text through iconv "CP932". Characters CP932 cannot hold become "?";
// bytes CP932 does not define become U+FFFD. Never fails.
std::string ToUtf8(TextView text);
Text FromUtf8(std::string_view utf8);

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
