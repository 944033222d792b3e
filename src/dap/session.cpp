// The debugging session: the editor's requests, the launch and end of the
// run, and holding the run between statements.
#include "dap/session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/expression.hpp"
#include "core/failure.hpp"
#include "core/game_files.hpp"
#include "core/loader.hpp"
#include "core/paths.hpp"

namespace qlumen::dap {

namespace {

Session* gSession = nullptr;

// How often the window is repainted while the run is held, in milliseconds.
constexpr int kRepaintEveryMs = 25;


bool Has(const std::vector<std::string>& args, const char* option) {
  for (const std::string& a : args)
    if (a == option) return true;
  return false;
}

// The real path of the script `name` names in the run (relative names are
// the run's current folder's).
std::string RealPathOf(const Text& name, const NameCodes& names) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(AbsolutePath(MapPath(name, &names)), ec);
  return ec ? AbsolutePath(MapPath(name, &names)) : p.string();
}

}  // namespace

int RunDebugAdapter(RunLine run, int64_t historyBytes) {
  // The protocol keeps the descriptors it came on; the game reads nothing
  // from the editor, and what it writes becomes output events.
  int in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0) {
    std::fprintf(stderr, "qlumen --dap: %s\n", std::strerror(errno));
    return int(ExitStatus::Error);
  }
  int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (none >= 0) {
    ::dup2(none, 0);
    ::close(none);
  }
  // Both live to the end of the process: the channel's reader may still be
  // reading, and std::exit in the run ends the session from AtExit.
  auto* channel = new Channel(in, out);
  channel->CaptureOutput();
  auto* session = new Session(*channel, run, historyBytes);
  gSession = session;
  std::atexit([] {
    if (gSession) gSession->AtExit();
  });
  // Held for good, so a leak check at the process's end sees them in use.
  static Channel* keptChannel;
  static Session* keptSession;
  keptChannel = channel;
  keptSession = session;
  int status = session->Serve();
  gSession = nullptr;
  channel->EndCapture();
  return status;
}

ExitStatus RunMachine(Machine& m, const Text& scriptPath) {
  std::shared_ptr<const RunSnapshot> back;
  for (;;) {
    try {
      if (!back) return m.Run(scriptPath);
      try {
        m.Restore(*back);
      } catch (const RunTimeFailureEx& f) {
        std::fprintf(stderr, "qlumen: %s\n", Both("前の時点に戻れません: " + f.description,
                                                  "cannot go back: " + f.description).c_str());
        return ExitStatus::RunTimeFailure;
      }
      back.reset();
      return m.Resume();
    } catch (const TravelBack& t) {
      back = t.snapshot;
    }
  }
}

Session::Session(Channel& channel, RunLine run, int64_t historyBytes)
    : channel_(channel), waiting_(&channel.WaitingFlag()), run_(std::move(run)), history_(historyBytes) {}

int Session::Serve() {
  while (!(launched_ && configured_) && !disconnected_) {
    std::optional<json> m = channel_.Next(-1);
    if (!m) return 0;  // the editor went away before the launch
    Handle(*m);
  }
  if (disconnected_) return 0;
  StartRun();
  int status = lastStatus_;
  while (!disconnected_) {
    std::optional<json> m = channel_.Next(-1);
    if (!m) break;
    Handle(*m);
  }
  return status;
}

void Session::Handle(const json& request) {
  if (request.value("type", "") != "request") return;
  const std::string command = request.value("command", "");
  try {
    if (command == "initialize") Initialize(request);
    else if (command == "launch") Launch(request);
    else if (command == "configurationDone") {
      configured_ = true;
      channel_.Respond(request);
    } else if (command == "setBreakpoints") SetBreakpoints(request);
    else if (command == "setFunctionBreakpoints") SetLabelBreakpoints(request);
    else if (command == "setExceptionBreakpoints") SetExceptionBreakpoints(request);
    else if (command == "threads") Threads(request);
    else if (command == "stackTrace") StackTrace(request);
    else if (command == "scopes") Scopes(request);
    else if (command == "variables") Variables(request);
    else if (command == "setVariable") SetVariable(request);
    else if (command == "evaluate") Evaluate(request);
    else if (command == "exceptionInfo") ExceptionInfo(request);
    else if (command == "continue") Resume(request, Step::None);
    else if (command == "next") Resume(request, Step::Over);
    else if (command == "stepIn") Resume(request, Step::In);
    else if (command == "stepOut") Resume(request, Step::Out);
    else if (command == "stepBack") StepBack(request);
    else if (command == "reverseContinue") ReverseContinue(request);
    else if (command == "restartFrame") RestartFrame(request);
    else if (command == "pause") {
      if (!running_ || !m_ || m_->in.ended) {
        channel_.Fail(request, Both("スクリプトは実行中ではありません", "the script is not running"));
      } else {
        if (!held_) pauseAsked_ = true;
        channel_.Respond(request);
      }
    } else if (command == "disconnect" || command == "terminate") EndRequest(request);
    else channel_.Fail(request, Both("この要求には対応していません: " + command, "unsupported request: " + command));
  } catch (const json::exception& e) {
    channel_.Fail(request, Both("要求の引数が正しくありません", std::string("bad arguments: ") + e.what()));
  }
}

void Session::Initialize(const json& request) {
  const json& args = request.value("arguments", json::object());
  linesStartAt1_ = args.value("linesStartAt1", true);
  channel_.Respond(request, {
      {"supportsConfigurationDoneRequest", true},
      {"supportsConditionalBreakpoints", true},
      {"supportsHitConditionalBreakpoints", true},
      {"supportsLogPoints", true},
      {"supportsEvaluateForHovers", true},
      {"supportsFunctionBreakpoints", true},
      {"supportsSetVariable", true},
      {"supportsTerminateRequest", true},
      {"supportsExceptionInfoRequest", true},
      {"supportsSteppingGranularity", true},
      {"exceptionBreakpointFilters",
       json::array({{{"filter", "errors"},
                     {"label", "スクリプトのエラー / Script errors"},
                     {"description", "エラーボックスが出る前に止まります / stop before the error box ends the run"},
                     {"default", true}}})},
  });
  channel_.Event("initialized");
}

void Session::Launch(const json& request) {
  if (launched_) {
    channel_.Fail(request, Both("すでに起動しています", "already launched"));
    return;
  }
  const json& args = request.value("arguments", json::object());
  std::string program = args.value("program", "");
  if (program.empty()) {
    channel_.Fail(request, Both("launch には program（スクリプトのパス）が必要です", "launch needs program, the script's path"));
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) {
    channel_.Fail(request, Both("\"" + program + "\"というファイルは存在しません。", "no such script: " + program));
    return;
  }
  std::vector<std::string> extra;
  if (args.contains("args")) {
    for (const json& a : args.at("args")) extra.push_back(a.get<std::string>());
  }
  if (Has(extra, "--dap")) {
    channel_.Fail(request, Both("args に --dap は使えません", "args cannot hold --dap"));
    return;
  }
  headless_ = args.value("headless", false) || Has(extra, "--headless") || Has(extra, "--replay");
  windowed_ = !headless_;
  stopOnEntry_ = args.value("stopOnEntry", false);
  noDebug_ = args.value("noDebug", false);
  program_ = std::filesystem::absolute(program, ec).lexically_normal().string();
  extra_ = std::move(extra);
  launchRequest_ = request;
  launched_ = true;
}

void Session::StartRun() {
  std::vector<std::string> a = {"qlumen"};
  a.insert(a.end(), extra_.begin(), extra_.end());
  if (headless_ && !Has(a, "--headless")) a.push_back("--headless");
  // A run with a window has its inputs recorded as --record writes them,
  // the ground for going back in it; a headless run's inputs are part of
  // its state already, and a recording or replay the editor asked for is
  // its own record.
  if (!headless_ && !Has(a, "--record") && !Has(a, "--replay")) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qlumen-inputs-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
      ::close(fd);
      recording_ = pattern;
      a.push_back("--record");
      a.push_back(recording_);
    }
  }
  a.push_back(program_);
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);

  running_ = true;
  int status;
  if (noDebug_) {
    channel_.Respond(launchRequest_);
    launchAnswered_ = true;
    status = run_(int(argv.size() - 1), argv.data(), nullptr);
  } else {
    status = run_(int(argv.size() - 1), argv.data(), [this](Machine& m, Platform& p) { AttachTo(m, p); });
  }
  Finished(status);
}

void Session::AttachTo(Machine& m, Platform& p) {
  m_ = &m;
  platform_ = &p;
  inner_ = m.in.watch;
  innerCountdown_ = m.in.watchCountdown;
  m.in.watch = this;
  m.in.watchCountdown = 1;
  if (stopOnEntry_) {
    pauseAsked_ = true;
    pauseReason_ = "entry";
  }
  channel_.Respond(launchRequest_);
  launchAnswered_ = true;
  // Going back needs every moment of the run to be one that can be put back.
  canGoBack_ = p.SaveState() != nullptr;
  if (canGoBack_)
    channel_.Event("capabilities", {{"capabilities", {{"supportsStepBack", true}, {"supportsRestartFrame", true}}}});
  channel_.Event("process", {{"name", program_}, {"isLocalProcess", true}, {"startMethod", "launch"},
                             {"systemProcessId", int(::getpid())}});
}

void Session::Finished(int status) {
  m_ = nullptr;
  // The moments kept go with the run (they hold its files open, too).
  history_.Clear();
  travel_ = Travel::None;
  backTo_ = -1;
  platform_ = nullptr;
  inner_ = nullptr;
  running_ = false;
  held_ = false;
  lastStatus_ = status;
  // What the run wrote is told before its end.
  channel_.EndCapture();
  if (!recording_.empty()) {
    std::remove(recording_.c_str());
    recording_.clear();
  }
  if (!launchAnswered_) {
    launchAnswered_ = true;
    channel_.Fail(launchRequest_,
                  Both("qlumen は実行を始められませんでした（終了コード " + std::to_string(status) +
                           "）。理由は出力にあります",
                       "qlumen could not start the run (exit status " + std::to_string(status) +
                           "); the output says why"));
  } else {
    channel_.Event("exited", {{"exitCode", status}});
  }
  channel_.Event("terminated");
  if (!endRequest_.is_null()) {
    channel_.Respond(endRequest_);
    if (endRequest_.value("command", "") == "disconnect") disconnected_ = true;
    endRequest_ = json();
  }
  if (channel_.Ended()) disconnected_ = true;
}

void Session::AtExit() {
  if (!running_) return;
  gSession = nullptr;
  Finished(lastStatus_ = int(ExitStatus::Usage));
}

void Session::EndRequest(const json& request) {
  if (!running_) {
    channel_.Respond(request);
    if (request.value("command", "") == "disconnect") disconnected_ = true;
    return;
  }
  // Answered once the run has ended and written what it writes at its end.
  if (!endRequest_.is_null()) channel_.Respond(endRequest_);
  endRequest_ = request;
  endAsked_ = true;
}

void Session::InputEnded() { endAsked_ = true; }

void Session::TakeWaiting() {
  while (std::optional<json> m = channel_.Next(0)) Handle(*m);
  if (channel_.Ended()) InputEnded();
}

void Session::EndRun() {
  endAsked_ = false;
  if (closeAsked_) {
    closeAsked_ = false;
    m_->OnClose();  // stops the music and ends the run as closing the window does
  }
  // A script already at its end (its window waiting to be closed) ended well.
  throw ProgramEnd{m_->in.ended ? ExitStatus::Ok : ExitStatus::Terminated};
}

// ------------------------------------------------------------------ holding

void Session::ScriptChanged(bool keepPlace) {
  Interpreter& in = m_->in;
  places_.path = RealPathOf(in.scriptPath, in.names);
  places_.lines.assign(in.statements.size() + 1, 0);
  int32_t line = 1;
  for (size_t i = 0; i < in.statements.size(); ++i) {
    places_.lines[i + 1] = line;
    if (in.statements[i].endsLine) ++line;
  }
  linkDepth_ = in.LinkEntries().size();
  bool linked = false;
  for (const Call& c : calls_) linked = linked || c.link;
  if (!linked) firstScript_ = places_.path;
  PlaceBreakpoints();
  placesStale_ = false;
  if (!keepPlace) at_ = line_ = 0;
}

void Session::FollowCalls(const Statement* caller, const std::string& file, int32_t line, bool inside) {
  // A call made by the statement being run goes on with the next one.
  const int64_t first = inside ? count_ + 1 : count_;
  const size_t returns = m_->in.ReturnEntries().size(), links = m_->in.LinkEntries().size();
  size_t haveReturns = 0, haveLinks = 0;
  for (const Call& c : calls_) (c.link ? haveLinks : haveReturns)++;
  // A /ret or /retlnk takes off the latest call of its kind.
  auto dropLast = [this](bool link) {
    for (size_t i = calls_.size(); i-- > 0;) {
      if (calls_[i].link == link) {
        calls_.erase(calls_.begin() + long(i));
        return;
      }
    }
  };
  for (; haveReturns > returns; --haveReturns) dropLast(false);
  for (; haveLinks > links; --haveLinks) dropLast(true);
  // A statement adds at most one call; more at once come from no statement
  // seen here and are shown without a name. The caller is looked at only
  // while it is one of the statements loaded (a /link may have replaced
  // them; it adds a call that needs no look at its statement).
  const std::vector<Statement>& loaded = m_->in.statements;
  const std::less<const Statement*> before;
  if (caller && (before(caller, loaded.data()) || !before(caller, loaded.data() + loaded.size()))) caller = nullptr;
  const StatementCache* c = caller && caller->cache ? caller->cache.get() : nullptr;
  for (; haveReturns < returns; ++haveReturns) {
    Call call{false, "?", file, line, first};
    if (c && c->kind == StatementCache::Command && c->word == u"/gosub") call.name = ToUtf8(LabelNameOf(c->argument));
    calls_.push_back(call);
  }
  for (; haveLinks < links; ++haveLinks) {
    calls_.push_back({true, ScriptName(RealPathOf(m_->in.scriptPath, m_->in.names)), file, line, first});
  }
  chainDepth_ = int(calls_.size());
}

int64_t Session::OnStatement(const Statement& st) {
  if (inner_ && --innerCountdown_ <= 0) innerCountdown_ = inner_->OnStatement(st);
  Interpreter& in = m_->in;
  const int32_t at = in.statementCounter;
  ++count_;
  // Rarely true, tested at once: a moment to keep, the call chain or the
  // script changed.
  const int depth = Depth();
  const bool reload = (at == 1) | placesStale_ | (in.LinkEntries().size() != linkDepth_);
  if ((count_ >= nextMoment_) | (depth != chainDepth_) | reload) {
    if (count_ >= nextMoment_) {
      TakeMoment();
      nextMoment_ = canGoBack_ ? history_.NextDue() : INT64_MAX;
    }
    if (depth != chainDepth_) FollowCalls(atStatement_, places_.path, line_);
    if (reload) ScriptChanged(placesStale_ && at != 1);
  }
  // The statement's line and what may stop the run there, in one look.
  const uint32_t mark = size_t(at) < places_.marks.size() ? places_.marks[size_t(at)] : uint32_t(in.ErrorLine()) << 2;
  const int32_t line = int32_t(mark >> 2);
  // The run comes to a line: from another line, or back to this one by a jump.
  const bool entered = line != line_ || at <= at_;
  at_ = at;
  line_ = line;
  atStatement_ = &st;
  // The usual case, with nothing to decide: no message, no breakpoint here,
  // no pause, step or way back.
  if (waiting_->load(std::memory_order_relaxed) | ((mark & 3) != 0) | pauseAsked_ | (step_ != Step::None) |
      (travel_ != Travel::None)) {
    if (travel_ != Travel::None) Travelling(entered);
    else Consider(entered);
  }
  return 1;
}

std::vector<int> Session::BreakpointsHere(bool entered, bool quiet, bool& label) {
  std::vector<int> hits;
  label = false;
  const Interpreter& in = m_->in;
  const uint8_t stops = size_t(at_) < places_.marks.size() ? uint8_t(places_.marks[size_t(at_)] & 3) : 0;
  if ((stops & kLineStop) && entered && lineHere_) {
    for (Breakpoint& b : *lineHere_)
      if (b.line == line_ && b.verified && Decide(b, quiet)) hits.push_back(b.id);
  }
  if (stops & kLabelStop) {
    for (Breakpoint& b : labelBreakpoints_) {
      auto it = in.labelIndex.find(b.label);
      if (it != in.labelIndex.end() && in.labels[size_t(it->second)].statement + 1 == at_ && Decide(b, quiet)) {
        hits.push_back(b.id);
        label = true;
      }
    }
  }
  return hits;
}

void Session::Consider(bool entered) {
  if (channel_.Waiting()) TakeWaiting();
  if (endAsked_) EndRun();
  bool label = false;
  std::vector<int> hits = BreakpointsHere(entered, false, label);
  const char* reason = nullptr;
  if (!hits.empty()) reason = label ? "function breakpoint" : "breakpoint";
  else if (pauseAsked_) reason = pauseReason_.c_str();
  else if (step_ != Step::None) {
    const int depth = Depth();
    const bool next = entered || stepStatements_;
    if ((step_ == Step::Over && next && depth <= stepDepth_) || (step_ == Step::In && next) ||
        (step_ == Step::Out && depth < stepDepth_))
      reason = "step";
  }
  if (reason) {
    Hold(reason, "", hits);
    AfterHold();
  }
}

void Session::AfterHold() {
  if (endAsked_) EndRun();
  if (backTo_ >= 0) GoBack();
}

// ------------------------------------------------------------ going back

void Session::TakeMoment() {
  if (!canGoBack_) return;
  Known known{calls_, firstScript_, at_, line_, {}};
  for (const auto& [path, list] : lineBreakpoints_)
    for (const Breakpoint& b : list) known.hitCounts.push_back(b.hitCount);
  for (const Breakpoint& b : labelBreakpoints_) known.hitCounts.push_back(b.hitCount);
  try {
    auto snapshot = std::make_shared<const RunSnapshot>(m_->Snapshot());
    int64_t pixels = int64_t(snapshot->picture1.width) * snapshot->picture1.height;
    for (const Page& pg : snapshot->pages) pixels += int64_t(pg.image.width) * pg.image.height;
    const int64_t bytes = pixels * 4 + m_->in.vars.Held() + int64_t(snapshot->dataFile.written.size()) + 4096;
    history_.Take({count_, std::move(snapshot), std::move(known), bytes});
  } catch (const RunTimeFailureEx&) {
    // A data file that cannot be read back: no moment here; the next one is
    // asked for at the next statement.
  }
}

void Session::TravelTo(long index, int64_t target, const char* reason) {
  travel_ = Travel::ToTarget;
  target_ = target;
  targetReason_ = reason;
  backTo_ = index;
}

void Session::GoBack() {
  const Moment<Known>& moment = history_[size_t(backTo_)];
  backTo_ = -1;
  count_ = moment.count - 1;
  nextMoment_ = history_.NextDue();
  calls_ = moment.extra.calls;
  chainDepth_ = int(calls_.size());
  firstScript_ = moment.extra.firstScript;
  at_ = moment.extra.at;
  line_ = moment.extra.line;
  atStatement_ = nullptr;
  placesStale_ = true;
  failure_.clear();
  size_t k = 0;
  size_t count = labelBreakpoints_.size();
  for (const auto& [path, list] : lineBreakpoints_) count += list.size();
  if (count == moment.extra.hitCounts.size()) {
    for (auto& [path, list] : lineBreakpoints_)
      for (Breakpoint& b : list) b.hitCount = moment.extra.hitCounts[k++];
    for (Breakpoint& b : labelBreakpoints_) b.hitCount = moment.extra.hitCounts[k++];
  }
  throw TravelBack{moment.snapshot};
}

void Session::Travelling(bool entered) {
  bool label = false;
  if (travel_ == Travel::ToTarget) {
    BreakpointsHere(entered, true, label);
    if (count_ < target_) return;
    travel_ = Travel::None;
    // The window shows page 0 as put back, though no yield may have shown it.
    if (windowed_) m_->RefreshPage(0);
    Hold(targetReason_);
    AfterHold();
    return;
  }
  if (count_ >= scanEnd_) EndScan();
  if (!BreakpointsHere(entered, true, label).empty()) scanHit_ = count_;
}

void Session::EndScan() {
  // The segment is scanned: to the latest stop in it, else the segment
  // before; with none before, to the start of the run.
  if (scanHit_ > 0) {
    TravelTo(history_.Nearest(scanHit_), scanHit_, "breakpoint");
  } else if (scanMoment_ > 0) {
    scanEnd_ = history_[size_t(scanMoment_)].count;
    scanHit_ = 0;
    backTo_ = --scanMoment_;
  } else {
    TravelTo(0, history_[0].count, "entry");
  }
  GoBack();
}

void Session::StepBack(const json& request) {
  if (!CanGoBackNow(request)) return;
  // From an error, back to the failing statement; else to the one before.
  int64_t target = failure_.empty() ? count_ - 1 : count_;
  target = std::max<int64_t>(target, history_[0].count);
  TravelTo(history_.Nearest(target), target, "step");
  held_ = false;
  channel_.Respond(request);
}

void Session::ReverseContinue(const json& request) {
  if (!CanGoBackNow(request)) return;
  scanEnd_ = failure_.empty() ? count_ : count_ + 1;
  scanMoment_ = std::max<long>(0, history_.Nearest(scanEnd_ - 1));
  scanHit_ = 0;
  travel_ = Travel::Scan;
  backTo_ = scanMoment_;
  held_ = false;
  channel_.Respond(request);
}

void Session::RestartFrame(const json& request) {
  if (!CanGoBackNow(request)) return;
  // Frame 1 runs in the latest call, frame 2 in the one before...; the last
  // frame, the script's own, starts with the run.
  const int frame = request.at("arguments").at("frameId").get<int>();
  if (frame < 1 || frame > int(calls_.size()) + 1) {
    channel_.Fail(request, Both("そのフレームはもうありません", "no such frame"));
    return;
  }
  const size_t k = calls_.size() + 1 - size_t(frame);
  const int64_t target = k == 0 ? history_[0].count : calls_[k - 1].first;
  TravelTo(history_.Nearest(target), target, "restart");
  held_ = false;
  channel_.Respond(request);
}

bool Session::CanGoBackNow(const json& request) {
  if (!canGoBack_) {
    channel_.Fail(request, Both("この実行では戻れません（入力を記録できませんでした）",
                                "this run cannot go back (its inputs could not be recorded)"));
    return false;
  }
  if (!held_ || heldInWait_ || history_.size() == 0) {
    channel_.Fail(request, Both("文と文の間で止まっているときだけ戻れます", "the run goes back only from between statements"));
    return false;
  }
  return true;
}

void Session::OnWait() {
  if (inner_) inner_->OnWait();
  if (!m_) return;
  if (channel_.Waiting()) TakeWaiting();
  if (endAsked_) EndRun();
  // A pause during a long wait holds the run inside its statement.
  if (pauseAsked_ && !m_->in.ended) {
    if (Depth() != int(calls_.size())) FollowCalls(atStatement_, places_.path, line_, true);
    heldInWait_ = true;
    Hold(pauseReason_);
    heldInWait_ = false;
    if (endAsked_) EndRun();
  }
}

bool Session::OnFailure(const std::string& boxText) {
  if (!m_) return true;
  // Scanning back from this very error: the segment ends here.
  if (travel_ == Travel::Scan) EndScan();
  travel_ = Travel::None;
  if (!stopOnErrors_) return true;
  // The first script failed to load: the run is on the line the loader reached.
  if (places_.lines.empty()) {
    ScriptChanged();
    line_ = m_->in.ErrorLine();
  }
  // The failing statement may have changed the stacks before it failed.
  if (Depth() != int(calls_.size())) FollowCalls(atStatement_, places_.path, line_, true);
  failure_ = boxText;
  std::string shown = boxText;
  for (char& c : shown)
    if (c == '\r') c = '\n';
  Hold("exception", shown);
  if (backTo_ >= 0 && !endAsked_) GoBack();
  failure_.clear();
  // Ended from the editor (or the window closed): no box.
  bool box = !endAsked_;
  endAsked_ = closeAsked_ = false;
  return box;
}

void Session::Hold(const std::string& reason, const std::string& text, const std::vector<int>& hits) {
  held_ = true;
  pauseAsked_ = false;
  pauseReason_ = "pause";
  step_ = Step::None;
  json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (!text.empty()) body["text"] = text, body["description"] = text;
  if (!hits.empty()) body["hitBreakpointIds"] = hits;
  channel_.Event("stopped", body);
  while (held_ && !endAsked_) {
    std::optional<json> m = channel_.Next(windowed_ ? kRepaintEveryMs : -1);
    if (m) Handle(*m);
    else if (channel_.Ended()) InputEnded();
    if (windowed_ && platform_->RepaintWhilePaused()) {
      closeAsked_ = true;
      endAsked_ = true;
    }
  }
  held_ = false;
}

void Session::Resume(const json& request, Step step) {
  if (!held_) {
    channel_.Fail(request, Both("実行は止まっていません", "the run is not paused"));
    return;
  }
  const json& args = request.value("arguments", json::object());
  const std::string granularity = args.value("granularity", "line");
  step_ = step;
  stepStatements_ = granularity == "statement" || granularity == "instruction";
  stepDepth_ = Depth();
  held_ = false;
  if (step == Step::None) channel_.Respond(request, {{"allThreadsContinued", true}});
  else channel_.Respond(request);
}

}  // namespace qlumen::dap
