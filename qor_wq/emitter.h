// One point emitter of a directional-pattern source file: position, amplitude, phase, angular
// sector and element pattern. Units: metres and radians.
#pragma once

#include "core_types.h"

class cIzl {
 public:
  enum { PAT_NONE = 0, PAT_SIN, PAT_COS, PAT_EXPRESSION };

  cIzl() = default;
  virtual ~cIzl() = default;
  cIzl(const cIzl&) = default;
  cIzl& operator=(const cIzl&) = default;

  double GetdAmplituda() const { return dAmplituda; }
  void SetdAmplituda(double a) { dAmplituda = a; }
  double GetdFaza() const { return dFaza; }
  void SetdFaza(double p) { dFaza = p; }
  double GetdXcoordinata() const { return dXcoordinata; }
  void SetdXcoordinata(double x) { dXcoordinata = x; }
  double GetdYcoordinata() const { return dYcoordinata; }
  void SetdYcoordinata(double y) { dYcoordinata = y; }
  double GetdFimin() const { return dFimin; }
  void SetdFimin(double a) { dFimin = a; }
  double GetdFimax() const { return dFimax; }
  void SetdFimax(double a) { dFimax = a; }
  CString GetcsEmitterDirectPat() const { return csEmitterDirectPat; }
  void SetcsEmitterDirectPat(CString& text);
  void SetcsEmitterDirectPat(char* text);
  int GetnDirectPatType() const { return nDirectPatType; }

  // 1 when phi lies in the sector (or there is no element pattern).
  int bIsAngleInDiapazon(double phi);
  // Element pattern value at phi without the amplitude.
  double dGetDirectionalPatternEmitter(double phi);
  // Amplitude times element pattern: what the array sums.
  double GetdAmplituda(double phi);

 private:
  int IsInSector(double phi) const;
  double PatternInside(double phi);

  double dFimax = 0;
  double dFimin = 6.283185307178;
  CString csEmitterDirectPat;
  int nDirectPatType = PAT_NONE;
  double dAmplituda = 0;
  double dFaza = 0;
  double dXcoordinata = 0;
  double dYcoordinata = 0;
};
