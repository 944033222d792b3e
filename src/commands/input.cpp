// Keyboard and mouse: /inkey, /keyst, /mouse and /chkrect. Keys and mouse
// buttons are Windows virtual-key numbers asked of the platform at the moment
// of the query; the mouse position is the one last reported by an event.
#include "commands/handlers.hpp"

namespace qlumen {

namespace {

// The key ranges /inkey scans, in order; a lower number wins.
constexpr int kInkeyRanges[][2] = {{1, 18}, {27, 127}, {186, 227}};

}  // namespace

// Stores the first pressed key of the three ranges (0 for none), then yields.
void CmdInkey(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  CheckName(name);
  int found = 0;
  for (const auto& range : kInkeyRanges) {
    for (int vk = range[0]; vk <= range[1] && !found; ++vk) {
      if (m.platform.IsKeyPressed(vk)) found = vk;
    }
    if (found) break;
  }
  call.StoreNumber(name, found);
  m.Yield();
}

void CmdKeyst(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  int32_t key = call.Number16();
  CheckName(name);
  if (key < 1 || key > 255) ScriptError("キー番号は1～255の範囲内で設定して下さい。");
  call.StoreNumber(name, m.platform.IsKeyPressed(key) ? 1 : 0);
}

// The second name is taken as written: a blank after the comma makes it invalid.
void CmdMouse(Call& call) {
  Machine& m = call.machine;
  Text nameX = call.Raw();
  Text nameY = call.Raw();
  CheckName(nameX);
  CheckName(nameY);
  call.StoreNumber(nameX, m.mouseX);
  call.StoreNumber(nameY, m.mouseY);
}

// 1 when the recorded mouse position lies in the rectangle. The right and
// bottom edges are computed in 16 bits, the sum before the 1 is taken off.
void CmdChkrect(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  int32_t x = call.Number16(), y = call.Number16();
  int32_t width = call.Number16(), height = call.Number16();
  CheckName(name);
  int32_t right = Corner16(x, width);
  int32_t bottom = Corner16(y, height);
  bool inside = x <= m.mouseX && m.mouseX <= right && y <= m.mouseY && m.mouseY <= bottom;
  call.StoreNumber(name, inside ? 1 : 0);
}

}  // namespace qlumen
