// Face names to font files through fontconfig.
#include "platform/fontconfig_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include "core/paths.hpp"

#ifndef QLUMEN_SOURCE_DIR
#define QLUMEN_SOURCE_DIR "."
#endif
// From the installed programs' folder to the data folder, with a final "/".
#ifndef QLUMEN_PRIVATE_TO_DATA
#define QLUMEN_PRIVATE_TO_DATA "../../share/qlumen/"
#endif

namespace qlumen {

namespace {

// One configuration for the whole run: our rules first, so that they see the
// face names as scripts wrote them; then the system's configuration (font
// folders, generic families). The rules are installed in the data folder, or
// read from the source tree. Null when fontconfig cannot start.
FcConfig* Config() {
  static FcConfig* const config = [] {
    FcConfig* c = FcConfigCreate();
    if (!c) return c;
    for (const std::string& path : {ExecutableFolder() + QLUMEN_PRIVATE_TO_DATA "fonts.conf",
                                    std::string(QLUMEN_SOURCE_DIR) + "/data/fonts.conf"}) {
      if (access(path.c_str(), R_OK) == 0) {
        FcConfigParseAndLoad(c, reinterpret_cast<const FcChar8*>(path.c_str()), FcFalse);
        break;
      }
    }
    if (FcChar8* system = FcConfigFilename(nullptr)) {
      FcConfigParseAndLoad(c, system, FcFalse);
      FcStrFree(system);
    }
    FcConfigBuildFonts(c);
    return c;
  }();
  return config;
}

}  // namespace

FontFile FontconfigFontFile(const std::string& name) {
  FontFile found;
  FcConfig* config = Config();
  if (!config) return found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return found;
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (FcCharSet* japanese = FcCharSetCreate()) {
    for (FcChar32 c : {0x3042u, 0x30A2u, 0x6F22u}) FcCharSetAddChar(japanese, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, japanese);
    FcCharSetDestroy(japanese);
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      found.path = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace qlumen
