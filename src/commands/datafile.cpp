// The one data file: /open, /read, /write and /close. A file holds one item
// per line as /write makes it: a text between double quotes or a number in
// its text form, each line ended by CR LF, in CP932. /read also takes items
// separated by commas.
#include "commands/datafile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "commands/handlers.hpp"
#include "core/expression.hpp"
#include "core/paths.hpp"

namespace qlumen {

namespace {

// The longest item /read takes: a longer one is cut there, and the next
// /read goes on from that point. No longer text can be stored as a result
// (it fails with Overflow), so a huge item never has to be held whole.
constexpr size_t kMaxItemBytes = kScanLimit;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// Consumes a line end at the read position: CR, LF or CR LF.
bool TakeLineEnd(std::FILE* f, int c) {
  if (c == '\n') return true;
  if (c != '\r') return false;
  int next = std::getc(f);
  if (next != '\n' && next != EOF) std::ungetc(next, f);
  return true;
}

// True when the whole item is a number: digits with an optional sign,
// decimal point and exponent.
bool IsNumberItem(const std::string& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

// Reads the next item: blanks before it are skipped; a quoted item runs to
// the next double quote and keeps commas and blanks; an item ends at a comma
// or a line end, which is consumed with it. Anything between a closing quote
// and the end of its item is dropped.
Value ReadItem(std::FILE* f) {
  int c = std::getc(f);
  while (IsBlank(c)) c = std::getc(f);
  std::string bytes;
  bool quoted = c == '"';
  if (quoted) {
    for (c = std::getc(f); c != '"' && c != EOF; c = std::getc(f)) {
      bytes.push_back(char(c));
      if (bytes.size() >= kMaxItemBytes) return Value::Str(TextFromBytes(bytes));
    }
    if (c == '"') c = std::getc(f);
    while (c != ',' && c != EOF && !TakeLineEnd(f, c)) c = std::getc(f);
  } else {
    while (c != ',' && c != EOF && !TakeLineEnd(f, c)) {
      bytes.push_back(char(c));
      if (bytes.size() >= kMaxItemBytes) break;
      c = std::getc(f);
    }
    while (!bytes.empty() && IsBlank(bytes.back())) bytes.pop_back();
  }
  if (std::ferror(f)) RunTimeFailure(Failure::DeviceIo);
  if (quoted) return Value::Str(TextFromBytes(bytes));
  if (bytes.empty()) return Value::Num(0);
  if (!IsNumberItem(bytes)) return Value::Str(TextFromBytes(bytes));
  double n = std::strtod(bytes.c_str(), nullptr);
  if (!std::isfinite(n)) RunTimeFailure(Failure::Overflow);
  return Value::Num(n + 0.0);
}

}  // namespace

// ------------------------------------------------------------ DataFile

namespace {

// The data file being written, for SIGINT and SIGTERM: what /write has
// flushed replaces the old file before the program ends.
std::atomic<const PendingFile*> gPendingAtSignal{nullptr};

void EndOnSignal(int sig) {
  if (const PendingFile* p = gPendingAtSignal.exchange(nullptr)) p->CommitFromSignal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// No longer the file the signals put in place.
void Unwatch(const PendingFile* p) {
  const PendingFile* expected = p;
  gPendingAtSignal.compare_exchange_strong(expected, nullptr);
}

}  // namespace

void InstallEndSignals() {
  std::signal(SIGINT, EndOnSignal);
  std::signal(SIGTERM, EndOnSignal);
}

DataFile::~DataFile() { Close(); }

void DataFile::StartReading(OpenedFile file, const Text& path) {
  std::FILE* f = ::fdopen(file.fd, "rb");
  if (!f) RunTimeFailure(Failure::OutOfMemory);
  file.fd = -1;  // the stream owns it now
  read_ = f;
  path_ = path;
  state_ = State::Reading;
}

void DataFile::StartWriting(PendingFile file, const Text& path) {
  pending_ = std::move(file);
  path_ = path;
  writeFailed_ = false;
  state_ = State::Writing;
  gPendingAtSignal = &pending_;
}

std::optional<Value> DataFile::Read() {
  int c = std::getc(read_);
  if (c == EOF) {
    if (std::ferror(read_)) RunTimeFailure(Failure::DeviceIo);
    return std::nullopt;
  }
  std::ungetc(c, read_);
  return ReadItem(read_);
}

bool DataFile::WriteLine(const std::string& line) {
  std::FILE* f = pending_.stream();
  if (std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fflush(f) == 0) return true;
  writeFailed_ = true;
  return false;
}

void DataFile::Drop() {
  Unwatch(&pending_);
  if (read_) std::fclose(read_);
  read_ = nullptr;
  pending_.Discard();
  pending_ = PendingFile();
  writeFailed_ = false;
  path_.clear();
  state_ = State::Closed;
}

bool DataFile::Close() {
  bool ok = true;
  Unwatch(&pending_);
  if (pending_.ok() && pending_.stream()) {
    if (writeFailed_) pending_.Discard();
    else ok = pending_.Commit();
  }
  int err = errno;
  Drop();
  errno = err;
  return ok;
}

int DataFile::CloseAtEnd() {
  std::string target = pending_.ok() ? pending_.targetPath() : std::string();
  if (Close()) return 0;
  const int err = errno ? errno : EIO;
  std::fprintf(stderr, "qlumen: データファイルを保存できませんでした / could not save %s: %s\n", Printable(target).c_str(),
               std::strerror(err));
  return err;
}

DataFile::Saved DataFile::Save() const {
  Saved s;
  s.state = state_;
  s.path = path_;
  if (state_ == State::Reading) {
    s.readPosition = std::ftell(read_);
    const int fd = ::fcntl(fileno(read_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || s.readPosition < 0) {
      if (fd >= 0) ::close(fd);
      RunTimeFailure(Failure::DeviceIo);
    }
    s.readFd = std::shared_ptr<const int>(new int(fd), [](const int* p) {
      ::close(*p);
      delete p;
    });
  } else if (state_ == State::Writing) {
    s.writeFailed = writeFailed_;
    if (!pending_.WrittenSoFar(s.written)) RunTimeFailure(Failure::DeviceIo);
  }
  return s;
}

void DataFile::Restore(const Saved& saved, PendingFile reopened) {
  Drop();
  if (saved.state == State::Reading) {
    const int fd = ::fcntl(*saved.readFd, F_DUPFD_CLOEXEC, 0);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
      if (fd >= 0) ::close(fd);
      RunTimeFailure(Failure::DeviceIo);
    }
    // The saved descriptor shares its place in the file with this one: the place is set here.
    if (std::fseek(f, saved.readPosition, SEEK_SET) != 0) {
      std::fclose(f);
      RunTimeFailure(Failure::DeviceIo);
    }
    read_ = f;
    path_ = saved.path;
    state_ = State::Reading;
  } else if (saved.state == State::Writing) {
    StartWriting(std::move(reopened), saved.path);
    writeFailed_ = saved.writeFailed;
    if (!saved.written.empty() && !WriteLine(saved.written)) {
      Drop();
      RunTimeFailure(Failure::DeviceIo);
    }
  }
}

// ------------------------------------------------------------ the commands

namespace {

// Reading opens the file itself; writing opens a new file beside it that
// replaces it at /close (or at any orderly end), so the old data stays whole
// until then.
void OpenDataFile(Machine& m, const Text& pathText, int mode) {
  if (pathText.empty()) RunTimeFailure(Failure::BadPathName);
  if (mode == 0) {
    OpenedFile file = m.OpenGameFile(pathText);
    if (!file.ok()) RunTimeFailure(FileFailure(file.error, FileUse::ReadData, MapPath(pathText, &m.in.names)));
    m.dataFile.StartReading(std::move(file), pathText);
  } else {
    PendingFile file = m.CreateGameFile(pathText);
    if (!file.ok()) RunTimeFailure(FileFailure(file.error, FileUse::WriteData, MapPath(pathText, &m.in.names)));
    m.dataFile.StartWriting(std::move(file), pathText);
  }
}

}  // namespace

// Every failure inside /open, in its arguments or in the opening, becomes a
// script error, so a missing data file never brings back the script selection.
void CmdOpen(Call& call) {
  Machine& m = call.machine;
  Text path;
  try {
    call.Raw();  // the path is evaluated only after the mode and state checks
    int32_t mode = call.Number16();
    if (mode < 0 || mode > 1) ScriptError("読み書きのモードは0か1を指定してください。");
    if (m.dataFile.state() != DataFile::State::Closed)
      ScriptError("ファイルはすでに開いています。一度閉じてから/open文を指定してください。");
    path = TextForm(call.FirstAgain());
    OpenDataFile(m, path, mode);
  } catch (const RunTimeFailureEx& f) {
    if (f.number == Failure::FileNotFound) ScriptError(ToUtf8(path, &m.in.names) + "というファイルは存在しません。");
    ScriptError(f.description);
  }
}

void CmdRead(Call& call) {
  Machine& m = call.machine;
  if (m.dataFile.state() != DataFile::State::Reading) ScriptError("どの外部ファイルからデータを読み込むか指定されていません。");
  const Text& name = call.Argument();
  CheckName(name);
  std::optional<Value> item = m.dataFile.Read();
  if (!item) ScriptError("これ以上データがありません。");
  if (item->isText) call.StoreText(name, item->text);
  else call.StoreNumber(name, item->number);
}

// The argument is a whole expression that must begin with "$" as written.
// Each line reaches the new file at once, so whatever ends the program,
// every line written is in the new file when it takes the old one's place.
void CmdWrite(Call& call) {
  Machine& m = call.machine;
  Value v = call.Next();
  if (m.dataFile.state() != DataFile::State::Writing) ScriptError("どの外部ファイルにデータを書き込むか指定されていません。");
  CheckName(call.Argument());
  std::string line = v.isText ? "\"" + BytesFromText(v.text) + "\"" : NumberAscii(v.number);
  line += "\r\n";
  if (!m.dataFile.WriteLine(line)) RunTimeFailure(FileFailure(errno, FileUse::Write));  // the old file stays as it was
}

void CmdClose(Call& call) {
  Machine& m = call.machine;
  if (m.dataFile.state() == DataFile::State::Closed) ScriptError("外部ファイルは開いていません。");
  if (!m.dataFile.Close()) RunTimeFailure(FileFailure(errno, FileUse::Write));
}

}  // namespace qlumen
