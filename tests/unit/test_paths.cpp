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

// The one mapping from a file error to a failure: every use of a file, and
// a full disk or quota the same failure in each.
TEST(Paths, FileFailure) {
  Tree tree;
  const std::string inFolder = tree.root + "/Data/none.dat", noFolder = tree.root + "/None/none.dat";
  struct Case { int err; std::string path; FileUse use; Failure::Number failure; };
  const Case cases[] = {
      {ENOENT, inFolder, FileUse::Load, Failure::FileNotFound},
      {ENOTDIR, noFolder, FileUse::Load, Failure::FileNotFound},
      {EINVAL, "", FileUse::Load, Failure::FileNotFound},
      {EACCES, inFolder, FileUse::Load, Failure::BadPathName},
      {EISDIR, inFolder, FileUse::Load, Failure::BadPathName},
      {EIO, inFolder, FileUse::Load, Failure::BadPathName},
      {ENOENT, inFolder, FileUse::ReadData, Failure::FileNotFound},
      {ENOENT, noFolder, FileUse::ReadData, Failure::PathNotFound},
      {ENOENT, inFolder, FileUse::WriteData, Failure::PathNotFound},
      {EACCES, inFolder, FileUse::WriteData, Failure::CannotWrite},
      {EPERM, inFolder, FileUse::ReadData, Failure::CannotWrite},
      {EROFS, inFolder, FileUse::WriteData, Failure::CannotWrite},
      {ETXTBSY, inFolder, FileUse::WriteData, Failure::CannotWrite},
      {EISDIR, inFolder, FileUse::ReadData, Failure::BadPathName},
      {ENOENT, inFolder, FileUse::Create, Failure::BadPathName},
      {EACCES, inFolder, FileUse::Create, Failure::BadPathName},
      {EIO, "", FileUse::Write, Failure::DeviceIo},
      {EISDIR, "", FileUse::Write, Failure::DeviceIo},  // a save put in place over a folder
      {EBADF, "", FileUse::Write, Failure::DeviceIo},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFailure(c.err, c.use, c.path), c.failure) << c.err << " " << c.path;
  for (FileUse use : {FileUse::Load, FileUse::ReadData, FileUse::WriteData, FileUse::Create, FileUse::Write})
    for (int full : {ENOSPC, EDQUOT}) EXPECT_EQ(FileFailure(full, use, inFolder), Failure::DiskFull) << int(use);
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

// Names from the system carry what CP932 lacks as codes of its user-defined
// area, and convert back to the same bytes; what CP932 holds stays itself.
TEST(Paths, NamesRoundTrip) {
  NameCodes names;
  names.Reserve(Text{u'x', 0xF9FB});  // a script writes this user-defined character itself
  constexpr Char kTop = 0xF9FC, kNext = 0xF9FA, kThird = 0xF9F9;  // 0xF9FB is the script's
  struct Case {
    const char* what;
    std::string real;
    Text text;          // as scripts see it
    std::string shown;  // as boxes and fonts get it
  };
  const Case cases[] = {
      {"a CP932 character", "/g/セーブ.sav", u"/g/" + Text{0x835A, 0x815B, 0x8375} + u".sav", "/g/セーブ.sav"},
      {"a Latin letter CP932 lacks", "café.sav", Text{u'c', u'a', u'f', kTop} + u".sav", "café.sav"},
      {"the same letter again", "/é/é", Text{u'/', kTop, u'/', kTop}, "/é/é"},
      {"an emoji", "😀.sav", Text{kNext} + u".sav", "😀.sav"},
      // CP932 maps the wave dash to its full-width tilde, which converts back
      // to another character: carried, so the name stays the same.
      {"a character CP932 only approximates", "〜", Text{kThird}, "〜"},
      {"a byte that is not UTF-8", "caf\xE9", Text{u'c', u'a', u'f', Char(0xF9F8)}, "caf\xEF\xBF\xBD"},
      {"a backslash in a name", "a\\b", Text{u'a', Char(0xF9F7), u'b'}, "a\\b"},
      // A brace is a CP932 character (storing a text cuts it there, as always).
      {"a double quote and a brace", "q\"}", Text{u'q', Char(0xF9F6), u'}'}, "q\"}"},
  };
  for (const Case& c : cases) {
    const Text t = ScriptName(c.real, names);
    EXPECT_EQ(t, c.text) << c.what;
    EXPECT_EQ(ToUtf8(t, &names, Utf8For::Path), c.real) << c.what;
    EXPECT_EQ(ToUtf8(t, &names), c.shown) << c.what;
    EXPECT_EQ(MapPath(t, &names), c.real) << c.what;
  }
  // The script's own character keeps its meaning: the private-use form the
  // CP932 table gives it.
  EXPECT_EQ(ToUtf8(Text{0xF9FB}, &names), "\xEE\x9D\x96");
  EXPECT_EQ(ToUtf8(Text{0xF040}, &names), "\xEE\x80\x80");
  // A private-use character in a name is carried too, never taken for the
  // script's character of the same code.
  EXPECT_EQ(ScriptName("\xEE\x80\x80", names), Text{Char(0xF9F5)});
  EXPECT_EQ(names.Given(), 7u);

  // Typed text keeps CP932's nearest character and a "?" for the rest, one
  // for each character or stray byte.
  EXPECT_EQ(FromUtf8("café〜"), (Text{u'c', u'a', u'f', u'?', 0x8160}));
  EXPECT_EQ(FromUtf8("caf\xE9.sav"), u"caf?.sav");
  EXPECT_EQ(FromUtf8("a\\b\"}"), u"a\\b\"}");
}

// 1880 codes, less those a script writes itself; the next name is refused.
TEST(Paths, NameCodesRunOut) {
  NameCodes names;
  names.Reserve(Text{0xF040, 0xF041});
  auto nth = [](uint32_t i) {  // distinct characters CP932 lacks: U+20000 on
    uint32_t cp = 0x20000 + i;
    return std::string{char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                       char(0x80 | (cp & 0x3F))};
  };
  std::string all;
  for (uint32_t i = 0; i < NameCodes::kCapacity - 2; ++i) all += nth(i);
  const Text t = ScriptName(all, names);
  ASSERT_EQ(t.size(), NameCodes::kCapacity - 2);
  EXPECT_EQ(t.front(), 0xF9FC);
  EXPECT_EQ(t.back(), 0xF042);
  EXPECT_EQ(ToUtf8(t, &names), all);
  EXPECT_EQ(ScriptName(nth(0) + "/" + nth(5), names).size(), 3u);  // known characters need no new code
  try {
    ScriptName("/games/" + nth(5000), names);
    ADD_FAILURE() << "no code was left";
  } catch (const ScriptErrorEx& e) {
    EXPECT_NE(e.message.find("1880"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("/games/"), std::string::npos) << e.message;
  }
}
