// Answers every dialog a viewer's window opens during a test and keeps what it showed: a message
// box is read and closed, a file dialog's title is kept and the dialog gets the file to choose
// (or is cancelled when there is none). No dialog is left waiting for a user.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "dialog.h"

struct ViewerDialogLog {
  QStringList messages;    // texts of the message boxes, in order
  QStringList fileTitles;  // titles of the file dialogs, in order
  QString choose;          // the file a file dialog answers with; empty: cancel
  QString shot;            // with QOR_SHOT_DIR set: each dialog is saved as <shot>_<n>.png

  ViewerDialogLog() {
    qorSetDialogAnswerer([this](QDialog* d) {
      if (!shot.isEmpty() && !qEnvironmentVariableIsEmpty("QOR_SHOT_DIR")) {
        QApplication::processEvents();
        d->grab().save(qEnvironmentVariable("QOR_SHOT_DIR") + QLatin1Char('/') + shot + QLatin1Char('_') +
                       QString::number(++shots) + QStringLiteral(".png"));
      }
      if (auto* box = qobject_cast<QMessageBox*>(d)) {
        messages << box->text();
        box->done(QMessageBox::Ok);
      } else if (auto* files = qobject_cast<QFileDialog*>(d)) {
        fileTitles << files->windowTitle();
        if (choose.isEmpty()) {
          d->reject();
        } else {
          files->selectFile(choose);
          d->accept();
        }
      } else {
        d->reject();
      }
    });
  }
  ~ViewerDialogLog() { qorSetDialogAnswerer(nullptr); }
  int shots = 0;
};

// The names of the files in a folder, sorted.
inline QStringList filesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  return names;
}
