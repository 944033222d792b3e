/*
 * Builds Markdown reference text for script commands from a JSON table compiled in as a string,
 * which is parsed once on first use. Find looks up a command's entry by its word, and Signature,
 * ArgumentText and Reference turn that entry into English or Japanese text.
 */
#include "lsp/command_data.hpp"

#include "command_data_json.hpp"

namespace qlumen::lsp {

namespace {

// Any language other than Japanese falls back to the "en" texts.
const char* Key(Language lang) { return lang == Language::kJapanese ? "ja" : "en"; }

}  // namespace

namespace {

const nlohmann::json& Parsed() {
  // Only the first call parses, so a malformed table throws there; later calls return the same
  // object.
  static const nlohmann::json data = nlohmann::json::parse(kCommandDataJson);
  return data;
}

}  // namespace

CommandData::CommandData() : data_(Parsed()) {}

const nlohmann::json* CommandData::Find(std::string_view lowerWord) const {
  // Linear scan with an exact, case-sensitive compare, so the caller must pass the word already
  // lower-cased; the first match wins.
  for (const auto& c : Commands()) {
    if (c.at("word").get_ref<const std::string&>() == lowerWord) return &c;
  }
  return nullptr;
}

std::string CommandData::Signature(const nlohmann::json& command) {
  std::string s = command.at("word");
  const auto& args = command.at("args");
  // Example: word "pos" with argument ids "x" and "y" gives "pos x, y".
  for (size_t i = 0; i < args.size(); ++i) {
    s += i == 0 ? " " : ", ";
    s += args[i].at("id").get<std::string>();
  }
  return s;
}

std::string CommandData::ArgumentText(const nlohmann::json& arg, Language lang) const {
  std::string s = "`" + arg.at("id").get<std::string>() + "` (" + arg.at("kind").get<std::string>() + "): " +
                  arg[Key(lang)].get<std::string>();
  return s;
}

std::string CommandData::Reference(const nlohmann::json& command, Language lang) const {
  const char* k = Key(lang);
  bool ja = lang == Language::kJapanese;
  std::string s = "```qlumen\n" + Signature(command) + "\n```\n\n";
  s += command.at("summary")[k].get<std::string>() + "\n";
  const auto& args = command.at("args");
  if (args.empty()) {
    s += ja ? "\n引数はありません。\n" : "\nNo arguments.\n";
  } else {
    s += ja ? "\n**引数**\n\n" : "\n**Arguments**\n\n";
    for (const auto& a : args) s += "- " + ArgumentText(a, lang) + "\n";
  }
  // The notes section is optional: it is skipped when the key is absent or the language's list is
  // empty.
  if (command.contains("notes") && !command.at("notes")[k].empty()) {
    s += ja ? "\n**注意**\n\n" : "\n**Notes**\n\n";
    for (const auto& n : command.at("notes")[k]) s += "- " + n.get<std::string>() + "\n";
  }
  if (!command.at("errors").empty()) {
    s += ja ? "\n**エラー**\n\n" : "\n**Errors**\n\n";
    for (const auto& e : command.at("errors")) {
      // A script error shows its message in corner brackets; any other error shows its run-time
      // number.
      std::string what = e.contains("script") ? "「" + e.at("script").get<std::string>() + "」"
                                              : (ja ? "実行時エラー " : "run-time failure ") +
                                                    std::to_string(e.at("runtime").get<int>());
      // Both the escaped two-character "\r" and real carriage returns become spaces, so each error
      // stays on one list line.
      for (size_t p; (p = what.find("\\r")) != std::string::npos;) what.replace(p, 2, " ");
      for (size_t p; (p = what.find('\r')) != std::string::npos;) what.replace(p, 1, " ");
      s += "- " + what;
      if (e.contains("when")) s += ": " + e.at("when")[k].get<std::string>();
      s += "\n";
    }
  }
  return s;
}

}  // namespace qlumen::lsp
