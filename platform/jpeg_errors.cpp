// What a refused file has wrong with it, in the words the user reads below
// "JPEG エラー #%d".
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/jpeg_stream.h"
#include "platform/texts.h"

namespace lumikado {

namespace {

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
  if (!format.empty()) return texts::Format(texts::kOtherFormat, {format});
  return LooksLikeText(file) ? texts::kTextFile : texts::kNotJpeg;
}

}  // namespace

std::string ExplainDecodeError(const jpeg_decompress_struct& cinfo, bool ran_dry,
                               std::span<const uint8_t> file) {
  const jpeg_error_mgr& err = *cinfo.err;
  switch (err.msg_code) {
    case JERR_INPUT_EMPTY:
      return texts::kEmptyFile;
    case JERR_NO_SOI:
      return NotJpeg(file);
    case JERR_BAD_PRECISION:
      return texts::Format(texts::kPrecision, {std::to_string(err.msg_parm.i[0])});
    case JERR_SOF_UNSUPPORTED: {
      const int marker = err.msg_parm.i[0];
      if ((marker & 3) == 3) return texts::kLossless;  // SOF3, SOF7, SOF11, SOF15
      if (marker == 0xC5 || marker == 0xC6 || marker == 0xCD || marker == 0xCE)
        return texts::kHierarchical;
      return texts::kJpegKind;
    }
    case JERR_CONVERSION_NOTIMPL:
      return texts::kJpegKind;
    case JERR_IMAGE_TOO_BIG:
    case JERR_EMPTY_IMAGE:
    case JERR_WIDTH_OVERFLOW:
      return texts::Format(texts::kFileSize,
                           {std::to_string(cinfo.image_width), std::to_string(cinfo.image_height)});
    case JERR_OUT_OF_MEMORY:
      return texts::kNoMemoryToRead;
    default:
      return ran_dry ? texts::kCutOff : texts::kBroken;
  }
}

}  // namespace lumikado
