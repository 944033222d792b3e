// The variables at the end of a run, as --dump-vars writes them (and the
// browser's test runs): NAME=VALUE a line, each element of an array as
// NAME[I]=VALUE, texts in double quotes, names and texts escaped as for a
// terminal (core/text.hpp's Printable).
#pragma once
#include <cstdio>

namespace qlumen {

class Machine;

void WriteVariables(Machine& m, std::FILE* f);

}  // namespace qlumen
