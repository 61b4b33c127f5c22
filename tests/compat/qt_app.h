// One QApplication for the window-layer tests that need widgets, fonts or an event loop.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

inline QApplication* qorTestApp() {
  if (!qApp) {
    // These tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_compat";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
  return static_cast<QApplication*>(QCoreApplication::instance());
}

// Runs the event loop until the condition holds or the time is up.
template <class Cond>
bool qorWaitUntil(Cond cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
