// Pictures of windows for looking at them: taken only when QOR_SHOT_DIR names a folder, in the
// suite's dark look.
#pragma once

#include <QString>
#include <QWidget>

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
