// One debugging session: the requests of the editor, the run it launches,
// and the watch that holds the run between statements (breakpoints,
// stepping, pausing, errors) and shows what it holds.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/machine.hpp"
#include "core/condition.hpp"
#include "dap/adapter.hpp"
#include "dap/channel.hpp"
#include "dap/run_history.hpp"

namespace qlumen::dap {

// A breakpoint as the editor set it, with what deciding a stop there needs.
struct Breakpoint {
  int id = 0;
  int line = 0;  // a line breakpoint's line (from 1)
  Text label;    // a label breakpoint's label, with its "*"
  std::string condition, hitCondition, logMessage;
  std::unique_ptr<Condition> test;  // the condition analysed; null when there is none
  enum class Hits { Any, Equal, Above, AtLeast, Below, AtMost, Every } hits = Hits::Any;
  int64_t hitValue = 0;
  int64_t hitCount = 0;  // times reached with its condition holding
  bool verified = true;
  std::string message;  // why it is not verified
};

// A message for the user in both languages, Japanese first.
inline std::string Both(const std::string& ja, const std::string& en) { return ja + " / " + en; }

// What may stop the run at a statement.
constexpr uint8_t kLineStop = 1;   // a line breakpoint on its line
constexpr uint8_t kLabelStop = 2;  // a label breakpoint on the label just before it

// Where the run stands in one script: the line of each statement and which
// statements may stop the run.
struct ScriptPlaces {
  std::string path;            // the script's real path, as the editor names it
  std::vector<int32_t> lines;  // by statement counter (entry 0 unused)
  // By statement counter: the line shifted left by 2, with kLineStop and
  // kLabelStop in the low bits.
  std::vector<uint32_t> marks;
};

class Session final : public StatementWatch {
 public:
  Session(Channel& channel, RunLine run, int64_t historyBytes);
  // Serves the editor until it disconnects; returns the exit status.
  int Serve();

  int64_t OnStatement(const Statement& st) override;
  void OnWait() override;
  bool OnFailure(const std::string& boxText) override;

  // std::exit during the run (a wrong option): the launch fails, and the
  // editor is told why.
  void AtExit();

 private:
  // --- the session (session.cpp) ---
  void Handle(const json& request);
  void Initialize(const json& request);
  void Launch(const json& request);
  void EndRequest(const json& request);
  void StartRun();
  void AttachTo(Machine& m, Platform& p);
  void Finished(int status);
  // Handles what the editor has sent, without waiting.
  void TakeWaiting();
  // The end of the input is a disconnect.
  void InputEnded();

  // --- holding the run (session.cpp) ---
  enum class Step { None, Over, In, Out };
  // Holds the run where it is until the editor lets it go; `reason` and
  // `text` go into the stopped event.
  void Hold(const std::string& reason, const std::string& text = "", const std::vector<int>& hits = {});
  void Resume(const json& request, Step step);
  // The run is to end now (terminate, disconnect, the window closed).
  [[noreturn]] void EndRun();
  // The length of the /gosub and /link chain.
  int Depth() const { return int(m_->in.ReturnEntries().size() + m_->in.LinkEntries().size()); }
  // What a statement that may stop the run decides (OnStatement has taken
  // it in): messages waiting, breakpoints, a pause or a step.
  void Consider(bool entered);
  // The breakpoints that stop the run at the statement taken in (their hits
  // counted; `quiet`: no log point writes); `label` when one is a label's.
  std::vector<int> BreakpointsHere(bool entered, bool quiet, bool& label);
  // After a hold: the run ends, or goes back, when that was asked.
  void AfterHold();
  // Brings the view of the call chain up to date with the stacks; the
  // statement that changed them is `caller`.
  void FollowCalls(const Statement* caller, const std::string& file, int32_t line, bool inside = false);
  // The script changed (loaded, or another one after /link or /retlnk, or
  // put back with an earlier moment, which keeps the place it was at).
  void ScriptChanged(bool keepPlace = false);

  // --- going back (session.cpp) ---
  // What the debugger knew at a moment kept in the history.
  struct Known;
  void TakeMoment();
  // The run goes back to moment `index` and on to statement `target`,
  // where it is held for `reason` (the run is held before the request).
  void TravelTo(long index, int64_t target, const char* reason);
  void StepBack(const json& request);
  void ReverseContinue(const json& request);
  void RestartFrame(const json& request);
  // A statement met on the way back (OnStatement has taken it in).
  void Travelling(bool entered);
  // A segment scanned back for breakpoints is over: on to the stop found,
  // the segment before, or the start.
  [[noreturn]] void EndScan();
  // The moment the run is to go back to, thrown once the run is let go.
  [[noreturn]] void GoBack();
  // Fails the request when the run cannot go back from where it is held.
  bool CanGoBackNow(const json& request);

  // --- breakpoints (breakpoints.cpp) ---
  void SetBreakpoints(const json& request);
  void SetLabelBreakpoints(const json& request);
  void SetExceptionBreakpoints(const json& request);
  // Fills a breakpoint's condition, hit condition and log message from the
  // editor's; false (with the reason in its message) when one is not usable.
  bool Prepare(Breakpoint& b, const json& source);
  json Describe(const Breakpoint& b) const;
  // Marks the statements of the current script where a breakpoint stands.
  void PlaceBreakpoints();
  // Whether breakpoint `b`, reached, stops the run (a log point writes its
  // message instead); a condition that fails to evaluate stops it and says why.
  bool Decide(Breakpoint& b, bool quiet = false);
  std::string Interpolate(const std::string& message);
  // The lines of a script file as the run counts them: the line of each
  // statement, by statement counter; empty when the file cannot be read.
  static std::vector<int32_t> ReadLines(const std::string& path, bool scrambled);

  // --- what is shown (inspect.cpp) ---
  void Threads(const json& request);
  void StackTrace(const json& request);
  void Scopes(const json& request);
  void Variables(const json& request);
  void SetVariable(const json& request);
  void Evaluate(const json& request);
  void ExceptionInfo(const json& request);
  // A value as --dump-vars writes it.
  std::string Shown(const Value& v) const;
  // Evaluates an expression of the language; throws the script's failures.
  Value Calculate(const std::string& expression);
  std::string ScriptName(const std::string& path) const;

  Channel& channel_;
  const std::atomic<bool>* waiting_;  // the channel's: a message is waiting
  RunLine run_;

  // The editor's settings and the launch.
  bool linesStartAt1_ = true;
  bool launched_ = false, configured_ = false, running_ = false;
  json launchRequest_;
  bool launchAnswered_ = false;
  bool stopOnEntry_ = false;
  bool headless_ = false, windowed_ = false, noDebug_ = false;
  std::string program_;
  std::vector<std::string> extra_;  // the launch's further options
  int lastStatus_ = 0;
  json endRequest_;  // a disconnect or terminate waiting for the run's end
  bool disconnected_ = false;
  std::string recording_;  // the run's inputs, a file of ours removed at the end


  // The run, while attached.
  Machine* m_ = nullptr;
  Platform* platform_ = nullptr;
  StatementWatch* inner_ = nullptr;  // the command line's own watch, told as before
  int64_t innerCountdown_ = 1;
  int64_t count_ = 0;  // statements started, as --trace counts them


  // Where the run is: the statement started last, and the one before it.
  ScriptPlaces places_;
  size_t linkDepth_ = 0;
  int32_t at_ = 0, line_ = 0;
  int32_t previousAt_ = 0, previousLine_ = 0;
  const Statement* atStatement_ = nullptr;
  // The /gosub and /link chain, oldest first: where each was made.
  struct Call {
    bool link = false;
    std::string name;  // the label or the script it went to
    std::string file;  // the script it was made in
    int32_t line = 0;
    int64_t first = 0;  // the statement the call went on with, as --trace counts
  };
  std::vector<Call> calls_;
  int chainDepth_ = 0;  // calls_.size()
  std::string firstScript_;  // the script the chain starts in

  // Holding and stepping.
  bool held_ = false;
  bool pauseAsked_ = false;
  std::string pauseReason_ = "pause";
  bool endAsked_ = false;
  bool closeAsked_ = false;
  Step step_ = Step::None;
  bool stepStatements_ = false;  // step by statement, not by line
  int stepDepth_ = 0;
  bool stopOnErrors_ = true;
  std::string failure_;  // the box text of the error the run is held at
  bool heldInWait_ = false;  // held inside a statement that waits

  // Going back: the moments kept, and the way back being travelled.
  struct Known {
    std::vector<Call> calls;
    std::string firstScript;
    int32_t at = 0, line = 0;
    std::vector<int64_t> hitCounts;  // by breakpoint, lines then labels
  };
  RunHistory<Known> history_;
  bool canGoBack_ = false;
  int64_t nextMoment_ = 1;  // the statement before which the next moment is kept
  enum class Travel { None, ToTarget, Scan } travel_ = Travel::None;
  int64_t target_ = 0;         // ToTarget: the statement to hold the run before
  std::string targetReason_;
  int64_t scanEnd_ = 0;        // Scan: the statement the segment ends before
  long scanMoment_ = 0;        // Scan: the moment the segment starts at
  int64_t scanHit_ = 0;        // Scan: the latest stop found in the segment
  long backTo_ = -1;           // the moment to go back to once let go
  bool placesStale_ = false;   // a moment put back: the script's places are made again

  // Breakpoints: by the real path of their script, and on labels.
  std::map<std::string, std::vector<Breakpoint>> lineBreakpoints_;
  std::vector<Breakpoint> labelBreakpoints_;
  std::vector<Breakpoint>* lineHere_ = nullptr;  // those of the current script
  int nextBreakpointId_ = 1;
};

}  // namespace qlumen::dap
