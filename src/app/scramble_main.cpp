// qlumen-scramble IN OUT: writes the plain script IN as the scrambled
// script OUT (.qsx); with --unscramble, the plain text of a scrambled IN.
// The format is core/scramble's; the options are the options table's.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "app/options_text.hpp"
#include "core/locale.hpp"
#include "core/scramble.hpp"

namespace {

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

bool WriteAll(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), std::streamsize(data.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qlumen;
  const bool ja = MessagesInJapanese();
  std::optional<CommandLine> line = ParseCommandLine(Program::Scramble, argc, argv);
  if (!line) return int(ExitStatus::Usage);
  if (line->action == CommandLine::Action::Help) {
    std::fputs(HelpText(Program::Scramble, ja).c_str(), stdout);
    return int(ExitStatus::Ok);
  }
  if (line->action == CommandLine::Action::Version) {
    std::puts(VersionLine(Program::Scramble).c_str());
    return int(ExitStatus::Ok);
  }
  const std::string& in = line->operands[0];
  const std::string& out = line->operands[1];
  std::string data;
  if (!ReadAll(in, data)) {
    std::fprintf(stderr, ja ? "qlumen-scramble: %s を読めません\n" : "qlumen-scramble: cannot read %s\n", in.c_str());
    return int(ExitStatus::Error);
  }
  std::string result;
  if (line->unscramble) {
    std::optional<std::string> plain = Unscramble(data);
    if (!plain) {
      std::fprintf(stderr,
                   ja ? "qlumen-scramble: %s はスクランブルしたスクリプトではありません\n"
                      : "qlumen-scramble: %s is not a scrambled script\n",
                   in.c_str());
      return int(ExitStatus::Error);
    }
    result = std::move(*plain);
  } else {
    std::random_device rd;
    // The mask is never 0: the text must not stay readable.
    result = Scramble(data, uint8_t(rd() | 1), uint8_t(rd() & 0xFF));
  }
  if (!WriteAll(out, result)) {
    std::fprintf(stderr, ja ? "qlumen-scramble: %s に書けません\n" : "qlumen-scramble: cannot write %s\n", out.c_str());
    return int(ExitStatus::Error);
  }
  return int(ExitStatus::Ok);
}
