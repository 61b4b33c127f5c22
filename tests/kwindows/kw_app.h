// Shared set-up of the kernel-window tests: one QApplication named after the kernel, and a
// script of answers for the modal dialogs, taken in order.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "dialog.h"
#include "win_app.h"

inline QApplication& kwApp() {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "lamvex_x";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    CWinApp::SetAppName("Lamvex_X");
  }
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Each modal dialog takes the next answer; a dialog without one is rejected by the layer. The
// number of dialogs met is counted.
class DialogScript {
 public:
  DialogScript() {
    qorSetDialogAnswerer([this](QDialog* d) {
      ++shown;
      if (answers.empty()) return;
      auto answer = answers.front();
      answers.pop_front();
      answer(d);
    });
  }
  ~DialogScript() { qorSetDialogAnswerer(QorDialogAnswerer()); }
  DialogScript& then(std::function<void(QDialog*)> answer) {
    answers.push_back(std::move(answer));
    return *this;
  }

  std::deque<std::function<void(QDialog*)>> answers;
  int shown = 0;
};

// The answer that picks a file in a file dialog of the layer and confirms it.
inline std::function<void(QDialog*)> ChooseFile(const QString& path) {
  return [path](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    files->selectFile(path);
    static_cast<QDialog*>(files)->accept();
  };
}
