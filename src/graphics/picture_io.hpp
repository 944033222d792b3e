// Picture files: reading every supported format into an Image, writing
// Windows bitmaps and PNG files.
#pragma once
#include <string>

#include "graphics/page.hpp"

namespace qlumen {

// Writes the image as a 24-bit PNG file. Replaces an existing file only once
// the new one is complete. Returns false on any failure.
bool SavePngFile(const Image& image, const std::string& path);

}  // namespace qlumen
