#pragma once

#include <QString>

struct PairAlignment;

// `value` with `digits` significant digits and a decimal comma, trailing zeros kept, as a
// speed-factor box shows a factor: 0.714 gives "0,7140", 2 gives "2,000", 12.345 gives "12,35".
QString SignificantText(double value, int digits);

// The line the viewer shows after aligning: "Выровнено: масштаб 0,7140, поворот 0,3°,
// совпадений 412". A rotation of more than 1° gets a note that the panes do not turn pictures.
QString AlignmentSummary(const PairAlignment& alignment);
