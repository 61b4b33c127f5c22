// One QApplication for a test executable, created on first use.
#pragma once

#include <QApplication>

inline QApplication& testApp() {
  // Without a display (and without a platform chosen by the caller) the tests run offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // "Common.ini" and the colour picker's file go to the settings folder the test main gave this
  // process ($APPDATA).
  static int argc = 1;
  static char name[] = "qor_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
