// The debug adapter's line to the editor.
#include "dap/channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <istream>
#include <streambuf>

#include "core/text.hpp"
#include "lsp/framing.hpp"

namespace qlumen::dap {

namespace {

// An input stream over a descriptor, read as it arrives.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do n = ::read(fd_, buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int fd_;
  char buffer_[65536];
};

// Writes all of `data`; false when the descriptor takes no more.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// How much of `s` ends with a whole UTF-8 character: a read may end inside
// one, whose first bytes then wait for the rest.
size_t WholeCharacters(const std::string& s) {
  size_t n = s.size();
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    unsigned char c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

}  // namespace

Channel::Channel(int in, int out) : inbox_(std::make_shared<Inbox>()), out_(out) {
  // The reader is left running when the channel goes: it may be blocked in
  // a read that only the end of the process ends.
  std::thread([inbox = inbox_, in] {
    DescriptorBuffer buffer(in);
    std::istream stream(&buffer);
    lsp::MessageReader reader(stream);
    for (;;) {
      lsp::Incoming m = reader.Next();
      if (m.kind == lsp::Incoming::End) break;
      json message = m.kind == lsp::Incoming::Message ? json::parse(m.body, nullptr, false) : json();
      if (!message.is_object()) {
        std::fprintf(stderr, "qlumen --dap: %s\n",
                     Printable(m.kind == lsp::Incoming::Bad ? m.problem : "a message that is not a JSON object").c_str());
        continue;
      }
      std::lock_guard<std::mutex> hold(inbox->lock);
      inbox->messages.push_back(std::move(message));
      inbox->waiting = true;
      inbox->ready.notify_one();
    }
    std::lock_guard<std::mutex> hold(inbox->lock);
    inbox->ended = true;
    inbox->waiting = true;
    inbox->ready.notify_one();
  }).detach();
}

Channel::~Channel() { EndCapture(); }

void Channel::Send(json message) {
  std::lock_guard<std::mutex> hold(sending_);
  message["seq"] = seq_++;
  // Game texts are converted to UTF-8 before they get here; anything else
  // that is not UTF-8 is replaced rather than ending the session.
  std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // An editor that has gone away reads nothing more: the run still ends as it would.
  if (WriteAll(out_, head.data(), head.size())) WriteAll(out_, body.data(), body.size());
}

void Channel::Event(const std::string& event, json body) {
  Send({{"type", "event"}, {"event", event}, {"body", std::move(body)}});
}

void Channel::Respond(const json& request, json body) {
  Send({{"type", "response"},
        {"request_seq", request.value("seq", 0)},
        {"success", true},
        {"command", request.value("command", "")},
        {"body", std::move(body)}});
}

void Channel::Fail(const json& request, const std::string& message) {
  Send({{"type", "response"},
        {"request_seq", request.value("seq", 0)},
        {"success", false},
        {"command", request.value("command", "")},
        {"message", message},
        {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

std::optional<json> Channel::Next(int timeoutMs) {
  std::unique_lock<std::mutex> hold(inbox_->lock);
  auto ready = [this] { return !inbox_->messages.empty() || inbox_->ended; };
  if (timeoutMs < 0) inbox_->ready.wait(hold, ready);
  else inbox_->ready.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready);
  if (inbox_->messages.empty()) return std::nullopt;
  json message = std::move(inbox_->messages.front());
  inbox_->messages.pop_front();
  inbox_->waiting = !inbox_->messages.empty() || inbox_->ended;
  return message;
}

bool Channel::Ended() {
  std::lock_guard<std::mutex> hold(inbox_->lock);
  return inbox_->ended && inbox_->messages.empty();
}

void Channel::CaptureOutput() {
  if (output_.joinable()) return;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  int errCopy = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  ::dup2(out[1], 1);
  ::dup2(err[1], 2);
  ::close(out[1]);
  ::close(err[1]);
  output_ = std::thread(&Channel::ForwardOutput, this, out[0], err[0], errCopy);
}

void Channel::EndCapture() {
  if (!output_.joinable()) return;
  std::fflush(stdout);
  std::fflush(stderr);
  // Standard output and error go nowhere now; the pipes end once read.
  int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(none, 1);
  ::dup2(none, 2);
  ::close(none);
  output_.join();
}

void Channel::ForwardOutput(int outRead, int errRead, int errCopy) {
  pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
  std::string held[2];
  int open = 2;
  char buffer[65536];
  auto tell = [this, &held](int i, size_t upTo) {
    if (upTo == 0) return;
    Event("output", {{"category", i == 0 ? "stdout" : "stderr"}, {"output", held[i].substr(0, upTo)}});
    held[i].erase(0, upTo);
  };
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        tell(i, held[i].size());
        continue;
      }
      if (i == 1 && errCopy >= 0) WriteAll(errCopy, buffer, size_t(n));
      held[i].append(buffer, size_t(n));
      tell(i, WholeCharacters(held[i]));
    }
  }
  if (errCopy >= 0) {
    ::dup2(errCopy, 2);
    ::close(errCopy);
  }
}

}  // namespace qlumen::dap
