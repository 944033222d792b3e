// CP932 characters: decoding script bytes, and the one place where text
// meets UTF-8 (fonts, dialogs, the terminal, file names).
#include "core/text.hpp"

#include "core/cp932_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace qlumen {

Text TextFromBytes(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned b = static_cast<unsigned char>(bytes[i]);
    if (IsLeadByte(b)) {
      unsigned c = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 0;
      out.push_back(Char((b << 8) | c));
    } else {
      out.push_back(Char(b));
    }
  }
  return out;
}

std::string BytesFromText(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (Char c : text) {
    if (c > 0xFF) {
      out.push_back(char(c >> 8));
      out.push_back(char(c & 0xFF));
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

namespace {

// The table's answer for `from`; false when it has none.
bool Find(const Cp932Pair* table, size_t size, uint32_t from, uint32_t& to) {
  const Cp932Pair* end = table + size;
  const Cp932Pair* it =
      std::lower_bound(table, end, from, [](const Cp932Pair& p, uint32_t v) { return p.from < v; });
  if (it == end || it->from != from) return false;
  to = it->to;
  return true;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One byte read alone: ASCII, a half-width katakana, or U+FFFD for a byte
// that is no character by itself (a lead byte, 0x80, 0xA0, 0xFD-0xFF).
void AppendByte(std::string& out, unsigned b) {
  uint32_t c;
  if (b < 0x80) out += char(b);
  else if (Find(kCp932ToUnicode, kCp932ToUnicodeSize, b, c)) AppendUtf8(out, c);
  else out += kReplacement;
}

// A character's UTF-8 form, made once per thread. Size kUnconverted: not yet.
struct Utf8Char {
  static constexpr uint8_t kUnconverted = 0xFF;
  uint8_t size = kUnconverted;
  char bytes[15];
};
using Utf8Block = std::array<Utf8Char, 256>;  // the characters of one lead byte

// The UTF-8 form of one character. A code the table lacks is read as its
// bytes are: a pair whose first byte is a character of its own (ASCII or a
// half-width katakana, as after a stray 0x7F) is those two characters, the
// second alone; any other is U+FFFD.
const Utf8Char& Utf8Of(Char c) {
  thread_local std::array<std::unique_ptr<Utf8Block>, 256> blocks;
  std::unique_ptr<Utf8Block>& block = blocks[c >> 8];
  if (!block) block = std::make_unique<Utf8Block>();
  Utf8Char& u = (*block)[c & 0xFF];
  if (u.size == Utf8Char::kUnconverted) {
    std::string converted;
    uint32_t code;
    const unsigned lead = c >> 8, trail = c & 0xFF;
    if (Find(kCp932ToUnicode, kCp932ToUnicodeSize, c, code)) {
      AppendUtf8(converted, code);
    } else if (c <= 0xFF) {
      AppendByte(converted, c);
    } else if (lead < 0x80 || Find(kCp932ToUnicode, kCp932ToUnicodeSize, lead, code)) {
      AppendByte(converted, lead);
      AppendByte(converted, trail);
    } else {
      converted = kReplacement;
    }
    // Two bytes give at most two code points or replacements.
    u.size = uint8_t(std::min(converted.size(), sizeof u.bytes));
    std::memcpy(u.bytes, converted.data(), u.size);
  }
  return u;
}

// The length of the well-formed UTF-8 sequence `s` starts with (no overlong
// form, no surrogate, nothing above U+10FFFF); 0 when it starts with none.
size_t ValidUtf8Length(std::string_view s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return 1;
  size_t len;
  uint32_t lowest;
  if (b >= 0xC2 && b <= 0xDF) len = 2, lowest = 0x80;
  else if ((b & 0xF0) == 0xE0) len = 3, lowest = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) len = 4, lowest = 0x10000;
  else return 0;
  if (s.size() < len) return 0;
  uint32_t cp = b & (0x7Fu >> len);
  for (size_t i = 1; i < len; ++i) {
    const unsigned char t = static_cast<unsigned char>(s[i]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The code point of one well-formed UTF-8 sequence.
uint32_t CodePoint(std::string_view s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  uint32_t cp = s.size() == 1 ? b : b & (0x7Fu >> s.size());
  for (size_t i = 1; i < s.size(); ++i) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// Bytes as they can be shown: each byte that is not UTF-8 becomes U+FFFD.
std::string ShownUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = ValidUtf8Length(s.substr(i));
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// ASCII characters of a system name that a script's text cannot carry as
// themselves (see NameCodes).
constexpr bool NeedsCode(unsigned char b) { return b == '\\' || b == '"'; }

}  // namespace

// ------------------------------------------------------------ NameCodes

NameCodes::NameCodes() = default;

int NameCodes::IndexOf(Char code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead < 0xF0 || lead > 0xF9) return -1;
  int t;
  if (trail >= 0x40 && trail <= 0x7E) t = int(trail) - 0x40;
  else if (trail >= 0x80 && trail <= 0xFC) t = int(trail) - 0x41;
  else return -1;
  return int(lead - 0xF0) * 188 + t;
}

Char NameCodes::CodeAt(int index) {
  const int t = index % 188;
  return Char((0xF0 + index / 188) << 8 | (t < 63 ? 0x40 + t : 0x41 + t));
}

Char NameCodes::CodeFor(std::string_view real) {
  if (auto it = given_.find(std::string(real)); it != given_.end()) return it->second;
  if (real_.empty()) {
    real_.resize(kCapacity);
    reserved_.resize(kCapacity);
  }
  while (next_ >= 0 && (reserved_[size_t(next_)] || !real_[size_t(next_)].empty())) --next_;
  if (next_ < 0) return 0;
  const Char code = CodeAt(next_);
  real_[size_t(next_)] = std::string(real);
  given_.emplace(std::string(real), code);
  --next_;
  return code;
}

void NameCodes::Reserve(TextView scriptText) {
  for (Char c : scriptText) {
    if (!InUserArea(c)) continue;
    const int i = IndexOf(c);
    if (i < 0) continue;
    if (reserved_.empty()) {
      real_.resize(kCapacity);
      reserved_.resize(kCapacity);
    }
    reserved_[size_t(i)] = true;  // a code already given keeps carrying its name
  }
}

// ------------------------------------------------------------ UTF-8

std::string ToUtf8(TextView text, const NameCodes* names, Utf8For use) {
  std::string out;
  out.reserve(text.size());
  // Character by character, so an undefined double-byte code costs one
  // replacement and never shifts the characters after it.
  for (Char c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
      continue;
    }
    if (names && NameCodes::InUserArea(c)) {
      if (const std::string* real = names->RealOf(c)) {
        // A carried byte that is not UTF-8 is a single byte of 0x80 or more.
        if (use == Utf8For::Shown && real->size() == 1 && static_cast<unsigned char>((*real)[0]) >= 0x80)
          out += "\xEF\xBF\xBD";
        else
          out += *real;
        continue;
      }
    }
    const Utf8Char& u = Utf8Of(c);
    out.append(u.bytes, u.size);
  }
  return out;
}

Text FromUtf8(std::string_view utf8, NameCodes* names) {
  bool plain = true;
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (names && NeedsCode(b))) {
      plain = false;
      break;
    }
  }
  if (plain) {
    Text out;
    out.reserve(utf8.size());
    for (char c : utf8) out.push_back(Char(static_cast<unsigned char>(c)));
    return out;
  }
  Text out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 && !(names && NeedsCode(b))) {
      out.push_back(Char(b));
      ++i;
      continue;
    }
    // One character, or one byte that does not start a well-formed one.
    const size_t len = b < 0x80 ? 1 : ValidUtf8Length(utf8.substr(i));
    const std::string_view unit = utf8.substr(i, len == 0 ? 1 : len);
    i += unit.size();
    uint32_t found;
    if (len > 1 && Find(kUnicodeToCp932, kUnicodeToCp932Size, CodePoint(unit), found)) {
      // Typed text takes CP932's nearest character (the wave dash becomes
      // the full-width tilde); a name takes only a character that converts
      // back to the same bytes and that no carried character can be.
      const Char t = Char(found);
      const Utf8Char& back = Utf8Of(t);
      if (!names || (!NameCodes::InUserArea(t) && std::string_view(back.bytes, back.size) == unit)) {
        out.push_back(t);
        continue;
      }
    }
    if (!names) {
      out.push_back(u'?');
      continue;
    }
    const Char code = names->CodeFor(unit);
    if (code == 0) throw NameCodesFull{ShownUtf8(utf8)};
    out.push_back(code);
  }
  return out;
}

Text T(std::string_view ascii) {
  Text out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(Char(static_cast<unsigned char>(c)));
  return out;
}

Text LowerCase(TextView text) {
  Text out(text);
  for (Char& c : out) c = LowerChar(c);
  return out;
}

Text UpperCase(TextView text) {
  Text out(text);
  for (Char& c : out) {
    if (c >= u'a' && c <= u'z') c = Char(c - 32);
  }
  return out;
}

Text SqueezeSpaces(TextView text) {
  if (text.find(u' ') == TextView::npos) return Text(text);  // the usual statement
  Text out;
  out.reserve(text.size());
  bool inside = false;
  for (Char c : text) {
    if (c == u'"') inside = !inside;
    else if (c == u' ' && !inside) continue;
    out.push_back(c);
  }
  return out;
}

namespace {

void AppendEscape(std::string& out, unsigned char b) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t SequenceAt(std::string_view s, size_t i) {
  const unsigned char b = s[i];
  const size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  const unsigned char second = s[i + 1];
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
      (b == 0xF4 && second >= 0x90))
    return 0;
  return len;
}

// Whether the character at s[i] is written as an escape (begins with "\\").
bool WrittenEscaped(std::string_view s, size_t i, bool boxLines) {
  if (i >= s.size()) return false;
  const unsigned char b = s[i];
  if (b == '\\') return true;
  if (b == '\r') return !boxLines;
  if (b < 0x20 || b == 0x7F) return true;
  if (b < 0x80) return false;
  const size_t len = SequenceAt(s, i);
  return len == 0 || (len == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
}

std::string Escaped(std::string_view s, bool boxLines) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      if (b == '\\') {
        // Doubled only where it would read as the start of an escape: paths
        // such as data\save.dat stay as the game wrote them.
        const char next = i < s.size() ? s[i] : '\0';
        const bool ambiguous =
            next == 'r' || next == 'n' || next == 't' || next == 'x' || WrittenEscaped(s, i, boxLines);
        out += ambiguous ? "\\\\" : "\\";
      } else if (b == '\r' && boxLines) {
        out += '\n';
        if (i < s.size() && s[i] == '\n') ++i;
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\n') {
        out += "\\n";
      } else if (b == '\t') {
        out += "\\t";
      } else if (b < 0x20 || b == 0x7F) {
        AppendEscape(out, b);
      } else {
        out += char(b);
      }
      continue;
    }
    const size_t len = SequenceAt(s, i);
    if (len == 0) {
      AppendEscape(out, b);
      ++i;
    } else if (len == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      AppendEscape(out, static_cast<unsigned char>(s[i + 1]));  // C1: U+0080-U+009F
      i += 2;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view utf8) { return Escaped(utf8, false); }

std::string PrintableLines(std::string_view utf8) { return Escaped(utf8, true); }

}  // namespace qlumen
