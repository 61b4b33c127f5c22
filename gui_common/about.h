// The suite's About window: a dark panel with the program's icon, name, description,
// version and platform chips, the author block, the web-site and manual links.
#pragma once

#include "dialog_decorator.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qorabout {

struct AboutInfo {
  QString title;
  QString description;
  QStringList lines;  // extra lines, shown in the monospace font
};

// Builds the About dialog and runs it modally.
void show(QWidget* parent, const QString& title, const QString& version, const QString& description);
// Turns a dialog named "IDD_ABOUTBOX" into the About window, once; anything else is left alone.
void decorate(QWidget* widget);
// Installs decorate() as the process-wide dialog decorator.
void install();
// Absolute path of the user manual on disk; empty when none is found.
QString manualPath();
// The About information as one rich-text paragraph.
QString aboutText(const QString& version, const QString& description);

// What the window shows for the running program and the caller's texts.
AboutInfo resolveInfo(const QString& title, const QString& version, const QString& description);
// The name of the platform the program runs on, as the platform chip shows it.
QString platformName();

}  // namespace qorabout
