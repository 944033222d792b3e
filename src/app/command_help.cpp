// Looks a command up in the reference table and prints its entry.
#include "app/command_help.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qlumen {

namespace {

bool Japanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v[0] == 'j' && v[1] == 'a';
  }
  return false;
}

}  // namespace

int PrintCommandHelp(const char* word) {
  const bool ja = Japanese();
  std::string w = word ? word : "";
  for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (!w.empty() && w[0] != '/') w.insert(0, "/");
  if (!w.empty()) {
    for (int i = 0; i < kCommandHelpCount; ++i) {
      if (w == kCommandHelp[i].word) {
        std::fputs(ja ? kCommandHelp[i].ja : kCommandHelp[i].en, stdout);
        return 0;
      }
    }
    std::fprintf(stderr, ja ? "qlumen: %s という命令はありません。\n\n" : "qlumen: there is no command %s\n\n",
                 w.c_str());
  }
  std::FILE* out = w.empty() ? stdout : stderr;
  std::fputs(ja ? "使い方: qlumen --help-command /命令\n命令:\n" : "Usage: qlumen --help-command /WORD\nCommands:\n", out);
  for (int i = 0; i < kCommandHelpCount; ++i)
    std::fprintf(out, "  %-10s %s\n", kCommandHelp[i].word,
                 ja ? kCommandHelp[i].summaryJa : kCommandHelp[i].summaryEn);
  return w.empty() ? 0 : 1;
}

}  // namespace qlumen
