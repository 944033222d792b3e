// Picture readers and writers: every format loads with its size and colours,
// saved pages read back unchanged, and bad files fail the way /pload expects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/failure.hpp"
#include "graphics/gif.hpp"
#include "graphics/picture_io.hpp"
#include "platform/metafile_loader.hpp"

namespace qlumen {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "pictures";

// Metafiles are read by the native program's module, as in the program itself.
const bool kMetafilesRegistered = (RegisterMetafileModule(), true);

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A fresh folder for files the test writes, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "qlumen_pictures_XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeFailureEx& e) {
    return e.number;
  }
  return 0;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

struct Sample {
  int x, y;
  uint32_t colour;
};

struct FixtureCase {
  const char* file;
  int width, height;
  int tolerance;
  std::vector<Sample> samples;
};

// Transparent parts come out in the window-background colour (white).
const FixtureCase kFixtureCases[] = {
    {"palette4.png", 5, 3, 0, {{1, 1, 0xFF0000}, {2, 2, 0x0000FF}, {0, 0, 0xFFFFFF}}},
    {"grey16.png", 3, 2, 1, {{0, 0, 0x000000}, {1, 0, 0x808080}, {2, 1, 0xFFFFFF}}},
    {"rgba8.png", 3, 1, 1, {{0, 0, 0x00FF00}, {1, 0, 0xFF7F7F}, {2, 0, 0xFFFFFF}}},
    {"rgb16_interlaced.png", 9, 9, 1, {{8, 0, 0xF84000}, {0, 8, 0x0040F8}, {5, 3, 0x9B405D}}},
    {"greyalpha_interlaced.png", 2, 2, 0, {{0, 0, 0x646464}, {1, 0, 0xFFFFFF}, {0, 1, 0}, {1, 1, 0xC8C8C8}}},
    {"four.bmp", 5, 3, 0, {{1, 1, 0xFF0000}, {0, 0, 0x0000FF}, {4, 2, 0x0000FF}}},
    {"mono.bmp", 9, 2, 0, {{8, 1, 0x000000}, {0, 0, 0xFFFFFF}, {7, 1, 0xFFFFFF}}},
    {"rgb24_topdown.bmp", 3, 2, 0, {{0, 0, 0xFF0000}, {2, 0, 0x0000FF}, {2, 1, 0x0A141E}}},
    {"rgb16.bmp", 2, 2, 8, {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {0, 1, 0x0000FF}, {1, 1, 0xFFFFFF}}},
    {"rgb32.bmp", 2, 2, 0, {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {0, 1, 0x0000FF}}},
    // A bitmap's alpha byte (0, 18 and 128 here) is not transparency.
    {"rgba32.bmp", 2, 2, 0, {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {0, 1, 0x000000}, {1, 1, 0x0000FF}}},
    {"rgba32_v5.bmp", 2, 2, 0, {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {0, 1, 0x000000}, {1, 1, 0x0000FF}}},
    {"rle8.bmp", 6, 2, 0, {{0, 0, 0xFF0000}, {5, 0, 0xFF0000}, {0, 1, 0x0000FF}, {5, 1, 0x00FF00}}},
    {"transparent.gif", 5, 3, 0, {{1, 1, 0xFF0000}, {0, 0, 0x0000FF}, {3, 2, 0xFFFFFF}}},
    {"flat.jpg", 16, 8, 6, {{0, 0, 0xC83C1E}, {8, 4, 0xC83C1E}}},
    // Two colours, progressive; and as CMYK with Adobe's marker, whose inverted
    // ink values must not come out as a negative.
    {"progressive.jpg", 16, 8, 6, {{2, 2, 0xC83C1E}, {12, 5, 0x145ADC}}},
    {"cmyk.jpg", 16, 8, 6, {{2, 2, 0xC83C1E}, {12, 5, 0x145ADC}}},
    // Three entries: 16 colours blue, then two of 32 bits; the first of those wins.
    {"icon.ico", 8, 8, 0, {{4, 4, 0x00FF00}}},
    // A PNG entry of 24 bits beats a 16-colour bitmap entry.
    {"icon_png.ico", 6, 5, 0, {{2, 2, 0xC86432}}},
    {"cursor.cur", 8, 8, 0, {{4, 4, 0x0000FF}, {0, 0, 0xFFFFFF}}},
    // 32-bit entries: red, black at alpha 18, blue at alpha 128, clear; with
    // an AND mask or without one, the alpha lays them over the background.
    {"icon_alpha.ico", 4, 2, 1, {{0, 0, 0xFF0000}, {1, 1, 0xEDEDED}, {2, 0, 0x7F7FFF}, {3, 1, 0xFFFFFF}}},
    {"icon_alpha_nomask.ico", 4, 2, 1, {{0, 1, 0xFF0000}, {1, 0, 0xEDEDED}, {2, 1, 0x7F7FFF}, {3, 0, 0xFFFFFF}}},
    // Alpha zero throughout: the AND mask clears the top-left corner only.
    {"icon_mask32.ico", 4, 2, 0, {{0, 0, 0xFFFFFF}, {1, 0, 0xC86432}, {0, 1, 0xC86432}, {3, 1, 0xC86432}}},
    // 1440 x 720 units at 1440 per inch: 96 x 48 at 96 dpi; red right half.
    {"rect.wmf", 96, 48, 0, {{48, 0, 0xFF0000}, {95, 47, 0xFF0000}, {47, 24, 0xFFFFFF}}},
    // Colours that have no SVG colour name keep their values: an orange
    // rectangle with a green border.
    {"colours.wmf", 96, 48, 0, {{72, 24, 0xFF8000}, {52, 24, 0x006E00}, {52, 2, 0x006E00}, {2, 2, 0xFFFFFF}}},
    // Frame 8.47 x 4.23 mm: 32 x 16 at 96 dpi, which is 32.004 x 16.003 units
    // of its reference device, so the edges blend by a level or two; green
    // right half.
    {"rect.emf", 32, 16, 2, {{16, 0, 0x00FF00}, {31, 15, 0x00FF00}, {8, 8, 0xFFFFFF}}},
};

TEST(PictureRead, EveryFixtureLoadsWithItsSizeAndColours) {
  for (const FixtureCase& c : kFixtureCases) {
    SCOPED_TRACE(c.file);
    const std::string path = (kFixtures / c.file).string();
    Image image;
    if (fs::path(c.file).extension() == ".png") {
      std::optional<Image> png = LoadPngPicture(path);
      ASSERT_TRUE(png.has_value());
      image = std::move(*png);
    } else {
      ASSERT_EQ(FailureOf([&] { image = LoadPicture(path); }), 0);
    }
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (const Sample& s : c.samples) {
      uint32_t got = image.Row(s.y)[s.x];
      EXPECT_TRUE(Near(got, s.colour, c.tolerance))
          << "at (" << s.x << "," << s.y << ") got " << std::hex << got << " want " << s.colour;
    }
  }
}

// Text in a Windows metafile is measured with font files that libwmf loads
// itself: two faces (Arial, bold italic Times) each draw "Ab" left of the
// red half.
TEST(PictureRead, MetafileTextLoadsItsFonts) {
  Image image = LoadPicture((kFixtures / "text.wmf").string());
  ASSERT_EQ(image.width, 96);
  ASSERT_EQ(image.height, 48);
  EXPECT_EQ(image.Row(47)[95], 0xFF0000u);
  for (auto [top, bottom] : {std::pair{6, 22}, std::pair{26, 42}}) {
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 48; ++x) dark += Near(image.Row(y)[x], 0, 100);
    EXPECT_GT(dark, 5) << "rows " << top << "-" << bottom;
  }
  // Text keeps its exact colour too: the stem of a tall "I" in (10,20,130).
  Image colours = LoadPicture((kFixtures / "colours.wmf").string());
  int exact = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) exact += colours.Row(y)[x] == 0x0A1482u;
  EXPECT_GT(exact, 20);
}

// libwmf forgets the text alignment and colour (among other settings) at a
// SaveDC; they must hold on after it and after the RestoreDC. savedc.wmf
// sets baseline alignment and (10,20,130), saves, writes a tall "I" on the
// line 40 pixels down, restores and writes another in the right half.
TEST(PictureRead, MetafileSettingsHoldOverSaveDc) {
  Image image = LoadPicture((kFixtures / "savedc.wmf").string());
  ASSERT_EQ(image.height, 48);
  for (auto [left, right] : {std::pair{0, 48}, std::pair{48, 96}}) {
    int above = 0, below = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t p = image.Row(y)[x];
        if (y < 41 && p == 0x0A1482u) ++above;
        if (y > 41 && p != 0xFFFFFFu) ++below;
      }
    EXPECT_GT(above, 20) << "columns " << left << "-" << right;
    EXPECT_EQ(below, 0) << "columns " << left << "-" << right;
  }
}

// Whether every pixel of `a` lies within the range of colours, per channel,
// of the 3 x 3 pixels around the same place in `b`, widened by `tolerance`:
// an edge drawn a fraction of a pixel elsewhere, or blended differently,
// passes; a shape missing, moved or of another colour does not. Returns a
// description of the first pixel that fails, or "" when all pass.
std::string OutsideNeighbourhood(const Image& a, const Image& b, int tolerance) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = a.Row(y)[x];
      int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
          const uint32_t q = b.Row(ny)[nx];
          const int channels[3] = {RedOf(q), GreenOf(q), BlueOf(q)};
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channels[c]);
            high[c] = std::max(high[c], channels[c]);
          }
        }
      }
      const int mine[3] = {RedOf(p), GreenOf(p), BlueOf(p)};
      for (int c = 0; c < 3; ++c) {
        if (mine[c] < low[c] - tolerance || mine[c] > high[c] + tolerance) {
          std::ostringstream where;
          where << "(" << x << "," << y << ") is " << std::hex << p;
          return where.str();
        }
      }
    }
  }
  return "";
}

// Metafiles written by Inkscape and LibreOffice (see metafiles/make_metafiles.sh):
// each is as large as its frame at 96 dpi, and looks like a rendering of the
// same drawing by Inkscape in both directions of the comparison above, with
// a tolerance of 16 levels per channel.
TEST(PictureRead, MetafilesOfRealProducersLookLikeTheirReference) {
  struct Case {
    const char* file;
    const char* reference;
    int width, height;
  };
  // Inkscape's EMF frame is 52.99 x 39.99 mm; its WMF's bounding box is
  // 2499 x 1874 units at 1200 per inch. LibreOffice exports the drawing's own
  // extent, 49.39 x 36.16 mm (its WMF: 4940 x 3617 at 2540 per inch).
  const Case cases[] = {
      {"inkscape.emf", "inkscape.emf.png", 200, 151},
      {"inkscape.wmf", "inkscape.wmf.png", 200, 150},
      {"libreoffice.emf", "libreoffice.png", 187, 137},
      {"libreoffice.wmf", "libreoffice.png", 187, 137},
  };
  const fs::path folder = kFixtures / "metafiles";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image image;
    ASSERT_EQ(FailureOf([&] { image = LoadPicture((folder / c.file).string()); }), 0);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    std::optional<Image> reference = LoadPngPicture((folder / c.reference).string());
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->width, c.width);
    ASSERT_EQ(reference->height, c.height);
    EXPECT_EQ(OutsideNeighbourhood(image, *reference, 16), "");
    EXPECT_EQ(OutsideNeighbourhood(*reference, image, 16), "");
  }
}

// An enhanced metafile shows what lies within its frame; the bounds (which
// producers fill in loosely) only matter when the frame is empty.
TEST(PictureRead, EnhancedMetafileFrameChoosesWhatIsShown) {
  const Bytes emf = ReadBytes(kFixtures / "metafiles" / "inkscape.emf");
  auto with = [&](size_t at, std::initializer_list<int32_t> values) {
    Bytes b = emf;
    for (int32_t v : values) std::memcpy(&b[(at += 4) - 4], &v, 4);
    return b;
  };
  const Image whole = DecodePicture(emf.data(), emf.size());
  // Other bounds, the same picture.
  const Bytes moved = with(8, {100, 50, 2000, 1000});
  EXPECT_TRUE(DecodePicture(moved.data(), moved.size()).pixels == whole.pixels);
  // The frame's right half (from 26.50 mm, 100 pixels in): the green circle.
  const Bytes right = with(24, {2650, 0, 5299, 3999});
  const Image half = DecodePicture(right.data(), right.size());
  ASSERT_EQ(half.width, 100);
  ASSERT_EQ(half.height, 151);
  EXPECT_EQ(half.Row(40)[50], 0x00FF00u);
  EXPECT_EQ(OutsideNeighbourhood(half, [&] {
              Image cut(100, 151, 0);
              for (int y = 0; y < 151; ++y) std::copy_n(whole.Row(y) + 100, 100, cut.Row(y));
              return cut;
            }(), 16), "");
  // An empty frame: the bounds at one unit per pixel (rect.emf: 32 x 16).
  Bytes rect = ReadBytes(kFixtures / "rect.emf");
  std::fill(rect.begin() + 24, rect.begin() + 40, 0);
  const Image byBounds = DecodePicture(rect.data(), rect.size());
  EXPECT_EQ(byBounds.width, 32);
  EXPECT_EQ(byBounds.height, 16);
  EXPECT_EQ(byBounds.Row(15)[31], 0x00FF00u);
}

TEST(PictureRead, ContentDecidesTheFormatNotTheName) {
  TempDir dir;
  // A bitmap named .gif reads through the content-sniffing reader.
  fs::copy_file(kFixtures / "four.bmp", dir / "bmp_named.gif");
  Image image = LoadPicture((dir / "bmp_named.gif").string());
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.Row(1)[1], 0xFF0000u);
  // That reader does not read PNG: a PNG named .bmp is not a picture for it.
  EXPECT_EQ(FailureOf([&] { LoadPicture((kFixtures / "png_inside.bmp").string()); }), 481);
  // A bitmap named .png is not a PNG for the PNG reader.
  fs::copy_file(kFixtures / "four.bmp", dir / "bmp_named.png");
  EXPECT_FALSE(LoadPngPicture((dir / "bmp_named.png").string()).has_value());
}

// The reader a picture goes to, and so whether it is a metafile (what an
// export draws for the browser), is decided by the first bytes alone.
TEST(PictureRead, CodecOfTheContent) {
  const Bytes emf = ReadBytes(kFixtures / "rect.emf");
  Bytes shortEmf(emf.begin(), emf.begin() + 87);  // one byte short of a header record
  Bytes startsAsEmf = {1, 0, 0, 0, 'n', 'o', 't', ' ', 'o', 'n', 'e'};
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<Codec> codec;
  } cases[] = {
      {"placeable wmf", ReadBytes(kFixtures / "metafiles" / "inkscape.wmf"), Codec::Wmf},
      {"plain wmf", ReadBytes(kFixtures / "rect.wmf"), Codec::Wmf},
      {"emf", emf, Codec::Emf},
      {"short emf", shortEmf, std::nullopt},
      {"begins as emf", startsAsEmf, std::nullopt},
      {"bitmap", ReadBytes(kFixtures / "four.bmp"), Codec::Bitmap},
      {"icon", ReadBytes(kFixtures / "icon.ico"), Codec::IconOrCursor},
      {"gif", ReadBytes(kFixtures / "transparent.gif"), Codec::Gif},
      {"jpeg", ReadBytes(kFixtures / "flat.jpg"), Codec::Jpeg},
      {"png", ReadBytes(kFixtures / "rgba8.png"), std::nullopt},
      {"svg", ReadBytes(kFixtures / "metafiles" / "drawing.svg"), std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodecOf(c.bytes.data(), c.bytes.size()), c.codec) << c.name;
    EXPECT_EQ(IsMetafile(c.bytes.data(), c.bytes.size()), c.codec == Codec::Wmf || c.codec == Codec::Emf) << c.name;
  }
}

// The content decides the codec; the codec's registered reader reads it. A
// codec without a reader refuses its files as no picture.
TEST(PictureRead, RegisteredReadersDecodeTheirCodec) {
  const Bytes gif = ReadBytes(kFixtures / "transparent.gif");
  const Bytes wmf = ReadBytes(kFixtures / "rect.wmf");
  RegisterPictureDecoder(Codec::Gif, [](const uint8_t*, size_t) { return Image(2, 1, 0x123456); });
  RegisterPictureDecoder(Codec::Wmf, nullptr);
  const Image replaced = DecodePicture(gif.data(), gif.size());
  const int unregistered = FailureOf([&] { DecodePicture(wmf.data(), wmf.size()); });
  RegisterPictureDecoder(Codec::Gif, DecodeGif);
  RegisterMetafileModule();
  EXPECT_EQ(replaced.width, 2);
  EXPECT_EQ(replaced.pixels[1], 0x123456u);
  EXPECT_EQ(unregistered, 481);
  EXPECT_EQ(DecodePicture(gif.data(), gif.size()).width, 5);
  EXPECT_EQ(DecodePicture(wmf.data(), wmf.size()).width, 96);
}

TEST(PictureRead, FailuresOfTheContentReader) {
  TempDir dir;
  std::ofstream(dir / "text.bmp") << "this is not a picture";
  std::ofstream(dir / "empty.bmp");
  fs::create_directory(dir / "folder.bmp");
  EXPECT_EQ(FailureOf([&] { LoadPicture((dir / "missing.bmp").string()); }), 53);
  EXPECT_EQ(FailureOf([&] { LoadPicture((dir / "nofolder" / "x.bmp").string()); }), 53);
  EXPECT_EQ(FailureOf([&] { LoadPicture((dir / "text.bmp").string()); }), 481);
  EXPECT_EQ(FailureOf([&] { LoadPicture((dir / "empty.bmp").string()); }), 481);
  EXPECT_EQ(FailureOf([&] { LoadPicture((dir / "folder.bmp").string()); }), 75);
  EXPECT_EQ(FailureOf([&] { LoadPicture((kFixtures / "truncated.png").string()); }), 481);
  try {
    LoadPicture((dir / "text.bmp").string());
  } catch (const RunTimeFailureEx& e) {
    EXPECT_EQ(e.description, "ピクチャが不正です。");
  }
}

TEST(PictureRead, PngReaderGivesNoPictureOnAnyFailure) {
  TempDir dir;
  std::ofstream(dir / "text.png") << "not a png";
  EXPECT_FALSE(LoadPngPicture((dir / "missing.png").string()).has_value());
  EXPECT_FALSE(LoadPngPicture((dir / "text.png").string()).has_value());
  EXPECT_FALSE(LoadPngPicture((kFixtures / "truncated.png").string()).has_value());
  EXPECT_FALSE(LoadPngPicture("").has_value());
}

// A 32-bit icon entry (icon_alpha_nomask.ico: directory to 22, header of 40,
// then 4 x 2 pixels of 4 bytes) whose rows do not fit in it is refused.
TEST(PictureRead, IconEntriesTooShortForTheirRowsAreRefused) {
  const Bytes icon = ReadBytes(kFixtures / "icon_alpha_nomask.ico");
  ASSERT_EQ(icon.size(), 22u + 40 + 32);
  auto entrySize = [](Bytes b, uint32_t size) {
    std::memcpy(&b[14], &size, 4);
    return b;
  };
  Bytes cut = entrySize(Bytes(icon.begin(), icon.end() - 4), 40 + 28);
  EXPECT_EQ(FailureOf([&] { DecodePicture(cut.data(), cut.size()); }), 481);
  // A colour table of 2 entries claimed before the rows pushes them out.
  Bytes table = icon;
  table[22 + 32] = 2;
  EXPECT_EQ(FailureOf([&] { DecodePicture(table.data(), table.size()); }), 481);
  EXPECT_EQ(FailureOf([&] { DecodePicture(icon.data(), icon.size()); }), 0);
}

// Headers that declare huge pictures are refused before anything is decoded.
TEST(PictureRead, OversizedPicturesAreRefused) {
  std::vector<uint8_t> bmp = ReadBytes(kFixtures / "rgb24_topdown.bmp");
  struct Size {
    int32_t w, h;
  };
  for (Size s : {Size{16385, 1}, Size{1, -16385}, Size{8192, 8193}, Size{0, 5}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    std::vector<uint8_t> b = bmp;
    std::memcpy(&b[18], &s.w, 4);
    std::memcpy(&b[22], &s.h, 4);
    EXPECT_EQ(FailureOf([&] { DecodePicture(b.data(), b.size()); }), 481);
  }
  // A PNG whose header claims 20000 x 1 (the CRC is checked after the limits,
  // so it does not matter that it no longer fits).
  std::vector<uint8_t> png = ReadBytes(kFixtures / "rgba8.png");
  png[16] = 0, png[17] = 0, png[18] = 0x4E, png[19] = 0x20;
  EXPECT_FALSE(DecodePng(png.data(), png.size()).has_value());
  // GIF logical screen 65535 x 65535.
  std::vector<uint8_t> gif = ReadBytes(kFixtures / "transparent.gif");
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  EXPECT_EQ(FailureOf([&] { DecodePicture(gif.data(), gif.size()); }), 481);
}

// A progressive greyscale JPEG of `scans` scans that hold no data (the first
// DC scan again and again): a decoder still passes over every block in each.
Bytes JpegOfEmptyScans(int scans, int width, int height) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  b.insert(b.end(), 64, 1);  // quantisation table
  b.insert(b.end(), {0xFF, 0xC2, 0, 11, 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                     uint8_t(width), 1, 1, 0x11, 0});
  b.insert(b.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});  // one DC code, one bit long
  b.insert(b.end(), 16, 0);
  for (int i = 0; i < scans; ++i) b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// Up to 500 scans are read (a real progressive JPEG has about ten); one more
// and the picture is refused before that scan is decoded. An empty scan
// leaves the picture mid-grey.
TEST(PictureRead, JpegScansAreBounded) {
  for (auto [scans, failure] : {std::pair{1, 0}, std::pair{500, 0}, std::pair{501, 481}, std::pair{20000, 481}}) {
    SCOPED_TRACE(scans);
    const Bytes jpeg = JpegOfEmptyScans(scans, 24, 16);
    Image image;
    ASSERT_EQ(FailureOf([&] { image = DecodePicture(jpeg.data(), jpeg.size()); }), failure);
    if (failure == 0) {
      ASSERT_EQ(image.width, 24);
      ASSERT_EQ(image.height, 16);
      EXPECT_TRUE(Near(image.Row(15)[23], 0x808080, 1)) << std::hex << image.Row(15)[23];
    }
  }
}

// ---------------------------------------------------------------- GIF

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ColourTable(const std::vector<uint32_t>& colours) {
  Bytes t;
  for (uint32_t c : colours) t.insert(t.end(), {uint8_t(RedOf(c)), uint8_t(GreenOf(c)), uint8_t(BlueOf(c))});
  return t;
}

// The size bits of a colour table flag byte: 2 << bits entries.
uint8_t TableBits(size_t entries) {
  uint8_t bits = 0;
  while ((size_t(2) << bits) < entries) ++bits;
  return bits;
}

// Header and logical screen; `global` (2, 4, ... 256 colours) or none.
Bytes GifScreen(int w, int h, const std::vector<uint32_t>& global) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
             uint8_t(global.empty() ? 0 : 0xF0 | TableBits(global.size())), 0, 0};
  return b + ColourTable(global);
}

// A graphic control extension with the transparent flag on or off.
Bytes GifTransparency(int index, bool on = true) {
  return {0x21, 0xF9, 4, uint8_t(on ? 1 : 0), 0, 0, uint8_t(index), 0};
}

// Packs LZW codes, each {code, bits}, from the lowest bit up.
Bytes LzwCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  uint32_t buffer = 0;
  int count = 0;
  for (auto [code, bits] : codes) {
    buffer |= uint32_t(code) << count;
    count += bits;
    for (; count >= 8; count -= 8, buffer >>= 8) out.push_back(uint8_t(buffer));
  }
  if (count > 0) out.push_back(uint8_t(buffer));
  return out;
}

// Pixel values (0-3) as 3-bit codes of minimum code size 2: a clear code
// before every two, so the table never grows past 3-bit codes; then the end.
Bytes LzwLiterals(const std::vector<int>& pixels) {
  std::vector<std::pair<int, int>> codes;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) codes.push_back({4, 3});
    codes.push_back({pixels[i], 3});
  }
  codes.push_back({5, 3});
  return LzwCodes(codes);
}

// Image descriptor, local table, minimum code size 2 and the data in
// sub-blocks of up to 255 bytes, then the trailer.
Bytes GifImage(int width, int height, const Bytes& lzw, const std::vector<uint32_t>& local = {},
               bool interlaced = false, int left = 0, int top = 0) {
  uint8_t flags = uint8_t((local.empty() ? 0 : 0x80 | TableBits(local.size())) | (interlaced ? 0x40 : 0));
  Bytes b = {0x2C, uint8_t(left), uint8_t(left >> 8), uint8_t(top), uint8_t(top >> 8),
             uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), flags};
  b = b + ColourTable(local);
  b.push_back(2);
  for (size_t at = 0; at < lzw.size(); at += 255) {
    size_t n = std::min<size_t>(255, lzw.size() - at);
    b.push_back(uint8_t(n));
    b.insert(b.end(), lzw.begin() + long(at), lzw.begin() + long(at + n));
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

Image Decode(const Bytes& file) { return DecodePicture(file.data(), file.size()); }
std::vector<uint32_t> PixelsOf(const Bytes& file) {
  const Image image = Decode(file);
  return {image.pixels.begin(), image.pixels.end()};
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
const std::vector<uint32_t> kFour = {kBlack, kRed, kGreen, kBlue};

// An outside encoder's GIFs of 256 colours, one interlaced, whose LZW data
// fills the code table and clears it mid-stream, read as the same PNG.
TEST(GifRead, MatchesThePngOfTheSamePicture) {
  std::optional<Image> png = LoadPngPicture((kFixtures / "noise.png").string());
  ASSERT_TRUE(png.has_value());
  for (const char* file : {"noise.gif", "noise_interlaced.gif"}) {
    SCOPED_TRACE(file);
    Image gif = LoadPicture((kFixtures / file).string());
    EXPECT_EQ(gif.width, 80);
    EXPECT_EQ(gif.height, 60);
    EXPECT_TRUE(gif.pixels == png->pixels);
  }
}

TEST(GifRead, ColourTablesAndTransparency) {
  const Bytes pixels = LzwLiterals({0, 1, 2, 3});
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"global table", GifScreen(4, 1, kFour) + GifImage(4, 1, pixels), {kBlack, kRed, kGreen, kBlue}},
      {"local table wins",
       GifScreen(4, 1, kFour) + GifImage(4, 1, pixels, {kBlue, kBlue, kRed, kRed}),
       {kBlue, kBlue, kRed, kRed}},
      // Without any table 0 is black and 1 white; beyond a table is white.
      {"no table", GifScreen(4, 1, {}) + GifImage(4, 1, pixels), {kBlack, kWhite, kWhite, kWhite}},
      {"beyond a short table", GifScreen(4, 1, {kRed, kGreen}) + GifImage(4, 1, pixels),
       {kRed, kGreen, kWhite, kWhite}},
      {"transparent index", GifScreen(4, 1, kFour) + GifTransparency(1) + GifImage(4, 1, pixels),
       {kBlack, kWhite, kGreen, kBlue}},
      {"transparency flag off", GifScreen(4, 1, kFour) + GifTransparency(1, false) + GifImage(4, 1, pixels),
       {kBlack, kRed, kGreen, kBlue}},
      {"last control extension counts",
       GifScreen(4, 1, kFour) + GifTransparency(1) + GifTransparency(3) + GifImage(4, 1, pixels),
       {kBlack, kRed, kGreen, kWhite}},
      // Other extensions and stray bytes before the frame are passed over.
      {"comment and stray bytes",
       GifScreen(4, 1, kFour) + Bytes{0x21, 0xFE, 3, 'a', 'b', 'c', 0, 0x00, 0x55} + GifImage(4, 1, pixels),
       {kBlack, kRed, kGreen, kBlue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelsOf(c.file), c.want);
  }
}

TEST(GifRead, FrameGeometry) {
  // The picture is the first frame at its own size: its place on the
  // logical screen is not used, and it may be larger than the screen.
  Image offset = Decode(GifScreen(10, 10, kFour) + GifImage(2, 1, LzwLiterals({1, 2}), {}, false, 5, 7));
  EXPECT_EQ(offset.width, 2);
  EXPECT_EQ(offset.height, 1);
  EXPECT_EQ(offset.pixels, (std::vector<uint32_t>{kRed, kGreen}));
  Bytes larger = GifScreen(1, 1, kFour) + GifImage(2, 2, LzwLiterals({1, 2, 3, 0}));
  EXPECT_EQ(PixelsOf(larger), (std::vector<uint32_t>{kRed, kGreen, kBlue, kBlack}));
  // Only the first of two frames.
  Bytes two = GifScreen(2, 1, kFour) + GifImage(2, 1, LzwLiterals({1, 1}));
  two.pop_back();
  two = two + GifImage(2, 1, LzwLiterals({2, 2}));
  EXPECT_EQ(PixelsOf(two), (std::vector<uint32_t>{kRed, kRed}));
  // Interlaced rows are stored 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
  std::vector<int> stored;
  for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) stored.push_back(y % 4);
  Bytes interlaced = GifScreen(1, 10, kFour) + GifImage(1, 10, LzwLiterals(stored), {}, true);
  std::vector<uint32_t> want;
  for (int y = 0; y < 10; ++y) want.push_back(kFour[size_t(y % 4)]);
  EXPECT_EQ(PixelsOf(interlaced), want);
}

// LZW streams written code by code (minimum code size 2: clear 4, end 5,
// first free code 6; codes grow to 4 bits once code 7 is taken).
TEST(GifRead, LzwCodes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;
    std::vector<int> want;  // pixel values of a 6 x 1 frame
  };
  const Case cases[] = {
      // 6 = 1 1 (the code being defined), 7 = 1 1 1; then 4-bit codes.
      {"code one past the table", {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}, {1, 1, 1, 1, 1, 1}},
      // 6 = 1 2, 7 = 2 3; 6 again gives 1 2.
      {"table entries", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {5, 4}}, {1, 2, 3, 1, 2, 0}},
      {"no clear at the start", {{3, 3}, {2, 3}, {5, 3}}, {3, 2, 0, 0, 0, 0}},
      {"clear resets the code size",
       {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {4, 4}, {2, 3}, {3, 3}, {5, 3}},
       {1, 1, 1, 2, 3, 0}},
      // Decoding stops at a code beyond the table; what follows is not read.
      {"code beyond the table", {{4, 3}, {2, 3}, {7, 3}, {1, 3}, {5, 3}}, {2, 0, 0, 0, 0, 0}},
      {"first code not a pixel", {{4, 3}, {6, 3}, {1, 3}, {5, 3}}, {0, 0, 0, 0, 0, 0}},
      {"end code first", {{4, 3}, {5, 3}, {1, 3}}, {0, 0, 0, 0, 0, 0}},
      {"data cut short", {{4, 3}, {3, 3}}, {3, 0, 0, 0, 0, 0}},
      {"more pixels than the frame",
       {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {1, 3}, {4, 3}, {2, 3}, {3, 3}, {4, 3}, {1, 3}, {1, 3}, {5, 3}},
       {1, 2, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> want;
    for (int p : c.want) want.push_back(kFour[size_t(p)]);
    EXPECT_EQ(PixelsOf(GifScreen(6, 1, kFour) + GifImage(6, 1, LzwCodes(c.codes))), want);
  }
  // The file ends after the image data's last sub-block, then inside it.
  Bytes cut = GifScreen(6, 1, kFour) + GifImage(6, 1, LzwCodes({{4, 3}, {2, 3}, {2, 3}, {5, 3}}));
  cut.resize(cut.size() - 2);
  EXPECT_EQ(PixelsOf(cut), (std::vector<uint32_t>{kGreen, kGreen, kBlack, kBlack, kBlack, kBlack}));
  cut.pop_back();
  EXPECT_EQ(PixelsOf(cut), (std::vector<uint32_t>{kGreen, kBlack, kBlack, kBlack, kBlack, kBlack}));
}

TEST(GifRead, DamagedFilesAreRefused) {
  const Bytes good = GifScreen(2, 1, kFour) + GifImage(2, 1, LzwLiterals({1, 2}));
  const size_t descriptor = 13 + 12;  // header, screen and a table of four
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"header cut", cut(12)},
      {"global table cut", cut(20)},
      {"no frame", cut(descriptor) + Bytes{0x3B}},
      {"no frame, no trailer", cut(descriptor) + Bytes{0x21, 0xF9, 4, 1}},
      {"descriptor cut", cut(descriptor + 6)},
      {"no code size", cut(descriptor + 10)},
      {"code size 0", with(descriptor + 10, 0)},
      {"code size 9", with(descriptor + 10, 9)},
      {"local table cut", with(descriptor + 9, 0x87)},
      {"frame 0 wide", with(descriptor + 5, 0)},
      {"version GIF88a", with(4, '8')},
      {"screen 0 high", with(8, 0)},
      {"frame 65535 x 65535", GifScreen(2, 1, kFour) + GifImage(65535, 65535, LzwLiterals({1, 2}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf([&] { DecodePicture(c.file.data(), c.file.size()); }), 481);
  }
  EXPECT_EQ(PixelsOf(good), (std::vector<uint32_t>{kRed, kGreen}));
}

// ---------------------------------------------------------------- metafile checks

Bytes Le32s(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  return b;
}

// The enhanced-metafile converter reads strings, arrays and bitmaps through
// the counts and offsets in each record without checking them; files whose
// records do not chain exactly or whose fields point outside their record are
// refused before it sees them.
TEST(PictureRead, EnhancedMetafileFieldsMustLieInsideTheirRecords) {
  // rect.emf: header (88 bytes), brush (24), two selections (12 each),
  // rectangle (24) at 136, end of file (20) at 160.
  const Bytes emf = ReadBytes(kFixtures / "rect.emf");
  ASSERT_EQ(emf.size(), 180u);
  auto set32 = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Puts `record` before the end-of-file record and fixes the total size.
  auto withRecord = [&](const Bytes& record) {
    Bytes b = Bytes(emf.begin(), emf.begin() + 160) + record + Bytes(emf.begin() + 160, emf.end());
    return set32(b, 48, uint32_t(b.size()));
  };
  const Bytes polygon = Le32s({86, 32, 0, 0, 31, 15, 1, 0x00050005});
  const Bytes stretch = Le32s({81, 80, 0, 0, 31, 15, 0, 0, 0, 0, 1, 1, 80, 40, 80, 4, 0, 0xCC0020, 1, 1});
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case refused[] = {
      {"description outside the header", set32(set32(emf, 60, 10), 64, 80)},
      {"record size not a multiple of 4", set32(emf, 92, 26)},
      {"record beyond the file", set32(emf, 92, 1000)},
      {"no end-of-file record", Bytes(emf.begin(), emf.begin() + 160)},
      {"record shorter than its fields", set32(set32(emf, 136, 86), 140, 24)},
      {"polygon of more points than its record", withRecord(set32(polygon, 24, 100))},
      {"bitmap outside its record", withRecord(stretch)},
      // Found by fuzzing: a description 98 characters long in an 88-byte header.
      {"fuzzed header",
       {0x01, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f,
        0x00, 0x00, 0x00, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4f, 0x00, 0x03,
        0x00, 0x00, 0xa7, 0x01, 0x00, 0x00, 0x20, 0x45, 0x4d, 0x46, 0x00, 0x00, 0x01, 0x00, 0xb4, 0x00, 0x00,
        0x00, 0x06, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00,
        0x4f, 0x00, 0x03, 0x00, 0x00, 0xa7, 0x01, 0x00, 0x00, 0x20, 0x00, 0xcb, 0xd7, 0xcd, 0x69, 0x9a, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x27, 0x00, 0x00, 0x7e, 0x00, 0x18, 0xa0}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf([&] { Decode(c.file); }), 481);
  }
  // The same records with their fields inside them are drawn.
  Bytes bitmap = set32(set32(set32(stretch, 4, 80 + 40 + 4), 56, 120), 60, 4);
  bitmap = bitmap + Le32s({40, 1, 1, 0x00180001, 0, 4, 0, 0, 0, 0, 0x0000FF});
  for (const Bytes& record : {polygon, bitmap}) {
    Image image = Decode(withRecord(record));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.Row(0)[31], 0x00FF00u);
  }
}

Image Pattern(int w, int h) {
  Image image(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Row(y)[x] = Rgb(x * 7 & 0xFF, y * 13 & 0xFF, (x + y) * 3 & 0xFF);
  return image;
}

TEST(PictureWrite, SavedPicturesReadBackTheSameWayUp) {
  TempDir dir;
  for (auto [w, h] : {std::pair{400, 300}, std::pair{1, 1}, std::pair{3, 5}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Image original = Pattern(w, h);
    ASSERT_TRUE(SavePngFile(original, (dir / "p.png").string()));
    std::optional<Image> png = LoadPngPicture((dir / "p.png").string());
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, w);
    EXPECT_EQ(png->height, h);
    EXPECT_EQ(png->pixels, original.pixels);

    SaveBmpFile(original, (dir / "p.bmp").string());
    Image bmp = LoadPicture((dir / "p.bmp").string());
    EXPECT_EQ(bmp.width, w);
    EXPECT_EQ(bmp.height, h);
    EXPECT_EQ(bmp.pixels, original.pixels);
  }
}

TEST(PictureWrite, BitmapLayout) {
  TempDir dir;
  // 24 bits, rows bottom up, each padded to 4 bytes: 1 pixel wide is 4 bytes.
  Image one(1, 2, 0);
  one.Row(0)[0] = 0x112233;
  one.Row(1)[0] = 0x445566;
  SaveBmpFile(one, (dir / "one.bmp").string());
  std::vector<uint8_t> b = ReadBytes(dir / "one.bmp");
  ASSERT_EQ(b.size(), 54u + 2 * 4);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
            (std::vector<uint8_t>{0x66, 0x55, 0x44, 0, 0x33, 0x22, 0x11, 0}));
  SaveBmpFile(Image(400, 300, 0), (dir / "page.bmp").string());
  EXPECT_EQ(fs::file_size(dir / "page.bmp"), 54u + 1200 * 300);
}

TEST(PictureWrite, FailuresLeaveNothingBehind) {
  TempDir dir;
  Image image = Pattern(4, 4);
  // An empty name writes nothing.
  EXPECT_FALSE(SavePngFile(image, ""));
  // A name that cannot be written: PNG says false, the bitmap writer fails
  // with 75; no temporary file stays beside the target.
  fs::create_directory(dir / "taken");
  EXPECT_FALSE(SavePngFile(image, (dir / "taken").string()));
  EXPECT_EQ(FailureOf([&] { SaveBmpFile(image, (dir / "taken").string()); }), 75);
  EXPECT_EQ(FailureOf([&] { SaveBmpFile(image, (dir / "no" / "x.bmp").string()); }), 75);
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // An existing file is replaced.
  std::ofstream(dir / "old.png") << "old contents";
  ASSERT_TRUE(SavePngFile(image, (dir / "old.png").string()));
  EXPECT_TRUE(LoadPngPicture((dir / "old.png").string()).has_value());
}

}  // namespace
}  // namespace qlumen
