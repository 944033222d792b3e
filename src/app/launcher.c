/* The qlumen command: starts qlumen-headless for a run with --headless (and
 * for --help, --help-command, --check, --convert, --replay, --render-picture
 * and --version) and qlumen-desktop otherwise. Headless runs so never load the
 * window, dialog and sound libraries, which take longer to load than most
 * scripts take to run.
 *
 * The two programs are looked for, in order: beside this launcher (a build
 * tree); in the private folder relative to the launcher's real location (an
 * installed tree, wherever it was moved or staged); in the private folder the
 * build was configured to install into (a copy of the launcher elsewhere). */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef QLUMEN_BIN_TO_PRIVATE
#define QLUMEN_BIN_TO_PRIVATE "../libexec/qlumen/"
#endif
#ifndef QLUMEN_INSTALLED_PRIVATE
#define QLUMEN_INSTALLED_PRIVATE "/usr/local/libexec/qlumen/"
#endif

/* Writes FOLDER followed by NAME into OUT; 0 when it does not fit. */
static int Join(char* out, size_t size, const char* folder, const char* name) {
  int n = snprintf(out, size, "%s%s", folder, name);
  return n > 0 && (size_t)n < size;
}

int main(int argc, char** argv) {
#ifdef QLUMEN_HAVE_DESKTOP
  const char* program = "qlumen-desktop";
#else
  const char* program = "qlumen-headless";
#endif
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--headless") == 0 || strcmp(argv[i], "--help") == 0 ||
        strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--version") == 0 ||
        strcmp(argv[i], "--help-command") == 0 || strcmp(argv[i], "--check") == 0 || strcmp(argv[i], "--replay") == 0 ||
        strcmp(argv[i], "--convert") == 0 || strcmp(argv[i], "--render-picture") == 0)
      program = "qlumen-headless";

  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    fprintf(stderr, "qlumen: cannot find my own folder\n");
    return 70;
  }
  self[n] = '\0';
  char* slash = strrchr(self, '/');
  slash[1] = '\0';  // readlink gives an absolute path: there is a "/"

  /* The script's view of "the program's folder" (autorun.qsx, the start-up
   * dialog) is the folder of this launcher, not of the private programs. */
  setenv("QLUMEN_PROGRAM_FOLDER", self, 1);

  char relative[PATH_MAX], path[PATH_MAX];
  const char* folders[3] = {self, NULL, QLUMEN_INSTALLED_PRIVATE};
  if (Join(relative, sizeof relative, self, QLUMEN_BIN_TO_PRIVATE)) folders[1] = relative;
  int tried = 0;
  for (int i = 0; i < 3; ++i) {
    if (!folders[i] || !Join(path, sizeof path, folders[i], program)) continue;
    if (access(path, X_OK) != 0) continue;
    ++tried;
    execv(path, argv);
    fprintf(stderr, "qlumen: cannot start %s: %s\n", path, strerror(errno));
  }
  if (!tried)
    fprintf(stderr, "qlumen: cannot find %s beside %s, in %s%s or in %s\n", program, self, self,
            QLUMEN_BIN_TO_PRIVATE, QLUMEN_INSTALLED_PRIVATE);
  return 70;
}
