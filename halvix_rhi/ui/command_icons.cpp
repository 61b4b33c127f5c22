/*
 * Supplies toolbar icons keyed by command id strings. commandIcon first looks for an SVG, then a
 * PNG, under :/toolbar/. Failing both, it paints the icon with renderCommandIcon at three
 * device-pixel ratios, in normal and dimmed disabled states, and caches the result per id.
 * paintCommandIcon draws on a 24-unit canvas. It matches ids first against three tables (layer
 * toggles, topology boundaries, zooms), then against a chain of single ids, and draws letters for
 * any id it does not know. appIcon returns its own resource or paints a wave motif at sizes from
 * 16 to 256.
 */
#include "command_icons.h"

#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "math_binding.h"
#include "halvix_theme.h"

namespace halvix {

namespace {

// Palette for every painted icon. kField, kEps and kTopo mark the field, ε and topology layers
// throughout.
const QColor kText(0xe7, 0xee, 0xf7), kField(0x34, 0xe3, 0xc4), kEps(0xff, 0xcf, 0x5c), kTopo(0xb0, 0x7c, 0xff),
    kDark(0x1a, 0x23, 0x35), kMetal(0x9f, 0xb0, 0xc8), kMagnetic(0x6c, 0x7d, 0x97), kAbsorber(0x3a, 0x4a, 0x6b),
    kN(0xff, 0x6b, 0x6b), kB(0x6a, 0xa8, 0xff), kY(0x5c, 0xe0, 0x8a), kBack(0x13, 0x1a, 0x28);
// Every drawing coordinate below is in this 24-unit square; renderCommandIcon scales it down to
// the 20-unit pixmap.
const QRectF kCanvas(0, 0, 24, 24);

QPen pen(const QColor& c, double width, Qt::PenStyle style = Qt::SolidLine) {
  // Square caps extend each line half the pen width past its end points.
  QPen p(c, width, style, Qt::SquareCap, Qt::BevelJoin);
  return p;
}

QFont boldFont(int pixels) {
  return theme::uiFont(pixels, 700);
}

// Centres the text in r, which is the whole canvas by default.
void letter(QPainter& p, const QString& text, const QColor& c, int size, const QRectF& r = kCanvas) {
  p.setFont(boldFont(size));
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, text);
}

// The fill runs from a darker shade at the lower left to the full colour at the upper right.
void surface(QPainter& p, const QColor& c) {
  QPainterPath path(QPointF(4, 17));
  path.cubicTo(QPointF(8, 6), QPointF(12, 22), QPointF(20, 8));
  path.lineTo(20, 20);
  path.lineTo(4, 20);
  path.closeSubpath();
  QLinearGradient g(QPointF(4, 20), QPointF(20, 4));
  g.setColorAt(0, c.darker(250));
  g.setColorAt(1, c);
  p.setPen(pen(c, 1.2));
  p.setBrush(g);
  p.drawPath(path);
}

void grid(QPainter& p, const QColor& c) {
  p.setPen(pen(c, 1.4));
  for (int i = 0; i < 4; ++i) {
    // Four lines each way, at about 5, 9.67, 14.34 and 19.01.
    const double x = 5 + 4.67 * i;
    p.drawLine(QPointF(5, x), QPointF(19, x));
    p.drawLine(QPointF(x, 5), QPointF(x, 19));
  }
}

void cube(QPainter& p, const QColor& c) {
  p.setPen(pen(c, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(4, 9, 11, 11));
  p.drawLine(QPointF(4, 9), QPointF(9, 4));
  p.drawLine(QPointF(15, 9), QPointF(20, 4));
  p.drawLine(QPointF(15, 20), QPointF(20, 15));
  p.drawLine(QPointF(9, 4), QPointF(20, 4));
  p.drawLine(QPointF(20, 4), QPointF(20, 15));
}

// Translucent fill at 55% alpha under a lighter border, with the letter in kText.
void boundary(QPainter& p, const QColor& c, const QString& text) {
  p.setPen(pen(c.lighter(130), 1.2));
  QColor fill = c;
  fill.setAlphaF(0.55f);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
  letter(p, text, kText, 11);
}

// The minus bar is always drawn and plus adds the vertical one. A non-empty axis letter goes in
// the top-right 10-unit corner.
void magnifier(QPainter& p, bool plus, const QString& axis) {
  p.setPen(pen(kText, 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(4, 4, 12, 12));
  p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
  p.setPen(pen(kField, 1.8));
  p.drawLine(QPointF(7, 10), QPointF(13, 10));
  if (plus) p.drawLine(QPointF(10, 7), QPointF(10, 13));
  if (!axis.isEmpty()) letter(p, axis, kEps, 9, QRectF(14, 0, 10, 10));
}

void play(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
}

void dimArrow(QPainter& p, bool horizontal, const QColor& c) {
  p.setPen(pen(c, 1.6));
  p.setBrush(c);
  // The vertical arrow is the horizontal one with x and y exchanged.
  auto at = [horizontal](double a, double b) { return horizontal ? QPointF(a, b) : QPointF(b, a); };
  p.drawLine(at(4, 12), at(20, 12));
  p.drawLine(at(4, 7), at(4, 17));
  p.drawLine(at(20, 7), at(20, 17));
  p.drawPolygon(QPolygonF({at(4.5, 12), at(8.5, 9.5), at(8.5, 14.5)}));
  p.drawPolygon(QPolygonF({at(19.5, 12), at(15.5, 9.5), at(15.5, 14.5)}));
}

// backwards points left with the bar on the left; otherwise it points right with the bar on the
// right.
void backTriangle(QPainter& p, bool backwards, bool bar) {
  p.setPen(Qt::NoPen);
  p.setBrush(kText);
  if (backwards) {
    p.drawPolygon(QPolygonF({QPointF(17, 5), QPointF(8, 12), QPointF(17, 19)}));
    if (bar) p.drawRect(QRectF(5, 5, 2.5, 14));
  } else {
    p.drawPolygon(QPolygonF({QPointF(7, 5), QPointF(16, 12), QPointF(7, 19)}));
    if (bar) p.drawRect(QRectF(16.5, 5, 2.5, 14));
  }
}

}  // namespace

// Ids must match exactly. Each table match returns at once, so a layered, boundary or zoom id
// never reaches the chain below.
void paintCommandIcon(QPainter& p, const QString& id) {
  p.setBrush(Qt::NoBrush);
  const auto is = [&id](const char* name) { return id == QLatin1String(name); };
  const struct {
    const char* id;
    QColor color;
  } layered[] = {{"ID_FLAGDRAWSURFACE", kField},   {"ID_FLAGDRAWSURFACEEPS", kEps},   {"ID_FLAGDRAWSURFACETOP", kTopo},
                 {"ID_FLAGDRAWLINE", kField},      {"ID_FLAGDRAWLINEEPS", kEps},      {"ID_FLAGDRAWLINETOP", kTopo},
                 {"ID_DIMENSION23SWITCH", kField}, {"ID_DIMENSION23SWITCHEPS", kEps}, {"ID_DIMENSION23SWITCHTOP", kTopo}};
  for (const auto& l : layered) {
    if (!is(l.id)) continue;
    // The prefix picks the drawing and the table entry picks the colour. ID_FLAGDRAWLINEEPS fails
    // the SURFACE prefix and matches LINE, so it draws the grid in kEps.
    if (id.startsWith(QLatin1String("ID_FLAGDRAWSURFACE")))
      surface(p, l.color);
    else if (id.startsWith(QLatin1String("ID_FLAGDRAWLINE")))
      grid(p, l.color);
    else
      cube(p, l.color);
    return;
  }
  const struct {
    const char* id;
    QColor color;
    const char* letter;
  } boundaries[] = {{"ID_VIEW_TOPOLOGY_BOUNDARY_EPS", kTopo, "E"},
                    {"ID_VIEW_TOPOLOGY_BOUNDARY_METAL", kMetal, "M"},
                    {"ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC", kMagnetic, "N"},
                    {"ID_VIEW_TOPOLOGY_BOUNDARY_ABSORBER", kAbsorber, "A"},
                    {"ID_VIEW_TOPOLOGY_BOUNDARY_INPUT", kField, "I"},
                    {"ID_VIEW_TOPOLOGY_BOUNDARY_PLASMA", kEps, "P"}};
  for (const auto& b : boundaries)
    if (is(b.id)) return boundary(p, b.color, QString::fromLatin1(b.letter));
  const struct {
    const char* id;
    bool plus;
    const char* axis;
  } zooms[] = {{"ID_VIEW_ZOOM_P", true, ""},   {"ID_VIEW_ZOOM_M", false, ""},  {"ID_VIEW_ZOOM_PX", true, "X"},
               {"ID_VIEW_ZOOM_PY", true, "Y"}, {"ID_VIEW_ZOOM_MX", false, "X"}, {"ID_VIEW_ZOOM_MY", false, "Y"}};
  for (const auto& z : zooms)
    if (is(z.id)) return magnifier(p, z.plus, QString::fromLatin1(z.axis));

  if (is("ID_FILE_OPEN")) {
    p.setPen(pen(kText, 1.4));
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
    p.setBrush(kField);
    p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(8, 10), QPointF(22, 10), QPointF(19, 19)}));
  } else if (is("ID_FILE_PRINT")) {
    p.setPen(pen(kText, 1.4));
    p.setBrush(kDark);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
    p.setBrush(kText);
    p.drawRect(QRectF(7, 14, 10, 7));
  } else if (is("ID_FILE_SAVE_IMAGE")) {
    p.setPen(pen(kText, 1.4));
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kField);
    p.drawPolygon(QPolygonF({QPointF(5, 18), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(19, 18)}));
    p.setBrush(kEps);
    p.drawEllipse(QRectF(14, 6, 4, 4));
  } else if (is("ID_EXPORT_ANIMATION")) {
    p.setPen(pen(kText, 1.4));
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    play(p, kField);
  } else if (is("ID_APP_ABOUT")) {
    p.setPen(pen(kField, 1.6));
    p.drawEllipse(QRectF(3, 3, 18, 18));
    letter(p, QStringLiteral("i"), kField, 13);
  } else if (is("ID_VIEW_PARAMETERS")) {
    p.setPen(pen(kText, 1.6));
    for (int y : {6, 12, 18}) p.drawLine(QPointF(4, y), QPointF(20, y));
    p.setBrush(kField);
    for (const QPointF& c : {QPointF(6.7, 3.7), QPointF(13.7, 9.7), QPointF(4.7, 15.7)})
      p.drawEllipse(QRectF(c, QSizeF(4.6, 4.6)));
  } else if (is("ID_VIEW_DEFAULT12")) {
    p.setPen(pen(kField, 1.8));
    p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kField);
    p.drawPolygon(QPolygonF({QPointF(15, 3), QPointF(19, 7.5), QPointF(13.5, 8.5)}));
  } else if (is("ID_VIEW_PROPORTIONALLY")) {
    p.setPen(pen(kText, 1.4));
    p.drawRect(QRectF(4, 4, 16, 16));
    letter(p, QStringLiteral("1:1"), kField, 8);
  } else if (is("ID_VIEW_TOPOLOGY_SIZE_BLOCK")) {
    p.setPen(pen(kTopo, 1.4));
    p.drawRect(QRectF(6, 9, 12, 11));
    dimArrow(p, true, kEps);
  } else if (is("ID_VIEW_TOPOLOGY_SIZE_LINKLIST")) {
    p.setPen(pen(kTopo, 1.4));
    p.drawLine(QPointF(4, 20), QPointF(4, 4));
    p.drawLine(QPointF(4, 20), QPointF(20, 20));
    p.setPen(pen(kEps, 1.4, Qt::DashLine));
    p.drawLine(QPointF(4, 10), QPointF(15, 10));
    p.drawLine(QPointF(15, 10), QPointF(15, 20));
    p.setBrush(kEps);
    p.drawEllipse(QRectF(12.5, 7.5, 5, 5));
  } else if (is("ID_VIEW_FIELD_SIZE") || is("ID_VIEW_EPS_SIZE")) {
    dimArrow(p, false, is("ID_VIEW_FIELD_SIZE") ? kField : kEps);
  } else if (is("ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES") || is("ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANYAXIES")) {
    dimArrow(p, is("ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES"), kText);
  } else if (is("ID_EPS_TYPE_EPS")) {
    letter(p, QStringLiteral("ε"), kEps, 16);
  } else if (is("ID_EPS_TYPE_N") || is("ID_EPS_TYPE_B") || is("ID_EPS_TYPE_Y")) {
    // The id's last character picks both the letter and its colour: N red, B blue, otherwise Y
    // green.
    const QChar q = id.back();
    letter(p, QString(q), q == 'N' ? kN : q == 'B' ? kB : kY, 14);
  } else if (is("ID_FIELD_MODUL")) {
    letter(p, QStringLiteral("|E|"), kField, 11);
  } else if (is("ID_FIELD_VALUE")) {
    p.setPen(pen(kEps, 1.6));
    p.drawLine(QPointF(12, 3), QPointF(12, 21));
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
    p.drawEllipse(QRectF(7.5, 7.5, 9, 9));
  } else if (is("ID_FIELD_L")) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
      QColor c = kField;
      c.setAlphaF(float(0.25 + 0.18 * i));
      p.fillRect(QRectF(5, 19 - 3.6 * i, 14, 3), c);
    }
  } else if (is("ID_ANIM_PLAY")) {
    play(p, kField);
  } else if (is("ID_ANIM_PAUSE")) {
    p.fillRect(QRectF(6, 4, 4, 16), kField);
    p.fillRect(QRectF(14, 4, 4, 16), kField);
  } else if (is("ID_ANIM_PREV") || is("ID_ANIM_FIRST")) {
    backTriangle(p, true, is("ID_ANIM_FIRST"));
  } else if (is("ID_ANIM_NEXT") || is("ID_ANIM_LAST")) {
    backTriangle(p, false, is("ID_ANIM_LAST"));
  } else if (is("ID_SYNC_KERNEL")) {
    p.setPen(pen(kField, 1.6));
    QPolygonF wave;
    wave << QPointF(3, 12);
    // One sine period over x from 3 to 21, with amplitude 5 about y 12.
    for (int i = 3; i <= 21; ++i) wave << QPointF(i, 12 - 5 * qor_sin((i - 3) / 18.0 * 2 * 3.14159));
    p.drawPolyline(wave);
  } else {
    // Draws up to two characters after the last underscore, so ID_VIEW_GRID shows "GR". An id with
    // no underscore shows its first two characters.
    const int underscore = id.lastIndexOf(QLatin1Char('_'));
    letter(p, (underscore >= 0 ? id.mid(underscore + 1) : id).left(2), kText, 10);
  }
}

QPixmap renderCommandIcon(const QString& id, double ratio, bool disabled) {
  // side is 20 times the ratio, truncated, so 1.5 gives 30 device pixels. With the device pixel
  // ratio set, painter coordinates are logical, and scaling by 20/24 fits the canvas into 20 units
  // at every ratio.
  const int side = int(20 * ratio);
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(20.0 / 24.0, 20.0 / 24.0);
  // A disabled icon is the same drawing at 32% opacity.
  if (disabled) p.setOpacity(0.32);
  paintCommandIcon(p, id);
  return pixmap;
}

QIcon commandIcon(const QString& id) {
  // Never evicted: the first icon built for an id, from a resource or painted, is returned from
  // then on.
  static QHash<QString, QIcon> cache;
  const auto hit = cache.constFind(id);
  if (hit != cache.constEnd()) return hit.value();
  QIcon icon;
  for (const char* suffix : {".svg", ".png"}) {
    const QString file = QStringLiteral(":/toolbar/") + id + QLatin1String(suffix);
    if (QFileInfo::exists(file)) {
      icon = QIcon(file);
      break;
    }
  }
  // Painted only when no resource exists, with a normal and a disabled pixmap for each of the
  // three ratios.
  if (icon.isNull()) {
    for (double ratio : {1.0, 1.5, 2.0}) {
      icon.addPixmap(renderCommandIcon(id, ratio, false), QIcon::Normal, QIcon::Off);
      icon.addPixmap(renderCommandIcon(id, ratio, true), QIcon::Disabled, QIcon::Off);
    }
  }
  cache.insert(id, icon);
  return icon;
}

QIcon appIcon() {
  // The bundled resource wins over the painted fallback.
  if (QFileInfo::exists(QStringLiteral(":/app/halvix.png"))) return QIcon(QStringLiteral(":/app/halvix.png"));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in 64-unit coordinates, scaled down to each size.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBack);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.setBrush(Qt::NoBrush);
    // Six waves, each 6.5 units lower than the last. Their amplitude shrinks by a tenth of 6 per
    // wave, from 6 down to 3, and their phase shifts by 0.6 each time. Odd waves are drawn in
    // kTopo and even waves in kField.
    for (int i = 0; i < 6; ++i) {
      QPainterPath path(QPointF(10, 18 + 6.5 * i));
      for (int j = 10; j <= 54; j += 2)
        path.lineTo(j, 18 + 6.5 * i - 6 * (1 - 0.1 * i) * qor_sin((j - 10) / 44.0 * 2 * 3.14159 + 0.6 * i));
      p.setPen(QPen(i % 2 ? kTopo : kField, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
      p.drawPath(path);
    }
    p.end();
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
  }
  return icon;
}

}  // namespace halvix
