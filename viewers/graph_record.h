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

// Default style slot s (0 to 15): line colour, solid line and marker outline. The width and the
// marker colour are the caller's: the document and the colour-levels dialog start them apart.
inline void QorDefaultSlotStyle(QOR_GR_DOC1& g, int s, int width, int pointColor) {
  struct Slot {
    int color;
    int points[10][2];
    int count;
  };
  // Short outlines repeat their last point up to ten.
  static const Slot kSlots[16] = {
      {0xff0000, {{-200, -200}, {-200, 200}, {200, 200}, {200, -200}, {-200, -200}}, 5},
      {0x00ff00, {{-200, -200}, {200, 200}, {0, 0}, {-200, 200}, {200, -200}}, 5},
      {0xffff00, {{-200, -200}, {0, 200}, {200, -200}, {-200, -200}}, 4},
      {0xff00ff, {{-200, 200}, {0, -200}, {200, 200}, {-200, 200}}, 4},
      {0x00ffff, {{-200, 0}, {0, 200}, {200, 0}, {0, -200}, {-200, 0}}, 5},
      {0x800000, {{-200, 0}, {200, 0}, {0, 0}, {0, -200}, {0, 200}}, 5},
      {0x008000, {{0, -200}, {-200, 0}, {200, 200}, {0, -200}}, 4},
      {0x808000, {{0, -200}, {200, 0}, {-200, 200}, {0, -200}}, 4},
      {0x001480, {{0, 200}, {-200, 0}, {200, -200}, {0, 200}}, 4},
      {0x800080, {{0, 200}, {200, 0}, {-200, -200}, {0, 200}}, 4},
      {0x008080, {{-200, -200}, {-200, 200}, {200, 0}, {-200, -200}}, 4},
      {0x808080, {{200, -200}, {200, 200}, {-200, 0}, {200, -200}}, 4},
      {0xc00000, {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}, {-100, -100}}, 5},
      {0x00c000, {{-100, 0}, {0, 100}, {100, 0}, {0, -100}, {-100, 0}}, 5},
      {0xc0c000, {{-100, -100}, {0, 100}, {100, -100}, {-100, -100}}, 4},
      {0x00c0c0, {{0, 100}, {100, 0}, {-100, -100}, {0, 100}}, 4},
  };
  const Slot& slot = kSlots[s];
  g.nReserved = 0;
  g.pX = nullptr;
  g.pS = nullptr;
  g.pExpression = nullptr;
  g.Input1 = g.Mod1 = g.Input2 = 0;
  g.sPathName = g.TFileName = g.GraphicsName = nullptr;
  g.nColor = slot.color;
  g.nType = 0;
  g.nWidth = width;
  for (int k = 0; k < 10; ++k) {
    const int* p = slot.points[k < slot.count ? k : slot.count - 1];
    g.Point[k].x = p[0];
    g.Point[k].y = p[1];
  }
  g.nPointColor = pointColor;
  g.nPointType = 0;
  g.nPointWidth = 10;
  g.DrawFlag = 1;
  g.ftLastWrite = FILETIME{0, 0};
}
