// The file door's handles and openings: files opened so that no FIFO or
// device gets past, saves written beside their target and put in place in one
// step, and the helpers that resolve a path beneath a folder.
#include "core/file_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef QLUMEN_HAVE_OPENAT2
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/failure.hpp"
#include "core/paths.hpp"

namespace qlumen {

namespace door {

// Cleared when the kernel answers ENOSYS: then every path takes the checked
// real path of its parent folder instead.
std::atomic<bool> gHaveOpenat2{true};

int Openat2(int dirfd, const std::string& path, int flags, uint64_t resolve) {
#ifdef QLUMEN_HAVE_OPENAT2
  open_how how{};
  how.flags = uint64_t(flags);
  how.resolve = resolve;
  return int(::syscall(SYS_openat2, dirfd, path.c_str(), &how, sizeof how));
#else
  (void)dirfd, (void)path, (void)flags, (void)resolve;
  errno = ENOSYS;
  return -1;
#endif
}

bool Beneath(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return "";
  return buf;
}

std::string FdPath(int fd) {
  char link[64], buf[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// "a/b/c" -> "a/b" and "c"; a trailing "/" or a last "." or ".." leaves no
// name, so the whole path is the folder.
void SplitLast(const std::string& rest, std::string& folder, std::string& name) {
  size_t slash = rest.rfind('/');
  name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  folder = slash == std::string::npos ? "." : rest.substr(0, slash);
  if (folder.empty()) folder = ".";
  if (name == "." || name == "..") {
    folder = rest;
    name.clear();
  }
}

// Turns an open descriptor into the door's answer: a regular file becomes
// blocking, a folder fails as a folder, anything else is refused.
OpenedFile Checked(int fd) {
  OpenedFile r;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    r.error = errno;
    ::close(fd);
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.error = EISDIR;
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.result = DoorResult::NotRegular;
    ::close(fd);
    return r;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  r.result = DoorResult::Opened;
  r.fd = fd;
  r.realPath = FdPath(fd);
  return r;
}

OpenedFile FailedOpen(int err) {
  OpenedFile r;
  if (err == EXDEV) r.result = DoorResult::Outside;
  else if (err == ELOOP || err == ENXIO) r.result = DoorResult::NotRegular;
  else r.error = err;
  return r;
}


// A name for the new file beside `name`, not yet taken.
std::string TempName(const std::string& name, unsigned attempt) {
  static unsigned counter = 0;
  unsigned long long salt = (unsigned long long)(::getpid()) << 32 ^
                            (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count() ^
                            (++counter * 2654435761u) ^ attempt;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", salt);
  return "." + name.substr(0, 200) + "." + hex + ".new";
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

int MakeFolders(const std::string& path) {
  std::string cur;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    cur = path.substr(0, slash);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    start = slash + 1;
  }
  return 0;
}

// `rest` with "." dropped and ".." taken back, or "" when ".." would leave.
std::string TidyRest(const std::string& rest) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    if (part == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  if (!rest.empty() && rest.back() == '/' && !out.empty()) out += '/';
  return out;
}

}  // namespace door

using namespace door;

// ------------------------------------------------------------ OpenedFile

OpenedFile::OpenedFile(OpenedFile&& o) noexcept
    : result(o.result), error(o.error), fd(o.fd), realPath(std::move(o.realPath)) {
  o.fd = -1;
}

OpenedFile& OpenedFile::operator=(OpenedFile&& o) noexcept {
  if (this != &o) {
    if (fd >= 0) ::close(fd);
    result = o.result;
    error = o.error;
    fd = o.fd;
    realPath = std::move(o.realPath);
    o.fd = -1;
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd >= 0) ::close(fd);
}

// ------------------------------------------------------------ PendingFile

PendingFile::PendingFile(PendingFile&& o) noexcept { *this = std::move(o); }

PendingFile& PendingFile::operator=(PendingFile&& o) noexcept {
  if (this != &o) {
    Discard();
    result = o.result;
    error = o.error;
    file_ = o.file_;
    folderFd_ = o.folderFd_;
    tempName_ = std::move(o.tempName_);
    name_ = std::move(o.name_);
    targetPath_ = std::move(o.targetPath_);
    o.file_ = nullptr;
    o.folderFd_ = -1;
  }
  return *this;
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Close() {
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
}

// The new file stays open, and so locked, until it has its target's name or
// is removed: another copy of the game that meets it meanwhile leaves it alone.
bool PendingFile::Commit() {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  int err = errno;
  if (ok && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlinkat(folderFd_, tempName_.c_str(), 0);
  // Everything is on the disk already (fsync), so closing cannot lose it.
  std::fclose(file_);
  file_ = nullptr;
  if (!ok) {
    Close();
    errno = err;
    return false;
  }
  ::fsync(folderFd_);  // the rename itself reaches the disk
  Close();
  return true;
}

void PendingFile::Discard() {
  if (file_) {
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
    std::fclose(file_);
    file_ = nullptr;
  }
  Close();
}

bool PendingFile::WrittenSoFar(std::string& out) const {
  out.clear();
  if (!file_ || std::fflush(file_) != 0) return false;
  const int fd = fileno(file_);
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, size_t(n));
    at += n;
  }
}

void PendingFile::CommitFromSignal() const {
  if (!file_ || folderFd_ < 0) return;
  ::fsync(fileno(file_));
  if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) == 0) ::fsync(folderFd_);
}

namespace {

// True when `name` in the folder is the file open as `fd`.
bool SameFile(int folderFd, const char* name, int fd) {
  struct stat named, open;
  return ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Every new file is locked (an advisory lock of its own open file) for as
// long as it is being written. A new file nobody holds is a leftover of a
// program that ended while writing; one that is locked belongs to a running
// copy of the game and is left alone. Where the file system has no locks,
// nothing is taken for a leftover.
bool LockNewFile(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Removes the new file `name` when no running program holds it.
void RemoveIfLeftOver(int folderFd, const char* name) {
  struct stat st;
  if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) fd = ::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  // Held from here until it is gone, so its writer cannot take it meanwhile;
  // a writer that created it just before checks, once it holds the lock,
  // that the name is still its file.
  if (LockNewFile(fd) && SameFile(folderFd, name, fd)) ::unlinkat(folderFd, name, 0);
  ::close(fd);
}

// Removes the new files of earlier saves of `name` that never got their
// turn (the program was killed while writing): all but `keep`, and none
// that another running copy of the game is writing.
void RemoveLeftovers(int folderFd, const std::string& name, const std::string& keep) {
  int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  const std::string prefix = "." + name.substr(0, 200) + ".";
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == keep || n.size() != prefix.size() + 16 + 4 || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - 4, 4, ".new") != 0)
      continue;
    if (n.find_first_not_of("0123456789abcdef", prefix.size()) != n.size() - 4) continue;
    RemoveIfLeftOver(folderFd, n.c_str());
  }
  ::closedir(d);
}

}  // namespace

PendingFile PendingFile::Create(int folderFd, const std::string& name, const std::string& targetPath) {
  PendingFile p;
  struct stat st;
  bool existing = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  auto fail = [&](DoorResult r, int err) {
    ::close(folderFd);
    p.result = r;
    p.error = err;
    return std::move(p);
  };
  if (existing) {
    if (S_ISDIR(st.st_mode)) return fail(DoorResult::Failed, EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(DoorResult::NotRegular, 0);
    // A file that may not be written is not replaced either.
    if (::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0) return fail(DoorResult::Failed, errno);
  } else if (errno != ENOENT) {
    return fail(DoorResult::Failed, errno);
  }
  int fd = -1;
  std::string temp;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TempName(name, attempt);
    // Readable too, so that what has been written can be read back (WrittenSoFar).
    fd = ::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // Another copy of the game clearing leftovers may have taken the new
    // file for one between its creation and its lock: it is then gone, or
    // held and about to go, and another name is tried. Where the file
    // system has no locks the file is written unlocked (and nobody can take
    // it for a leftover).
    const bool locked = LockNewFile(fd);
    if (locked ? !SameFile(folderFd, temp.c_str(), fd) : errno == EWOULDBLOCK) {
      ::close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  if (fd < 0) return fail(DoorResult::Failed, errno);
  if (existing) ::fchmod(fd, st.st_mode & 07777);
  RemoveLeftovers(folderFd, name, temp);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    int err = errno;
    ::unlinkat(folderFd, temp.c_str(), 0);
    ::close(fd);
    return fail(DoorResult::Failed, err);
  }
  p.result = DoorResult::Opened;
  p.file_ = f;
  p.folderFd_ = folderFd;
  p.tempName_ = temp;
  p.name_ = name;
  p.targetPath_ = targetPath;
  return p;
}

namespace door {

// Opens a folder by its real path and writes beside `name` in it.
PendingFile PendingBeside(const std::string& absolute) {
  std::string folder, name;
  SplitLast(absolute, folder, name);
  if (name.empty()) {
    PendingFile p;
    p.error = EISDIR;
    return p;
  }
  if (folder == ".") folder = "/";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    PendingFile p;
    p.error = errno;
    return p;
  }
  return PendingFile::Create(fd, name, absolute);
}

OpenedFile ReadDirect(const std::string& absolute) {
  int fd = ::open(absolute.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    OpenedFile r;
    if (errno == ENXIO) r.result = DoorResult::NotRegular;
    else r.error = errno;
    return r;
  }
  return Checked(fd);
}

}  // namespace door

}  // namespace qlumen
