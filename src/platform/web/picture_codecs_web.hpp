// The browser build's own picture readers: what the engine leaves to the
// platform (see RegisterPictureDecoder).
#pragma once

namespace qlumen {

// Registers the browser's enhanced-metafile reader. Windows metafiles have
// no reader in this build: such a file is refused as no picture.
void RegisterBrowserPictureDecoders();

}  // namespace qlumen
