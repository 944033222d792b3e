// The language server: JSON-RPC messages in, JSON-RPC messages out. The
// transport (Content-Length framing on standard input and output) is in
// transport.cpp; this class only answers messages, so tests can drive it too.
#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/exit_status.h"
#include "lsp/command_data.hpp"
#include "lsp/document.hpp"
#include "lsp/script_facts.hpp"

namespace qlumen::lsp {

class Server {
 public:
  using Send = std::function<void(const nlohmann::json&)>;
  explicit Server(Send send) : send_(std::move(send)) {}

  // Handles one message (request or notification).
  void Handle(const nlohmann::json& message);
  // True once "exit" has arrived; the process then ends with ExitCode().
  bool Done() const { return done_; }
  // 0 when "shutdown" came before "exit", 1 otherwise.
  ExitStatus ExitCode() const { return shutdown_ ? ExitStatus::Ok : ExitStatus::Error; }

 private:
  struct Open {
    Document doc;
    ScriptFacts facts;
    // The encoding and line-end findings of the file as it is on disk, read
    // when the document opens and each time it is saved.
    std::vector<Finding> fileForm;
  };

  nlohmann::json Dispatch(const std::string& method, const nlohmann::json& params);
  // A new text; `opened`: the document has just been opened, so its file
  // on disk is read too.
  void Update(const std::string& uri, std::string text, bool opened = false);
  void ReadFileForm(const std::string& uri);
  void Publish(const std::string& uri);

  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json Definition(const nlohmann::json& params);
  nlohmann::json References(const nlohmann::json& params);
  nlohmann::json Symbols(const nlohmann::json& params);
  nlohmann::json SignatureHelp(const nlohmann::json& params);

  nlohmann::json Range(const Open& o, const Span& s) const;
  nlohmann::json Location(const std::string& uri, const Open& o, const Span& s) const;
  // The open document of params.textDocument and the place of
  // params.position in bytes; nullptr when the document is not open.
  Open* At(const nlohmann::json& params, int& line, int& byte);

  Send send_;
  CommandData commands_;
  Language lang_ = Language::kEnglish;
  std::map<std::string, Open> open_;
  bool shutdown_ = false;
  bool done_ = false;
};

}  // namespace qlumen::lsp
