// The work budget of a decode: what libjpeg does for a file is counted as it
// goes, in units of about a nanosecond of one core's work, and the decode
// stops as soon as the count passes the budget. Used by platform/jpeg.cpp
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>

#include "platform/longwork.h"

namespace lumikado {

// The units a file of `bytes` bytes may cost (see kDecodeWorkBudget in
// platform/jpeg.h).
int64_t DecodeWorkBudget(size_t bytes);

// The memory a decode whose header `cinfo` has read touches fresh: the
// picture and, for a file of several scans, libjpeg's buffer of every
// block's coefficients.
int64_t DecodeFreshBytes(j_decompress_ptr cinfo);

// libjpeg's progress monitor of one decode: charges the work, reports how far
// the decode has come and stops it on a cancel or once the budget is spent.
struct TDecodeWork {
  jpeg_progress_mgr pub{};  // first: libjpeg's progress pointer is this object

  TProgress* progress = nullptr;
  int64_t budget = 0;
  int64_t spent = 0;
  bool over_budget = false;
  bool cancelled = false;
  bool multiple_scans = false;  // libjpeg keeps every block's coefficients

  // Installs the monitor and charges the output of the picture, which costs
  // the same whatever the scans hold (`turned`: it is then turned upright
  // a band at a time). A file of `scans` scans whose least cost (each
  // visiting the blocks of one component) already passes the budget is
  // refused at once. Call after reading the header, before
  // jpeg_start_decompress, inside libjpeg's error handling.
  void Start(j_decompress_ptr cinfo, size_t file_bytes, int64_t scans, bool turned,
             TProgress* poll);

  // Charges the smoothing of blocks whose low coefficients are incomplete
  // (a progressive file cut short), once the scans are in and before the
  // rows come out.
  void StartOutput(j_decompress_ptr cinfo);

  // Internal: the scan being decoded, libjpeg's own routine for its MCUs,
  // which ours wraps, and what each MCU of it costs.
  int scan = 0;
  boolean (*decode_mcu)(j_decompress_ptr, JBLOCKROW*) = nullptr;
  int64_t mcu_units = 0;               // an MCU whose data is there
  int64_t mcu_units_skipped = 0;       // an MCU after the scan's data ran out (Huffman)
  int band_first = 0, band_last = -1;  // arithmetic: the AC positions the scan codes
};

}  // namespace lumikado
