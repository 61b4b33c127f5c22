// The node formulas of the H-polarisation kernel, written once in the operation order that the
// card program (h_gpu_program.cpp) repeats literally: with floating-point contraction off both
// give the same bits.
#pragma once

#if QOR_KERNEL_H
#include <cmath>
#include <initializer_list>

// Side codes of a node with neighbours on one side only or on two opposite sides: no absorber
// or magnetic wall can be formed there.
inline bool QorHBadSideCode(int code) {
  return code == 1 || code == 2 || code == 4 || code == 5 || code == 8 || code == 10;
}

// True when the wall update of node n reaches only values inside an array of nArr doubles (two a
// node): the four neighbours and the node itself.
inline bool QorHWallReaches(long long n, long long nX, long long nArr) {
  for (long long m : {n - 1, n + nX, n + 1, n - nX, n})
    if (!(2 * m + 1 > 0 && 2 * m + 1 < nArr)) return false;
  return true;
}

// Interior node: the four neighbours L, R, D, U and the node S of the other time level, the
// stub admittance y0 and 2/(|y0| + 4) in y1, the value w being overwritten.
inline double QorHNodeValue(double l, double r, double d, double u, double s, double y0, double y1, double w) {
  return y1 * (l + r + d + u + s * y0) - w;
}

// Absorber or magnetic-wall node of side code `code` (3 ... 24): neighbours and node of the other
// level, Y of the node, load G, saved value e. False for codes without an update.
inline bool QorHWallValue(int code, double l, double r, double d, double u, double s, double y, double g, double e,
                          double& out) {
  double q, q4, m, w;
  switch (code) {
    case 3: q = 0.75, q4 = 3.0, m = 0.5, w = r + d + 0.5 * (u + l); break;
    case 6: q = 0.75, q4 = 3.0, m = 0.5, w = l + d + 0.5 * (u + r); break;
    case 9: q = 0.75, q4 = 3.0, m = 0.5, w = r + u + 0.5 * (l + d); break;
    case 12: q = 0.75, q4 = 3.0, m = 0.5, w = l + u + 0.5 * (d + r); break;
    case 7: q = 0.5, q4 = 2.0, m = 1.0, w = d + 0.5 * (l + r); break;
    case 11: q = 0.5, q4 = 2.0, m = 1.0, w = r + 0.5 * (u + d); break;
    case 13: q = 0.5, q4 = 2.0, m = 1.0, w = u + 0.5 * (l + r); break;
    case 14: q = 0.5, q4 = 2.0, m = 1.0, w = l + 0.5 * (u + d); break;
    case 21: q = 0.25, q4 = 1.0, m = 1.5, w = 0.5 * (l + u); break;
    case 22: q = 0.25, q4 = 1.0, m = 1.5, w = 0.5 * (u + r); break;
    case 23: q = 0.25, q4 = 1.0, m = 1.5, w = 0.5 * (r + d); break;
    case 24: q = 0.25, q4 = 1.0, m = 1.5, w = 0.5 * (l + d); break;
    case 15:
    case 16: out = 0; return true;
    default: return false;
  }
  const double yq = q * y, mg = m * g;
  out = (2.0 / (q4 + std::fabs(yq) + mg)) * (w + yq * s + mg * e) - e;
  return true;
}
#endif
