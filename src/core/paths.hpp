// Script file names (CP932, written for Windows) to real paths.
#pragma once
#include <string>

#include "core/text.hpp"

namespace qlumen {

// CP932 -> UTF-8, "\" -> "/", and, when the exact path does not exist, each
// component matched without regard to letter case. A relative name stays
// relative to the current folder.
std::string MapPath(const Text& scriptName);
// A real (UTF-8) path as scripts see it: CP932 characters, "/" kept.
Text ScriptName(const std::string& realPath);
// The folder of the running program, with its final "/"; "" when unknown.
std::string ExecutableFolder();

}  // namespace qlumen
