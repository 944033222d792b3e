// Picture commands: /pload draws a picture file onto a page through the
// loading buffer picture1; /picsave writes a page as a Windows bitmap and
// /pngsave (also /picsavep) as PNG.
#include "commands/handlers.hpp"
#include "core/failure.hpp"
#include "core/paths.hpp"
#include "graphics/blit.hpp"
#include "graphics/picture_io.hpp"

namespace qlumen {

namespace {

// Names ending in ".png", in any letter case, go to the PNG reader.
bool IsPngName(const Text& name) {
  return name.size() >= 4 && LowerCase(TextView(name).substr(name.size() - 4)) == T(".png");
}

}  // namespace

// Every run-time failure of /pload, its arguments included, becomes a script
// error here; page and expression errors pass through unchanged.
void CmdPload(Call& call) {
  Machine& m = call.machine;
  Text name;
  try {
    int page = call.Number16();
    name = call.TextArg();
    int x = call.Number16(), y = call.Number16();
    Machine::CheckPage(page);
    const std::string path = MapPath(name);
    if (IsPngName(name)) {
      // A PNG that cannot be read gives no picture and no message; the page
      // stays as it was.
      std::optional<Image> png = LoadPngPicture(path);
      if (!png) return;
      m.picture1 = std::move(*png);
    } else {
      m.picture1 = LoadPicture(path);
    }
    CopyArea(m.picture1, 0, 0, m.picture1.width, m.picture1.height, m.pages[page].image, x, y);
    m.RefreshPage(page);
  } catch (const RunTimeFailureEx& e) {
    // The loader's unexpected failure is reported like a missing file.
    if (e.number == Failure::FileNotFound || e.number == Failure::LoaderUnexpected)
      ScriptError("\"" + ToUtf8(name) + "\"というファイルは存在しません。");
    ScriptError(e.description);
  }
}

// Writes a Windows bitmap whatever the name's extension; a failure to write
// is a run-time failure of the program.
void CmdPicsave(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16();
  Text name = call.TextArg();
  Machine::CheckPage(page);
  SaveBmpFile(m.pages[page].image, MapPath(name));
}

// Reports nothing: an empty name or a failed write leave the program running.
void CmdPngsave(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16();
  Text name = call.TextArg();
  Machine::CheckPage(page);
  if (name.empty()) return;
  SavePngFile(m.pages[page].image, MapPath(name));
}

}  // namespace qlumen
