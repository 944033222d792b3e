// The browser build's own picture readers: what the engine leaves to the
// platform (see RegisterPictureDecoder).
#pragma once

namespace qlumen {

// Where the page puts the drawings of the game's metafiles that the export
// made (game.json's "pictures"): HASH.png, the picture, or HASH.failure, the
// number of the run-time failure the desktop reports for that metafile; HASH
// is the SHA-256 of the metafile's bytes in lower-case hexadecimal.
constexpr const char kDrawnMetafileFolder[] = "/qlumen/pictures/";

// Registers the Windows-metafile and enhanced-metafile readers, which show
// those drawings: a metafile without one (not exported with the game) is
// refused as no picture.
void RegisterBrowserPictureDecoders();

}  // namespace qlumen
