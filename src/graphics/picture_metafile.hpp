// Windows metafiles (.wmf) and enhanced metafiles (.emf) as SVG documents:
// the file's safety checks, the converter (libwmf, libemf2svg) with the
// corrections its output needs, and the picture's size in pixels. The
// desktop's picture module rasterises the document with librsvg, the browser
// build with the browser's own SVG renderer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qlumen::pictures {

// An SVG document meant to be drawn at 96 dpi over the window background
// into a picture of width x height pixels.
struct MetafileSvg {
  std::string svg;
  int width = 0;
  int height = 0;
};

// Each throws BadPicture for a file its converter refuses, or when this build
// has no converter for the format.
MetafileSvg WmfToSvg(const uint8_t* data, size_t size);
MetafileSvg EmfToSvg(const uint8_t* data, size_t size);

}  // namespace qlumen::pictures
