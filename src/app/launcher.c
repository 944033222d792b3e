/* The qlumen command: starts qlumen-headless for a run with --headless and
 * qlumen-desktop otherwise, both from this program's own folder. Headless
 * runs so never load the window, dialog and sound libraries, which take
 * longer to load than most scripts take to run. */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* program = "qlumen-desktop";
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--headless") == 0) program = "qlumen-headless";

  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    fprintf(stderr, "qlumen: cannot find my own folder\n");
    return 70;
  }
  path[n] = '\0';
  char* slash = strrchr(path, '/');
  size_t folder = slash ? (size_t)(slash - path + 1) : 0;
  if (folder + strlen(program) + 1 > sizeof path) {
    fprintf(stderr, "qlumen: folder name too long\n");
    return 70;
  }
  strcpy(path + folder, program);
  execv(path, argv);
  fprintf(stderr, "qlumen: cannot start %s: %s\n", path, strerror(errno));
  return 70;
}
