// Looks a command up in the reference table and prints its entry.
#include "app/command_help.hpp"

#include "core/locale.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/paths.hpp"

#ifndef QLUMEN_PRIVATE_TO_DOC
#define QLUMEN_PRIVATE_TO_DOC "../../share/doc/qlumen/"
#endif
#ifndef QLUMEN_INSTALLED_DOC
#define QLUMEN_INSTALLED_DOC "/usr/local/share/doc/qlumen/"
#endif

namespace qlumen {

namespace {

bool Japanese() { return MessagesInJapanese(); }

}  // namespace

// Tries the page beside the executable, then the source tree's docs when QLUMEN_SOURCE_DIR is
// defined, skipping empty candidates; the first regular file found is returned lexically
// normalised, so "bin/../share" prints as "share".
std::string ReferencePage(const char* lang) {
  const std::string name = std::string("reference.") + lang + ".md";
  std::string folder = ExecutableFolder();
  std::error_code ec;
  for (const std::string& path : {folder.empty() ? std::string() : folder + QLUMEN_PRIVATE_TO_DOC + name,
#ifdef QLUMEN_SOURCE_DIR
                                  std::string(QLUMEN_SOURCE_DIR) + "/docs/" + name
#else
                                  std::string()
#endif
       }) {
    if (!path.empty() && std::filesystem::is_regular_file(path, ec))
      return std::filesystem::path(path).lexically_normal().string();
  }
  // Nothing found: the installed path is returned unchecked, so a reference link is always
  // printed.
  return QLUMEN_INSTALLED_DOC + name;
}

ExitStatus PrintCommandHelp(const char* word) {
  const bool ja = Japanese();
  // A null word counts as empty, which lists every command.
  std::string w = word ? word : "";
  for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Lower-casing and adding the slash make "PRINT", "print" and "/print" all match "/print".
  if (!w.empty() && w[0] != '/') w.insert(0, "/");
  if (!w.empty()) {
    for (int i = 0; i < kCommandHelpCount; ++i) {
      if (w == kCommandHelp[i].word) {
        std::fputs(ja ? kCommandHelp[i].ja : kCommandHelp[i].en, stdout);
        // Follows the entry with its reference page and anchor, as "PAGE#ANCHOR".
        std::printf("\n%s#%s\n", ReferencePage(ja ? "ja" : "en").c_str(), kCommandHelp[i].anchor);
        return ExitStatus::Ok;
      }
    }
    std::fprintf(stderr, ja ? "qlumen: %s という命令はありません。\n\n" : "qlumen: there is no command %s\n\n",
                 w.c_str());
  }
  // For an unknown word the list goes to standard error and the status is Error; asked with no
  // word, it goes to standard output with Ok.
  std::FILE* out = w.empty() ? stdout : stderr;
  std::fputs(ja ? "使い方: qlumen --help-command /命令\n命令:\n" : "Usage: qlumen --help-command /WORD\nCommands:\n", out);
  for (int i = 0; i < kCommandHelpCount; ++i)
    std::fprintf(out, "  %-10s %s\n", kCommandHelp[i].word,
                 ja ? kCommandHelp[i].summaryJa : kCommandHelp[i].summaryEn);
  return w.empty() ? ExitStatus::Ok : ExitStatus::Error;
}

}  // namespace qlumen
