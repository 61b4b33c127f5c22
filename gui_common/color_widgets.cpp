/*
 * Draws the colour picker's controls by hand and turns mouse, key and wheel input into values from
 * 0 to 1 handed to the owner's callbacks. SvArea maps a point to saturation and value and
 * GradientSlider maps a position to one value; both inset their painted track by 9 pixels on each
 * side and use the same inset when hit-testing, so a click lands where the handle is drawn.
 * Neither widget writes its own fields: the owner must store the reported value back and repaint,
 * otherwise the handle stays still and arrow keys keep stepping from the old value. ComparePreview
 * reports a click on its old half, and Swatch animates a hover factor that its painting reads.
 */
#include "color_widgets.h"

#include "qori18n.h"
#include "theme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace qorcolor {
namespace {

const QColor kAccent(0x34, 0xe3, 0xc4), kText(0xe7, 0xee, 0xf7), kTextDim(0x9f, 0xb0, 0xc8),
    kTextMute(0x6c, 0x7d, 0x97);

// Every reported value passes through here, so callbacks only ever see numbers in [0, 1].
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

QColor withAlpha(QColor c, int a) {
  c.setAlpha(a);
  return c;
}

// Always uppercase #RRGGBB with no alpha, used both for the preview captions and the swatch
// tooltips.
QString hexCode(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

}  // namespace

// ---- SvArea ----

SvArea::SvArea(QWidget* parent) : QWidget(parent) {
  // The minimum size keeps width() - 18 and height() - 18 in report well above zero.
  setMinimumSize(318, 232);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
}

SvArea::~SvArea() = default;

// Subtracts the 9-pixel inset and divides by the inner size. Example: at width 318, x = 168 gives
// (168 - 9) / 300 = 0.53. The y axis is flipped, so at height 232 the top edge (y = 9) gives value
// 1 and y = 223 gives value 0.
void SvArea::report(const QPointF& pos) {
  const double s = clamp01((pos.x() - 9) / (width() - 18));
  const double v = clamp01(1 - (pos.y() - 9) / (height() - 18));
  if (onChange) onChange(s, v);
}

void SvArea::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) report(e->position());
}

void SvArea::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) report(e->position());
}

// Steps are taken from the saturation and value fields, which the owner writes; Shift makes a step
// ten times larger (0.1 instead of 0.01).
void SvArea::keyPressEvent(QKeyEvent* e) {
  const double step = (e->modifiers() & Qt::ShiftModifier) ? 0.1 : 0.01;
  double s = saturation, v = value;
  switch (e->key()) {
    case Qt::Key_Right: s += step; break;
    case Qt::Key_Left: s -= step; break;
    case Qt::Key_Up: v += step; break;
    case Qt::Key_Down: v -= step; break;
    default: QWidget::keyPressEvent(e); return;  // Enter and Escape reach the dialog
  }
  if (onChange) onChange(clamp01(s), clamp01(v));
}

// Repaints on focus changes because paintEvent draws the frame in the accent colour only while
// hasFocus() is true.
void SvArea::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void SvArea::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// Builds the HSV square from three layers: pure hue, then white fading out from left to right
// (saturation), then black fading in from top to bottom (value).
void SvArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF q(9, 9, width() - 18, height() - 18);
  QPainterPath clip;
  clip.addRoundedRect(q, 10, 10);
  // save and restore limit the rounded clip to the gradient fill, so the frame and the handle
  // drawn afterwards are not cut off at the corners.
  p.save();
  p.setClipPath(clip);
  p.fillRect(q, QColor::fromHsvF(float(hue), 1, 1, 1));
  QLinearGradient white(q.topLeft(), q.topRight());
  white.setColorAt(0, QColor(255, 255, 255, 255));
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(q, white);
  QLinearGradient black(q.topLeft(), q.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, QColor(0, 0, 0, 255));
  p.fillRect(q, black);
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(hasFocus() ? withAlpha(kAccent, 150) : QColor(255, 255, 255, 22), 1));
  p.drawRoundedRect(QRectF(q.x() + 0.5, q.y() + 0.5, q.width() - 1, q.height() - 1), 10, 10);
  // The frame shows focus; the handle never gets the focus ring here.
  drawHandle(p, QPointF(q.x() + saturation * q.width(), q.y() + (1 - value) * q.height()), handleColour, 8, false);
}

// ---- GradientSlider ----

GradientSlider::GradientSlider(QWidget* parent) : QWidget(parent) {
  setMinimumWidth(90);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
}

GradientSlider::~GradientSlider() = default;

void GradientSlider::report(double v) {
  if (onChange) onChange(clamp01(v));
}

void GradientSlider::mousePressEvent(QMouseEvent* e) {
  // Uses the same inset mapping as SvArea, and x outside the track is clamped in report, so
  // dragging past either end pins the value at 0 or 1.
  if (e->button() == Qt::LeftButton) report((e->position().x() - 9) / (width() - 18));
}

void GradientSlider::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) report((e->position().x() - 9) / (width() - 18));
}

void GradientSlider::wheelEvent(QWheelEvent* e) {
  // Each wheel event moves exactly one step in the sign of the vertical delta, whatever its size.
  const int direction = e->angleDelta().y() > 0 ? 1 : -1;
  report(value + direction * step);
  e->accept();  // never scrolls the dialog behind
}

void GradientSlider::keyPressEvent(QKeyEvent* e) {
  // With the default step of 1/255, one press moves one 8-bit level, or ten levels with Shift.
  const double s = (e->modifiers() & Qt::ShiftModifier) ? 10 * step : step;
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: report(value - s); break;
    case Qt::Key_Right:
    case Qt::Key_Up: report(value + s); break;
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
}

void GradientSlider::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void GradientSlider::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void GradientSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width(), h = height();
  // The gradient runs from x = 9 to w - 9, the same span the mouse mapping uses, so each stop sits
  // under the pointer position that selects it.
  QLinearGradient g(QPointF(9, 0), QPointF(w - 9, 0));
  for (const auto& stop : stops) g.setColorAt(stop.first, stop.second);
  p.setPen(QPen(QColor(255, 255, 255, 24), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(9.5, (h - thickness) / 2.0 + 0.5, w - 19, thickness - 1), thickness / 2.0,
                    thickness / 2.0);
  // The handle radius follows the track: with the default thickness 8 it is 6.5. Unlike SvArea,
  // the slider shows focus on its handle.
  drawHandle(p, QPointF(9 + (w - 18) * value, h / 2.0), handleColour, thickness / 2.0 + 2.5, hasFocus());
}

// ---- ComparePreview ----

ComparePreview::ComparePreview(QWidget* parent) : QWidget(parent) {
  setFixedHeight(100);
  // Mouse tracking lets mouseMoveEvent run with no button held, which the hover effect on the old
  // half needs.
  setMouseTracking(true);
}

ComparePreview::~ComparePreview() = default;

// Left half of the 52-pixel colour strip; paintEvent and hit-testing share it, so the clickable
// area matches the painted one.
QRectF ComparePreview::oldHalf() const { return QRectF(0.5, 22.5, (width() - 1) / 2.0, 52); }

void ComparePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  const double half = (w - 1) / 2.0;
  const QRectF area(0.5, 22.5, w - 1, 52), left = oldHalf(), right(0.5 + half, 22.5, half, 52);

  QFont caption(theme::uiFontFamily());
  caption.setPointSizeF(7.5);
  caption.setWeight(QFont::DemiBold);
  p.setFont(caption);
  p.setPen(kTextMute);
  p.drawText(QRectF(2.5, 0, half, 18), Qt::AlignLeft | Qt::AlignVCenter, qori18n::tr("БЫЛО", "BEFORE"));
  p.drawText(QRectF(2.5 + half, 0, half - 4, 18), Qt::AlignLeft | Qt::AlignVCenter, qori18n::tr("СТАЛО", "AFTER"));

  QPainterPath clip;
  clip.addRoundedRect(area, 12, 12);
  p.save();
  p.setClipPath(clip);
  p.fillRect(left, oldColour);
  p.fillRect(right, newColour);
  // The darkened overlay and the restore arrow appear only while the two colours differ in RGB;
  // alpha is ignored in this comparison.
  if (hoverOld && oldColour.rgb() != newColour.rgb()) {
    p.fillRect(left, QColor(0, 0, 0, 70));
    const QPointF c(0.5 + half / 2, 48.5);
    QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // QPainter measures arc angles in sixteenths of a degree: a 270-degree arc starting at 40
    // degrees, with the arrow head drawn at its open end.
    p.drawArc(QRectF(c.x() - 8, c.y() - 8, 16, 16), 40 * 16, 270 * 16);
    const QPointF head[] = {{c.x() + 7.6, c.y() - 7.2}, {c.x() + 6.4, c.y() - 1.6}, {c.x() + 1.2, c.y() - 3.6}};
    p.drawPolyline(head, 3);
  }
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 26), 1));
  p.drawRoundedRect(area, 12, 12);

  QFont mono(theme::monoFontFamily());
  mono.setPointSizeF(8.5);
  p.setFont(mono);
  p.setPen(kTextDim);
  p.drawText(QRectF(2.5, 78.5, half - 4, 20), Qt::AlignLeft | Qt::AlignVCenter, hexCode(oldColour));
  p.setPen(kText);
  p.drawText(QRectF(2.5 + half, 78.5, half - 4, 20), Qt::AlignLeft | Qt::AlignVCenter, hexCode(newColour));
}

void ComparePreview::mouseMoveEvent(QMouseEvent* e) {
  const bool inside = oldHalf().contains(e->position());
  // Only a change between inside and outside resets the cursor and tooltip and repaints, so plain
  // movement inside one half costs nothing.
  if (inside == hoverOld) return;
  hoverOld = inside;
  if (inside) {
    setCursor(Qt::PointingHandCursor);
    // Translated when shown, by the theme's tooltip filter.
    setToolTip(QStringLiteral("Вернуть исходный цвет"));
  } else {
    setCursor(Qt::ArrowCursor);
    setToolTip(QString());
  }
  update();
}

void ComparePreview::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && oldHalf().contains(e->position()) && onRestore) onRestore();
}

// Clears the hover state when the pointer leaves the widget, since mouseMoveEvent stops arriving
// then.
void ComparePreview::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  hoverOld = false;
  unsetCursor();
  update();
}

// ---- Swatch ----

Swatch::Swatch(const QColor& c, const QString& name, QWidget* parent) : QAbstractButton(parent), colour(c) {
  setFixedSize(28, 28);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  const QString code = hexCode(c);
  setToolTip(name.isEmpty() ? code : QStringLiteral("%1  ·  %2").arg(name, code));
  // anim drives hover between 0 and 1 over 160 ms; the valueChanged handler stores each value and
  // repaints.
  anim.setDuration(160);
  anim.setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(&anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover = v.toDouble();
    update();
  });
}

Swatch::~Swatch() = default;

// Starting from the current hover value rather than 0 or 1 lets a quick leave reverse a
// half-finished enter without a jump.
void Swatch::animateTo(double end) {
  anim.stop();
  anim.setStartValue(hover);
  anim.setEndValue(end);
  anim.start();
}

void Swatch::enterEvent(QEnterEvent* e) {
  QAbstractButton::enterEvent(e);
  animateTo(1);
}

void Swatch::leaveEvent(QEvent* e) {
  QAbstractButton::leaveEvent(e);
  animateTo(0);
}

void Swatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const float t = float(clamp01(hover));
  // The chip inset shrinks from 4.5 to 3.3 pixels as hover goes from 0 to 1, so the chip grows
  // slightly under the pointer.
  const double d = 4.5 - 1.2 * hover;
  const QColor from(255, 255, 255, 30);
  QColor frame;
  // Blends each RGBA channel linearly from faint white to the accent by t; halfway (t = 0.5) the
  // frame is the midpoint of the two colours.
  frame.setRgbF(from.redF() + (kAccent.redF() - from.redF()) * t, from.greenF() + (kAccent.greenF() - from.greenF()) * t,
                from.blueF() + (kAccent.blueF() - from.blueF()) * t,
                from.alphaF() + (kAccent.alphaF() - from.alphaF()) * t);
  p.setBrush(colour);
  p.setPen(QPen(frame, 1));
  p.drawRoundedRect(QRectF(d, d, width() - 2 * d, height() - 2 * d), 6, 6);
  // Selection draws the outer ring in the accent colour and keyboard focus alone draws it dimmed;
  // both use the same rectangle.
  if (selected || hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected ? kAccent : kTextDim, 1.6));
    p.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 8, 8);
  }
}

}  // namespace qorcolor
