/*
 * Implements a modal colour picker dialog with these controls: a saturation/value area, a hue
 * slider, RGB sliders with spin boxes, a hex field, two fixed palettes, a row of recent colours
 * kept in an INI file, and a screen eyedropper. Every input ends in setFromRgb or setFromHsv,
 * which update the shared colour_ and h_/s_/v_ state and then call refresh to push that state into
 * every control. Palette clicks animate through a QVariantAnimation whose values also pass through
 * setFromRgb. The eyedropper grabs mouse and keyboard and samples the pixel under the cursor every
 * 30 ms until a click or key ends it. accept stores the final colour as the most recent one, and
 * qorPickColor wraps the dialog in one call.
 */
#include "color_picker.h"

#include "color_widgets.h"
#include "dialog.h"
#include "qori18n.h"
#include "theme.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// kText tints the eyedropper icon in its normal state. kAccent tints it when checked or hovered,
// and drawHandle uses it for the ring of an active handle.
const QColor kText(0xe7, 0xee, 0xf7), kAccent(0x34, 0xe3, 0xc4);

// rgb is 0xRRGGBB with no alpha byte. QColor(QRgb) ignores alpha, so swatches built from it are
// opaque.
struct PaletteEntry {
  quint32 rgb;
  const char* name;
};

// First palette row. Each name is passed to its Swatch together with the colour.
const PaletteEntry kProjectPalette[] = {
    {0x34E3C4, "accent"}, {0xB07CFF, "accent-2"}, {0xFFCF5C, "accent-3"}, {0x5CE08A, "ok"},
    {0xFF6B6B, "danger"}, {0xE3B341, "warn"},     {0xE7EEF7, "text"},     {0x9FB0C8, "text-dim"},
};

// Second palette row, twelve entries, built the same way as the project palette.
const PaletteEntry kClassicPalette[] = {
    {0x000000, "чёрный"},  {0xFFFFFF, "белый"},     {0xFF0000, "красный"},    {0x00C000, "зелёный"},
    {0x0000FF, "синий"},   {0x00FFFF, "голубой"},   {0xFF00FF, "пурпурный"},  {0xFFFF00, "жёлтый"},
    {0x801400, "коричневый"}, {0x808080, "серый"}, {0x008080, "сине-зелёный"}, {0x800080, "фиолетовый"},
};

// Icon markup for the eyedropper button. tintedSvg recolours it after rendering, so the stroke
// colour written here does not decide the final colour.
const char kPipetteSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><g fill='none' stroke='#e7eef7' "
    "stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'>"
    "<path d='M16.6 3.4a2.5 2.5 0 0 1 3.5 3.5l-2.4 2.4-3.5-3.5z'/><path d='M13.2 7.8l3 3'/>"
    "<path d='M14.6 9.4L6.2 17.8v0l-.6 2.6 2.6-.6 8.4-8.4'/><path d='M3.6 20.4l1.2-1.2'/></g></svg>";

// The constructor sets the object name qorColorPicker, which scopes every rule here to this
// dialog. It replaces @UI@ and @MONO@ with the theme font families. The "role" and "primary"
// properties set on widgets select the matching rules.
const char kStyle[] = R"(
QDialog#qorColorPicker { background: #0a0e16; }
#qorColorPicker QWidget { font-family: '@UI@'; font-size: 9.5pt; color: #e7eef7; background: transparent; }
#qorColorPicker QLabel { background: transparent; padding: 0; }
#qorColorPicker QLabel[role="h1"] { font-size: 13.5pt; font-weight: 700; }
#qorColorPicker QLabel[role="caption"] { color: #6c7d97; font-size: 8pt; font-weight: 600; }
#qorColorPicker QLabel[role="chan"] { color: #9fb0c8; font-family: '@MONO@'; font-size: 9pt; font-weight: 700; }
#qorColorPicker QLabel[role="hint"] { color: #34e3c4; font-size: 8.5pt; }
#qorColorPicker QLabel[role="empty"] { color: #6c7d97; font-size: 8.5pt; }
#qorColorPicker QFrame[role="card"] { background: #131a28; border: 1px solid #243049;
  border-radius: 14px; }
#qorColorPicker QFrame[role="sep"] { background: #243049; border: none; max-height: 1px; min-height: 1px; }
#qorColorPicker QLineEdit, #qorColorPicker QSpinBox { background: #0a0e16; border: 1px solid #243049;
  border-radius: 8px; padding: 5px 8px; font-family: '@MONO@'; font-size: 9.5pt;
  selection-background-color: #34e3c4; selection-color: #0a0e16; }
#qorColorPicker QLineEdit:focus, #qorColorPicker QSpinBox:focus { border: 1px solid #34e3c4; }
#qorColorPicker QPushButton { background: #131a28; border: 1px solid #243049; border-radius: 10px;
  padding: 8px 18px; min-width: 92px; font-weight: 600; }
#qorColorPicker QPushButton:hover { border: 1px solid #34e3c4; }
#qorColorPicker QPushButton:pressed { background: #1a2335; }
#qorColorPicker QPushButton[primary="true"] { background: #34e3c4; color: #06231e;
  border: 1px solid #34e3c4; font-weight: 700; }
#qorColorPicker QPushButton[primary="true"]:hover { background: #5cebd1; border: 1px solid #5cebd1; }
#qorColorPicker QPushButton[primary="true"]:pressed { background: #2bc9ad; }
#qorColorPicker QToolButton { background: #131a28; border: 1px solid #243049; border-radius: 8px;
  padding: 5px; }
#qorColorPicker QToolButton:hover { border: 1px solid #34e3c4; }
#qorColorPicker QToolButton:checked { background: #1a2335; border: 1px solid #34e3c4; }
#qorColorPicker QToolTip { background: #131a28; color: #e7eef7; border: 1px solid #34e3c4; padding: 4px 6px; }
)";

// Each call opens a fresh QSettings on ColorPicker.ini in the shared settings folder. recentColors
// and rememberColor each open their own, and the write is flushed when the returned pointer is
// destroyed.
std::unique_ptr<QSettings> openSettings() {
  return std::make_unique<QSettings>(qori18n::settingsFolder() + QStringLiteral("/ColorPicker.ini"),
                                     QSettings::IniFormat);
}

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("role", QString::fromLatin1(role));
  return l;
}

QFrame* makeCard(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setProperty("role", QStringLiteral("card"));
  return f;
}

// Rounds half away from zero and clamps to the int range so a huge product cannot overflow the
// conversion. For example, 18 × 1.25 = 22.5 becomes 23.
int roundSide(double v) {
  const double r = std::round(v);
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(r);
}

// The pixmap holds 18·ratio physical pixels with the device pixel ratio set, so the painter works
// in 18×18 logical units. At ratio 2 it is 36×36. SourceIn then keeps the icon's alpha and
// replaces its colour with c.
QPixmap tintedSvg(const QByteArray& svgText, double ratio, const QColor& c) {
  QPixmap pm(roundSide(18 * ratio), roundSide(18 * ratio));
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QSvgRenderer svg(svgText);
  svg.render(&p, QRectF(0, 0, 18, 18));
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, 18, 18), c);
  return pm;
}

// Every colour stored or compared goes through here, so alpha never affects comparisons, the
// animation or saved codes.
QColor opaque(const QColor& c) {
  QColor o = c.toRgb();
  o.setAlpha(255);
  return o;
}

// Upper-case "#RRGGBB", the canonical form the hex field shows.
QString hexCode(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

}  // namespace

namespace qorcolor {

// Draws three concentric discs: a translucent shadow 1.2 lower with radius r+2.6, a white or
// accent ring of radius r+1.4, and the colour itself at r−1.2. For r=6 these are 8.6, 7.4 and 4.8.
// save/restore leaves the caller's painter state untouched.
void drawHandle(QPainter& p, const QPointF& centre, const QColor& colour, double r, bool active) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawEllipse(centre + QPointF(0, 1.2), r + 2.6, r + 2.6);
  p.setBrush(active ? kAccent : QColor(Qt::white));
  p.drawEllipse(centre, r + 1.4, r + 1.4);
  p.setBrush(colour);
  p.drawEllipse(centre, r - 1.2, r - 1.2);
  p.restore();
}

}  // namespace qorcolor

// An invalid initial colour falls back to white. oldColour_ stays fixed as the "before" colour for
// the preview and for restore. buildUi runs before animation_ exists, which is why stopAnimation
// checks it for null.
QorColorPickerDialog::QorColorPickerDialog(const QColor& initial, QWidget* parent, const QString& title)
    : QDialog(parent) {
  oldColour_ = initial.isValid() ? initial.toRgb() : QColor(Qt::white);
  oldColour_.setAlpha(255);
  setObjectName(QStringLiteral("qorColorPicker"));
  QString css = QString::fromUtf8(kStyle);
  css.replace(QStringLiteral("@UI@"), theme::uiFontFamily());
  css.replace(QStringLiteral("@MONO@"), theme::monoFontFamily());
  setStyleSheet(css);
  buildUi(title);

  animation_ = new QVariantAnimation(this);
  animation_->setDuration(220);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  // Only values emitted while the animation runs are applied. finished then sets the exact end
  // value with source Direct, so the last frame is not left slightly off.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (animation_->state() == QAbstractAnimation::Running) setFromRgb(v.value<QColor>(), Animated);
  });
  connect(animation_, &QVariantAnimation::finished, this,
          [this] { setFromRgb(animation_->endValue().value<QColor>(), Direct); });

  // Sampling interval of the eyedropper; the timer runs only between startPicking and stopPicking.
  pickTimer_ = new QTimer(this);
  pickTimer_->setInterval(30);
  connect(pickTimer_, &QTimer::timeout, this, [this] { pickTick(); });

  // Source Initial fills every control, the hex field included.
  setFromRgb(oldColour_, Initial);
}

// Drops the pointer list only; the swatches are child widgets of the dialog and are deleted with
// it.
QorColorPickerDialog::~QorColorPickerDialog() { swatches_.clear(); }

void QorColorPickerDialog::buildUi(const QString& title) {
  // The header label copies windowTitle, so it shows the same default when no title is given.
  setWindowTitle(title.isEmpty() ? QStringLiteral("Выбор цвета") : title);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 18);
  root->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(makeLabel(windowTitle(), "h1", this));
  header->addStretch(1);
  pickButton_ = new QToolButton(this);
  pickButton_->setCheckable(true);
  pickButton_->setCursor(Qt::PointingHandCursor);
  pickButton_->setToolTip(QStringLiteral("Пипетка: взять цвет с любого места экрана"));
  // The icon is rendered for the dialog's current pixel ratio. Off shows the text colour; checked
  // (On) and hover (Active) show the accent.
  const double r = devicePixelRatioF();
  const QByteArray svg(kPipetteSvg);
  QIcon icon;
  icon.addPixmap(tintedSvg(svg, r, kText), QIcon::Normal, QIcon::Off);
  icon.addPixmap(tintedSvg(svg, r, kAccent), QIcon::Normal, QIcon::On);
  icon.addPixmap(tintedSvg(svg, r, kAccent), QIcon::Active, QIcon::Off);
  pickButton_->setIcon(icon);
  pickButton_->setIconSize(QSize(18, 18));
  pickButton_->setFixedSize(34, 34);
  // stopPicking clears picking_ before unchecking the button, so the toggled(false) it causes
  // finds picking_ false and does not re-enter. Unchecking by hand stops picking and keeps the
  // sampled colour.
  connect(pickButton_, &QToolButton::toggled, this, [this](bool on) {
    if (on)
      startPicking();
    else if (picking_)
      stopPicking(true);
  });
  header->addWidget(pickButton_);
  root->addLayout(header);

  auto* body = new QHBoxLayout;
  body->setSpacing(16);
  QFrame* card1 = makeCard(this);
  auto* c1 = new QVBoxLayout(card1);
  c1->setContentsMargins(5, 5, 5, 8);
  c1->setSpacing(2);
  area_ = new qorcolor::SvArea(card1);
  area_->setCursor(Qt::CrossCursor);
  area_->setToolTip(QStringLiteral("Насыщенность — по горизонтали, яркость — по вертикали"));
  // Dragging the area keeps the current hue h_. It stops a running animation so the animation's
  // frames do not overwrite the drag.
  area_->onChange = [this](double s, double v) {
    stopAnimation();
    setFromHsv(h_, s, v, Area);
  };
  c1->addWidget(area_, 1);
  hueSlider_ = new qorcolor::GradientSlider(card1);
  hueSlider_->thickness = 12;
  hueSlider_->step = 1.0 / 360.0;
  hueSlider_->setFixedHeight(26);
  hueSlider_->setCursor(Qt::PointingHandCursor);
  hueSlider_->setToolTip(QStringLiteral("Оттенок"));
  // Thirteen stops, one every 30°, for example i=6 gives hue 0.5. The last stop is clamped to
  // 0.9999 like h_ in setFromHsv, so the strip ends on red.
  for (int i = 0; i <= 12; ++i)
    hueSlider_->stops.append({i / 12.0, QColor::fromHsvF(float(qMin(i / 12.0, 0.9999)), 1, 1)});
  hueSlider_->onChange = [this](double hue) {
    stopAnimation();
    setFromHsv(hue, s_, v_, Hue);
  };
  c1->addWidget(hueSlider_);
  body->addWidget(card1, 1);

  QFrame* card2 = makeCard(this);
  card2->setFixedWidth(250);
  auto* c2 = new QVBoxLayout(card2);
  c2->setContentsMargins(14, 12, 14, 14);
  c2->setSpacing(10);
  preview_ = new qorcolor::ComparePreview(card2);
  // Restore animates back to the colour the dialog opened with.
  preview_->onRestore = [this] {
    if (oldColour_.isValid()) setColor(oldColour_, true);
  };
  c2->addWidget(preview_);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);
  grid->addWidget(makeLabel(QStringLiteral("HEX"), "chan", card2), 0, 0);
  hexField_ = new QLineEdit(card2);
  // Seven characters fit '#' plus six digits. The validator accepts partial input, and onHexEdited
  // applies only complete three- or six-digit codes. When editing finishes, the field is rewritten
  // to the canonical code, for example "#abc" becomes "#AABBCC".
  hexField_->setMaxLength(7);
  hexField_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^#?[0-9A-Fa-f]{0,6}$")), hexField_));
  hexField_->setToolTip(QStringLiteral("Код цвета: #RRGGBB или #RGB"));
  connect(hexField_, &QLineEdit::textEdited, this, [this](const QString& t) { onHexEdited(t); });
  connect(hexField_, &QLineEdit::editingFinished, this, [this] { hexField_->setText(hexCode(colour_)); });
  grid->addWidget(hexField_, 0, 1, 1, 2);
  const char* names[] = {"R", "G", "B"};
  for (int ch = 0; ch < 3; ++ch) {
    grid->addWidget(makeLabel(QString::fromLatin1(names[ch]), "chan", card2), ch + 1, 0);
    auto* slider = new qorcolor::GradientSlider(card2);
    slider->thickness = 8;
    slider->step = 1.0 / 255.0;
    slider->setFixedHeight(22);
    slider->setMinimumWidth(100);
    slider->setCursor(Qt::PointingHandCursor);
    // The slider position 0..1 maps to a channel by rounding, for example 0.5 gives 127.5, which
    // rounds to 128. The other two channels come from colour_.
    slider->onChange = [this, ch](double x) {
      QColor c = colour_;
      const int v = int(std::round(x * 255));
      if (ch == 0) c.setRed(v);
      if (ch == 1) c.setGreen(v);
      if (ch == 2) c.setBlue(v);
      stopAnimation();
      setFromRgb(c, Channels);
    };
    channelSliders_[ch] = slider;
    grid->addWidget(slider, ch + 1, 1);
    auto* field = new QSpinBox(card2);
    field->setRange(0, 255);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(54);
    // updating_ ignores changes made by refresh. All three fields are read together, so one edit
    // builds the full colour.
    connect(field, &QSpinBox::valueChanged, this, [this](int) {
      if (updating_) return;
      stopAnimation();
      setFromRgb(QColor(channelFields_[0]->value(), channelFields_[1]->value(), channelFields_[2]->value()),
                 Channels);
    });
    channelFields_[ch] = field;
    grid->addWidget(field, ch + 1, 2);
  }
  c2->addLayout(grid);
  c2->addStretch(1);
  body->addWidget(card2);
  root->addLayout(body, 1);

  QFrame* palette = makeCard(this);
  auto* pg = new QGridLayout(palette);
  pg->setContentsMargins(14, 10, 14, 10);
  pg->setHorizontalSpacing(12);
  pg->setVerticalSpacing(4);
  pg->setColumnStretch(1, 1);
  auto addCaption = [&](const char* text, int row) {
    QLabel* l = makeLabel(QString::fromUtf8(text), "caption", palette);
    l->setMinimumWidth(118);
    pg->addWidget(l, row, 0, Qt::AlignVCenter);
  };
  // One swatch per entry. The trailing stretch keeps the swatches packed to the left.
  auto addRow = [&](const PaletteEntry* entries, int count, int row) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < count; ++i)
      line->addWidget(makeSwatch(QColor(QRgb(entries[i].rgb)), QString::fromUtf8(entries[i].name)));
    line->addStretch(1);
    pg->addLayout(line, row, 1);
  };
  addCaption("ПАЛИТРА ПРОЕКТА", 0);
  addRow(kProjectPalette, int(std::size(kProjectPalette)), 0);
  addCaption("ЦВЕТА ГРАФИКОВ", 1);
  addRow(kClassicPalette, int(std::size(kClassicPalette)), 1);
  addCaption("НЕДАВНИЕ", 2);
  // Kept as a member so fillRecentRow can empty and rebuild the row.
  recentRow_ = new QHBoxLayout;
  recentRow_->setSpacing(2);
  recentRow_->setContentsMargins(0, 0, 0, 0);
  pg->addLayout(recentRow_, 2, 1);
  fillRecentRow();
  root->addWidget(palette);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  hintLabel_ = makeLabel(QString(), "hint", this);
  footer->addWidget(hintLabel_, 1);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  cancel->setCursor(Qt::PointingHandCursor);
  // Without autoDefault, Enter goes to OK, the default button. While picking, keyPressEvent
  // handles Enter instead.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  footer->addWidget(cancel);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setProperty("primary", true);
  ok->setCursor(Qt::PointingHandCursor);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  footer->addWidget(ok);
  root->addLayout(footer);

  const QSize hint = sizeHint();
  // The dialog never opens smaller than 640×520, even if the layout's hint is smaller.
  resize(qMax(hint.width(), 640), qMax(hint.height(), 520));
}

// Each swatch joins swatches_ so refresh can mark the one whose colour equals the current colour.
// A click animates to it.
qorcolor::Swatch* QorColorPickerDialog::makeSwatch(const QColor& c, const QString& name) {
  auto* sw = new qorcolor::Swatch(c, name, this);
  connect(sw, &QAbstractButton::clicked, this, [this, sw] {
    if (sw->colour.isValid()) animateTo(sw->colour);
  });
  swatches_.append(sw);
  return sw;
}

// Each widget leaves swatches_ before deleteLater, so refresh never touches a swatch that is about
// to be deleted. An empty history shows a placeholder label instead. The row holds at most 12
// swatches, because recentColors caps the list.
void QorColorPickerDialog::fillRecentRow() {
  while (QLayoutItem* item = recentRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      swatches_.removeAll(static_cast<qorcolor::Swatch*>(w));
      w->deleteLater();
    }
    delete item;
  }
  emptyLabel_ = nullptr;
  const QList<QColor> recent = recentColors();
  if (recent.isEmpty()) {
    emptyLabel_ = makeLabel(QStringLiteral("Здесь появятся выбранные цвета"), "empty", this);
    emptyLabel_->setMinimumHeight(28);
    recentRow_->addWidget(emptyLabel_);
  }
  for (const QColor& c : recent) recentRow_->addWidget(makeSwatch(c, QString()));
  recentRow_->addStretch(1);
}

void QorColorPickerDialog::stopAnimation() {
  if (animation_) animation_->stop();
}

// When visible, it blends from the current colour to the target over 220 ms. A hidden dialog, for
// example one set up before it is shown, jumps straight to the colour.
void QorColorPickerDialog::animateTo(const QColor& target) {
  if (isVisible()) {
    animation_->stop();
    animation_->setStartValue(opaque(colour_));
    animation_->setEndValue(opaque(target));
    animation_->start();
  } else {
    animation_->stop();
    setFromRgb(target, Direct);
  }
}

// Invalid colours are ignored. The colour is forced opaque before it is applied.
void QorColorPickerDialog::setColor(const QColor& c, bool animate) {
  if (!c.isValid()) return;
  if (animate && isVisible()) {
    animateTo(opaque(c));
  } else {
    stopAnimation();
    setFromRgb(opaque(c), Direct);
  }
}

// getHsvF reports hue −1 for greys, so greys leave h_ unchanged and the hue slider stays put.
// Black keeps both h_ and s_. Going from red to black leaves h_=0 and s_=1 with v_=0, and a later
// value change then gets red back.
void QorColorPickerDialog::setFromRgb(const QColor& in, Source source) {
  const QColor c = opaque(in);
  float hue = 0, sat = 0, val = 0;
  c.getHsvF(&hue, &sat, &val);
  colour_ = c;
  if (hue >= 0 && sat > 0) {
    // A chromatic colour at value 0 keeps the old hue and saturation.
    if (val > 0) {
      h_ = hue;
      s_ = sat;
    }
  } else if (val > 0) {
    s_ = sat;  // a grey: saturation 0, the hue stays
  }
  v_ = val;
  refresh(source);
}

// Clamps h to [0, 0.9999] and s, v to [0, 1], so h=1.2 becomes 0.9999. Keeping the HSV values
// directly keeps the area and hue handles exactly where the user put them, even where RGB rounding
// would move them.
void QorColorPickerDialog::setFromHsv(double h, double s, double v, Source source) {
  h_ = h < 0 ? 0 : (h > 0.9999 ? 0.9999 : h);
  s_ = s < 0 ? 0 : (s > 1 ? 1 : s);
  v_ = v < 0 ? 0 : (v > 1 ? 1 : v);
  colour_ = QColor::fromHsvF(float(h_), float(s_), float(v_), 1.0f).toRgb();
  refresh(source);
}

// Sets updating_ for the whole pass and blocks the spin boxes' signals, so no control feeds its
// new value back into the state.
void QorColorPickerDialog::refresh(Source source) {
  updating_ = true;
  area_->hue = h_;
  area_->saturation = s_;
  area_->value = v_;
  area_->handleColour = colour_;
  area_->update();
  hueSlider_->value = h_ < 0 ? 0 : (h_ > 1 ? 1 : h_);
  hueSlider_->handleColour = QColor::fromHsvF(float(h_), 1, 1);
  hueSlider_->update();
  const int rgb[3] = {colour_.red(), colour_.green(), colour_.blue()};
  for (int ch = 0; ch < 3; ++ch) {
    // Each channel's gradient varies only that channel from 0 to 255. For (10,200,30), the red
    // slider runs from (0,200,30) to (255,200,30).
    int lo[3] = {rgb[0], rgb[1], rgb[2]}, hi[3] = {rgb[0], rgb[1], rgb[2]};
    lo[ch] = 0;
    hi[ch] = 255;
    auto* slider = channelSliders_[ch];
    slider->stops = {{0.0, QColor(lo[0], lo[1], lo[2])}, {1.0, QColor(hi[0], hi[1], hi[2])}};
    slider->update();
  }
  for (int ch = 0; ch < 3; ++ch) {
    auto* slider = channelSliders_[ch];
    slider->value = qBound(0.0, rgb[ch] / 255.0, 1.0);
    slider->handleColour = colour_;
    slider->update();
    if (channelFields_[ch]->value() != rgb[ch]) {
      const bool was = channelFields_[ch]->blockSignals(true);
      channelFields_[ch]->setValue(rgb[ch]);
      channelFields_[ch]->blockSignals(was);
    }
  }
  // Skipped for Hex so typing is not overwritten mid-edit; a half-typed "#abc" would otherwise
  // turn into "#AABBCC".
  if (source != Hex) hexField_->setText(hexCode(colour_));
  preview_->oldColour = oldColour_;
  preview_->newColour = colour_;
  preview_->update();
  // Only swatches whose selection changes are repainted.
  for (qorcolor::Swatch* sw : swatches_) {
    const bool sel = sw->colour.rgb() == colour_.rgb();
    if (sel != sw->selected) {
      sw->selected = sel;
      sw->update();
    }
  }
  updating_ = false;
}

// Strips '#' and doubles each digit of a three-digit code, so "#1aF" becomes "11aaFF". Any other
// length waits for more typing.
void QorColorPickerDialog::onHexEdited(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
  if (t.size() == 3) t = QString(t[0]) + t[0] + t[1] + t[1] + t[2] + t[2];
  if (t.size() != 6) return;
  stopAnimation();
  setFromRgb(QColor(QStringLiteral("#") + t), Hex);
}

// colourBeforePick_ is what Esc or a cancel restores. Grabbing mouse and keyboard routes clicks
// and keys anywhere on screen to this dialog. setChecked does nothing when the toggle started
// picking.
void QorColorPickerDialog::startPicking() {
  if (picking_) return;
  stopAnimation();
  picking_ = true;
  colourBeforePick_ = colour_;
  pickButton_->setChecked(true);
  hintLabel_->setText(QStringLiteral("Щёлкните по любому месту экрана · Esc — отмена"));
  grabMouse(Qt::CrossCursor);
  grabKeyboard();
  pickTimer_->start();
}

// Converts the global cursor position to screen-local coordinates and grabs that single pixel of
// the whole screen (window 0). No screen under the cursor, or a null image, leaves the colour
// unchanged.
void QorColorPickerDialog::pickTick() {
  const QPoint pos = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(pos);
  if (!screen) return;
  const QRect g = screen->geometry();
  const QImage img = screen->grabWindow(0, pos.x() - g.x(), pos.y() - g.y(), 1, 1).toImage();
  if (!img.isNull()) setFromRgb(img.pixelColor(0, 0), Screen);
}

// keep=false restores the colour from before picking. picking_ is cleared before the button is
// unchecked; see the toggled handler.
void QorColorPickerDialog::stopPicking(bool keep) {
  if (!picking_) return;
  pickTimer_->stop();
  releaseMouse();
  releaseKeyboard();
  picking_ = false;
  pickButton_->setChecked(false);
  hintLabel_->clear();
  if (!keep) setFromRgb(colourBeforePick_, Screen);
}

void QorColorPickerDialog::keyPressEvent(QKeyEvent* e) {
  if (!picking_) {
    QDialog::keyPressEvent(e);
    return;
  }
  // Enter samples once more so the kept colour is the one under the cursor at the moment of the
  // key press.
  if (e->key() == Qt::Key_Escape) {
    stopPicking(false);
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    pickTick();
    stopPicking(true);
  }
  e->accept();  // every other key is swallowed while picking
}

void QorColorPickerDialog::mousePressEvent(QMouseEvent* e) {
  if (!picking_) {
    QDialog::mousePressEvent(e);
    return;
  }
  // A left click samples and keeps the colour. Any other button cancels and restores.
  if (e->button() == Qt::LeftButton) {
    pickTick();
    stopPicking(true);
  } else {
    stopPicking(false);
  }
  e->accept();
}

// A running animation is finished at its end value, so the stored and returned colour is the
// target, not a frame halfway. Then the colour is recorded as the most recent.
void QorColorPickerDialog::accept() {
  if (picking_) stopPicking(true);
  if (animation_->state() == QAbstractAnimation::Running) {
    animation_->stop();
    setFromRgb(animation_->endValue().value<QColor>(), Direct);
  }
  rememberColor(colour_);
  QDialog::accept();
}

// Cancelling restores the colour from before picking. Nothing is written to the recent list.
void QorColorPickerDialog::reject() {
  if (picking_) stopPicking(false);
  QDialog::reject();
}

// Reads space-separated six-digit codes without '#'. Invalid parts or parts of any other length
// are skipped, and at most 12 are kept. "34E3C4 fff" yields only the first colour.
QList<QColor> QorColorPickerDialog::recentColors() {
  const auto settings = openSettings();
  const QString value = settings->value(QStringLiteral("Recent/Colors")).toString();
  QList<QColor> out;
  for (const QString& part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QColor c(QStringLiteral("#") + part);
    if (c.isValid() && part.size() == 6 && out.size() < 12) out.append(c);
  }
  return out;
}

// Removes earlier entries with the same RGB (alpha ignored), puts the colour first, trims the list
// to 12 and saves it as upper-case codes without '#'.
void QorColorPickerDialog::rememberColor(const QColor& colour) {
  if (!colour.isValid()) return;
  QList<QColor> list = recentColors();
  const QRgb rgb = colour.rgb() & 0xFFFFFF;
  list.erase(std::remove_if(list.begin(), list.end(), [rgb](const QColor& c) { return (c.rgb() & 0xFFFFFF) == rgb; }),
             list.end());
  list.prepend(colour.toRgb());
  while (list.size() > 12) list.removeLast();
  QStringList parts;
  for (const QColor& c : list) parts << c.name(QColor::HexRgb).mid(1).toUpper();
  const auto settings = openSettings();
  settings->setValue(QStringLiteral("Recent/Colors"), parts.join(QLatin1Char(' ')));
}

// result may be null. On cancel the function returns false and leaves *result unchanged.
bool qorPickColor(QWidget* parent, const QColor& initial, QColor* result, const QString& title) {
  QorColorPickerDialog dlg(initial, parent, title);
  // The layer's modal runner, as every dialog of the programs: a test's scripted answers reach it.
  if (qorRunModal(&dlg) != QDialog::Accepted) return false;
  if (result) *result = dlg.color();
  return true;
}
