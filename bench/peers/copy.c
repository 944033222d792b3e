/* B6 peer: copies a 400 x 300 page of 32-bit pixels N times with memcpy. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  int n = argc > 1 ? atoi(argv[1]) : 20000;
  size_t count = 400 * 300;
  uint32_t *src = malloc(count * 4), *dst = malloc(count * 4);
  for (size_t i = 0; i < count; ++i) { src[i] = 0xFF0000; dst[i] = 0; }
  for (int k = 0; k < n; ++k) {
    memcpy(dst, src, count * 4);
    __asm__ volatile("" : : "r"(dst) : "memory");  /* every copy happens */
  }
  /* Pixels as blue*65536 + green*256 + red, as the script computes them. */
  uint32_t a = dst[0], b = dst[count - 1];
  printf("c1=%u\nc2=%u\n", (a & 0xFF) << 16 | (a & 0xFF00) | a >> 16,
         (b & 0xFF) << 16 | (b & 0xFF00) | b >> 16);
  return 0;
}
