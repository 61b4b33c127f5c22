/*
 * Tests the CDC drawing layer: mapping between logical and device coordinates, colour theming,
 * pens, brushes, fonts and text, both on a real image and with no device attached. Canvas attaches
 * a QImage and an active QPainter to a CDC, so drawing calls land in the image and are read back
 * pixel by pixel, with near() allowing for antialiasing. With no painter, text calls are stored in
 * a deferred list while shape calls fail, and the later tests check both.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "cdc.h"
#include "qt_app.h"

namespace {
// A 96 DPI image to draw on, with a painter and an attached device context.
struct Canvas {
  // 3780 dots per metre is about 96 dots per inch (96 / 0.0254 ≈ 3779.5), so the image gives the
  // same extents as a CDC with no device. The magenta fill shows up any pixel that nothing has
  // drawn.
  explicit Canvas(int w = 200, int h = 200) : image(w, h, QImage::Format_RGB32) {
    qorTestApp();
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::magenta);
    painter.begin(&image);
    // Attach needs the painter to be already begun on the image.
    dc.Attach(&painter, &image);
  }
  // Ends the painter before reading so that pending drawing reaches the image. After the first
  // read this canvas can no longer draw, so each test draws everything before its first at(). The
  // mask drops the alpha byte.
  QRgb at(int x, int y) {
    if (painter.isActive()) painter.end();
    return image.pixel(x, y) & 0xffffff;
  }
  QImage image;
  QPainter painter;
  CDC dc;
};

// Compares each channel separately, with a default tolerance of 3 levels, so antialiased edges and
// glyphs still match.
bool near(QRgb a, QRgb b, int tol = 3) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol && std::abs(qBlue(a) - qBlue(b)) <= tol;
}
}  // namespace

TEST(CDC, MappingModes) {
  CDC dc;  // without a device: the extents of 96 DPI
  // Switching mode returns the previous one, which is MM_TEXT for a fresh context.
  EXPECT_EQ(dc.SetMapMode(MM_HIMETRIC), MM_TEXT);
  // At 96 DPI a millimetre is 3.779 px, so 0.01 mm units give a viewport extent of 3779, with y
  // negated.
  EXPECT_EQ(dc.GetViewportExt().cx, 3779);
  EXPECT_EQ(dc.GetViewportExt().cy, -3779);
  tagPOINT p{1000, -1000};
  // 1000 units of 0.01 mm are 10 mm, or 37.79 px, rounded to 38. y = -1000 comes out as +38
  // because logical y points up.
  dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 38);
  EXPECT_EQ(p.y, 38);
  dc.SetMapMode(MM_LOMETRIC);
  // 0.1 mm units give ten times the extent of MM_HIMETRIC.
  EXPECT_EQ(dc.GetViewportExt().cx, 37795);
  EXPECT_EQ(dc.deviceY(100), -38);  // y points up
  // 378 px is 100 mm, which is 1000 units of 0.1 mm.
  EXPECT_EQ(dc.logicalX(378), 1000);

  Canvas c;
  c.dc.SetMapMode(MM_HIMETRIC);  // the image's own 96 DPI
  EXPECT_EQ(c.dc.GetViewportExt().cx, 3779);
  EXPECT_EQ(c.dc.SetMapMode(MM_TEXT), MM_HIMETRIC);
  EXPECT_EQ(c.dc.deviceX(123), 123);

  // Custom extents: a zero window extent leaves the axis unscaled, a zero viewport extent
  // makes every logical coordinate 0; halves go away from zero.
  CDC m;
  // Mode 8 lets the test set both extents itself.
  m.SetMapMode(8);
  m.SetWindowExt(0, 2);
  m.SetViewportExt(5, 1);
  m.SetViewportOrg(10, 20);
  // The x window extent is zero, so x is only shifted: 7 + 10 = 17. On y the ratio 1 / 2 applies
  // before the origin 20 is added.
  EXPECT_EQ(m.deviceX(7), 17);
  EXPECT_EQ(m.deviceY(-1), 19);  // -0.5 -> -1
  EXPECT_EQ(m.deviceY(1), 21);   // 0.5 -> 1
  m.SetViewportExt(0, 0);
  m.SetWindowExt(3, 3);
  // With both viewport extents zero, every device coordinate maps back to logical 0.
  EXPECT_EQ(m.logicalX(55), 0);
  tagRECT r{30, 40, 10, 20};
  CDC t;
  // In the default MM_TEXT only the origin moves points: 30 - 5 = 25 and 10 - 5 = 5.
  t.SetViewportOrg(-5, -5);
  t.LPtoDP(&r);
  EXPECT_EQ(r.left, 25);  // corners converted, not reordered
  EXPECT_EQ(r.right, 5);
  // DPtoLP undoes the shift exactly and leaves the corners in their given order.
  t.DPtoLP(&r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.bottom, 20);
}

TEST(CDC, ThemedColours) {
  struct Case {
    COLORREF c;
    QorColorRole role;
    QRgb expected;
  } cases[] = {
      {RGB(255, 255, 255), QorColorFill, 0x0a0e16}, {RGB(0, 0, 0), QorColorFill, 0x0a0e16},
      {RGB(0, 0, 0), QorColorLine, 0x9fb0c8},       {RGB(0, 0, 0), QorColorText, 0xe7eef7},
      {RGB(192, 192, 192), QorColorFill, 0x131a28}, {RGB(128, 128, 128), QorColorLine, 0x3a4a66},
      {RGB(0, 0, 255), QorColorText, 0x34e3c4},     {RGB(0, 128, 128), QorColorFill, 0x1a9a83},
      {RGB(255, 0, 0), QorColorLine, 0xff6b6b},     {RGB(12, 34, 56), QorColorLine, 0x0c2238},
  };
  // Each colour is mapped by its role. White and black fills both become the page colour, black as
  // a line or as text becomes a light colour, and RGB(12, 34, 56) as a line comes back unchanged.
  for (const Case& k : cases) EXPECT_EQ(themed(k.c, k.role).rgb() & 0xffffff, k.expected) << std::hex << k.c;
}

TEST(CDC, FillsRectanglesAndLinesAtKnownPixels) {
  Canvas c;
  // The white fill becomes the dark page colour, and the later pixel checks compare against that
  // colour.
  c.dc.FillSolidRect(0, 0, 199, 199, RGB(255, 255, 255));
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush blue(RGB(0, 0, 255));
  c.dc.SelectObject(&red);
  c.dc.SelectObject(&blue);
  // The red pen outlines and the blue brush fills. The corners are given as (50, 60) then (10,
  // 20), and the outline still runs along x 10 and 50 and y 20 and 60.
  EXPECT_TRUE(c.dc.Rectangle(50, 60, 10, 20));  // corners in any order
  CPen grey(PS_SOLID, 0, RGB(128, 128, 128));
  c.dc.SelectObject(&grey);
  c.dc.MoveTo(100, 150);
  c.dc.LineTo(180, 150);
  c.dc.FillSolidRect(nullptr, 0);  // nothing
  // A width of -20 from x 190 covers columns 170 to 190 and rows 10 to 30, all inclusive, so
  // column 169 keeps the page colour.
  c.dc.FillSolidRect(190, 10, -20, 20, RGB(0, 255, 0));  // negative width: corners still included
  EXPECT_EQ(c.at(5, 5), 0x0a0e16u);       // white page is the dark page
  EXPECT_EQ(c.at(199, 199), 0x0a0e16u);   // both corners of a fill included
  // The outline runs through both corner pixels' rows and columns.
  EXPECT_TRUE(near(c.at(10, 40), 0xff6b6b));
  EXPECT_TRUE(near(c.at(50, 40), 0xff6b6b));
  EXPECT_TRUE(near(c.at(30, 20), 0xff6b6b));
  EXPECT_TRUE(near(c.at(30, 60), 0xff6b6b));
  EXPECT_TRUE(near(c.at(30, 40), 0x34e3c4));  // brush inside
  // The column just past the right outline is untouched.
  EXPECT_EQ(c.at(51, 40), 0x0a0e16u);
  EXPECT_EQ(c.at(170, 10), 0x5ce08au);
  EXPECT_EQ(c.at(190, 30), 0x5ce08au);
  EXPECT_EQ(c.at(169, 10), 0x0a0e16u);
  EXPECT_TRUE(near(c.at(140, 150), 0x3a4a66));  // grey line on its row
  EXPECT_EQ(c.at(140, 152), 0x0a0e16u);

  Canvas s;  // a stock null brush leaves the inside unfilled; a stock pen draws
  s.dc.FillSolidRect(0, 0, 199, 199, RGB(255, 255, 255));
  // SelectStockObject returns whatever was selected before it. A fresh context has no brush and no
  // pen, so both of these first calls give nullptr.
  EXPECT_EQ(s.dc.SelectStockObject(NULL_BRUSH), nullptr);
  EXPECT_EQ(s.dc.SelectStockObject(BLACK_PEN), nullptr);  // no pen was selected before
  // Returns the stock black pen selected just before, which the test then selects again.
  CGdiObject* blackPen = s.dc.SelectStockObject(WHITE_PEN);
  ASSERT_NE(blackPen, nullptr);
  EXPECT_EQ(blackPen->kind(), 1);
  s.dc.SelectObject(blackPen);
  // The brush selected before this call was the stock null brush, which comes back as nullptr.
  CGdiObject* nullBrush = s.dc.SelectStockObject(LTGRAY_BRUSH);
  EXPECT_EQ(nullBrush, nullptr);
  s.dc.Rectangle(10, 10, 40, 40);
  // The inner pixel keeps the page colour, while the left edge at x 10 shows the black pen in its
  // line colour.
  EXPECT_EQ(s.at(25, 25), 0x0a0e16u);
  EXPECT_TRUE(near(s.at(10, 25), 0x9fb0c8));
}

TEST(CDC, PensFollowStyleWidthAndSaturation) {
  Canvas c;
  struct Case {
    int style, width;
    COLORREF colour;
    int mode;
    Qt::PenStyle qtStyle;
    double qtWidth;
    bool cosmetic;
  } cases[] = {
      {PS_SOLID, 0, RGB(255, 0, 0), MM_TEXT, Qt::SolidLine, 1.7, true},     // saturated hairline
      {PS_SOLID, 0, RGB(100, 100, 100), MM_TEXT, Qt::SolidLine, 0, true},   // grey hairline
      {PS_DASH, 3, RGB(0, 0, 0), MM_TEXT, Qt::DashLine, 3, false},
      {PS_DOT, 1, RGB(0, 0, 0), MM_TEXT, Qt::DotLine, 1, false},
      {PS_DASHDOT, 1, RGB(0, 0, 0), MM_TEXT, Qt::DashDotLine, 1, false},
      {PS_DASHDOTDOT, 1, RGB(0, 0, 0), MM_TEXT, Qt::DashDotDotLine, 1, false},
      {PS_NULL, 1, RGB(0, 0, 0), MM_TEXT, Qt::NoPen, 1, false},
      {17, 1, RGB(0, 0, 0), MM_TEXT, Qt::SolidLine, 1, false},
      {PS_SOLID, 100, RGB(0, 0, 0), MM_HIMETRIC, Qt::SolidLine, 4, false},  // 1 mm at 96 DPI
  };
  // Each case selects a fresh pen and reads the QPen the painter now holds. A width-0 pen becomes
  // a cosmetic hairline, widened to 1.7 only for a saturated colour such as pure red. Style 17
  // falls back to a solid line. 100 HIMETRIC units are 1 mm, or 3.78 px, which rounds to 4.
  for (const Case& k : cases) {
    CPen pen(k.style, k.width, k.colour);
    // The mode is set before selecting so that the pen width is converted in that mode.
    c.dc.SetMapMode(k.mode);
    c.dc.SelectObject(&pen);
    const QPen p = c.painter.pen();
    EXPECT_EQ(p.style(), k.qtStyle) << k.style;
    EXPECT_DOUBLE_EQ(p.widthF(), k.qtWidth) << k.style << " " << k.width;
    EXPECT_EQ(p.isCosmetic(), k.cosmetic) << k.style;
    EXPECT_EQ(p.color().rgb() & 0xffffff, themed(k.colour, QorColorLine).rgb() & 0xffffff);
  }
  CPen other;
  c.dc.SelectObject(&other);
  // A null CPen pointer returns the pen now selected, other. A null CGdiObject pointer returns
  // nullptr.
  EXPECT_EQ(c.dc.SelectObject((CPen*)nullptr), &other);
  EXPECT_EQ(c.dc.SelectObject((CGdiObject*)nullptr), nullptr);
}

TEST(CDC, FontsMapToTheSuiteFamiliesAndNumbersToMonospace) {
  Canvas c;
  const QString defaultFamily = QGuiApplication::font().family();
  struct Case {
    const char* face;
    int height, weight;
    QString family;
    int pixelSize;
    bool bold;
  } cases[] = {
      {"Courier New", 20, 700, "JetBrains Mono", 18, true},
      {"COURIER", -10, 400, "JetBrains Mono", 9, false},
      {"Arial", 20, 400, "Inter", 18, false},
      {"", 20, 400, defaultFamily, 18, false},
  };
  // Height 20 and height -10 both give nine tenths of their absolute value, 18 and 9 px. Weight
  // 700 is bold and 400 is not. Face names match regardless of case, and an empty face keeps the
  // application's default family.
  for (const Case& k : cases) {
    CFont font;
    std::strcpy(font.m_logFont.lfFaceName, k.face);
    font.m_logFont.lfHeight = k.height;
    font.m_logFont.lfWeight = k.weight;
    font.m_logFont.lfItalic = 1;
    c.dc.SelectObject(&font);
    const QFont f = c.painter.font();
    // families() may be empty, so value(0, family()) falls back to the single family.
    EXPECT_EQ(f.families().value(0, f.family()), k.family) << k.face;
    EXPECT_EQ(f.pixelSize(), k.pixelSize) << k.face;
    EXPECT_EQ(f.bold(), k.bold);
    EXPECT_TRUE(f.italic());
  }

  CFont arial;
  std::strcpy(arial.m_logFont.lfFaceName, "Arial");
  arial.m_logFont.lfHeight = 20;
  // Arial at height 20 gives 18 px, the base size for the text checks below.
  c.dc.SelectObject(&arial);
  struct Text {
    const char* text;
    bool mono;
  } texts[] = {{"  -1.5E+03 ", true}, {"1e", true}, {"E", false}, {"12a", false}, {"   ", false}, {"Частота", false}};
  // Text that reads as a number switches the font to the monospace family at a smaller size, even
  // when padded, signed or written with an exponent. Letters, blanks and Cyrillic keep the
  // selected face. Each call decides again from its own text.
  for (const Text& t : texts) {
    c.dc.TextOutA(0, 0, t.text, -1);
    const QFont f = c.painter.font();
    EXPECT_EQ(f.families().value(0) == "JetBrains Mono", t.mono) << t.text;
    EXPECT_EQ(f.pixelSize(), t.mono ? 14 : 18) << t.text;  // 18 * 0.78 rounded
  }
}

TEST(CDC, TextCellsColoursAndCyrillic) {
  EXPECT_EQ(qorFromCp1251("\xC0\xE1\xFF \xA8\xB8\x98\x88z", -1), QString::fromUtf8("Абя ЁёÂ€z").replace(QChar(0xC2), QChar(0x98)));

  Canvas c;
  c.dc.FillSolidRect(0, 0, 199, 199, RGB(255, 255, 255));
  CFont font;
  std::strcpy(font.m_logFont.lfFaceName, "Arial");
  font.m_logFont.lfHeight = 30;
  c.dc.SelectObject(&font);
  c.dc.SetBkColor(RGB(255, 0, 0));
  c.dc.SetTextColor(RGB(0, 0, 0));
  // A null text draws nothing and returns FALSE.
  EXPECT_FALSE(c.dc.TextOutA(0, 0, nullptr, -1));
  const char text[] = "\xD8\xD8\xD8\xD8junk";  // "ШШШШ", count cuts the rest
  // A count of 4 takes only the first four bytes, so the trailing Latin bytes are never drawn.
  EXPECT_TRUE(c.dc.TextOutA(20, 30, text, 4));
  // The metrics use the font the painter holds after the call, measured on the image so that its
  // 96 DPI applies.
  const QFontMetrics fm(c.painter.font(), &c.image);
  const int w = fm.horizontalAdvance(QString::fromUtf8("ШШШШ"));
  const int h = fm.height();
  ASSERT_GT(w, 20);
  // The background colour fills the text cell from its origin, in the same themed red as a red
  // line.
  EXPECT_EQ(c.at(20, 30), 0xff6b6bu);  // the cell behind the text is filled
  EXPECT_EQ(c.at(19, 30), 0x0a0e16u);
  // The pixel just past the cell's bottom-right corner is untouched.
  EXPECT_EQ(c.at(20 + w, 30 + h), 0x0a0e16u);
  int textPixels = 0;
  // The wider tolerance of 8 allows for the blended edges of glyphs.
  for (int y = 30; y < 30 + h; ++y)
    for (int x = 20; x < 20 + w; ++x) textPixels += near(c.at(x, y), 0xe7eef7, 8);
  EXPECT_GT(textPixels, 20);  // Cyrillic glyphs drawn in the text colour
}

TEST(CDC, WithoutPainterTextIsDeferred) {
  CDC dc;
  CFont font;
  font.m_logFont.lfHeight = 12;
  dc.SelectObject(&font);
  dc.SetTextColor(RGB(1, 2, 3));
  dc.SetViewportOrg(5, 6);
  // With no painter the text is stored, and TRUE is still returned.
  EXPECT_TRUE(dc.TextOutA(1, 2, CString("abc")));
  ASSERT_EQ(dc.deferredTexts().size(), 1u);
  EXPECT_EQ(dc.deferredTexts()[0].text, "abc");
  // The stored point is in device units: (1, 2) plus the viewport origin (5, 6) gives (6, 8).
  EXPECT_EQ(dc.deferredTexts()[0].point.x, 6);
  EXPECT_EQ(dc.deferredTexts()[0].point.y, 8);
  // The stored colour is the raw COLORREF, not the themed one.
  EXPECT_EQ(dc.deferredTexts()[0].colour, RGB(1, 2, 3));
  EXPECT_EQ(dc.deferredTexts()[0].font.lfHeight, 12);
  // Shapes need a painter. LineTo still moves the current position, and MoveTo then returns that
  // position as the previous one.
  EXPECT_FALSE(dc.Rectangle(0, 0, 1, 1));
  EXPECT_TRUE(dc.LineTo(4, 4));
  EXPECT_EQ(dc.MoveTo(0, 0), CPoint(4, 4));
  tagTEXTMETRICA tm;
  EXPECT_FALSE(dc.GetTextMetricsA(&tm));
  // With no device the caps fall back to a width of 1024 px and 96 DPI. An index the code does not
  // handle gives 0.
  EXPECT_EQ(dc.QorGetDeviceCaps(HORZRES), 1024);
  EXPECT_EQ(dc.QorGetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(dc.QorGetDeviceCaps(12), 0);
}

TEST(CDC, MetricsAndDeviceCaps) {
  Canvas c(300, 150);
  // The size caps come from the image's dimensions.
  EXPECT_EQ(c.dc.QorGetDeviceCaps(HORZRES), 300);
  EXPECT_EQ(c.dc.QorGetDeviceCaps(VERTRES), 150);
  EXPECT_EQ(c.dc.QorGetDeviceCaps(LOGPIXELSX), 96);
  // 300 px / 96 = 3.125 in = 79.375 mm, truncated to 79.
  EXPECT_EQ(c.dc.QorGetDeviceCaps(HORZSIZE), 79);  // 300 px at 96 DPI
  CFont font;
  font.m_logFont.lfHeight = 300;  // 3 mm in MM_HIMETRIC
  font.m_logFont.lfWeight = 700;
  // The mode is set before selecting, so the height is read in 0.01 mm units: 300 units is 3 mm,
  // about 11.3 px.
  c.dc.SetMapMode(MM_HIMETRIC);
  c.dc.SelectObject(&font);
  tagTEXTMETRICA tm{};
  EXPECT_TRUE(c.dc.GetTextMetricsA(&tm));
  EXPECT_EQ(tm.tmWeight, 700);
  const int px = c.painter.fontMetrics().height();
  // 0.03779 px per 0.01 mm unit. The metric height is the painter's pixel height divided back by
  // this and truncated.
  EXPECT_EQ(tm.tmHeight, (int)(px / 0.03779));  // back in logical units
  // The free function with no context still reports a positive DPI.
  EXPECT_GT(QorGetDeviceCaps(nullptr, LOGPIXELSX), 0);
}
