// The ways a script fails: a ScriptError (the script is wrong), a
// RunTimeFailure (an operation failed; carries a failure number and its
// description) and a scrambled script whose header is not ours. Handlers
// throw them; the start-up routine catches them and shows the box. The
// failure numbers are named here once, and one function maps a file error
// (an errno, what the file was for and its path) to the failure the program
// reports.
#pragma once
#include <string>

#include "core/exit_status.h"

namespace qlumen {

// The run-time failure numbers the program reports. The names are written
// Failure::Overflow; a number converts to int where it is shown or crosses
// the picture module's C entry point.
struct Failure {
  enum Number : int {
    BadCall = 5,            // an argument or call that is not allowed
    Overflow = 6,           // a number outside its range, a text too long
    OutOfMemory = 7,
    BadSubscript = 9,       // an index outside its range
    TypeMismatch = 13,      // a text that is not wholly a number
    BadFileName = 52,
    FileNotFound = 53,
    DeviceIo = 57,          // reading or writing failed part way
    DiskFull = 61,
    InputPastEnd = 62,
    CannotWrite = 70,       // access refused
    BadPathName = 75,       // the path exists but cannot be opened as asked
    PathNotFound = 76,      // a folder of the path is missing
    BadPicture = 481,       // not a picture we can read
    LoaderUnexpected = 50003,  // the picture loader's unexpected failure
  };
};

struct ScriptErrorEx {
  std::string message;  // UTF-8
};

struct RunTimeFailureEx {
  Failure::Number number;
  std::string description;  // UTF-8
};

// The scrambled script's header is not ours.
struct ScrambledHeaderEx {};

// The program ends now (/exit, the window closed, a cancelled start-up
// dialog; a stop from outside the script or an input that goes another way
// with its own status).
struct ProgramEnd {
  ExitStatus status = ExitStatus::Ok;
};

[[noreturn]] void ScriptError(const std::string& utf8Message);
[[noreturn]] void RunTimeFailure(Failure::Number number);
[[noreturn]] void RunTimeFailure(Failure::Number number, const std::string& description);
std::string FailureDescription(Failure::Number number);

// What a file was being used for when an error came, which decides the
// failure the error stands for.
enum class FileUse {
  Load,       // opening a script or a picture to read it whole
  ReadData,   // opening the data file for reading
  WriteData,  // opening the data file for writing
  Create,     // opening a picture file to write it
  Write,      // writing a file, or putting a written file in place
};

// The one mapping from a file error to the failure the program reports:
// `err` is the errno, `path` the real path (for opening). A full disk or
// quota (ENOSPC, EDQUOT) is DiskFull whatever the use. Otherwise: loading
// reports a missing file or folder, and an empty path, as FileNotFound and
// anything else as BadPathName. The data file tells a missing folder
// (PathNotFound) from a missing file in a folder that exists (FileNotFound,
// when reading), and refused access (CannotWrite); anything else is
// BadPathName. Creating a picture file reports BadPathName. Writing, and
// putting a written file in place, report DeviceIo.
Failure::Number FileFailure(int err, FileUse use, const std::string& path = "");

}  // namespace qlumen
