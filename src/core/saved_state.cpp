// The interpreter's state saved and put back (InterpreterState): what a run
// can be taken back to and go on from.
#include "core/interpreter.hpp"

namespace qlumen {

bool Interpreter::LoadedIs(const ScriptTexts& texts) const {
  if (texts.statements.size() != statements.size() || texts.labels.size() != labels.size()) return false;
  for (size_t i = 0; i < statements.size(); ++i) {
    const auto& [text, endsLine] = texts.statements[i];
    if (statements[i].endsLine != endsLine || statements[i].text != text) return false;
  }
  return true;
}

InterpreterState Interpreter::Save() const {
  InterpreterState s;
  // The script loaded is saved once for all the states saved while it stays loaded.
  if (!savedScript_ || !LoadedIs(*savedScript_)) {
    auto texts = std::make_shared<ScriptTexts>();
    texts->statements.reserve(statements.size());
    for (const Statement& st : statements) texts->statements.emplace_back(st.text, st.endsLine);
    texts->labels = labels;
    savedScript_ = std::move(texts);
  }
  s.script = savedScript_;
  s.statementCounter = statementCounter;
  s.lineNumber = lineNumber;
  // Told of a statement it has fetched but not run: the state before the fetch.
  if (told_) {
    --s.statementCounter;
    if (told_->endsLine) --s.lineNumber;
  }
  s.scriptPath = scriptPath;
  s.scriptFolder = scriptFolder;
  s.scrambledMode = scrambledMode;
  s.scriptLooksUtf8 = scriptLooksUtf8;
  s.ended = ended;
  s.blockDepth = blockDepth;
  s.elseDepth = elseDepth;
  s.names = names;
  s.vars = vars.Save();
  s.flow = flow_;
  s.currentStatement = Text(CurrentStatement());
  s.currentCommand = Text(CurrentCommand());
  return s;
}

void Interpreter::Restore(const InterpreterState& s) {
  // The statements (and their caches) stay when they are the saved ones.
  if (!LoadedIs(*s.script)) {
    statements.clear();
    for (const auto& [text, endsLine] : s.script->statements) {
      Statement st;
      st.text = text;
      st.endsLine = endsLine;
      statements.push_back(std::move(st));
    }
    labels = s.script->labels;
    labelIndex.clear();
    for (size_t i = 0; i < labels.size(); ++i) labelIndex.emplace(labels[i].name, int(i));  // the first of a name
  }
  savedScript_ = s.script;
  running_ = nullptr;
  command_ = nullptr;
  keptStatement_ = s.currentStatement;
  keptCommand_ = s.currentCommand;
  statementCounter = s.statementCounter;
  lineNumber = s.lineNumber;
  scriptPath = s.scriptPath;
  scriptFolder = s.scriptFolder;
  scrambledMode = s.scrambledMode;
  scriptLooksUtf8 = s.scriptLooksUtf8;
  ended = s.ended;
  blockDepth = s.blockDepth;
  elseDepth = s.elseDepth;
  names = s.names;
  vars.Restore(s.vars);
  flow_ = s.flow;
}

}  // namespace qlumen
