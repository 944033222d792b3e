/* The exit statuses of every Q-Lumen program (qlumen, the launcher and the
 * two programs it starts, qlumen-scramble, qlumen-lsp and the browser's
 * engine), numbered once. The launcher is C and includes this header too:
 * C gets the constants kExitOk, kExitScriptError ..., C++ the enum class
 * qlumen::ExitStatus. What each means, as --help, the manual pages and the
 * documentation say it, is in app/options.cpp. */
#ifndef QLUMEN_CORE_EXIT_STATUS_H
#define QLUMEN_CORE_EXIT_STATUS_H

#define QLUMEN_EXIT_STATUSES(X)                                                              \
  X(Ok, 0)                 /* the script's end, /exit, a cancelled start-up dialog */        \
  X(Error, 1)              /* a script error; --check found an error; a tool failed */       \
  X(RunTimeFailure, 2)     /* a run-time failure, or a save lost at the end */                \
  X(BadScrambledHeader, 3) /* a scrambled script without the scrambled header */             \
  X(Usage, 64)             /* a wrong command line, or an input file line unreadable */      \
  X(Diverged, 65)          /* a replay or an answer went another way than recorded */        \
  X(NoInput, 66)           /* a file named on the command line does not exist */             \
  X(NoWindow, 69)          /* no window can be opened, nor a library the run needs */        \
  X(NoProgram, 70)         /* the launcher cannot find or start the program it runs */       \
  X(CannotWrite, 73)       /* a file named on the command line cannot be written */          \
  X(Stopped, 124)          /* --timeout or --max-statements ended the run */                 \
  X(Interrupted, 130)      /* SIGINT: 128 plus the signal's number */                        \
  X(Terminated, 143)       /* SIGTERM: 128 plus the signal's number */

#ifdef __cplusplus
namespace qlumen {
enum class ExitStatus : int {
#define QLUMEN_EXIT_ENUM(name, value) name = value,
  QLUMEN_EXIT_STATUSES(QLUMEN_EXIT_ENUM)
#undef QLUMEN_EXIT_ENUM
};
}  // namespace qlumen
#else
enum {
#define QLUMEN_EXIT_ENUM(name, value) kExit##name = value,
  QLUMEN_EXIT_STATUSES(QLUMEN_EXIT_ENUM)
#undef QLUMEN_EXIT_ENUM
};
#endif

#endif
