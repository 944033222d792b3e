// Helpers of the file door shared by its two files: opening beneath a
// folder without leaving it, checking what was opened, and writing beside a
// target. Only game_files.cpp and file_open.cpp include this.
#pragma once

#include <fcntl.h>
#include <linux/openat2.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "core/game_files.hpp"

namespace qlumen::door {
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;


// Cleared when the kernel answers ENOSYS: then every path takes the checked
// real path of its parent folder instead.
extern std::atomic<bool> gHaveOpenat2;

int Openat2(int dirfd, const std::string& path, int flags, uint64_t resolve);
bool Beneath(const std::string& path, const std::string& folder);
std::string RealPath(const std::string& path);
// "a/b/c" -> "a/b" and "c"; a trailing "/" or a last "." or ".." leaves no
// name, so the whole path is the folder.
void SplitLast(const std::string& rest, std::string& folder, std::string& name);
// Turns an open descriptor into the door's answer: a regular file becomes
// blocking, a folder fails as a folder, anything else is refused.
OpenedFile Checked(int fd);
OpenedFile FailedOpen(int err);
uint64_t Fnv1a(const std::string& s);
int MakeFolders(const std::string& path);
// `rest` with "." dropped and ".." taken back, or "" when ".." would leave.
std::string TidyRest(const std::string& rest);
// Opens a folder by its real path and writes beside `name` in it.
PendingFile PendingBeside(const std::string& absolute);
OpenedFile ReadDirect(const std::string& absolute);

}  // namespace qlumen::door
