// SDL's physical keys and mouse buttons as the engine's physical keys; the
// numbers scripts ask for come from the engine's one table (platform/keys).
#pragma once
#include <SDL.h>

#include "platform/keys.hpp"

namespace qlumen {

// None: a key the engine has no place for.
PhysicalKey PhysicalKeyOf(SDL_Scancode code);

// SDL mouse button (1 left, 2 middle, 3 right, 4, 5 extra); None for others.
PhysicalKey PhysicalKeyOfButton(int sdlButton);

}  // namespace qlumen
