// What the editor is shown of a held run: the /gosub and /link chain, the
// variables, arrays, system values, data file and loops, values evaluated
// as expressions of the language, and variables changed.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "core/expression.hpp"
#include "core/failure.hpp"
#include "dap/session.hpp"

namespace qlumen::dap {

namespace {

// The references of the scopes; an array's elements are kArrayBase plus
// its entry in the name table.
enum Scope : int { kVariables = 1, kArrays, kSystem, kDataFile, kLoops, kArrayBase = 1000 };

// An entry names an array when a "[" appears anywhere in its name; such entries are kept out of
// the Variables and System scopes and listed only under Arrays.
bool IsArray(const NameEntry& e) { return e.name.find(u'[') != Text::npos; }
// Names starting "$@" are system values, listed under System instead of Variables; the size test
// keeps the index of name[1] in range.
bool IsSpecial(const NameEntry& e) { return e.name.size() >= 2 && e.name[0] == u'$' && e.name[1] == u'@'; }
// An array's name: its entry without the count before it and the "[" after it.
Text ArrayName(const NameEntry& e) {
  // Takes from the first '$' up to, but not including, the last character: an entry "10$abc["
  // gives "$abc".
  size_t dollar = e.name.find(u'$');
  return e.name.substr(dollar, e.name.size() - dollar - 1);
}

const char* Kind(const Value& v) { return v.isText ? "text" : "number"; }

// Runs `f`, giving the message of the script's failure it throws (or "").
template <typename F>
std::string Failing(F f) {
  try {
    f();
  } catch (const ScriptErrorEx& e) {
    return e.message;
  } catch (const RunTimeFailureEx& e) {
    return e.description;
  } catch (const std::bad_alloc&) {
    return FailureDescription(Failure::OutOfMemory);
  }
  return "";
}

}  // namespace

std::string Session::Shown(const Value& v) const {
  // Text is converted with the run's name codes and quoted; a number is written as the language
  // writes it.
  return v.isText ? "\"" + Printable(ToUtf8(v.text, &m_->in.names)) + "\"" : NumberAscii(v.number);
}

std::string Session::ScriptName(const std::string& path) const {
  return std::filesystem::path(path).filename().string();
}

Value Session::Calculate(const std::string& expression) {
  // A fresh analysis, so nothing the run keeps about its own expressions changes.
  std::unique_ptr<CompiledExpr> e = CompileExpression(FromUtf8(expression));
  // Evaluated against the live interpreter, so the result sees the run's current variables; a
  // failure is thrown to the caller's Failing.
  return qlumen::Evaluate(m_->in, *e);
}

void Session::Threads(const json& request) {
  // One thread, id 1, the same id the stopped events give.
  channel_.Respond(request, {{"threads", json::array({{{"id", 1}, {"name", "Q-Lumen"}}})}});
}

void Session::StackTrace(const json& request) {
  if (!held_) {
    channel_.Fail(request, Both("実行は止まっていません", "the run is not paused"));
    return;
  }
  const json& args = request.value("arguments", json::object());
  // A negative startFrame counts as 0; levels of 0 or less means every frame from there on.
  const int start = std::max(0, args.value("startFrame", 0));
  const int levels = args.value("levels", 0);
  auto frame = [this](int id, const std::string& name, const std::string& file, int32_t line) {
    return json{{"id", id},
                {"name", name},
                {"source", {{"name", ScriptName(file)}, {"path", file}}},
                {"line", linesStartAt1_ ? line : line - 1},
                {"column", linesStartAt1_ ? 1 : 0}};
  };
  // Each frame is named after the subroutine or script it runs in.
  auto nameBelow = [this](size_t k) { return k == 0 ? ScriptName(firstScript_) : calls_[k - 1].name; };
  json frames = json::array();
  // One frame more than the calls, for the script's own frame; ids are i + 1, the numbering
  // RestartFrame reads back.
  const int total = int(calls_.size()) + 1;
  for (int i = start; i < total && (levels <= 0 || i < start + levels); ++i) {
    if (i == 0) {
      // The top frame is where the run is held now.
      frames.push_back(frame(1, nameBelow(calls_.size()), places_.path, line_));
    } else {
      // With two calls, frame i = 1 shows where calls_[1] was made and is named after calls_[0],
      // the call it was made inside of; frame 2 shows where calls_[0] was made, named after the
      // first script.
      const Call& c = calls_[calls_.size() - size_t(i)];
      frames.push_back(frame(i + 1, nameBelow(calls_.size() - size_t(i)), c.file, c.line));
    }
  }
  channel_.Respond(request, {{"stackFrames", frames}, {"totalFrames", total}});
}

void Session::Scopes(const json& request) {
  if (!held_) {
    channel_.Fail(request, Both("実行は止まっていません", "the run is not paused"));
    return;
  }
  auto scope = [](const char* name, int ref, const char* hint = nullptr) {
    json s = {{"name", name}, {"variablesReference", ref}, {"expensive", false}};
    if (hint) s["presentationHint"] = hint;
    return s;
  };
  channel_.Respond(request, {{"scopes", json::array({scope("変数 / Variables", kVariables, "locals"),
                                                     scope("配列 / Arrays", kArrays),
                                                     scope("システム / System", kSystem, "registers"),
                                                     scope("データファイル / Data file", kDataFile),
                                                     scope("ループ / Loops", kLoops)})}});
}

void Session::Variables(const json& request) {
  if (!held_) {
    channel_.Fail(request, Both("実行は止まっていません", "the run is not paused"));
    return;
  }
  // A missing argument throws json::exception, which Handle answers as bad arguments.
  const json& args = request.at("arguments");
  const int ref = args.at("variablesReference").get<int>();
  Interpreter& in = m_->in;
  VariableStore& vars = in.vars;
  const std::vector<NameEntry>& names = vars.Names();
  json list = json::array();
  auto value = [this, &list](const std::string& name, const Value& v, const std::string& evaluate) {
    json item = {{"name", name}, {"value", Shown(v)}, {"type", Kind(v)}, {"variablesReference", 0}};
    if (!evaluate.empty()) item["evaluateName"] = evaluate;
    list.push_back(item);
  };
  auto fact = [&list](const std::string& name, const std::string& shown) {
    list.push_back({{"name", name},
                    {"value", shown},
                    {"variablesReference", 0},
                    {"presentationHint", {{"attributes", json::array({"readOnly"})}}}});
  };
  auto slot = [&vars](int32_t s) -> const Value& { return vars.Slot(s); };

  if (ref == kVariables || ref == kSystem) {
    for (const NameEntry& e : names) {
      // One loop serves both scopes: Variables takes the ordinary names, System the "$@" ones, and
      // arrays go to neither.
      if (IsArray(e) || IsSpecial(e) != (ref == kSystem)) continue;
      std::string name = Printable(ToUtf8(e.name));
      // The name doubles as evaluateName, so the editor can evaluate or set the variable by it.
      value(name, slot(e.slot), name);
    }
    if (ref == kSystem) {
      fact("スクリプト / script", Printable(ToUtf8(in.scriptPath, &in.names)));
      fact("行 / line", std::to_string(line_));
      fact("文の番号 / statement number", std::to_string(count_));
      fact("命令 / command", Printable(ToUtf8(in.CurrentCommand())));
    }
  } else if (ref == kArrays) {
    for (size_t i = 0; i < names.size(); ++i) {
      const NameEntry& e = names[i];
      if (!IsArray(e)) continue;
      std::string name = Printable(ToUtf8(ArrayName(e)));
      // Each array gets kArrayBase plus its index in the name table as its reference, so its
      // elements are fetched later in pages of indexedVariables.
      list.push_back({{"name", name},
                      {"value", "[" + std::to_string(e.count) + "]"},
                      {"type", "array"},
                      {"variablesReference", kArrayBase + int(i)},
                      {"indexedVariables", e.count},
                      {"evaluateName", name}});
    }
  } else if (ref == kDataFile) {
    const DataFile& file = m_->dataFile;
    const DataFile::State state = file.state();
    fact("モード / mode", state == DataFile::State::Reading   ? "読み込み / reading"
                          : state == DataFile::State::Writing ? "書き込み / writing"
                                                              : "閉じている / closed");
    // A closed file has no name or position to show.
    if (state != DataFile::State::Closed) {
      fact("名前 / name", Printable(ToUtf8(file.path(), &in.names)));
      fact("位置 / position", std::to_string(file.Position()));
    }
  } else if (ref == kLoops) {
    std::span<const LoopEntry> loops = in.LoopEntries();
    // Listed from the last loop entry to the first.
    for (size_t i = loops.size(); i-- > 0;) {
      const LoopEntry& l = loops[i];
      std::string name = Printable(ToUtf8(l.name));
      std::string now;
      // Reading the loop variable may fail; the failure's message is then shown in angle brackets
      // where the current value would be.
      std::string problem = Failing([&] { now = Shown(m_->in.ReadVariable(LowerCase(SqueezeSpaces(l.name)))); });
      fact(name, (problem.empty() ? now : "<" + problem + ">") + " → " + std::to_string(l.endValue) + "（行 / line " +
                     std::to_string(l.line) + "）");
    }
  } else if (ref >= kArrayBase && size_t(ref - kArrayBase) < names.size() && IsArray(names[size_t(ref - kArrayBase)])) {
    const NameEntry& e = names[size_t(ref - kArrayBase)];
    const std::string name = Printable(ToUtf8(ArrayName(e)));
    // Paging: for an array of 10 elements, start 4 and count 3 gives elements 4 to 6; count 0
    // gives 4 to 9.
    int64_t first = std::max<int64_t>(0, args.value("start", 0));
    int64_t count = args.value("count", 0);
    int64_t end = count > 0 ? std::min<int64_t>(e.count, first + count) : e.count;
    // Also stops once e.slot + k passes the store's slot count.
    for (int64_t k = first; k < end && e.slot + k <= vars.SlotCount(); ++k) {
      const std::string index = "[" + std::to_string(k) + "]";
      // Each element is named "[k]", and "$abc[k]" is given as the expression that reads it.
      value(index, slot(int32_t(e.slot + k)), name + index);
    }
  } else {
    channel_.Fail(request, Both("その変数はもうありません", "no such variables"));
    return;
  }
  channel_.Respond(request, {{"variables", list}});
}

void Session::SetVariable(const json& request) {
  if (!held_) {
    channel_.Fail(request, Both("実行は止まっていません", "the run is not paused"));
    return;
  }
  const json& args = request.at("arguments");
  const int ref = args.at("variablesReference").get<int>();
  const std::string name = args.at("name").get<std::string>();
  const std::string given = args.at("value").get<std::string>();
  Interpreter& in = m_->in;
  const std::vector<NameEntry>& names = in.vars.Names();
  std::string target;
  // In the Variables and System scopes the shown name is itself the target, and only a name
  // starting with '$' is accepted.
  if ((ref == kVariables || ref == kSystem) && !name.empty() && name[0] == '$') {
    target = name;
  } else if (ref >= kArrayBase && size_t(ref - kArrayBase) < names.size() && IsArray(names[size_t(ref - kArrayBase)])) {
    // The element's name "[k]" follows the array's name, giving a target such as "$abc[3]".
    target = ToUtf8(ArrayName(names[size_t(ref - kArrayBase)])) + name;
  } else {
    channel_.Fail(request, Both("この値は変えられません", "this value cannot be changed"));
    return;
  }
  Value stored;
  // The new value is an expression of the language ("あいう" in double
  // quotes for a text), stored as an assignment stores it.
  std::string problem = Failing([&] {
    // The value is evaluated before the target is looked up; a target that cannot be assigned
    // fails as a bad call, and nothing is stored.
    Value v = Calculate(given);
    std::shared_ptr<const CompiledAssign> a = in.TargetOf(FromUtf8(target));
    if (!a) RunTimeFailure(Failure::BadCall);
    in.Store(*a, v, true);
    // What was stored is read back for the reply, since the store may not keep the value exactly
    // as given.
    stored = in.ReadVariable(FromUtf8(target));
  });
  if (!problem.empty()) {
    channel_.Fail(request, problem);
    return;
  }
  // The moments kept past this one belong to the run as it went before.
  if (canGoBack_) {
    // Moments after this statement are dropped, and the next one is due no sooner than the next
    // statement.
    history_.DropAfter(count_);
    nextMoment_ = std::max(count_ + 1, history_.NextDue());
  }
  channel_.Respond(request, {{"value", Shown(stored)}, {"type", Kind(stored)}, {"variablesReference", 0}});
}

void Session::Evaluate(const json& request) {
  const json& args = request.at("arguments");
  const std::string expression = args.at("expression").get<std::string>();
  // The expression is read first, so a request without one is answered as bad arguments even when
  // the run is not held.
  if (!held_) {
    channel_.Fail(request, Both("実行が止まっているときだけ計算できます", "values are shown while the run is paused"));
    return;
  }
  Value v;
  std::string problem = Failing([&] { v = Calculate(expression); });
  if (!problem.empty()) {
    channel_.Fail(request, problem);
    return;
  }
  channel_.Respond(request, {{"result", Shown(v)}, {"type", Kind(v)}, {"variablesReference", 0}});
}

void Session::ExceptionInfo(const json& request) {
  // failure_ holds the error box's text only while the run is held at an error.
  if (failure_.empty()) {
    channel_.Fail(request, Both("エラーで止まっていません", "the run is not held at an error"));
    return;
  }
  std::string text = failure_;
  // Carriage returns become newlines, as in the text of the stopped event.
  for (char& c : text)
    if (c == '\r') c = '\n';
  channel_.Respond(request, {{"exceptionId", "エラー / error"}, {"description", text}, {"breakMode", "always"}});
}

}  // namespace qlumen::dap
