// The start-up routine: choosing a script, running it, and the boxes that
// end a run after a failure.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "commands/commands.hpp"
#include "commands/machine.hpp"
#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/paths.hpp"
#include "core/scramble.hpp"

namespace qlumen {

namespace {

constexpr const char* kScriptFilter =
    "Q-Lumenスクリプトファイル(*.qsf,*.qsx)|*.qsf;*.qsx|テキストファイル(*.txt)|*.txt";

// Added to an error box when the script looks like it was saved as UTF-8:
// its Japanese is garbled and its lines may run together, so the error
// itself is most likely a consequence.
constexpr const char* kUtf8Hint =
    "このスクリプトは UTF-8 で保存されているようです。Shift-JIS (CR LF) で保存し直すか、"
    "qlumen --convert で変換してください。";

bool FileExists(const Text& path, const NameCodes& names) {
  struct stat st;
  return ::stat(MapPath(path, &names).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The text of a run-time failure's box at the running statement.
std::string FailureText(const Interpreter& in, const std::string& description) {
  std::string text = description + "\r\nファイル: " + ToUtf8(in.scriptPath, &in.names) + "\r\n発生場所: " +
                     std::to_string(in.lineNumber) + "行目\r\n発生文: " + ToUtf8(in.CurrentStatement(), &in.names);
  if (in.scriptLooksUtf8) text += std::string("\r\n") + kUtf8Hint;
  return text;
}

}  // namespace

void Machine::FailureBox(int number, const std::string& description) {
  platform.MessageBox(FailureText(in, description), "エラー " + std::to_string(number), Buttons::Ok, Icon::Warning);
}

// After an error box: the data file saved, the music stopped, the run over.
// A save lost at this point gets its own box: the player must not believe it
// was kept.
void Machine::EndAfterBox() {
  if (int err = dataFile.CloseAtEnd()) {
    Failure::Number n = FileFailure(err, FileUse::Write);
    FailureBox(n, FailureDescription(n));
  }
  platform.MusicStop();
  platform.MusicClose();
}

void Machine::EnterGameRoot(const Text& scriptPath) {
  std::string real = AbsolutePath(MapPath(scriptPath, &in.names));
  in.files.SetRoot(real.substr(0, real.rfind('/') + 1));
  if (!options.keepCwd && !in.files.Root().empty() && ::chdir(in.files.Root().c_str()) != 0)
    std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に移れません\n" : "qlumen: cannot enter %s\n",
                 Printable(in.files.Root()).c_str());
}

ExitStatus Machine::EndWithBox(const std::string& text, const std::string& title, Icon icon, ExitStatus status) {
  try {
    platform.MessageBox(text, title, Buttons::Ok, icon);
  } catch (const ProgramEnd& e) {
    status = e.status;
  }
  EndAfterBox();
  return status;
}

ExitStatus Machine::Run(const Text& scriptPath) {
  in.files.SetProgramFolder(MapPath(in.programFolder, &in.names));
  for (const std::string& d : options.allowDirs) in.files.AllowFolder(d);
  in.files.SetUnconfined(options.unconfined);
  in.vars.CreateSpecials();
  platform.SetCaption("Q-Lumen Ver0.99-X");
  bool autorun = false;
  if (!scriptPath.empty()) {
    in.scriptPath = scriptPath;
    autorun = true;
  } else if (FileExists(in.programFolder + u"autorun.qsx", in.names)) {
    in.scriptPath = in.programFolder + u"autorun.qsx";
    autorun = true;
  }
  return RunScripts(autorun, false);
}

ExitStatus Machine::Resume() { return RunScripts(true, true); }

ExitStatus Machine::RunScripts(bool autorun, bool resume) {
  MachineCommands commands(*this);

  // A debugger is shown a failure before its box, and may end the run
  // without it (the run then ends as after the box).
  auto boxWanted = [&](const std::string& text) { return !in.watch || in.watch->OnFailure(text); };
  auto endBox = [&](const std::string& text, const std::string& title, Icon icon, ExitStatus status) {
    if (!boxWanted(text)) {
      EndAfterBox();
      return status;
    }
    return EndWithBox(text, title, icon, status);
  };
  auto failureBox = [&](int number, const std::string& description) {
    ExitStatus status = ExitStatus::RunTimeFailure;
    if (!boxWanted(FailureText(in, description))) {
      EndAfterBox();
      return status;
    }
    try {
      FailureBox(number, description);
    } catch (const ProgramEnd& e) {
      status = e.status;
    }
    EndAfterBox();
    return status;
  };
  // The end of a run closes the data file as /close does, so a save that
  // cannot be put in place is the failure /close reports (full disk, else
  // device I/O), never a quiet success.
  auto saveAtEnd = [&] {
    if (int err = dataFile.CloseAtEnd()) RunTimeFailure(FileFailure(err, FileUse::Write));
  };
  // The script runs to its end; the window then stays until it is closed.
  auto runToEnd = [&] {
    in.MainLoop(commands);
    saveAtEnd();
    if (!options.headless) {
      RefreshPage(0);
      in.ended = true;
      platform.Idle();
    }
    return ExitStatus::Ok;
  };
  for (;;) {  // SelectScript
    try {
      if (resume) {
        resume = false;
        return runToEnd();
      }
      saveAtEnd();
      if (!autorun) {
        std::string folder = options.chooserFolder.empty() ? MapPath(in.programFolder, &in.names) : options.chooserFolder;
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        std::string chosen = platform.OpenFileDialog(kScriptFilter, folder, "ファイルを開く");
        if (chosen.empty()) return ExitStatus::Ok;
        in.scriptPath = ScriptName(chosen, in.names);
      }
      EnterGameRoot(in.scriptPath);
      in.scrambledMode = IsScrambledName(in.scriptPath);
      Page& p0 = pages[0];
      if (!pageZeroAsMade_ || p0.backColour != kBlack)
        std::fill(p0.image.pixels.begin(), p0.image.pixels.end(), p0.backColour);
      pageZeroAsMade_ = false;
      p0.textX = p0.textY = 0;
      RefreshPage(0);
      in.ResetForNewScript();
      in.LoadScript();
      return runToEnd();
    } catch (const RunTimeFailureEx& f) {
      if (f.number == Failure::FileNotFound) {
        autorun = false;
        in.scriptPath.clear();
        continue;
      }
      return failureBox(f.number, f.description);
    } catch (const std::bad_alloc&) {
      return failureBox(Failure::OutOfMemory, FailureDescription(Failure::OutOfMemory));
    } catch (const std::length_error&) {
      return failureBox(Failure::OutOfMemory, FailureDescription(Failure::OutOfMemory));
    } catch (const ScriptErrorEx& e) {
      std::string text = "実行中スクリプトファイル名：" + ToUtf8(in.scriptPath, &in.names) + "\r実行中の場所：" +
                         std::to_string(in.ErrorLine()) + "行目\r実行中の命令：" +
                         ToUtf8(in.CurrentCommand(), &in.names) + "\rエラーの内容：" + e.message +
                         "\r\rスクリプトファイルを調べて下さい。強制終了します。";
      if (in.scriptLooksUtf8) text += std::string("\r") + kUtf8Hint;
      return endBox(text, "エラー", Icon::Warning, ExitStatus::Error);
    } catch (const ScrambledHeaderEx&) {
      return endBox("このファイルはQ-Lumen用の暗号化ファイルではありません！", "エラー", Icon::Error,
                    ExitStatus::BadScrambledHeader);
    } catch (const ProgramEnd& e) {
      // /exit, the window closed, a stop: a save lost here gets the failure
      // box, and an end that would have been a success is not one.
      if (int err = dataFile.CloseAtEnd()) {
        Failure::Number n = FileFailure(err, FileUse::Write);
        FailureBox(n, FailureDescription(n));
        return e.status == ExitStatus::Ok ? ExitStatus::RunTimeFailure : e.status;
      }
      return e.status;
    }
  }
}

}  // namespace qlumen
