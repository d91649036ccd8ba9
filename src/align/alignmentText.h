#pragma once

#include <QString>

struct AlignmentRefusal;
class PairRegistration;

// `value` with `digits` significant digits and a decimal comma, trailing zeros kept, as a
// speed-factor box shows a factor: 0.714 gives "0,7140", 2 gives "2,000", 12.345 gives "12,35".
QString SignificantText(double value, int digits);

// An error at the measured point above this many pixels makes an alignment approximate.
constexpr double kApproximateAbove = 1.0;

// The line the viewer shows after aligning, with the scale and turn where the registration was
// measured: "Выровнено: масштаб 0,7140, поворот 0,3° по часовой стрелке, совпадений 412,
// точность 0,2 пикс."; "Выровнено приблизительно: ..." when the error there is above a pixel.
QString AlignmentSummary(const PairRegistration& registration);

// The box that tells why a pair was not aligned.
QString RefusalText(const AlignmentRefusal& refusal);
