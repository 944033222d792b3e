// The start-up routine: choosing a script, running it, and the boxes that
// end a run after a failure.
#include <algorithm>
#include <cstdio>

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
  std::FILE* f = std::fopen(MapPath(path).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

// After an error box: every file closed, the music stopped, the run over.
void Machine::EndAfterBox() {
  CloseDataFile();
  platform.MusicStop();
  platform.MusicClose();
}

int Machine::Run(const Text& scriptPath) {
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

  for (;;) {  // SelectScript
    try {
      CloseDataFile();
      if (!autorun) {
        Text folder = in.programFolder;
        if (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
        std::string chosen = platform.OpenFileDialog(kScriptFilter, ToUtf8(folder), "ファイルを開く");
        if (chosen.empty()) return 0;
        in.scriptPath = ScriptName(chosen);
      }
      in.scrambledMode = IsScrambledName(in.scriptPath);
      Page& p0 = pages[0];
      std::fill(p0.image.pixels.begin(), p0.image.pixels.end(), p0.backColour);
      p0.textX = p0.textY = 0;
      RefreshPage(0);
      in.ResetForNewScript();
      in.LoadScript();
      in.MainLoop(commands);
      if (!options.headless) {
        RefreshPage(0);
        platform.Idle();
      }
      return 0;
    } catch (const RunTimeFailureEx& f) {
      if (f.number == Failure::FileNotFound) {
        autorun = false;
        in.scriptPath.clear();
        continue;
      }
      std::string text = f.description + "\r\nファイル: " + ToUtf8(in.scriptPath) + "\r\n発生場所: " +
                         std::to_string(in.lineNumber) + "行目\r\n発生文: " + ToUtf8(in.CurrentStatement());
      platform.MessageBox(text, "エラー " + std::to_string(f.number), Buttons::Ok, Icon::Warning);
      EndAfterBox();
      return 2;
    } catch (const ScriptErrorEx& e) {
      std::string text = "実行中スクリプトファイル名：" + ToUtf8(in.scriptPath) + "\r実行中の場所：" +
                         std::to_string(in.ErrorLine()) + "行目\r実行中の命令：" +
                         ToUtf8(in.CurrentCommand()) + "\rエラーの内容：" + e.message +
                         "\r\rスクリプトファイルを調べて下さい。強制終了します。";
      platform.MessageBox(text, "エラー", Buttons::Ok, Icon::Warning);
      EndAfterBox();
      return 1;
    } catch (const ScrambledHeaderEx&) {
      platform.MessageBox("このファイルはQ-Lumen用の暗号化ファイルではありません！", "エラー", Buttons::Ok,
                          Icon::Error);
      EndAfterBox();
      return 3;
    } catch (const ProgramEnd& e) {
      CloseDataFile();
      return e.exitStatus;
    }
  }
}

}  // namespace qlumen
