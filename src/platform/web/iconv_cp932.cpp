// iconv for the browser build, which has no CP932 converter: the two
// conversions the text layer asks for ("CP932" <-> "UTF-8"), from the table
// generated out of the desktop's own conversion. Any other pair fails to open,
// as an unknown encoding does.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/web/cp932_table.hpp"

namespace {

enum Direction { kToUtf8 = 1, kFromUtf8 = 2 };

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

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-8") == 0 && std::strcmp(from, "CP932") == 0) return iconv_t(intptr_t(kToUtf8));
  if (std::strcmp(to, "CP932") == 0 && std::strcmp(from, "UTF-8") == 0) return iconv_t(intptr_t(kFromUtf8));
  errno = EINVAL;
  return iconv_t(-1);
}

int iconv_close(iconv_t) { return 0; }

size_t iconv(iconv_t cd, char** inp, size_t* inLeft, char** outp, size_t* outLeft) {
  if (!inp || !*inp) return 0;  // a reset: neither direction keeps a state
  const bool toUtf8 = intptr_t(cd) == kToUtf8;
  while (*inLeft > 0) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(*inp);
    char buffer[4];
    size_t used, made = 0;
    if (toUtf8) {
      uint32_t code = in[0], c;
      used = 1;
      if (IsLead(in[0])) {
        if (*inLeft < 2) return Fail(EINVAL);
        code = uint32_t(in[0]) << 8 | in[1];
        used = 2;
      }
      if (code < 0x80) c = code;
      else if (!Find(qlumen::kCp932ToUnicode, qlumen::kCp932ToUnicodeSize, code, c)) return Fail(EILSEQ);
      if (c < 0x80) {
        buffer[made++] = char(c);
      } else if (c < 0x800) {
        buffer[made++] = char(0xC0 | c >> 6);
        buffer[made++] = char(0x80 | (c & 0x3F));
      } else {
        buffer[made++] = char(0xE0 | c >> 12);
        buffer[made++] = char(0x80 | ((c >> 6) & 0x3F));
        buffer[made++] = char(0x80 | (c & 0x3F));
      }
    } else {
      unsigned char b = in[0];
      used = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (used == 0) return Fail(EILSEQ);
      if (*inLeft < used) return Fail(EINVAL);
      uint32_t c = used == 1 ? b : used == 2 ? b & 0x1F : used == 3 ? b & 0x0F : b & 0x07;
      for (size_t i = 1; i < used; ++i) {
        if ((in[i] & 0xC0) != 0x80) return Fail(EILSEQ);
        c = c << 6 | (in[i] & 0x3F);
      }
      uint32_t code;
      if (c < 0x80) code = c;
      else if (!Find(qlumen::kUnicodeToCp932, qlumen::kUnicodeToCp932Size, c, code)) return Fail(EILSEQ);
      if (code > 0xFF) buffer[made++] = char(code >> 8);
      buffer[made++] = char(code & 0xFF);
    }
    if (*outLeft < made) return Fail(E2BIG);
    std::memcpy(*outp, buffer, made);
    *outp += made;
    *outLeft -= made;
    *inp += used;
    *inLeft -= used;
  }
  return 0;
}

}  // extern "C"
