#include "platform/jpeg.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// libjpeg's header needs these declared first.
#include <jpeglib.h>
// libjpeg's message codes.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/blocks.h"
#include "platform/colour.h"
#include "platform/exceptions.h"
#include "platform/exif.h"
#include "platform/jpeg_cost.h"
#include "platform/jpeg_stream.h"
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
  bool cancelled = false;  // the encoder's progress said stop
  // The coded data of a scan ended before its blocks did (the decoder then
  // fills them in as empty).
  bool data_ran_out = false;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Warnings (corrupt data) are ignored; the one that says a scan's data ran
// out is noted.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->err->msg_code == JWRN_HIT_MARKER)
    reinterpret_cast<ErrorManager*>(cinfo->err)->data_ran_out = true;
}

void InstallErrorManager(ErrorManager& em) {
  jpeg_std_error(&em.pub);
  em.pub.error_exit = ErrorExit;
  em.pub.emit_message = IgnoreMessage;  // warnings (corrupt data) are ignored
  em.pub.output_message = IgnoreOutput;
}

// The encoder's progress: libjpeg calls it for each band of rows it takes.
struct Monitor {
  jpeg_progress_mgr pub{};
  TProgress* progress = nullptr;
};

void MonitorEncode(j_common_ptr cinfo) {
  auto& m = *reinterpret_cast<Monitor*>(cinfo->progress);
  if (!m.progress) return;
  const jpeg_progress_mgr& p = m.pub;
  if (p.pass_limit > 0 && p.total_passes > 0) {
    const double done =
        (p.completed_passes + static_cast<double>(p.pass_counter) / p.pass_limit) / p.total_passes;
    m.progress->SetPermille(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
  }
  if (m.progress->Stopping()) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->cancelled = true;
    ErrorExit(cinfo);
  }
}

[[noreturn]] void ThrowTooMuchWork(const std::string& name) {
  throw EJPEG(texts::Format(texts::kTooMuchWork,
                            {name.empty() ? std::string_view(texts::kClipboardName) : name}));
}

// Decompressor that is always destroyed, whichever way the scope is left.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager em{};
  TJpegSource source{};
  TDecodeWork work{};
  const TCmykToSrgb* cmyk_profile = nullptr;  // a CMYK photo's own profile, when usable
  bool cut_short = false;                     // the file ended before the picture did
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

[[noreturn]] void ThrowDecodeError(const Decompressor& d, const std::string& name,
                                   std::span<const uint8_t> file) {
  if (d.source.cancelled || d.work.cancelled) throw EAbort();
  if (d.work.over_budget) ThrowTooMuchWork(name);
  throw EJPEG(d.em.pub.msg_code, ExplainDecodeError(d.cinfo, d.source.ran_dry, file));
}

// The header of a decompressor that may already have failed; returns false
// after a libjpeg error (the caller throws, outside the setjmp frame). With
// metadata, the segments of the orientation and the colour profile are kept.
bool ReadHeader(Decompressor& d, std::span<const uint8_t> data, TProgress* progress,
                bool metadata = false) {
  InstallErrorManager(d.em);
  d.em.pub.emit_message = NoteWarning;
  d.cinfo.err = &d.em.pub;
  if (setjmp(d.em.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kJpegMemoryCeiling;
  d.source.Attach(&d.cinfo, data, progress, metadata);
  jpeg_read_header(&d.cinfo, TRUE);
  return true;
}

// Whether every coefficient of a file of several scans came in whole. A
// single scan is whole when its data did not run out.
bool ScansComplete(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode || !cinfo.coef_bits) return false;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// After the picture's rows are out: the file ended before the picture did.
// A file that lacks only its end-of-image marker is whole.
bool PictureCutShort(const Decompressor& d) {
  if (!d.source.ran_dry) return false;
  // Arithmetic coding reads zeros past the end without a word.
  if (d.cinfo.arith_code || d.em.data_ran_out) return true;
  return d.work.multiple_scans && !ScansComplete(d.cinfo);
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
// Where the decoded rows go: straight into the picture's rows, or, for a
// picture that is turned upright, into a band of rows that is then put in
// place in the turned picture (no second picture of the full size).
struct RowSink {
  JSAMPROW* rows = nullptr;  // the picture's rows, or the band's
  JDIMENSION band_rows = 0;  // 0: no band, straight in
  TBitmap* turned = nullptr;
  int orientation = 1;
};

// Reads up to `count` rows into `rows`; CMYK is converted row by row.
JDIMENSION ReadRows(Decompressor& d, JSAMPROW* rows, JDIMENSION count, uint8_t* cmyk_row) {
  if (d.cinfo.out_color_space != JCS_CMYK) {
    // All the rows offered at once: libjpeg fills as many as one call
    // produces, without a call per row.
    return jpeg_read_scanlines(&d.cinfo, rows, count);
  }
  JSAMPROW row = cmyk_row;
  if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return 0;
  const bool inverted = d.cinfo.saw_Adobe_marker;
  auto* out = reinterpret_cast<TTriple*>(rows[0]);
  if (d.cmyk_profile) {
    d.cmyk_profile->Row(cmyk_row, out, d.cinfo.output_width);
    return 1;
  }
  for (JDIMENSION x = 0; x < d.cinfo.output_width; ++x) {
    const uint8_t* p = cmyk_row + 4 * x;
    out[x].R = CmykChannel(p[0], p[3], inverted);
    out[x].G = CmykChannel(p[1], p[3], inverted);
    out[x].B = CmykChannel(p[2], p[3], inverted);
  }
  return 1;
}

// Decodes into the sink; returns false after a libjpeg error. Kept free of
// C++ objects with destructors between setjmp and longjmp.
bool DecodeRows(Decompressor& d, const RowSink& sink, uint8_t* cmyk_row, size_t file_bytes,
                int64_t scans, TProgress* progress) {
  if (setjmp(d.em.jump)) return false;
  d.work.Start(&d.cinfo, file_bytes, scans, sink.turned != nullptr, progress);
  jpeg_start_decompress(&d.cinfo);
  d.work.StartOutput(&d.cinfo);
  const JDIMENSION height = d.cinfo.output_height;
  while (d.cinfo.output_scanline < height) {
    const JDIMENSION y0 = d.cinfo.output_scanline;
    if (!sink.band_rows) {
      ReadRows(d, sink.rows + y0, height - y0, cmyk_row);
      continue;
    }
    JDIMENSION n = 0;
    while (n < sink.band_rows && d.cinfo.output_scanline < height)
      n += ReadRows(d, sink.rows + n, sink.band_rows - n, cmyk_row);
    PlaceRowsUpright(reinterpret_cast<const TTriple* const*>(sink.rows), static_cast<int32_t>(y0),
                     static_cast<int32_t>(n), static_cast<int32_t>(d.cinfo.output_width),
                     static_cast<int32_t>(height), sink.orientation, *sink.turned);
  }
  // Before the finish, which frees what the test reads.
  d.cut_short = PictureCutShort(d);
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
              const std::vector<uint8_t>& icc, const TMetadataWrite& meta) {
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
  if (meta.has_density) {
    c.cinfo.density_unit = meta.density_unit;
    c.cinfo.X_density = meta.x_density;
    c.cinfo.Y_density = meta.y_density;
  }
  jpeg_start_compress(&c.cinfo, TRUE);
  // The photo's own metadata follows the JFIF header.
  for (const TJpegSegment& s : meta.segments) {
    jpeg_write_marker(&c.cinfo, s.marker, s.data.data(), static_cast<unsigned int>(s.data.size()));
  }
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

// What the header's segments say besides the pixels, for writing back. The
// profile is kept only where it describes the pixels as decoded: a CMYK
// photo is decoded into sRGB (through its profile when it has one), a grey
// one becomes RGB.
void KeepMetadata(Decompressor& d, const std::vector<uint8_t>& icc, TPhotoMetadata& meta) {
  const J_COLOR_SPACE space = d.cinfo.jpeg_color_space;
  if ((space == JCS_YCbCr || space == JCS_RGB) && IccColourSpace(icc) == kIccRgb) meta.icc = icc;
  meta.exif = std::move(d.source.exif);
  meta.xmp = std::move(d.source.xmp);
  meta.xmp_extended = std::move(d.source.xmp_extended);
  meta.app13 = std::move(d.source.app13);
  meta.left_out = d.source.left_out;
  if (d.cinfo.saw_JFIF_marker) {
    meta.has_density = true;
    meta.density_unit = d.cinfo.density_unit;
    meta.x_density = d.cinfo.X_density;
    meta.y_density = d.cinfo.Y_density;
  }
}

}  // namespace

void TJPEGImage::LoadFromFile(const std::string& path, TProgress* progress) {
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
  // Not cleared: read() fills it, and pages past the image are never touched.
  TJpegBytes bytes(static_cast<size_t>(std::min<int64_t>(st.st_size, kMaxJpegFileBytes)));
  // Piece by piece up to the end of the image: whatever follows it (padding,
  // a second picture) is left unread.
  constexpr size_t kReadPiece = size_t{1} << 20;
  TJpegEndFinder finder;
  size_t got = 0, end = 0;
  while (got < bytes.size() && !end && !finder.NotJpeg()) {
    if (progress) progress->Poll();
    ssize_t n = ::read(fd, bytes.data() + got, std::min(kReadPiece, bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(shown, SysErrorMessage(errno));
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
    end = finder.Advance({bytes.data(), got});
  }
  if (!end && !finder.NotJpeg() && got == bytes.size() && st.st_size > kMaxJpegFileBytes)
    throw EFOpenError(shown, SysErrorMessage(EFBIG));
  bytes.resize(end ? end : got);
  Take(std::move(bytes), finder.Scans(), progress);
  name_ = shown;
  identity_ = FileIdentityOf(st);
}

void TJPEGImage::LoadFromMemory(TJpegBytes bytes, TProgress* progress) {
  identity_ = {};
  TJpegEndFinder finder;
  if (const size_t end = finder.Advance(bytes)) bytes.resize(end);
  Take(std::move(bytes), finder.Scans(), progress);
}

void TJPEGImage::Take(TJpegBytes bytes, int64_t scans, TProgress* progress) {
  int32_t w = 0, h = 0;
  int orientation = 1;
  std::vector<uint8_t> icc;
  TPhotoMetadata meta;
  if (!bytes.empty()) {
    Decompressor d;
    if (!ReadHeader(d, bytes, progress, true)) ThrowDecodeError(d, name_, bytes);
    w = static_cast<int32_t>(d.cinfo.image_width);
    h = static_cast<int32_t>(d.cinfo.image_height);
    if (d.source.has_exif)
      orientation = ExifOrientation(d.source.exif.data(), d.source.exif.size());
    icc = d.source.icc.Profile();
    if (OrientationSwapsSides(orientation)) std::swap(w, h);
    KeepMetadata(d, icc, meta);
  }
  data_ = std::move(bytes);
  scans_ = scans;
  width_ = w;
  height_ = h;
  orientation_ = orientation;
  ends_early_ = false;
  icc_ = std::move(icc);
  metadata_ = std::move(meta);
}

int64_t TJPEGImage::DecodeMemory() const {
  Decompressor d;
  if (data_.empty() || !ReadHeader(d, data_, nullptr)) return 0;
  return DecodeFreshBytes(&d.cinfo);
}

void TJPEGImage::DecodeTo(TBitmap& target, TProgress* progress) {
  Decompressor d;
  if (!ReadHeader(d, data_, progress)) ThrowDecodeError(d, name_, data_);
  // Refuse a size we cannot hold before anything large is allocated.
  CheckPictureSize(d.cinfo.image_width, d.cinfo.image_height);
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
  // A picture to be turned upright is decoded straight into its turned
  // place, a band of rows at a time.
  const auto W = static_cast<int32_t>(d.cinfo.image_width);
  const auto H = static_cast<int32_t>(d.cinfo.image_height);
  const bool turned = orientation_ >= 2 && orientation_ <= 8;
  const bool swapped = OrientationSwapsSides(orientation_);
  TBitmap result;
  result.AllocateUninitialized(swapped ? H : W, swapped ? W : H);
  constexpr JDIMENSION kBandRows = 32;
  std::vector<TTriple> band;
  std::vector<JSAMPROW> rows;
  RowSink sink;
  if (turned) {
    band.resize(size_t{kBandRows} * static_cast<size_t>(W));
    for (JDIMENSION i = 0; i < kBandRows; ++i)
      rows.push_back(reinterpret_cast<JSAMPROW>(band.data() + size_t{i} * static_cast<size_t>(W)));
    sink.band_rows = kBandRows;
    sink.turned = &result;
    sink.orientation = orientation_;
  } else {
    rows.reserve(static_cast<size_t>(H));
    for (TTriple* r : result.Rows()) rows.push_back(reinterpret_cast<JSAMPROW>(r));
  }
  sink.rows = rows.data();
  std::vector<uint8_t> cmyk_row;
  std::unique_ptr<TCmykToSrgb> cmyk_profile;
  if (d.cinfo.out_color_space == JCS_CMYK) {
    cmyk_row.resize(size_t{4} * d.cinfo.image_width);
    if (IccColourSpace(icc_) == kIccCmyk) {
      cmyk_profile = std::make_unique<TCmykToSrgb>(icc_, d.cinfo.saw_Adobe_marker);
      if (cmyk_profile->Valid()) d.cmyk_profile = cmyk_profile.get();
    }
  }
  if (!DecodeRows(d, sink, cmyk_row.data(), data_.size(), scans_, progress))
    ThrowDecodeError(d, name_, data_);
  target = result;
  ends_early_ = d.cut_short;
}

TJpegBytes TJPEGImage::SaveToMemory(TProgress* progress) const {
  // Rows are only read; libjpeg's row type is not const.
  std::vector<JSAMPROW> rows;
  rows.reserve(static_cast<size_t>(bitmap_.Height()));
  for (const TTriple* r : bitmap_.Rows())
    rows.push_back(reinterpret_cast<JSAMPROW>(const_cast<TTriple*>(r)));
  // Made true of the picture before the encoder starts: nothing of it may
  // run between libjpeg's setjmp and longjmp.
  TMetadataWrite meta;
  if (!bitmap_.Empty())
    meta = PrepareMetadata(metadata_, bitmap_, drop_location_, std::time(nullptr));
  left_out_ = meta.left_out;
  Compressor c;
  c.monitor.progress = progress;
  // Three bits a pixel hold most photos at quality 90 without growing.
  c.dest.out.resize(std::max<size_t>(size_t{1} << 16, rows.size() * bitmap_.Width() * 3 / 8));
  if (!Compress(c, rows.data(), bitmap_.Width(), bitmap_.Height(), metadata_.icc, meta)) {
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
