// The designer's prompt points: every message box, file dialog and modal dialog of the designer
// runs through here, so that tests answer them with a scripted answerer and none ever waits.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace prompt {

// Receives each modal dialog once it is shown; it may fill fields and click buttons. A dialog the
// answerer leaves open is rejected. An empty answerer restores real user input.
using Answerer = std::function<void(QDialog*)>;
void setAnswerer(Answerer answerer);

enum class FileKind { Open, Directory, Save };
// Answers file and folder dialogs (title, start folder, filter) with a path; empty: cancelled.
using FileAnswerer = std::function<QString(FileKind kind, const QString& title, const QString& dir,
                                           const QString& filter)>;
void setFileAnswerer(FileAnswerer answerer);

// Runs a dialog modally; the dialog's result code.
int runModal(QDialog* dialog);

// A box with standard buttons; the button that closed it (Escape or closing gives NoButton,
// unless the box maps Escape onto a button of its own).
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// A box with buttons of its own text and role: the index of the clicked one, -1 when the box was
// closed without a click. defaultIndex < 0: no default button.
int pick(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int defaultIndex);
// A box with two buttons of its own text: true only when the accepting one was clicked.
bool choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QString& acceptText, const QString& rejectText, bool rejectIsDefault);
// A box with one OK button.
void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

QString openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter);
QString directory(QWidget* parent, const QString& title, const QString& dir);
// The file to write; dir may name a proposed file.
QString saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter);

}  // namespace prompt
