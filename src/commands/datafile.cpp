// The one data file: /open, /read, /write and /close. A file holds one item
// per line as /write makes it: a text between double quotes or a number in
// its text form, each line ended by CR LF, in CP932. /read also takes items
// separated by commas.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "commands/handlers.hpp"
#include "core/expression.hpp"
#include "core/paths.hpp"

namespace qlumen {

namespace {

// The longest item /read takes: a longer one is cut there, and the next
// /read goes on from that point. No longer text can be stored as a result
// (it fails with Overflow), so a huge item never has to be held whole.
constexpr size_t kMaxItemBytes = kScanLimit;

// Reading opens the file itself; writing opens a new file beside it that
// replaces it at /close (or at any orderly end), so the old data stays whole
// until then.
void OpenDataFile(Machine& m, const Text& pathText, int mode) {
  if (pathText.empty()) RunTimeFailure(Failure::BadPathName);
  if (mode == 0) {
    OpenedFile file = m.OpenGameFile(pathText);
    if (!file.ok()) RunTimeFailure(FileFailure(file.error, FileUse::ReadData, MapPath(pathText, &m.in.names)));
    std::FILE* f = ::fdopen(file.fd, "rb");
    if (!f) RunTimeFailure(Failure::OutOfMemory);
    file.fd = -1;  // the stream owns it now
    m.dataFile = f;
  } else {
    PendingFile file = m.CreateGameFile(pathText);
    if (!file.ok()) RunTimeFailure(FileFailure(file.error, FileUse::WriteData, MapPath(pathText, &m.in.names)));
    m.dataPending = std::move(file);
    m.dataFile = m.dataPending.stream();
    m.WatchDataFile();
  }
  m.dataFileState = mode == 0 ? Machine::DataFile::Reading : Machine::DataFile::Writing;
}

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

// Every failure inside /open, in its arguments or in the opening, becomes a
// script error, so a missing data file never brings back the script selection.
void CmdOpen(Call& call) {
  Machine& m = call.machine;
  Text path;
  try {
    call.Raw();  // the path is evaluated only after the mode and state checks
    int32_t mode = call.Number16();
    if (mode < 0 || mode > 1) ScriptError("読み書きのモードは0か1を指定してください。");
    if (m.dataFileState != Machine::DataFile::Closed)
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
  if (m.dataFileState != Machine::DataFile::Reading) ScriptError("どの外部ファイルからデータを読み込むか指定されていません。");
  const Text& name = call.Argument();
  CheckName(name);
  int c = std::getc(m.dataFile);
  if (c == EOF) {
    if (std::ferror(m.dataFile)) RunTimeFailure(Failure::DeviceIo);
    ScriptError("これ以上データがありません。");
  }
  std::ungetc(c, m.dataFile);
  Value item = ReadItem(m.dataFile);
  if (item.isText) call.StoreText(name, item.text);
  else call.StoreNumber(name, item.number);
}

// The argument is a whole expression that must begin with "$" as written.
// Each line is flushed at once, so whatever ends the program, every line
// written is in the new file when it takes the old one's place.
void CmdWrite(Call& call) {
  Machine& m = call.machine;
  Value v = call.Next();
  if (m.dataFileState != Machine::DataFile::Writing) ScriptError("どの外部ファイルにデータを書き込むか指定されていません。");
  CheckName(call.Argument());
  std::string line = v.isText ? "\"" + BytesFromText(v.text) + "\"" : NumberAscii(v.number);
  line += "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), m.dataFile) != line.size() ||
      std::fflush(m.dataFile) != 0) {
    m.dataWriteFailed = true;  // the old file stays as it was
    RunTimeFailure(FileFailure(errno, FileUse::Write));
  }
}

void CmdClose(Call& call) {
  Machine& m = call.machine;
  if (m.dataFileState == Machine::DataFile::Closed) ScriptError("外部ファイルは開いていません。");
  if (!m.CloseDataFile()) RunTimeFailure(FileFailure(errno, FileUse::Write));
}

}  // namespace qlumen
