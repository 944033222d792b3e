// Face names to the bundled IPA files, by the aliases of fonts.conf.
#include "graphics/bundled_fonts.hpp"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace qlumen {

namespace {

// The IPA families under both their names, and their files.
const std::map<std::string, std::string>& FamilyFiles() {
  static const std::map<std::string, std::string> files = {
      {"IPAGothic", "ipag.ttf"},   {"IPAゴシック", "ipag.ttf"},   {"IPAPGothic", "ipagp.ttf"},
      {"IPA Pゴシック", "ipagp.ttf"}, {"IPAMincho", "ipam.ttf"},    {"IPA明朝", "ipam.ttf"},
      {"IPAPMincho", "ipamp.ttf"}, {"IPA P明朝", "ipamp.ttf"},
  };
  return files;
}

// The text between the next `open` and `close` at or after `at` inside
// `in`, and `at` moved past it; npos and "" when there is none.
std::string Between(const std::string& in, size_t& at, const char* open, const char* close) {
  size_t a = in.find(open, at);
  if (a == std::string::npos) return at = std::string::npos, "";
  a += std::strlen(open);
  const size_t b = in.find(close, a);
  if (b == std::string::npos) return at = std::string::npos, "";
  at = b + std::strlen(close);
  return in.substr(a, b - a);
}

struct Rules {
  std::map<std::string, std::string> aliases;  // face name -> family
  std::string fallback = "IPAPGothic";
};

// The rule forms fonts.conf uses: <alias> with the name's <family> and the
// preferred <family>, and the <string> of the match that appends a family
// last.
Rules ReadRules(const std::string& path) {
  Rules rules;
  std::ifstream f(path, std::ios::binary);
  if (!f) return rules;
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = s.str();
  for (size_t at = 0;;) {
    const std::string alias = Between(text, at, "<alias", "</alias>");
    if (at == std::string::npos) break;
    size_t i = 0;
    const std::string name = Between(alias, i, "<family>", "</family>");
    const std::string preferred = i == std::string::npos ? "" : Between(alias, i, "<family>", "</family>");
    if (!name.empty() && !preferred.empty()) rules.aliases.emplace(name, preferred);
  }
  size_t i = text.find("append_last");
  if (i != std::string::npos) {
    const std::string last = Between(text, i, "<string>", "</string>");
    if (!last.empty()) rules.fallback = last;
  }
  return rules;
}

}  // namespace

FontLookup BundledFontLookup(std::string folder, std::string rulesPath) {
  auto rules = std::make_shared<std::unique_ptr<Rules>>();
  return [folder = std::move(folder), rulesPath = std::move(rulesPath), rules](const std::string& face) {
    if (!*rules) *rules = std::make_unique<Rules>(ReadRules(rulesPath));
    std::string family = face;
    if (auto alias = (*rules)->aliases.find(family); alias != (*rules)->aliases.end()) family = alias->second;
    auto file = FamilyFiles().find(family);
    if (file == FamilyFiles().end()) file = FamilyFiles().find((*rules)->fallback);
    if (file == FamilyFiles().end()) return FontFile{};
    return FontFile{folder + file->second, 0};
  };
}

}  // namespace qlumen
