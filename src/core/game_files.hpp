// The one door for every file a game names. It decides whether the game may
// use a path and opens it so that nothing outside the allowed folders is
// reached and nothing but a regular file is ever read or written:
//
//  - reads: beneath the game root, the program's folder, an allowed folder
//    (--allow-dir), or a file the user chose in a /selfile dialog;
//  - writes: beneath the game root, an allowed folder, or a file the user
//    chose in a /selfile save dialog;
//  - ".." , an absolute path or a symbolic link never lead out of the folder
//    the path starts in (openat2 with RESOLVE_BENEATH where the kernel has it,
//    else the checked real path of the parent folder); a link as the last
//    component is never followed;
//  - only regular files: a FIFO, a device or a socket is refused without
//    being waited on, a folder fails as a folder;
//  - a game root that cannot be written saves into a folder of its own under
//    $XDG_DATA_HOME/qlumen/, and reads beneath the root look there first;
//  - a file opened for writing is a new file beside the target that replaces
//    it in one step at Commit; until then the old file stays whole.
//
// Unconfined, every folder is allowed and links are followed; only the
// regular-file rule stays.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.hpp"

namespace qlumen {

enum class FileAccess { Read, Write };

// What the door decided about a path.
enum class DoorResult {
  Opened,      // fd (or the pending file) is ready
  Outside,     // refused: the path leaves every folder the game may use
  NotRegular,  // refused: a FIFO, device, socket or link
  Failed,      // the open itself failed; `error` holds its errno
};

// A regular file opened for reading; fd is blocking and closes with the object.
struct OpenedFile {
  DoorResult result = DoorResult::Failed;
  int error = 0;
  int fd = -1;
  std::string realPath;  // where the file is, when opened

  OpenedFile() = default;
  OpenedFile(OpenedFile&& o) noexcept;
  OpenedFile& operator=(OpenedFile&& o) noexcept;
  ~OpenedFile();
  bool ok() const { return result == DoorResult::Opened; }
};

// A file being written: a new file beside its target. Commit puts it in the
// target's place in one step (flush, fsync, rename, fsync of the folder);
// Discard, or destroying it uncommitted, removes it and leaves the target as
// it was. The target's permission bits carry over.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(PendingFile&& o) noexcept;
  PendingFile& operator=(PendingFile&& o) noexcept;
  ~PendingFile();

  DoorResult result = DoorResult::Failed;
  int error = 0;
  bool ok() const { return result == DoorResult::Opened; }

  // The stream to write; buffered, opened "wb".
  std::FILE* stream() const { return file_; }
  // Where the file will be once committed.
  const std::string& targetPath() const { return targetPath_; }
  // False (errno set, the new file removed, the target untouched) when any
  // step fails.
  bool Commit();
  void Discard();

  // Every byte written to the new file so far (the stream flushed first);
  // false (errno set) when they cannot be read back.
  bool WrittenSoFar(std::string& out) const;

  // For a signal handler: puts what has reached the kernel in place using
  // only async-signal-safe calls. Nothing buffered in the stream is written.
  void CommitFromSignal() const;

  // The new file for `name` in the open folder `folderFd` (taken over).
  static PendingFile Create(int folderFd, const std::string& name, const std::string& targetPath);

 private:
  friend class GameFiles;
  std::FILE* file_ = nullptr;
  int folderFd_ = -1;
  std::string tempName_, name_, targetPath_;
  void Close();
};

class GameFiles {
 public:
  GameFiles();
  ~GameFiles();
  GameFiles(const GameFiles&) = delete;
  GameFiles& operator=(const GameFiles&) = delete;

  // The folder of the game's script. Decides, once, whether saves go to the
  // save folder under `dataHome` (when the root cannot be written).
  // `dataHome` "" takes $XDG_DATA_HOME, else $HOME/.local/share;
  // `readOnly` treats the root as unwritable whatever its permissions say.
  void SetRoot(const std::string& folder, const std::string& dataHome = "", bool readOnly = false);
  void SetProgramFolder(const std::string& folder);
  void AllowFolder(const std::string& folder);  // reads and writes
  void AllowChosenFile(const std::string& path, FileAccess use);
  void SetUnconfined(bool on) { unconfined_ = on; }
  bool Unconfined() const { return unconfined_; }
  // The run's carried name characters, which OpenRead and OpenWrite turn
  // back into the real names (null: none).
  void UseNames(const NameCodes* names) { names_ = names; }
  // Tests: resolve with the checked real path instead of openat2.
  void UseCheckedRealPaths(bool on) { forceFallback_ = on; }

  const std::string& Root() const { return root_; }
  // The folder that holds this game's saves when its root cannot be written,
  // "" when the root is writable.
  const std::string& SaveFolder() const { return saveFolder_; }

  // Paths as scripts write them: CP932, "\" or "/", letter case ignored where
  // the exact name does not exist; relative to the current folder.
  OpenedFile OpenRead(const Text& scriptPath);
  PendingFile OpenWrite(const Text& scriptPath);
  // The same for a path already mapped to a real (UTF-8) one.
  OpenedFile OpenReadReal(const std::string& path);
  PendingFile OpenWriteReal(const std::string& path);

 private:
  struct Folder {
    std::string path;   // real path, no trailing "/" (except "/")
    std::string alias;  // the path as given, when it differs
    int fd = -1;
    bool write = false;
  };
  struct Place {
    const Folder* folder;
    std::string rest;  // beneath the folder, never empty
  };
  void AddFolder(std::vector<Folder>& list, const std::string& folder, bool write);
  std::vector<Place> PlacesFor(const std::string& absolute, FileAccess use) const;
  OpenedFile ReadBeneath(const Folder& f, const std::string& rest) const;
  PendingFile WriteBeneath(const Folder& f, const std::string& rest) const;
  int OpenFolderBeneath(const Folder& f, const std::string& rest, DoorResult& refusal, int& error) const;
  bool EnsureSaveFolder();
  OpenedFile ReadInSaveFolder(const std::string& rest, bool& found);
  OpenedFile OpenReadAt(const std::string& absolute, bool resolvedOnce);
  PendingFile OpenWriteAt(const std::string& absolute, bool resolvedOnce);
  static bool Resolved(const std::string& absolute, std::string& out);

  std::string root_;
  std::string saveFolder_;
  bool saveFolderMade_ = false;
  bool unconfined_ = false;
  bool forceFallback_ = false;
  const NameCodes* names_ = nullptr;
  std::vector<Folder> folders_;      // the root first, then allowed folders, then the program's
  std::vector<std::string> chosenRead_, chosenWrite_;
};

// Ends the program for a path the door refused (Outside or NotRegular): a
// script error that names the path as the script wrote it and says the game
// may not use it, after one line on standard error naming the option that
// allows it, if any. The path is shown with the real characters `names` carries.
[[noreturn]] void RefusePath(const Text& scriptPath, DoorResult why, const NameCodes* names);

// Reads the rest of `fd` into `out`, at most `limit` bytes. Returns 0, the
// errno of a failed read, or EFBIG when the file holds more than `limit`.
int ReadWhole(int fd, size_t limit, std::string& out);

// The absolute, lexically tidied form of a path: relative paths are put
// beneath the current folder, "//" and "/./" are removed; ".." is kept.
std::string AbsolutePath(const std::string& path);

}  // namespace qlumen
