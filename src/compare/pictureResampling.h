#pragma once

// src/compare: the comparison's mathematics, widget-free: picture 2 resampled into picture 1's
// pixels through the pair's registration, the panes following the registration, difference
// figures and colour differences. May include util, dialogs, picture and align.

#include <QImage>
#include <QRect>
#include <QTransform>

class PairRegistration;
class PicturePyramid;

// Picture 2's colours at picture 1's pixels `area` (full resolution), through `registration`:
// Format_ARGB32, alpha 0 where picture 2 does not cover the pixel. A pixel is covered when its
// centre maps into picture 2; its colour is picture 2's there, bilinear between the four nearest
// pixel centres (the edge pixels repeated outwards over the last half pixel), so a pair that
// differs by whole pixels, or by a turn of a multiple of 90 degrees, comes out bit for bit.
QImage ResampleIntoPictureOne(const QImage& picture2, const PairRegistration& registration,
                              const QRect& area);

// The same for a level of reduction, as the viewer draws a view (on every core): the part
// `levelArea` of level `level` of picture 1's pyramid (each pixel 2^level pixels of picture 1
// wide). Format_ARGB32_Premultiplied, all zero where picture 2 does not cover.
//
// Picture 2 is read from the level of its pyramid closest to that pixel size without being
// coarser. With `finer` > 0 it is resampled that many levels finer and halved back, 2 x 2
// pixels at a time as the pyramid is built: closer to the true mean of picture 2 over each
// pixel (the grids of two photos never coincide), at four times the work per level. Either way
// a pair of the same size and an identity registration give picture 2's own level bit for bit.
QImage ResampleLevelIntoPictureOne(const PicturePyramid& picture2,
                                   const PairRegistration& registration, int level,
                                   const QRect& levelArea, int finer = 0);

// How many threads a resampling runs on: every core for a view the user waits for, one where
// the caller already shares the work out (the whole overlap's figures, stripe by stripe).
enum class WarpThreads { One, EveryCore };

// The general step behind both: `area` of a target grid whose pixel (x, y) takes `source` at
// targetToSource(x + 0.5, y + 0.5), both counted from their pictures' top-left edges.
// `source` is Format_RGB32 or Format_ARGB32_Premultiplied (others are converted first); the
// result is Format_ARGB32_Premultiplied, all zero where the centre maps outside the source or
// behind the projection's horizon.
QImage WarpPicture(const QImage& source, const QTransform& targetToSource, const QRect& area,
                   WarpThreads threads = WarpThreads::One);
