// The one data file a script reads or writes (/open, /read, /write, /close).
// Reading takes the file itself. Writing goes to a new file beside it
// (PendingFile) that replaces it in one step at /close and at every orderly
// end of the run, so the old data stays whole until then; SIGINT and SIGTERM
// put what has been written in place before the program ends.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/game_files.hpp"
#include "core/text.hpp"
#include "core/value.hpp"

namespace qlumen {

class DataFile {
 public:
  enum class State { Closed, Reading, Writing };

  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  // A file still open is closed as Close closes it.
  ~DataFile();

  State state() const { return state_; }

  // /open: a file opened for reading, or the new file for `path` (as the
  // script wrote it) to write. The state is Closed before; failure
  // OutOfMemory when no stream can be made.
  void StartReading(OpenedFile file, const Text& path);
  void StartWriting(PendingFile file, const Text& path);

  // /read: the next item, or none at the end of the file. Blanks before an
  // item are skipped; a quoted item runs to the next double quote and keeps
  // commas and blanks; an item ends at a comma or a line end, which is
  // consumed with it. An empty item is the number 0; an unquoted item that
  // is wholly a number is that number. Failure DeviceIo when reading fails,
  // Overflow for a number beyond the range of numbers.
  std::optional<Value> Read();
  // /write: one line, which reaches the new file at once. False (errno set)
  // when it did not: the new file is then dropped at the end and the old
  // one stays as it was.
  bool WriteLine(const std::string& line);

  // Ends the file cleanly: a file written replaces the old one, with
  // everything written on the disk. False (errno set) when that failed: the
  // old file is then as it was. Closed afterwards in every case.
  bool Close();
  // Lets go of the file without putting anything in place: a file being
  // written is dropped and its target left as it was. Closed afterwards.
  void Drop();
  // Close at the end of a run: 0, or the errno of a file written that
  // could not be put in place, after one line on standard error naming it.
  int CloseAtEnd();

  // The data file's part of a run's saved state: its state, the path, for
  // reading the file and the place in it, for writing every byte written.
  struct Saved {
    State state = State::Closed;
    Text path;
    std::shared_ptr<const int> readFd;  // a descriptor of its own on the file read
    long readPosition = 0;
    std::string written;
    bool writeFailed = false;
  };
  // Failure DeviceIo when what was written cannot be read back.
  Saved Save() const;
  // Puts a saved state back. The present file is let go of first (a file
  // being written is dropped, its target left as it is); then a file read
  // is read on from the saved place, and for a file written `reopened` is
  // its new file (the caller opens it for the saved path), which gets every
  // byte written back. Failure DeviceIo when that cannot be done.
  void Restore(const Saved& saved, PendingFile reopened);

 private:
  State state_ = State::Closed;
  Text path_;
  std::FILE* read_ = nullptr;
  PendingFile pending_;
  bool writeFailed_ = false;
};

// SIGINT and SIGTERM end the program after the data file being written has
// replaced the old one (with every line /write has written).
void InstallEndSignals();

}  // namespace qlumen
