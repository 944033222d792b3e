// The font and picture libraries (FreeType, fontconfig, libspng,
// libjpeg-turbo), opened the first time a run calls one of their functions.
// Only qlumen-headless links this file: most headless runs draw no text and
// read no picture, and loading these libraries with their own dependencies
// at start-up took longer than the whole run of a short script. Each
// function below stands in for the library's own: its first call opens the
// library (once for all its functions) and finds the real function, which
// every call then runs. The signatures are checked against the libraries'
// headers, which declare the same C functions.
//
// The program is linked with --as-needed, so a library none of whose
// functions is left unresolved here is not loaded at start-up; a function
// used elsewhere and missing from this list still works (its library is
// then loaded at start-up again). tests/lazy_libraries.cmake checks the list
// is complete.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <jpeglib.h>
#include <spng.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// The library `soname`, opened now; the program ends when it cannot be, as
// it would have at start-up had the library been linked as usual.
void* Open(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "qlumen: %s を読み込めません / cannot load %s: %s\n", soname, soname, dlerror());
    _exit(70);
  }
  return handle;
}

void* Find(void* library, const char* soname, const char* name) {
  void* f = dlsym(library, name);
  if (!f) {
    std::fprintf(stderr, "qlumen: %s に %s がありません / %s has no %s\n", soname, name, soname, name);
    _exit(70);
  }
  return f;
}

// Each library opened at its first use (thread-safe, as every static here).
void* Freetype() {
  static void* const handle = Open(QLUMEN_SONAME_FREETYPE);
  return handle;
}
void* Fontconfig() {
  static void* const handle = Open(QLUMEN_SONAME_FONTCONFIG);
  return handle;
}
void* Spng() {
  static void* const handle = Open(QLUMEN_SONAME_SPNG);
  return handle;
}
void* Jpeg() {
  static void* const handle = Open(QLUMEN_SONAME_JPEG);
  return handle;
}

}  // namespace

// The stand-in for `name` of `library`: its parameters as declared, and the
// names they are passed on by.
#define QLUMEN_LAZY(library, soname, R, name, params, args)                                    \
  extern "C" R name params {                                                                  \
    static const auto real = reinterpret_cast<R(*) params>(Find(library(), soname, #name));  \
    return real args;                                                                         \
  }
#define FT(R, name, params, args) QLUMEN_LAZY(Freetype, QLUMEN_SONAME_FREETYPE, R, name, params, args)
#define FC(R, name, params, args) QLUMEN_LAZY(Fontconfig, QLUMEN_SONAME_FONTCONFIG, R, name, params, args)
#define PNG(R, name, params, args) QLUMEN_LAZY(Spng, QLUMEN_SONAME_SPNG, R, name, params, args)
#define JPG(R, name, params, args) QLUMEN_LAZY(Jpeg, QLUMEN_SONAME_JPEG, R, name, params, args)

FT(FT_Error, FT_Init_FreeType, (FT_Library * a), (a))
FT(FT_Error, FT_Done_FreeType, (FT_Library a), (a))
FT(FT_Error, FT_New_Face, (FT_Library a, const char* b, FT_Long c, FT_Face* d), (a, b, c, d))
FT(FT_Error, FT_Done_Face, (FT_Face a), (a))
FT(FT_UInt, FT_Get_Char_Index, (FT_Face a, FT_ULong b), (a, b))
FT(FT_Error, FT_Load_Glyph, (FT_Face a, FT_UInt b, FT_Int32 c), (a, b, c))
FT(FT_Error, FT_Render_Glyph, (FT_GlyphSlot a, FT_Render_Mode b), (a, b))
FT(FT_Error, FT_Set_Pixel_Sizes, (FT_Face a, FT_UInt b, FT_UInt c), (a, b, c))
FT(FT_Error, FT_Outline_EmboldenXY, (FT_Outline * a, FT_Pos b, FT_Pos c), (a, b, c))
FT(void, FT_Outline_Transform, (const FT_Outline* a, const FT_Matrix* b), (a, b))

FC(FcCharSet*, FcCharSetCreate, (void), ())
FC(FcBool, FcCharSetAddChar, (FcCharSet * a, FcChar32 b), (a, b))
FC(void, FcCharSetDestroy, (FcCharSet * a), (a))
FC(FcConfig*, FcConfigCreate, (void), ())
FC(void, FcConfigDestroy, (FcConfig * a), (a))
FC(FcBool, FcConfigBuildFonts, (FcConfig * a), (a))
FC(FcChar8*, FcConfigFilename, (const FcChar8* a), (a))
FC(FcBool, FcConfigParseAndLoad, (FcConfig * a, const FcChar8* b, FcBool c), (a, b, c))
FC(FcBool, FcConfigSubstitute, (FcConfig * a, FcPattern* b, FcMatchKind c), (a, b, c))
FC(void, FcDefaultSubstitute, (FcPattern * a), (a))
FC(FcPattern*, FcFontMatch, (FcConfig * a, FcPattern* b, FcResult* c), (a, b, c))
FC(FcPattern*, FcPatternCreate, (void), ())
FC(void, FcPatternDestroy, (FcPattern * a), (a))
FC(FcBool, FcPatternAddBool, (FcPattern * a, const char* b, FcBool c), (a, b, c))
FC(FcBool, FcPatternAddCharSet, (FcPattern * a, const char* b, const FcCharSet* c), (a, b, c))
FC(FcBool, FcPatternAddString, (FcPattern * a, const char* b, const FcChar8* c), (a, b, c))
FC(FcResult, FcPatternGetInteger, (const FcPattern* a, const char* b, int c, int* d), (a, b, c, d))
FC(FcResult, FcPatternGetString, (const FcPattern* a, const char* b, int c, FcChar8** d), (a, b, c, d))
FC(void, FcStrFree, (FcChar8 * a), (a))

PNG(spng_ctx*, spng_ctx_new, (int a), (a))
PNG(void, spng_ctx_free, (spng_ctx * a), (a))
PNG(int, spng_set_png_buffer, (spng_ctx * a, const void* b, size_t c), (a, b, c))
PNG(int, spng_set_png_file, (spng_ctx * a, FILE* b), (a, b))
PNG(void*, spng_get_png_buffer, (spng_ctx * a, size_t* b, int* c), (a, b, c))
PNG(int, spng_set_image_limits, (spng_ctx * a, uint32_t b, uint32_t c), (a, b, c))
PNG(int, spng_set_chunk_limits, (spng_ctx * a, size_t b, size_t c), (a, b, c))
PNG(int, spng_set_option, (spng_ctx * a, enum spng_option b, int c), (a, b, c))
PNG(int, spng_get_ihdr, (spng_ctx * a, struct spng_ihdr* b), (a, b))
PNG(int, spng_set_ihdr, (spng_ctx * a, struct spng_ihdr* b), (a, b))
PNG(int, spng_decoded_image_size, (spng_ctx * a, int b, size_t* c), (a, b, c))
PNG(int, spng_decode_image, (spng_ctx * a, void* b, size_t c, int d, int e), (a, b, c, d, e))
PNG(int, spng_encode_image, (spng_ctx * a, const void* b, size_t c, int d, int e), (a, b, c, d, e))

JPG(struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * a), (a))
JPG(void, jpeg_CreateDecompress, (j_decompress_ptr a, int b, size_t c), (a, b, c))
JPG(void, jpeg_destroy_decompress, (j_decompress_ptr a), (a))
JPG(void, jpeg_mem_src, (j_decompress_ptr a, const unsigned char* b, unsigned long c), (a, b, c))
JPG(int, jpeg_read_header, (j_decompress_ptr a, boolean b), (a, b))
JPG(boolean, jpeg_start_decompress, (j_decompress_ptr a), (a))
JPG(JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr a, JSAMPARRAY b, JDIMENSION c), (a, b, c))
JPG(boolean, jpeg_finish_decompress, (j_decompress_ptr a), (a))
