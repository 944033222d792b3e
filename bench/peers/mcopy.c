/* B7 peer: N masked 32 x 32 sprites onto a 400 x 300 page, new = (old | mask) & picture. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* W and H are the page's size and S the side of a square sprite; 368 and 268 below are W - S and H
   - S, so every sprite lies wholly inside the page. */
enum { W = 400, H = 300, S = 32 };

/* Swaps the low and high bytes, for example 0xFF0000 gives 0x0000FF, so a stored pixel prints as
   the script's blue*65536 + green*256 + red. */
static uint32_t rgb(uint32_t p) { return (p & 0xFF) << 16 | (p & 0xFF00) | p >> 16; }

int main(int argc, char **argv) {
  int n = argc > 1 ? atoi(argv[1]) : 200000;
  static uint32_t page[W * H], pic[S * S], mask[S * S];
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      /* The middle 16 x 16 square, columns and rows 8 to 23, is red and opaque; the white border
         around it is transparent. */
      int inner = x >= 8 && x < 24 && y >= 8 && y < 24;
      pic[y * S + x] = inner ? 0xFF0000 : 0xFFFFFF;
      mask[y * S + x] = inner ? 0xFFFFFF : 0x000000;
    }
  for (int i = 1; i <= n; ++i) {
    int dx = i % 368, dy = i % 268;
    for (int y = 0; y < S; ++y) {
      uint32_t *to = page + (dy + y) * W + dx;
      const uint32_t *p = pic + y * S, *m = mask + y * S;
      /* Where the mask is white, old | mask is white and the AND leaves the picture's red; where
         it is black, the white picture leaves the old pixel unchanged. */
      for (int x = 0; x < S; ++x) to[x] = (to[x] | m[x]) & p[x];
    }
  }
  printf("c1=%u\nc2=%u\nc3=%u\n", rgb(page[100 * W + 100]), rgb(page[150 * W + 200]),
         rgb(page[280 * W + 370]));
  return 0;
}
