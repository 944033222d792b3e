// The options table of every program, what each program's help says besides
// its options, the exit statuses explained, and the parser made from them.
#include "app/options.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "core/locale.hpp"
#include "core/text.hpp"

namespace qlumen {

namespace {

using A = CommandLine::Action;
using C = CommandLine;
// The programs field of a row or exit is a mask of Program bits. A row is offered to a program
// only when the mask holds that program's bit, as ParseCommandLine tests.
constexpr unsigned kQlumen = unsigned(Program::Qlumen);
// The mask for --help, -h and --version covers every program except the browser's engine
// (Program::Web), so the engine refuses these as unknown options.
constexpr unsigned kTools = Program::Qlumen | Program::Scramble | Program::Lsp;

// In --help order. A row's field is the member of CommandLine it sets.
const OptionRow kRows[] = {
    {.flag = "--headless", .arg = Arg::None, .argName = "", .field = &C::headless, .programs = kQlumen,
     .helpJa = "ウィンドウ・音・ダイアログなしで実行します。メッセージボックスは標準エラーに出し、時間は仮想で、スクリプトが待つ間だけ進みます",
     .helpEn = "no window, sound or dialogs; boxes go to standard error, time is virtual and moves only while the "
               "script waits",
     .moreJa = "ウィンドウ・音・ダイアログなしで実行します。メッセージボックスは標準エラーに書き、時間は仮想で、スクリプトが待つ間だけ進み、"
               "スクリプトの終わりでプログラムも終わります",
     .moreEn = "no window, sound or dialogs: boxes are written to standard error, time is virtual and moves only "
               "while the script waits, and the program ends at the script's end",
     .windowless = true},
    {.flag = "--dump-vars", .arg = Arg::Value, .argName = "FILE", .field = &C::dumpVars,
     .programs = Program::Qlumen | Program::Web,
     .helpJa = "実行の終わりに、すべての変数を FILE（- なら標準出力）に 1 行に 1 つ、名前=値 の形で書きます",
     .helpEn = "when the run ends, write every variable to FILE (- for standard output), one name=value per line",
     .moreJa = "実行がどのように終わっても、その終わりに、すべての変数を FILE（- なら標準出力）に 1 行に 1 つ、名前=値 "
               "の形で書きます。文字列は二重引用符で囲みます",
     .moreEn = "when the run ends (by any path), write every variable to FILE (- for standard output), one name=value "
               "per line, texts in double quotes"},
    {.flag = "--screenshot", .arg = Arg::Value, .argName = "FILE", .field = &C::screenshot, .programs = kQlumen,
     .helpJa = "実行の終わりに、ページ 0 を PNG で FILE に書きます",
     .helpEn = "when the run ends, write page 0 to FILE as PNG"},
    {.flag = "--answers", .arg = Arg::Value, .argName = "FILE", .field = &C::answers, .programs = kQlumen,
     .runs = Runs::Headless,
     .helpJa = "メッセージボックスとダイアログへの答え。1 行に 1 つ: ok, yes, no, text T, cancel, path P",
     .helpEn = "answers for boxes and dialogs, one per line: ok, yes, no, text T, cancel, path P",
     .moreJa = "メッセージボックスとダイアログへの答え。1 行に 1 つ、順に使います: ok, yes, no, text T, cancel, path P",
     .moreEn = "answers for boxes and dialogs, one per line, used in order: ok, yes, no, text T, cancel, path P"},
    {.flag = "--events", .arg = Arg::Value, .argName = "FILE", .field = &C::events,
     .programs = Program::Qlumen | Program::Web,
     .runs = Runs::Headless,
     .helpJa = "時刻つきの入力。1 行に 1 つ: T keydown VK, T keyup VK, T mouse X Y（T は開始からのミリ秒）",
     .helpEn = "timed input, one per line: T keydown VK, T keyup VK, T mouse X Y (T in ms from the start)"},
    {.flag = "--music-length", .arg = Arg::Number, .argName = "MS", .field = &C::musicLength, .programs = kQlumen,
     .runs = Runs::Headless, .most = UINT32_MAX,
     .helpJa = "曲を演奏する長さ（既定 3000）",
     .helpEn = "how long every music piece plays (default 3000)"},
    {.flag = "--sound-log", .arg = Arg::Value, .argName = "FILE", .field = &C::soundLog, .programs = kQlumen,
     .runs = Runs::Headless,
     .helpJa = "曲の各段階と効果音を時刻とともに記録します（- なら標準出力）",
     .helpEn = "log each music step and effect with its time (- for standard output)",
     .moreJa = "曲の各段階と効果音を、仮想の時刻とともに記録します（- なら標準出力）",
     .moreEn = "log each music step and effect with its virtual time (- for standard output)"},
    {.flag = "--seed", .arg = Arg::Number, .argName = "N", .field = &C::seed, .programs = Program::Qlumen | Program::Web,
     .most = UINT32_MAX,
     .helpJa = "乱数の種を決め、同じ実行を繰り返せるようにします",
     .helpEn = "seed the random numbers so a run can be repeated",
     .moreJa = "乱数（/rnd）の種を決め、同じ実行を繰り返せるようにします",
     .moreEn = "seed the random numbers (/rnd) so a run can be repeated"},
    {.flag = "--no-hotkeys", .arg = Arg::None, .argName = "", .field = &C::noHotkeys, .programs = kQlumen,
     .runs = Runs::Desktop,
     .helpJa = "Alt+1..4、Alt+Enter、F11、F12 をスクリプトに渡します",
     .helpEn = "pass Alt+1..4, Alt+Enter, F11 and F12 to the script"},
    {.flag = "--soundfont", .arg = Arg::Value, .argName = "FILE", .field = &C::soundfont, .programs = kQlumen,
     .runs = Runs::Desktop,
     .helpJa = "MIDI の曲に使う SoundFont",
     .helpEn = "the SoundFont used for MIDI music"},
    {.flag = "--record", .arg = Arg::Value, .argName = "FILE", .field = &C::record, .programs = kQlumen,
     .helpJa = "実行ごとに変わりうる入力をすべて FILE に書きます: 乱数の種、待つたびの入力、キー、時計の読み、"
               "メッセージボックスとダイアログへのすべての答え",
     .helpEn = "write every input that can differ between runs to FILE: the seed, events at each yield, key "
               "presses, clock readings and every box or dialog answer",
     .moreJa = "2 回の実行で変わりうる入力をすべて FILE に書きます: 乱数の種、待つたび（その番号つき）のマウスの動きと"
               "ウィンドウを閉じたこと、押されていたキーを見つけたキーの問い合わせ、時計の読み（/getms、/delay、/time、"
               "/date）、メッセージボックスとダイアログへのすべての答え",
     .moreEn = "write every input that can differ between two runs to FILE: the random seed, the mouse moves and the "
               "window's closing at each yield (numbered by yield), every key query that found a key pressed, every "
               "clock reading (/getms, /delay, /time, /date) and every box and dialog answer"},
    {.flag = "--replay", .arg = Arg::Value, .argName = "FILE", .field = &C::replay, .programs = kQlumen,
     .helpJa = "--record の FILE の入力で headless 実行します。記録と違う道筋になった最初の場所で止まります",
     .helpEn = "run headless with the inputs of a --record FILE; stops at the first place where the run goes another "
               "way",
     .moreJa = "--record の FILE の入力で headless 実行します。デスクトップでの実行と同じ変数と画面まで再生するか、"
               "スクリプトが記録と違うものを求めた最初の場所で、その行を示して止まります（終了コード 65）",
     .moreEn = "run headless with the inputs of a --record FILE: a desktop run replays to the same variables and "
               "screen, or stops at the first place the script asks for something else, naming its line (exit "
               "status 65)",
     .windowless = true},
    {.flag = "--check", .arg = Arg::Rest, .argName = "SCRIPT...", .field = &C::operands, .programs = kQlumen,
     .action = A::Check,
     .helpJa = "スクリプトを実行せずに問題を報告します。形式は file:line:column: error|warning: 説明。エラーが 1 つ"
               "でもあれば終了コード 1",
     .helpEn = "report problems in the scripts without running them, as file:line:column: error|warning: text; exit "
               "status 1 when one is an error",
     .moreJa = "実行せずに、各スクリプト（とそこからリンクするスクリプト）の問題を file:line:column: error|warning: "
               "説明 の形で 1 行に 1 つ報告します（引用する文は 40 文字で切ります）。つづりを誤った命令・ラベル・変数には"
               "いちばん近いもの（「もしかして /print」）を添えます。UTF-8 や LF だけで保存したファイルには、その形の指摘"
               "だけを出します。エラーが 1 つでもあれば終了コード 1、なければ 0",
     .moreEn = "do not run: report the problems found in each script (and the scripts it links to) as "
               "file:line:column: error|warning: text, one line each (a quoted statement is cut at 40 characters), "
               "with the nearest command, label or variable for a misspelt one (\"did you mean /print?\"); a file "
               "saved as UTF-8 or with LF alone gets its form's findings and no more; exit status 1 when one is an "
               "error, 0 otherwise",
     .windowless = true},
    {.flag = "--convert", .arg = Arg::Rest, .argName = "IN [OUT]", .field = &C::operands, .programs = kQlumen,
     .action = A::Convert,
     .helpJa = "UTF-8（LF または CR LF）で保存したスクリプトを、Shift-JIS、CR LF で OUT（- なら標準出力）に、なければ"
               "拡張子を .qsf にした IN に書きます。.qsf の IN は置き換え、元を IN.bak に残します。Shift-JIS にない文字"
               "があれば何も書かずに終了コード 1（FILE:LINE:COL: error）",
     .helpEn = "write a script saved as UTF-8 (LF or CR LF) as Shift-JIS with CR LF: to OUT (- for standard output), "
               "else to IN with .qsf for its extension; a .qsf IN is replaced and kept as IN.bak. Exit status 1, "
               "writing nothing, when a character has no Shift-JIS form (FILE:LINE:COL: error)",
     .moreJa = "実行せずに、UTF-8（改行は LF または CR LF）で保存したスクリプト IN を、Shift-JIS・CR LF で、最後の行にも"
               "改行をつけて書きます。OUT（- なら標準出力）へは、新しいファイルに書き終えてから OUT と置き換えます。OUT "
               "がなければ IN の拡張子を .qsf にした名前に書き（そこにあるファイルの上には書きません）、.qsf の IN は"
               "置き換えて元を IN.bak に残します。Shift-JIS にない文字はすべて FILE:LINE:COL: error: … と報告し、何も"
               "書きません（終了コード 1）。IN がなければ 66、OUT（または IN.bak）に書けないとき、名前を指定しない OUT "
               "がもうあるときは 73",
     .moreEn = "do not run: write IN, a script saved as UTF-8 (LF or CR LF line ends), as Shift-JIS with CR LF and a "
               "line break after the last line; to OUT (- for standard output), written whole into a new file that "
               "then replaces OUT; without OUT to IN's name with .qsf for its extension (never over a file that is "
               "there), and a .qsf IN is replaced and its original kept as IN.bak. Every character Shift-JIS lacks "
               "is reported as FILE:LINE:COL: error: … and nothing is written (exit status 1); 66 when IN does not "
               "exist, 73 when OUT (or IN.bak) cannot be written or, unnamed, is there already",
     .windowless = true},
    // The exporter's: what /pload makes of a metafile, for a game's export.
    {.flag = "--render-picture", .arg = Arg::Rest, .argName = "FILE OUT", .field = &C::operands, .programs = kQlumen,
     .action = A::RenderPicture, .hidden = true, .windowless = true},
    {.flag = "--trace", .arg = Arg::Attached, .argName = "FILE", .field = &C::trace, .programs = kQlumen,
     .helpJa = "実行する文（file:line: 文）と代入した値を FILE または標準エラーに書きます",
     .helpEn = "write each statement as it runs (file:line: statement, a command with every argument it takes) and "
               "each value it stores, the same value again included, to FILE or standard error",
     .moreJa = "実行する文を 1 つずつ（file:line: 文。命令は受け取る引数すべてとともに、それらの文を \", \" で"
               "つないで）、その下にその文がした代入をした順にすべて（  $name=value、配列の要素は   $name[3]=value。"
               "変数がすでに持っていた値も）FILE または標準エラーに書きます。デスクトップでも headless でも使えます",
     .moreEn = "write each statement as it runs (file:line: statement; a command with every argument it takes, the "
               "statements after it joined by \", \") and, below it, every store it makes in the order made "
               "(  $name=value,   $name[3]=value for an array element), a value the variable held already "
               "included, to FILE or standard error; desktop and headless"},
    {.flag = "--timeout", .arg = Arg::Number, .argName = "MS", .field = &C::timeout, .programs = kQlumen,
     .most = INT32_MAX,
     .helpJa = "実時間で MS ミリ秒たったら実行を終えます",
     .helpEn = "end the run after MS milliseconds of real time",
     .moreJa = "待たないループの中でも、実時間で MS ミリ秒たったら実行を終えます。その行を示すメッセージを出し、"
               "--dump-vars と --screenshot を書きます（終了コード 124）",
     .moreEn = "end the run after MS milliseconds of real time, even in a loop that never waits: a message names "
               "the line, --dump-vars and --screenshot are written, exit status 124"},
    {.flag = "--max-statements", .arg = Arg::Number, .argName = "N", .field = &C::maxStatements, .programs = kQlumen,
     .most = INT64_MAX,
     .helpJa = "N+1 番目の文の前で実行を終えます",
     .helpEn = "end the run before its statement N+1",
     .moreJa = "同じように、N+1 番目の文の前で実行を終えます（終了コード 124）",
     .moreEn = "end the run before its statement N+1 in the same way (exit status 124)"},
    {.flag = "--until", .arg = Arg::Number, .argName = "N", .field = &C::until, .programs = kQlumen,
     .most = INT64_MAX,
     .helpJa = "N 番目の文（--trace の数え方で 1 から）の前で実行を止め、終了コード 0 で終えます。--dump-vars と "
               "--screenshot はその時点を書きます。--replay と組み合わせると便利です",
     .helpEn = "stop the run before its statement N (as --trace counts them, from 1) with exit status 0; "
               "--dump-vars and --screenshot show that moment. Most useful with --replay",
     .moreJa = "N 番目の文（--trace が書く順に 1 から数える）の前で実行を止め、その時点の --dump-vars と "
               "--screenshot を書きます（終了コード 0）。--replay と組み合わせると、記録した実行のどの時点でも調べられます。"
               "N の前に実行が終わったときは、そう書いて終了コード 64（エラーで終わったときはその終了コード）",
     .moreEn = "stop the run before its statement N (counted from 1 in the order --trace writes them) and write "
               "--dump-vars and --screenshot as they stand there (exit status 0); with --replay, any moment of a "
               "recorded run can be looked at. A run that ends before N says so and exits with 64 (or with its own "
               "status when it failed)"},
    {.flag = "--memory-limit", .arg = Arg::Size, .argName = "SIZE", .field = &C::memoryLimit, .programs = kQlumen,
     .helpJa = "スクリプトの文字列・配列・ページが SIZE を超えたら実行時エラー 7 で終えます: 512M、2G、または MiB の数"
               "（既定 1G）",
     .helpEn = "end the run with failure 7 when the script's texts, arrays and pages need more than SIZE: 512M, 2G or "
               "a number of MiB (default 1G)",
     .moreJa = "スクリプトの文字列・変数・配列・ページが合わせて使えるメモリ。超えると実行時エラー 7 で終わります: 512M、"
               "2G、65536K、または MiB の数で、1M から 1024G まで（既定 1G）",
     .moreEn = "the memory the script's texts, variables, arrays and pages may use in all before the run ends with "
               "failure 7: 512M, 2G, 65536K or a number of MiB, from 1M to 1024G (default 1G)"},
    {.flag = "--dap", .arg = Arg::None, .argName = "", .field = &C::dap, .programs = kQlumen,
     .helpJa = "エディタのデバッガのために、標準入出力で Debug Adapter Protocol を話します（エディタが起動します。"
               "--dap-memory のほかのオプションなしで使います）",
     .helpEn = "speak the Debug Adapter Protocol on standard input and output, for an editor's debugger (the editor "
               "starts it; it takes no other option but --dap-memory)",
     .moreJa = "エディタのデバッガとして、標準入出力で Debug Adapter Protocol を話します（エディタが起動します。"
               "--dap-memory のほかのオプションなしで使います。下の「デバッガ」）",
     .moreEn = "speak the Debug Adapter Protocol on standard input and output, as an editor's debugger (the editor "
               "starts it, with no other option but --dap-memory; see \"The debugger\" below)"},
    {.flag = "--dap-memory", .arg = Arg::Size, .argName = "SIZE", .field = &C::dapMemory, .programs = kQlumen,
     .helpJa = "--dap: 戻るために取っておく実行の状態の上限（512M、2G、または MiB の数。既定 256M）",
     .helpEn = "--dap: the memory for the run's states kept for going back (512M, 2G or a number of MiB; default "
               "256M)",
     .moreJa = "--dap と使います: 後ろへ戻るために取っておく実行の状態が使えるメモリ。超えると古い状態から間引きます。"
               "512M、2G、65536K、または MiB の数で、1M から 1024G まで（既定 256M）",
     .moreEn = "with --dap: the memory the run's states kept for going back may use; past it the older ones thin "
               "out. 512M, 2G, 65536K or a number of MiB, from 1M to 1024G (default 256M)"},
    {.flag = "--help-command", .arg = Arg::Word, .argName = "WORD", .field = &C::helpCommand, .programs = kQlumen,
     .action = A::HelpCommand,
     .helpJa = "命令 1 つの説明（/print など）を表示します。WORD がなければすべての命令。LANGUAGE、なければ "
               "LC_ALL、LC_MESSAGES、LANG のうち最初に設定されたものが ja を指すときは日本語（C ロケールでは "
               "LANGUAGE を見ません）",
     .helpEn = "one command's entry of the reference, such as /print; alone, every command. In Japanese when "
               "LANGUAGE, or else the first set of LC_ALL, LC_MESSAGES and LANG, names ja (LANGUAGE is ignored "
               "under the C locale)",
     .moreJa = "命令リファレンスから命令 1 つの説明（/print など）を、ほかのメッセージと同じくロケールの言語で表示します。"
               "WORD がなければすべての命令を一覧します",
     .moreEn = "print one command's entry of the command reference, such as /print (in the locale's language, as "
               "every message of ours); without WORD, list every command",
     .windowless = true},
    {.flag = "--keep-cwd", .arg = Arg::None, .argName = "", .field = &C::keepCwd, .programs = kQlumen,
     .helpJa = "呼び出し元のカレントフォルダのまま実行します（既定ではゲームのフォルダ、つまりスクリプトのフォルダ）",
     .helpEn = "keep the caller's current folder (by default the run's current folder is the game's folder, the "
               "script's own)",
     .moreJa = "呼び出し元のカレントフォルダのまま実行します。既定では、ゲームをダブルクリックで起動したときと同じく、"
               "ゲームのフォルダ（スクリプトのフォルダ）で実行します",
     .moreEn = "keep the caller's current folder; by default the run's current folder is the game's folder (the "
               "script's own), as when a game is started by double-clicking it"},
    {.flag = "--allow-dir", .arg = Arg::Folder, .argName = "DIR", .field = &C::allowDirs, .programs = kQlumen,
     .helpJa = "DIR の下の読み書きもゲームに許します（繰り返し可）",
     .helpEn = "let the game read and write beneath DIR too (repeatable)",
     .moreJa = "DIR の下の読み書きもゲームに許します（繰り返し可）。隣のフォルダでデータを分け合うゲームのためのものです",
     .moreEn = "let the game also read and write beneath DIR (repeatable), for games that share data in a sibling "
               "folder"},
    {.flag = "--unconfined", .arg = Arg::None, .argName = "", .field = &C::unconfined, .programs = kQlumen,
     .helpJa = "ユーザーが扱えるどのファイルの読み書きもゲームに許します",
     .helpEn = "let the game read and write any file the user can",
     .moreJa = "ユーザーが扱えるどのファイルの読み書きもゲームに許します（リンクもたどります）。FIFO とデバイスは"
               "それでも開きません",
     .moreEn = "let the game read and write any file you can (links followed); FIFOs and devices are still never "
               "opened"},
    // The browser's engine in a test's run (the page passes it only when a
    // test asks, never in a player's page): --events implies it.
    {.flag = "--virtual-clock", .arg = Arg::None, .argName = "", .field = &C::virtualClock,
     .programs = unsigned(Program::Web),
     .helpJa = "時間を仮想にし、スクリプトが待つ間だけ進めます（headless の実行と同じ時計）",
     .helpEn = "virtual time that moves only while the script waits (the headless run's clock)"},
    {.flag = "--unscramble", .arg = Arg::None, .argName = "", .field = &C::unscramble,
     .programs = unsigned(Program::Scramble),
     .helpJa = "スクランブルしたスクリプト IN の平文を OUT に書きます",
     .helpEn = "write the plain text of the scrambled script IN to OUT"},
    {.flag = "--stdio", .arg = Arg::None, .argName = "", .field = &C::stdio, .programs = unsigned(Program::Lsp),
     .helpJa = "標準入出力で通信します（ほかの方法はありません。これを渡すクライアントのために受け付けます）",
     .helpEn = "talk on standard input and output (the only way; accepted for clients that pass it)"},
    {.flag = "--help", .arg = Arg::Action, .argName = "", .field = {}, .programs = kTools, .action = A::Help,
     .helpJa = "このヘルプを表示します", .helpEn = "show this help", .windowless = true},
    {.flag = "-h", .arg = Arg::Action, .argName = "", .field = {}, .programs = kTools, .action = A::Help,
     .hidden = true, .windowless = true},
    {.flag = "--version", .arg = Arg::Action, .argName = "", .field = {}, .programs = kTools, .action = A::Version,
     .helpJa = "バージョンを表示します", .helpEn = "show the version", .windowless = true},
};

// One entry per program: its name, its usage lines and texts in Japanese and English, then the
// operand bounds ParseCommandLine checks against. Those bounds allow qlumen 0 or 1 script,
// qlumen-scramble exactly IN and OUT, qlumen-lsp none, and the browser's engine exactly one
// script. The engine's texts are empty, and it accepts no --help.
const ProgramInfo kPrograms[] = {
    {Program::Qlumen, "qlumen", {"[オプション] [スクリプト]"}, {"[options] [SCRIPT]"},
     "Q-Lumen のゲームスクリプトを動かす", "run Q-Lumen game scripts",
     "Q-Lumen のスクリプト（.qsf と .txt は平文、.qsx はスクランブル）を実行します。スクリプトを指定しないときは、"
     "プログラムと同じフォルダの autorun.qsx を実行するか、実行するスクリプトを尋ねます。",
     "Runs a Q-Lumen script (.qsf or .txt plain, .qsx scrambled). Without SCRIPT the program runs autorun.qsx "
     "beside itself, or asks for a script.",
     "ゲームが読むのは自分のフォルダとプログラムのフォルダの下のファイル、書くのは自分のフォルダ（読み取り専用なら "
     "$XDG_DATA_HOME/qlumen/）の下のファイルと、プレイヤーがファイルダイアログで選んだファイルです。リンク、FIFO、"
     "デバイスは開きません。保存は、新しいファイルが書き終わってから古いものを置き換えます。--dump-vars と "
     "--screenshot は、実行がどう終わっても書きます。",
     "A game reads files beneath its own folder and the program's folder, writes beneath its own folder (or, when "
     "that is read-only, beneath $XDG_DATA_HOME/qlumen/), and uses any file the player chose in its file dialogs; "
     "links, FIFOs and devices are never opened. A save replaces the old file only once it is complete. "
     "--dump-vars and --screenshot are written however the run ends.",
     0, 1},
    {Program::Scramble, "qlumen-scramble", {"IN OUT", "--unscramble IN OUT"}, {"IN OUT", "--unscramble IN OUT"},
     "Q-Lumen のスクリプトをスクランブルした形で書き出す", "write a Q-Lumen script in its scrambled form",
     "平文の Q-Lumen スクリプト IN を、スクランブルしたスクリプト OUT（.qsx）として書きます: ヘッダー \"QLumen\"、"
     "マスクのバイトと予備のバイト、そして IN の各バイトを乱数で選んだマスクと XOR したもの。qlumen はどちらの形式も"
     "実行します。",
     "Writes the plain Q-Lumen script IN as the scrambled script OUT (.qsx): the header \"QLumen\", a mask byte and "
     "a spare byte, then every byte of IN XORed with a mask chosen at random. qlumen runs either form.",
     "", "", 2, 2},
    {Program::Lsp, "qlumen-lsp", {"[--stdio]"}, {"[--stdio]"},
     "Q-Lumen スクリプトのための言語サーバ", "language server for Q-Lumen scripts",
     "Q-Lumen スクリプトのための言語サーバです。エディタが起動し、標準入出力で Language Server Protocol を"
     "話します。",
     "The language server for Q-Lumen scripts: an editor starts it and speaks the Language Server Protocol with it "
     "on standard input and output.",
     "", "", 0, 0},
    {Program::Web, "qlumen",
     {"スクリプト [--seed N] [--virtual-clock] [--events FILE] [--dump-vars FILE]"},
     {"SCRIPT [--seed N] [--virtual-clock] [--events FILE] [--dump-vars FILE]"}, "", "", "", "", "", "", 1, 1},
};

// Rows for the help's exit-status section, grouped by program. The same status appears once per
// program with that program's own meaning: Error is a script error for qlumen, an unreadable IN
// for qlumen-scramble, and an exit without shutdown for qlumen-lsp.
const ExitRow kExits[] = {
    {ExitStatus::Ok, kQlumen, "スクリプトの終わり、/exit、起動時のダイアログの取り消し。--check でエラーがなかったとき",
     "the script's end, /exit or a cancelled start-up dialog; --check found no error"},
    {ExitStatus::Error, kQlumen,
     "スクリプトのエラー。--check でエラーが見つかったとき、--convert で Shift-JIS にない文字があったとき、"
     "--help-command の WORD が命令でないとき",
     "a script error; --check found an error, --convert met a character Shift-JIS lacks, or --help-command's WORD "
     "is no command"},
    {ExitStatus::RunTimeFailure, kQlumen, "実行時エラー（終わりに保存できなかったデータファイルも）",
     "a run-time failure (a save that could not be kept at the end too)"},
    {ExitStatus::BadScrambledHeader, kQlumen, "スクランブルしたスクリプトのヘッダーが正しくない",
     "a scrambled script without the scrambled header"},
    {ExitStatus::Usage, kQlumen,
     "コマンドラインの誤り（知らないオプション、範囲外の値、この実行では使えないオプション）、--events・"
     "--answers の読めない行、またはエラーなしで --until の文の前に終わった実行",
     "a wrong command line (an unknown option, a value out of range, an option this run cannot use), a line of "
     "--events or --answers that cannot be read, or a run that ended without a failure before the statement of "
     "--until"},
    {ExitStatus::Diverged, kQlumen, "再生が記録と違う道筋になった、または答えが表示したメッセージボックスやダイアログに合わない",
     "a replay went another way than its recording, or an answer does not fit the box or dialog shown"},
    {ExitStatus::NoInput, kQlumen, "指定したスクリプト、--replay の記録、--events・--answers のファイル、--convert の IN がない",
     "the script named, the --replay recording, an --events or --answers file or --convert's IN does not exist"},
    {ExitStatus::NoWindow, kQlumen, "ウィンドウを開けない（ディスプレイがない）。--headless ならウィンドウなしで実行できます",
     "no window can be opened (no display); --headless runs without one"},
    {ExitStatus::NoProgram, kQlumen,
     "qlumen が実行するプログラム（qlumen-desktop または qlumen-headless）を見つけられない、または起動できない",
     "qlumen cannot find or start the program it runs (qlumen-desktop or qlumen-headless)"},
    {ExitStatus::CannotWrite, kQlumen,
     "書き出すファイルに書けない: --record、--sound-log、--dump-vars、--screenshot、--convert の OUT（または "
     "IN.bak。名前を指定しない OUT がもうあるときも）。実行がほかの終了コードで終わるときは、--dump-vars と "
     "--screenshot に書けなくてもそのコードのまま",
     "a file to write cannot be written: --record, --sound-log, --dump-vars, --screenshot, or --convert's OUT (or "
     "IN.bak, or an unnamed OUT that is there already); a run that ends with another status keeps it when "
     "--dump-vars or --screenshot cannot be written"},
    {ExitStatus::Stopped, kQlumen, "--timeout または --max-statements で止めた",
     "--timeout or --max-statements ended the run"},
    {ExitStatus::Interrupted, kQlumen, "SIGINT（Ctrl+C）で止めた", "SIGINT (Ctrl+C)"},
    {ExitStatus::Terminated, kQlumen, "SIGTERM で止めた", "SIGTERM"},

    {ExitStatus::Ok, unsigned(Program::Scramble), "OUT を書いた", "OUT written"},
    {ExitStatus::Error, unsigned(Program::Scramble),
     "IN を読めない、スクランブルしたスクリプトでない（--unscramble）、または OUT に書けない",
     "IN cannot be read, is not a scrambled script (--unscramble), or OUT cannot be written"},
    {ExitStatus::Usage, unsigned(Program::Scramble), "コマンドラインの誤り", "a wrong command line"},

    {ExitStatus::Ok, unsigned(Program::Lsp), "エディタが shutdown の後に exit を送った",
     "the editor sent exit after shutdown"},
    {ExitStatus::Error, unsigned(Program::Lsp), "shutdown なしの exit、または exit の前に入力が終わった",
     "exit without shutdown, or the input ended before exit"},
    {ExitStatus::Usage, unsigned(Program::Lsp), "コマンドラインの誤り", "a wrong command line"},
};

// This goes through InfoOf, so a program missing from kPrograms is named qlumen.
const char* NameOf(Program program) { return InfoOf(program).name; }

// Says a wrong command line on standard error; the second line points at --help.
bool Wrong(Program program, const std::string& ja, const std::string& en) {
  // The locale is read once, so both lines come out in the same language.
  const bool inJa = MessagesInJapanese();
  const char* name = NameOf(program);
  std::fprintf(stderr, "%s: %s\n", name, (inJa ? ja : en).c_str());
  // The hint is skipped for the browser's engine, which has no --help to point at because kTools
  // leaves it out.
  if (program != Program::Web)
    std::fprintf(stderr, inJa ? "詳しくは %s --help を見てください\n" : "Try '%s --help' for more.\n", name);
  // Always false, so a check returning bool can end with return Wrong(...), as CheckRunOptions
  // does.
  return false;
}

// A whole number from 0 to `most`, in decimal digits only.
std::optional<uint64_t> WholeNumber(const std::string& text, uint64_t most) {
  // Empty text is no number, and neither is a sign, a space or anything but ASCII digits. Leading
  // zeros are accepted, so "007" is 7.
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = unsigned(c - '0');
    // The check refuses before the value could pass `most`: n*10+digit ≤ most exactly when n ≤
    // (most−digit)/10. For most = 4294967295, "4294967295" passes at its last digit (429496729 ≤
    // 429496729), while "4294967296" fails there (429496729 > 429496728), with no overflow on the
    // way.
    if (n > (most - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace

// The whole table in --help order, including the hidden rows (-h, --render-picture) and the rows
// of every program.
std::span<const OptionRow> OptionRows() { return kRows; }

// Every program's exit rows together, in the order listed, each carrying its program mask.
std::span<const ExitRow> ExitRows() { return kExits; }

// A linear search of the four entries. A program that is not listed gets the first entry,
// qlumen's, instead of a failure.
const ProgramInfo& InfoOf(Program program) {
  for (const ProgramInfo& p : kPrograms)
    if (p.program == program) return p;
  return kPrograms[0];
}

// A size for --memory-limit: a whole number of MiB, or a whole number
// followed by K, M or G (KiB, MiB, GiB; either letter case, "B" or "iB" may
// follow), from 1 MiB to 1 TiB.
std::optional<uint64_t> MemorySize(const std::string& v) {
  // The accepted range in bytes runs from 1 MiB (2^20) to 1 TiB (2^40).
  constexpr uint64_t kLeast = uint64_t(1) << 20, kMost = uint64_t(1) << 40;
  size_t i = 0;
  uint64_t n = 0;
  // Digits are read first. Stopping as soon as the number alone passes 2^40 refuses nothing that
  // could fit, because the smallest unit is 1 KiB. It also keeps n*10+9 far below the 64-bit
  // limit.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + uint64_t(v[i] - '0');
    if (n > kMost) return std::nullopt;
  }
  // A size must start with a digit, so "", "M" and "-1" are refused.
  if (i == 0) return std::nullopt;
  std::string unit;
  // The rest, lower-cased, must be exactly one unit. "512 M" (with a space) and "1.5G" (unit
  // ".5g") are refused.
  for (char c : v.substr(i)) unit += char(std::tolower(static_cast<unsigned char>(c)));
  uint64_t scale;
  // No unit means MiB, so "512" is 512 MiB.
  if (unit.empty() || unit == "m" || unit == "mb" || unit == "mib") scale = uint64_t(1) << 20;
  else if (unit == "k" || unit == "kb" || unit == "kib") scale = uint64_t(1) << 10;
  else if (unit == "g" || unit == "gb" || unit == "gib") scale = uint64_t(1) << 30;
  else return std::nullopt;
  // Dividing before multiplying keeps n*scale from overflowing. "1024G" is 2^40 and accepted,
  // while "1025G" is over. "1024K" is exactly 1 MiB and accepted, while "1023K" and "0" are under.
  // "65536K" is 64 MiB.
  if (n > kMost / scale || n * scale < kLeast) return std::nullopt;
  return n * scale;
}

// Words are read left to right. A word naming an option of this program sets its CommandLine
// member through the row's field. Any other word not starting with '-' is an operand, so options
// may come before or after the script. An Arg::Rest, Arg::Word or Arg::Action option ends the
// parse on the spot and returns the line without the operand-count checks at the end.
std::optional<CommandLine> ParseCommandLine(Program program, int argc, const char* const* argv) {
  CommandLine line;
  // The bit each row's programs mask is tested against.
  const unsigned bit = unsigned(program);
  // Prints through Wrong and returns nullopt, so each error path can end with return fail(...).
  auto fail = [&](const std::string& ja, const std::string& en) {
    Wrong(program, ja, en);
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // An option's row: the whole word, or the flag before "=" of an attached value.
    const OptionRow* row = nullptr;
    std::string attached;
    bool hasAttached = false;
    // The first matching row wins. Rows not offered to this program are skipped, which makes
    // --seed unknown to qlumen-lsp.
    for (const OptionRow& r : kRows) {
      if (!(r.programs & bit)) continue;
      if (word == r.flag) {
        row = &r;
        break;
      }
      // Only Attached rows take "flag=value": "--trace=out.txt" matches with "out.txt" attached,
      // while "--seed=5" finds no row and is refused as unknown. rfind at position 0 is a prefix
      // test.
      if (r.arg == Arg::Attached && word.rfind(std::string(r.flag) + "=", 0) == 0) {
        row = &r;
        attached = word.substr(std::string(r.flag).size() + 1);
        hasAttached = true;
        break;
      }
    }
    if (!row) {
      // A lone "-" stays an operand. Any other word starting with '-' that no row matched is an
      // error.
      if (word.size() > 1 && word[0] == '-')
        return fail(Printable(word) + " というオプションはありません", "unknown option " + Printable(word));
      // Reading continues after an operand, so later words may still be options. The operand count
      // is checked after the loop.
      line.operands.push_back(word);
      continue;
    }
    // Every matched option is recorded in order, repeats included. CheckRunOptions and the --dap
    // check in main.cpp read this list.
    line.given.push_back(row);
    // The next word, which the option must have.
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Each Arg kind writes one member-pointer type held in the row's field: None a bool, Attached
    // an optional text, Value and Word a text, Number and Size an optional number, Folder and Rest
    // a list. std::get throws std::bad_variant_access if a row pairs them otherwise. Action rows
    // hold no member and touch none.
    switch (row->arg) {
      case Arg::None:
        line.*std::get<bool C::*>(row->field) = true;
        break;
      case Arg::Attached:
        // A bare --trace, without =FILE, stores an empty text instead of leaving the member unset.
        line.*std::get<std::optional<std::string> C::*>(row->field) = hasAttached ? attached : std::string();
        break;
      case Arg::Value:
      case Arg::Number:
      case Arg::Size:
      case Arg::Folder: {
        std::optional<std::string> value = next();
        if (!value) return fail(std::string(row->flag) + " には値が必要です", std::string(row->flag) + " needs a value");
        if (row->arg == Arg::Value) {
          // When given twice, a Value, Number or Size option keeps its last value, while a Folder
          // option adds each one.
          line.*std::get<std::string C::*>(row->field) = *value;
        } else if (row->arg == Arg::Number) {
          // Bounded by the row's most: UINT32_MAX for --seed and --music-length, INT32_MAX for
          // --timeout, INT64_MAX for --max-statements and --until.
          std::optional<uint64_t> n = WholeNumber(*value, row->most);
          if (!n)
            return fail(std::string(row->flag) + " には 0 から " + std::to_string(row->most) + " までの整数が必要です（「" +
                            Printable(*value) + "」は使えません）",
                        std::string(row->flag) + " needs a whole number from 0 to " + std::to_string(row->most) +
                            ", not \"" + Printable(*value) + "\"");
          // Zero is within range here. main.cpp refuses --until 0 itself.
          line.*std::get<std::optional<uint64_t> C::*>(row->field) = n;
        } else if (row->arg == Arg::Size) {
          // Every Size row (--memory-limit and --dap-memory) shares MemorySize's range of 1M to
          // 1024G.
          std::optional<uint64_t> n = MemorySize(*value);
          if (!n)
            return fail(std::string(row->flag) + " には 1M から 1024G までの大きさ（512M、2G など）が必要です（「" +
                            Printable(*value) + "」は使えません）",
                        std::string(row->flag) + " needs a size from 1M to 1024G, such as 512M or 2G, not \"" +
                            Printable(*value) + "\"");
          line.*std::get<std::optional<uint64_t> C::*>(row->field) = n;
        } else {
          std::error_code ec;
          // The error_code overloads turn a missing or unreadable folder into a false answer
          // instead of an exception. The folder is stored absolute, resolved now against the
          // caller's current folder, because a run by default moves to the game's folder (see
          // --keep-cwd).
          if (!std::filesystem::is_directory(*value, ec))
            return fail(std::string(row->flag) + " " + Printable(*value) + ": フォルダがありません",
                        std::string(row->flag) + " " + Printable(*value) + ": no such folder");
          (line.*std::get<std::vector<std::string> C::*>(row->field))
              .push_back(std::filesystem::absolute(*value, ec).string());
        }
        break;
      }
      case Arg::Rest:
        // Every later word becomes an operand, even one that looks like an option: "--check a.qsf
        // --seed 3" gives --check the operands a.qsf, --seed and 3. Operands given before the flag
        // are replaced. Their count is not checked here; RenderPicture checks its own.
        line.action = row->action;
        line.*std::get<std::vector<std::string> C::*>(row->field) =
            std::vector<std::string>(argv + i + 1, argv + argc);
        return line;
      case Arg::Word:
        line.action = row->action;
        // The word after the flag is optional, and the parse stops after it. Without one,
        // helpCommand stays empty, which PrintCommandHelp takes as every command. Words after it
        // are ignored.
        if (i + 1 < argc) line.*std::get<std::string C::*>(row->field) = argv[i + 1];
        return line;
      case Arg::Action:
        // Anything after --help, -h or --version is ignored, including unknown words.
        line.action = row->action;
        return line;
    }
  }
  // Reached only when no option ended the parse early.
  const ProgramInfo& info = InfoOf(program);
  if (line.operands.size() > info.maxOperands) {
    // qlumen gets its own message. The other programs name the first word past the limit, so
    // "qlumen-lsp foo" reports foo, since qlumen-lsp takes no operands.
    if (program == Program::Qlumen)
      return fail("実行できるスクリプトは 1 つだけです", "only one script can be run");
    return fail(std::string("余分な引数 ") + Printable(line.operands[info.maxOperands]) + " があります",
                "too many arguments: " + Printable(line.operands[info.maxOperands]));
  }
  // qlumen-scramble given only IN ends here.
  if (line.operands.size() < info.minOperands) return fail("引数が足りません", "missing arguments");
  return line;
}

// Checks each given option against the kind of run the caller chose. main.cpp passes true for
// --headless or --replay in a desktop build, and always in a build without the desktop. The first
// mismatch is reported and ends the check. Rows whose runs is neither Headless nor Desktop pass in
// any run.
bool CheckRunOptions(const CommandLine& line, bool headlessRun) {
  for (const OptionRow* row : line.given) {
    // For example, --answers, --events, --music-length or --sound-log in a desktop run without
    // --headless.
    if (row->runs == Runs::Headless && !headlessRun)
      return Wrong(Program::Qlumen, std::string(row->flag) + " は --headless の実行でだけ使えます",
                   std::string(row->flag) + " works only with --headless");
    // For example, --no-hotkeys or --soundfont with --headless, or in a build without the desktop,
    // where every run counts as headless.
    if (row->runs == Runs::Desktop && headlessRun)
      return Wrong(Program::Qlumen, std::string(row->flag) + " はウィンドウで動かすときだけ使えます（--headless では使えません）",
                   std::string(row->flag) + " works only in a window, not with --headless");
  }
  return true;
}

}  // namespace qlumen
