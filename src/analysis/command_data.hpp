// What the checker knows of each command: its word and its arguments' kinds,
// made from docs/commands.json at build time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qlumen::analysis {

enum class ArgKind : uint8_t { None, Name, Text, Value, Number16, Number32, Whole32, Label, Condition };

struct CommandData {
  const char* word;  // lower case, with its "/"
  int argCount;      // the first is the text after the word, each further one the next statement
  ArgKind kinds[11];
  uint32_t dollarMask;  // bit i: argument i must begin with "$" as written
  bool ignoresText;     // takes no argument and ignores what follows the word
  const char* writesSpecial[3];  // special variables it sets besides its arguments
};

// In the command table's order.
extern const CommandData kCommandData[];
extern const int kCommandDataCount;

// The entry of a lower-case command word, or null.
const CommandData* FindCommandData(const char* word, size_t length);

}  // namespace qlumen::analysis
