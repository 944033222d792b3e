// Boxes, dialogs and the caption: /dialog, /input, /selfile and /title. The
// platform draws the boxes; these handlers choose what they show and store
// the answers.
#include "commands/handlers.hpp"
#include "core/paths.hpp"

namespace qlumen {

// Odd types (by the lowest bit, so -1 is odd) ask Yes/No, even ones show OK;
// types 2-9 add an icon by pairs.
DialogStyle DialogStyleOf(int32_t type) {
  DialogStyle s;
  s.buttons = (type & 1) ? Buttons::YesNo : Buttons::Ok;
  switch (type) {
    case 2: case 3: s.icon = Icon::Information; break;
    case 4: case 5: s.icon = Icon::Question; break;
    case 6: case 7: s.icon = Icon::Warning; break;
    case 8: case 9: s.icon = Icon::Error; break;
    default: s.icon = Icon::None; break;
  }
  return s;
}

// The button pressed goes to $@stat: 1 OK, 6 Yes, 7 No.
void CmdDialog(Call& call) {
  Machine& m = call.machine;
  Text prompt = call.TextArg();
  int32_t type = call.Number16();
  Text title = call.TextArg();
  DialogStyle s = DialogStyleOf(type);
  int answer = m.platform.MessageBox(ToUtf8(prompt, &m.in.names), ToUtf8(title, &m.in.names), s.buttons, s.icon);
  call.StoreNumber(T("$@stat"), answer, true);
}

// An empty answer (Cancel, or OK on an empty field) keeps the default with its
// kind; a typed answer is always a text.
void CmdInput(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  Text prompt = call.TextArg();
  Value fallback = call.Next();
  CheckName(name);
  std::string answer =
      m.platform.InputBox(ToUtf8(prompt, &m.in.names), "入力", ToUtf8(TextForm(fallback), &m.in.names));
  if (!answer.empty()) call.StoreText(name, FromUtf8(answer));
  else if (fallback.isText) call.StoreText(name, fallback.text);
  else call.StoreNumber(name, fallback.number);
}

// Mode 0 asks for an existing file to open, any other mode for a file to save;
// both start in the running script's folder. Cancel stores the empty text.
void CmdSelfile(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  Text filter = call.TextArg();
  int32_t mode = call.Number16();
  CheckName(name);
  if (filter.empty()) ScriptError("選択するファイル形式を指定して下さい。");
  std::string folder = m.in.scriptFolder.empty() ? std::string() : MapPath(m.in.scriptFolder, &m.in.names);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string chosen = mode == 0
                           ? m.platform.OpenFileDialog(ToUtf8(filter, &m.in.names), folder, "ファイルを開く")
                           : m.platform.SaveFileDialog(ToUtf8(filter, &m.in.names), folder, "ファイルを保存");
  // The player chose it: the game may read it, and write it when chosen to save.
  m.in.files.AllowChosenFile(chosen, mode == 0 ? FileAccess::Read : FileAccess::Write);
  // Characters CP932 lacks are carried, so the path comes back whole.
  call.StoreText(name, ScriptName(chosen, m.in.names));
}

// A number sets its digits as the caption.
void CmdTitle(Call& call) {
  Machine& m = call.machine;
  m.platform.SetCaption(ToUtf8(call.TextArg(), &m.in.names));
}

}  // namespace qlumen
