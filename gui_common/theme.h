// The shared dark look of every windowed program: palette, style sheet, fonts, icons,
// translated unwrapped tooltips, screen fitting and the "is a suite program running" test.
// Start-up: theme::setProgram("lamvex_x"); theme::apply(); right after the application object.
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace theme {

// Program identity: the lower-case executable name without extension.
void setProgram(const QString& name);
QString program();
// The two font families of every window; the first call registers the embedded fonts.
QString uiFontFamily();
QString monoFontFamily();

void apply();
QString styleSheet();
QIcon appIcon();
QIcon commandIcon(const QString& id);
QIcon commandIconState(const QString& id, bool on);
void fitToScreen(QWidget* widget);
// True when a process with that executable name runs ("halvix.exe" and "halvix" alike);
// the process list is read at most once a second.
bool programRunning(const QString& exeName);

}  // namespace theme
