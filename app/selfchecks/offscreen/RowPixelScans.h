#pragma once
// The pixel scans of the script row pictures: which columns hold anything drawn, which rows of a
// column range hold colour, the most colourful pixel of an area, and how far up and down the
// drawn pixels of a column range reach. Runs are x ranges from the picture's left edge, bands and
// extents y ranges from its top edge, all in points and listed in increasing order; a gap of
// 4 points (at least one pixel) ends a run or band. Pure functions of a captured picture.
#include "selfchecks/offscreen/OffscreenKit.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace RowPixelScans {

using Sample = ColorSample;

// A closed range in points.
struct Span {
    double lower = 0;
    double upper = 0;
    double middle() const { return (lower + upper) / 2; }
    double length() const { return upper - lower; }
    bool operator==(const Span&) const = default;
};

// A pixel drawn more than 12 away from the backdrop differs from it; a pixel whose channels
// spread more than 40 is chromatic.
inline constexpr int backdropThreshold = 12;
inline constexpr int chromaThreshold = 40;

// The largest channel difference.
int deviation(const Sample& a, const Sample& b);
// The spread between the strongest and the weakest channel.
int chroma(const Sample& sample);
// The pixels that end a run: max(1, trunc(4 × scale)).
int gapPixels(const Bitmap& bitmap);

bool columnHasContent(const Bitmap& bitmap, int x, const Sample& backdrop);
QList<Span> contentColumnRuns(const Bitmap& bitmap, const Sample& backdrop);
// "a…b" with one decimal, joined with two blanks.
QString describe(const QList<Span>& runs);
// The first and last pixel column of an x range, inside the picture.
std::pair<int, int> pixelColumns(const Bitmap& bitmap, const Span& xRange);
int peakChroma(const Bitmap& bitmap, const Span& xRange);
QList<Span> chromaticRowBands(const Bitmap& bitmap, const Span& xRange);
// The most chromatic pixel of the area (the first of equals, rows from the top, columns from the
// left); black when no pixel can be read.
Sample dominantChroma(const Bitmap& bitmap, const Span& xRange, const Span& yRange);
// The rows of the x range with a pixel that differs from the backdrop (and, when given, whose
// channel average reaches the minimum luminance): first … last such row; none when no row has one.
std::optional<Span> verticalExtent(const Bitmap& bitmap, const Span& xRange, const Sample& backdrop,
                                   std::optional<int> minLuminance);

}
