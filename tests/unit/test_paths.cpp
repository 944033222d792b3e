// Script file names to real paths, the failure a file error reports, and the
// conversion of text to UTF-8 that file names and everything shown go through.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/failure.hpp"
#include "core/paths.hpp"

using namespace qlumen;

namespace {

// A folder tree of mixed letter case: ROOT/Data/Sub/File.TXT and ROOT/データ/絵.bmp.
struct Tree {
  std::string root;
  Tree() {
    root = testing::TempDir();
    if (!root.empty() && root.back() == '/') root.pop_back();
    root += "/paths_case_" + std::to_string(::getpid());
    for (const std::string& d : {root, root + "/Data", root + "/Data/Sub", root + "/データ"}) ::mkdir(d.c_str(), 0755);
    for (const std::string& f : {root + "/Data/Sub/File.TXT", root + "/データ/絵.bmp"}) {
      if (std::FILE* h = std::fopen(f.c_str(), "wb")) std::fclose(h);
    }
  }
  ~Tree() {
    std::remove((root + "/Data/Sub/File.TXT").c_str());
    std::remove((root + "/データ/絵.bmp").c_str());
    for (const std::string& d : {root + "/Data/Sub", root + "/Data", root + "/データ", root}) ::rmdir(d.c_str());
  }
};

}  // namespace

TEST(Paths, MapPath) {
  Tree tree;
  const std::string& r = tree.root;
  struct Case { std::string script, real; };
  const Case cases[] = {
      {r + "/Data/Sub/File.TXT", r + "/Data/Sub/File.TXT"},          // exact
      {r + "/data/SUB/file.txt", r + "/Data/Sub/File.TXT"},          // every component in another case
      {r + "\\DATA\\sub\\File.txt", r + "/Data/Sub/File.TXT"},       // "\" separators
      {r + "/data/sub/../SUB/file.txt", r + "/Data/Sub/../Sub/File.TXT"},  // ".." kept as written
      {r + "/data/./sub/file.txt", r + "/Data/./Sub/File.TXT"},
      {r + "/data/sub/", r + "/Data/Sub/"},                          // a trailing separator stays
      {r + "\\data\\", r + "/Data/"},
      {r + "//data//sub//file.txt", r + "/Data/Sub/File.TXT"},       // doubled separators
      {r + "/data/missing.txt", r + "/Data/missing.txt"},            // a missing file keeps its name
      {r + "/nothing/file.txt", r + "/nothing/file.txt"},
      {r + "/データ/絵.BMP", r + "/データ/絵.bmp"},                  // only A-Z change case
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPath(FromUtf8(c.script)), c.real) << c.script;
}

TEST(Paths, OpenFailure) {
  Tree tree;
  const std::string inFolder = tree.root + "/Data/none.dat", noFolder = tree.root + "/None/none.dat";
  struct Case { int err; std::string path; FileUse use; Failure::Number failure; };
  const Case cases[] = {
      {ENOENT, inFolder, FileUse::Load, Failure::FileNotFound},
      {ENOTDIR, noFolder, FileUse::Load, Failure::FileNotFound},
      {EINVAL, "", FileUse::Load, Failure::FileNotFound},
      {EACCES, inFolder, FileUse::Load, Failure::BadPathName},
      {EISDIR, inFolder, FileUse::Load, Failure::BadPathName},
      {ENOENT, inFolder, FileUse::ReadData, Failure::FileNotFound},
      {ENOENT, noFolder, FileUse::ReadData, Failure::PathNotFound},
      {ENOENT, inFolder, FileUse::WriteData, Failure::PathNotFound},
      {EACCES, inFolder, FileUse::WriteData, Failure::CannotWrite},
      {EROFS, inFolder, FileUse::WriteData, Failure::CannotWrite},
      {ENOSPC, inFolder, FileUse::WriteData, Failure::DiskFull},
      {EISDIR, inFolder, FileUse::ReadData, Failure::BadPathName},
      {ENOENT, inFolder, FileUse::Create, Failure::BadPathName},
      {EACCES, inFolder, FileUse::Create, Failure::BadPathName},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFailure(c.err, c.path, c.use), c.failure) << c.err << " " << c.path;
  EXPECT_EQ(WriteFailure(ENOSPC), Failure::DiskFull);
  EXPECT_EQ(WriteFailure(EIO), Failure::DeviceIo);
}

// Each character converts on its own: an undefined code is one U+FFFD and
// the characters after it are unchanged, however often it is converted.
TEST(Paths, ToUtf8) {
  struct Case { Text text; std::string utf8; bool roundTrip; };
  const Case cases[] = {
      {u"abc", "abc", true},
      {Text{0x82A0, u'A'}, "あA", true},            // a double-byte character
      {Text{0xB1, 0xDF}, "ｱﾟ", true},              // half-width katakana
      {Text{u'x', 0x8ABF, 0x82F0}, "x漢を", true},
      {Text{0x8540, u'A', 0x82A0}, "\xEF\xBF\xBD" "Aあ", false},  // an undefined code
  };
  for (int run = 0; run < 2; ++run) {
    for (const Case& c : cases) {
      EXPECT_EQ(ToUtf8(c.text), c.utf8) << run;
      if (c.roundTrip) {
        EXPECT_EQ(FromUtf8(c.utf8), c.text) << c.utf8;
      }
    }
  }
}
