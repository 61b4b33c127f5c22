// Pictures of windows for looking at them: taken only when QOR_SHOT_DIR names a folder, in the
// suite's dark look.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "dialog.h"
#include "theme.h"

inline bool qorShooting() { return !qEnvironmentVariableIsEmpty("QOR_SHOT_DIR"); }

inline void qorShotTheme(const char* program) {
  static bool applied = false;
  if (!qorShooting() || applied) return;
  applied = true;
  theme::setProgram(QString::fromLatin1(program));
  theme::apply();
}

inline void qorShot(QWidget* w, const char* name) {
  if (!qorShooting() || !w) return;
  w->grab().save(qEnvironmentVariable("QOR_SHOT_DIR") + QLatin1Char('/') + QString::fromLatin1(name) +
                 QStringLiteral(".png"));
}

// An answer to a running dialog: its picture as <prefix><form name><suffix>, a check that it fits
// a laptop screen (1366 x 768), then Cancel.
inline std::function<void(QDialog*)> qorShotAndCancel(const std::string& prefix, const std::string& suffix) {
  return [prefix, suffix](QDialog* d) {
    QApplication::processEvents();
    qorShot(d, (prefix + d->objectName().toStdString() + suffix).c_str());
    EXPECT_LE(d->frameGeometry().width(), 1366);
    EXPECT_LE(d->frameGeometry().height(), 768);
    qobject_cast<QAbstractButton*>(findControl(d, IDCANCEL))->click();
  };
}
