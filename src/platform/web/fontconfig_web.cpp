// Face lookup for the browser build: the aliases of fonts.conf (a face name a
// script asks for -> an IPA family), the IPA families -> the files the page
// put in /qlumen/fonts, and every other name -> the family fonts.conf appends
// last. Only the rule forms fonts.conf uses are read.
#include "fontconfig/fontconfig.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The aliases come from fonts.conf; the fallback stays IPAPGothic unless fonts.conf names an
// append_last family.
struct FcConfig {
  std::map<std::string, std::string> aliases;  // face name -> family
  std::string fallback = "IPAPGothic";
};
// A pattern carries only the family asked for and, once matched, the font file's path.
struct FcPattern {
  std::string family;
  std::string file;
};
// Character sets are never checked, so the characters a caller asks for never change the face
// chosen.
struct FcCharSet {};

namespace {

const char kFontFolder[] = "/qlumen/fonts/";

// The IPA families under both their names, and their files.
const std::map<std::string, std::string>& FamilyFiles() {
  // Each family's two names point to the same file.
  static const std::map<std::string, std::string> files = {
      {"IPAGothic", "ipag.ttf"},   {"IPAゴシック", "ipag.ttf"},   {"IPAPGothic", "ipagp.ttf"},
      {"IPA Pゴシック", "ipagp.ttf"}, {"IPAMincho", "ipam.ttf"},    {"IPA明朝", "ipam.ttf"},
      {"IPAPMincho", "ipamp.ttf"}, {"IPA P明朝", "ipamp.ttf"},
  };
  return files;
}

// Every text between `open` and `close` tags inside `in`, in order.
std::string Between(const std::string& in, size_t& at, const char* open, const char* close) {
  size_t a = in.find(open, at);
  if (a == std::string::npos) return at = std::string::npos, "";
  a += std::strlen(open);
  size_t b = in.find(close, a);
  if (b == std::string::npos) return at = std::string::npos, "";
  at = b + std::strlen(close);
  return in.substr(a, b - a);
}

}  // namespace

extern "C" {

FcConfig* FcConfigCreate(void) { return new FcConfig; }
void FcConfigDestroy(FcConfig* config) { delete config; }

FcBool FcConfigParseAndLoad(FcConfig* config, const FcChar8* file, FcBool) {
  std::ifstream f(reinterpret_cast<const char*>(file));
  if (!f) return FcFalse;
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = s.str();
  for (size_t at = 0; at != std::string::npos;) {
    // "<alias" has no closing ">", so an alias tag that carries attributes still matches.
    std::string alias = Between(text, at, "<alias", "</alias>");
    if (at == std::string::npos) break;
    size_t i = 0;
    // The first family in an alias is the requested name and the second is the one to use instead;
    // an alias with only one family is skipped. A later alias for the same name replaces an
    // earlier one.
    std::string name = Between(alias, i, "<family>", "</family>");
    std::string preferred = i == std::string::npos ? "" : Between(alias, i, "<family>", "</family>");
    if (!name.empty() && !preferred.empty()) config->aliases[name] = preferred;
  }
  // Only the first "append_last" is read, and the first <string> after it becomes the fallback.
  size_t i = text.find("append_last");
  if (i != std::string::npos) {
    std::string last = Between(text, i, "<string>", "</string>");
    if (!last.empty()) config->fallback = last;
  }
  return FcTrue;
}

// Returning null means no system rules file is named to load.
FcChar8* FcConfigFilename(const FcChar8*) { return nullptr; }  // no system rules
void FcStrFree(FcChar8* s) { std::free(s); }
FcBool FcConfigBuildFonts(FcConfig*) { return FcTrue; }

FcPattern* FcPatternCreate(void) { return new FcPattern; }
void FcPatternDestroy(FcPattern* p) { delete p; }
FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
  // Only the first family added is kept; any other object is ignored.
  if (std::strcmp(object, FC_FAMILY) == 0 && p->family.empty()) p->family = reinterpret_cast<const char*>(s);
  return FcTrue;
}
FcBool FcPatternAddBool(FcPattern*, const char*, FcBool) { return FcTrue; }
FcBool FcPatternAddCharSet(FcPattern*, const char*, const FcCharSet*) { return FcTrue; }
FcResult FcPatternGetString(const FcPattern* p, const char* object, int id, FcChar8** s) {
  // The returned pointer points into the pattern's own string and is valid only while the pattern
  // lives.
  if (id != 0 || std::strcmp(object, FC_FILE) != 0 || p->file.empty()) return FcResultNoMatch;
  *s = reinterpret_cast<FcChar8*>(const_cast<char*>(p->file.c_str()));
  return FcResultMatch;
}
FcResult FcPatternGetInteger(const FcPattern*, const char* object, int id, int* i) {
  if (id != 0 || std::strcmp(object, FC_INDEX) != 0) return FcResultNoMatch;
  *i = 0;
  return FcResultMatch;
}
FcCharSet* FcCharSetCreate(void) { return new FcCharSet; }
void FcCharSetDestroy(FcCharSet* c) { delete c; }
FcBool FcCharSetAddChar(FcCharSet*, FcChar32) { return FcTrue; }

// The alias is applied first, then any family without a file becomes the fallback. Example: "Foo"
// with no alias becomes IPAPGothic under the default fallback.
FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind) {
  auto alias = config->aliases.find(p->family);
  if (alias != config->aliases.end()) p->family = alias->second;
  if (!FamilyFiles().count(p->family)) p->family = config->fallback;
  return FcTrue;
}
void FcDefaultSubstitute(FcPattern*) {}

// Gives no match only when the fallback itself names a family with no file; the caller owns the
// returned pattern and frees it with FcPatternDestroy.
FcPattern* FcFontMatch(FcConfig*, FcPattern* p, FcResult* result) {
  auto file = FamilyFiles().find(p->family);
  if (file == FamilyFiles().end()) {
    *result = FcResultNoMatch;
    return nullptr;
  }
  // For IPAGothic the path is "/qlumen/fonts/ipag.ttf".
  FcPattern* match = new FcPattern{p->family, kFontFolder + file->second};
  *result = FcResultMatch;
  return match;
}

}  // extern "C"
