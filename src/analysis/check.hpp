// Script analysis without running: the problems `qlumen --check` reports, and
// what an editor needs to know of a script (its labels, the variables it
// assigns and reads, each statement's command and arguments). Scripts are
// split by the loader's own reader and commands are known from the command
// data, so the analysis sees exactly the statements the interpreter runs.
//
// Places: lines count from 1; columns count characters (a double-byte
// character, a tab and a byte of a broken sequence are one each) from 1.
// A range ends after its last character, on the same line as it starts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qlumen::analysis {

struct Place {
  int32_t line = 1;
  int32_t column = 1;
};

struct Range {
  Place start, end;
};

enum class Severity { Error, Warning };

struct Finding {
  Range range;
  Severity severity = Severity::Error;
  std::string code;  // a short stable name, such as "unknown-command"
  std::string text;    // UTF-8, in English
  std::string textJa;  // the same in Japanese
  const std::string& In(bool japanese) const { return japanese && !textJa.empty() ? textJa : text; }
};

struct LabelInfo {
  std::string name;  // UTF-8, from its "*" as the loader keeps it (blanks after it included)
  Range range;
  int32_t statement = 0;  // the label's statement, counted from 1
};

struct VariableUse {
  std::string name;  // UTF-8, lower case, without subscript: "$score", "$map"
  Range range;       // the name as written
  bool assigns = false;  // assigned (or declared by /array) here, else read
};

struct ArgumentInfo {
  Range range;         // the argument's text (empty for an empty argument)
  int kind = 0;        // an ArgKind of command_data.hpp
  int32_t statement = 0;  // the statement the argument is, counted from 1
};

struct StatementInfo {
  enum Kind { Empty, Command, Assignment, Label, Else, Comment, Argument, Other };
  Kind kind = Empty;
  Range range;          // the statement's text, comment excluded
  int32_t line = 1;
  bool endsLine = false;
  std::string word;     // a command's word in lower case ("/print"), else empty
  int command = -1;     // the command's row in the command data, -1 when unknown or no command
  std::vector<ArgumentInfo> arguments;  // a command's arguments, in order
};

struct Analysis {
  std::string fileName;
  std::vector<Finding> findings;   // in the order of their places
  std::vector<LabelInfo> labels;   // in file order
  std::vector<VariableUse> variables;
  std::vector<StatementInfo> statements;  // one per statement, end mark excluded
  std::vector<std::string> links;  // literal /link targets as written (UTF-8)
  bool HasError() const;
};

struct CheckOptions {
  // Variables assigned elsewhere (lower case, "$name"): by the scripts this
  // one is linked from or links to. A read of one of them is not reported.
  std::vector<std::string> assignedElsewhere;
  // Report variables read that no statement assigns.
  bool unassignedReads = true;
  // After a file-form error that garbles the statements (UTF-8, LF alone),
  // report the file's form and nothing more: what the reader would make of
  // the rest is not what the author wrote.
  bool stopAtFileForm = true;
};

// Analyses one script's bytes (a scrambled script's bytes after its header
// and mask have been undone; plain scripts as they are). `fileName` is only
// kept for the caller.
Analysis Analyse(std::string_view bytes, std::string_view fileName, const CheckOptions& options = {});

// Analyses scripts as one program: each script given, and every script that
// one reaches through a literal /link target found beside it, share their
// assignments (variables survive /link). Scripts that cannot be read give
// one finding. Returns the analyses of the scripts named, in order.
std::vector<Analysis> AnalyseFiles(const std::vector<std::string>& paths);

// The findings of one analysis in the form editors read:
// "file:line:column: error|warning: text", one per line, the text in
// Japanese or English.
std::string FormatFindings(const Analysis& a, bool japanese = false);

// The edit distance of two words (Damerau-Levenshtein, adjacent swaps
// counting one), and the nearest of `candidates` to `word` that is close
// enough to be a likely misspelling, or empty.
int EditDistance(std::u16string_view a, std::u16string_view b);
std::u16string Nearest(std::u16string_view word, const std::vector<std::u16string>& candidates);

// Encoding and line-end findings of a script's bytes only (not Shift-JIS,
// LF without CR, no line break after the last line): what a normal run warns of.
std::vector<Finding> FileFormFindings(std::string_view bytes);

}  // namespace qlumen::analysis
