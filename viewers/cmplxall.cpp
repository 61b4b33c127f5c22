/*
 * Modulus and phase of a complex value, each settling its zero cases before any division.
 */
#include "cmplxall.h"

#include <cmath>

double cabsv(complex value) {
  const double re = value.x, im = value.y;
  const double a = std::fabs(re), b = std::fabs(im);
  if (a > b) return a * std::sqrt((im / a) * (im / a) + (re / a) * (re / a));
  // Here a <= b, so im == 0 means both parts are zero: the result is 0 instead of 0/0.
  if (im == 0.0) return 0.0;
  return b * std::sqrt((im / b) * (im / b) + (re / b) * (re / b));
}

double cphase(complex value) {
  const double pi = 3.14159265358979323846;
  const double re = value.x, im = value.y;
  if (re == 0.0 && im == 0.0) return 0.0;
  if (re == 0.0) return im > 0.0 ? -3.0 * pi / 2.0 : -pi / 2.0;
  if (im == 0.0) return re > 0.0 ? 0.0 : -pi;
  const double t = std::atan(im / re);
  // atan gives (-pi/2, pi/2), so re < 0 takes off pi; for (-1, 1), -pi/4 - pi = -5pi/4.
  if (re < 0.0) return t - pi;
  if (im > 0.0) return t - 2.0 * pi;
  return t;
}
