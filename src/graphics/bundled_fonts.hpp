// The font lookup of a player that ships its own fonts (the browser page):
// the four IPA faces in one folder, chosen by the aliases of our fonts.conf.
#pragma once
#include <string>

#include "graphics/font.hpp"

namespace qlumen {

// A lookup over the IPA files in `folder` (ending in "/"): a face name that
// `rulesPath` (data/fonts.conf) aliases is its family's file, an IPA family
// (by its English or Japanese name) is its own file, and every other name is
// the family fonts.conf appends last. A rules file that cannot be read gives
// no aliases. The rules are read on the first lookup.
FontLookup BundledFontLookup(std::string folder, std::string rulesPath);

}  // namespace qlumen
