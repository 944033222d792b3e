// The font lookup of the desktop and the headless player: fontconfig, with
// our own face-name rules (data/fonts.conf) before the system's.
#pragma once
#include <string>

#include "graphics/font.hpp"

namespace qlumen {

// The font file for a face name. Asks for Japanese coverage, so that an
// unknown name still gets kana and kanji. fontconfig starts on the first call.
FontFile FontconfigFontFile(const std::string& face);

}  // namespace qlumen
