// The file door's handles and openings: files opened so that no FIFO or
// device gets past, saves written beside their target and put in place in one
// step, and the helpers that resolve a path beneath a folder.
#include "core/file_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
  open_how how{};
  how.flags = uint64_t(flags);
  how.resolve = resolve;
  return int(::syscall(SYS_openat2, dirfd, path.c_str(), &how, sizeof how));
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

bool PendingFile::Commit() {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  int err = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  file_ = nullptr;
  if (ok && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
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
    std::fclose(file_);
    file_ = nullptr;
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
  }
  Close();
}

void PendingFile::CommitFromSignal() const {
  if (!file_ || folderFd_ < 0) return;
  ::fsync(fileno(file_));
  if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) == 0) ::fsync(folderFd_);
}

namespace {

// Removes the new files of earlier saves of `name` that never got their
// turn (the program was killed while writing): all but `keep`.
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
    ::unlinkat(folderFd, n.c_str(), 0);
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
    fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(DoorResult::Failed, errno);
  if (existing) ::fchmod(fd, st.st_mode & 07777);
  RemoveLeftovers(folderFd, name, temp);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    int err = errno;
    ::close(fd);
    ::unlinkat(folderFd, temp.c_str(), 0);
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
