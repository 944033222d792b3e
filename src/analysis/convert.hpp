// `qlumen --convert`: a script saved as UTF-8 (LF or CR LF line ends) made
// into the form the interpreter reads, Shift-JIS (CP932) with CR LF line
// ends and a line break after the last line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exit_status.h"

namespace qlumen::analysis {

struct ConvertProblem {
  int32_t line = 1;    // counted from 1
  int32_t column = 1;  // characters from 1, as --check counts them
  std::string text;    // Japanese, then English
};

// Converts UTF-8 text (a byte-order mark at the start is dropped) to a
// script's bytes. Every character CP932 lacks is a problem; the first byte
// that is not UTF-8 is one too, and ends the conversion there (a Shift-JIS
// file would give one for nearly every character). True when there is none;
// `out` is then the whole script.
bool ConvertUtf8Script(std::string_view utf8, std::string& out, std::vector<ConvertProblem>& problems);

// The command: `args` are IN and, optionally, OUT. Returns the exit status:
// Ok written (or nothing to change), Error a character cannot be converted
// (each reported on standard error as FILE:LINE:COL: error: ...), Usage,
// NoInput when IN is missing or unreadable, CannotWrite when OUT cannot be
// written.
ExitStatus ConvertCommand(const std::vector<std::string>& args);

}  // namespace qlumen::analysis
