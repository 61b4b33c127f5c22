// One QApplication for the kernel-window tests, created on first use, with the settings folder
// that the test main has set.
#pragma once

#include <QApplication>

inline QApplication& kwApp() {
  static int argc = 1;
  static char name[] = "lamvex_x";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
