// A run's whole state taken (Machine::Snapshot) and put back (Machine::Restore).
#include "commands/machine.hpp"
#include "core/paths.hpp"

namespace qlumen {

namespace {

int64_t PixelsHeld(const std::array<Page, 8>& pages, const Image& picture1) {
  int64_t pixels = int64_t(picture1.width) * picture1.height;
  for (const Page& pg : pages) pixels += int64_t(pg.image.width) * pg.image.height;
  return pixels;
}

}  // namespace

RunSnapshot Machine::Snapshot() const {
  RunSnapshot s;
  s.dataFile = dataFile.Save();
  s.interpreter = in.Save();
  s.pages = pages;
  s.picture1 = picture1;
  s.mouseX = mouseX;
  s.mouseY = mouseY;
  s.music = music;
  s.rng = rng;
  s.platform = platform.SaveState();
  return s;
}

void Machine::Restore(const RunSnapshot& s) {
  // The one part that can fail goes first. A file being written gets a new
  // file of its own, opened as /open opened it.
  PendingFile reopened;
  if (s.dataFile.state == DataFile::State::Writing) {
    reopened = in.files.OpenWrite(s.dataFile.path);
    if (!reopened.ok()) {
      dataFile.Drop();
      RunTimeFailure(FileFailure(reopened.error, FileUse::WriteData, MapPath(s.dataFile.path, &in.names)));
    }
  }
  dataFile.Restore(s.dataFile, std::move(reopened));

  in.Restore(s.interpreter);
  const int64_t pixelsBefore = PixelsHeld(pages, picture1);
  const bool resized = pages[0].image.width != s.pages[0].image.width || pages[0].image.height != s.pages[0].image.height;
  pages = s.pages;
  pageZeroAsMade_ = false;
  picture1 = s.picture1;
  in.memory.Restored(PixelBytes(PixelsHeld(pages, picture1) - pixelsBefore));
  mouseX = s.mouseX;
  mouseY = s.mouseY;
  music = s.music;
  rng = s.rng;
  platform.RestoreState(s.platform.get());
  if (resized) platform.SetScreenSize(pages[0].image.width, pages[0].image.height);
}

}  // namespace qlumen
