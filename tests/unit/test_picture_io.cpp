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

#include "core/failure.hpp"
#include "graphics/picture_io.hpp"

namespace qlumen {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "pictures";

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
    {"rle8.bmp", 6, 2, 0, {{0, 0, 0xFF0000}, {5, 0, 0xFF0000}, {0, 1, 0x0000FF}, {5, 1, 0x00FF00}}},
    {"transparent.gif", 5, 3, 0, {{1, 1, 0xFF0000}, {0, 0, 0x0000FF}, {3, 2, 0xFFFFFF}}},
    {"flat.jpg", 16, 8, 6, {{0, 0, 0xC83C1E}, {8, 4, 0xC83C1E}}},
    // Three entries: 16 colours blue, then two of 32 bits; the first of those wins.
    {"icon.ico", 8, 8, 0, {{4, 4, 0x00FF00}}},
    // A PNG entry of 24 bits beats a 16-colour bitmap entry.
    {"icon_png.ico", 6, 5, 0, {{2, 2, 0xC86432}}},
    {"cursor.cur", 8, 8, 0, {{4, 4, 0x0000FF}, {0, 0, 0xFFFFFF}}},
    // 1440 x 720 units at 1440 per inch: 96 x 48 at 96 dpi; red right half.
    {"rect.wmf", 96, 48, 0, {{48, 0, 0xFF0000}, {95, 47, 0xFF0000}, {47, 24, 0xFFFFFF}}},
    // Bounds 0..31 x 0..15, one unit per pixel; green right half.
    {"rect.emf", 32, 16, 0, {{16, 0, 0x00FF00}, {31, 15, 0x00FF00}, {8, 8, 0xFFFFFF}}},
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

TEST(PictureRead, ContentDecidesTheFormatNotTheName) {
  TempDir dir;
  // A PNG named .bmp reads through the content-sniffing reader.
  fs::copy_file(kFixtures / "palette4.png", dir / "png_named.bmp");
  Image image = LoadPicture((dir / "png_named.bmp").string());
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.Row(1)[1], 0xFF0000u);
  // A bitmap named .png is not a PNG for the PNG reader.
  fs::copy_file(kFixtures / "four.bmp", dir / "bmp_named.png");
  EXPECT_FALSE(LoadPngPicture((dir / "bmp_named.png").string()).has_value());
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
