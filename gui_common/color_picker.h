// The suite's colour chooser: saturation/value area, hue and channel sliders, hex code,
// old/new comparison, palettes, recent colours and a screen eyedropper.
#pragma once

#include <QColor>
#include <QDialog>
#include <QList>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace qorcolor {
class SvArea;
class GradientSlider;
class ComparePreview;
class Swatch;
}  // namespace qorcolor

// Dialog around the editable colour: color() returns colour_, and accept and reject are
// overridden, so closing goes through the class's own code.
class QorColorPickerDialog : public QDialog {
  Q_OBJECT

 public:
  // Each enumerator has an explicit number; a value is handed as the source argument to
  // setFromRgb, setFromHsv and refresh.
  enum Source { Initial = 0, Area = 1, Hue = 2, Channels = 3, Hex = 4, Direct = 5, Animated = 6, Screen = 7 };

  QorColorPickerDialog(const QColor& initial, QWidget* parent, const QString& title);
  ~QorColorPickerDialog() override;

  QColor color() const { return colour_; }
  void setColor(const QColor& c, bool animate);
  void setFromRgb(const QColor& c, Source source);
  void setFromHsv(double h, double s, double v, Source source);
  void refresh(Source source);
  void startPicking();
  void stopPicking(bool keep);
  void pickTick();
  bool picking() const { return picking_; }

  // Static, so the recent list belongs to no single dialog and can be read and extended without an
  // instance.
  static QList<QColor> recentColors();
  static void rememberColor(const QColor& c);

  void accept() override;
  void reject() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildUi(const QString& title);
  qorcolor::Swatch* makeSwatch(const QColor& c, const QString& name);
  void fillRecentRow();
  void animateTo(const QColor& target);
  void stopAnimation();
  void onHexEdited(const QString& text);

  // Kept apart from colour_, the value color() returns, so the starting colour stays at hand while
  // colour_ changes.
  QColor oldColour_;
  QColor colour_;
  // Hue, saturation and value held as doubles beside colour_, in the form setFromHsv takes.
  double h_ = 0, s_ = 0, v_ = 0;
  qorcolor::SvArea* area_ = nullptr;
  qorcolor::GradientSlider* hueSlider_ = nullptr;
  // Both arrays hold three entries, one slider and one spin box per channel at the same index.
  qorcolor::GradientSlider* channelSliders_[3] = {nullptr, nullptr, nullptr};
  QSpinBox* channelFields_[3] = {nullptr, nullptr, nullptr};
  QLineEdit* hexField_ = nullptr;
  qorcolor::ComparePreview* preview_ = nullptr;
  QToolButton* pickButton_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QHBoxLayout* recentRow_ = nullptr;
  QLabel* emptyLabel_ = nullptr;
  QList<qorcolor::Swatch*> swatches_;
  QVariantAnimation* animation_ = nullptr;
  // Timer and flag behind startPicking, pickTick and stopPicking; picking() reports picking_.
  QTimer* pickTimer_ = nullptr;
  bool picking_ = false;
  // A third colour next to oldColour_ and colour_, kept while picking is on.
  QColor colourBeforePick_;
  bool updating_ = false;
};

// Runs the picker modally; on OK stores the (opaque) colour through result and returns true.
bool qorPickColor(QWidget* parent, const QColor& initial, QColor* result, const QString& title);
