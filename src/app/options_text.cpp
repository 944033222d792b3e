// --help, the manual pages, the documentation's tables and the launcher's
// list, all written from the options table.
#include "app/options_text.hpp"

#include <cctype>

#include "app/version.h"

namespace qlumen {

namespace {

constexpr int kWidth = 80;
constexpr int kHelpColumn = 22;  // where an option's help begins

// The code point at `i` of UTF-8 text, moving `i` past it. A byte that
// begins no character counts as one narrow character.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

// Columns a character takes in a terminal: two for the full-width ones.
int Columns(char32_t cp) {
  const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x1F300;
  return wide ? 2 : 1;
}

bool Among(char32_t cp, std::u32string_view set) { return set.find(cp) != std::u32string_view::npos; }
// Characters a line may not begin with, and ones it may not end with.
bool NoBreakBefore(char32_t cp) { return Among(cp, U",.;:)]!?、。，．）」』】！？：；ー…"); }
bool NoBreakAfter(char32_t cp) { return Among(cp, U"([（「『【"); }

// Text for roff: hyphens as minus signs, backslashes escaped, and a line
// that would begin with a control character protected.
std::string Roff(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Words of a usage line or an option's argument in roff: options bold,
// placeholders in italics, brackets and "..." plain.
std::string RoffWords(std::string_view words) {
  std::string out;
  size_t i = 0;
  while (i < words.size()) {
    size_t end = words.find(' ', i);
    if (end == std::string_view::npos) end = words.size();
    std::string_view w = words.substr(i, end - i);
    std::string before, after;
    while (!w.empty() && w.front() == '[') before += '[', w.remove_prefix(1);
    while (!w.empty() && (w.back() == ']' || w.back() == '.')) after.insert(after.begin(), w.back()), w.remove_suffix(1);
    if (!out.empty()) out += ' ';
    out += before;
    if (!w.empty()) out += (w.front() == '-' ? "\\fB" : "\\fI") + Roff(w) + "\\fR";
    out += after;
    i = end + 1;
  }
  return out;
}

// An option as its help shows it: "--dump-vars FILE", "--trace[=FILE]".
std::string Label(const OptionRow& row) {
  std::string label = row.flag;
  if (row.arg == Arg::Attached) label += std::string("[=") + row.argName + "]";
  else if (*row.argName) label += std::string(" ") + row.argName;
  return label;
}

// An option's text: the short help or the whole story, after the runs it is for.
std::string OptionText(const OptionRow& row, bool ja, bool whole) {
  const char* more = ja ? row.moreJa : row.moreEn;
  std::string text = whole && *more ? more : (ja ? row.helpJa : row.helpEn);
  if (row.runs == Runs::Headless) text = "headless: " + text;
  if (row.runs == Runs::Desktop) text = "desktop: " + text;
  return text;
}

bool Shown(const OptionRow& row, Program program) { return !row.hidden && (row.programs & unsigned(program)); }

// A paragraph wrapped to the full width, each line after `indent` blanks.
void AddWrapped(std::string& out, std::string_view text, int indent) {
  for (const std::string& l : WrapText(text, kWidth - indent)) out += std::string(size_t(indent), ' ') + l + "\n";
}

// The sections of a manual page's extra file, in their order.
struct Section {
  std::string name;
  std::string text;
};

std::vector<Section> Sections(std::string_view extra) {
  std::vector<Section> sections;
  size_t i = 0;
  while (i < extra.size()) {
    size_t end = extra.find('\n', i);
    if (end == std::string_view::npos) end = extra.size();
    std::string_view l = extra.substr(i, end - i);
    i = end + 1;
    // A blank line would be vertical space in roff: between sections only.
    if (l.size() > 2 && l.front() == '[' && l.back() == ']') sections.push_back({std::string(l.substr(1, l.size() - 2)), ""});
    else if (!sections.empty() && !l.empty()) sections.back().text += std::string(l) + "\n";
  }
  return sections;
}

// A section heading of a manual page in the page's language.
std::string Heading(const std::string& name, bool ja) {
  static const char* const kJa[][2] = {{"NAME", "名前"},         {"SYNOPSIS", "書式"}, {"DESCRIPTION", "説明"},
                                       {"OPTIONS", "オプション"}, {"EXIT STATUS", "終了コード"},
                                       {"FILES", "ファイル"},     {"EXAMPLES", "例"},   {"SEE ALSO", "関連項目"}};
  std::string shown = name;
  if (ja)
    for (const auto& pair : kJa)
      if (name == pair[0]) shown = pair[1];
  return ".SH " + (shown.find(' ') != std::string::npos ? "\"" + shown + "\"" : shown) + "\n";
}

// A Markdown table cell: its bars escaped.
std::string Cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width) {
  // Pieces that never break inside: an ASCII word, or Japanese characters
  // held together by the rules above.
  struct Piece {
    std::string text;
    int columns = 0;
    bool blankBefore = false;
  };
  std::vector<Piece> pieces;
  bool blank = false;
  char32_t previous = 0;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = NextCodePoint(text, i);
    if (cp == ' ') {
      blank = true;
      continue;
    }
    bool join = !pieces.empty() && !blank &&
                ((previous < 0x80 && cp < 0x80) || NoBreakBefore(cp) || NoBreakAfter(previous));
    if (!join) pieces.push_back(Piece{"", 0, blank});
    pieces.back().text.append(text.substr(start, i - start));
    pieces.back().columns += Columns(cp);
    blank = false;
    previous = cp;
  }
  std::vector<std::string> lines;
  std::string line;
  int used = 0;
  for (const Piece& p : pieces) {
    const int blankWidth = !line.empty() && p.blankBefore ? 1 : 0;
    if (!line.empty() && used + blankWidth + p.columns > width) {
      lines.push_back(line);
      line.clear();
      used = 0;
    } else if (blankWidth) {
      line += ' ';
      used += 1;
    }
    line += p.text;
    used += p.columns;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string VersionLine(Program program) { return std::string(InfoOf(program).name) + " " + QLUMEN_VERSION; }

std::string HelpText(Program program, bool ja) {
  const ProgramInfo& info = InfoOf(program);
  std::string out;
  const auto& usage = ja ? info.usageJa : info.usageEn;
  for (size_t k = 0; k < usage.size(); ++k)
    out += std::string(k == 0 ? (ja ? "使い方: " : "Usage: ") : (ja ? "   または: " : "  or:  ")) + info.name + " " +
           usage[k] + "\n";
  AddWrapped(out, ja ? info.aboutJa : info.aboutEn, 0);
  out += ja ? "\nオプション:\n" : "\nOptions:\n";
  for (const OptionRow& row : OptionRows()) {
    if (!Shown(row, program)) continue;
    std::string label = "  " + Label(row);
    std::vector<std::string> lines = WrapText(OptionText(row, ja, false), kWidth - kHelpColumn);
    if (int(label.size()) > kHelpColumn - 2) {
      out += label + "\n";
      label.clear();
    }
    for (const std::string& l : lines) {
      label.resize(size_t(kHelpColumn), ' ');
      out += label + l + "\n";
      label.clear();
    }
  }
  const char* notes = ja ? info.notesJa : info.notesEn;
  if (*notes) {
    out += "\n";
    AddWrapped(out, notes, 0);
  }
  out += ja ? "\n終了コード:\n" : "\nExit status:\n";
  for (const ExitRow& e : ExitRows()) {
    if (!(e.programs & unsigned(program))) continue;
    std::string number = "  " + std::to_string(int(e.status));
    std::vector<std::string> lines = WrapText(ja ? e.ja : e.en, kWidth - 7);
    for (const std::string& l : lines) {
      number.resize(7, ' ');
      out += number + l + "\n";
      number.clear();
    }
  }
  return out;
}

std::string ManPage(Program program, bool ja, std::string_view extra, const std::string& date) {
  const ProgramInfo& info = InfoOf(program);
  std::vector<Section> sections = Sections(extra);
  auto sectionText = [&](const std::string& name) {
    for (const Section& s : sections)
      if (s.name == name) return s.text;
    return std::string();
  };
  std::string upper;
  for (const char* c = info.name; *c; ++c) upper += char(std::toupper(static_cast<unsigned char>(*c)));
  std::string out = ".\\\" Made from the options table (src/app/options.cpp) and man/";
  out += std::string(ja ? "ja/" : "") + info.name + ".man.in; do not edit.\n";
  out += ".TH " + Roff(upper) + " \"1\" \"" + date + "\" \"" + Roff(VersionLine(program)) + "\" \"" +
         (ja ? "ユーザーコマンド" : "User Commands") + "\"\n";
  // Japanese has no blanks to stretch a justified line at.
  if (ja) out += ".ad l\n";
  out += Heading("NAME", ja) + Roff(info.name) + " \\- " + Roff(ja ? info.summaryJa : info.summaryEn) + "\n";
  out += Heading("SYNOPSIS", ja);
  const auto& usage = ja ? info.usageJa : info.usageEn;
  for (size_t k = 0; k < usage.size(); ++k)
    out += std::string(k ? ".br\n" : "") + ".B " + Roff(info.name) + "\n" + RoffWords(usage[k]) + "\n";
  out += Heading("DESCRIPTION", ja) + Roff(ja ? info.aboutJa : info.aboutEn) + "\n";
  const char* notes = ja ? info.notesJa : info.notesEn;
  if (*notes) out += ".PP\n" + Roff(notes) + "\n";
  if (std::string more = sectionText("DESCRIPTION"); !more.empty()) out += ".PP\n" + more;
  out += Heading("OPTIONS", ja);
  for (const OptionRow& row : OptionRows()) {
    if (!Shown(row, program)) continue;
    std::string tag = "\\fB" + Roff(row.flag) + "\\fR";
    if (row.arg == Arg::Attached) tag += "[=\\fI" + Roff(row.argName) + "\\fR]";
    else if (*row.argName) tag += " " + RoffWords(row.argName);
    out += ".TP\n" + tag + "\n" + Roff(OptionText(row, ja, true)) + "\n";
  }
  out += Heading("EXIT STATUS", ja);
  for (const ExitRow& e : ExitRows())
    if (e.programs & unsigned(program)) out += ".TP\n.B " + std::to_string(int(e.status)) + "\n" + Roff(ja ? e.ja : e.en) + "\n";
  for (const Section& s : sections)
    if (s.name != "DESCRIPTION" && s.name != "SEE ALSO") out += Heading(s.name, ja) + s.text;
  if (std::string see = sectionText("SEE ALSO"); !see.empty()) out += Heading("SEE ALSO", ja) + see;
  return out;
}

std::string MarkdownOptions() {
  std::string out = "| オプション / option | 説明 | what it does |\n|---|---|---|\n";
  for (const OptionRow& row : OptionRows()) {
    if (!Shown(row, Program::Qlumen)) continue;
    out += "| `" + Label(row) + "` | " + Cell(OptionText(row, true, true)) + " | " + Cell(OptionText(row, false, true)) +
           " |\n";
  }
  return out;
}

std::string MarkdownExitStatuses() {
  std::string out = "| 終了コード / status | 意味 | meaning |\n|---|---|---|\n";
  for (const ExitRow& e : ExitRows())
    if (e.programs & unsigned(Program::Qlumen))
      out += "| " + std::to_string(int(e.status)) + " | " + Cell(e.ja) + " | " + Cell(e.en) + " |\n";
  return out;
}

bool ReplaceBetweenMarkers(std::string& text, std::string_view name, std::string_view content) {
  const std::string begin = "<!-- " + std::string(name) + ":begin -->\n";
  const std::string end = "<!-- " + std::string(name) + ":end -->";
  size_t b = text.find(begin);
  if (b == std::string::npos) return false;
  b += begin.size();
  size_t e = text.find(end, b);
  if (e == std::string::npos) return false;
  text.replace(b, e - b, std::string(content));
  return true;
}

std::string LauncherHeader() {
  std::string out =
      "/* Made from the options table (src/app/options.cpp) by options_doc; do not edit.\n"
      " * The options after which qlumen needs no window: the launcher starts\n"
      " * qlumen-headless for a command line that holds one. */\n"
      "static const char* const kWindowlessOptions[] = {";
  for (const OptionRow& row : OptionRows())
    if (row.windowless && (row.programs & unsigned(Program::Qlumen))) out += std::string("\"") + row.flag + "\", ";
  out += "0};\n";
  return out;
}

}  // namespace qlumen
