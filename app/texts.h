// Every text the window shows: captions, labels and messages, in one place
// for the handlers, the tests and the fuzzer. The platform's own error texts
// are in platform/texts.h. "%s" and "%d" mark where a name or a number goes
// (texts::Format fills them in).
#pragma once

#include <string>
#include <string_view>

#include "platform/texts.h"

namespace lumikado::texts {

inline constexpr char kWindowCaption[] = "ルミカド Ver.1.12";
// The window's title while a picture opened from a file is shown: the file's
// name first, as desktop programs name the document they show.
inline constexpr char kWindowCaptionWithFile[] = "%s — ルミカド Ver.1.12";
// Every box, a question or not, is titled with the program's name as the
// window shows it (the application's title is set to it at start).
inline constexpr const char* kQuestionTitle = kWindowCaption;
inline constexpr char kJpegFilter[] = "JPEG イメージファイル (*.jpg)|*.jpg";

// Tabs.
inline constexpr char kFileTab[] = "ファイル";
inline constexpr char kEditTab[] = "　編集　";
inline constexpr char kTrimTab[] = "トリミング";
inline constexpr char kResizeTab[] = "サイズ変更";
inline constexpr char kAdjustTab[] = "　調整　";
// The always-on-top tab offers what a press does: to keep the window on top,
// or to stop keeping it so.
inline constexpr char kTopmostOff[] = "常に手前に表示";
inline constexpr char kTopmostOn[] = "手前表示を解除";
inline constexpr char kExitTab[] = "終了";

// File tab.
inline constexpr char kOpen[] = "開く";
inline constexpr char kSave[] = "保存";
inline constexpr char kDelete[] = "削除";
inline constexpr char kSaveMethod[] = "保存方法";
inline constexpr char kSaveAs[] = "名前を付けて保存";
inline constexpr char kOverwrite[] = "上書き保存";
inline constexpr char kPrefixK[] = "’k-’を付ける";
inline constexpr char kSerial[] = "通し番号を付ける";
inline constexpr char kDropLocation[] = "位置情報を残さない";
inline constexpr char kPreviousPhoto[] = "前の画像";
inline constexpr char kNextPhoto[] = "次の画像";

// Edit tab. The hint's two lines are joined by a line feed and a carriage
// return, in that order.
inline constexpr char kCut[] = "カット";
inline constexpr char kCopy[] = "コピー";
inline constexpr char kPaste[] = "貼り付け";
inline constexpr char kStepBack[] = "操作を戻す";
inline constexpr char kStepForward[] = "やり直す";
// The hint's third line: how many changes can be taken back, and whether the
// oldest were let go to keep the memory they held within bounds.
inline constexpr char kHistoryKept[] = "戻せる操作: %d";
inline constexpr char kHistoryLetGo[] = "（古い操作は消去済み）";
inline constexpr char kEditHint[] =
    "ここではクリップボードに画像をコピーしたり\n\rクリップボードの画像を貼り付けたりします。";

// Trimming tab.
inline constexpr char kTrim[] = "トリミング";
inline constexpr char kUndo[] = "元に戻す";
inline constexpr char kCropSizeTitle[] = "トリミングの大きさ";
inline constexpr char kCropSizePrefix[] = "トリミングの大きさ:";
inline constexpr char kCropSize[] = "トリミングの大きさ:%d×%d";
inline constexpr char kRatio[] = "縦横比";
inline constexpr const char* kRatios[] = {"横３：縦２", "横２：縦３", "横４：縦３", "横３：縦４",
                                          "横６：縦５", "横５：縦６", "横１：縦１"};

// Resize tab.
inline constexpr char kApplySize[] = "変更";
inline constexpr char kCurrentSize[] = "現在の大きさ 横%d×縦%d";
inline constexpr char kNewSize[] = "変更後のサイズ";
inline constexpr char kTimes[] = "×";

// Adjust tab. The spaces after the words are ideographic spaces.
inline constexpr char kBrightness[] = "明るさ　　";
inline constexpr char kContrast[] = "コントラスト　";
inline constexpr char kSharpen[] = "シャープ処理";
inline constexpr char kBlur[] = "ぼかし処理";
inline constexpr char kTurnLeft[] = "左に回転";
inline constexpr char kTurnRight[] = "右に回転";
// The view-mode button offers the other mode.
inline constexpr char kOfferActualSize[] = "実寸表示";
inline constexpr char kOfferFit[] = "ウインドウ枠に合わせる";

// Messages.
inline constexpr char kAnotherPicture[] =
    "別の画像が表示されています。\n"
    "「保存」で保存するか、「削除」で片付けてから開いてください。";
inline constexpr char kChooseMethod[] = "保存方法を選んでください";
inline constexpr char kNoFileName[] = "ファイル名がありません。";
inline constexpr char kNothingToSave[] = "保存する画像がありません。";
inline constexpr char kNoFreeSerial[] =
    "001.jpg から 1000.jpg までのファイルがすべてあるため、保存できません。";
// 上書き保存 of a picture that was not opened from the file it would replace.
inline constexpr char kNotFromThatFile[] =
    "表示している画像はファイル \"%s\" から開いたものではありません。\n"
    "このファイルを表示している画像で置き換えますか？";
// Said once after a file that ends before its picture does is shown.
// After a save that could not keep every block of the photo's metadata; %s
// names them ("EXIF、XMP").
inline constexpr char kMetadataLeftOut[] =
    "元の写真の %s の情報は壊れているか大きすぎるため、保存したファイルには書き込んでいません。";
inline constexpr char kEndsEarly[] =
    "ファイル %s は途中で終わっています。読み込めたところまでを表示しています。";
inline constexpr char kReplaceQuestion[] = "ファイル \"%s\" は既にあります。\n置き換えますか？";
inline constexpr char kTooLargeForJpeg[] =
    "この画像（%d × %d ピクセル）は JPEG で保存できません。"
    "JPEG で保存できる大きさは縦横とも 65500 ピクセルまでです。"
    "「サイズ変更」で小さくしてから保存してください。";
inline constexpr char kNoPictureOnClipboard[] = "クリップボードに画像がありません。";
// 前の画像 and 次の画像.
inline constexpr char kNothingOpenedYet[] =
    "まだ画像を開いていません。「開く」で画像を選んでください。";
inline constexpr char kFirstInFolder[] = "このフォルダーの最初の画像です。";
inline constexpr char kLastInFolder[] = "このフォルダーの最後の画像です。";
inline constexpr char kCannotReadFolder[] = "フォルダー %s は開けません。 %s ";
inline constexpr char kCloseQuestion[] = "保存していません。終了しますか？";
inline constexpr char kAuthor[] = "このソフトの作者はポロンです";
inline constexpr char kNoTopmost[] =
    "この環境ではウインドウを常に手前に表示できません。"
    "ウインドウマネージャーのメニューから設定してください。";
inline constexpr char kTypedSizeTooLarge[] = "画像が大きすぎます（%d × %d ピクセル）。";
inline constexpr char kTypedSizeNotJpeg[] =
    "JPEG で保存できる大きさは縦横とも 65500 ピクセルまでです。%d × %d "
    "ピクセルには変更できません。";
// The line below each refusal of the size typed on the resize tab: the sizes
// that may be typed, in words (the limit is kMaxPixels, 178956970).
inline constexpr char kSizesToType[] =
    "幅と高さには 1 から 65500 までの整数を、幅×高さが 1 億 7895 万ピクセルまでになるように"
    "入力してください。";
// The line below an error of opening a file that does not name it itself.
inline constexpr char kFileTried[] = "開こうとしたファイル: %s";

// Whether a message box's text is one of ours (the program's or the
// platform's), with any name or number in place of "%s" and "%d".
bool IsOwnMessage(std::string_view text);

}  // namespace lumikado::texts
