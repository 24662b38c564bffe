// The system's error texts in Japanese, whatever the locale: the C library
// has no Japanese texts of its own, and the window speaks only Japanese.
#include <cerrno>
#include <string>

#include "platform/exceptions.h"

namespace lumikado {

namespace {

struct ErrorText {
  int err;
  const char* text;
};

// The errors a user meets when opening and saving files; anything else gets
// the generic text with its number.
constexpr ErrorText kErrorTexts[] = {
    {ENOENT, "ファイルまたはフォルダーが見つかりません。"},
    {EACCES, "アクセスが拒否されました。"},
    {EPERM, "この操作は許可されていません。"},
    {EROFS, "読み取り専用のドライブです。"},
    {ENOSPC, "ディスクの空き容量が足りません。"},
    {EDQUOT, "ディスクの使用量の上限を超えました。"},
    {ENAMETOOLONG, "ファイル名が長すぎます。"},
    {EISDIR, "フォルダーです。"},
    {ENOTDIR, "パスの途中にフォルダーでないものがあります。"},
    {ELOOP, "シンボリックリンクが多すぎます。"},
    {EFBIG, "ファイルが大きすぎます。"},
    {EMFILE, "開いているファイルが多すぎます。"},
    {ENFILE, "システム全体で開いているファイルが多すぎます。"},
    {EIO, "入出力エラーが起きました。"},
    {EINVAL, "ファイルの名前または種類が正しくありません。"},
    {EILSEQ, "ファイル名に使えない文字があります。"},
    {EEXIST, "同じ名前のファイルが既にあります。"},
    {EBUSY, "ファイルが使用中です。"},
    {ETXTBSY, "ファイルが使用中です。"},
    {ENOMEM, "メモリが足りません。"},
    {EINTR, "処理が中断されました。"},
    {EAGAIN, "一時的に使用できません。しばらくしてからやり直してください。"},
    {ENXIO, "デバイスが見つかりません。"},
    {ENODEV, "デバイスが見つかりません。"},
    {EXDEV, "別のドライブへは移動できません。"},
    {EMLINK, "リンクが多すぎます。"},
    {EOPNOTSUPP, "この操作には対応していません。"},
    {ESTALE, "ネットワーク上のファイルが見つからなくなりました。"},
    {ETIMEDOUT, "接続がタイムアウトしました。"},
    {ENOTCONN, "ネットワークのドライブにつながっていません。"},
};

}  // namespace

std::string SysErrorMessage(int err) {
  for (const ErrorText& e : kErrorTexts)
    if (e.err == err) return e.text;
  return "システムエラーが起きました (エラー番号 " + std::to_string(err) + ")。";
}

}  // namespace lumikado
