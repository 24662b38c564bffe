// What a refused file has wrong with it, in the words the user reads below
// "JPEG エラー #%d".
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/jpeg_stream.h"

namespace lumikado {

namespace {

const char* const kOtherFormat = "このファイルは JPEG ではなく、%s 形式の画像です。";
const char* const kPasteHint =
    "画像をほかのソフトで開いてコピーすれば、「編集」の「貼り付け」で取り込めます。";
const char* const kText = "このファイルは画像ではなく、文字だけのファイルです。";
const char* const kNotJpeg = "このファイルは JPEG 形式の画像ではありません。";
const char* const kEmpty =
    "ファイルが空です（0 バイト）。保存やコピーが途中で失敗したのかもしれません。";
const char* const kCutOff =
    "ファイルが途中で切れているため、画像を読み取れません。元のファイルからもう一度コピーして"
    "ください。";
const char* const kBroken =
    "ファイルが壊れているため、画像を読み取れません。元のファイルがあれば、そちらを開いて"
    "ください。";
const char* const kPrecision =
    "%d ビットの JPEG には対応していません。8 ビットの JPEG に変換してから開いてください。";
const char* const kLossless =
    "ロスレス（可逆圧縮）の JPEG には対応していません。通常の JPEG に変換してから開いて"
    "ください。";
const char* const kHierarchical =
    "階層型の JPEG には対応していません。通常の JPEG に変換してから開いてください。";
const char* const kKind = "この種類の JPEG には対応していません。";
const char* const kSize =
    "ファイルに書かれた画像の大きさ（%u × %u ピクセル）は JPEG では扱えません。JPEG の画像は"
    "縦横とも 1 から 65500 ピクセルまでです。ファイルが壊れているのかもしれません。";
const char* const kMemory = "画像が大きすぎて、読み込むためのメモリーが足りません。";

// Fills the %d, %s or %u fields of a text in order.
std::string Fill(const char* text, std::initializer_list<std::string> values) {
  std::string out;
  auto value = values.begin();
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && (p[1] == 'd' || p[1] == 's' || p[1] == 'u') && value != values.end()) {
      out += *value++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

bool StartsWith(std::span<const uint8_t> file, size_t at, const char* magic) {
  const size_t n = std::strlen(magic);
  return file.size() >= at + n && std::memcmp(file.data() + at, magic, n) == 0;
}

// The picture format a file that is not a JPEG one has, by its first bytes;
// empty when it is none that we know.
std::string OtherPictureFormat(std::span<const uint8_t> file) {
  if (StartsWith(file, 0, "\x89PNG\r\n\x1a\n")) return "PNG";
  if (StartsWith(file, 0, "GIF87a") || StartsWith(file, 0, "GIF89a")) return "GIF";
  if (StartsWith(file, 0, "BM")) return "BMP";
  if (StartsWith(file, 0, "II*") || StartsWith(file, 0, "MM")) {
    if (file.size() >= 4 && (file[2] == '*' || file[3] == '*')) return "TIFF";
  }
  if (StartsWith(file, 0, "RIFF") && StartsWith(file, 8, "WEBP")) return "WebP";
  if (StartsWith(file, 4, "ftypavif") || StartsWith(file, 4, "ftypavis")) return "AVIF";
  if (StartsWith(file, 4, "ftyphei") || StartsWith(file, 4, "ftypmif1") ||
      StartsWith(file, 4, "ftypmsf1")) {
    return "HEIF";
  }
  return {};
}

// Printable text (UTF-8 included) with line breaks, and no other control bytes.
bool LooksLikeText(std::span<const uint8_t> file) {
  const size_t n = std::min<size_t>(file.size(), 4096);
  if (n == 0) return false;
  return std::all_of(file.begin(), file.begin() + static_cast<long>(n),
                     [](uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; });
}

std::string NotJpeg(std::span<const uint8_t> file) {
  const std::string format = OtherPictureFormat(file);
  if (!format.empty()) return Fill(kOtherFormat, {format}) + kPasteHint;
  return LooksLikeText(file) ? kText : kNotJpeg;
}

}  // namespace

std::string ExplainDecodeError(const jpeg_decompress_struct& cinfo, bool ran_dry,
                               std::span<const uint8_t> file) {
  const jpeg_error_mgr& err = *cinfo.err;
  switch (err.msg_code) {
    case JERR_INPUT_EMPTY:
      return kEmpty;
    case JERR_NO_SOI:
      return NotJpeg(file);
    case JERR_BAD_PRECISION:
      return Fill(kPrecision, {std::to_string(err.msg_parm.i[0])});
    case JERR_SOF_UNSUPPORTED: {
      const int marker = err.msg_parm.i[0];
      if ((marker & 3) == 3) return kLossless;  // SOF3, SOF7, SOF11, SOF15
      if (marker == 0xC5 || marker == 0xC6 || marker == 0xCD || marker == 0xCE)
        return kHierarchical;
      return kKind;
    }
    case JERR_CONVERSION_NOTIMPL:
      return kKind;
    case JERR_IMAGE_TOO_BIG:
    case JERR_EMPTY_IMAGE:
    case JERR_WIDTH_OVERFLOW:
      return Fill(kSize, {std::to_string(cinfo.image_width), std::to_string(cinfo.image_height)});
    case JERR_OUT_OF_MEMORY:
      return kMemory;
    default:
      return ran_dry ? kCutOff : kBroken;
  }
}

}  // namespace lumikado
