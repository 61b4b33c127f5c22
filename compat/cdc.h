// Device context of the window layer: GDI-style drawing (mapping modes, selected pen, brush
// and font, COLORREF colours, 8-bit text) on a QPainter, in the dark theme's colours.
#pragma once

#include <string>
#include <vector>

#include "core_types.h"

class QPainter;
class QPaintDevice;
class QColor;

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

#define FW_NORMAL 400
#define FW_BOLD 700

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90

enum QorColorRole { QorColorFill = 0, QorColorLine = 1, QorColorText = 2 };

// The colour drawn for a classic colour in a role: the sixteen classic colours become the
// dark theme's page, line and text colours and brighter tones; every other colour stays.
QColor themed(COLORREF colour, QorColorRole role);

class CGdiObject {
 public:
  virtual ~CGdiObject() {}
  virtual int kind() const = 0;
};

class CPen : public CGdiObject {
 public:
  CPen() {}
  CPen(int style, int width, COLORREF colour) : m_nPenStyle(style), m_nWidth(width), m_crColor(colour) {}
  BOOL CreatePen(int style, int width, COLORREF colour) {
    m_nPenStyle = style;
    m_nWidth = width;
    m_crColor = colour;
    return TRUE;
  }
  int kind() const override { return 1; }
  int m_nPenStyle = PS_SOLID;
  int m_nWidth = 0;
  COLORREF m_crColor = 0;
};

class CBrush : public CGdiObject {
 public:
  CBrush() {}
  explicit CBrush(COLORREF colour) : m_crColor(colour) {}
  BOOL CreateSolidBrush(COLORREF colour) {
    m_crColor = colour;
    m_bHollow = 0;
    return TRUE;
  }
  int kind() const override { return 2; }
  COLORREF m_crColor = 0;
  int m_bHollow = 0;
};

class CFont : public CGdiObject {
 public:
  CFont() { std::memset(&m_logFont, 0, sizeof m_logFont); }
  BOOL CreateFontIndirect(const LOGFONTA* lf) {
    if (!lf) return FALSE;
    m_logFont = *lf;
    return TRUE;
  }
  int kind() const override { return 3; }
  LOGFONTA m_logFont;
};

class CDC {
 public:
  struct DeferredText {
    tagPOINT point;  // device point
    std::string text;
    COLORREF colour;
    LOGFONTA font;
  };

  CDC() {}
  virtual ~CDC() {}

  void Attach(QPainter* painter, QPaintDevice* device);
  QPainter* painter() const { return m_painter; }
  QPaintDevice* device() const { return m_device; }

  virtual int SetMapMode(int mode);
  int GetMapMode() const { return m_mapMode; }
  tagSIZE SetWindowExt(int x, int y);
  tagSIZE SetViewportExt(int x, int y);
  tagPOINT SetViewportOrg(int x, int y);
  tagPOINT SetWindowOrg(int x, int y);
  tagSIZE GetWindowExt() const { return tagSIZE{m_windowExt.x, m_windowExt.y}; }
  tagSIZE GetViewportExt() const { return tagSIZE{m_viewportExt.x, m_viewportExt.y}; }
  tagPOINT GetViewportOrg() const { return m_viewportOrg; }
  double scaleX() const;
  double scaleY() const;
  int deviceX(long x) const;
  int deviceY(long y) const;
  int logicalX(long x) const;
  int logicalY(long y) const;
  void LPtoDP(tagPOINT* points, int count = 1) const;
  void DPtoLP(tagPOINT* points, int count = 1) const;
  void LPtoDP(tagRECT* rect) const;
  void DPtoLP(tagRECT* rect) const;

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CGdiObject* SelectObject(CGdiObject* object);
  CGdiObject* SelectStockObject(int index);

  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Rectangle(int left, int top, int right, int bottom);
  void FillSolidRect(const tagRECT* rect, COLORREF colour);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF SetBkColor(COLORREF colour);
  BOOL GetTextMetricsA(tagTEXTMETRICA* metrics) const;
  BOOL TextOutA(int x, int y, const char* text, int count);
  BOOL TextOutA(int x, int y, const CString& text);
  // A text that may be longer than the room left on the device: what would run past its right
  // edge ends in "…", and the whole text is kept with the place it was shown at.
  BOOL TextOutFitA(int x, int y, const CString& text);
  struct ElidedText {
    tagRECT rect;  // device rectangle of the shortened text
    std::string text;  // the whole text, 8-bit as given
  };
  const std::vector<ElidedText>& elidedTexts() const { return m_elided; }
  int QorGetDeviceCaps(int index) const;

  const std::vector<DeferredText>& deferredTexts() const { return m_deferred; }

 protected:
  void applyPen();
  void applyFont();
  void fillDeviceRect(int x1, int y1, int x2, int y2, const QColor& colour);
  BOOL drawText(int x, int y, const char* text, int count, bool fit);

  QPainter* m_painter = nullptr;
  QPaintDevice* m_device = nullptr;
  int m_mapMode = MM_TEXT;
  tagPOINT m_windowExt{1, 1};
  tagPOINT m_viewportExt{1, 1};
  tagPOINT m_windowOrg{0, 0};
  tagPOINT m_viewportOrg{0, 0};
  tagPOINT m_current{0, 0};
  CPen* m_pen = nullptr;
  CBrush* m_brush = nullptr;
  CFont* m_font = nullptr;
  COLORREF m_textColour = 0;
  COLORREF m_bkColour = 0xffffff;
  std::vector<DeferredText> m_deferred;
  std::vector<ElidedText> m_elided;
};

// Metrics of the primary screen; the handle is not used.
int QorGetDeviceCaps(HDC dc, int index);

// Decodes CP1251 bytes (0x98, unassigned there, gives U+0098).
class QString;
QString qorFromCp1251(const char* text, int count);
