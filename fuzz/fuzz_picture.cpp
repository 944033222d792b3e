// Decodes arbitrary bytes as a picture file: every reader (PNG, bitmap, GIF,
// JPEG, icon, metafiles) must refuse bad data without reading outside it.
#include <cstdint>

#include "core/failure.hpp"
#include "graphics/picture_io.hpp"
#include "platform/metafile_loader.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The metafile readers, as the native program registers them.
  qlumen::RegisterMetafileModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // PNG is read only by the reader of ".png" names, not by the content reader.
  (void)qlumen::DecodePng(data, size);
  try {
    qlumen::Image image = qlumen::DecodePicture(data, size);
    (void)image;
  } catch (const qlumen::RunTimeFailureEx&) {
  }
  return 0;
}
