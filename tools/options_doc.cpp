// Writes what is made from the options table (src/app/options.cpp) outside
// the programs themselves:
//   options_doc docs FILE                  the tables between FILE's markers
//                                          (`make docs` runs it on docs/usage.md)
//   options_doc check-docs FILE            fails when FILE's tables are not the table's
//   options_doc man PROGRAM en|ja EXTRA OUT  a manual page (EXTRA: man/PROGRAM.man.in)
//   options_doc launcher OUT               the launcher's list of windowless options
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "app/options_text.hpp"

using namespace qlumen;

namespace {

bool Read(const std::string& path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  text.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// Writes only when the text changes, so that what depends on the file is
// not made again for nothing.
bool Write(const std::string& path, const std::string& text) {
  std::string old;
  if (Read(path, old) && old == text) return true;
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f.flush());
}

// The docs with their generated tables as the options table makes them.
bool Generated(const std::string& path, std::string& text) {
  if (!Read(path, text)) {
    std::fprintf(stderr, "options_doc: cannot read %s\n", path.c_str());
    return false;
  }
  if (!ReplaceBetweenMarkers(text, "options", MarkdownOptions()) ||
      !ReplaceBetweenMarkers(text, "exit-status", MarkdownExitStatuses())) {
    std::fprintf(stderr, "options_doc: %s lacks the lines <!-- options:begin --> ... <!-- options:end --> or "
                 "<!-- exit-status:begin --> ... <!-- exit-status:end -->\n", path.c_str());
    return false;
  }
  return true;
}

// The month of the build, or of SOURCE_DATE_EPOCH for a build that must be
// made again to the same bytes.
std::string ManDate(bool ja) {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) t = std::time_t(std::strtoll(epoch, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  if (ja) return std::to_string(tm.tm_year + 1900) + "年" + std::to_string(tm.tm_mon + 1) + "月";
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900);
}

int Usage() {
  std::fputs("usage: options_doc docs FILE | check-docs FILE | man PROGRAM en|ja EXTRA OUT | launcher OUT\n", stderr);
  return int(ExitStatus::Usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string what = argv[1];
  if (what == "docs" && argc == 3) {
    std::string text;
    return Generated(argv[2], text) && Write(argv[2], text) ? 0 : 1;
  }
  if (what == "check-docs" && argc == 3) {
    std::string text, now;
    if (!Generated(argv[2], text) || !Read(argv[2], now)) return 1;
    if (text == now) return 0;
    std::fprintf(stderr, "%s: the tables of options and exit statuses differ from the options table "
                 "(src/app/options.cpp); run `make docs`\n", argv[2]);
    return 1;
  }
  if (what == "man" && argc == 6) {
    const std::string name = argv[2], lang = argv[3];
    Program program;
    if (name == "qlumen") program = Program::Qlumen;
    else if (name == "qlumen-scramble") program = Program::Scramble;
    else if (name == "qlumen-lsp") program = Program::Lsp;
    else return Usage();
    if (lang != "en" && lang != "ja") return Usage();
    std::string extra;
    if (!Read(argv[4], extra)) {
      std::fprintf(stderr, "options_doc: cannot read %s\n", argv[4]);
      return 1;
    }
    return Write(argv[5], ManPage(program, lang == "ja", extra, ManDate(lang == "ja"))) ? 0 : 1;
  }
  if (what == "launcher" && argc == 3) return Write(argv[2], LauncherHeader()) ? 0 : 1;
  return Usage();
}
