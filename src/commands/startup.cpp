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
#include "core/paths.hpp"

namespace qlumen {

namespace {

constexpr const char* kScriptFilter =
    "Q-Lumenスクリプトファイル(*.qsf,*.qsx)|*.qsf;*.qsx|テキストファイル(*.txt)|*.txt";

bool IsScrambledName(const Text& path) {
  size_t slash = path.find_last_of(u"\\/");
  Text name = slash == Text::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot == Text::npos) return false;
  return LowerCase(name.substr(dot)) == u".qsx";
}

bool FileExists(const Text& path) {
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// After an error box: the data file saved, the music stopped, the run over.
void Machine::EndAfterBox() {
  CloseDataFileAtEnd();
  platform.MusicStop();
  platform.MusicClose();
}

void Machine::EnterGameRoot(const Text& scriptPath) {
  std::string real = AbsolutePath(MapPath(scriptPath));
  in.files.SetRoot(real.substr(0, real.rfind('/') + 1));
  if (!options.keepCwd && !in.files.Root().empty() && ::chdir(in.files.Root().c_str()) != 0)
    std::fprintf(stderr, "qlumen: cannot enter %s\n", in.files.Root().c_str());
}

int Machine::EndWithBox(const std::string& text, const std::string& title, Icon icon, int status) {
  try {
    platform.MessageBox(text, title, Buttons::Ok, icon);
  } catch (const ProgramEnd& e) {
    status = e.exitStatus;
  }
  EndAfterBox();
  return status;
}

int Machine::Run(const Text& scriptPath) {
  in.files.SetProgramFolder(ToUtf8(in.programFolder));
  for (const std::string& d : options.allowDirs) in.files.AllowFolder(d);
  in.files.SetUnconfined(options.unconfined);
  in.vars.CreateSpecials();
  platform.SetCaption("Q-Lumen Ver0.99-X");
  bool autorun = false;
  if (!scriptPath.empty()) {
    in.scriptPath = scriptPath;
    autorun = true;
  } else if (FileExists(in.programFolder + u"autorun.qsx")) {
    in.scriptPath = in.programFolder + u"autorun.qsx";
    autorun = true;
  }
  MachineCommands commands(*this);

  auto endBox = [&](const std::string& text, const std::string& title, Icon icon, int status) {
    return EndWithBox(text, title, icon, status);
  };
  auto failureBox = [&](int number, const std::string& description) {
    std::string text = description + "\r\nファイル: " + ToUtf8(in.scriptPath) + "\r\n発生場所: " +
                       std::to_string(in.lineNumber) + "行目\r\n発生文: " + ToUtf8(in.CurrentStatement());
    return endBox(text, "エラー " + std::to_string(number), Icon::Warning, 2);
  };
  for (;;) {  // SelectScript
    try {
      CloseDataFileAtEnd();
      if (!autorun) {
        std::string folder = options.chooserFolder.empty() ? ToUtf8(in.programFolder) : options.chooserFolder;
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        std::string chosen = platform.OpenFileDialog(kScriptFilter, folder, "ファイルを開く");
        if (chosen.empty()) return 0;
        in.scriptPath = ScriptName(chosen);
      }
      EnterGameRoot(in.scriptPath);
      in.scrambledMode = IsScrambledName(in.scriptPath);
      Page& p0 = pages[0];
      std::fill(p0.image.pixels.begin(), p0.image.pixels.end(), p0.backColour);
      p0.textX = p0.textY = 0;
      RefreshPage(0);
      in.ResetForNewScript();
      in.LoadScript();
      in.MainLoop(commands);
      CloseDataFileAtEnd();
      if (!options.headless) {
        RefreshPage(0);
        in.ended = true;
        platform.Idle();
      }
      return 0;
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
      std::string text = "実行中スクリプトファイル名：" + ToUtf8(in.scriptPath) + "\r実行中の場所：" +
                         std::to_string(in.ErrorLine()) + "行目\r実行中の命令：" +
                         ToUtf8(in.CurrentCommand()) + "\rエラーの内容：" + e.message +
                         "\r\rスクリプトファイルを調べて下さい。強制終了します。";
      return endBox(text, "エラー", Icon::Warning, 1);
    } catch (const ScrambledHeaderEx&) {
      return endBox("このファイルはQ-Lumen用の暗号化ファイルではありません！", "エラー", Icon::Error, 3);
    } catch (const ProgramEnd& e) {
      CloseDataFileAtEnd();
      return e.exitStatus;
    }
  }
}

}  // namespace qlumen
