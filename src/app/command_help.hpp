// `qlumen --help-command`: one command's entry from the command reference,
// printed in Japanese or English.
#pragma once

#include <string>

#include "core/exit_status.h"

namespace qlumen {

struct CommandHelpEntry {
  const char* word;
  // The first sentence of what the command does, for the list of every command.
  const char* summaryJa;
  const char* summaryEn;
  const char* ja;
  const char* en;
  // The entry's anchor in the reference pages (reference.ja.md#anchor).
  const char* anchor;
};

// Made from docs/commands.json at build time, in the command table's order.
extern const CommandHelpEntry kCommandHelp[];
extern const int kCommandHelpCount;

// Prints the entry of `word` ("print", "/print" or "/PRINT") to standard
// output, ending with the entry's place in the reference page, or every
// command with its summary when `word` is empty. The language follows the locale
// (core/locale.hpp). Returns Ok, or Error for a word that is not a command.
ExitStatus PrintCommandHelp(const char* word);

// The reference page in language "ja" or "en": the installed one beside the
// program (the installed tree may have been moved as a whole), else the
// source tree's, else where `make install` puts it.
std::string ReferencePage(const char* lang);

}  // namespace qlumen
