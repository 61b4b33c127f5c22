/*
 * Emulates a GDI-style device context on top of a QPainter. Drawing calls take logical
 * coordinates, which the window and viewport origins and extents (set by SetMapMode and the
 * Set*Ext/Set*Org calls) map to device pixels at each call, so the mapping must be in place before
 * drawing. SelectObject remembers pens, brushes and fonts and pushes them onto the painter.
 * Classic palette colours are swapped for themed ones per role, and byte strings are decoded as
 * Windows-1251 before drawing. Without a painter from Attach, drawText queues its text in
 * m_deferred, and Rectangle and FillSolidRect draw nothing.
 */
#include "cdc.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QString>

#include <climits>
#include <cmath>
#include <utility>

namespace {
// Halves away from zero, clamped to the int range.
int nearest(double v) {
  // A NaN fails v == v and maps to 0; values beyond the int range clamp before lround can
  // overflow.
  if (!(v == v)) return 0;
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)std::lround(v);
}

// Device pixels per logical unit; a zero window extent means an unscaled axis (1.0) rather than a
// division by zero.
double factor(int viewportExt, int windowExt) { return windowExt == 0 ? 1.0 : (double)viewportExt / windowExt; }

// Example in MM_LOMETRIC without a device: origins 0, window extent 100000, viewport extent
// -37795; logical 100 gives 100 * -37795 / 100000 = -37.795, which rounds to -38.
int toDevice(long v, int windowOrg, int windowExt, int viewportExt, int viewportOrg) {
  const double d = windowExt == 0 ? (double)(v - windowOrg) : (double)(v - windowOrg) * viewportExt / windowExt;
  return nearest(d) + viewportOrg;
}

// The inverse of toDevice, but both directions round, so a round trip can drift: device -38 gives
// -38 / -0.37795 = 100.54, which becomes 101, not 100.
int toLogical(long v, int windowOrg, int windowExt, int viewportExt, int viewportOrg) {
  const double f = factor(viewportExt, windowExt);
  // A zero viewport extent collapses every logical point onto one pixel, so there is no inverse; 0
  // is returned instead of dividing by zero.
  if (f == 0) return 0;
  return nearest((double)(v - viewportOrg) / f) + windowOrg;
}

// An exact classic RGB colour and the themed colours that replace it as fill, line and text.
struct ThemedColour {
  BYTE r, g, b;
  QRgb fill, line, text;
};

const ThemedColour kThemed[] = {
    {0, 0, 0, 0x0a0e16, 0x9fb0c8, 0xe7eef7},       {255, 255, 255, 0x0a0e16, 0xe7eef7, 0xe7eef7},
    {192, 192, 192, 0x131a28, 0x6c7d97, 0x6c7d97}, {128, 128, 128, 0x1a2335, 0x3a4a66, 0x3a4a66},
    {255, 0, 0, 0xff6b6b, 0xff6b6b, 0xff6b6b},     {255, 0, 255, 0xb07cff, 0xb07cff, 0xb07cff},
    {255, 255, 0, 0xffcf5c, 0xffcf5c, 0xffcf5c},   {128, 128, 0, 0xc9a03e, 0xc9a03e, 0xc9a03e},
    {128, 0, 0, 0xc24848, 0xc24848, 0xc24848},     {128, 0, 128, 0x7a55d6, 0x7a55d6, 0x7a55d6},
    {0, 0, 255, 0x34e3c4, 0x34e3c4, 0x34e3c4},     {0, 0, 128, 0x1a9a83, 0x1a9a83, 0x1a9a83},
    {0, 255, 0, 0x5ce08a, 0x5ce08a, 0x5ce08a},     {0, 255, 255, 0x7fd8ff, 0x7fd8ff, 0x7fd8ff},
    {0, 128, 0, 0x3fae68, 0x3fae68, 0x3fae68},     {0, 128, 128, 0x1a9a83, 0x1a9a83, 0x1a9a83},
};

// Windows-1251, bytes 0x80 to 0xBF; 0xC0 to 0xFF are А to я in order.
const char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// True only for trimmed text made of digits, spaces, '+', '-', '.', 'E' and 'e' with at least one
// digit: "1.5e-3" and "- 2" pass, "E", "1,5" and "" do not.
bool isNumberText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool digit = false;
  for (QChar c : t) {
    if (c.isDigit()) {
      digit = true;
      continue;
    }
    if (c != QLatin1Char(' ') && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.') &&
        c != QLatin1Char('E') && c != QLatin1Char('e'))
      return false;
  }
  return digit;
}

// The rectangle whose corner pixels are both points (QRect::normalized would drop a row).
QRect pixelRect(int x1, int y1, int x2, int y2) {
  // Both corners are inclusive, so (10,10) and (20,15) give an 11 x 6 pixel rectangle whichever
  // order the points come in.
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// Qt tries the families in list order and uses the first one installed.
const QStringList& monoFamilies() {
  static const QStringList f{QStringLiteral("JetBrains Mono"), QStringLiteral("Consolas")};
  return f;
}
}  // namespace

// Only an exact match on all three bytes is themed; any other colour is drawn as given. Any role
// other than fill or line picks the text colour.
QColor themed(COLORREF colour, QorColorRole role) {
  const BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  for (const ThemedColour& t : kThemed) {
    if (t.r == r && t.g == g && t.b == b)
      return QColor::fromRgb(role == QorColorFill ? t.fill : role == QorColorLine ? t.line : t.text);
  }
  return QColor(r, g, b);
}

// A null text gives an empty string; a negative count reads up to the terminating zero. Bytes
// below 0x80 keep their code point, 0x80 to 0xBF go through the table, and 0xC0 to 0xFF map
// arithmetically, e.g. 0xC0 to U+0410 and 0xFF to U+044F.
QString qorFromCp1251(const char* text, int count) {
  QString s;
  if (!text) return s;
  if (count < 0) count = (int)std::strlen(text);
  s.reserve(count);
  for (int i = 0; i < count; ++i) {
    const unsigned char c = (unsigned char)text[i];
    if (c < 0x80)
      s += QChar(c);
    else if (c < 0xC0)
      s += QChar(kCp1251High[c - 0x80]);
    else
      s += QChar(char16_t(0x0410 + (c - 0xC0)));
  }
  return s;
}

// Selected pens, brushes and fonts are pushed to the painter only when selected or drawn with, so
// objects selected before Attach reach this painter only through later calls.
void CDC::Attach(QPainter* painter, QPaintDevice* device) {
  m_painter = painter;
  m_device = device;
  if (m_painter) m_painter->setRenderHint(QPainter::Antialiasing, true);
}

// Returns the previous mode. Modes other than the two metric ones and MM_TEXT only record the mode
// and keep the current extents; MM_TEXT resets the extents but not the origins.
int CDC::SetMapMode(int mode) {
  const int old = m_mapMode;
  m_mapMode = mode;
  if (mode == MM_LOMETRIC || mode == MM_HIMETRIC) {
    const double u = mode == MM_LOMETRIC ? 10.0 : 100.0;
    m_windowExt = {100000, 100000};
    if (m_device) {
      // Pixels per logical unit are dpi / 25.4 / u, scaled by 100000 to keep precision: at 96 dpi
      // in MM_LOMETRIC that is 37795, the same as the fallback below. The negative y extent makes
      // logical y grow upwards.
      m_viewportExt.x = (LONG)(m_device->logicalDpiX() / 25.4 / u * 100000);
      m_viewportExt.y = (LONG)(m_device->logicalDpiY() / 25.4 / u * -100000);
    } else {
      m_viewportExt = mode == MM_LOMETRIC ? tagPOINT{37795, -37795} : tagPOINT{3779, -3779};
    }
  } else if (mode == MM_TEXT) {
    m_windowExt = {1, 1};
    m_viewportExt = {1, 1};
  }
  return old;
}

// A later call here overrides what SetMapMode set; a zero extent leaves that axis unscaled.
tagSIZE CDC::SetWindowExt(int x, int y) {
  tagSIZE old{m_windowExt.x, m_windowExt.y};
  m_windowExt = {x, y};
  return old;
}

tagSIZE CDC::SetViewportExt(int x, int y) {
  tagSIZE old{m_viewportExt.x, m_viewportExt.y};
  m_viewportExt = {x, y};
  return old;
}

tagPOINT CDC::SetViewportOrg(int x, int y) {
  tagPOINT old = m_viewportOrg;
  m_viewportOrg = {x, y};
  return old;
}

tagPOINT CDC::SetWindowOrg(int x, int y) {
  tagPOINT old = m_windowOrg;
  m_windowOrg = {x, y};
  return old;
}

// Signed device pixels per logical unit; a negative y scale means an upward logical axis.
double CDC::scaleX() const { return factor(m_viewportExt.x, m_windowExt.x); }
double CDC::scaleY() const { return factor(m_viewportExt.y, m_windowExt.y); }

int CDC::deviceX(long x) const { return toDevice(x, m_windowOrg.x, m_windowExt.x, m_viewportExt.x, m_viewportOrg.x); }
int CDC::deviceY(long y) const { return toDevice(y, m_windowOrg.y, m_windowExt.y, m_viewportExt.y, m_viewportOrg.y); }
int CDC::logicalX(long x) const { return toLogical(x, m_windowOrg.x, m_windowExt.x, m_viewportExt.x, m_viewportOrg.x); }
int CDC::logicalY(long y) const { return toLogical(y, m_windowOrg.y, m_windowExt.y, m_viewportExt.y, m_viewportOrg.y); }

// Converts in place; a null array or a count of zero or less leaves everything unchanged.
void CDC::LPtoDP(tagPOINT* points, int count) const {
  for (int i = 0; points && i < count; ++i) points[i] = {deviceX(points[i].x), deviceY(points[i].y)};
}

void CDC::DPtoLP(tagPOINT* points, int count) const {
  for (int i = 0; points && i < count; ++i) points[i] = {logicalX(points[i].x), logicalY(points[i].y)};
}

void CDC::LPtoDP(tagRECT* r) const {
  if (r) *r = {deviceX(r->left), deviceY(r->top), deviceX(r->right), deviceY(r->bottom)};
}

void CDC::DPtoLP(tagRECT* r) const {
  if (r) *r = {logicalX(r->left), logicalY(r->top), logicalX(r->right), logicalY(r->bottom)};
}

// Re-run before every line and rectangle because the pen's device width depends on the current x
// scale, which may change after the pen was selected.
void CDC::applyPen() {
  if (!m_painter) return;
  // No selected pen draws one pixel wide in the themed line colour of RGB 0.
  if (!m_pen) {
    m_painter->setPen(QPen(themed(0, QorColorLine), 1));
    return;
  }
  const QColor colour = themed(m_pen->m_crColor, QorColorLine);
  Qt::PenStyle style = Qt::SolidLine;
  switch (m_pen->m_nPenStyle) {
    case PS_DASH: style = Qt::DashLine; break;
    case PS_DOT: style = Qt::DotLine; break;
    case PS_DASHDOT: style = Qt::DashDotLine; break;
    case PS_DASHDOTDOT: style = Qt::DashDotDotLine; break;
    case PS_NULL: style = Qt::NoPen; break;
    default: break;
  }
  QPen pen(colour);
  pen.setStyle(style);
  // Logical width times |scaleX|: width 10 in MM_LOMETRIC at 96 dpi gives 3.78, which rounds to a
  // 4 pixel pen, while width 1 gives 0.38 and becomes a hairline.
  const double w = m_windowExt.x == 0 ? (double)m_pen->m_nWidth : m_pen->m_nWidth * std::fabs(scaleX());
  if (w < 1) {
    // Hairlines in strong colours would vanish on the dark page.
    pen.setCosmetic(true);
    // Saturation is on Qt's 0 to 255 scale; a cosmetic width of 0 is Qt's one-pixel hairline.
    pen.setWidthF(colour.hsvSaturation() > 60 ? 1.7 : 0.0);
  } else {
    pen.setWidth(nearest(w));
  }
  m_painter->setPen(pen);
}

// Does nothing without a painter or a selected font; the font is rebuilt from the application font
// each time, so earlier changes to the painter's font do not carry over.
void CDC::applyFont() {
  if (!m_painter || !m_font) return;
  QFont font = qGuiApp ? QGuiApplication::font() : QFont();
  const LOGFONTA& lf = m_font->m_logFont;
  // lfFaceName need not end with a zero byte, so its length is bounded by the array size.
  const QString face = QString::fromLatin1(lf.lfFaceName, (qsizetype)strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
  // An empty face name keeps the application font's family.
  if (!face.isEmpty()) {
    if (face.startsWith(QLatin1String("courier"), Qt::CaseInsensitive))
      font.setFamilies(monoFamilies());
    else
      font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Segoe UI")});
  }
  const double fy = m_windowExt.y == 0 ? 1.0 : std::fabs((double)m_viewportExt.y / m_windowExt.y);
  // Pixel size is |lfHeight| times the y scale times 0.9: lfHeight 40 in MM_LOMETRIC at 96 dpi
  // gives 40 * 0.37795 * 0.9 = 13.6, so 14 pixels. Below 1 pixel, the base font's size is kept.
  const double s = std::abs((double)lf.lfHeight) * fy * 0.9;
  if (s >= 1) font.setPixelSize(nearest(s));
  font.setWeight(lf.lfWeight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  m_painter->setFont(font);
}

// Returns the previously selected pen, which may be null.
CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = std::exchange(m_pen, pen);
  applyPen();
  return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* old = std::exchange(m_brush, brush);
  // A null or hollow brush leaves shapes unfilled; the brush is applied at once because drawing
  // calls do not re-apply it.
  if (m_painter) {
    if (!brush || brush->m_bHollow)
      m_painter->setBrush(Qt::NoBrush);
    else
      m_painter->setBrush(themed(brush->m_crColor, QorColorFill));
  }
  return old;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* old = std::exchange(m_font, font);
  applyFont();
  return old;
}

// Dispatches on kind(): 1 pen, 2 brush, 3 font. A null or unknown object selects nothing and
// returns nullptr.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  switch (object->kind()) {
    case 1: return SelectObject(static_cast<CPen*>(object));
    case 2: return SelectObject(static_cast<CBrush*>(object));
    case 3: return SelectObject(static_cast<CFont*>(object));
    default: return nullptr;
  }
}

// The stock objects are function statics shared by every CDC and live until the program ends. An
// unknown index changes nothing and returns nullptr.
CGdiObject* CDC::SelectStockObject(int index) {
  static CBrush whiteBrush(0xffffff);
  static CBrush blackBrush(0);
  static CBrush nullBrush = [] {
    CBrush b;
    b.m_bHollow = 1;
    return b;
  }();
  static CPen whitePen(PS_SOLID, 0, 0xffffff);
  static CPen blackPen(PS_SOLID, 0, 0);
  static CPen nullPen(PS_NULL, 0, 0);
  switch (index) {
    case WHITE_BRUSH: return SelectObject(&whiteBrush);
    case BLACK_BRUSH: return SelectObject(&blackBrush);
    case NULL_BRUSH: return SelectObject(&nullBrush);
    case WHITE_PEN: return SelectObject(&whitePen);
    case BLACK_PEN: return SelectObject(&blackPen);
    case NULL_PEN: return SelectObject(&nullPen);
    default: return nullptr;
  }
}

// Moves only the logical current position; nothing is drawn.
CPoint CDC::MoveTo(int x, int y) {
  CPoint old(m_current);
  m_current = {x, y};
  return old;
}

// The current position advances even without a painter, so a later LineTo still starts from here.
BOOL CDC::LineTo(int x, int y) {
  if (m_painter) {
    applyPen();
    // Through pixel centres, so that a one-pixel line covers exactly one row or column.
    m_painter->drawLine(QPointF(deviceX(m_current.x) + 0.5, deviceY(m_current.y) + 0.5),
                        QPointF(deviceX(x) + 0.5, deviceY(y) + 0.5));
  }
  m_current = {x, y};
  return TRUE;
}

// Outline with the current pen, interior with the current brush.
BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  if (!m_painter) return FALSE;
  applyPen();
  const QRect r = pixelRect(deviceX(left), deviceY(top), deviceX(right), deviceY(bottom));
  // The half-pixel offset and one pixel less of width and height put the stroke through the
  // centres of the inclusive corner pixels: corners (10,10) and (20,15) stroke from 10.5 to 20.5
  // and from 10.5 to 15.5.
  m_painter->drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1));
  return TRUE;
}

// Needs a painter; each caller checks for one first.
void CDC::fillDeviceRect(int x1, int y1, int x2, int y2, const QColor& colour) {
  m_painter->fillRect(pixelRect(x1, y1, x2, y2), colour);
}

// Both logical corners are converted, and the right and bottom edges are filled too.
void CDC::FillSolidRect(const tagRECT* r, COLORREF colour) {
  if (!r || !m_painter) return;
  fillDeviceRect(deviceX(r->left), deviceY(r->top), deviceX(r->right), deviceY(r->bottom),
                 themed(colour, QorColorFill));
}

// cx and cy are extents, so the corners are (x, y) and (x + cx, y + cy).
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
  const tagRECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, colour);
}

// Only stored; drawText reads it each time it draws.
COLORREF CDC::SetTextColor(COLORREF colour) {
  const COLORREF old = m_textColour;
  m_textColour = colour;
  return old;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
  const COLORREF old = m_bkColour;
  m_bkColour = colour;
  return old;
}

// Measures the painter's current font, which after a number was drawn is still the smaller
// monospaced one until applyFont runs again.
BOOL CDC::GetTextMetricsA(tagTEXTMETRICA* tm) const {
  if (!tm || !m_painter) return FALSE;
  const QFontMetrics fm = m_painter->fontMetrics();
  // A zero window extent or zero scale counts as 1, so the division below never divides by zero.
  auto f = [](int vp, int win) {
    const double v = win == 0 ? 1.0 : std::fabs((double)vp / win);
    return v == 0 ? 1.0 : v;
  };
  const double fy = f(m_viewportExt.y, m_windowExt.y), fx = f(m_viewportExt.x, m_windowExt.x);
  // Pixels become logical units by division and truncation: 17 pixels in MM_LOMETRIC at 96 dpi
  // give 17 / 0.37795 = 44.98, so 44.
  tm->tmHeight = (LONG)(fm.height() / fy);
  tm->tmAscent = (LONG)(fm.ascent() / fy);
  tm->tmDescent = (LONG)(fm.descent() / fy);
  tm->tmExternalLeading = (LONG)(fm.leading() / fy);
  tm->tmInternalLeading = 0;
  tm->tmAveCharWidth = (LONG)(fm.averageCharWidth() / fx);
  tm->tmMaxCharWidth = (LONG)(fm.maxWidth() / fx);
  tm->tmWeight = (m_font && m_font->m_logFont.lfWeight != 0) ? m_font->m_logFont.lfWeight : 400;
  return TRUE;
}

BOOL CDC::TextOutA(int x, int y, const char* text, int count) { return drawText(x, y, text, count, false); }

BOOL CDC::TextOutFitA(int x, int y, const CString& text) { return drawText(x, y, (const char*)text, -1, true); }

// x and y name the top left of the text; a negative count means the text runs to its zero byte.
BOOL CDC::drawText(int x, int y, const char* text, int count, bool fit) {
  if (!text) return FALSE;
  if (count < 0) count = (int)std::strlen(text);
  // Without a painter the text is queued with its device position taken from the mapping in force
  // now, not when it is drawn later.
  if (!m_painter) {
    DeferredText d;
    d.point = {deviceX(x), deviceY(y)};
    d.text.assign(text, (size_t)count);
    d.colour = m_textColour;
    if (m_font)
      d.font = m_font->m_logFont;
    else
      std::memset(&d.font, 0, sizeof d.font);
    m_deferred.push_back(d);
    return TRUE;
  }
  applyFont();
  QString s = qorFromCp1251(text, count);
  if (isNumberText(s)) {
    // Numbers line up in the monospaced family, a little smaller than the text around them.
    QFont mono = m_painter->font();
    mono.setFamilies(monoFamilies());
    // 78% of the size, at least 8 pixels: 14 pixels become (int)(14 * 0.78 + 0.5) = 11.
    if (mono.pixelSize() > 0) mono.setPixelSize(std::max(8, (int)(mono.pixelSize() * 0.78 + 0.5)));
    m_painter->setFont(mono);
  }
  const int dx = deviceX(x), dy = deviceY(y);
  const QFontMetrics fm = m_painter->fontMetrics();
  // Without a device the room is unlimited, so text is never elided.
  const int room = m_device ? m_device->width() - dx : INT_MAX;
  // The recorded rectangle spans the room given, and it keeps the undecoded bytes of the full
  // text.
  if (fit && room > 0 && fm.horizontalAdvance(s) > room) {
    s = fm.elidedText(s, Qt::ElideRight, room);
    m_elided.push_back(ElidedText{{dx, dy, dx + room, dy + fm.height()}, std::string(text, (size_t)count)});
  }
  const int advance = fm.horizontalAdvance(s);
  // Every piece of text gets an opaque background in the themed background colour; nothing is
  // filled when the advance is zero.
  if (advance > 0) fillDeviceRect(dx, dy, dx + advance - 1, dy + fm.height() - 1, themed(m_bkColour, QorColorFill));
  m_painter->setPen(QPen(themed(m_textColour, QorColorText)));
  // The baseline sits one ascent below dy, so y is the top of the text.
  m_painter->drawText(QPoint(dx, dy + fm.ascent()), s);
  // The text pen replaced the selected pen, so the selected pen is restored.
  applyPen();
  return TRUE;
}

BOOL CDC::TextOutA(int x, int y, const CString& text) { return TextOutA(x, y, (const char*)text, -1); }

namespace {
// Indexes other than the six handled ones return 0.
int deviceCaps(int index, int mmW, int mmH, int pxW, int pxH, int dpiX, int dpiY) {
  switch (index) {
    case HORZSIZE: return mmW;
    case VERTSIZE: return mmH;
    case HORZRES: return pxW;
    case VERTRES: return pxH;
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    default: return 0;
  }
}
}  // namespace

// Without a device, fixed values stand in: 270 x 200 mm, 1024 x 768 pixels, 96 dpi.
int CDC::QorGetDeviceCaps(int index) const {
  if (!m_device) return deviceCaps(index, 270, 200, 1024, 768, 96, 96);
  return deviceCaps(index, m_device->widthMM(), m_device->heightMM(), m_device->width(), m_device->height(),
                    m_device->logicalDpiX(), m_device->logicalDpiY());
}

// The HDC is ignored: values come from the primary screen, or from the same fixed values when
// there is no QGuiApplication or screen. Millimetres and dpi are truncated to int.
int QorGetDeviceCaps(HDC, int index) {
  QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return deviceCaps(index, 270, 200, 1024, 768, 96, 96);
  const QSizeF mm = screen->physicalSize();
  const QRect g = screen->geometry();
  return deviceCaps(index, (int)mm.width(), (int)mm.height(), g.width(), g.height(),
                    (int)screen->logicalDotsPerInchX(), (int)screen->logicalDotsPerInchY());
}
