// The failure paths, the descriptions of run-time failure numbers and the
// one mapping from a file error to a failure.
#include "core/failure.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace qlumen {

std::string FailureDescription(Failure::Number number) {
  switch (number) {
    case Failure::BadCall: return "プロシージャの呼び出し、または引数が不正です。";
    case Failure::Overflow: return "オーバーフローしました。";
    case Failure::OutOfMemory: return "メモリが不足しています。";
    case Failure::BadSubscript: return "インデックスが有効範囲にありません。";
    case Failure::TypeMismatch: return "型が一致しません。";
    case Failure::BadFileName: return "ファイル名または番号が不正です。";
    case Failure::FileNotFound: return "ファイルが見つかりません。";
    case Failure::DeviceIo: return "デバイス I/O エラーです。";
    case Failure::DiskFull: return "ディスクの空き容量が不足しています。";
    case Failure::InputPastEnd: return "ファイルにこれ以上データがありません。";
    case Failure::CannotWrite: return "書き込みできません。";
    case Failure::BadPathName: return "パス名が無効です。";
    case Failure::PathNotFound: return "パスが見つかりません。";
    case Failure::BadPicture: return "ピクチャが不正です。";
    default: return "アプリケーション定義またはオブジェクト定義のエラーです。";
  }
}

void ScriptError(const std::string& utf8Message) { throw ScriptErrorEx{utf8Message}; }

void RunTimeFailure(Failure::Number number) { throw RunTimeFailureEx{number, FailureDescription(number)}; }

void RunTimeFailure(Failure::Number number, const std::string& description) {
  throw RunTimeFailureEx{number, description};
}

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a real path ("." when it has none).
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Failure::Number FileFailure(int err, FileUse use, const std::string& path) {
  if (err == ENOSPC || err == EDQUOT) return Failure::DiskFull;
  const bool missing = err == ENOENT || err == ENOTDIR;
  switch (use) {
    case FileUse::Load: return missing || path.empty() ? Failure::FileNotFound : Failure::BadPathName;
    case FileUse::Create: return Failure::BadPathName;
    case FileUse::Write: return Failure::DeviceIo;
    case FileUse::ReadData:
    case FileUse::WriteData: break;
  }
  if (missing) {
    // A missing file in an existing folder is "file not found"; a missing folder is "path not found".
    return use == FileUse::ReadData && IsDirectory(FolderOf(path)) ? Failure::FileNotFound : Failure::PathNotFound;
  }
  if (err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY) return Failure::CannotWrite;
  return Failure::BadPathName;
}

}  // namespace qlumen
