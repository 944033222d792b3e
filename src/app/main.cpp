// The qlumen program: reads the command line, picks a platform, runs the
// start-up routine, and writes the variable dump and screenshot at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/check.hpp"
#include "analysis/convert.hpp"
#include "app/command_help.hpp"
#include "app/run_watch.hpp"
#include "app/version.h"
#include "commands/machine.hpp"
#include "core/failure.hpp"
#include "core/game_files.hpp"
#include "core/locale.hpp"
#include "core/paths.hpp"
#include "graphics/picture_io.hpp"
#include "platform/headless/headless.hpp"
#include "platform/metafile_loader.hpp"
#include "platform/replay.hpp"
#ifdef QLUMEN_HAVE_DESKTOP
#include "platform/desktop/desktop.hpp"
#endif

using namespace qlumen;

namespace {

// Also the source of the qlumen(1) man page, which help2man builds from it
// (the English page under the C locale, the Japanese one from kUsageJa).
const char kUsage[] =
    "Usage: qlumen [options] [SCRIPT]\n"
    "Runs a Q-Lumen script (.qsf or .txt plain, .qsx scrambled). Without SCRIPT the\n"
    "program runs autorun.qsx beside itself, or asks for a script.\n"
    "\n"
    "Options:\n"
    "  --headless          no window, sound or dialogs; boxes go to standard error,\n"
    "                      time is virtual and moves only while the script waits\n"
    "  --dump-vars FILE    when the run ends, write every variable to FILE (- for\n"
    "                      standard output), one name=value per line\n"
    "  --screenshot FILE   when the run ends, write page 0 to FILE as PNG\n"
    "  --answers FILE      headless: answers for boxes and dialogs, one per line:\n"
    "                      ok, yes, no, text T, cancel, path P\n"
    "  --events FILE       headless: timed input, one per line: T keydown VK,\n"
    "                      T keyup VK, T mouse X Y (T in ms from the start)\n"
    "  --music-length MS   headless: how long every music piece plays (default 3000)\n"
    "  --sound-log FILE    headless: log each music step and effect with its time\n"
    "                      (- for standard output)\n"
    "  --seed N            seed the random numbers so a run can be repeated\n"
    "  --no-hotkeys        desktop: pass Alt+1..4, Alt+Enter, F11 and F12 to the script\n"
    "  --soundfont FILE    desktop: the SoundFont used for MIDI music\n"
    "  --record FILE       write every input that can differ between runs to FILE:\n"
    "                      the seed, events at each yield, key presses, clock\n"
    "                      readings and every box or dialog answer\n"
    "  --replay FILE       run headless with the inputs of a --record FILE; stops\n"
    "                      at the first place where the run goes another way\n"
    "  --check SCRIPT...   report problems in the scripts without running them, as\n"
    "                      file:line:column: error|warning: text; exit status 1\n"
    "                      when one is an error\n"
    "  --convert IN [OUT]  write a script saved as UTF-8 (LF or CR LF) as Shift-JIS\n"
    "                      with CR LF: to OUT (- for standard output), else to IN\n"
    "                      with .qsf for its extension; a .qsf IN is replaced and\n"
    "                      kept as IN.bak. Exit status 1, writing nothing, when a\n"
    "                      character has no Shift-JIS form (FILE:LINE:COL: error)\n"
    "  --trace[=FILE]      write each statement as it runs (file:line: statement,\n"
    "                      a command with every argument it takes) and each value\n"
    "                      it stores, the same value again included, to FILE or\n"
    "                      standard error\n"
    "  --timeout MS        end the run after MS milliseconds of real time\n"
    "  --max-statements N  end the run before its statement N+1\n"
    "  --memory-limit SIZE\n"
    "                      end the run with failure 7 when the script's texts,\n"
    "                      arrays and pages need more than SIZE: 512M, 2G or a\n"
    "                      number of MiB (default 1G)\n"
    "  --help-command WORD\n"
    "                      one command's entry of the reference, such as /print;\n"
    "                      alone, every command. In Japanese when LANGUAGE, or\n"
    "                      else the first set of LC_ALL, LC_MESSAGES and LANG,\n"
    "                      names ja (LANGUAGE is ignored under the C locale)\n"
    "  --keep-cwd          keep the caller's current folder (by default the run's\n"
    "                      current folder is the game's folder, the script's own)\n"
    "  --allow-dir DIR     let the game read and write beneath DIR too (repeatable)\n"
    "  --unconfined        let the game read and write any file the user can\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "A game reads files beneath its own folder and the program's folder, writes\n"
    "beneath its own folder (or, when that is read-only, beneath\n"
    "$XDG_DATA_HOME/qlumen/), and uses any file the player chose in its file\n"
    "dialogs; links, FIFOs and devices are never opened. A save replaces the old\n"
    "file only once it is complete.\n"
    "\n"
    "Exit status: 0 at the script's end, after /exit or a cancelled dialog; 1 after\n"
    "a script error; 2 after a run-time failure; 3 after a bad scrambled header;\n"
    "64 for a wrong command line; 65 when a replay goes another way than its\n"
    "recording; 66 when the script named (or the recording) does not exist;\n"
    "124 after --timeout or --max-statements; 130 after SIGINT, 143 after SIGTERM.\n"
    "--dump-vars and --screenshot are written however the run ends.\n";

// The same in Japanese, shown when the locale is Japanese (core/locale.hpp).
const char kUsageJa[] =
    "使い方: qlumen [オプション] [スクリプト]\n"
    "Q-Lumen のスクリプト（.qsf と .txt は平文、.qsx はスクランブル）を実行します。\n"
    "スクリプトを指定しないときは、プログラムと同じフォルダの autorun.qsx を実行す\n"
    "るか、実行するスクリプトを尋ねます。\n"
    "\n"
    "オプション:\n"
    "  --headless          ウィンドウ・音・ダイアログなしで実行します。メッセージ\n"
    "                      ボックスは標準エラーに出し、時間は仮想で、スクリプトが\n"
    "                      待つ間だけ進みます\n"
    "  --dump-vars FILE    実行の終わりに、すべての変数を FILE（- なら標準出力）に\n"
    "                      1 行に 1 つ、名前=値 の形で書きます\n"
    "  --screenshot FILE   実行の終わりに、ページ 0 を PNG で FILE に書きます\n"
    "  --answers FILE      headless: メッセージボックスとダイアログへの答え。1 行に 1 つ:\n"
    "                      ok, yes, no, text T, cancel, path P\n"
    "  --events FILE       headless: 時刻つきの入力。1 行に 1 つ: T keydown VK,\n"
    "                      T keyup VK, T mouse X Y（T は開始からのミリ秒）\n"
    "  --music-length MS   headless: 曲を演奏する長さ（既定 3000）\n"
    "  --sound-log FILE    headless: 曲の各段階と効果音を時刻とともに記録します\n"
    "                      （- なら標準出力）\n"
    "  --seed N            乱数の種を決め、同じ実行を繰り返せるようにします\n"
    "  --no-hotkeys        desktop: Alt+1..4、Alt+Enter、F11、F12 をスクリプトに渡します\n"
    "  --soundfont FILE    desktop: MIDI の曲に使う SoundFont\n"
    "  --record FILE       実行ごとに変わりうる入力をすべて FILE に書きます:\n"
    "                      乱数の種、待つたびの入力、キー、時計の読み、\n"
    "                      メッセージボックスとダイアログへのすべての答え\n"
    "  --replay FILE       --record の FILE の入力で headless 実行します。記録と\n"
    "                      違う道筋になった最初の場所で止まります\n"
    "  --check SCRIPT...   スクリプトを実行せずに問題を報告します。形式は\n"
    "                      file:line:column: error|warning: 説明。エラーが\n"
    "                      1 つでもあれば終了コード 1\n"
    "  --convert IN [OUT]  UTF-8（LF または CR LF）で保存したスクリプトを、\n"
    "                      Shift-JIS、CR LF で OUT（- なら標準出力）に、なければ\n"
    "                      拡張子を .qsf にした IN に書きます。.qsf の IN は置き換え、\n"
    "                      元を IN.bak に残します。Shift-JIS にない文字があれば\n"
    "                      何も書かずに終了コード 1（FILE:LINE:COL: error）\n"
    "  --trace[=FILE]      実行する文（file:line: 文）と代入した値を FILE または\n"
    "                      標準エラーに書きます\n"
    "  --timeout MS        実時間で MS ミリ秒たったら実行を終えます\n"
    "  --max-statements N  N+1 番目の文の前で実行を終えます\n"
    "  --memory-limit SIZE\n"
    "                      スクリプトの文字列・配列・ページが SIZE を超えたら\n"
    "                      実行時エラー 7 で終えます: 512M、2G、または MiB の数\n"
    "                      （既定 1G）\n"
    "  --help-command WORD\n"
    "                      命令 1 つの説明（/print など）を表示します。WORD が\n"
    "                      なければすべての命令。LANGUAGE、なければ LC_ALL、\n"
    "                      LC_MESSAGES、LANG のうち最初に設定されたものが ja を\n"
    "                      指すときは日本語（C ロケールでは LANGUAGE を見ません）\n"
    "  --keep-cwd          呼び出し元のカレントフォルダのまま実行します（既定では\n"
    "                      ゲームのフォルダ、つまりスクリプトのフォルダ）\n"
    "  --allow-dir DIR     DIR の下の読み書きもゲームに許します（繰り返し可）\n"
    "  --unconfined        ユーザーが扱えるどのファイルの読み書きもゲームに許します\n"
    "  --help              このヘルプを表示します\n"
    "  --version           バージョンを表示します\n"
    "\n"
    "ゲームが読むのは自分のフォルダとプログラムのフォルダの下のファイル、書くのは\n"
    "自分のフォルダ（読み取り専用なら $XDG_DATA_HOME/qlumen/）の下のファイルと、\n"
    "プレイヤーがファイルダイアログで選んだファイルです。リンク、FIFO、デバイスは\n"
    "開きません。保存は、新しいファイルが書き終わってから古いものを置き換えます。\n"
    "\n"
    "終了コード: スクリプトの終わり、/exit、ダイアログの取り消しで 0、スクリプトの\n"
    "エラーで 1、実行時エラーで 2、スクランブルのヘッダーの誤りで 3、コマンドライン\n"
    "の誤りで 64、再生が記録と違う道筋になったとき 65、指定したスクリプト（または\n"
    "記録）がないとき 66、--timeout と --max-statements で 124、SIGINT で 130、\n"
    "SIGTERM で 143。--dump-vars と --screenshot は、実行がどう終わっても書きます。\n";

// Our messages follow the locale; they are chosen once, before the run.
const bool kJa = MessagesInJapanese();
const char* Usage() { return kJa ? kUsageJa : kUsage; }
// One message in the locale's language.
const char* Say(const char* ja, const char* en) { return kJa ? ja : en; }

void DumpVariables(Machine& m, const std::string& path) {
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), path.c_str());
    return;
  }
  const std::string dump = VariableDump(m);
  std::fwrite(dump.data(), 1, dump.size(), f);
  if (f != stdout) std::fclose(f);
  else std::fflush(stdout);
}

// A size for --memory-limit: a whole number of MiB, or a whole number
// followed by K, M or G (KiB, MiB, GiB; either letter case, "B" or "iB" may
// follow), from 1 MiB to 1 TiB.
bool MemorySize(const std::string& v, int64_t& bytes) {
  constexpr uint64_t kLeast = uint64_t(1) << 20, kMost = uint64_t(1) << 40;
  size_t i = 0;
  uint64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + uint64_t(v[i] - '0');
    if (n > kMost) return false;
  }
  if (i == 0) return false;
  std::string unit;
  for (char c : v.substr(i)) unit += char(std::tolower(static_cast<unsigned char>(c)));
  uint64_t scale;
  if (unit.empty() || unit == "m" || unit == "mb" || unit == "mib") scale = uint64_t(1) << 20;
  else if (unit == "k" || unit == "kb" || unit == "kib") scale = uint64_t(1) << 10;
  else if (unit == "g" || unit == "gb" || unit == "gib") scale = uint64_t(1) << 30;
  else return false;
  if (n > kMost / scale || n * scale < kLeast) return false;
  bytes = int64_t(n * scale);
  return true;
}

// --check: the findings of every script named, and 1 when one is an error.
int CheckScripts(int count, char** names) {
  if (count == 0) {
    std::fprintf(stderr, Say("qlumen: --check にはスクリプトが少なくとも 1 つ必要です\n",
                             "qlumen: --check needs at least one script\n"));
    return 64;
  }
  std::vector<std::string> paths(names, names + count);
  bool error = false;
  for (const analysis::Analysis& a : analysis::AnalyseFiles(paths)) {
    std::fputs(analysis::FormatFindings(a, kJa).c_str(), stdout);
    error = error || a.HasError();
  }
  return error ? 1 : 0;
}

// --render-picture FILE OUT (not in the help: qlumen-export runs it): what
// /pload makes of FILE when its content is a metafile, for an export to ship
// beside the game. Standard output gets one line:
//   "picture W H"  the picture, written to OUT as PNG, pixel for pixel what
//                  /pload draws from that file;
//   "failure N"    the run-time failure /pload reports for the file;
//   "other"        not a metafile (nor a file /pload reads past its size
//                  limit): no other reader needs a rendering.
// The file is read and decoded as /pload does, through the same readers;
// the result depends on nothing but its bytes (and the fonts installed for
// the text of metafiles). Exit status 0 for any of the three, 64 for a wrong
// command line, 69 when the metafile readers cannot be loaded, 73 when OUT
// cannot be written.
int RenderPicture(int count, char** args) {
  if (count != 2) {
    std::fprintf(stderr, "qlumen: --render-picture FILE OUT.png\n");
    return 64;
  }
  const std::string path = args[0], out = args[1];
  RegisterMetafileModule();
  if (!MetafileModuleReady()) return 69;
  std::string bytes;
  int failure = 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    failure = OpenFailure(errno, path, FileUse::Load);
  } else {
    const int err = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? EISDIR : ReadWhole(fd, kMaxPictureFileBytes, bytes);
    close(fd);
    // /pload refuses a file past the size limit before it looks at its content.
    if (err == EFBIG) {
      std::puts("other");
      return 0;
    }
    if (err != 0) failure = Failure::BadPathName;
  }
  if (failure == 0) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!IsMetafile(data, bytes.size())) {
      std::puts("other");
      return 0;
    }
    try {
      const Image image = DecodePicture(data, bytes.size());
      if (!SavePngFile(image, out)) {
        std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), out.c_str());
        return 73;
      }
      std::printf("picture %d %d\n", image.width, image.height);
      return 0;
    } catch (const RunTimeFailureEx& e) {
      failure = e.number;
    }
  }
  std::printf("failure %d\n", failure);
  return 0;
}

// Exit status of a run whose script (or recording) does not exist.
constexpr int kExitNoInput = 66;

// The script named on the command line: one that does not exist ends the
// run (the desktop says so in a box first, see main). A plain script saved
// in another form than Shift-JIS with CR LF gets its warnings once; it runs
// all the same.
bool ScriptReady(const std::string& name, const std::string& scriptReal) {
  // Matched as scripts' paths are, letter case ignored where the exact name
  // does not exist (the run's own name codes do not exist yet).
  std::string real = scriptReal;
  try {
    NameCodes scratch;
    real = MapPath(FromUtf8(scriptReal, &scratch), &scratch);
  } catch (const NameCodesFull&) {
  }
  std::error_code ec;
  auto kind = std::filesystem::status(real, ec).type();
  if (kind == std::filesystem::file_type::not_found) {
    std::fprintf(stderr, "qlumen: \"%s\"というファイルは存在しません。 / %s: no such script\n", name.c_str(),
                 name.c_str());
    return false;
  }
  // Anything but a regular file is left to the loader, which refuses it.
  if (kind != std::filesystem::file_type::regular) return true;
  std::FILE* f = std::fopen(real.c_str(), "rb");
  if (!f) return true;
  std::string bytes;
  char buf[65536];
  size_t n;
  while (bytes.size() < (size_t(64) << 20) && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".qsx") return true;
  for (const analysis::Finding& w : analysis::FileFormFindings(bytes))
    std::fprintf(stderr, "%s:%d:%d: warning: %s\n", Printable(name).c_str(), w.range.start.line,
                 w.range.start.column, w.In(kJa).c_str());
  return true;
}

#ifdef QLUMEN_HAVE_DESKTOP
// Where the start-up open dialog begins when no script is named: the demo's
// folder of an installed tree, otherwise the user's home. The program's own
// folder (/usr/bin for an installed program) holds no games.
std::string ChooserFolder(const std::string& programFolder) {
  std::error_code ec;
#ifdef QLUMEN_BIN_TO_DEMO
  std::filesystem::path demo = std::filesystem::path(programFolder) / QLUMEN_BIN_TO_DEMO;
  if (std::filesystem::is_regular_file(demo / "demo.qsf", ec)) return demo.lexically_normal().string();
#endif
  const char* home = std::getenv("HOME");
  if (home && *home && std::filesystem::is_directory(home, ec)) return home;
  return programFolder;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Started by the launcher, the program's folder is the launcher's. Read
  // before any library starts a thread; not passed on to anything we start.
  std::string programFolder = ExecutableFolder();
  if (const char* launcher = std::getenv("QLUMEN_PROGRAM_FOLDER")) {
    if (*launcher) programFolder = launcher;
    unsetenv("QLUMEN_PROGRAM_FOLDER");
  }
  RunOptions run;
  HeadlessOptions headless;
  WatchOptions watch;
  std::string script, soundfont, record, replay;
  [[maybe_unused]] bool noHotkeys = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, Say("qlumen: %s には値が必要です\n", "qlumen: %s needs a value\n"), name);
        std::exit(64);
      }
      return argv[++i];
    };
    // A whole number from 0 to `max`, written in decimal digits only.
    auto number = [&](const char* name, uint64_t max) -> uint64_t {
      std::string v = value(name);
      char* end = nullptr;
      errno = 0;
      unsigned long long n = v.empty() || v[0] < '0' || v[0] > '9' ? 0 : std::strtoull(v.c_str(), &end, 10);
      if (!end || *end || errno || n > max) {
        std::fprintf(stderr,
                     Say("qlumen: %s には 0 から %llu までの整数が必要です（「%s」は使えません）\n",
                         "qlumen: %s needs a whole number from 0 to %llu, not \"%s\"\n"),
                     name, static_cast<unsigned long long>(max), Printable(v).c_str());
        std::exit(64);
      }
      return n;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(Usage(), stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("qlumen %s\n", QLUMEN_VERSION);
      return 0;
    } else if (a == "--check") {
      return CheckScripts(argc - i - 1, argv + i + 1);
    } else if (a == "--render-picture") {
      return RenderPicture(argc - i - 1, argv + i + 1);
    } else if (a == "--convert") {
      return analysis::ConvertCommand(std::vector<std::string>(argv + i + 1, argv + argc));
    } else if (a == "--help-command") {
      return PrintCommandHelp(i + 1 < argc ? argv[i + 1] : "");
    } else if (a == "--headless") {
      run.headless = true;
    } else if (a == "--dump-vars") {
      run.dumpVarsPath = value("--dump-vars");
    } else if (a == "--screenshot") {
      run.screenshotPath = value("--screenshot");
    } else if (a == "--answers") {
      headless.answersPath = value("--answers");
    } else if (a == "--events") {
      headless.eventsPath = value("--events");
    } else if (a == "--sound-log") {
      headless.soundLogPath = value("--sound-log");
    } else if (a == "--music-length") {
      headless.musicLengthMs = uint32_t(number("--music-length", UINT32_MAX));
    } else if (a == "--seed") {
      run.seedGiven = true;
      run.seed = uint32_t(number("--seed", UINT32_MAX));
    } else if (a == "--trace" || a.rfind("--trace=", 0) == 0) {
      watch.trace = true;
      watch.tracePath = a.size() > 8 ? a.substr(8) : "";
    } else if (a == "--timeout") {
      watch.timeoutMs = int64_t(number("--timeout", INT32_MAX));
    } else if (a == "--max-statements") {
      watch.maxStatements = int64_t(number("--max-statements", INT64_MAX));
    } else if (a == "--memory-limit") {
      std::string v = value("--memory-limit");
      if (!MemorySize(v, run.memoryLimit)) {
        std::fprintf(stderr,
                     Say("qlumen: --memory-limit には 1M から 1024G までの大きさ（512M、2G など）が必要です（「%s」は使えません）\n",
                         "qlumen: --memory-limit needs a size from 1M to 1024G, such as 512M or 2G, not \"%s\"\n"),
                     Printable(v).c_str());
        return 64;
      }
    } else if (a == "--no-hotkeys") {
      noHotkeys = true;
    } else if (a == "--soundfont") {
      soundfont = value("--soundfont");
    } else if (a == "--record") {
      record = value("--record");
    } else if (a == "--replay") {
      replay = value("--replay");
      run.headless = true;
    } else if (a == "--keep-cwd") {
      run.keepCwd = true;
    } else if (a == "--allow-dir") {
      std::string dir = value("--allow-dir");
      std::error_code ec;
      if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "qlumen: --allow-dir %s: フォルダがありません / no such folder\n", dir.c_str());
        return 64;
      }
      run.allowDirs.push_back(std::filesystem::absolute(dir, ec).string());
    } else if (a == "--unconfined") {
      run.unconfined = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::fprintf(stderr, Say("qlumen: %s というオプションはありません\n%s", "qlumen: unknown option %s\n%s"),
                   Printable(a).c_str(), Usage());
      return 64;
    } else if (script.empty()) {
      script = a;
    } else {
      std::fprintf(stderr, Say("qlumen: 実行できるスクリプトは 1 つだけです\n", "qlumen: only one script can be run\n"));
      return 64;
    }
  }

  // The run's current folder becomes the game's: every path given here is
  // taken from the caller's folder first. The script's own links are
  // resolved, so its real folder is the game's.
  auto absolute = [](std::string& path) {
    std::error_code ec;
    if (path.empty() || path == "-") return;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (!ec) path = abs.lexically_normal().string();
  };
  absolute(run.dumpVarsPath);
  absolute(run.screenshotPath);
  // The events and answers are read whole before the run starts, from the
  // caller's folder, and named in messages as the caller wrote them.
  absolute(headless.soundLogPath);
  absolute(record);
  absolute(soundfont);
  std::string scriptReal;
  if (!script.empty()) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(script, ec);
    if (ec) real = std::filesystem::absolute(script, ec).lexically_normal();
    scriptReal = ec ? script : real.string();
  }

  const bool scriptMissing = !script.empty() && !ScriptReady(script, scriptReal);
  if (scriptMissing && run.headless) return kExitNoInput;

  // Metafiles are read by the native program's module, whichever platform runs.
  RegisterMetafileModule();
  std::unique_ptr<Platform> platform;
  if (run.headless) {
    try {
      platform = std::make_unique<HeadlessPlatform>(headless);
    } catch (const HeadlessInputError& e) {
      std::fprintf(stderr, "%s\n", e.message.c_str());
      return e.status;
    }
  } else {
#ifdef QLUMEN_HAVE_DESKTOP
    DesktopOptions d;
    d.noHotkeys = noHotkeys;
    d.soundfont = soundfont;
    d.scriptFolder = scriptReal.empty() ? std::string(".") : scriptReal.substr(0, scriptReal.rfind('/') + 1);
    try {
      platform = MakeDesktopPlatform(d);
    } catch (const std::exception& e) {
      std::fprintf(stderr,
                   Say("qlumen: ウィンドウを開けません（%s）。ウィンドウなしで実行するには --headless を使ってください\n",
                       "qlumen: cannot open a window (%s); use --headless to run without one\n"),
                   e.what());
      return scriptMissing ? kExitNoInput : 69;
    }
    if (script.empty()) run.chooserFolder = ChooserFolder(programFolder);
#else
    if (scriptMissing) return kExitNoInput;
    std::fprintf(stderr, Say("qlumen: デスクトップなしでビルドされています。--headless で実行します\n",
                             "qlumen: built without the desktop platform; using --headless\n"));
    run.headless = true;
    try {
      platform = std::make_unique<HeadlessPlatform>(headless);
    } catch (const HeadlessInputError& e) {
      std::fprintf(stderr, "%s\n", e.message.c_str());
      return e.status;
    }
#endif
  }

  // Exact replays: the platform is wrapped by one that records its inputs
  // or by one that gives them back.
  Machine* running = nullptr;
  LineSource line = [&running] { return running ? int(running->in.ErrorLine()) : 0; };
  std::unique_ptr<Platform> inner;
  if (!replay.empty()) {
    auto r = std::make_unique<ReplayPlatform>(std::move(platform), replay, line);
    if (!r->Error().empty()) {
      std::fprintf(stderr, "qlumen: %s\n", r->Error().c_str());
      return kExitNoInput;
    }
    if (r->HasSeed()) run.seedGiven = true, run.seed = r->Seed();
    platform = std::move(r);
  } else if (!record.empty()) {
    if (!run.seedGiven)
      run.seedGiven = true, run.seed = uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
    inner = std::move(platform);
    auto r = std::make_unique<RecordingPlatform>(*inner, record, run.seed, line);
    if (!r->Ok()) {
      std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), record.c_str());
      return 73;
    }
    platform = std::move(r);
  }

  int status;
  auto machine = std::make_unique<Machine>(*platform, run);
  running = machine.get();
  InstallEndSignals();
  // The folders' names as scripts see them; characters CP932 lacks are
  // carried by the run's name codes.
  Text scriptPath;
  try {
    machine->in.programFolder = ScriptName(programFolder.empty() ? "./" : programFolder, machine->in.names);
    if (!scriptReal.empty()) scriptPath = ScriptName(scriptReal, machine->in.names);
  } catch (const ScriptErrorEx& e) {
    std::fprintf(stderr, "qlumen: %s\n", e.message.c_str());
    return 66;
  }
  {
    CatchStopSignals();
    RunWatch watching(*machine, watch);
    if (scriptMissing) {
      // Started from a file manager or a menu, standard error is seen by no
      // one: the box says it too.
      status = machine->EndWithBox("\"" + ToUtf8(scriptPath, &machine->in.names) + "\"というファイルは存在しません。", "エラー",
                                   Icon::Warning, kExitNoInput);
    } else {
      status = machine->Run(scriptPath);
      watching.Finish();
    }
  }
  // A run that never began (its script missing) has nothing to show.
  if (!scriptMissing && !run.dumpVarsPath.empty()) DumpVariables(*machine, run.dumpVarsPath);
  if (!scriptMissing && !run.screenshotPath.empty() && !SavePngFile(machine->pages[0].image, run.screenshotPath))
    std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), run.screenshotPath.c_str());
  running = nullptr;
  machine.reset();
  platform.reset();
  inner.reset();
  return status;
}
