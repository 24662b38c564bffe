// The platform's own texts: the messages of its errors and the captions of
// its long-work box. The program's texts are in app/texts.h, which also
// lists these for the checks that a box shows only our own words.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumikado::texts {

// Formats: "%s" stands for any text, "%d" for a whole number.
inline constexpr char kNotAnInteger[] = "''%s'' は整数ではありません";
inline constexpr char kZeroDivide[] = "0 による浮動小数点数除算";
inline constexpr char kAssertionFailed[] = "アサートの失敗";
inline constexpr char kJpegError[] = "JPEG エラー #%d";
inline constexpr char kCannotOpenFile[] = "ファイル %s は開けません。 %s ";
inline constexpr char kCannotCreateFile[] = "ファイル \"%s\" を作成できません。%s";
inline constexpr char kCannotOpenClipboard[] = "クリップボード %s を開けません";
inline constexpr char kClipboardUnreadable[] = "クリップボードの画像を読み取れません。";
inline constexpr char kOutOfMemory[] = "メモリが足りません。";
inline constexpr char kAborted[] = "操作は中止されました。";
inline constexpr char kBadPictureSize[] = "画像の大きさが正しくありません（%d × %d）";
inline constexpr char kPictureTooLarge[] =
    "画像が大きすぎます（%d × %d ピクセル）。扱えるのは %d ピクセルまでです。";
inline constexpr char kTooMuchWork[] =
    "ファイル %s は画像の大きさに比べて処理量が多すぎるため開けません。";
inline constexpr char kClipboardName[] = "(クリップボード)";

// The long-work box.
inline constexpr char kOpening[] = "画像を読み込んでいます…";
inline constexpr char kSaving[] = "画像を保存しています…";
inline constexpr char kPasting[] = "画像を貼り付けています…";
inline constexpr char kEditing[] = "画像を処理しています…";
inline constexpr char kCancel[] = "キャンセル";

// The format with each "%s" and "%d" replaced by the next argument.
std::string Format(std::string_view format, std::initializer_list<std::string_view> args);

// Whether the text is the format with some text in place of each "%s" and a
// whole number in place of each "%d".
bool MatchesFormat(std::string_view text, std::string_view format);

}  // namespace lumikado::texts
