// Painted widgets of the colour picker. They keep no model: the owner writes the shown
// values, installs the callbacks and repaints; user input is reported through the callbacks.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPair>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QPainter;

namespace qorcolor {

// The round handle of the area and the sliders: shadow, ring (accent when active), core.
void drawHandle(QPainter& p, const QPointF& centre, const QColor& colour, double radius, bool active);

// Saturation (left to right) by value (bottom to top) of the current hue.
class SvArea : public QWidget {
  Q_OBJECT

 public:
  explicit SvArea(QWidget* parent = nullptr);
  ~SvArea() override;

  std::function<void(double saturation, double value)> onChange;
  double hue = 0;
  double saturation = 0;
  double value = 0;
  QColor handleColour;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void report(const QPointF& pos);
};

// A horizontal slider over a colour gradient.
class GradientSlider : public QWidget {
  Q_OBJECT

 public:
  explicit GradientSlider(QWidget* parent = nullptr);
  ~GradientSlider() override;

  std::function<void(double)> onChange;
  int thickness = 8;
  QList<QPair<double, QColor>> stops;
  double value = 0;
  double step = 1.0 / 255.0;
  QColor handleColour = Qt::white;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void report(double v);
};

// The old colour beside the new one; a click on the old half restores it.
class ComparePreview : public QWidget {
  Q_OBJECT

 public:
  explicit ComparePreview(QWidget* parent = nullptr);
  ~ComparePreview() override;

  std::function<void()> onRestore;
  QColor oldColour;
  QColor newColour;
  bool hoverOld = false;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QRectF oldHalf() const;
};

// A clickable colour chip of the palettes and the recent colours.
class Swatch : public QAbstractButton {
  Q_OBJECT

 public:
  Swatch(const QColor& colour, const QString& name, QWidget* parent = nullptr);
  ~Swatch() override;

  QColor colour;
  bool selected = false;
  double hover = 0;
  QVariantAnimation anim;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void animateTo(double end);
};

}  // namespace qorcolor
