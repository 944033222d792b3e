// What the options table is shown as: --help and --version, the manual
// pages, the tables of docs/usage.md and the launcher's list of the options
// that need no window. Each is made from app/options.hpp, never written by
// hand.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"

namespace qlumen {

// The help of `program` as --help prints it, in Japanese or English,
// wrapped to 80 columns (a full-width character takes two).
std::string HelpText(Program program, bool ja);
// "qlumen 1.0.0", as --version prints it.
std::string VersionLine(Program program);

// A manual page in roff: NAME, SYNOPSIS, DESCRIPTION, OPTIONS and EXIT
// STATUS from the table, with the sections of `extra` placed among them.
// `extra` holds sections, each a line "[NAME OF SECTION]" followed by roff
// text: DESCRIPTION is added to the table's description, SEE ALSO comes
// last, any other follows EXIT STATUS in its order. A Japanese page has its
// headings in Japanese and is set ragged right. `date` is shown in the page's
// footer ("December 2026").
std::string ManPage(Program program, bool ja, std::string_view extra, const std::string& date);

// qlumen's options as a Markdown table, Japanese and English side by side.
std::string MarkdownOptions();
// qlumen's exit statuses as a Markdown table.
std::string MarkdownExitStatuses();
// Replaces what lies between the lines "<!-- NAME:begin -->" and
// "<!-- NAME:end -->" of a Markdown text; false when they are missing.
bool ReplaceBetweenMarkers(std::string& text, std::string_view name, std::string_view content);

// The C header the launcher includes: the options after which qlumen needs
// no window, so that the launcher starts qlumen-headless for them.
std::string LauncherHeader();

// Wraps a paragraph to `width` columns: lines break at blanks, and between
// Japanese characters where Japanese allows it (never before "、", "。" or
// a closing bracket, never after an opening one).
std::vector<std::string> WrapText(std::string_view text, int width);

}  // namespace qlumen
