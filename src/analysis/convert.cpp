// `qlumen --convert`: UTF-8 text to the bytes of a script, written so that
// nothing is lost: nothing is written at all when one character cannot be
// converted, the output replaces an old file in one step, and a script
// converted in place keeps its original beside it.
#include "analysis/convert.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/game_files.hpp"
#include "core/interpreter.hpp"
#include "core/locale.hpp"
#include "core/text.hpp"

namespace qlumen::analysis {

namespace {

// The code point of the UTF-8 sequence at `s[i]` and its length; 0 when the
// bytes there are not UTF-8 (a stray or missing continuation byte, an
// overlong form, a surrogate or a value past U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  uint8_t c = uint8_t(s[i]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    uint8_t b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// A wrong command line, said in the locale's language; the usage line is
// in both, as every other message of --convert is.
ExitStatus Usage(const char* whyJa, const char* why) {
  std::fprintf(stderr,
               "qlumen: --convert %s\n"
               "使い方 / usage: qlumen --convert IN [OUT]\n",
               MessagesInJapanese() ? whyJa : why);
  return ExitStatus::Usage;
}

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes `bytes` into a new file beside `path` and renames it over `path`,
// so that `path` holds either its old bytes or all the new ones. A file that
// is there already keeps its permissions. Returns 0 or the errno.
int WriteReplacing(const std::string& path, const std::string& bytes) {
  struct stat old;
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  int err = 0;
  if (!WriteAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) err = errno ? errno : EIO;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) ::unlink(temp.c_str());
  return err;
}

// Writes `bytes` into a file that must not exist yet. Returns 0 or the errno.
int WriteNew(const std::string& path, const std::string& bytes, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int err = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) err = errno ? errno : EIO;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) ::unlink(path.c_str());
  return err;
}

}  // namespace

bool ConvertUtf8Script(std::string_view in, std::string& out, std::vector<ConvertProblem>& problems) {
  out.clear();
  out.reserve(in.size() + in.size() / 16);
  size_t i = in.size() >= 3 && in.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int32_t line = 1, column = 1;
  while (i < in.size()) {
    uint8_t c = uint8_t(in[i]);
    if (c == '\r' || c == '\n') {
      // CR LF, LF and a lone CR all end a line; each becomes CR LF.
      i += c == '\r' && i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
      out += "\r\n";
      ++line;
      column = 1;
      continue;
    }
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      ++column;
      continue;
    }
    uint32_t cp = 0;
    size_t n = DecodeUtf8(in, i, cp);
    if (n == 0) {
      problems.push_back({line, column,
                          Printf("UTF-8 として読めないバイト 0x%02X です。すでに Shift-JIS ではありませんか / "
                                 "byte 0x%02X is not UTF-8: is the file Shift-JIS already?",
                                 c, c)});
      return false;
    }
    std::string_view written = in.substr(i, n);
    Text t = FromUtf8(written);
    if (t.size() != 1 || t == u"?") {
      std::string shown(written);
      problems.push_back({line, column,
                          Printf("「%s」(U+%04X) は Shift-JIS (CP932) にない文字です / "
                                 "U+%04X cannot be written in Shift-JIS (CP932)",
                                 shown.c_str(), unsigned(cp), unsigned(cp))});
    } else {
      out += BytesFromText(t);
    }
    i += n;
    ++column;
  }
  // The last line needs its line break, or its last statement is never read whole.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return problems.empty();
}

ExitStatus ConvertCommand(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  if (args.empty()) return Usage("には変換するファイルが必要です", "needs the file to convert");
  if (args.size() > 2) return Usage("にはファイル 1 つと、書き出すファイル 1 つまでを指定します",
                                       "takes one file and, at most, the file to write");
  const std::string& in = args[0];
  if (in.empty() || (args.size() == 2 && args[1].empty())) return Usage("には空でないファイル名が必要です",
                                                                        "needs file names, not empty words");

  // Only a regular file is read: a FIFO or a device could block or never end.
  std::string bytes;
  {
    int fd = ::open(in.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      int err = fd < 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      if (err == ENOENT)
        std::fprintf(stderr, "qlumen: %s: ファイルがありません / no such file\n", in.c_str());
      else if (err)
        std::fprintf(stderr, "qlumen: %s: 読めません / cannot read: %s\n", in.c_str(), std::strerror(err));
      else
        std::fprintf(stderr, "qlumen: %s: ふつうのファイルではありません / not a regular file\n", in.c_str());
      return ExitStatus::NoInput;
    }
    int err = ReadWhole(fd, kMaxScriptBytes, bytes);
    ::close(fd);
    if (err == EFBIG) {
      std::fprintf(stderr, "%s:1:1: error: スクリプトには大きすぎます (8 MiB まで) / too large for a script (8 MiB at most)\n",
                   in.c_str());
      return ExitStatus::Error;
    }
    if (err) {
      std::fprintf(stderr, "qlumen: %s: 読めません / cannot read: %s\n", in.c_str(), std::strerror(err));
      return ExitStatus::NoInput;
    }
  }

  std::string script;
  std::vector<ConvertProblem> problems;
  if (!ConvertUtf8Script(bytes, script, problems)) {
    for (const ConvertProblem& p : problems)
      std::fprintf(stderr, "%s:%d:%d: error: %s\n", in.c_str(), p.line, p.column, p.text.c_str());
    std::fprintf(stderr, "qlumen: %s: 変換できないところがあるため、何も書きませんでした / nothing written\n",
                 in.c_str());
    return ExitStatus::Error;
  }

  if (args.size() == 2 && args[1] == "-") {
    std::fwrite(script.data(), 1, script.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitStatus::Ok : ExitStatus::CannotWrite;
  }

  // Without OUT the script goes beside IN, named with ".qsf"; a ".qsf" IN
  // is replaced, its original kept as IN.bak (never overwritten).
  std::string out;
  bool inPlace = false;
  if (args.size() == 2) {
    out = args[1];
  } else {
    fs::path p(in);
    std::string ext = p.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    inPlace = ext == ".qsf";  // "GAME.QSF" too
    if (!inPlace) p.replace_extension(".qsf");
    out = p.string();
    std::error_code ec;
    if (!inPlace && fs::symlink_status(out, ec).type() != fs::file_type::not_found) {
      std::fprintf(stderr,
                   "qlumen: %s はもうあります。書き出すファイル名を指定してください / %s exists already; name the file to "
                   "write: qlumen --convert %s OUT\n",
                   out.c_str(), out.c_str(), in.c_str());
      return ExitStatus::CannotWrite;
    }
  }
  if (inPlace && script == bytes) {
    std::fprintf(stderr, "qlumen: %s: もう Shift-JIS・CR LF です。何も変えませんでした / already Shift-JIS with CR LF; "
                 "nothing changed\n", in.c_str());
    return ExitStatus::Ok;
  }

  // A link named as OUT: the file it points to is replaced, the link kept.
  std::error_code ec;
  std::string target = out;
  if (fs::is_symlink(out, ec)) {
    fs::path real = fs::weakly_canonical(out, ec);
    if (!ec) target = real.string();
  }
  // A device or a FIFO named as OUT is written into as it is.
  auto kind = fs::status(target, ec).type();
  if (kind != fs::file_type::not_found && kind != fs::file_type::regular && kind != fs::file_type::none) {
    int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool ok = fd >= 0 && WriteAll(fd, script);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "qlumen: %s: 書き込めません / cannot write: %s\n", out.c_str(), std::strerror(errno));
      return ExitStatus::CannotWrite;
    }
    return ExitStatus::Ok;
  }

  std::string backup;
  if (inPlace) {
    backup = in + ".bak";
    struct stat st;
    mode_t mode = ::stat(in.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    if (int err = WriteNew(backup, bytes, mode)) {
      std::fprintf(stderr, "qlumen: %s: 元のファイルを残せないため、何も変えませんでした / cannot keep the original, "
                   "nothing changed: %s\n", backup.c_str(), std::strerror(err));
      return ExitStatus::CannotWrite;
    }
  }
  if (int err = WriteReplacing(target, script)) {
    std::fprintf(stderr, "qlumen: %s: 書き込めません / cannot write: %s\n", out.c_str(), std::strerror(err));
    if (!backup.empty()) ::unlink(backup.c_str());
    return ExitStatus::CannotWrite;
  }
  if (inPlace)
    std::fprintf(stderr, "qlumen: %s を Shift-JIS・CR LF に変換しました。元のファイルは %s です / converted; the original "
                 "is kept as %s\n", in.c_str(), backup.c_str(), backup.c_str());
  else
    std::fprintf(stderr, "qlumen: %s に Shift-JIS・CR LF で書きました / written as Shift-JIS with CR LF\n",
                 out.c_str());
  return ExitStatus::Ok;
}

}  // namespace qlumen::analysis
