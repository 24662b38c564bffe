// The JPEG loader on arbitrary bytes: reading the header, then decoding.
// Any failure must be one of the program's own errors, and a decoded picture
// has the size the header announced. The loader reads the file with a
// segment reader of its own and stops at the end of the image; both are
// checked against libjpeg left to itself on the same bytes: the same EXIF
// orientation and colour profile as libjpeg's saved segments give, and the
// same pixels as libjpeg decodes from the whole input.
// The thumbnail in the EXIF block decodes to a small picture or none.
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>

#include "platform/exceptions.h"
#include "platform/exif.h"
#include "platform/jpeg.h"
#include "platform/jpeg_preview.h"

namespace {

struct Jump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void Leave(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Jump*>(cinfo->err)->jump, 1);
}
void Quiet(j_common_ptr, int) {}

// What libjpeg alone makes of the bytes.
struct Reference {
  bool header = false;  // the header was read
  int orientation = 1;
  std::vector<uint8_t> icc;
  bool decoded = false;  // the picture was decoded, 1 or 3 components
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
};

// Keeps every C++ object outside the setjmp frames.
void ReadHeader(jpeg_decompress_struct* c, Reference* r) {
  jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(c, TRUE);
  r->header = true;
}

bool Decode(jpeg_decompress_struct* c, Jump* err, unsigned char* rows_out, size_t stride,
            int64_t pixels_limit) {
  if (setjmp(err->jump)) return false;
  if (int64_t{c->image_width} * c->image_height > pixels_limit) return false;
  c->dct_method = JDCT_FLOAT;
  c->do_fancy_upsampling = TRUE;
  c->do_block_smoothing = TRUE;
  c->out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(c);
  while (c->output_scanline < c->output_height) {
    JSAMPROW row = rows_out + stride * c->output_scanline;
    jpeg_read_scanlines(c, &row, 1);
  }
  jpeg_finish_decompress(c);
  return true;
}

bool HeaderOf(jpeg_decompress_struct* c, Jump* err, const uint8_t* data, size_t size,
              Reference* r) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(c);
  c->mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  ReadHeader(c, r);
  return true;
}

void ReadMetadata(jpeg_decompress_struct* c, Jump* err, Reference* r) {
  for (jpeg_saved_marker_ptr m = c->marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif", 5) == 0) {
      r->orientation = lumikado::ExifOrientation(m->data, m->data_length);
      break;
    }
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (setjmp(err->jump)) return;
  if (jpeg_read_icc_profile(c, &profile, &length)) r->icc.assign(profile, profile + length);
  std::free(profile);
}

Reference ReadWithLibjpeg(const uint8_t* data, size_t size, bool decode) {
  Reference r;
  jpeg_decompress_struct c{};
  Jump err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Leave;
  err.pub.emit_message = Quiet;
  if (HeaderOf(&c, &err, data, size, &r)) {
    ReadMetadata(&c, &err, &r);
    if (decode && (c.num_components == 1 || c.num_components == 3) &&
        c.jpeg_color_space != JCS_CMYK && c.jpeg_color_space != JCS_YCCK) {
      r.width = static_cast<int>(c.image_width);
      r.height = static_cast<int>(c.image_height);
      if (int64_t{r.width} * r.height <= 2048 * 2048) {
        r.bgr.resize(size_t{3} * r.width * r.height);
        r.decoded = Decode(&c, &err, r.bgr.data(), size_t{3} * r.width, 2048 * 2048);
      }
    }
  }
  jpeg_destroy_decompress(&c);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumikado::TJPEGImage jpeg;
  bool loaded = true;
  try {
    jpeg.LoadFromMemory(lumikado::TJpegBytes(data, data + size));
  } catch (const lumikado::Exception&) {
    loaded = false;
  }
  // libjpeg's saved segments cost time with the square of their number;
  // the reference stays with inputs of modest size.
  const bool compare = size <= (size_t{1} << 18);
  const Reference reference = compare ? ReadWithLibjpeg(data, size, loaded) : Reference{};
  if (compare && loaded && reference.header) {
    if (jpeg.Orientation() != reference.orientation) std::abort();
    if (jpeg.IccProfile() != reference.icc) std::abort();
  }
  if (!loaded) return 0;
  // The camera's thumbnail, the first look while the photo opens: whatever
  // the EXIF block holds, a small picture or none.
  {
    const std::atomic<bool> stop{false};
    lumikado::TBitmap look;
    if (lumikado::DecodeThumbnail(jpeg, stop, look) &&
        int64_t{look.Width()} * look.Height() > 1024 * 1024)
      std::abort();
  }
  // Large headers are refused before anything is allocated; keep the rest small
  // so each input stays quick.
  if (static_cast<int64_t>(jpeg.Width()) * jpeg.Height() > 2048 * 2048) return 0;
  lumikado::TBitmap bitmap;
  try {
    jpeg.DecodeTo(bitmap);
  } catch (const lumikado::Exception&) {
    return 0;
  }
  if (bitmap.Width() != jpeg.Width() || bitmap.Height() != jpeg.Height()) std::abort();
  // The same picture as libjpeg decodes from the whole input, past the end
  // of the image included.
  if (reference.decoded) {
    lumikado::TBitmap expected;
    expected.AllocateUninitialized(reference.width, reference.height);
    for (int y = 0; y < reference.height; ++y) {
      std::memcpy(expected.ScanLine(y), reference.bgr.data() + size_t{3} * reference.width * y,
                  size_t{3} * reference.width);
    }
    expected = lumikado::ApplyOrientation(expected, jpeg.Orientation());
    for (int y = 0; y < bitmap.Height(); ++y) {
      if (std::memcmp(bitmap.ScanLine(y), expected.ScanLine(y), size_t{3} * bitmap.Width()) != 0)
        std::abort();
    }
  }
  // The metadata kept is written back, made true of the picture, whatever
  // its blocks hold; the saved file opens upright at the picture's size.
  if (static_cast<int64_t>(bitmap.Width()) * bitmap.Height() > 256 * 256) return 0;
  lumikado::TJPEGImage saved;
  saved.Assign(bitmap);
  saved.SetMetadata(jpeg.Metadata(), size % 2 == 1);
  lumikado::TJPEGImage again;
  again.LoadFromMemory(saved.SaveToMemory());
  if (again.Orientation() != 1 || again.Width() != bitmap.Width() ||
      again.Height() != bitmap.Height() || again.Metadata().icc != jpeg.Metadata().icc)
    std::abort();
  return 0;
}
