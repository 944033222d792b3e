// What the server knows of a script, from the script checker's analysis: its
// statements with their places, the command each argument statement belongs
// to, labels and the jumps to them, variables where they are set and read,
// and the findings shown as diagnostics. Places are byte offsets within a
// line of the editor's UTF-8 text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document.hpp"

namespace qlumen::lsp {

struct Span {
  int line = 0;
  int begin = 0;  // bytes within the line
  int end = 0;
  bool Contains(int l, int byte) const { return l == line && byte >= begin && byte <= end; }
};

struct Statement {
  Span span;          // the statement's text, its comment left out
  std::string word;   // the command word in small letters ("/print"), or empty
  Span wordSpan;
  int owner = -1;     // for an argument statement: the index of its command's statement
  int argument = -1;  // which argument of its command this statement is (0 for the command's own)
};

struct Label {
  std::string name;  // as written, with its "*"
  Span span;
};

struct VariableUse {
  std::string name;  // in small letters, subscript left out ("$a" for "$a[2]")
  Span span;
  bool sets = false;
};

struct Finding {
  Span span;
  bool error = true;
  std::string code;  // the checker's short name ("unknown-command")
  std::string text;
  std::string textJa;  // the same in Japanese
};

struct ScriptFacts {
  std::vector<Statement> statements;
  std::vector<Label> labels;      // in file order: the first of a name is the one jumps reach
  std::vector<Label> jumps;       // the labels of /go and /gosub, named as the jump finds them
  std::vector<VariableUse> variables;
  std::vector<Finding> findings;

  const Label* FindLabel(const std::string& name) const;
  // The statement at a place, or -1.
  int StatementAt(int line, int byte) const;
};

// Analyses the editor's text as the file it will be saved as: Shift-JIS, with
// CR LF line ends. A character that Shift-JIS cannot hold is a warning.
ScriptFacts Analyse(const Document& doc);

// The file form findings of `qlumen --check` (UTF-8, LF without CR, no line
// break after the last line) for the bytes of the file on disk, placed where
// the editor shows them in `doc`: the first character beyond ASCII, the end
// of the first line ended by LF alone, the end of the last line.
std::vector<Finding> FileFormFindings(std::string_view bytes, const Document& doc);

// The local path of a "file:" URI (percent escapes decoded); empty for any
// other URI.
std::string PathOfUri(std::string_view uri);

}  // namespace qlumen::lsp
