// The clipboard's PNG, deflated on every core.
#include "shell/png.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>

namespace lumikado::shell {

namespace {

// Rows of the PNG deflated together, about this many bytes of them.
constexpr size_t kPngBlockBytes = size_t{1} << 20;

void PutUint32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

// One chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t n) {
  PutUint32(out, static_cast<uint32_t>(n));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  const uLong crc = crc32(0, out.data() + at, static_cast<uInt>(out.size() - at));
  PutUint32(out, static_cast<uint32_t>(crc));
}

// Rows y0 .. y1 - 1 as PNG's filtered rows, deflated: one IDAT chunk that
// ends on a byte boundary (a sync flush; the last block ends the stream).
struct PngBlock {
  std::vector<uint8_t> chunk;
  uLong adler = 1;  // of the filtered rows
  size_t length = 0;
};

bool DeflateRows(const TBitmap& bitmap, int32_t y0, int32_t y1, bool last,
                 const std::atomic<bool>& stop, PngPacking packing, PngBlock& block) {
  const int32_t w = bitmap.Width();
  const size_t line = 1 + 3 * static_cast<size_t>(w);
  z_stream z{};
  // Huffman codes alone: for a photo, as small as zlib's default level and
  // four times faster. Raw deflate: the blocks share one zlib header.
  const bool stored = packing == PngPacking::Stored;
  if (deflateInit2(&z, stored ? 0 : 1, Z_DEFLATED, -15, 9,
                   stored ? Z_DEFAULT_STRATEGY : Z_HUFFMAN_ONLY) != Z_OK)
    return false;
  std::vector<uint8_t> row(line), out(line * static_cast<size_t>(y1 - y0) + 1024);
  size_t used = 0;
  bool ok = true;
  for (int32_t y = y0; y < y1 && ok; ++y) {
    if (stop.load(std::memory_order_relaxed)) {
      ok = false;
      break;
    }
    // Filter Up: each byte less the one above it; then blue and red trade
    // places, as PNG keeps red first.
    const uint8_t* here = reinterpret_cast<const uint8_t*>(bitmap.ScanLine(y));
    row[0] = 2;
    uint8_t* p = row.data() + 1;
    const size_t n = line - 1;
    if (y > 0) {
      const uint8_t* above = reinterpret_cast<const uint8_t*>(bitmap.ScanLine(y - 1));
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(here[i] - above[i]);
    } else {
      std::copy(here, here + n, p);
    }
    for (size_t i = 0; i < n; i += 3) std::swap(p[i], p[i + 2]);
    block.adler = adler32(block.adler, row.data(), static_cast<uInt>(line));
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(line);
    const int flush = y + 1 < y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      if (out.size() - used < 64) out.resize(out.size() * 2);
      z.next_out = out.data() + used;
      z.avail_out = static_cast<uInt>(out.size() - used);
      const int status = deflate(&z, flush);
      used = out.size() - z.avail_out;
      if (status == Z_STREAM_ERROR) ok = false;
      if (status == Z_STREAM_END) break;
    } while (ok && (z.avail_in > 0 || z.avail_out == 0));
  }
  deflateEnd(&z);
  if (!ok) return false;
  block.length = line * static_cast<size_t>(y1 - y0);
  PutChunk(block.chunk, "IDAT", out.data(), used);
  return true;
}

// The colour profile: a name, a zero, the compression method (0, deflate)
// and the profile deflated. A profile zlib cannot take is left out (the
// picture then reads as sRGB, as it would without one).
void PutProfile(std::vector<uint8_t>& out, const std::vector<uint8_t>& icc) {
  static constexpr char kName[] = "ICC profile";
  std::vector<uint8_t> data(kName, kName + sizeof kName);  // the zero included
  data.push_back(0);
  uLongf packed = compressBound(static_cast<uLong>(icc.size()));
  const size_t at = data.size();
  data.resize(at + packed);
  if (compress2(data.data() + at, &packed, icc.data(), static_cast<uLong>(icc.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return;
  data.resize(at + packed);
  PutChunk(out, "iCCP", data.data(), data.size());
}

}  // namespace

bool EncodePng(const TBitmap& bitmap, std::vector<uint8_t>& bytes, const std::atomic<bool>& stop,
               PngPacking packing, const std::vector<uint8_t>& icc) {
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return false;
  const size_t line = 1 + 3 * static_cast<size_t>(w);
  const int32_t rows_per_block =
      static_cast<int32_t>(std::clamp<size_t>(kPngBlockBytes / line, 1, static_cast<size_t>(h)));
  const int32_t blocks = (h + rows_per_block - 1) / rows_per_block;
  std::vector<PngBlock> parts(static_cast<size_t>(blocks));
  std::atomic<bool> failed{false};
  tbb::parallel_for(
      tbb::blocked_range<int32_t>(0, blocks, 1),
      [&](const tbb::blocked_range<int32_t>& r) {
        for (int32_t i = r.begin(); i < r.end(); ++i) {
          const int32_t y0 = i * rows_per_block;
          if (!DeflateRows(bitmap, y0, std::min(h, y0 + rows_per_block), i + 1 == blocks, stop,
                           packing, parts[static_cast<size_t>(i)]))
            failed = true;
        }
      },
      tbb::simple_partitioner());
  if (failed) return false;

  std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutUint32(header, static_cast<uint32_t>(w));
  PutUint32(header, static_cast<uint32_t>(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
  PutChunk(head, "IHDR", header.data(), header.size());
  if (!icc.empty()) PutProfile(head, icc);
  const uint8_t zlib_header[2] = {0x78, 0x01};  // deflate, 32 KB window, fastest
  PutChunk(head, "IDAT", zlib_header, 2);
  uLong adler = 1;
  size_t total = head.size();
  for (const PngBlock& b : parts) {
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    total += b.chunk.size();
  }
  std::vector<uint8_t> tail;
  std::vector<uint8_t> checksum;
  PutUint32(checksum, static_cast<uint32_t>(adler));
  PutChunk(tail, "IDAT", checksum.data(), checksum.size());
  PutChunk(tail, "IEND", nullptr, 0);
  bytes.clear();
  bytes.reserve(total + tail.size());
  bytes.insert(bytes.end(), head.begin(), head.end());
  for (const PngBlock& b : parts) bytes.insert(bytes.end(), b.chunk.begin(), b.chunk.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return true;
}

}  // namespace lumikado::shell
