// The twenty level colours of one grid layer: single levels by hand, the levels between two
// chosen ones filled automatically, or a whole table from a scale or the layer's classic table.
#pragma once

#include <QColor>
#include <QDialog>

#include <array>

class QButtonGroup;
class QLabel;

namespace halvix {

class AutoColorDialog : public QDialog {
  Q_OBJECT

 public:
  AutoColorDialog(const std::array<QColor, 20>& current, const std::array<QColor, 20>& source, QWidget* parent);

  void refresh();
  // 1: the level checked in the first group; anything else: the second group.
  void change(int group);
  // 0 plain blend, 1 through red, 2 through green, 3 through blue.
  void autoSet(int mode);

  std::array<QColor, 20> colors;
  std::array<QColor, 20> sourceColors;
  QButtonGroup* firstGroup = nullptr;
  QButtonGroup* secondGroup = nullptr;
  std::array<QLabel*, 20> firstSwatches{};
  std::array<QLabel*, 20> secondSwatches{};
  QLabel* preview = nullptr;
};

// The levels strictly between lo and hi of colors blended from colors[lo] to colors[hi]; modes
// 1..3 lift red, green or blue to full brightness at the middle level. Nothing for hi - lo < 2.
void blendLevels(std::array<QColor, 20>* colors, int first, int second, int mode);

}  // namespace halvix
