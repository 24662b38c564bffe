#include "platform/jpeg.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// libjpeg's header needs these declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/blocks.h"
#include "platform/exceptions.h"
#include "platform/exif.h"
#include "platform/sysutils.h"

namespace lumikado {

static_assert(kJpegMaxSide == JPEG_MAX_DIMENSION);

namespace {

// Below this a block comes from malloc.
constexpr size_t kMappedBytes = size_t{1} << 21;
// Mapped blocks are whole huge pages, and start with a header that holds the
// length of the mapping, which may be longer than the block asked for. Freed
// blocks are kept for the next one that fits (platform/blocks.h): opening
// reads the file into one, saving encodes into one, and the next photo of
// about the same size finds it again.
constexpr size_t kHeaderBytes = 64;

}  // namespace

template <typename T>
void* TUnclearedAllocator<T>::AllocateBytes(size_t bytes) {
  if (bytes < kMappedBytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  if (bytes > SIZE_MAX - kHeaderBytes - 2 * kHugePageBytes) throw std::bad_alloc();
  const size_t length = HugePageLength(bytes + kHeaderBytes);
  size_t block_length = length;
  // A block more than twice as long would hold memory the new one never uses.
  void* block = TakeKeptBlock(TBlockUser::kBytes, length, 2 * length, &block_length);
  if (!block) block = MapHugePages(length);
  // Written anew each time: the kernel may have taken a kept page back.
  std::memcpy(block, &block_length, sizeof block_length);
  return static_cast<uint8_t*>(block) + kHeaderBytes;
}

template <typename T>
void TUnclearedAllocator<T>::FreeBytes(void* p, size_t bytes) {
  if (bytes < kMappedBytes) {
    std::free(p);
    return;
  }
  void* block = static_cast<uint8_t*>(p) - kHeaderBytes;
  size_t length = 0;
  std::memcpy(&length, block, sizeof length);
  KeepBlock(TBlockUser::kBytes, block, length);
}

template struct TUnclearedAllocator<uint8_t>;

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool over_budget = false;
  bool cancelled = false;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InstallErrorManager(ErrorManager& em) {
  jpeg_std_error(&em.pub);
  em.pub.error_exit = ErrorExit;
  em.pub.emit_message = IgnoreMessage;  // warnings (corrupt data) are ignored
  em.pub.output_message = IgnoreOutput;
}

// libjpeg calls it before each row of blocks it reads and each call that
// hands out rows: often enough to stop within milliseconds, and early
// enough to refuse a scan before it is decoded.
struct Monitor {
  jpeg_progress_mgr pub{};
  TProgress* progress = nullptr;
  int64_t budget = 0;  // blocks the scans may visit; 0: no decode yet
  int64_t spent = 0;
  int scan = 0;
};

void ReportProgress(j_common_ptr cinfo, Monitor& m) {
  const jpeg_progress_mgr& p = m.pub;
  if (p.pass_limit <= 0 || p.total_passes <= 0) return;
  const double done =
      (p.completed_passes + static_cast<double>(p.pass_counter) / p.pass_limit) / p.total_passes;
  m.progress->SetPermille(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
  if (m.progress->Stopping()) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->cancelled = true;
    ErrorExit(cinfo);
  }
}

void MonitorDecode(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto& m = *reinterpret_cast<Monitor*>(cinfo->progress);
  if (m.budget > 0 && d->input_scan_number != m.scan) {
    m.scan = d->input_scan_number;
    for (int i = 0; i < d->comps_in_scan; ++i) {
      const jpeg_component_info* c = d->cur_comp_info[i];
      m.spent += int64_t{c->width_in_blocks} * c->height_in_blocks;
    }
    if (m.spent > m.budget) {
      reinterpret_cast<ErrorManager*>(cinfo->err)->over_budget = true;
      ErrorExit(cinfo);
    }
  }
  if (m.progress) ReportProgress(cinfo, m);
}

void MonitorEncode(j_common_ptr cinfo) {
  auto& m = *reinterpret_cast<Monitor*>(cinfo->progress);
  if (m.progress) ReportProgress(cinfo, m);
}

[[noreturn]] void ThrowTooMuchWork(const std::string& name) {
  throw EJPEG("ファイル " + (name.empty() ? std::string("(クリップボード)") : name) +
              " は画像の大きさに比べて処理量が多すぎるため開けません。");
}

[[noreturn]] void ThrowDecodeError(const ErrorManager& em, const std::string& name) {
  if (em.cancelled) throw EAbort();
  if (em.over_budget) ThrowTooMuchWork(name);
  throw EJPEG(em.pub.msg_code);
}

// APP1 holds EXIF, APP2 the colour profile; libjpeg drops both unless told.
void KeepMetadataMarkers(j_decompress_ptr cinfo) {
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
}

// Decompressor that is always destroyed, whichever way the scope is left.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager em{};
  Monitor monitor{};
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// The header of a decompressor that may already have failed; returns false
// after a libjpeg error (the caller throws, outside the setjmp frame). With
// metadata, the segments of the orientation and the colour profile are kept.
bool ReadHeader(Decompressor& d, const TJpegBytes& data, bool metadata = false) {
  InstallErrorManager(d.em);
  d.cinfo.err = &d.em.pub;
  if (setjmp(d.em.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kJpegMemoryCeiling;
  d.monitor.pub.progress_monitor = MonitorDecode;
  d.cinfo.progress = &d.monitor.pub;
  jpeg_mem_src(&d.cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (metadata) KeepMetadataMarkers(&d.cinfo);
  jpeg_read_header(&d.cinfo, TRUE);
  return true;
}

// The blocks of the whole picture, over every component.
int64_t PictureBlocks(const jpeg_decompress_struct& cinfo) {
  int64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    blocks += int64_t{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
  return blocks;
}

// Every block of a Huffman-coded picture takes at least one bit of data (its
// DC code); the arithmetic coder can take less, but not 64 times less. A file
// with fewer bits holds only a sliver of the picture it claims, and decoding
// the rest from nothing would cost as much as a real picture of that size.
bool DataCoversPicture(const jpeg_decompress_struct& cinfo, size_t bytes) {
  const int64_t blocks_per_bit = cinfo.arith_code ? 64 : 1;
  return PictureBlocks(cinfo) <= static_cast<int64_t>(bytes) * 8 * blocks_per_bit;
}

// How many blocks the scans of the file may visit in all.
int64_t ScanBudget(const jpeg_decompress_struct& cinfo, size_t bytes) {
  const int64_t by_picture = kScanBlocksPerPictureBlock * PictureBlocks(cinfo);
  const int64_t by_bytes =
      kScanBlocksPerFileByte * std::max(static_cast<int64_t>(bytes), kScanBudgetMinFileBytes);
  return std::max<int64_t>(1, std::min(by_picture, by_bytes));
}

// The orientation of the first EXIF segment and the colour profile, from a
// header read with its metadata. A broken profile is left out, never an
// error; returns false only after a libjpeg error.
bool ReadMetadata(Decompressor& d, int* orientation, std::vector<uint8_t>* icc) {
  *orientation = 1;
  for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif", 5) == 0) {
      *orientation = ExifOrientation(m->data, m->data_length);
      break;
    }
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (setjmp(d.em.jump)) return false;
  if (!jpeg_read_icc_profile(&d.cinfo, &profile, &length)) return true;
  std::unique_ptr<JOCTET, decltype(&std::free)> owned(profile, std::free);
  icc->assign(profile, profile + length);
  return true;
}

// Adobe writes CMYK inverted; the marker tells.
inline uint8_t CmykChannel(unsigned c, unsigned k, bool inverted) {
  if (!inverted) {
    c = 255 - c;
    k = 255 - k;
  }
  return static_cast<uint8_t>((c * k + 127) / 255);
}

// Decodes into the rows; returns false after a libjpeg error. Kept free of
// C++ objects with destructors between setjmp and longjmp.
bool DecodeRows(Decompressor& d, JSAMPROW* rows, uint8_t* cmyk_row) {
  if (setjmp(d.em.jump)) return false;
  jpeg_start_decompress(&d.cinfo);
  const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
  const bool inverted = d.cinfo.saw_Adobe_marker;
  const JDIMENSION w = d.cinfo.output_width;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    const JDIMENSION y = d.cinfo.output_scanline;
    if (cmyk) {
      JSAMPROW row = cmyk_row;
      jpeg_read_scanlines(&d.cinfo, &row, 1);
      auto* out = reinterpret_cast<TTriple*>(rows[y]);
      for (JDIMENSION x = 0; x < w; ++x) {
        const uint8_t* p = cmyk_row + 4 * x;
        out[x].R = CmykChannel(p[0], p[3], inverted);
        out[x].G = CmykChannel(p[1], p[3], inverted);
        out[x].B = CmykChannel(p[2], p[3], inverted);
      }
    } else {
      // All remaining rows offered at once: libjpeg fills as many as one
      // call produces, without a call per row.
      jpeg_read_scanlines(&d.cinfo, rows + y, d.cinfo.output_height - y);
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

// Compressed bytes go straight into a vector: no second copy, and nothing of
// libjpeg's own to free on an error path.
struct VectorDestination {
  jpeg_destination_mgr pub{};
  TJpegBytes out;
  bool out_of_memory = false;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  d->pub.next_output_byte = d->out.data();
  d->pub.free_in_buffer = d->out.size();
}

boolean GrowDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const size_t used = d->out.size();  // libjpeg calls this only when it is full
  try {
    d->out.resize(used * 2);
  } catch (const std::bad_alloc&) {
    d->out_of_memory = true;
  }
  // Leaves through longjmp, which must not start inside a catch block.
  if (d->out_of_memory) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
  d->pub.next_output_byte = d->out.data() + used;
  d->pub.free_in_buffer = d->out.size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  d->out.resize(d->out.size() - d->pub.free_in_buffer);
}

struct Compressor {
  jpeg_compress_struct cinfo{};
  ErrorManager em{};
  VectorDestination dest{};
  Monitor monitor{};
  ~Compressor() { jpeg_destroy_compress(&cinfo); }  // safe on a never-created object
};

// Baseline JFIF 1.01 at quality 90 with the float DCT: the library's defaults
// (2 x 2 luma sampling, standard Huffman tables, no restart markers, density
// 1:1 without unit) and nothing else changed. Returns false after a libjpeg
// error; kept free of C++ objects with destructors between setjmp and longjmp.
bool Compress(Compressor& c, JSAMPROW* rows, int32_t width, int32_t height,
              const std::vector<uint8_t>& icc) {
  InstallErrorManager(c.em);
  c.cinfo.err = &c.em.pub;
  if (setjmp(c.em.jump)) return false;
  jpeg_create_compress(&c.cinfo);
  c.dest.pub.init_destination = InitDestination;
  c.dest.pub.empty_output_buffer = GrowDestination;
  c.dest.pub.term_destination = TermDestination;
  c.cinfo.dest = &c.dest.pub;
  c.monitor.pub.progress_monitor = MonitorEncode;
  c.cinfo.progress = &c.monitor.pub;
  c.cinfo.image_width = static_cast<JDIMENSION>(width);
  c.cinfo.image_height = static_cast<JDIMENSION>(height);
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_EXT_BGR;  // the bitmap's byte order
  jpeg_set_defaults(&c.cinfo);
  jpeg_set_quality(&c.cinfo, 90, TRUE);
  c.cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&c.cinfo, TRUE);
  if (!icc.empty()) {
    jpeg_write_icc_profile(&c.cinfo, icc.data(), static_cast<unsigned int>(icc.size()));
  }
  // A band of rows a call: the progress monitor runs once per call.
  constexpr JDIMENSION kBand = 64;
  while (c.cinfo.next_scanline < c.cinfo.image_height) {
    jpeg_write_scanlines(&c.cinfo, rows + c.cinfo.next_scanline,
                         std::min(kBand, c.cinfo.image_height - c.cinfo.next_scanline));
  }
  jpeg_finish_compress(&c.cinfo);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromFile(const std::string& path) {
  std::string shown = ExpandFileName(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(shown, SysErrorMessage(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) throw EFOpenError(shown, SysErrorMessage(errno));
  // Folders, pipes and devices are not pictures; reading a pipe could hang.
  if (S_ISDIR(st.st_mode)) throw EFOpenError(shown, SysErrorMessage(EISDIR));
  if (!S_ISREG(st.st_mode)) throw EFOpenError(shown, SysErrorMessage(EINVAL));
  if (st.st_size > kMaxJpegFileBytes) throw EFOpenError(shown, SysErrorMessage(EFBIG));
  TJpegBytes bytes(static_cast<size_t>(st.st_size));  // not cleared: read() fills it
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(shown, SysErrorMessage(errno));
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  LoadFromMemory(std::move(bytes));
  name_ = shown;
}

void TJPEGImage::LoadFromMemory(TJpegBytes bytes) {
  int32_t w = 0, h = 0;
  int orientation = 1;
  std::vector<uint8_t> icc;
  if (!bytes.empty()) {
    Decompressor d;
    if (!ReadHeader(d, bytes, true)) ThrowDecodeError(d.em, name_);
    w = static_cast<int32_t>(d.cinfo.image_width);
    h = static_cast<int32_t>(d.cinfo.image_height);
    if (!ReadMetadata(d, &orientation, &icc)) icc.clear();
    if (OrientationSwapsSides(orientation)) std::swap(w, h);
  }
  data_ = std::move(bytes);
  width_ = w;
  height_ = h;
  orientation_ = orientation;
  icc_ = std::move(icc);
}

void TJPEGImage::DecodeTo(TBitmap& target, TProgress* progress) const {
  Decompressor d;
  if (!ReadHeader(d, data_)) ThrowDecodeError(d.em, name_);
  // Refuse a size we cannot hold before anything large is allocated.
  CheckPictureSize(d.cinfo.image_width, d.cinfo.image_height);
  if (!DataCoversPicture(d.cinfo, data_.size())) ThrowTooMuchWork(name_);
  d.monitor.budget = ScanBudget(d.cinfo, data_.size());
  d.monitor.progress = progress;
  d.cinfo.dct_method = JDCT_FLOAT;
  d.cinfo.do_fancy_upsampling = TRUE;
  d.cinfo.do_block_smoothing = TRUE;
  d.cinfo.quantize_colors = FALSE;
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = 1;
  switch (d.cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
      d.cinfo.out_color_space = JCS_CMYK;
      break;
    default:
      d.cinfo.out_color_space = JCS_EXT_BGR;  // grey expands to three equal bytes
      break;
  }
  TBitmap result;
  result.AllocateUninitialized(static_cast<int32_t>(d.cinfo.image_width),
                               static_cast<int32_t>(d.cinfo.image_height));
  std::vector<JSAMPROW> rows;
  rows.reserve(static_cast<size_t>(result.Height()));
  for (TTriple* r : result.Rows()) rows.push_back(reinterpret_cast<JSAMPROW>(r));
  std::vector<uint8_t> cmyk_row;
  if (d.cinfo.out_color_space == JCS_CMYK) cmyk_row.resize(size_t{4} * d.cinfo.image_width);
  if (!DecodeRows(d, rows.data(), cmyk_row.data())) ThrowDecodeError(d.em, name_);
  target = ApplyOrientation(result, orientation_);
}

TJpegBytes TJPEGImage::SaveToMemory(TProgress* progress) const {
  // Rows are only read; libjpeg's row type is not const.
  std::vector<JSAMPROW> rows;
  rows.reserve(static_cast<size_t>(bitmap_.Height()));
  for (const TTriple* r : bitmap_.Rows())
    rows.push_back(reinterpret_cast<JSAMPROW>(const_cast<TTriple*>(r)));
  Compressor c;
  c.monitor.progress = progress;
  // Three bits a pixel hold most photos at quality 90 without growing.
  c.dest.out.resize(std::max<size_t>(size_t{1} << 16, rows.size() * bitmap_.Width() * 3 / 8));
  if (!Compress(c, rows.data(), bitmap_.Width(), bitmap_.Height(), icc_)) {
    if (c.dest.out_of_memory) throw std::bad_alloc();
    if (c.em.cancelled) throw EAbort();
    throw EJPEG(c.em.pub.msg_code);
  }
  return std::move(c.dest.out);
}

void TJPEGImage::SaveToFile(const std::string& path, TProgress* progress) const {
  const TJpegBytes bytes = SaveToMemory(progress);
  if (progress) {
    progress->Poll();
    // The old file may be replaced from here on; the write runs to its end.
    progress->EndOfCancel();
  }
  WriteFileReplacing(path, bytes);
}

}  // namespace lumikado
