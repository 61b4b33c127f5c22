// The designer's own view and behaviour settings in "QUZ Designer.ini" of the suite's settings
// folder (groups "view" and "behaviour"), the permittivity palettes, and the settings dialog.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;

namespace settings {

enum Palette : int { Viridis = 0, Heat = 1, Gray = 2 };

struct Values {
    bool epsColorBar = true;
    bool epsTooltip = true;
    bool epsGradient = true;
    Palette palette = Viridis;
    bool grid = true;
    bool snap = true;
    bool dimensions = true;
    bool confirmOverwrite = true;
};

// Once at start-up, before any window: names, INI as the default format, its folder.
void installStorage();
QString iniPath();
// The cached values; the first call reads the file.
const Values& values();
// Replaces the cache and writes all eight keys.
void setValues(const Values& v);
// Forgets the cache so that the next values() reads the file again (tests).
void reload();
QColor paletteColor(Palette palette, double x);
QString paletteName(Palette palette);

}  // namespace settings

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

signals:
    void settingsChanged();

private:
    void pull();
    void push();
    void restoreDefaults();
    void updatePreview();

    bool syncing = false;
    QCheckBox* epsGradientCheck = nullptr;
    QCheckBox* epsColorBarCheck = nullptr;
    QCheckBox* epsTooltipCheck = nullptr;
    QComboBox* paletteCombo = nullptr;
    QLabel* previewLabel = nullptr;
    QCheckBox* gridCheck = nullptr;
    QCheckBox* snapCheck = nullptr;
    QCheckBox* dimensionsCheck = nullptr;
    QCheckBox* confirmOverwriteCheck = nullptr;
};
