// One QApplication for a test executable, created on first use.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

inline QApplication& testApp() {
  // Without a display (and without a platform chosen by the caller) the tests run offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every test process gets its own settings folder: CTest runs the cases of one executable
  // in parallel, and they write "Common.ini" and the colour picker's file.
  static QTemporaryDir settings;
  static const bool settingsSet = qputenv("APPDATA", settings.path().toLocal8Bit());
  (void)settingsSet;
  static int argc = 1;
  static char name[] = "qor_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
