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
// The limit is kMaxPixels (platform/bitmap.h), also said in words.
inline constexpr char kPictureTooLarge[] =
    "画像が大きすぎます（%d × %d ピクセル）。扱えるのは %d ピクセルまでです。\n"
    "扱える画像の大きさは、およそ 1 億 7895 万ピクセル（たとえば 16000 × 11000 "
    "ピクセル）までです。";
inline constexpr char kTooMuchWork[] =
    "ファイル %s は画像の大きさに比べて処理量が多すぎるため開けません。";
inline constexpr char kClipboardName[] = "(クリップボード)";

// A file the decoder refuses: what it has wrong with it, on a line below
// "JPEG エラー #%d".
inline constexpr char kJpegErrorExplained[] = "JPEG エラー #%d\n%s";
inline constexpr char kOtherFormat[] =
    "このファイルは JPEG ではなく、%s 形式の画像です。"
    "画像をほかのソフトで開いてコピーすれば、「編集」の「貼り付け」で取り込めます。";
inline constexpr char kTextFile[] = "このファイルは画像ではなく、文字だけのファイルです。";
inline constexpr char kNotJpeg[] = "このファイルは JPEG 形式の画像ではありません。";
inline constexpr char kEmptyFile[] =
    "ファイルが空です（0 バイト）。保存やコピーが途中で失敗したのかもしれません。";
inline constexpr char kCutOff[] =
    "ファイルが途中で切れているため、画像を読み取れません。"
    "元のファイルからもう一度コピーしてください。";
inline constexpr char kBroken[] =
    "ファイルが壊れているため、画像を読み取れません。元のファイルがあれば、そちらを開いてください"
    "。";
inline constexpr char kPrecision[] =
    "%d ビットの JPEG には対応していません。8 ビットの JPEG に変換してから開いてください。";
inline constexpr char kLossless[] =
    "ロスレス（可逆圧縮）の JPEG には対応していません。通常の JPEG に変換してから開いてください。";
inline constexpr char kHierarchical[] =
    "階層型の JPEG には対応していません。通常の JPEG に変換してから開いてください。";
inline constexpr char kJpegKind[] = "この種類の JPEG には対応していません。";
inline constexpr char kFileSize[] =
    "ファイルに書かれた画像の大きさ（%d × %d ピクセル）は JPEG では扱えません。"
    "JPEG の画像は縦横とも 1 から 65500 ピクセルまでです。ファイルが壊れているのかもしれません。";
inline constexpr char kNoMemoryToRead[] = "画像が大きすぎて、読み込むためのメモリーが足りません。";
inline constexpr const char* kJpegExplanations[] = {
    kOtherFormat, kTextFile, kNotJpeg,      kEmptyFile, kCutOff,   kBroken,
    kPrecision,   kLossless, kHierarchical, kJpegKind,  kFileSize, kNoMemoryToRead};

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
