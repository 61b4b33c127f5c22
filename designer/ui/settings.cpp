/*
 * Reads and writes the designer's view and behaviour settings in an INI file, keeps them in an
 * in-memory cache, maps a number in 0..1 to a colour for each of three palettes, and builds the
 * settings dialog. The first values() call loads the file into the cache, setValues replaces the
 * cache and writes every key, and reload drops the cache. The dialog pulls the cached values into
 * its widgets. Each widget change pushes the whole set back, writes it, redraws the palette strip
 * and emits settingsChanged. A syncing flag stops pull's own widget updates from pushing.
 */
#include "settings.h"

#include "dtheme.h"
#include "project.h"
#include "qori18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace settings {
namespace {

// The cache is meaningful only while g_loaded is true: values() fills it on first use, setValues
// overwrites it, and reload clears the flag so the next read goes back to the file.
Values g_values;
bool g_loaded = false;

// One colour stop: a position in 0..1 and 8-bit channels. Each table must be sorted by position
// and run from 0 to 1, because interpolate takes the first stop at or past x.
struct Stop {
    double pos;
    int r, g, b;
};
const Stop kViridis[5] = {{0.00, 0x44, 0x01, 0x54}, {0.25, 0x3b, 0x51, 0x8b}, {0.50, 0x21, 0x91, 0x8c},
                          {0.75, 0x5e, 0xc9, 0x62}, {1.00, 0xfd, 0xe7, 0x25}};
const Stop kHeat[5] = {{0.00, 0x0a, 0x0e, 0x16}, {0.30, 0x8b, 0x1a, 0x1a}, {0.60, 0xe8, 0x6a, 0x17},
                       {0.85, 0xf5, 0xd0, 0x42}, {1.00, 0xff, 0xff, 0xf0}};

// Clamps x, picks the first stop k from 1 on whose position is at least x (the last stop if none
// is), and blends stops k-1 and k linearly. Example with kViridis at x = 0.125: k = 1 and t = 0.5,
// so red = 0x44 + (0x3b - 0x44) * 0.5 = 63.5, which rounds to 64. At x = 0, k = 1 and t = 0, which
// gives the first stop exactly.
QColor interpolate(const Stop (&stops)[5], double x)
{
    x = std::clamp(x, 0.0, 1.0);
    int k = 4;
    for (int i = 1; i < 5; ++i)
        if (stops[i].pos >= x) {
            k = i;
            break;
        }
    const Stop& a = stops[k - 1];
    const Stop& b = stops[k];
    // Guards against dividing by zero if two adjacent stops share a position.
    const double t = b.pos == a.pos ? 0 : (x - a.pos) / (b.pos - a.pos);
    // Adding 0.5 before truncating rounds to the nearest integer. Both ends are in 0..255, so the
    // result stays in that range.
    auto ch = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
    return QColor(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255);
}

// Each key falls back to the same default that Values declares, so a missing file or missing key
// gives the default settings.
Values load()
{
    QSettings s(iniPath(), QSettings::IniFormat);
    Values v;
    s.beginGroup(QStringLiteral("view"));
    v.epsColorBar = s.value(QStringLiteral("epsColorBar"), true).toBool();
    v.epsTooltip = s.value(QStringLiteral("epsTooltip"), true).toBool();
    v.epsGradient = s.value(QStringLiteral("epsGradient"), true).toBool();
    // The stored index is clamped to 0..2, so a hand-edited number outside that range still maps
    // to an existing palette.
    v.palette = Palette(std::clamp(s.value(QStringLiteral("palette"), 0).toInt(), 0, 2));
    v.grid = s.value(QStringLiteral("grid"), true).toBool();
    v.snap = s.value(QStringLiteral("snap"), true).toBool();
    v.dimensions = s.value(QStringLiteral("dimensions"), true).toBool();
    s.endGroup();
    // This key sits in the "behaviour" group through a slash path instead of beginGroup, which
    // addresses the same key.
    v.confirmOverwrite = s.value(QStringLiteral("behaviour/confirmOverwrite"), true).toBool();
    return v;
}

}  // namespace

// The suite's one settings folder rule ($APPDATA, else the user's configuration folder).
QString iniPath() { return qori18n::settingsFolder() + QStringLiteral("/QUZ Designer.ini"); }

// Must run before any default-constructed QSettings is created, because the organization name,
// application name, default format and path set here decide where such an object reads and writes.
void installStorage()
{
    QCoreApplication::setOrganizationName(QStringLiteral("QOR_Suite_Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("QUZ Designer"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The default settings object then addresses <folder>/QOR_Suite_Qt/QUZ Designer.ini.
    const QString folder = qori18n::settingsFolder();
    // Cuts the last component off the settings folder, so the INI path is set to that folder's
    // parent.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.left(folder.lastIndexOf(QLatin1Char('/'))));
    // Older versions kept their settings in the Windows registry; there is none to copy here.
}

// Loads lazily on the first call. The returned reference stays valid, but its contents change
// whenever setValues or a reload followed by a read replaces the cache.
const Values& values()
{
    if (!g_loaded) {
        g_values = load();
        g_loaded = true;
    }
    return g_values;
}

// The cache is updated before the file is written, so values() returns v at once. All keys are
// written on every call, even when nothing changed.
void setValues(const Values& v)
{
    g_values = v;
    g_loaded = true;
    QSettings s(iniPath(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("view"));
    s.setValue(QStringLiteral("epsColorBar"), v.epsColorBar);
    s.setValue(QStringLiteral("epsTooltip"), v.epsTooltip);
    s.setValue(QStringLiteral("epsGradient"), v.epsGradient);
    s.setValue(QStringLiteral("palette"), int(v.palette));
    s.setValue(QStringLiteral("grid"), v.grid);
    s.setValue(QStringLiteral("snap"), v.snap);
    s.setValue(QStringLiteral("dimensions"), v.dimensions);
    s.endGroup();
    s.setValue(QStringLiteral("behaviour/confirmOverwrite"), v.confirmOverwrite);
}

void reload() { g_loaded = false; }

// Viridis and Heat clamp x inside interpolate. Gray maps values outside 0..1 to its end colours
// and otherwise blends from (24, 29, 38) to (240, 244, 250). Example: x = 0.5 gives (132, 137,
// 144).
QColor paletteColor(Palette palette, double x)
{
    switch (palette) {
    case Viridis:
        return interpolate(kViridis, x);
    case Heat:
        return interpolate(kHeat, x);
    case Gray:
        if (x < 0)
            return QColor(0x18, 0x1d, 0x26);
        if (x > 1)
            return QColor(0xf0, 0xf4, 0xfa);
        return QColor(int(216 * x + 24 + 0.5), int(215 * x + 29 + 0.5), int(212 * x + 38 + 0.5));
    }
    // Reached only for a value outside the enum, which gets black.
    return QColor(0, 0, 0);
}

// Gives the display name of each palette in the interface language; a value outside the enum gets
// an empty string.
QString paletteName(Palette palette)
{
    switch (palette) {
    case Viridis:
        return quz::tr("Viridis (равномерная)", "Viridis (uniform)");
    case Heat:
        return quz::tr("Тепловая", "Heat");
    case Gray:
        return quz::tr("Серая", "Gray");
    }
    return QString();
}

}  // namespace settings

// Builds three groups and a button row, then connects every check box and the combo to push. It
// calls pull last, and pull raises syncing so that filling the widgets does not write the file
// back.
SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(quz::tr("Настройки", "Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);

    auto* epsBox = new QGroupBox(quz::tr("Неоднородная eps", "Inhomogeneous eps"), this);
    auto* epsLayout = new QVBoxLayout(epsBox);
    epsGradientCheck = new QCheckBox(quz::tr("Заливать градиентом по формуле", "Fill with a gradient by formula"), epsBox);
    epsGradientCheck->setToolTip(
        quz::tr("Снятая галочка возвращает ровную заливку одним цветом — как у обычной диэлектрической фигуры. "
           "Считаться будет ровно то же самое: это настройка картинки, а не задания.",
           "Unchecked, the shape is filled with one flat color, like an ordinary dielectric shape. The "
           "computation is exactly the same: this is a display setting, not a task setting."));
    epsColorBarCheck = new QCheckBox(quz::tr("Показывать цветовую шкалу значений", "Show the value color scale"), epsBox);
    epsColorBarCheck->setToolTip(
        quz::tr("Полоса у правого края холста: внизу минимальная eps в области, вверху максимальная. Появляется "
           "только когда на сцене есть фигура с формулой.",
           "A bar at the right edge of the canvas: minimum eps in the domain at the bottom, maximum at the top. "
           "Appears only when the scene has a shape with a formula."));
    epsTooltipCheck = new QCheckBox(quz::tr("Показывать eps под курсором", "Show eps under the cursor"), epsBox);
    epsLayout->addWidget(epsGradientCheck);
    epsLayout->addWidget(epsColorBarCheck);
    epsLayout->addWidget(epsTooltipCheck);
    auto* paletteLayout = new QVBoxLayout;
    paletteLayout->setSpacing(6);
    paletteLayout->addWidget(new QLabel(quz::tr("Палитра", "Palette"), epsBox));
    paletteCombo = new QComboBox(epsBox);
    // The loop bound matches the three Palette values, so each combo index equals the enum value
    // that push and updatePreview clamp to.
    for (int p = 0; p < 3; ++p)
        paletteCombo->addItem(settings::paletteName(settings::Palette(p)));
    paletteLayout->addWidget(paletteCombo);
    previewLabel = new QLabel(epsBox);
    previewLabel->setFixedHeight(18);
    previewLabel->setScaledContents(true);
    paletteLayout->addWidget(previewLabel);
    epsLayout->addLayout(paletteLayout);
    layout->addWidget(epsBox);

    auto* canvasBox = new QGroupBox(quz::tr("Холст", "Canvas"), this);
    auto* canvasLayout = new QVBoxLayout(canvasBox);
    gridCheck = new QCheckBox(quz::tr("Сетка", "Grid"), canvasBox);
    snapCheck = new QCheckBox(quz::tr("Привязка к сетке и объектам", "Snap to grid and objects"), canvasBox);
    dimensionsCheck = new QCheckBox(quz::tr("Размеры выделенной фигуры", "Dimensions of the selected shape"), canvasBox);
    canvasLayout->addWidget(gridCheck);
    canvasLayout->addWidget(snapCheck);
    canvasLayout->addWidget(dimensionsCheck);
    layout->addWidget(canvasBox);

    auto* behaviourBox = new QGroupBox(quz::tr("Поведение", "Behavior"), this);
    auto* behaviourLayout = new QVBoxLayout(behaviourBox);
    confirmOverwriteCheck = new QCheckBox(quz::tr("Предупреждать перед записью поверх существующего файла",
                                             "Warn before overwriting an existing file"),
                                          behaviourBox);
    behaviourLayout->addWidget(confirmOverwriteCheck);
    layout->addWidget(behaviourBox);

    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    // The reset button is connected by hand, so only Close goes through accepted; Close does
    // nothing but accept, because every change is already written.
    QPushButton* defaults = buttons->addButton(quz::tr("Вернуть по умолчанию", "Restore defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("restoreDefaults"));
    buttons->addButton(quz::tr("Закрыть", "Close"), QDialogButtonBox::AcceptRole);
    connect(defaults, &QPushButton::clicked, this, &SettingsDialog::restoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Every toggle writes the whole Values set to the file immediately; there is no separate apply
    // step.
    for (QCheckBox* c : {epsGradientCheck, epsColorBarCheck, epsTooltipCheck, gridCheck, snapCheck, dimensionsCheck,
                         confirmOverwriteCheck})
        connect(c, &QCheckBox::toggled, this, [this] { push(); });
    connect(paletteCombo, &QComboBox::currentIndexChanged, this, [this] { push(); });

    pull();
    dtheme::fitToScreen(this);
}

// Fills the widgets with syncing raised, then redraws the preview itself, because the push that
// would have redrawn it returned early.
void SettingsDialog::pull()
{
    syncing = true;
    const settings::Values& v = settings::values();
    epsGradientCheck->setChecked(v.epsGradient);
    epsColorBarCheck->setChecked(v.epsColorBar);
    epsTooltipCheck->setChecked(v.epsTooltip);
    paletteCombo->setCurrentIndex(int(v.palette));
    gridCheck->setChecked(v.grid);
    snapCheck->setChecked(v.snap);
    dimensionsCheck->setChecked(v.dimensions);
    confirmOverwriteCheck->setChecked(v.confirmOverwrite);
    syncing = false;
    updatePreview();
}

// Rebuilds Values from the widgets alone. A field of Values that is not read here is reset to its
// default on every push.
void SettingsDialog::push()
{
    if (syncing)
        return;
    settings::Values v;
    v.epsGradient = epsGradientCheck->isChecked();
    v.epsColorBar = epsColorBarCheck->isChecked();
    v.epsTooltip = epsTooltipCheck->isChecked();
    // currentIndex is -1 when the combo has no current item; the clamp turns that into Viridis.
    v.palette = settings::Palette(std::clamp(paletteCombo->currentIndex(), 0, 2));
    v.grid = gridCheck->isChecked();
    v.snap = snapCheck->isChecked();
    v.dimensions = dimensionsCheck->isChecked();
    v.confirmOverwrite = confirmOverwriteCheck->isChecked();
    settings::setValues(v);
    updatePreview();
    emit settingsChanged();
}

// Writes the defaults, then pull shows them. Because pull suppresses push, settingsChanged is
// emitted only once, here.
void SettingsDialog::restoreDefaults()
{
    settings::setValues(settings::Values());
    pull();
    emit settingsChanged();
}

// Draws a 256 by 1 strip in which pixel i samples i / 255, so the first and last pixels hit
// exactly 0 and 1. The label stretches the strip to its width.
void SettingsDialog::updatePreview()
{
    QImage strip(256, 1, QImage::Format_RGB32);
    const auto palette = settings::Palette(std::clamp(paletteCombo->currentIndex(), 0, 2));
    for (int i = 0; i < 256; ++i)
        strip.setPixelColor(i, 0, settings::paletteColor(palette, i / 255.0));
    previewLabel->setPixmap(QPixmap::fromImage(strip));
}
