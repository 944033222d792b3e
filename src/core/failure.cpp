// The two failure paths, and the descriptions of run-time failure numbers.
#include "core/failure.hpp"

namespace qlumen {

std::string FailureDescription(int number) {
  switch (number) {
    case 5: return "プロシージャの呼び出し、または引数が不正です。";
    case 6: return "オーバーフローしました。";
    case 7: return "メモリが不足しています。";
    case 9: return "インデックスが有効範囲にありません。";
    case 13: return "型が一致しません。";
    case 52: return "ファイル名または番号が不正です。";
    case 53: return "ファイルが見つかりません。";
    case 57: return "デバイス I/O エラーです。";
    case 61: return "ディスクの空き容量が不足しています。";
    case 62: return "ファイルにこれ以上データがありません。";
    case 70: return "書き込みできません。";
    case 75: return "パス名が無効です。";
    case 76: return "パスが見つかりません。";
    case 481: return "ピクチャが不正です。";
    default: return "アプリケーション定義またはオブジェクト定義のエラーです。";
  }
}

void ScriptError(const std::string& utf8Message) { throw ScriptErrorEx{utf8Message}; }

void RunTimeFailure(int number) { throw RunTimeFailureEx{number, FailureDescription(number)}; }

void RunTimeFailure(int number, const std::string& description) {
  throw RunTimeFailureEx{number, description};
}

}  // namespace qlumen
