// Loads the metafile module on first use (see metafile_loader.hpp).
#include "platform/metafile_loader.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "core/failure.hpp"
#include "core/paths.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"

namespace qlumen {

namespace {

using namespace pictures;

// Finds the module beside the running program, or else in the build folder
// (where the tests and tools run from folders of their own).
ModuleEntry LoadModule() {
  std::string tried;
  for (const std::string& folder : {ExecutableFolder(), std::string(QLUMEN_CODEC_DIR "/")}) {
    if (folder.empty()) continue;
    std::string path = folder + kMetafileModule;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (auto entry = reinterpret_cast<ModuleEntry>(dlsym(module, kMetafileModuleEntry))) return entry;
    }
    tried += "\n  " + path + ": " + dlerror();
  }
  std::fprintf(stderr, "qlumen: cannot load the picture readers:%s\n", tried.c_str());
  return nullptr;
}

// The module's entry, loaded at the first call.
ModuleEntry Module() {
  static const ModuleEntry entry = LoadModule();
  return entry;
}

template <Codec codec>
Image DecodeWithModule(const uint8_t* d, size_t n) {
  const ModuleEntry entry = Module();
  if (!entry) BadPicture();
  Image image;
  if (int failure = entry(int(codec), d, n, &image)) RunTimeFailure(Failure::Number(failure));
  return image;
}

}  // namespace

bool MetafileModuleReady() { return Module() != nullptr; }

void RegisterMetafileModule() {
  RegisterPictureDecoder(Codec::Wmf, DecodeWithModule<Codec::Wmf>);
  RegisterPictureDecoder(Codec::Emf, DecodeWithModule<Codec::Emf>);
}

}  // namespace qlumen
