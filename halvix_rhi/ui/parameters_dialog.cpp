/*
 * Edits a copy of the view settings across four tabs: placement, topology, the ε/plasma layer and
 * the field layer. The build functions create the widgets and must all run before load(), which
 * copies the settings into them; store() copies the widgets back. Apply and result() both call
 * store(), so the settings are current whenever the caller receives them. The colour, font and
 * palette buttons write straight into the settings copy and then call refreshSwatches, so those
 * edits skip the load/store path. Axis limits are shown in file units, offset by the file origin,
 * and converted back when stored.
 */
#include "parameters_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "auto_color_dialog.h"
#include "color_picker.h"
#include "palettes.h"
#include "qori18n.h"

namespace halvix {

// The order of these names matches the topoShow checkboxes, the topoColors indices and the show
// flags in load() and store(); all of them must be changed together.
const char* const kTopoNames[6] = {"Диэлектрик (Eps)",      "Металл (Metal)",         "Магнитная стенка (Magnetic)",
                                   "Вход (Input)",          "Поглотитель (Absorber)", "Плазма (новое)"};

namespace {

// Outline colour for the topology swatches and the palette strips.
const QColor kBorder(0x24, 0x30, 0x49);

// Returns an unparented line edit whose validator uses the C locale and accepts scientific
// notation, so input such as "1.5e-3" with a dot is allowed on any system locale. The layout it is
// placed in takes ownership.
QLineEdit* numEdit() {
  auto* edit = new QLineEdit;
  auto* validator = new QDoubleValidator(edit);
  validator->setNotation(QDoubleValidator::ScientificNotation);
  validator->setLocale(QLocale::c());
  edit->setValidator(validator);
  edit->setMinimumWidth(110);
  return edit;
}

// Parses with the C locale after trimming spaces. Empty text, or a partial entry the validator
// tolerates such as "1e", gives the fallback.
double getNum(QLineEdit* edit, double fallback) {
  bool ok = false;
  const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
  return ok ? v : fallback;
}

// The C locale keeps a dot as the decimal separator, matching the line edits.
QDoubleSpinBox* spin(double min, double max, double step, int decimals) {
  auto* box = new QDoubleSpinBox;
  box->setLocale(QLocale::c());
  box->setRange(min, max);
  box->setSingleStep(step);
  box->setDecimals(decimals);
  return box;
}

// Uses eight significant digits: 0.1234567891 becomes "0.12345679" and 123456789 becomes
// "1.2345679e+08".
QString number(double v) { return QString::number(v, 'g', 8); }

}  // namespace

// The settings and context are copied, so the dialog never changes the caller's objects; changes
// leave only through apply or result().
ParametersDialog::ParametersDialog(const ViewSettings& s, const ParametersContext& c,
                                   std::function<void(const ViewSettings&)> applyFunction, QWidget* parent)
    : QDialog(parent), settings(s), context(c), apply(std::move(applyFunction)) {
  setWindowTitle(QStringLiteral("Параметры вида"));
  auto* layout = new QVBoxLayout(this);
  tabs = new QTabWidget(this);
  layout->addWidget(tabs);
  tabs->addTab(buildPlace(), QStringLiteral("Размещение"));
  tabs->addTab(buildTopology(), QStringLiteral("Топология"));
  tabs->addTab(buildLayer(false), QStringLiteral("ε и плазма"));
  tabs->addTab(buildLayer(true), QStringLiteral("Поле"));
  // Tab indices 0–3 are the page numbers saved by store(); an out-of-range saved page is clamped
  // into that range.
  tabs->setCurrentIndex(qBound(0, settings.pageNumber, 3));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  buttons->button(QDialogButtonBox::Apply)->setText(QStringLiteral("Применить"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Applies without closing the dialog. Without a callback the button does nothing.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
    if (!apply) return;
    store();
    apply(settings);
  });
  layout->addWidget(buttons);
  // load() must come after every build call, because it writes into the widgets they create.
  load();
  // load() triggers updateEnables only for checkboxes whose state actually changes, so this call
  // also covers the ones left unchanged.
  updateEnables();
}

// Reads the widgets at the moment of the call, whichever button closed the dialog.
ViewSettings ParametersDialog::result() {
  store();
  return settings;
}

QWidget* ParametersDialog::buildPlace() {
  auto* pageWidget = new QWidget;
  auto* grid = new QGridLayout(pageWidget);
  // Fills one Axis with its widgets. Rotation runs from −3600 to 3600 degrees in steps of 2; shift
  // runs from −100 to 100 in steps of 0.04.
  auto axisGroup = [this](const QString& title, Axis* a) {
    auto* box = new QGroupBox(title);
    auto* g = new QGridLayout(box);
    a->autoSize = new QCheckBox(QStringLiteral("Вся область (Auto size)"));
    g->addWidget(a->autoSize, 0, 0, 1, 2);
    a->min = numEdit();
    a->max = numEdit();
    g->addWidget(new QLabel(QStringLiteral("min, %1").arg(context.lengthUnit)), 1, 0);
    g->addWidget(a->min, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("max, %1").arg(context.lengthUnit)), 2, 0);
    g->addWidget(a->max, 2, 1);
    a->rotation = spin(-3600, 3600, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("поворот, °")), 3, 0);
    g->addWidget(a->rotation, 3, 1);
    a->shift = spin(-100, 100, 0.04, 3);
    g->addWidget(new QLabel(QStringLiteral("сдвиг")), 4, 0);
    g->addWidget(a->shift, 4, 1);
    a->dimension = new QCheckBox(QStringLiteral("Размер вдоль оси (Draw size flag)"));
    g->addWidget(a->dimension, 5, 0, 1, 2);
    // Ticking auto size disables the min and max fields.
    connect(a->autoSize, &QCheckBox::toggled, this, [this] { updateEnables(); });
    return box;
  };
  grid->addWidget(axisGroup(QStringLiteral("Ось X"), &axisX), 0, 0);
  grid->addWidget(axisGroup(QStringLiteral("Ось Y"), &axisY), 0, 1);

  auto* column = new QVBoxLayout;
  grid->addLayout(column, 0, 2);

  auto* labels = new QGroupBox(QStringLiteral("Оси и надписи"));
  auto* lg = new QGridLayout(labels);
  axes = new QCheckBox(QStringLiteral("Рисовать оси X, Y, Z (Draw)"));
  lg->addWidget(axes, 0, 0, 1, 3);
  axisSample = new QLabel;
  lg->addWidget(axisSample, 1, 0);
  auto* colorButton = new QPushButton(QStringLiteral("Цвет…"));
  auto* fontButton = new QPushButton(QStringLiteral("Шрифт…"));
  lg->addWidget(colorButton, 1, 1);
  lg->addWidget(fontButton, 1, 2);
  // The colour changes only when the picker reports success with a valid colour; the swatches are
  // redrawn in either case.
  connect(colorButton, &QPushButton::clicked, this, [this] {
    QColor picked;
    if (qorPickColor(this, settings.axisColor, &picked, QStringLiteral("Цвет надписей")) && picked.isValid())
      settings.axisColor = picked;
    refreshSwatches();
  });
  connect(fontButton, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, settings.axisFont, this, QStringLiteral("Шрифт надписей"));
    // A cancelled font dialog leaves the current font unchanged.
    if (ok) settings.axisFont = font;
    refreshSwatches();
  });
  column->addWidget(labels);

  auto* camera = new QGroupBox(QStringLiteral("Камера"));
  auto* cg = new QGridLayout(camera);
  rotZ = spin(-3600, 3600, 2, 2);
  shiftZ = spin(-100, 100, 0.04, 3);
  zoom = spin(0.05, 50, 0.1, 3);
  // Label and widget pairs placed one per row; the labels are UTF-8 byte strings, hence fromUtf8.
  const std::pair<const char*, QDoubleSpinBox*> rows[] = {
      {"поворот Z, °", rotZ}, {"сдвиг Z (ближе)", shiftZ}, {"масштаб", zoom}};
  int r = 0;
  for (const auto& row : rows) {
    cg->addWidget(new QLabel(QString::fromUtf8(row.first)), r, 0);
    cg->addWidget(row.second, r++, 1);
  }
  column->addWidget(camera);

  auto* units = new QGroupBox(QStringLiteral("Единицы файла"));
  auto* ug = new QGridLayout(units);
  // The metre of the factor is a unit, not a word: the dictionary would turn every lone "m" into Russian.
  auto* length = new QLineEdit(
      QStringLiteral("%1 (%2 %3)").arg(context.lengthUnit).arg(context.lengthFactor).arg(qori18n::tr("м", "m")));
  // The file's units are displayed only; they cannot be edited.
  length->setReadOnly(true);
  auto* time = new QLineEdit(context.timeUnit);
  time->setReadOnly(true);
  ug->addWidget(new QLabel(QStringLiteral("Длина (Long Unit)")), 0, 0);
  ug->addWidget(length, 0, 1);
  ug->addWidget(new QLabel(QStringLiteral("Время (Time Unit)")), 1, 0);
  ug->addWidget(time, 1, 1);
  column->addWidget(units);

  proportional = new QCheckBox(QStringLiteral("Пропорционально X и Y (Proportionally)"));
  column->addWidget(proportional);
  column->addStretch();
  return pageWidget;
}

// Builds the topology page. Each of the six kinds has a show checkbox, a colour swatch and an edit
// button; i is captured by value, so each button edits its own colour.
QWidget* ParametersDialog::buildTopology() {
  auto* pageWidget = new QWidget;
  auto* grid = new QGridLayout(pageWidget);
  auto* kinds = new QGroupBox(QStringLiteral("Что показывать и цвета (Draw flags)"));
  auto* kg = new QGridLayout(kinds);
  for (int i = 0; i < 6; ++i) {
    topoShow[(size_t)i] = new QCheckBox(QString::fromUtf8(kTopoNames[i]));
    topoSwatches[(size_t)i] = new QLabel;
    auto* edit = new QPushButton(QStringLiteral("Изменить…"));
    kg->addWidget(topoShow[(size_t)i], i, 0);
    kg->addWidget(topoSwatches[(size_t)i], i, 1);
    kg->addWidget(edit, i, 2);
    connect(edit, &QPushButton::clicked, this, [this, i] {
      QColor picked;
      if (qorPickColor(this, settings.topoColors[(size_t)i], &picked, QString::fromUtf8(kTopoNames[i])) &&
          picked.isValid())
        settings.topoColors[(size_t)i] = picked;
      refreshSwatches();
    });
  }
  auto* defaults = new QPushButton(QStringLiteral("Цвета по умолчанию (Default)"));
  kg->addWidget(defaults, 6, 0, 1, 3);
  // Resets all six colours only. The show flags and the other options keep their state.
  connect(defaults, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < 6; ++i) settings.topoColors[(size_t)i] = defaultTopologyColor(i);
    refreshSwatches();
  });
  grid->addWidget(kinds, 0, 0, 3, 1);

  auto* draw = new QGroupBox(QStringLiteral("Рисовать (Draw)"));
  auto* dl = new QVBoxLayout(draw);
  topoLines = new QCheckBox(QStringLiteral("Контуры (Line)"));
  topoSurface = new QCheckBox(QStringLiteral("Заливка (Surface)"));
  dl->addWidget(topoLines);
  dl->addWidget(topoSurface);
  grid->addWidget(draw, 0, 1);

  auto* view = new QGroupBox(QStringLiteral("Вид (Dimention)"));
  auto* vl = new QVBoxLayout(view);
  // The two radios share the same parent box, so Qt's auto-exclusivity lets only one be on.
  topoFlat = new QRadioButton(QStringLiteral("2D — плоско"));
  topoRelief = new QRadioButton(QStringLiteral("3D — объёмные блоки"));
  vl->addWidget(topoFlat);
  vl->addWidget(topoRelief);
  grid->addWidget(view, 1, 1);

  auto* sizes = new QGroupBox(QStringLiteral("Размеры (Size)"));
  auto* sg = new QGridLayout(sizes);
  sizesBlock = new QCheckBox(QStringLiteral("Блоков (Block)"));
  sizesLinkList = new QCheckBox(QStringLiteral("Привязки (Link List)"));
  sg->addWidget(sizesBlock, 0, 0, 1, 2);
  sg->addWidget(sizesLinkList, 1, 0, 1, 2);
  topoOpacity = new QSpinBox;
  topoOpacity->setRange(0, 100);
  sg->addWidget(new QLabel(QStringLiteral("Непрозрачность, % (Blend)")), 2, 0);
  sg->addWidget(topoOpacity, 2, 1);
  grid->addWidget(sizes, 2, 1);
  return pageWidget;
}

// Called once for ε (false) and once for the field (true). Widgets made only for the field page
// (modulus, heightScale, rangePerFrame) or only for the ε page (epsType) are used without checks
// in load() and store(), so both calls must run first.
QWidget* ParametersDialog::buildLayer(bool field) {
  Layer& l = page(field);
  auto* pageWidget = new QWidget;
  auto* grid = new QGridLayout(pageWidget);

  auto* draw = new QGroupBox(QStringLiteral("Рисовать (Draw flags)"));
  auto* dg = new QGridLayout(draw);
  l.surface = new QCheckBox(QStringLiteral("Заливка (Surface)"));
  l.lines = new QCheckBox(QStringLiteral("Сетка (Line)"));
  l.flat = new QRadioButton(QStringLiteral("2D — плоско"));
  l.relief = new QRadioButton(field ? QStringLiteral("3D — рельеф") : QStringLiteral("3D — рельеф ε"));
  // The button group makes the flat and relief choices exclusive.
  auto* dimension = new QButtonGroup(draw);
  dimension->addButton(l.flat);
  dimension->addButton(l.relief);
  l.opacity = new QSpinBox;
  l.opacity->setRange(0, 100);
  dg->addWidget(l.surface, 0, 0, 1, 2);
  dg->addWidget(l.lines, 1, 0, 1, 2);
  dg->addWidget(l.flat, 2, 0, 1, 2);
  dg->addWidget(l.relief, 3, 0, 1, 2);
  dg->addWidget(new QLabel(QStringLiteral("Непрозрачность, %")), 4, 0);
  dg->addWidget(l.opacity, 4, 1);
  if (field) {
    modulus = new QCheckBox(QStringLiteral("Модуль поля (Draw Modul)"));
    dg->addWidget(modulus, 5, 0, 1, 2);
    heightScale = spin(0.05, 10, 0.1, 2);
    dg->addWidget(new QLabel(QStringLiteral("Высота рельефа")), 6, 0);
    dg->addWidget(heightScale, 6, 1);
  }
  grid->addWidget(draw, 0, 0, 2, 1);

  auto* color = new QGroupBox(QStringLiteral("Цвет (Color)"));
  auto* cg = new QGridLayout(color);
  l.scale = new QComboBox;
  // The item data 0–3 is the ScaleKind that store() saves, and 0 means automatic. The automatic
  // choice is described as "Wave" or "Glow" for the field and as "Glow" for ε, matching
  // refreshSwatches.
  l.scale->addItem(field ? QStringLiteral("Авто: «Волна» или «Свечение»") : QStringLiteral("Авто («Свечение»)"), 0);
  l.scale->addItem(QStringLiteral("«Волна» (−max … 0 … +max)"), 1);
  l.scale->addItem(QStringLiteral("«Свечение» (0 … max)"), 2);
  l.scale->addItem(QStringLiteral("20 цветов уровней (свои)"), 3);
  cg->addWidget(l.scale, 0, 0, 1, 2);
  l.strip = new QLabel;
  cg->addWidget(l.strip, 1, 0, 1, 2);
  l.smooth = new QCheckBox(QStringLiteral("Плавно, 256 уровней (иначе 20)"));
  cg->addWidget(l.smooth, 2, 0, 1, 2);
  auto* levels = new QPushButton(QStringLiteral("Цвета уровней… (Set color)"));
  auto* defaults = new QPushButton(QStringLiteral("По умолчанию (Default)"));
  cg->addWidget(levels, 3, 0);
  cg->addWidget(defaults, 3, 1);
  connect(l.scale, &QComboBox::currentIndexChanged, this, [this] { refreshSwatches(); });
  connect(l.smooth, &QCheckBox::toggled, this, [this] { refreshSwatches(); });
  // On acceptance, the edited colours replace the layer's table and the scale switches to the
  // custom entry (data 3). If that entry were missing, findData's −1 would become index 0.
  connect(levels, &QPushButton::clicked, this, [this, field] {
    const ColorTable classic = field ? classicFieldColors() : classicEpsColors();
    AutoColorDialog dialog(layer(field).colors, classic, this);
    if (dialog.exec() != QDialog::Accepted) return;
    layer(field).colors = dialog.colors;
    QComboBox* combo = page(field).scale;
    combo->setCurrentIndex(qMax(0, combo->findData(3)));
    refreshSwatches();
  });
  // Restores the classic colours, turns smoothing on and sets the scale to automatic (data 0) for
  // the field or to "Glow" (data 2) for ε. The explicit redraw covers the case where neither
  // widget changes.
  connect(defaults, &QPushButton::clicked, this, [this, field] {
    layer(field).colors = field ? classicFieldColors() : classicEpsColors();
    QComboBox* combo = page(field).scale;
    combo->setCurrentIndex(qMax(0, combo->findData(field ? 0 : 2)));
    page(field).smooth->setChecked(true);
    refreshSwatches();
  });
  grid->addWidget(color, 0, 1);

  auto* range = new QGroupBox(QStringLiteral("Пределы по оси Z (Z axies)"));
  auto* rg = new QGridLayout(range);
  l.autoRange = new QCheckBox(field ? QStringLiteral("Авто (Auto size)") : QStringLiteral("Авто — по сетке (Auto size)"));
  rg->addWidget(l.autoRange, 0, 0, 1, 2);
  l.rangeMin = numEdit();
  l.rangeMax = numEdit();
  rg->addWidget(new QLabel(QStringLiteral("min")), 1, 0);
  rg->addWidget(l.rangeMin, 1, 1);
  rg->addWidget(new QLabel(QStringLiteral("max")), 2, 0);
  rg->addWidget(l.rangeMax, 2, 1);
  int row = 3;
  if (field) {
    rangePerFrame = new QCheckBox(QStringLiteral("Авто по текущему такту (иначе по всем)"));
    rg->addWidget(rangePerFrame, row++, 0, 1, 2);
  }
  l.zScale = new QCheckBox(QStringLiteral("Шкала Z в сцене (Draw size flag)"));
  rg->addWidget(l.zScale, row, 0, 1, 2);
  // The manual min and max fields are enabled only while auto range is off.
  connect(l.autoRange, &QCheckBox::toggled, this, [this] { updateEnables(); });
  grid->addWidget(range, 1, 1);

  if (!field) {
    auto* type = new QGroupBox(QStringLiteral("Величина (Type)"));
    auto* tl = new QHBoxLayout(type);
    epsType = new QButtonGroup(type);
    // The button ids 0–3 are the saved epsType values. N, Y and B need plasma data, so without it
    // only ε can be chosen.
    const char* const names[4] = {"ε (Eps+)", "N — концентрация", "Y — потери", "B — магн. поле"};
    for (int i = 0; i < 4; ++i) {
      auto* radio = new QRadioButton(QString::fromUtf8(names[i]));
      radio->setEnabled(i == 0 || context.hasPlasma);
      epsType->addButton(radio, i);
      tl->addWidget(radio);
    }
    grid->addWidget(type, 2, 0, 1, 2);
    // Explains in amber why the ε layer cannot be used in this file.
    if (!context.epsAvailable) {
      auto* reason = new QLabel(QStringLiteral("Слой ε недоступен: ") + context.epsReason);
      reason->setWordWrap(true);
      reason->setStyleSheet(QStringLiteral("color: #e3b341;"));
      grid->addWidget(reason, 3, 0, 1, 2);
    }
  }
  return pageWidget;
}

// Copies the settings into the widgets, then redraws the swatches.
void ParametersDialog::load() {
  // A length factor of zero or less falls back to 1, so the divisions below never use zero.
  const double f = context.lengthFactor > 0 ? context.lengthFactor : 1;
  auto loadAxis = [&](Axis& a, bool autoSize, double min, double max, double origin, double rotation, double shift,
                      bool dimension) {
    a.autoSize->setChecked(autoSize);
    // Shows a stored limit in file units: with xMin 0.002, origin Xmin 0.001 and factor 0.001, the
    // field shows 3. store() reverses this: 3 × 0.001 − 0.001 = 0.002.
    a.min->setText(number((min + origin) / f));
    a.max->setText(number((max + origin) / f));
    a.rotation->setValue(rotation);
    a.shift->setValue(shift);
    a.dimension->setChecked(dimension);
  };
  loadAxis(axisX, settings.autoX, settings.xMin, settings.xMax, context.Xmin, settings.rotX, settings.shiftX,
           settings.dimX);
  loadAxis(axisY, settings.autoY, settings.yMin, settings.yMax, context.Ymin, settings.rotY, settings.shiftY,
           settings.dimY);
  rotZ->setValue(settings.rotZ);
  shiftZ->setValue(settings.shiftZ);
  zoom->setValue(settings.zoom);
  axes->setChecked(settings.axes);
  proportional->setChecked(settings.proportional);

  const bool shown[6] = {settings.showEps,   settings.showMetal,    settings.showMagnetic,
                         settings.showInput, settings.showAbsorber, settings.showPlasma};
  for (int i = 0; i < 6; ++i) topoShow[(size_t)i]->setChecked(shown[i]);
  topoLines->setChecked(settings.topoLines);
  topoSurface->setChecked(settings.topoSurface);
  (settings.topoRelief ? topoRelief : topoFlat)->setChecked(true);
  sizesBlock->setChecked(settings.sizesBlock);
  sizesLinkList->setChecked(settings.sizesLinkList);
  topoOpacity->setValue(settings.topoOpacity);

  for (bool field : {false, true}) {
    Layer& l = page(field);
    const LayerSettings& s = layer(field);
    l.surface->setChecked(s.surface);
    l.lines->setChecked(s.lines);
    (s.relief ? l.relief : l.flat)->setChecked(true);
    l.opacity->setValue(s.opacity);
    l.autoRange->setChecked(s.autoRange);
    // The pane's range in use, which is what a manual range usually starts from.
    l.rangeMin->setText(number(field ? context.fieldRangeMin : context.epsRangeMin));
    l.rangeMax->setText(number(field ? context.fieldRangeMax : context.epsRangeMax));
    l.zScale->setChecked(s.zScale);
    l.smooth->setChecked(s.smooth);
    // A scale kind missing from the combo selects the first entry.
    l.scale->setCurrentIndex(qMax(0, l.scale->findData((int)s.scale)));
  }
  modulus->setChecked(settings.modulus);
  rangePerFrame->setChecked(settings.rangePerFrame);
  heightScale->setValue(settings.heightScale);
  // Out-of-range types are clamped to 0–3 before the radio is looked up.
  if (QAbstractButton* b = epsType->button(qBound(0, settings.epsType, 3))) b->setChecked(true);
  refreshSwatches();
}

// Copies every widget back into the settings copy; it is safe to call repeatedly.
void ParametersDialog::store() {
  const double f = context.lengthFactor > 0 ? context.lengthFactor : 1;
  settings.autoX = axisX.autoSize->isChecked();
  settings.autoY = axisY.autoSize->isChecked();
  // Text that fails to parse counts as 0 in file units, so the stored limit becomes −origin. Axis
  // limits are not swapped when min exceeds max.
  settings.xMin = getNum(axisX.min, 0) * f - context.Xmin;
  settings.xMax = getNum(axisX.max, 0) * f - context.Xmin;
  settings.yMin = getNum(axisY.min, 0) * f - context.Ymin;
  settings.yMax = getNum(axisY.max, 0) * f - context.Ymin;
  settings.rotX = axisX.rotation->value();
  settings.rotY = axisY.rotation->value();
  settings.rotZ = rotZ->value();
  settings.shiftX = axisX.shift->value();
  settings.shiftY = axisY.shift->value();
  settings.shiftZ = shiftZ->value();
  settings.zoom = zoom->value();
  settings.dimX = axisX.dimension->isChecked();
  settings.dimY = axisY.dimension->isChecked();
  settings.axes = axes->isChecked();
  settings.proportional = proportional->isChecked();

  bool* shown[6] = {&settings.showEps,   &settings.showMetal,    &settings.showMagnetic,
                    &settings.showInput, &settings.showAbsorber, &settings.showPlasma};
  for (int i = 0; i < 6; ++i) *shown[i] = topoShow[(size_t)i]->isChecked();
  settings.topoLines = topoLines->isChecked();
  settings.topoSurface = topoSurface->isChecked();
  settings.topoRelief = topoRelief->isChecked();
  settings.sizesBlock = sizesBlock->isChecked();
  settings.sizesLinkList = sizesLinkList->isChecked();
  settings.topoOpacity = topoOpacity->value();

  for (bool field : {false, true}) {
    Layer& l = page(field);
    LayerSettings& s = layer(field);
    s.surface = l.surface->isChecked();
    s.lines = l.lines->isChecked();
    s.relief = l.relief->isChecked();
    s.opacity = l.opacity->value();
    s.autoRange = l.autoRange->isChecked();
    // Unlike the axis limits, unreadable text here keeps the previous value.
    s.rangeMin = getNum(l.rangeMin, s.rangeMin);
    s.rangeMax = getNum(l.rangeMax, s.rangeMax);
    // Reversed limits are swapped: min 5 with max 2 is stored as 2 and 5.
    if (s.rangeMax < s.rangeMin) std::swap(s.rangeMin, s.rangeMax);
    s.zScale = l.zScale->isChecked();
    s.smooth = l.smooth->isChecked();
    // The combo's item data is stored as the ScaleKind.
    s.scale = (ScaleKind)l.scale->currentData().toInt();
  }
  settings.modulus = modulus->isChecked();
  settings.rangePerFrame = rangePerFrame->isChecked();
  settings.heightScale = heightScale->value();
  // checkedId is −1 when no radio is checked; the old type is then kept.
  if (epsType->checkedId() >= 0) settings.epsType = epsType->checkedId();
  // Saving the tab lets the next dialog open on the same page.
  settings.pageNumber = tabs->currentIndex();
}

// Enables each manual-value field only while its matching auto checkbox is off.
void ParametersDialog::updateEnables() {
  for (Axis* a : {&axisX, &axisY}) {
    a->min->setEnabled(!a->autoSize->isChecked());
    a->max->setEnabled(!a->autoSize->isChecked());
  }
  for (Layer* l : {&epsPage, &fieldPage}) {
    l->rangeMin->setEnabled(!l->autoRange->isChecked());
    l->rangeMax->setEnabled(!l->autoRange->isChecked());
  }
}

// Redraws the six topology swatches, the axis-label sample in the chosen font and colour, and one
// 220-pixel palette strip per layer.
void ParametersDialog::refreshSwatches() {
  for (int i = 0; i < 6; ++i) {
    QPixmap pixmap(26, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(settings.topoColors[(size_t)i]);
    // The 0.5 offsets put the 1-pixel outline on pixel centres, so it is drawn crisply.
    p.drawRoundedRect(QRectF(0.5, 0.5, 25, 15), 4, 4);
    p.end();
    topoSwatches[(size_t)i]->setPixmap(pixmap);
  }
  {
    QPixmap pixmap(90, 26);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(settings.axisFont);
    p.setPen(settings.axisColor);
    p.drawText(QRect(0, 0, 90, 26), Qt::AlignCenter, QStringLiteral("Inp 1  12.5"));
    p.end();
    axisSample->setPixmap(pixmap);
  }
  for (bool field : {false, true}) {
    Layer& l = page(field);
    int kind = l.scale->currentData().toInt();
    // The automatic scale is previewed as "Wave" (1) for the field and as "Glow" (2) for ε.
    if (kind == 0) kind = field ? 1 : 2;
    const bool smooth = l.smooth->isChecked();
    QPixmap pixmap(220, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 220; ++i) {
      // Smooth mode maps pixel i to i/219 (0 to 1). Stepped mode gives 20 bands: i = 110 gives
      // floor(9.54)/19 = 9/19 ≈ 0.474, and i = 219 gives 1.
      const double v = smooth ? i / 219.0 : std::floor(19.0 * i / 219.0) / 19.0;
      // Each pixel column is filled with the layer's own colour table through scaleColor, so
      // custom colours appear at once.
      p.fillRect(QRectF(i, 0, 1, 18), scaleColor((ScaleKind)kind, v, layer(field).colors));
    }
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 219, 17));
    p.end();
    l.strip->setPixmap(pixmap);
  }
}

}  // namespace halvix
