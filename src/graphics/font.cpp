// FontRenderer: the registered lookup finds a font file for a page font;
// FreeType renders its glyphs as 1-bit masks, which are cached per face, pixel
// size, style and character.
#include "graphics/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace qlumen {

namespace {

FontLookup& RegisteredLookup() {
  static FontLookup lookup;
  return lookup;
}

// Fonts larger than this many pixels per em are drawn at this size: a glyph of
// 32767 points would need gigabytes of bitmap, and nothing that large fits a page.
constexpr int kMaxPixelSize = 4096;

struct Glyph {
  int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
  int width = 0, height = 0;
  int advance = 0;
  std::vector<uint8_t> bits;  // width * height, 1 where the glyph covers the pixel
};

struct GlyphKey {
  const void* face;
  int pixels;
  uint32_t codepoint;
  uint8_t style;  // bit 0 bold, bit 1 italic
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = h * 1000003u ^ size_t(k.pixels);
    h = h * 1000003u ^ size_t(k.codepoint);
    return h * 31u ^ k.style;
  }
};

struct Metrics {
  int ascent = 0;
  int height = 0;
};

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (s[i] & 0x3F);
    out.push_back(cp);
  }
  return out;
}

}  // namespace

void RegisterFontLookup(FontLookup lookup) { RegisteredLookup() = std::move(lookup); }

struct FontRenderer::Impl {
  bool started = false;
  FT_Library library = nullptr;
  std::unordered_map<std::string, FT_Face> facesByName;
  std::unordered_map<std::string, FT_Face> facesByFile;
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
  std::unordered_map<GlyphKey, Metrics, GlyphKeyHash> metrics;  // codepoint 0, style 0
  FT_Face sizedFace = nullptr;
  int sizedPixels = 0;

  ~Impl() {
    for (auto& [file, face] : facesByFile) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  void Start() {
    if (started) return;
    started = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }

  FT_Face OpenFile(const std::string& file, int index) {
    std::string key = file + '#' + std::to_string(index);
    auto it = facesByFile.find(key);
    if (it != facesByFile.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
      if (face) FT_Done_Face(face);
      face = nullptr;
    }
    facesByFile.emplace(key, face);
    return face;
  }

  // The face for a face name, as the backend's lookup finds it; null when
  // there is none.
  FT_Face Resolve(const std::string& name) {
    auto it = facesByName.find(name);
    if (it != facesByName.end()) return it->second;
    FT_Face face = nullptr;
    if (const FontLookup& lookup = RegisteredLookup()) {
      const FontFile file = lookup(name);
      if (!file.path.empty()) face = OpenFile(file.path, file.index);
    }
    facesByName.emplace(name, face);
    return face;
  }

  FT_Face FaceFor(const PageFont& font) {
    Start();
    if (!library) return nullptr;
    return Resolve(font.face);
  }

  bool SetSize(FT_Face face, int pixels) {
    if (face == sizedFace && pixels == sizedPixels) return true;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return false;
    sizedFace = face;
    sizedPixels = pixels;
    return true;
  }

  const Metrics& MetricsFor(FT_Face face, int pixels) {
    GlyphKey key{face, pixels, 0, 0};
    auto it = metrics.find(key);
    if (it != metrics.end()) return it->second;
    Metrics m;
    // The line box is the hhea ascent plus descent; for the IPA faces that is
    // exactly one em (16 pixels at 12 points), as the faces they stand in for.
    const double ascent = face->ascender, descent = -face->descender;
    double scale = double(pixels) / face->units_per_EM;
    m.ascent = int(std::lround(ascent * scale));
    m.height = std::max(1, int(std::lround((ascent + descent) * scale)));
    return metrics.emplace(key, m).first->second;
  }

  const Glyph* GlyphFor(FT_Face face, int pixels, uint32_t codepoint, uint8_t style) {
    GlyphKey key{face, pixels, codepoint, style};
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return &it->second;
    Glyph g;
    if (SetSize(face, pixels) &&
        FT_Load_Glyph(face, FT_Get_Char_Index(face, codepoint),
                      FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_GlyphSlot slot = face->glyph;
      FT_Pos advance = slot->advance.x;
      if (style & 2) {
        // Slanted about the baseline, as synthetic italics are.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (style & 1) {
        // Synthetic bold: the outline widens by about one pixel per 16 of size.
        FT_Pos strength = 64 * std::max(1, pixels / 16);
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
        advance += strength;
      }
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.bits.assign(size_t(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
          const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
          for (int x = 0; x < g.width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
              g.bits[size_t(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
              g.bits[size_t(y) * g.width + x] = row[x] >= 128;
          }
        }
      }
      g.advance = int((advance + 32) >> 6);
    }
    return &glyphs.emplace(key, std::move(g)).first->second;
  }
};

FontRenderer::FontRenderer() : impl_(std::make_unique<Impl>()) {}
FontRenderer::~FontRenderer() = default;

int FontRenderer::PixelSize(int points) {
  // Points at 96 dpi, rounded as Windows rounds font heights (12 pt = 16 px).
  int pixels = int((int64_t(std::max(points, 1)) * 96 + 36) / 72);
  return std::clamp(pixels, 1, kMaxPixelSize);
}

int FontRenderer::LineHeight(const PageFont& font) {
  int pixels = PixelSize(font.size);
  FT_Face face = impl_->FaceFor(font);
  if (!face) return pixels;
  return impl_->MetricsFor(face, pixels).height;
}

void FontRenderer::Draw(Image& image, int x, int y, const Text& text, const PageFont& font,
                        uint32_t colour, const NameCodes* names) {
  if (text.empty()) return;
  FT_Face face = impl_->FaceFor(font);
  if (!face) return;
  const int pixels = PixelSize(font.size);
  const uint8_t style = uint8_t((font.bold ? 1 : 0) | (font.italic ? 2 : 0));
  const int baseline = y + impl_->MetricsFor(face, pixels).ascent;
  int64_t pen = x;
  for (uint32_t cp : DecodeUtf8(ToUtf8(text, names))) {
    if (pen >= image.width) break;
    const Glyph* g = impl_->GlyphFor(face, pixels, cp, style);
    const int64_t gx = pen + g->left;
    const int64_t gy = int64_t(baseline) - g->top;
    const int64_t x0 = std::max<int64_t>(0, -gx), x1 = std::min<int64_t>(g->width, image.width - gx);
    const int64_t y0 = std::max<int64_t>(0, -gy), y1 = std::min<int64_t>(g->height, image.height - gy);
    for (int64_t r = y0; r < y1; ++r) {
      const uint8_t* bits = g->bits.data() + r * g->width;
      uint32_t* row = image.Row(int(gy + r)) + gx;
      for (int64_t c = x0; c < x1; ++c)
        if (bits[c]) row[c] = colour;
    }
    pen += g->advance;
  }
}

}  // namespace qlumen
