// The curve record of the graph viewers: one curve of a document, and one of its sixteen
// default style slots. The same in every viewer build, so the dialogs that edit styles need
// nothing of a build's traits.
#pragma once

#include "cmplxall.h"
#include "core_types.h"

class CQORGrExpression;

#ifndef QOR_HAVE_FILETIME
#define QOR_HAVE_FILETIME
struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef _FILETIME FILETIME;
#endif

// One curve of a document, and one of the sixteen default style slots.
struct QOR_GR_DOC1 {
  int nReserved;
  int nPoint;
  double dFreq;
  double* pX;
  complex* pS;
  CQORGrExpression* pExpression;
  int Input1;
  int Mod1;
  int Input2;
  int Mod2;
  char* sPathName;      // 10000 bytes
  char* TFileName;      // 10000 bytes
  char* GraphicsName;   // 10000 bytes
  int nColor;
  int nType;
  int nWidth;
  struct { int x, y; } Point[10];
  int nPointColor;
  int nPointType;
  int nPointWidth;
  int DrawFlag;
  FILETIME ftLastWrite;
};

