#include "emitter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "expr_eval.h"

namespace {

// The sector test alone uses the full-precision turn.
const double kTurnExact = 6.283185307179586;
const double kFullCircle = 6.283185307178586;  // one turn less 1e-12

}  // namespace

void cIzl::SetcsEmitterDirectPat(CString& text) { SetcsEmitterDirectPat(const_cast<char*>(text.GetString())); }

void cIzl::SetcsEmitterDirectPat(char* text) {
  csEmitterDirectPat = text ? text : "";
  const char* t = csEmitterDirectPat;
  if (t[0] == 0 || std::strcmp(t, "1.") == 0)
    nDirectPatType = PAT_NONE;
  else if (std::strcmp(t, "sin(f)") == 0)
    nDirectPatType = PAT_SIN;
  else if (std::strcmp(t, "cos(f)") == 0)
    nDirectPatType = PAT_COS;
  else
    nDirectPatType = PAT_EXPRESSION;
}

int cIzl::IsInSector(double phi) const {
  double w = dFimax - dFimin;
  if (w < 0) w += kTurnExact;
  if (w >= kFullCircle) return 1;
  double c = std::fmod(dFimin, kTurnExact);
  if (c < 0) c += kTurnExact;
  double d = std::fmod(phi - c, kTurnExact);
  if (d < 0) d += kTurnExact;
  // A start that is not a number fails both comparisons: outside.
  return (d <= w + 1e-12 || d >= kFullCircle) ? 1 : 0;
}

// Element pattern inside the sector; an expression that does not evaluate gives 0 silently.
double cIzl::PatternInside(double phi) {
  switch (nDirectPatType) {
    case PAT_NONE:
      return 1;
    case PAT_SIN:
      return std::sin(phi);
    case PAT_COS:
      return std::cos(phi);
    default:
      break;
  }
  char set[64];
  std::snprintf(set, sizeof set, "f=(%lg);", phi);
  std::vector<char> text(std::strlen(csEmitterDirectPat) + 8);
  std::snprintf(text.data(), text.size(), "(%s);", (const char*)csEmitterDirectPat);
  // Setting f and evaluating must act as one against other evaluating threads.
  CExprLock lock;
  double g = 0;
  if (i1nte_atof_1(set, &g) != 0) return 0;
  if (i1nte_atof_1(text.data(), &g) != 0) return 0;
  return g;
}

int cIzl::bIsAngleInDiapazon(double phi) {
  if (csEmitterDirectPat.IsEmpty()) return 1;
  return IsInSector(phi);
}

double cIzl::dGetDirectionalPatternEmitter(double phi) {
  if (csEmitterDirectPat.IsEmpty()) return 1;
  if (!IsInSector(phi)) return FLT_MIN;
  return PatternInside(phi);
}

double cIzl::GetdAmplituda(double phi) {
  const double A = dAmplituda;
  if (std::fabs(A) < FLT_MIN) return 0;
  if (csEmitterDirectPat.IsEmpty()) return A;
  // Outside the sector a tiny contribution remains, not an exact zero.
  if (!IsInSector(phi)) return A * FLT_MIN;
  return A * PatternInside(phi);
}
