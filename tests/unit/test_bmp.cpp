// The bitmap reader against tests/fixtures/pictures/bmp: every file that
// make_bmps.py writes, with every pixel it must give or the failure it must
// raise (expected.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "graphics/bmp.hpp"
#include "graphics/picture_io.hpp"

namespace qlumen {
namespace {

namespace fs = std::filesystem;

const fs::path kBitmaps = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "pictures" / "bmp";

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Expected {
  std::string name;
  bool refused = false;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

std::vector<Expected> ReadExpected() {
  std::vector<Expected> all;
  std::ifstream f(kBitmaps / "expected.txt");
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    Expected e;
    std::string word;
    in >> e.name >> word;
    if (word == "refused") {
      e.refused = true;
    } else {
      e.width = std::stoi(word);
      in >> e.height;
      while (in >> word) e.pixels.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    }
    all.push_back(e);
  }
  return all;
}

TEST(BmpRead, EveryFixtureGivesItsPixelsOrIsRefused) {
  const std::vector<Expected> cases = ReadExpected();
  ASSERT_FALSE(cases.empty()) << "no " << (kBitmaps / "expected.txt");
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.name);
    const std::vector<uint8_t> file = ReadBytes(kBitmaps / e.name);
    ASSERT_FALSE(file.empty());
    Image image;
    int failure = 0;
    try {
      // Through the content reader, as /pload reads it.
      image = DecodePicture(file.data(), file.size());
    } catch (const RunTimeFailureEx& f) {
      failure = f.number;
    }
    if (e.refused) {
      EXPECT_EQ(failure, Failure::BadPicture);
      continue;
    }
    ASSERT_EQ(failure, 0);
    ASSERT_EQ(image.width, e.width);
    ASSERT_EQ(image.height, e.height);
    for (size_t i = 0; i < e.pixels.size(); ++i) {
      EXPECT_EQ(image.pixels[i], e.pixels[i])
          << "at (" << i % size_t(e.width) << "," << i / size_t(e.width) << ") got " << std::hex << image.pixels[i]
          << " want " << e.pixels[i];
    }
  }
}

// Every prefix of every readable fixture is either read or refused as no
// picture, never read outside its bytes (the sanitizer builds check that).
TEST(BmpRead, EveryCutFileIsReadOrRefused) {
  for (const Expected& e : ReadExpected()) {
    if (e.refused) continue;
    SCOPED_TRACE(e.name);
    const std::vector<uint8_t> file = ReadBytes(kBitmaps / e.name);
    for (size_t n = 0; n < file.size(); ++n) {
      std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
      try {
        Image image = DecodeBmp(cut.data(), cut.size());
        EXPECT_EQ(image.width, e.width) << n;
      } catch (const RunTimeFailureEx& f) {
        EXPECT_EQ(f.number, Failure::BadPicture) << n;
      }
    }
  }
}

}  // namespace
}  // namespace qlumen
