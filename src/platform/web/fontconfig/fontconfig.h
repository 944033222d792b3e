// The part of fontconfig's interface the font renderer uses, for the browser
// build. There is no font folder to scan there: the page ships the four IPA
// faces, and the face-name rules are read from the same fonts.conf the
// desktop loads (fontconfig_web.cpp). The enhanced-metafile converter looks
// up a face's file by name, weight and slant the same way.
#pragma once
#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char FcChar8;
typedef unsigned int FcChar32;
typedef int FcBool;
#define FcFalse 0
#define FcTrue 1
typedef enum { FcResultMatch, FcResultNoMatch, FcResultTypeMismatch, FcResultNoId, FcResultOutOfMemory } FcResult;
typedef enum { FcMatchPattern, FcMatchFont, FcMatchScan } FcMatchKind;
typedef struct FcConfig FcConfig;
typedef struct FcPattern FcPattern;
typedef struct FcCharSet FcCharSet;
typedef struct FcObjectSet FcObjectSet;
typedef struct FcFontSet {
  int nfont;
  int sfont;
  FcPattern** fonts;
} FcFontSet;

#define FC_FAMILY "family"
#define FC_SCALABLE "scalable"
#define FC_CHARSET "charset"
#define FC_FILE "file"
#define FC_INDEX "index"
#define FC_SLANT "slant"
#define FC_WEIGHT "weight"
#define FC_SLANT_ITALIC 100
#define FC_WEIGHT_THIN 0
#define FC_WEIGHT_EXTRALIGHT 40
#define FC_WEIGHT_LIGHT 50
#define FC_WEIGHT_BOOK 75
#define FC_WEIGHT_MEDIUM 100
#define FC_WEIGHT_DEMIBOLD 180
#define FC_WEIGHT_BOLD 200
#define FC_WEIGHT_HEAVY 210
#define FC_WEIGHT_BLACK 210

FcConfig* FcConfigCreate(void);
void FcConfigDestroy(FcConfig* config);
FcBool FcConfigParseAndLoad(FcConfig* config, const FcChar8* file, FcBool complain);
FcChar8* FcConfigFilename(const FcChar8* name);
void FcStrFree(FcChar8* s);
FcBool FcConfigBuildFonts(FcConfig* config);
FcPattern* FcPatternCreate(void);
void FcPatternDestroy(FcPattern* p);
FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s);
FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b);
FcBool FcPatternAddCharSet(FcPattern* p, const char* object, const FcCharSet* c);
FcResult FcPatternGetString(const FcPattern* p, const char* object, int id, FcChar8** s);
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int id, int* i);
FcCharSet* FcCharSetCreate(void);
void FcCharSetDestroy(FcCharSet* c);
FcBool FcCharSetAddChar(FcCharSet* c, FcChar32 ucs4);
FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind);
void FcDefaultSubstitute(FcPattern* p);
FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result);
// Weight and slant are kept but do not change the match: the page ships one
// weight of each face.
FcPattern* FcNameParse(const FcChar8* name);
FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i);
FcPattern* FcPatternFilter(FcPattern* p, const FcObjectSet* os);
FcFontSet* FcFontSetCreate(void);
FcBool FcFontSetAdd(FcFontSet* s, FcPattern* font);
void FcFontSetDestroy(FcFontSet* s);
void FcObjectSetDestroy(FcObjectSet* os);
void FcFini(void);

#ifdef __cplusplus
}
#endif
