// The native program's metafile readers: the module qlumen-pictures.so
// (src/graphics/metafile_module.cpp), loaded the first time a metafile is read.
#pragma once

namespace qlumen {

// Registers the module's Windows-metafile and enhanced-metafile readers as
// the picture readers of those codecs (RegisterPictureDecoder). The module is
// looked for beside the running program, then in the build folder; when it
// cannot be loaded, standard error says so once and every metafile is
// refused as no picture.
void RegisterMetafileModule();

// Loads the module now if it is not loaded yet; false when it cannot be
// (standard error has said why).
bool MetafileModuleReady();

}  // namespace qlumen
