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
void CmdDialog(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text prompt = a.TextArg();
  int32_t type = a.Number16();
  Text title = a.TextArg();
  DialogStyle s = DialogStyleOf(type);
  int answer = m.platform.MessageBox(ToUtf8(prompt), ToUtf8(title), s.buttons, s.icon);
  m.StoreNumber(T("$@stat"), answer, true);
}

// An empty answer (Cancel, or OK on an empty field) keeps the default with its
// kind; a typed answer is always a text.
void CmdInput(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text prompt = a.TextArg();
  Value fallback = a.Next();
  CheckName(name);
  std::string answer = m.platform.InputBox(ToUtf8(prompt), "入力", ToUtf8(TextForm(fallback)));
  if (!answer.empty()) m.StoreText(name, FromUtf8(answer));
  else if (fallback.isText) m.StoreText(name, fallback.text);
  else m.StoreNumber(name, fallback.number);
}

// Mode 0 asks for an existing file to open, any other mode for a file to save;
// both start in the running script's folder. Cancel stores the empty text.
void CmdSelfile(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text filter = a.TextArg();
  int32_t mode = a.Number16();
  CheckName(name);
  if (filter.empty()) ScriptError("選択するファイル形式を指定して下さい。");
  std::string folder = m.in.scriptFolder.empty() ? std::string() : MapPath(m.in.scriptFolder);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string chosen = mode == 0
                           ? m.platform.OpenFileDialog(ToUtf8(filter), folder, "ファイルを開く")
                           : m.platform.SaveFileDialog(ToUtf8(filter), folder, "ファイルを保存");
  // The player chose it: the game may read it, and write it when chosen to save.
  m.in.files.AllowChosenFile(chosen, mode == 0 ? FileAccess::Read : FileAccess::Write);
  m.StoreText(name, ScriptName(chosen));
}

// A number sets its digits as the caption.
void CmdTitle(Machine& m, const Text& arg) {
  Args a(m, arg);
  m.platform.SetCaption(ToUtf8(a.TextArg()));
}

}  // namespace qlumen
