// Script file names (CP932, written for Windows) to real paths.
#pragma once
#include <string>

#include "core/text.hpp"

namespace qlumen {

// CP932 -> UTF-8 (the codes given in `names` back to the bytes they carry),
// "\" -> "/", and, when the exact path does not exist, each component matched
// without regard to letter case. A relative name stays relative to the
// current folder.
std::string MapPath(const Text& scriptName, const NameCodes* names = nullptr);
// A real path (bytes, usually UTF-8) as scripts see it: CP932 characters,
// "/" kept, and every character CP932 lacks carried by a code of `names`, so
// that MapPath gives the same path back. ScriptError when no code is left.
Text ScriptName(const std::string& realPath, NameCodes& names);
// The folder of the running program, with its final "/"; "" when unknown.
std::string ExecutableFolder();

}  // namespace qlumen
