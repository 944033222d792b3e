// The command data (docs/commands.json, compiled into the server): words,
// argument lists with their kinds, and the reference texts in Japanese and
// English.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qlumen::lsp {

enum class Language { kJapanese, kEnglish };

class CommandData {
 public:
  CommandData();

  // The entry of a command word in small letters ("/print"), or nullptr.
  const nlohmann::json* Find(std::string_view lowerWord) const;
  const nlohmann::json& Commands() const { return data_["commands"]; }

  // "/print page, x, y, value"
  static std::string Signature(const nlohmann::json& command);
  // The command's reference entry as Markdown: usage, what it does, its
  // arguments with their kinds, notes and errors.
  std::string Reference(const nlohmann::json& command, Language lang) const;
  // One argument: its kind and what it is.
  std::string ArgumentText(const nlohmann::json& arg, Language lang) const;

 private:
  const nlohmann::json& data_;  // parsed once for the process
};

}  // namespace qlumen::lsp
