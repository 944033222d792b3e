// Path mapping for the file names scripts use.
#include "core/paths.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/failure.hpp"

namespace qlumen {

namespace {

// Counts any entry that stat can reach, of whatever kind, as existing; a broken symbolic link
// counts as missing.
bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Only ASCII A-Z are folded, so the bytes of a multi-byte UTF-8 character must match exactly:
// "ABC" matches "abc", but accented letters in different case do not.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string MapPath(const Text& scriptName, const NameCodes* names) {
  // Only the script's own "\" separates folders: one a name carries is part of that name.
  Text separated = scriptName;
  for (Char& c : separated) {
    if (c == u'\\') c = u'/';
  }
  std::string p = ToUtf8(separated, names, Utf8For::Path);
  // An empty path, or one that already exists as written, comes back without any folder being
  // read.
  if (p.empty() || Exists(p)) return p;
  // Walk the components, matching each without regard to case when needed.
  std::vector<std::string> parts;
  size_t start = 0;
  bool absolute = p[0] == '/';
  // The "<=" lets the part after the last slash be taken, and empty parts are dropped, so "a//b/"
  // gives the parts "a" and "b".
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    if (slash > start) parts.push_back(p.substr(start, slash - start));
    start = slash + 1;
  }
  std::string cur = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = cur + part;
    // A part that no entry matches keeps its own spelling, so every later part is looked for in a
    // folder that does not exist and stays as written; when several entries differ only in case,
    // the first one readdir returns wins.
    if (!Exists(candidate) && part != "." && part != "..") {
      DIR* d = ::opendir(cur.empty() ? "." : cur.c_str());
      if (d) {
        while (dirent* ent = ::readdir(d)) {
          if (SameIgnoringCase(ent->d_name, part)) {
            candidate = cur + ent->d_name;
            break;
          }
        }
        ::closedir(d);
      }
    }
    cur = candidate;
    if (i + 1 < parts.size()) cur += "/";
  }
  // Splitting dropped a final slash, so it is put back here.
  if (!p.empty() && p.back() == '/' && (cur.empty() || cur.back() != '/')) cur += "/";
  return cur;
}

Text ScriptName(const std::string& realPath, NameCodes& names) {
  try {
    return FromUtf8(realPath, &names);
  } catch (const NameCodesFull& full) {
    // NameCodesFull becomes a script error whose message is in both Japanese and English.
    ScriptError("\"" + full.name +
                "\"という名前は使用できません。Shift-JIS にない文字が多すぎます。 / this name cannot be used: "
                "more than " + std::to_string(NameCodes::kCapacity) +
                " different characters outside Shift-JIS in the names of one run");
  }
}

std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink does not end the buffer with a NUL, so exactly n bytes are taken; with no "/" in the
  // path, rfind gives npos, and npos + 1 is 0, which yields "".
  if (n <= 0) return "";
  std::string p(buf, size_t(n));
  return p.substr(0, p.rfind('/') + 1);
}

}  // namespace qlumen
