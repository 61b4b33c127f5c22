/*
 * Implements the level-colour dialog and blendLevels, the interpolation its Auto buttons use. The
 * dialog edits its own copy of twenty colours. Each action (picking one level, blending between
 * the levels checked in the two radio groups, or loading a table from a scale or the source table)
 * writes into colors and then calls refresh. refresh repaints both swatch columns and the stacked
 * preview. The caller reads colors after the dialog is accepted.
 */
#include "auto_color_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "color_picker.h"
#include "palettes.h"

namespace halvix {

namespace {

// The rectangle is inset half a pixel so its 1-pixel border lands on whole pixels under
// antialiasing.
QPixmap swatch(const QColor& color, int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x24, 0x30, 0x49), 1));
  p.setBrush(color);
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
  return pixmap;
}

}  // namespace

// Indices outside 0..19 do nothing, and the two may come in either order. For example, with lo 0
// and hi 4 and red going from 0 to 200: n is 4, the step is 50, and levels 1..3 get red 50, 100
// and 150.
void blendLevels(std::array<QColor, 20>* colors, int first, int second, int mode) {
  if (first < 0 || first > 19 || second < 0 || second > 19) return;
  const int lo = std::min(first, second), hi = std::max(first, second), n = hi - lo;
  if (n < 2) return;
  const QColor a = (*colors)[(size_t)lo], b = (*colors)[(size_t)hi];
  const int from[3] = {a.red(), a.green(), a.blue()};
  const int to[3] = {b.red(), b.green(), b.blue()};
  // Integer division truncates toward zero, as the level tables were always computed.
  int step[3];
  for (int c = 0; c < 3; ++c) step[c] = (to[c] - from[c]) / n;
  // The picked channel rises to the middle level, then falls. Take mode 1 with red 0 at both ends
  // and n 4: half is 2, up is 256*2/4 = 128 and down is -512/4 = -128. That gives k1 128, k2 256
  // (clamped to 255) and k3 128.
  const int picked = mode >= 1 && mode <= 3 ? mode - 1 : -1;
  const int half = n / 2;
  for (int i = lo + 1; i < hi; ++i) {
    const int k = i - lo;
    int value[3];
    for (int c = 0; c < 3; ++c) {
      if (c == picked) {
        const int up = (256 - from[c]) * 2 / n, down = (2 * to[c] - 512) / n;
        value[c] = from[c] + std::min(k, half) * up + std::max(0, k - half) * down;
      } else {
        value[c] = from[c] + k * step[c];
      }
      // Needed because the picked channel can reach 256, as in the example above.
      value[c] = std::clamp(value[c], 0, 255);
    }
    (*colors)[(size_t)i] = QColor(value[0], value[1], value[2]);
  }
}

AutoColorDialog::AutoColorDialog(const std::array<QColor, 20>& current, const std::array<QColor, 20>& source,
                                 QWidget* parent)
    : QDialog(parent), colors(current), sourceColors(source) {
  setWindowTitle(QStringLiteral("Цвета уровней (Auto color)"));
  auto* layout = new QHBoxLayout(this);

  // Builds twenty radio buttons in two sub-columns of ten, each with a swatch label beside it. The
  // button ids are the level indices 0..19, which change and autoSet read through checkedId; which
  // is the group number passed to change.
  auto levelGroup = [this](const QString& title, std::array<QLabel*, 20>* swatches, int checked, int which) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    auto* group = new QButtonGroup(box);
    for (int c = 0; c < 20; ++c) {
      auto* label = new QLabel(box);
      (*swatches)[(size_t)c] = label;
      grid->addWidget(label, c % 10, 2 * (c / 10));
      auto* radio = new QRadioButton(QStringLiteral("Уровень %1").arg(c + 1), box);
      grid->addWidget(radio, c % 10, 2 * (c / 10) + 1);
      group->addButton(radio, c);
      if (c == checked) radio->setChecked(true);
    }
    auto* edit = new QPushButton(QStringLiteral("Изменить…"), box);
    grid->addWidget(edit, 10, 0, 1, 4);
    connect(edit, &QPushButton::clicked, this, [this, which] { change(which); });
    return std::make_pair(box, group);
  };
  // The first group starts on level 1 and the second on level 20, so Auto blends the whole table
  // right away.
  auto first = levelGroup(QStringLiteral("Первый уровень"), &firstSwatches, 0, 1);
  auto second = levelGroup(QStringLiteral("Второй уровень"), &secondSwatches, 19, 2);
  firstGroup = first.second;
  secondGroup = second.second;
  layout->addWidget(first.first);
  layout->addWidget(second.first);

  auto* column = new QVBoxLayout;
  layout->addLayout(column);
  preview = new QLabel(this);
  preview->setMinimumSize(110, 120);
  column->addWidget(preview);
  auto button = [this, column](const QString& text, std::function<void()> action) {
    auto* b = new QPushButton(text, this);
    column->addWidget(b);
    connect(b, &QPushButton::clicked, this, std::move(action));
  };
  button(QStringLiteral("Авто"), [this] { autoSet(0); });
  button(QStringLiteral("Авто через красный"), [this] { autoSet(1); });
  button(QStringLiteral("Авто через зелёный"), [this] { autoSet(2); });
  button(QStringLiteral("Авто через синий"), [this] { autoSet(3); });
  column->addSpacing(10);
  auto* fill = new QLabel(QStringLiteral("Заполнить из шкалы:"), this);
  fill->setProperty("dim", true);
  column->addWidget(fill);
  button(QStringLiteral("«Волна»"), [this] {
    colors = sampleColors(ScaleKind::Wave);
    refresh();
  });
  button(QStringLiteral("«Свечение»"), [this] {
    colors = sampleColors(ScaleKind::Glow);
    refresh();
  });
  button(QStringLiteral("Исходные (Halvix 4.1)"), [this] {
    colors = sourceColors;
    refresh();
  });
  column->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  // The swatch and preview labels start empty until this first refresh.
  refresh();
}

void AutoColorDialog::refresh() {
  // Both columns show the same colours; only their checked radio differs.
  for (int i = 0; i < 20; ++i) {
    const QPixmap s = swatch(colors[(size_t)i], 30, 15);
    firstSwatches[(size_t)i]->setPixmap(s);
    secondSwatches[(size_t)i]->setPixmap(s);
  }
  QPixmap pixmap(110, 120);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // Level 1 at the bottom, as the levels stack on the scale.
  for (int i = 0; i < 20; ++i) p.fillRect(QRect(20, 114 - 6 * i, 70, 6), colors[(size_t)i]);
  p.setPen(QPen(QColor(0x24, 0x30, 0x49), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(20, 0, 70, 119));
  p.end();
  preview->setPixmap(pixmap);
}

void AutoColorDialog::change(int group) {
  const int b = (group == 1 ? firstGroup : secondGroup)->checkedId();
  // checkedId is -1 when nothing is checked, and this test turns that into no change.
  if (b < 0 || b > 19) return;
  QColor picked;
  // Only an accepted and valid pick replaces the colour; refresh runs either way.
  if (qorPickColor(this, colors[(size_t)b], &picked, QStringLiteral("Цвет уровня %1").arg(b + 1)) && picked.isValid())
    colors[(size_t)b] = picked;
  refresh();
}

void AutoColorDialog::autoSet(int mode) {
  // An unchecked group gives -1, which makes blendLevels do nothing.
  blendLevels(&colors, firstGroup->checkedId(), secondGroup->checkedId(), mode);
  refresh();
}

}  // namespace halvix
