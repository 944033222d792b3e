// The part of fontconfig's interface the font renderer uses, for the browser
// build. There is no font folder to scan there: the page ships the four IPA
// faces, and the face-name rules are read from the same fonts.conf the
// desktop loads (fontconfig_web.cpp).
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

#define FC_FAMILY "family"
#define FC_SCALABLE "scalable"
#define FC_CHARSET "charset"
#define FC_FILE "file"
#define FC_INDEX "index"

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

#ifdef __cplusplus
}
#endif
