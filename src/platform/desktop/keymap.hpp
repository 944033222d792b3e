// Translation of SDL's physical keys and mouse buttons to the Windows
// virtual-key numbers that scripts ask for.
#pragma once
#include <SDL.h>

namespace qlumen {

// The virtual key of a physical key and, for the left/right-specific Shift,
// Ctrl and Alt keys, the shared number (16, 17, 18) that follows them.
// vk 0: the key has no number.
struct KeyNumbers {
  int vk = 0;
  int shared = 0;
};

// japanese: the layout is a Japanese one (its punctuation keys carry other
// numbers than on a US layout). numLock: the numeric pad gives digits.
KeyNumbers VirtualKeyOf(SDL_Scancode code, bool japanese, bool numLock);

// SDL mouse button (1 left, 2 middle, 3 right, 4, 5 extra) -> 1, 4, 2, 5, 6; 0 for others.
int VirtualKeyOfButton(int sdlButton);

}  // namespace qlumen
