// The file door: which paths a game may read and write, and how they open.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_files.hpp"

using namespace qlumen;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. It gives the empty string when the file cannot be opened, because
// the failed stream's iterator already equals the end iterator.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Reads until read returns 0 at end of file or a negative value on error. An error therefore shows
// up only as shorter content, and the descriptor is left to the caller.
std::string ReadFd(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  return out;
}

// Creates the parent folders first, so the fixture can place a file at any depth, such as
// game/Data/Pic.BMP. An existing file is truncated, which is how WritesTable puts save.dat back to
// "old".
void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// T/outside.txt, T/elsewhere/canary.txt, T/game (the root) with files,
// links (`away` to T/elsewhere), a FIFO and a folder,
// T/prog (the program's folder), T/allowed (an allowed folder).
class GameFilesTest : public testing::Test {
 protected:
  // The folder name carries the process id, so concurrent runs of the binary do not share a tree.
  // remove_all clears what a crashed earlier run left behind.
  void SetUp() override {
    base = fs::path(testing::TempDir()) / ("game_files_" + std::to_string(::getpid()));
    fs::remove_all(base);
    Put(base / "outside.txt", "secret");
    game = base / "game";
    Put(game / "save.dat", "old");
    Put(game / "Data" / "Pic.BMP", "BM");
    fs::create_directories(game / "sub");
    fs::create_symlink("../outside.txt", game / "link_out");
    fs::create_symlink("save.dat", game / "link_in");
    fs::create_symlink("Data", game / "dirlink");
    fs::create_symlink("..", game / "dirlink_out");
    Put(base / "elsewhere" / "canary.txt", "canary");
    fs::create_symlink("../elsewhere", game / "away");
    // An absolute target that still lies inside the root: the door must accept it like the
    // relative dirlink.
    fs::create_symlink((game / "Data").string(), game / "inside_abs");
    // A FIFO is not a regular file, so both tables expect NotRegular for it. The ASSERT only stops
    // SetUp if the FIFO cannot be made.
    ASSERT_EQ(::mkfifo((game / "fifo").c_str(), 0600), 0);
    Put(base / "prog" / "autorun.qsx", "prog");
    Put(base / "allowed" / "shared.dat", "shared");
    // The current folder is changed last, to the root, so relative case paths such as "save.dat"
    // resolve as they would beside the script.
    cwd = fs::current_path();
    fs::current_path(game);
  }
  // The old current folder is restored before the tree is removed, since the tree still contains
  // the current folder.
  void TearDown() override {
    fs::current_path(cwd);
    fs::remove_all(base);
  }
  // fallback picks the route the traces label "checked real path" instead of "openat2". The
  // program folder is readable but refuses writes, the allowed folder takes both, and base/xdg
  // serves as the data home.
  void Configure(GameFiles& door, bool fallback) {
    door.SetRoot(game.string(), (base / "xdg").string());
    door.SetProgramFolder((base / "prog").string());
    door.AllowFolder((base / "allowed").string());
    door.UseCheckedRealPaths(fallback);
  }
  // Used for the "@" cases: "outside.txt" becomes base/outside.txt.
  std::string Abs(const std::string& rel) const { return (base / rel).string(); }

  fs::path base, game, cwd;
};

// error is compared only when result is Failed. A null content means nothing is read from the
// descriptor.
struct ReadCase {
  const char* name;
  std::string path;  // "@" at the start stands for the test's base folder
  DoorResult result;
  int error;  // for Failed
  const char* content;
};

}  // namespace

// Every case runs on both routes with identical expectations, so the two routes must agree.
TEST_F(GameFilesTest, ReadsTable) {
  const ReadCase cases[] = {
      {"beside the script", "save.dat", DoorResult::Opened, 0, "old"},
      {"other letter case", "SAVE.DAT", DoorResult::Opened, 0, "old"},
      {"backslashes, case", "data\\pic.bmp", DoorResult::Opened, 0, "BM"},
      {"absolute inside", "@game/save.dat", DoorResult::Opened, 0, "old"},
      {"dot dot staying inside", "sub/../save.dat", DoorResult::Opened, 0, "old"},
      {"dot dot out", "../outside.txt", DoorResult::Outside, 0, nullptr},
      {"dot dot out through a folder", "sub/../../outside.txt", DoorResult::Outside, 0, nullptr},
      {"absolute outside", "@outside.txt", DoorResult::Outside, 0, nullptr},
      {"absolute system file", "/etc/passwd", DoorResult::Outside, 0, nullptr},
      {"proc", "/proc/self/environ", DoorResult::Outside, 0, nullptr},
      {"device", "/dev/zero", DoorResult::Outside, 0, nullptr},
      {"link to a file outside", "link_out", DoorResult::NotRegular, 0, nullptr},
      {"link to a file inside", "link_in", DoorResult::NotRegular, 0, nullptr},
      {"folder link inside", "dirlink/Pic.BMP", DoorResult::Opened, 0, "BM"},
      {"folder link out", "dirlink_out/outside.txt", DoorResult::Outside, 0, nullptr},
      {"folder link out, into it", "away\\canary.txt", DoorResult::Outside, 0, nullptr},
      // ".." after a link is taken where the link leads, never by the text:
      // "away/.." is T, not the root, whether or not the root holds the name.
      {"folder link out, back by ..", "away\\..\\outside.txt", DoorResult::Outside, 0, nullptr},
      {"folder link out, .. to a root name", "away/../save.dat", DoorResult::Outside, 0, nullptr},
      {"folder link out, .. to a missing name", "away/../missing.dat", DoorResult::Outside, 0, nullptr},
      {"absolute folder link inside", "inside_abs/Pic.BMP", DoorResult::Opened, 0, "BM"},
      {"FIFO", "fifo", DoorResult::NotRegular, 0, nullptr},
      {"folder", "sub", DoorResult::Failed, EISDIR, nullptr},
      {"folder, trailing separator", "sub\\", DoorResult::Failed, EISDIR, nullptr},
      {"file, trailing separator", "save.dat/", DoorResult::Failed, ENOTDIR, nullptr},
      {"missing", "missing.dat", DoorResult::Failed, ENOENT, nullptr},
      {"missing folder", "nope/missing.dat", DoorResult::Failed, ENOENT, nullptr},
      {"the program's folder", "@prog/autorun.qsx", DoorResult::Opened, 0, "prog"},
      {"an allowed folder", "@allowed/shared.dat", DoorResult::Opened, 0, "shared"},
      {"allowed folder, relative", "../allowed/shared.dat", DoorResult::Opened, 0, "shared"},
  };
  for (bool fallback : {false, true}) {
    GameFiles door;
    Configure(door, fallback);
    for (const ReadCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fallback ? " (checked real path)" : " (openat2)"));
      // "@game/save.dat" becomes base/game/save.dat; any other path goes to the door unchanged.
      std::string path = c.path[0] == '@' ? Abs(c.path.substr(1)) : c.path;
      OpenedFile f = door.OpenRead(FromUtf8(path));
      // Compared as int so that gtest can print the values on a mismatch.
      EXPECT_EQ(int(f.result), int(c.result));
      if (c.result == DoorResult::Failed) {
        EXPECT_EQ(f.error, c.error);
      }
      if (c.content) {
        // Stops the case before a negative descriptor would reach read.
        ASSERT_GE(f.fd, 0);
        EXPECT_EQ(ReadFd(f.fd), c.content);
        // A descriptor handed out must be blocking, so the O_NONBLOCK bit must be clear.
        EXPECT_EQ(::fcntl(f.fd, F_GETFL) & O_NONBLOCK, 0);
      }
    }
  }
}

// A case without landsAt checks only the result and error. The rest are written, committed and
// looked for at landsAt under base.
TEST_F(GameFilesTest, WritesTable) {
  struct WriteCase {
    const char* name;
    std::string path;
    DoorResult result;
    int error;
    const char* landsAt;  // relative to the base folder
  };
  const WriteCase cases[] = {
      {"new file", "new.dat", DoorResult::Opened, 0, "game/new.dat"},
      {"replacing", "SAVE.DAT", DoorResult::Opened, 0, "game/save.dat"},
      {"in a subfolder", "sub\\s.dat", DoorResult::Opened, 0, "game/sub/s.dat"},
      {"allowed folder", "@allowed/new.dat", DoorResult::Opened, 0, "allowed/new.dat"},
      {"link out", "link_out", DoorResult::NotRegular, 0, nullptr},
      {"link in", "link_in", DoorResult::NotRegular, 0, nullptr},
      {"FIFO", "fifo", DoorResult::NotRegular, 0, nullptr},
      {"dot dot", "../outside.txt", DoorResult::Outside, 0, nullptr},
      {"absolute", "@outside.txt", DoorResult::Outside, 0, nullptr},
      {"home file", "/root/.bashrc", DoorResult::Outside, 0, nullptr},
      {"folder link out", "dirlink_out/outside.txt", DoorResult::Outside, 0, nullptr},
      {"folder link out, .. to a root name", "away\\..\\save.dat", DoorResult::Outside, 0, nullptr},
      {"folder link out, .. to a new name", "away/../new3.dat", DoorResult::Outside, 0, nullptr},
      {"program's folder is read only", "@prog/autorun.qsx", DoorResult::Outside, 0, nullptr},
      {"folder", "sub", DoorResult::Failed, EISDIR, nullptr},
      {"trailing separator", "new2.dat/", DoorResult::Failed, EISDIR, nullptr},
      {"missing folder", "nope/x.dat", DoorResult::Failed, ENOENT, nullptr},
  };
  for (bool fallback : {false, true}) {
    GameFiles door;
    Configure(door, fallback);
    for (const WriteCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fallback ? " (checked real path)" : " (openat2)"));
      std::string path = c.path[0] == '@' ? Abs(c.path.substr(1)) : c.path;
      PendingFile w = door.OpenWrite(FromUtf8(path));
      EXPECT_EQ(int(w.result), int(c.result));
      if (c.result == DoorResult::Failed) {
        EXPECT_EQ(w.error, c.error);
      }
      if (!c.landsAt) continue;
      ASSERT_TRUE(w.stream());
      // The bytes reach landsAt only through Commit, which must report success.
      std::fputs("new", w.stream());
      ASSERT_TRUE(w.Commit());
      EXPECT_EQ(Slurp(Abs(c.landsAt)), "new");
      // Restores save.dat so that later cases and the second route start from "old".
      Put(base / "game" / "save.dat", "old");
    }
    // After each route, three things must hold: the outside file is untouched, and neither ".."
    // case after the away link created new3.dat in the root or in base.
    EXPECT_EQ(Slurp(Abs("outside.txt")), "secret");
    EXPECT_FALSE(fs::exists(game / "new3.dat"));
    EXPECT_FALSE(fs::exists(base / "new3.dat"));
    // No ".new" entry may remain in the root after the commits.
    for (const auto& e : fs::directory_iterator(game)) EXPECT_NE(e.path().extension(), ".new") << e.path();
  }
}

// The old file stays whole until Commit; a file dropped uncommitted leaves
// nothing behind; the replaced file keeps its permission bits.
TEST_F(GameFilesTest, AtomicReplace) {
  GameFiles door;
  Configure(door, false);
  ::chmod((game / "save.dat").c_str(), 0640);
  {
    // The scope ends with w destroyed without Commit or Discard.
    PendingFile w = door.OpenWrite(T("save.dat"));
    ASSERT_TRUE(w.ok());
    std::fputs("half a li", w.stream());
    // Flushed so the written bytes are on disk, yet the target must still read "old".
    std::fflush(w.stream());
    EXPECT_EQ(Slurp((game / "save.dat").string()), "old");
  }  // destroyed uncommitted
  EXPECT_EQ(Slurp((game / "save.dat").string()), "old");
  PendingFile w = door.OpenWrite(T("save.dat"));
  std::fputs("whole\r\n", w.stream());
  // An explicit Discard must leave the target as it was, just as destruction did.
  w.Discard();
  EXPECT_EQ(Slurp((game / "save.dat").string()), "old");
  w = door.OpenWrite(T("save.dat"));
  std::fputs("whole\r\n", w.stream());
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(Slurp((game / "save.dat").string()), "whole\r\n");
  // Masking with perms::all keeps only the permission bits for the comparison.
  EXPECT_EQ(fs::status(game / "save.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A committed save must leave no ".new" entry in the root.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(game)) entries += e.path().extension() == ".new";
  EXPECT_EQ(entries, 0);

  // A new file left by a killed save goes with the next save of that file;
  // another file's is kept.
  Put(game / ".save.dat.0123456789abcdef.new", "torn");
  // Two leftovers are placed. Only the one named after save.dat is removed by the next save of
  // save.dat.
  Put(game / ".other.dat.0123456789abcdef.new", "torn");
  // Committing with nothing written still replaces save.dat, with an empty file.
  w = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(w.Commit());
  EXPECT_FALSE(fs::exists(game / ".save.dat.0123456789abcdef.new"));
  EXPECT_TRUE(fs::exists(game / ".other.dat.0123456789abcdef.new"));
}

// Two copies of a game saving at once: the second to open the save leaves the
// first's new file alone (it is locked while written), both commit, and the
// last commit is the save, whole. A new file that a running program holds is
// no leftover; once let go, the next save removes it.
TEST_F(GameFilesTest, TwoWritersOfOneSave) {
  // a opens first and b second. b commits first, then a commits and becomes the save with both of
  // its lines, because a's stream kept everything written to it.
  GameFiles door;
  Configure(door, false);
  PendingFile a = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(a.ok());
  std::fputs("A1\r\n", a.stream());
  PendingFile b = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(b.ok());
  std::fputs("B1\r\nB2\r\n", b.stream());
  ASSERT_TRUE(b.Commit());
  EXPECT_EQ(Slurp((game / "save.dat").string()), "B1\r\nB2\r\n");
  std::fputs("A2\r\n", a.stream());
  ASSERT_TRUE(a.Commit()) << std::strerror(errno);
  EXPECT_EQ(Slurp((game / "save.dat").string()), "A1\r\nA2\r\n");

  // Stands in for another program's unfinished new file: it holds an exclusive flock on it, taken
  // without waiting.
  const fs::path held = game / ".save.dat.00000000000000ff.new";
  Put(held, "another program's");
  int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // While the lock is held, opening a save must leave that file in place.
  PendingFile c = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(fs::exists(held));
  c.Discard();
  ::close(fd);
  c = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(c.Commit());
  EXPECT_FALSE(fs::exists(held));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(game)) entries += e.path().extension() == ".new";
  EXPECT_EQ(entries, 0);
}

// A root that cannot be written saves in its own folder under the data home;
// reads look there first and fall back to the root.
TEST_F(GameFilesTest, ReadOnlyRootSavesUnderDataHome) {
  GameFiles door;
  // The third argument marks the root as read only, so saves go to a folder under the data home.
  door.SetRoot(game.string(), (base / "xdg").string(), true);
  ASSERT_FALSE(door.SaveFolder().empty());
  // rfind with position 0 tests for a prefix: the save folder must start with xdg/qlumen/game-.
  EXPECT_EQ(door.SaveFolder().rfind((base / "xdg" / "qlumen" / "game-").string(), 0), 0u) << door.SaveFolder();
  PendingFile w = door.OpenWrite(T("save.dat"));
  ASSERT_TRUE(w.ok());
  std::fputs("new", w.stream());
  ASSERT_TRUE(w.Commit());
  // Backslash paths create nested folders inside the save folder.
  w = door.OpenWrite(T("sub\\deep\\s.dat"));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.Commit());
  // The root's copy is untouched and the saved copy holds the new bytes.
  EXPECT_EQ(Slurp((game / "save.dat").string()), "old");
  EXPECT_EQ(Slurp(door.SaveFolder() + "/save.dat"), "new");
  EXPECT_TRUE(fs::exists(door.SaveFolder() + "/sub/deep/s.dat"));
  OpenedFile r = door.OpenRead(T("save.dat"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ReadFd(r.fd), "new");
  // The save folder lacks Data/Pic.BMP, so the read falls back to the root.
  r = door.OpenRead(T("Data/Pic.BMP"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ReadFd(r.fd), "BM");
  // Neither a leading ".." nor one reached through sub may leave the save folder, and nothing may
  // appear at either escape target.
  EXPECT_EQ(int(door.OpenWrite(T("..\\escape.dat")).result), int(DoorResult::Outside));
  EXPECT_EQ(int(door.OpenWrite(T("sub\\..\\..\\escape.dat")).result), int(DoorResult::Outside));
  EXPECT_FALSE(fs::exists(base / "escape.dat"));
  EXPECT_FALSE(fs::exists(base / "xdg" / "qlumen" / "escape.dat"));
}

// Files chosen in a dialog: an open dialog's file may be read, a save
// dialog's also written; unconfined, only the regular-file rule stays.
TEST_F(GameFilesTest, ChosenFilesAndUnconfined) {
  GameFiles door;
  Configure(door, false);
  // A file chosen for reading may be read but not written, even though it lies outside the root.
  door.AllowChosenFile(Abs("outside.txt"), FileAccess::Read);
  EXPECT_TRUE(door.OpenRead(FromUtf8(Abs("outside.txt"))).ok());
  EXPECT_EQ(int(door.OpenWrite(FromUtf8(Abs("outside.txt"))).result), int(DoorResult::Outside));
  // A file chosen for writing may be created outside the root.
  door.AllowChosenFile(Abs("chosen.sav"), FileAccess::Write);
  PendingFile w = door.OpenWrite(FromUtf8(Abs("chosen.sav")));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.Commit());
  EXPECT_TRUE(fs::exists(base / "chosen.sav"));

  // Unconfined, paths outside the root and links to files open. A device and a FIFO are still
  // refused as not regular, for reads and for writes.
  GameFiles open;
  Configure(open, false);
  open.SetUnconfined(true);
  EXPECT_TRUE(open.OpenRead(T("../outside.txt")).ok());
  EXPECT_TRUE(open.OpenRead(T("link_out")).ok());
  EXPECT_EQ(int(open.OpenRead(T("/dev/zero")).result), int(DoorResult::NotRegular));
  EXPECT_EQ(int(open.OpenRead(T("fifo")).result), int(DoorResult::NotRegular));
  EXPECT_EQ(int(open.OpenWrite(T("fifo")).result), int(DoorResult::NotRegular));
}
