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

// The loader's unexpected failure, reported like a missing file.
constexpr int kFailureLoaderUnexpected = 50003;

// Names ending in ".png", in any letter case, go to the PNG reader.
bool IsPngName(const Text& name) {
  return name.size() >= 4 && LowerCase(TextView(name).substr(name.size() - 4)) == T(".png");
}

}  // namespace

// Every run-time failure of /pload, its arguments included, becomes a script
// error here; page and expression errors pass through unchanged.
void CmdPload(Machine& m, const Text& arg) {
  Text name;
  try {
    Args a(m, arg);
    int page = a.Number16();
    name = a.TextArg();
    int x = a.Number16(), y = a.Number16();
    Machine::CheckPage(page);
    // A PNG that cannot be read (missing included) gives no picture and no
    // message; the page stays as it was. A refused path always ends the run.
    const bool png = IsPngName(name);
    OpenedFile file = m.OpenGameFile(name);
    if (!file.ok()) {
      if (png) return;
      RunTimeFailure(file.error == ENOENT || file.error == ENOTDIR || name.empty() ? kFailureFileNotFound
                                                                                   : kFailureFileAccess);
    }
    std::string bytes;
    int err = ReadWhole(file.fd, kMaxPictureFileBytes, bytes);
    if (err != 0 && png) return;
    if (err == EFBIG) RunTimeFailure(kFailureBadPicture);
    if (err != 0) RunTimeFailure(kFailureFileAccess);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (png) {
      std::optional<Image> image = DecodePng(data, bytes.size());
      if (!image) return;
      m.picture1 = std::move(*image);
    } else {
      m.picture1 = DecodePicture(data, bytes.size());
    }
    CopyArea(m.picture1, 0, 0, m.picture1.width, m.picture1.height, m.pages[page].image, x, y);
    m.RefreshPage(page);
  } catch (const RunTimeFailureEx& e) {
    if (e.number == kFailureFileNotFound || e.number == kFailureLoaderUnexpected)
      ScriptError("\"" + ToUtf8(name) + "\"というファイルは存在しません。");
    ScriptError(e.description);
  }
}

namespace {

// Writes a whole file through a new file that replaces the old one only
// when complete. Returns 0 or the failure number: 75 when it cannot be
// created or put in place, 57 when writing fails.
int WritePicture(Machine& m, const Text& name, const std::vector<uint8_t>& bytes) {
  PendingFile file = m.CreateGameFile(name);
  if (!file.ok()) return kFailureFileAccess;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return kFailureDeviceIo;
  if (!file.Commit()) return errno == ENOSPC || errno == EIO ? kFailureDeviceIo : kFailureFileAccess;
  return 0;
}

}  // namespace

// Writes a Windows bitmap whatever the name's extension; a failure to write
// is a run-time failure of the program.
void CmdPicsave(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16();
  Text name = a.TextArg();
  Machine::CheckPage(page);
  if (int failure = WritePicture(m, name, EncodeBmp(m.pages[page].image))) RunTimeFailure(failure);
}

// Reports nothing: an empty name or a failed write leave the program running.
// A name the game may not use still ends it.
void CmdPngsave(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16();
  Text name = a.TextArg();
  Machine::CheckPage(page);
  if (name.empty()) return;
  std::vector<uint8_t> png = EncodePng(m.pages[page].image);
  if (!png.empty()) WritePicture(m, name, png);
}

}  // namespace qlumen
