// The file door: where a game may read and write, and how a file is opened
// so that no link, "..", FIFO or device gets past.
#include "core/game_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/failure.hpp"
#include "core/file_open.hpp"
#include "core/paths.hpp"

namespace qlumen {

using namespace door;

// ------------------------------------------------------------ GameFiles

std::string AbsolutePath(const std::string& path) {
  // Makes the path absolute against the working folder, or against "." when getcwd fails. It folds
  // "//" and a "/./" that follows a kept character, and leaves ".." as written: with the working
  // folder "/home/g", "a/./b" becomes "/home/g/a/b".
  std::string p = path;
  if (p.empty() || p[0] != '/') {
    char buf[PATH_MAX];
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : ".";
    p = cwd + (cwd == "/" ? "" : "/") + p;
  }
  std::string out;
  out.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '/') {
      // A slash right after a kept slash is dropped, so "a//b" keeps one.
      if (!out.empty() && out.back() == '/') continue;  // "//"
      // "/./" and a final "/."
      if (i + 1 < p.size() && p[i + 1] == '.' && (i + 2 == p.size() || p[i + 2] == '/')) {
        ++i;
        if (out.empty()) out.push_back('/');
        continue;
      }
    }
    out.push_back(p[i]);
  }
  // A trailing slash is removed unless the caller's own path ended in one, so "/g/" stays a folder
  // spelling while a folded ending does not add one.
  if (out.size() > 1 && out.back() == '/' && (path.empty() || path.back() != '/')) out.pop_back();
  return out;
}

GameFiles::GameFiles() = default;

GameFiles::~GameFiles() {
  for (Folder& f : folders_)
    if (f.fd >= 0) ::close(f.fd);
}

// Folders are kept by real path, so a folder given twice under two spellings merges into one entry
// and its write right becomes the OR of both. A folder that cannot be resolved or opened is
// silently not added. The spelling given is kept as the alias, so a path written through a link
// still matches in PlacesFor.
void GameFiles::AddFolder(std::vector<Folder>& list, const std::string& folder, bool write) {
  std::string absolute = AbsolutePath(folder);
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  std::string real = RealPath(absolute);
  if (real.empty()) return;
  for (Folder& f : list) {
    if (f.path == real) {
      f.write = f.write || write;
      return;
    }
  }
  Folder f;
  f.path = real;
  if (absolute != real) f.alias = absolute;
  // An O_PATH descriptor serves only as the anchor for openat2 below the folder; it is never read
  // from.
  f.fd = ::open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  f.write = write;
  if (f.fd >= 0) list.push_back(f);
}

void GameFiles::SetRoot(const std::string& folder, const std::string& dataHome, bool readOnly) {
  // Every old descriptor is closed here, which is why the old folders are added again through
  // AddFolder rather than copied.
  for (Folder& f : folders_)
    if (f.fd >= 0) ::close(f.fd);
  std::vector<Folder> old;
  old.swap(folders_);
  // The root goes in first so folders_[0] is the root; OpenReadAt and OpenWriteAt rely on that to
  // choose the save folder.
  AddFolder(folders_, folder, true);
  root_ = folders_.empty() ? std::string() : folders_[0].path;
  // Allowed folders and the program's folder stay; the root comes first.
  for (Folder& f : old) {
    if (f.path == root_) continue;
    AddFolder(folders_, f.alias.empty() ? f.path : f.alias, f.write);
  }
  saveFolder_.clear();
  saveFolderMade_ = false;
  // With a writable root and no read-only request, no save folder is set and writes go to the root
  // itself.
  if (root_.empty() || (!readOnly && ::access(root_.c_str(), W_OK) == 0)) return;
  std::string home = dataHome;
  if (home.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* h = std::getenv("HOME");
    if (xdg && xdg[0] == '/') home = xdg;
    else if (h && h[0] == '/') home = std::string(h) + "/.local/share";
  }
  if (home.empty()) return;
  // The folder's last name plus a hash of its real path keeps two games with the same folder name
  // apart. For example, "/games/foo" gives "<home>/qlumen/foo-" followed by 16 hex digits.
  std::string base = root_.substr(root_.rfind('/') + 1);
  if (base.empty()) base = "game";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)Fnv1a(root_));
  saveFolder_ = AbsolutePath(home) + "/qlumen/" + base + "-" + hex;
}

void GameFiles::SetProgramFolder(const std::string& folder) { AddFolder(folders_, folder, false); }

void GameFiles::AllowFolder(const std::string& folder) { AddFolder(folders_, folder, true); }

void GameFiles::AllowChosenFile(const std::string& path, FileAccess use) {
  if (path.empty()) return;
  std::string absolute = AbsolutePath(path);
  // A chosen file is matched later by exact absolute spelling. A write choice is put in both lists
  // because a file chosen for writing may be read too.
  chosenRead_.push_back(absolute);
  if (use == FileAccess::Write) chosenWrite_.push_back(absolute);
}

// Every allowed folder holding the path is listed in folder order, root first, with the rest
// relative to it. For example, folder "/g" and "/g/a/b" give "a/b", and the folder itself gives
// ".". Write lookups skip read-only folders.
std::vector<GameFiles::Place> GameFiles::PlacesFor(const std::string& absolute, FileAccess use) const {
  std::vector<Place> places;
  for (const Folder& f : folders_) {
    if (use == FileAccess::Write && !f.write) continue;
    for (const std::string* p : {&f.path, &f.alias}) {
      if (p->empty() || !Beneath(absolute, *p)) continue;
      // Under "/" the rest starts after the single leading slash; elsewhere it also skips the
      // separator.
      std::string rest = absolute.size() > p->size() ? absolute.substr(*p == "/" ? 1 : p->size() + 1) : "";
      places.push_back({&f, rest.empty() ? "." : rest});
      break;
    }
  }
  return places;
}

OpenedFile GameFiles::ReadBeneath(const Folder& f, const std::string& rest) const {
  // openat2 with RESOLVE_BENEATH refuses any "..", absolute link or magic link that leaves the
  // folder, and EXDEV becomes Outside. Once the kernel answers ENOSYS, the flag stays cleared for
  // every later call.
  if (gHaveOpenat2 && !forceFallback_) {
    int fd = Openat2(f.fd, rest, kReadFlags, kBeneath);
    if (fd >= 0) return Checked(fd);
    if (errno != ENOSYS) return FailedOpen(errno);
    gHaveOpenat2 = false;
  }
  std::string folder, name;
  SplitLast(rest, folder, name);
  // In the fallback, only the parent folder is resolved and checked. The last name is opened with
  // O_NOFOLLOW, so a link there fails with ELOOP and becomes NotRegular.
  std::string real = RealPath(f.path + "/" + folder);
  if (real.empty()) return FailedOpen(errno);
  if (!Beneath(real, f.path)) return FailedOpen(EXDEV);
  int fd = ::open((real + "/" + name).c_str(), kReadFlags);
  if (fd < 0) return FailedOpen(errno);
  return Checked(fd);
}

// Returns a folder descriptor, or -1 with `refusal` set to Outside or Failed and `error` set to
// the errno (0 when refused by the beneath check).
int GameFiles::OpenFolderBeneath(const Folder& f, const std::string& rest, DoorResult& refusal,
                                 int& error) const {
  refusal = DoorResult::Failed;
  error = 0;
  if (gHaveOpenat2 && !forceFallback_) {
    int fd = Openat2(f.fd, rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC, kBeneath);
    if (fd >= 0) return fd;
    if (errno != ENOSYS) {
      if (errno == EXDEV) refusal = DoorResult::Outside;
      error = errno;
      return -1;
    }
    gHaveOpenat2 = false;
  }
  std::string real = RealPath(f.path + "/" + rest);
  if (real.empty()) {
    error = errno;
    return -1;
  }
  if (!Beneath(real, f.path)) {
    refusal = DoorResult::Outside;
    return -1;
  }
  int fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd;
}

PendingFile GameFiles::WriteBeneath(const Folder& f, const std::string& rest) const {
  std::string folder, name;
  SplitLast(rest, folder, name);
  PendingFile p;
  if (name.empty()) {
    p.error = EISDIR;
    return p;
  }
  DoorResult refusal;
  int error;
  int fd = OpenFolderBeneath(f, folder, refusal, error);
  if (fd < 0) {
    p.result = refusal;
    p.error = error;
    return p;
  }
  std::string target = f.path + "/" + rest;
  // PendingFile::Create takes over `fd`: it closes it on failure and keeps it for the rename on
  // success.
  return PendingFile::Create(fd, name, target);
}

bool GameFiles::EnsureSaveFolder() {
  // Only success is cached, so a failed creation is tried again on the next write.
  if (saveFolderMade_) return true;
  if (saveFolder_.empty() || MakeFolders(saveFolder_) != 0) return false;
  saveFolderMade_ = true;
  return true;
}

OpenedFile GameFiles::ReadInSaveFolder(const std::string& rest, bool& found) {
  found = false;
  std::string tidy = TidyRest(rest);
  if (tidy.empty() || saveFolder_.empty()) return {};
  Folder save;
  save.path = saveFolder_;
  save.fd = ::open(saveFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (save.fd < 0) return {};
  OpenedFile r = ReadBeneath(save, tidy);
  ::close(save.fd);
  // Only a missing file or folder sends the caller on to the game's own folder. Any other outcome,
  // refusals and errors included, is the answer.
  found = !(r.result == DoorResult::Failed && (r.error == ENOENT || r.error == ENOTDIR));
  return r;
}

// A path refused beneath the folder it starts in may still name a file of
// another folder the game may use: "../shared/x" from the root names a file
// of an allowed folder. It is looked for once more where the kernel itself
// puts it (the real path of its folder: links followed, ".." taken after
// them), never where tidying its text would: with `l` a link to a folder
// elsewhere, "l/../x" is beside that folder, not beside `l`. False when that
// folder cannot be resolved (a refusal stays a refusal) or the path is
// already where it resolves.
bool GameFiles::Resolved(const std::string& absolute, std::string& out) {
  std::string folder, name;
  SplitLast(absolute, folder, name);
  // A path one level down, such as "/x", splits to folder "."; that folder is "/" here.
  if (folder == ".") folder = "/";
  std::string real = RealPath(folder);
  if (real.empty()) return false;
  out = name.empty() ? real : real + (real == "/" ? "" : "/") + name;
  return out != absolute;
}

OpenedFile GameFiles::OpenRead(const Text& scriptPath) { return OpenReadReal(MapPath(scriptPath, names_)); }

PendingFile GameFiles::OpenWrite(const Text& scriptPath) { return OpenWriteReal(MapPath(scriptPath, names_)); }

OpenedFile GameFiles::OpenReadReal(const std::string& path) { return OpenReadAt(AbsolutePath(path), false); }

// Order: unconfined, a chosen file, the save folder, then each allowed folder until one does not
// refuse it. Last comes one retry at the resolved spelling; `resolvedOnce` stops a second
// recursion.
OpenedFile GameFiles::OpenReadAt(const std::string& absolute, bool resolvedOnce) {
  if (unconfined_) return ReadDirect(absolute);
  for (const std::string& c : chosenRead_)
    if (c == absolute) return ReadDirect(absolute);
  std::vector<Place> places = PlacesFor(absolute, FileAccess::Read);
  // A file saved earlier shadows the game's own copy, but only for paths whose first place is the
  // root.
  if (!saveFolder_.empty() && !places.empty() && places[0].folder == &folders_[0]) {
    bool found;
    OpenedFile saved = ReadInSaveFolder(places[0].rest, found);
    if (found) return saved;
  }
  for (const Place& p : places) {
    OpenedFile r = ReadBeneath(*p.folder, p.rest);
    if (r.result != DoorResult::Outside) return r;
  }
  std::string resolved;
  if (!resolvedOnce && Resolved(absolute, resolved)) return OpenReadAt(resolved, true);
  OpenedFile r;
  r.result = DoorResult::Outside;
  return r;
}

PendingFile GameFiles::OpenWriteReal(const std::string& path) { return OpenWriteAt(AbsolutePath(path), false); }

PendingFile GameFiles::OpenWriteAt(const std::string& absolute, bool resolvedOnce) {
  if (unconfined_) return PendingBeside(absolute);
  for (const std::string& c : chosenWrite_)
    if (c == absolute) return PendingBeside(absolute);
  std::vector<Place> places = PlacesFor(absolute, FileAccess::Write);
  if (!saveFolder_.empty() && !places.empty() && places[0].folder == &folders_[0]) {
    // ".." is tidied away by text here because the save folder is created by this code; a path
    // that would climb out of it is refused as Outside.
    std::string tidy = TidyRest(places[0].rest);
    PendingFile p;
    if (tidy.empty()) {
      p.result = DoorResult::Outside;
      return p;
    }
    if (!EnsureSaveFolder()) {
      p.error = EACCES;
      return p;
    }
    std::string folder, name;
    SplitLast(tidy, folder, name);
    // Subfolders of the save folder are made on demand. MakeFolders returns errno's value, so
    // errno still holds it.
    if (folder != "." && MakeFolders(saveFolder_ + "/" + folder) != 0) {
      p.error = errno;
      return p;
    }
    Folder save;
    save.path = saveFolder_;
    save.fd = ::open(saveFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (save.fd < 0) {
      p.error = errno;
      return p;
    }
    p = WriteBeneath(save, tidy);
    ::close(save.fd);
    return p;
  }
  // A folder that refuses the path as Outside passes it on to the next one; any other answer,
  // success or failure, ends the search.
  for (const Place& p : places) {
    PendingFile w = WriteBeneath(*p.folder, p.rest);
    if (w.result != DoorResult::Outside) return w;
  }
  std::string resolved;
  if (!resolvedOnce && Resolved(absolute, resolved)) return OpenWriteAt(resolved, true);
  PendingFile w;
  w.result = DoorResult::Outside;
  return w;
}

void RefusePath(const Text& scriptPath, DoorResult why, const NameCodes* names) {
  const std::string path = ToUtf8(scriptPath, names);
  // The game chose the path: escaped on the terminal (the box escapes its own text).
  const std::string shown = Printable(path);
  // ScriptError never returns, so the NotRegular message is never followed by the outside message.
  if (why == DoorResult::NotRegular) {
    std::fprintf(stderr,
                 "qlumen: 通常のファイルではないため使えません（リンクは --unconfined で使えます。FIFO と"
                 "デバイスは使えません） / %s is not a regular file (a link, FIFO or device); "
                 "--unconfined allows a link, never a FIFO or device\n",
                 shown.c_str());
    ScriptError("\"" + path + "\"は通常のファイルではないため、使用できません。");
  }
  std::fprintf(stderr,
               "qlumen: ゲームのフォルダの外です / %s is outside the game's folder; "
               "--allow-dir DIR allows a folder, --unconfined allows every file\n",
               shown.c_str());
  ScriptError("\"" + path + "\"というファイルはゲームのフォルダの外にあるため、使用できません。");
}

// Appends to `out` without clearing it, and returns 0 or an errno, with EFBIG above `limit`. For
// example, with a limit of 10, a regular 12-byte file is refused before any read. A failure can
// leave part of the data appended.
int ReadWhole(int fd, size_t limit, std::string& out) {
  struct stat st;
  // The size is trusted only for reserving; pipes and other files are bounded by the check inside
  // the loop.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (uint64_t(st.st_size) > limit) return EFBIG;
    out.reserve(out.size() + size_t(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (out.size() + size_t(n) > limit) return EFBIG;  // it grew while being read
    out.append(buf, size_t(n));
  }
}

}  // namespace qlumen
