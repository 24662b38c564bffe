// PNG for other programs: what a copy hands over.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado::shell {

// The PNG of a bitmap, 8-bit RGB: each row as its difference to the row
// above, coded by Huffman codes alone. The rows go in blocks of about a
// megabyte, deflated on every core at once and joined into one stream: each
// block ends on a byte boundary (a sync flush), and the stream's checksum is
// the blocks' checksums combined. The blocks are the same on any number of
// threads, and so are the bytes. Returns false when `stop` was set.
//
// Stored: the rows as they are, in stored blocks (larger, and no time spent
// coding them).
//
// A colour profile (`icc`, empty for sRGB) goes into an iCCP chunk, so that
// other programs show the colours as this one does.
enum class PngPacking { Huffman, Stored };
bool EncodePng(const TBitmap& bitmap, std::vector<uint8_t>& bytes, const std::atomic<bool>& stop,
               PngPacking packing = PngPacking::Huffman, const std::vector<uint8_t>& icc = {});

}  // namespace lumikado::shell
