// Picture commands: /pload draws a picture file onto a page through the
// loading buffer picture1; /picsave writes a page as a Windows bitmap and
// /pngsave (also /picsavep) as PNG.
#include <cerrno>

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
  Image loaded;
  int page = 0, x = 0, y = 0;
  try {
    page = call.Number16();
    name = call.TextArg();
    x = call.Number16(), y = call.Number16();
    Machine::CheckPage(page);
    // A PNG that cannot be read (missing included) gives no picture and no
    // message; the page stays as it was. A refused path always ends the run.
    const bool png = IsPngName(name);
    OpenedFile file = m.OpenGameFile(name);
    if (!file.ok()) {
      if (png) return;
      RunTimeFailure(FileFailure(file.error, FileUse::Load, MapPath(name, &m.in.names)));
    }
    std::string bytes;
    int err = ReadWhole(file.fd, kMaxPictureFileBytes, bytes);
    if (err != 0 && png) return;
    if (err == EFBIG) RunTimeFailure(Failure::BadPicture);
    if (err != 0) RunTimeFailure(Failure::BadPathName);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (png) {
      std::optional<Image> image = DecodePng(data, bytes.size());
      if (!image) return;
      loaded = std::move(*image);
    } else {
      loaded = DecodePicture(data, bytes.size());
    }
  } catch (const RunTimeFailureEx& e) {
    // The loader's unexpected failure is reported like a missing file.
    if (e.number == Failure::FileNotFound || e.number == Failure::LoaderUnexpected)
      ScriptError("\"" + ToUtf8(name, &m.in.names) + "\"というファイルは存在しません。");
    ScriptError(e.description);
  }
  // The loading buffer takes the picture's memory from the run's budget: a
  // picture that does not fit ends the run with failure 7, as anything that
  // outgrows the budget does.
  m.in.memory.Change(PixelBytes(int64_t(loaded.width) * loaded.height -
                                int64_t(m.picture1.width) * m.picture1.height));
  m.picture1 = std::move(loaded);
  CopyArea(m.picture1, 0, 0, m.picture1.width, m.picture1.height, m.pages[page].image, x, y);
  m.RefreshPage(page);
}

namespace {

// Writes a whole file through a new file that replaces the old one only
// when complete. Returns true, or false with the failure: that of creating
// the file when it cannot be created, that of writing when writing it or
// putting it in place fails.
bool WritePicture(Machine& m, const Text& name, const std::vector<uint8_t>& bytes, Failure::Number& failure) {
  PendingFile file = m.CreateGameFile(name);
  if (!file.ok()) {
    failure = FileFailure(file.error, FileUse::Create, MapPath(name, &m.in.names));
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size() || !file.Commit()) {
    failure = FileFailure(errno, FileUse::Write);
    return false;
  }
  return true;
}

}  // namespace

// Writes a Windows bitmap whatever the name's extension; a failure to write
// is a run-time failure of the program.
void CmdPicsave(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16();
  Text name = call.TextArg();
  Machine::CheckPage(page);
  Failure::Number failure;
  if (!WritePicture(m, name, EncodeBmp(m.pages[page].image), failure)) RunTimeFailure(failure);
}

// Reports nothing: an empty name or a failed write leave the program running.
// A name the game may not use still ends it.
void CmdPngsave(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16();
  Text name = call.TextArg();
  Machine::CheckPage(page);
  if (name.empty()) return;
  std::vector<uint8_t> png = EncodePng(m.pages[page].image);
  Failure::Number ignored;
  if (!png.empty()) WritePicture(m, name, png, ignored);
}

}  // namespace qlumen
