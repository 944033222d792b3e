// The debug adapter's line to the editor: protocol messages framed by
// Content-Length headers, read on a thread of their own and taken one by
// one by the thread that runs the game; and what the program writes to its
// standard output and standard error, told to the editor as output events.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace qlumen::dap {

using nlohmann::json;

class Channel {
 public:
  // Reads messages from the descriptor `in` and writes them to `out`; both
  // are the channel's from now on.
  Channel(int in, int out);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Writes one message, with the next sequence number. Any thread.
  void Send(json message);
  void Event(const std::string& event, json body = json::object());
  void Respond(const json& request, json body = json::object());
  // An error response: `message` is shown to the user.
  void Fail(const json& request, const std::string& message);

  // The next message of the editor: waits for it at most `timeoutMs`
  // milliseconds (-1: as long as it takes). Nothing when the time passed
  // or the input has ended (Ended() then tells which).
  std::optional<json> Next(int timeoutMs);
  // A message is waiting: a quick look for the thread that runs the game.
  bool Waiting() const { return inbox_->waiting.load(std::memory_order_relaxed); }
  // The same flag, for a look at it without a call.
  const std::atomic<bool>& WaitingFlag() const { return inbox_->waiting; }
  bool Ended();

  // From now on, what the program writes to its standard output and error
  // goes to the editor as output events (standard error is also still
  // written where it went before).
  void CaptureOutput();
  // Everything written before this call has been told, and the capture ends.
  void EndCapture();

 private:
  struct Inbox {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<json> messages;
    bool ended = false;
    std::atomic<bool> waiting{false};
  };
  void ForwardOutput(int outRead, int errRead, int errCopy);
  // Shared with the reading thread, which outlives the channel when the
  // input never ends.
  std::shared_ptr<Inbox> inbox_;
  std::mutex sending_;
  int out_;
  int64_t seq_ = 1;
  std::thread output_;
};

}  // namespace qlumen::dap
