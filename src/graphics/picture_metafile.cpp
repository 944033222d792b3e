// Windows metafiles through libwmf's SVG output and enhanced metafiles through
// libemf2svg, with the corrections each needs made around them (see
// picture_metafile.hpp). The desktop's picture module and the browser build
// both compile this file, each with the converters it has.
#include "graphics/picture_metafile.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"

// The metafile libraries are linked whenever their headers are installed.
#if __has_include(<libwmf/svg.h>)
#define QLUMEN_HAVE_WMF 1
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>
#endif
#if __has_include(<emf2svg.h>)
#define QLUMEN_HAVE_EMF2SVG 1
#include <emf2svg.h>
#endif

namespace qlumen::pictures {

namespace {

#ifdef QLUMEN_HAVE_WMF
// libwmf measures text with font files of its own choosing and gives up when
// it finds none; every name it asks for maps to one installed outline font.
// The SVG it writes names the face, and librsvg renders text through
// fontconfig, so only metrics come from this file. libwmf looks a mapped
// file up in its font folders, so the folder and the name are kept apart.
struct WmfFont {
  const char* folder;
  const char* file;
};

const WmfFont* FindWmfFont() {
  static const WmfFont kCandidates[] = {
      {"/usr/share/fonts/truetype/dejavu", "DejaVuSans.ttf"},
      {"/usr/share/fonts/opentype/ipafont-gothic", "ipag.ttf"},
      {"/usr/share/fonts/truetype", "fonts-japanese-gothic.ttf"},
  };
  for (const WmfFont& font : kCandidates)
    if (access((std::string(font.folder) + "/" + font.file).c_str(), R_OK) == 0) return &font;
  return nullptr;
}

// libwmf sizes its tables from the file's own header, so a damaged file can
// ask for gigabytes. One budget of 256 MiB holds what a metafile takes: the
// records we prepare for libwmf (see PrepareWmfRecords) first, then every
// allocation of libwmf, which fails (and libwmf reports an error) once the
// budget is spent.
struct WmfBudget {
  static constexpr size_t kLimit = size_t(256) << 20;
  static constexpr size_t kHeader = 16;  // keeps the block's size, and alignment
  size_t used = 0;
};

void* WmfRealloc(void* context, void* mem, size_t size) {
  auto* budget = static_cast<WmfBudget*>(context);
  size_t old = 0;
  char* base = nullptr;
  if (mem) {
    base = static_cast<char*>(mem) - WmfBudget::kHeader;
    std::memcpy(&old, base, sizeof old);
  }
  if (size > WmfBudget::kLimit || size - std::min(size, old) > WmfBudget::kLimit - budget->used)
    return nullptr;
  char* p = static_cast<char*>(std::realloc(base, size + WmfBudget::kHeader));
  if (!p) return nullptr;
  budget->used = budget->used - old + size;
  std::memcpy(p, &size, sizeof size);
  return p + WmfBudget::kHeader;
}

void* WmfMalloc(void* context, size_t size) { return WmfRealloc(context, nullptr, size); }

void WmfFree(void* context, void* mem) {
  if (!mem) return;
  auto* budget = static_cast<WmfBudget*>(context);
  char* base = static_cast<char*>(mem) - WmfBudget::kHeader;
  size_t size;
  std::memcpy(&size, base, sizeof size);
  budget->used -= size;
  std::free(base);
}

// libwmf's SVG output needs two corrections, made around its drawing calls:
//
// It fills every shape at half opacity while the background mode is
// transparent. That mode only leaves the gaps of hatched brushes unpainted:
// a solid or pattern brush paints its whole shape. Each call sees an opaque
// background mode unless its brush is hatched (for which half opacity stays
// as libwmf's stand-in for the gaps).
//
// It writes every colour as the nearest of the SVG colour names, so that
// orange (255, 128, 0) comes out as darkorange (255, 140, 0). Ahead of each
// call's output goes a comment with the call's exact colours, which
// UseExactWmfColours then puts in place of the names.
//
// The wrapped functions are libwmf's own SVG ones, the same for every file.
wmfFunctionReference gSvgFunctions;

constexpr std::string_view kColourMark = "<!--qlumen-colours ";

std::string HexColour(const wmfRGB& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// Writes the mark: the colours that names after "fill:" and "stroke:" stand
// for in what the call writes. A mark without colours leaves the names.
void MarkColours(wmfAPI* api, const wmfRGB* fill, const wmfRGB* stroke) {
  wmf_svg_t* ddata = WMF_SVG_GetData(api);
  if (!ddata->out) return;
  std::string mark(kColourMark);
  if (fill && stroke) mark += HexColour(*fill) + " " + HexColour(*stroke);
  mark += "-->";
  wmf_stream_printf(api, ddata->out, const_cast<char*>("%s"), mark.c_str());
}

// Shapes and lines: the brush fills, the pen outlines.
template <typename Info, void (*wmfFunctionReference::*Member)(wmfAPI*, Info*)>
void DrawShape(wmfAPI* api, Info* info) {
  wmfDC* dc = info->dc;
  const wmfRGB none{0, 0, 0};
  MarkColours(api, dc->brush ? &dc->brush->lbColor : &none, dc->pen ? &dc->pen->lopnColor : &none);
  const U16 mode = dc->bgmode;
  if (dc->brush && dc->brush->lbStyle != BS_HATCHED) dc->bgmode = OPAQUE;
  (gSvgFunctions.*Member)(api, info);
  dc->bgmode = mode;
}

// Regions are filled and framed with the brush.
void DrawRegion(wmfAPI* api, wmfPolyRectangle_t* info, void (*draw)(wmfAPI*, wmfPolyRectangle_t*)) {
  const wmfRGB none{0, 0, 0};
  const wmfRGB* brush = info->dc->brush ? &info->dc->brush->lbColor : &none;
  MarkColours(api, brush, brush);
  draw(api, info);
}

// Text is filled with the text colour.
void DrawText(wmfAPI* api, wmfDrawText_t* info) {
  MarkColours(api, &info->dc->textcolor, &info->dc->textcolor);
  gSvgFunctions.draw_text(api, info);
}

void DrawPixel(wmfAPI* api, wmfDrawPixel_t* info) {
  MarkColours(api, &info->color, &info->color);
  gSvgFunctions.draw_pixel(api, info);
}

// Every other call that may write: a mark that ends the previous call's part.
template <typename Info, void (*wmfFunctionReference::*Member)(wmfAPI*, Info*)>
void DrawOther(wmfAPI* api, Info* info) {
  MarkColours(api, nullptr, nullptr);
  (gSvgFunctions.*Member)(api, info);
}

void WrapSvgFunctions(wmfAPI* api) {
  auto* f = static_cast<wmfFunctionReference*>(api->function_reference);
  gSvgFunctions = *f;
  f->draw_pie = DrawShape<wmfDrawArc_t, &wmfFunctionReference::draw_pie>;
  f->draw_chord = DrawShape<wmfDrawArc_t, &wmfFunctionReference::draw_chord>;
  f->draw_arc = DrawShape<wmfDrawArc_t, &wmfFunctionReference::draw_arc>;
  f->draw_ellipse = DrawShape<wmfDrawArc_t, &wmfFunctionReference::draw_ellipse>;
  f->draw_line = DrawShape<wmfDrawLine_t, &wmfFunctionReference::draw_line>;
  f->poly_line = DrawShape<wmfPolyLine_t, &wmfFunctionReference::poly_line>;
  f->draw_polygon = DrawShape<wmfPolyLine_t, &wmfFunctionReference::draw_polygon>;
  f->draw_polypolygon = DrawShape<wmfPolyPoly_t, &wmfFunctionReference::draw_polypolygon>;
  f->draw_rectangle = DrawShape<wmfDrawRectangle_t, &wmfFunctionReference::draw_rectangle>;
  f->draw_text = DrawText;
  f->draw_pixel = DrawPixel;
  f->region_paint = [](wmfAPI* api, wmfPolyRectangle_t* info) { DrawRegion(api, info, gSvgFunctions.region_paint); };
  f->region_frame = [](wmfAPI* api, wmfPolyRectangle_t* info) { DrawRegion(api, info, gSvgFunctions.region_frame); };
  f->flood_interior = DrawOther<wmfFlood_t, &wmfFunctionReference::flood_interior>;
  f->flood_exterior = DrawOther<wmfFlood_t, &wmfFunctionReference::flood_exterior>;
  f->rop_draw = DrawOther<wmfROP_Draw_t, &wmfFunctionReference::rop_draw>;
  f->bmp_draw = DrawOther<wmfBMP_Draw_t, &wmfFunctionReference::bmp_draw>;
}

// Copies `text` to `out` with each colour name after `property` replaced by
// `hex`.
void ReplaceColourNames(std::string_view text, std::string_view property, const std::string& hex,
                        std::string& out) {
  size_t from = 0;
  for (size_t at = text.find(property); at != std::string_view::npos; at = text.find(property, at + 1)) {
    const size_t name = at + property.size();
    size_t end = name;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end == name || text.substr(name, end - name) == "none") continue;
    out.append(text, from, name - from);
    out.append(hex);
    from = end;
  }
  out.append(text, from);
}

// Puts the colours of each mark in place of the names written after it, and
// takes the marks out. The document is copied once, part by part: a picture
// of a great many shapes has as many marks.
void UseExactWmfColours(std::string& svg) {
  size_t at = svg.find(kColourMark);
  if (at == std::string::npos) return;
  std::string out(svg, 0, at);
  out.reserve(svg.size());
  std::string filled;
  while (at != std::string::npos) {
    const size_t close = svg.find("-->", at);
    if (close == std::string::npos) {
      out.append(svg, at);
      break;
    }
    const bool coloured = close - at == kColourMark.size() + 15;
    const size_t next = svg.find(kColourMark, close + 3);
    const std::string_view part =
        std::string_view(svg).substr(close + 3, next == std::string::npos ? std::string::npos : next - close - 3);
    if (coloured) {
      filled.clear();
      ReplaceColourNames(part, "fill:", svg.substr(at + kColourMark.size(), 7), filled);
      ReplaceColourNames(filled, "stroke:", svg.substr(at + kColourMark.size() + 8, 7), out);
    } else {
      out.append(part);
    }
    at = next;
  }
  svg = std::move(out);
}

// The frame of a placeable metafile: its bounding box in its own units.
struct PlaceableFrame {
  int16_t left, top;
  int width, height;
  int unitsPerInch;
};

constexpr size_t kPlaceableSize = 22;
constexpr size_t kMaxSavedStates = 1024;
constexpr size_t kWmfHeaderSize = 18;

std::optional<PlaceableFrame> ReadPlaceableFrame(const uint8_t* d, size_t n) {
  if (n < kPlaceableSize || Le32(d) != 0x9AC6CDD7) return std::nullopt;
  PlaceableFrame f;
  f.left = int16_t(Le16(d + 6));
  f.top = int16_t(Le16(d + 8));
  f.width = int16_t(Le16(d + 10)) - f.left;
  f.height = int16_t(Le16(d + 12)) - f.top;
  f.unitsPerInch = Le16(d + 14);
  // A placeable file without a usable frame cannot be sized. The frame's
  // size goes into 16-bit record fields (see PrepareWmfRecords).
  if (f.width <= 0 || f.height <= 0 || f.width > 32767 || f.height > 32767 || f.unitsPerInch == 0) BadPicture();
  return f;
}

// Appends a record of `function` with 16-bit parameters.
void AppendWmfRecord(std::vector<uint8_t>& out, uint16_t function, std::initializer_list<int> params) {
  const size_t at = out.size();
  out.resize(at + 6 + 2 * params.size());
  Put32(out, at, uint32_t(3 + params.size()));
  Put16(out, at + 4, function);
  size_t p = at + 6;
  for (int v : params) {
    Put16(out, p, uint32_t(v) & 0xFFFF);
    p += 2;
  }
}

// The records that set the parts of the drawing state which libwmf's SaveDC
// resets in the working state (GDI's keeps them until they are changed):
// text alignment, text colour, background colour and mode, polygon fill
// mode, raster operation, character spacing and text justification.
// Their functions, in order.
constexpr uint16_t kResetBySave[] = {0x0102, 0x0104, 0x0106, 0x0108, 0x012E, 0x0201, 0x0209, 0x020A};

// The place of `function` among them, or -1.
int ResetBySaveSlot(uint16_t function) {
  for (size_t i = 0; i < std::size(kResetBySave); ++i)
    if (kResetBySave[i] == function) return int(i);
  return -1;
}

// Gives the records to libwmf with two corrections, or an empty vector for a
// file too short to hold its headers:
//
// A placeable metafile is drawn the way a picture player draws it: in
// anisotropic mapping with the window on the frame and the viewport on the
// picture. The file's own window records then move and scale the window
// within that viewport. libwmf starts from a viewport of its own (1024 x 1024
// units), so these settings go in as records ahead of the file's; the
// viewport is the frame's size in the file's units, and the SVG output maps
// it onto the picture.
//
// After each SaveDC the settings that libwmf resets there are set again to
// the values they had (kept on a stack of our own through SaveDC and
// RestoreDC), so that, say, text after a SaveDC keeps its baseline alignment
// and colour.
//
// Each SaveDC thus adds the records of the settings made so far, and keeps a
// copy of them on the stack: a file of nothing but SaveDC records after a
// few long setting records would grow without end. What the records and the
// stack take is charged to `budget`, and a file that spends it is refused.
//
// A file that saves more than kMaxSavedStates states without restoring them
// is refused too: libwmf keeps each saved state in allocations that it
// tracks in one list, searched on every later allocation and release, so
// its time grows with the square of the depth (0.1 s at 4096 states, a
// minute at 170,000). Pictures nest a few levels deep.
std::vector<uint8_t> PrepareWmfRecords(const uint8_t* d, size_t n, const PlaceableFrame* frame,
                                       const WmfBudget& budget) {
  const size_t headerAt = frame ? kPlaceableSize : 0;
  const size_t recordsAt = headerAt + kWmfHeaderSize;
  if (n < recordsAt) return {};
  std::vector<uint8_t> out(d, d + recordsAt);
  if (frame) {
    const PlaceableFrame& f = *frame;
    AppendWmfRecord(out, 0x0103, {8});                  // SetMapMode(MM_ANISOTROPIC)
    AppendWmfRecord(out, 0x020B, {f.top, f.left});      // SetWindowOrg(y, x)
    AppendWmfRecord(out, 0x020C, {f.height, f.width});  // SetWindowExt(y, x)
    AppendWmfRecord(out, 0x020D, {0, 0});               // SetViewportOrg(y, x)
    AppendWmfRecord(out, 0x020E, {f.height, f.width});  // SetViewportExt(y, x)
  }
  // The last record of each setting, in the order of kResetBySave, and
  // their size in bytes: what a SaveDC adds.
  struct State {
    std::array<std::vector<uint8_t>, std::size(kResetBySave)> records;
    size_t bytes = 0;
  };
  // What a state on the stack takes besides its records: itself and the
  // allocator's share of each record.
  constexpr size_t kStateCost = sizeof(State) + std::size(kResetBySave) * 16;
  State state;
  std::vector<State> saved;
  size_t savedBytes = 0;  // what the stack takes
  auto charge = [&](size_t more) {
    const size_t held = out.size() + savedBytes;
    if (held > budget.kLimit || more > budget.kLimit - held) BadPicture();
  };
  size_t largest = 5;  // words in the largest record added
  size_t at = recordsAt;
  while (n - at >= 6) {
    const uint64_t words = Le32(d + at);
    const uint16_t function = Le16(d + at + 4);
    // A record that does not fit goes to libwmf unchanged, with the rest.
    if (words < 3 || words * 2 > n - at) break;
    const uint8_t* record = d + at;
    const size_t bytes = size_t(words) * 2;
    out.insert(out.end(), record, record + bytes);
    at += bytes;
    if (function == 0x0000) break;  // end of file
    if (const int slot = ResetBySaveSlot(function); slot >= 0) {
      std::vector<uint8_t>& set = state.records[size_t(slot)];
      state.bytes = state.bytes - set.size() + bytes;
      set.assign(record, record + bytes);
      largest = std::max(largest, size_t(words));
    } else if (function == 0x001E) {  // SaveDC
      if (saved.size() >= kMaxSavedStates) BadPicture();
      charge(2 * state.bytes + kStateCost);
      saved.push_back(state);
      savedBytes += state.bytes + kStateCost;
      for (const std::vector<uint8_t>& set : state.records) out.insert(out.end(), set.begin(), set.end());
    } else if (function == 0x0127 && words >= 4) {  // RestoreDC: relative when negative
      const int level = int16_t(Le16(record + 6));
      const size_t to = level < 0 ? (size_t(-level) <= saved.size() ? saved.size() + level : saved.size())
                                  : (level >= 1 && size_t(level) <= saved.size() ? size_t(level) - 1 : saved.size());
      if (to < saved.size()) {
        for (size_t i = to; i < saved.size(); ++i) savedBytes -= saved[i].bytes + kStateCost;
        state = std::move(saved[to]);
        saved.resize(to);
      }
    }
  }
  charge(n - at);
  out.insert(out.end(), d + at, d + n);
  // The header's file size and largest record, in 16-bit words.
  const size_t added = out.size() - n;
  Put32(out, headerAt + 6, Le32(d + headerAt + 6) + uint32_t(added / 2));
  Put32(out, headerAt + 12, std::max<uint32_t>(Le32(d + headerAt + 12), uint32_t(largest)));
  return out;
}

MetafileSvg WmfToSvgImpl(const uint8_t* d, size_t n) {
  const WmfFont* font = FindWmfFont();
  if (!font) BadPicture();
  static const char* const kPsNames[] = {
      "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic", "Helvetica", "Helvetica-Oblique",
      "Helvetica-Bold", "Helvetica-BoldOblique", "Courier", "Courier-Oblique", "Courier-Bold",
      "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
  // libwmf keeps its loaded faces by file path and cannot find a second name
  // whose path is already kept, so each name gets its own spelling of the
  // path: "f", "./f", "././f" and so on.
  std::vector<std::string> files;
  for (size_t i = 0; i < std::size(kPsNames); ++i) {
    std::string file;
    for (size_t j = 0; j < i; ++j) file += "./";
    files.push_back(file + font->file);
  }
  std::vector<wmfMapping> psMap;
  for (size_t i = 0; i < std::size(kPsNames); ++i)
    psMap.push_back(wmfMapping{const_cast<char*>(kPsNames[i]), files[i].data(), FT_ENCODING_NONE});
  psMap.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});

  // Both may refuse the file: read before libwmf's handle exists, so a
  // refusal leaves nothing of it behind.
  const std::optional<PlaceableFrame> frame = ReadPlaceableFrame(d, n);
  WmfBudget budget;
  // libwmf reads through a non-const pointer.
  std::vector<uint8_t> copy = PrepareWmfRecords(d, n, frame ? &*frame : nullptr, budget);
  budget.used = copy.size();

  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.context = &budget;
  options.malloc = WmfMalloc;
  options.realloc = WmfRealloc;
  options.free = WmfFree;
  options.function = wmf_svg_function;
  options.font.ps = psMap.data();
  char* fontDirs[] = {const_cast<char*>(font->folder), nullptr};
  options.fontdirs = fontDirs;
  unsigned long flags =
      WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_FONTMAP | WMF_OPT_FONTDIRS | WMF_OPT_IGNORE_NONFATAL |
      WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    BadPicture();
  }
  WrapSvgFunctions(api);
  std::string svg;
  int w = 0, h = 0;
  wmfD_Rect bbox{};
  bool ok = !copy.empty() && wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None &&
            wmf_scan(api, 0, &bbox) == wmf_E_None;
  if (ok && frame) {
    // The picture is the frame at 96 dpi; the viewport set up for it runs
    // from (0, 0) to the frame's size in the file's own units.
    w = int(std::lround(double(frame->width) * 96 / frame->unitsPerInch));
    h = int(std::lround(double(frame->height) * 96 / frame->unitsPerInch));
    bbox.TL = {0, 0};
    bbox.BR = {float(frame->width), float(frame->height)};
  } else if (ok) {
    // Without a placeable header the bounds of what the file draws are
    // used; libwmf measures them in points (72 per inch).
    const double pw = (double(bbox.BR.x) - bbox.TL.x) * 96 / 72, ph = (double(bbox.BR.y) - bbox.TL.y) * 96 / 72;
    ok = pw > 0 && ph > 0 && pw <= kMaxPictureSide && ph <= kMaxPictureSide;
    if (ok) {
      w = std::max(1, int(pw + 0.5));
      h = std::max(1, int(ph + 0.5));
    }
  }
  ok = ok && PictureSizeAllowed(w, h);
  if (ok) {
    wmf_svg_t* ddata = WMF_SVG_GetData(api);
    ddata->out = wmf_stream_create(api, nullptr);
    ddata->Description = const_cast<char*>("picture");
    ddata->bbox = bbox;
    ddata->width = unsigned(w);
    ddata->height = unsigned(h);
    ddata->flags |= WMF_SVG_INLINE_IMAGES;
    ok = ddata->out && wmf_play(api, 0, &bbox) == wmf_E_None;
    if (ddata->out) {
      char* buffer = nullptr;
      unsigned long length = 0;
      wmf_stream_destroy(api, ddata->out, &buffer, &length);
      ddata->out = nullptr;
      if (buffer) {
        svg.assign(buffer, length);
        wmf_free(api, buffer);
      }
    }
  }
  wmf_api_destroy(api);
  if (!ok || svg.empty()) BadPicture();
  UseExactWmfColours(svg);
  return {std::move(svg), w, h};
}
#endif

#ifdef QLUMEN_HAVE_EMF2SVG
// Gives the document's root element the picture's size in pixels and a view
// box of `view` in the document's own units, stretched to fill the picture.
struct ViewBox {
  double x, y, width, height;
};

void SetRootFrame(std::string& svg, int w, int h, const ViewBox& view) {
  const size_t root = svg.find("<svg");
  if (root == std::string::npos) BadPicture();
  size_t end = svg.find('>', root);
  if (end == std::string::npos) BadPicture();
  for (const char* name : {" width=\"", " height=\"", " viewBox=\"", " preserveAspectRatio=\""}) {
    const size_t at = svg.find(name, root);
    if (at == std::string::npos || at > end) continue;
    const size_t close = svg.find('"', at + std::strlen(name));
    if (close == std::string::npos || close > end) continue;
    svg.erase(at, close + 1 - at);
    end -= close + 1 - at;
  }
  char attributes[256];
  std::snprintf(attributes, sizeof attributes,
                " width=\"%d\" height=\"%d\" viewBox=\"%.6f %.6f %.6f %.6f\" preserveAspectRatio=\"none\"", w, h,
                view.x, view.y, view.width, view.height);
  const size_t insertAt = svg[end - 1] == '/' ? end - 1 : end;
  svg.insert(insertAt, attributes);
}

// Shapes filled without a pen come out of the converter with a one-unit
// outline in their fill colour, written as stroke-width="1px" (a real pen's
// width is always written as a number without a unit). That outline makes
// every such shape half a unit larger all round; it is taken out.
void RemoveNullPenOutlines(std::string& svg) {
  static constexpr std::string_view kOutline = "stroke-width=\"1px\" stroke=\"#";
  static constexpr std::string_view kNone = "stroke=\"none\"";
  std::string out;
  out.reserve(svg.size());
  size_t from = 0;
  for (size_t at; (at = svg.find(kOutline, from)) != std::string::npos;) {
    const size_t colourEnd = at + kOutline.size() + 6;
    if (colourEnd >= svg.size() || svg[colourEnd] != '"') {
      out.append(svg, from, at + kOutline.size() - from);
      from = at + kOutline.size();
      continue;
    }
    out.append(svg, from, at - from);
    out.append(kNone);
    from = colourEnd + 1;
  }
  out.append(svg, from, std::string::npos);
  svg = std::move(out);
}

// libemf2svg checks only that each record lies inside the file, and trusts
// the counts and offsets within a record. The records whose arrays, strings
// or embedded bitmaps it reads through such fields are checked here: each
// of those must lie inside its own record.
bool EmfRecordSafe(const uint8_t* r, uint32_t type, uint32_t size) {
  auto field = [&](size_t at) { return uint64_t(Le32(r + at)); };
  // An empty array may have any offset.
  auto within = [&](uint64_t offset, uint64_t length) {
    return length == 0 || (offset <= size && length <= size - offset);
  };
  // (offset, size) fields of embedded bitmap headers and bits.
  auto bitmaps = [&](std::initializer_list<size_t> pairs) {
    for (size_t at : pairs)
      if (!within(field(at), field(at + 4))) return false;
    return true;
  };
  auto regionData = [&](size_t lengthAt, size_t dataAt) {
    const uint64_t length = field(lengthAt);
    if (!within(dataAt, length)) return false;
    return length == 0 || (length >= 32 && dataAt + 12 <= size && field(dataAt + 8) * 16 <= length - 32);
  };
  // The smallest size a record of `type` needs before its variable part.
  auto atLeast = [&](uint32_t fixed) { return size >= fixed; };
  switch (type) {
    case 1: {  // header: description and pixel format
      if (!atLeast(88) || !within(field(64), field(60) * 2)) return false;
      return size < 100 || within(field(92), field(88));
    }
    case 2: case 3: case 4: case 5: case 6:  // poly-Bezier, polygon, polyline (32-bit points)
      return atLeast(28) && within(28, field(24) * 8);
    case 85: case 86: case 87: case 88: case 89:  // the same with 16-bit points
      return atLeast(28) && within(28, field(24) * 4);
    case 7: case 8: case 90: case 91: {  // poly-polyline and poly-polygon
      if (!atLeast(32)) return false;
      const uint64_t polygons = field(24), points = field(28);
      const uint64_t pointSize = type < 90 ? 8 : 4;
      if (!within(32, polygons * 4 + points * pointSize)) return false;
      uint64_t total = 0;
      for (uint64_t i = 0; i < polygons; ++i) total += field(32 + size_t(i) * 4);
      return total <= points;
    }
    case 56: case 92:  // poly-draw: points, then one type byte each
      return atLeast(28) && within(28, field(24) * (type == 56 ? 9 : 5));
    case 49:  // create palette
      return atLeast(16) && within(16, uint64_t(Le16(r + 14)) * 4);
    case 50:  // set palette entries
      return atLeast(20) && within(20, field(16) * 4);
    case 70:  // comment (and the EMF+ records inside)
      return atLeast(12) && within(12, field(8));
    case 71: return atLeast(32) && regionData(24, 32);  // fill region
    case 72: return atLeast(40) && regionData(24, 40);  // frame region
    case 73: case 74: return atLeast(28) && regionData(24, 28);  // invert, paint region
    case 75: return atLeast(16) && regionData(8, 16);   // select clip region
    case 76: case 77: case 114: case 116:  // bit-block transfers
      return atLeast(100) && bitmaps({84, 92});
    case 78: return atLeast(128) && bitmaps({84, 92, 112, 120});  // mask blt
    case 79: return atLeast(140) && bitmaps({96, 104, 124, 132});  // plg blt
    case 80: return atLeast(76) && bitmaps({48, 56});  // set DI bits to device
    case 81: return atLeast(80) && bitmaps({48, 56});  // stretch DI bits
    case 82: return atLeast(104);  // create font: the whole logical font
    case 83: case 84: {  // text out: the string and its advances
      if (!atLeast(76)) return false;
      const uint64_t chars = field(44);
      const uint64_t advances = (field(52) & 0x2000) ? 8 : 4;
      return within(field(48), chars * (type == 84 ? 2 : 1)) && within(field(72), chars * advances);
    }
    case 93: case 94: return atLeast(32) && bitmaps({16, 24});  // pattern brushes
    case 95: return atLeast(52) && bitmaps({12, 20}) && within(52, field(48) * 4);  // extended pen
    case 108: {  // small text out: optional clip rectangle, then 8- or 16-bit text
      if (!atLeast(36)) return false;
      const uint64_t options = field(20);
      return within((options & 0x100) ? 36 : 52, field(16) * ((options & 0x200) ? 1 : 2));
    }
    case 118:  // gradient fill: vertices, then triangles or rectangles
      return atLeast(36) && within(36, field(24) * 16 + field(28) * (field(32) == 2 ? 12 : 8));
    default:
      return true;
  }
}

// The length of the records up to and including the end-of-file record, or 0
// when the records do not chain exactly (each at least 8 bytes, a multiple
// of 4 and inside the file, the first the header) or one is not safe.
size_t EmfSafeLength(const uint8_t* d, size_t n) {
  size_t at = 0;
  while (n - at >= 8) {
    const uint32_t type = Le32(d + at), size = Le32(d + at + 4);
    if (size < 8 || size % 4 != 0 || size > n - at) return 0;
    if ((at == 0) != (type == 1)) return 0;
    if (!EmfRecordSafe(d + at, type, size)) return 0;
    at += size;
    if (type == 14) return at;  // end of file
  }
  return 0;
}

// Where an enhanced metafile is drawn: the picture's size in pixels, and
// the part of the converter's output that fills it.
struct EmfPlacement {
  int width, height;
  ViewBox view;
};

// The picture is the header's frame (0.01 mm units) at 96 dpi, and shows
// everything within that frame. The records are in the device units of the
// reference device, whose size the header gives in pixels and millimetres
// (or micrometres); the converter writes them less the bounds' top-left
// corner. A file whose frame cannot be used is shown by its bounds (device
// units, inclusive) at one unit per pixel.
EmfPlacement PlaceEmf(const uint8_t* d) {
  const int64_t boundsLeft = int32_t(Le32(d + 8)), boundsTop = int32_t(Le32(d + 12));
  const int64_t boundsWidth = int64_t(int32_t(Le32(d + 16))) - boundsLeft + 1;
  const int64_t boundsHeight = int64_t(int32_t(Le32(d + 20))) - boundsTop + 1;
  const double frameLeft = int32_t(Le32(d + 24)), frameTop = int32_t(Le32(d + 28));
  const double frameWidth = double(int32_t(Le32(d + 32))) - frameLeft;
  const double frameHeight = double(int32_t(Le32(d + 36))) - frameTop;
  const double devicePixelsX = int32_t(Le32(d + 72)), devicePixelsY = int32_t(Le32(d + 76));
  // Hundredths of a millimetre across the reference device.
  double deviceWidth = int32_t(Le32(d + 80)) * 100.0, deviceHeight = int32_t(Le32(d + 84)) * 100.0;
  if (Le32(d + 4) >= 108 && int32_t(Le32(d + 100)) > 0 && int32_t(Le32(d + 104)) > 0) {
    deviceWidth = int32_t(Le32(d + 100)) / 10.0;
    deviceHeight = int32_t(Le32(d + 104)) / 10.0;
  }
  const double w = std::round(frameWidth * 96 / 2540), h = std::round(frameHeight * 96 / 2540);
  if (w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide && devicePixelsX > 0 &&
      devicePixelsY > 0 && deviceWidth > 0 && deviceHeight > 0) {
    const double scaleX = devicePixelsX / deviceWidth, scaleY = devicePixelsY / deviceHeight;
    return {int(w), int(h),
            {frameLeft * scaleX - double(boundsLeft), frameTop * scaleY - double(boundsTop), frameWidth * scaleX,
             frameHeight * scaleY}};
  }
  if (!PictureSizeAllowed(boundsWidth, boundsHeight)) BadPicture();
  return {int(boundsWidth), int(boundsHeight), {0, 0, double(boundsWidth), double(boundsHeight)}};
}

MetafileSvg EmfToSvgImpl(const uint8_t* d, size_t n) {
  // The records are checked first: the header record then lies inside the
  // file, optional fields included.
  const size_t length = EmfSafeLength(d, n);
  if (length == 0) BadPicture();
  const EmfPlacement placement = PlaceEmf(d);
  if (!PictureSizeAllowed(placement.width, placement.height)) BadPicture();
  generatorOptions options{};
  // Without a namespace prefix: with one, the converter closes clip paths
  // and definitions with unprefixed end tags, which no XML reader accepts.
  options.nameSpace = nullptr;
  options.svgDelimiter = true;
  options.emfplus = true;
  // Left at 0, the output keeps the device units.
  options.imgWidth = 0;
  options.imgHeight = 0;
  // Fixed-size fields of a record shorter than its type needs are read past
  // its end; the zeros after the copy keep such reads inside the buffer.
  std::vector<char> copy(length + 4096, 0);
  std::memcpy(copy.data(), d, length);
  char* out = nullptr;
  size_t outLength = 0;
  int ok = emf2svg(copy.data(), length, &out, &outLength, &options);
  std::string svg;
  if (out) {
    svg.assign(out, outLength);
    std::free(out);
  }
  if (!ok || svg.empty()) BadPicture();
  RemoveNullPenOutlines(svg);
  SetRootFrame(svg, placement.width, placement.height, placement.view);
  return {std::move(svg), placement.width, placement.height};
}
#endif

}  // namespace

MetafileSvg WmfToSvg(const uint8_t* d, size_t n) {
#ifdef QLUMEN_HAVE_WMF
  return WmfToSvgImpl(d, n);
#else
  BadPicture();
#endif
}

MetafileSvg EmfToSvg(const uint8_t* d, size_t n) {
#ifdef QLUMEN_HAVE_EMF2SVG
  return EmfToSvgImpl(d, n);
#else
  BadPicture();
#endif
}

}  // namespace qlumen::pictures
