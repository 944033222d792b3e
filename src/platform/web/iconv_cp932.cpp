// iconv for the browser build, which has no converters of its own: CP932
// (from the table generated out of the desktop's own conversion) and UTF-8,
// either way, which is all the text layer asks for. Any other name fails to
// open, as an unknown encoding does. With "//TRANSLIT"
// after the target, a character it cannot hold becomes '?'.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/web/cp932_table.hpp"

namespace {

enum Encoding { kUtf8, kCp932, kNone };

Encoding Named(std::string name) {
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (name == "UTF-8" || name == "UTF8") return kUtf8;
  if (name == "CP932") return kCp932;
  return kNone;
}

// A converter is a small number, never (iconv_t)-1: from, to and the
// approximation flag.
intptr_t Pack(Encoding from, Encoding to, bool translit) { return 1 + from + 8 * to + 64 * translit; }

bool Find(const qlumen::CodePair* table, size_t size, uint32_t from, uint32_t& to) {
  const qlumen::CodePair* end = table + size;
  const qlumen::CodePair* it = std::lower_bound(
      table, end, from, [](const qlumen::CodePair& p, uint32_t v) { return p.from < v; });
  if (it == end || it->from != from) return false;
  to = it->to;
  return true;
}

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

size_t Fail(int code) {
  errno = code;
  return size_t(-1);
}

// Reads one character: the bytes it takes, or 0 with `error` set (EINVAL for
// an incomplete one at the end, EILSEQ for an invalid one).
size_t Decode(Encoding from, const unsigned char* in, size_t left, uint32_t& c, int& error) {
  error = EINVAL;
  switch (from) {
    case kCp932: {
      uint32_t code = in[0];
      size_t used = 1;
      if (IsLead(in[0])) {
        if (left < 2) return 0;
        code = uint32_t(in[0]) << 8 | in[1];
        used = 2;
      }
      error = EILSEQ;
      if (code < 0x80) c = code;
      else if (!Find(qlumen::kCp932ToUnicode, qlumen::kCp932ToUnicodeSize, code, c)) return 0;
      return used;
    }
    case kUtf8: {
      const unsigned char b = in[0];
      const size_t used = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      error = EILSEQ;
      if (used == 0) return 0;
      error = EINVAL;
      if (left < used) return 0;
      c = used == 1 ? b : used == 2 ? b & 0x1F : used == 3 ? b & 0x0F : b & 0x07;
      error = EILSEQ;
      for (size_t i = 1; i < used; ++i) {
        if ((in[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (in[i] & 0x3F);
      }
      return used;
    }
    case kNone: break;
  }
  return 0;
}

// Writes one character into `out` (room for 4 bytes): the bytes it takes, or
// 0 when the encoding cannot hold it.
size_t Encode(Encoding to, uint32_t c, char* out) {
  switch (to) {
    case kCp932: {
      uint32_t code;
      if (c < 0x80) code = c;
      else if (!Find(qlumen::kUnicodeToCp932, qlumen::kUnicodeToCp932Size, c, code)) return 0;
      size_t made = 0;
      if (code > 0xFF) out[made++] = char(code >> 8);
      out[made++] = char(code & 0xFF);
      return made;
    }
    case kUtf8:
      if (c < 0x80) {
        out[0] = char(c);
        return 1;
      }
      if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
      }
      if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
      }
      out[0] = char(0xF0 | c >> 18);
      out[1] = char(0x80 | ((c >> 12) & 0x3F));
      out[2] = char(0x80 | ((c >> 6) & 0x3F));
      out[3] = char(0x80 | (c & 0x3F));
      return 4;
    case kNone: break;
  }
  return 0;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  std::string target = to;
  const size_t slashes = target.find("//");
  const bool translit = slashes != std::string::npos && target.compare(slashes, std::string::npos, "//TRANSLIT") == 0;
  if (slashes != std::string::npos) target.resize(slashes);
  const Encoding t = Named(target), f = Named(from);
  if (t == kNone || f == kNone) {
    errno = EINVAL;
    return iconv_t(-1);
  }
  return iconv_t(Pack(f, t, translit));
}

int iconv_close(iconv_t) { return 0; }

size_t iconv(iconv_t cd, char** inp, size_t* inLeft, char** outp, size_t* outLeft) {
  if (!inp || !*inp) return 0;  // a reset: no conversion keeps a state
  const intptr_t packed = intptr_t(cd) - 1;
  const auto from = Encoding(packed % 8), to = Encoding(packed / 8 % 8);
  const bool translit = packed / 64 != 0;
  size_t approximated = 0;
  while (*inLeft > 0) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(*inp);
    uint32_t c = 0;
    int error;
    const size_t used = Decode(from, in, *inLeft, c, error);
    if (used == 0) return Fail(error);
    char buffer[4];
    size_t made = Encode(to, c, buffer);
    if (made == 0) {
      if (!translit) return Fail(EILSEQ);
      made = Encode(to, '?', buffer);
      ++approximated;
    }
    if (*outLeft < made) return Fail(E2BIG);
    std::memcpy(*outp, buffer, made);
    *outp += made;
    *outLeft -= made;
    *inp += used;
    *inLeft -= used;
  }
  return approximated;
}

}  // extern "C"
