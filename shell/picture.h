// Between the program's 24-bit bitmaps and Qt's images.
#pragma once

#include <QImage>

#include "platform/bitmap.h"

namespace lumikado::shell {

// The bitmap's own pixels seen as a Qt image, without a copy. Valid while the
// bitmap keeps its pixel store; drawing a part of it converts only that part.
QImage WrapBitmap(const TBitmap& bitmap);

// The bitmap scaled to width x height for the screen, as 32-bit RGB. Shrinking
// averages the box of source pixels behind each target pixel, reading every
// source pixel once, in strips on every core; growing is left to Qt's smooth
// scaling.
QImage ScaleForDisplay(const TBitmap& bitmap, int width, int height);

// A quick stand-in for ScaleForDisplay while the picture is changing: each
// target pixel is the mean of at most kDraftSamples x kDraftSamples pixels
// spread evenly over its box, so only a few rows of each box are read.
// DraftDiffers tells whether it can differ from ScaleForDisplay at all (it
// cannot where the boxes are that small).
inline constexpr int kDraftSamples = 2;
QImage DraftForDisplay(const TBitmap& bitmap, int width, int height);
bool DraftDiffers(const TBitmap& bitmap, int width, int height);
bool DraftDiffers(int source_width, int source_height, int width, int height);

// A preview of a picture being made, as the screen shows it: the same as
// DraftForDisplay of that picture once it is made, from only the pixels the
// draft reads.
QImage PreviewForDisplay(const TPicturePreview& preview, int width, int height);

// The top-left part of the bitmap, at most size, as 32-bit RGB: what an
// unstretched slot shows. Reads only those pixels.
QImage CornerForDisplay(const TBitmap& bitmap, QSize size);

// The image with every white pixel left out (alpha 0), premultiplied ARGB.
QImage WhiteKeyed(const QImage& image);

// Any Qt image as a 24-bit bitmap; transparent parts are laid over white.
// Throws EInvalidGraphic for a picture larger than the program can hold.
TBitmap BitmapFromImage(const QImage& image);

}  // namespace lumikado::shell
