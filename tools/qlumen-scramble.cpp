// qlumen-scramble IN OUT      writes IN as a scrambled script (.qsx)
// qlumen-scramble --unscramble IN OUT   writes the plain text back
// The --help text is also the source of the qlumen-scramble(1) man page.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "app/version.h"
#include "core/scramble.hpp"
#include "core/locale.hpp"

namespace {

// Turns a plain script into a scrambled one or back, depending on the argument count and the first
// argument. main answers --help and --version first. It then takes IN and OUT from positions 1 and
// 2, or from 2 and 3 after --unscramble. It reads IN whole, passes it to Scramble or Unscramble,
// and writes the result to OUT. Messages follow MessagesInJapanese, and failures exit with 1 while
// a wrong command line exits with 64.
const char kUsage[] =
    "Usage: qlumen-scramble IN OUT\n"
    "  or:  qlumen-scramble --unscramble IN OUT\n"
    "Writes the plain Q-Lumen script IN as the scrambled script OUT (.qsx): the\n"
    "header \"QLumen\", a mask byte and a spare byte, then every byte of IN\n"
    "XORed with a mask chosen at random. qlumen runs either form.\n"
    "\n"
    "Options:\n"
    "  --unscramble        write the plain text of the scrambled script IN to OUT\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 on success; 1 when IN cannot be read, is not a scrambled\n"
    "script (--unscramble) or OUT cannot be written; 64 on a wrong command line.\n";

// The same in Japanese, shown when the locale is Japanese (core/locale.hpp).
const char kUsageJa[] =
    "使い方: qlumen-scramble IN OUT\n"
    "   または: qlumen-scramble --unscramble IN OUT\n"
    "平文の Q-Lumen スクリプト IN を、スクランブルしたスクリプト OUT（.qsx）として\n"
    "書きます: ヘッダー \"QLumen\"、マスクのバイトと予備のバイト、そして IN の各バイトを\n"
    "乱数で選んだマスクと XOR したもの。qlumen はどちらの形式も実行します。\n"
    "\n"
    "オプション:\n"
    "  --unscramble        スクランブルしたスクリプト IN の平文を OUT に書きます\n"
    "  --help              このヘルプを表示します\n"
    "  --version           バージョンを表示します\n"
    "\n"
    "終了コード: 成功で 0、IN を読めない・スクランブルしたスクリプトでない\n"
    "（--unscramble）・OUT に書けないとき 1、コマンドラインの誤りで 64。\n";

// Binary mode keeps every byte of a scrambled file as it is; an empty file still succeeds with
// empty out.
bool ReadAll(const char* path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// Success is the stream state after the write, so a file that cannot be opened returns false.
bool WriteAll(const char* path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), std::streamsize(data.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ja = qlumen::MessagesInJapanese();
  // Help counts only as the sole argument; "--help" alongside other arguments falls through to the
  // usage error.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(ja ? kUsageJa : kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("qlumen-scramble %s\n", QLUMEN_VERSION);
    return 0;
  }
  // --unscramble counts only as the first of exactly three arguments; "qlumen-scramble a
  // --unscramble" has argc 3 and scrambles a into a file named --unscramble.
  bool unscramble = argc == 4 && std::strcmp(argv[1], "--unscramble") == 0;
  if (argc != 3 && !unscramble) {
    std::fputs(ja ? kUsageJa : kUsage, stderr);
    return 64;
  }
  const char* in = argv[unscramble ? 2 : 1];
  const char* out = argv[unscramble ? 3 : 2];
  std::string data;
  if (!ReadAll(in, data)) {
    std::fprintf(stderr, ja ? "qlumen-scramble: %s を読めません\n" : "qlumen-scramble: cannot read %s\n", in);
    return 1;
  }
  std::string result;
  if (unscramble) {
    std::optional<std::string> plain = qlumen::Unscramble(data);
    // Unscramble gives no value for input it rejects, and OUT is then not written.
    if (!plain) {
      std::fprintf(stderr,
                   ja ? "qlumen-scramble: %s はスクランブルしたスクリプトではありません\n"
                      : "qlumen-scramble: %s is not a scrambled script\n",
                   in);
      return 1;
    }
    result = std::move(*plain);
  } else {
    // OR with 1 makes the mask odd even after truncation to eight bits; the spare byte is the low
    // eight bits of a second draw.
    std::random_device rd;
    // The mask is never 0: the text must not stay readable.
    result = qlumen::Scramble(data, uint8_t(rd() | 1), uint8_t(rd() & 0xFF));
  }
  // OUT may name the same path as IN, because IN was already read in full.
  if (!WriteAll(out, result)) {
    std::fprintf(stderr, ja ? "qlumen-scramble: %s に書けません\n" : "qlumen-scramble: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
