/*
 * Routes the designer's message boxes and file dialogs through one place. With no answerer
 * installed, runModal calls exec and the file helpers open a QFileDialog. With an answerer
 * installed, each dialog is shown and handed to the answerer instead of blocking. ask, pick,
 * choose and tell each build a QMessageBox on the stack and pass it through runModal, so they all
 * follow the same answerer. The file helpers consult a separate file answerer, and both answerers
 * live in file-local globals set by the two setters.
 */
#include "prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

namespace prompt {
namespace {

Answerer g_answerer;
FileAnswerer g_fileAnswerer;

}  // namespace

void setAnswerer(Answerer answerer) { g_answerer = std::move(answerer); }
void setFileAnswerer(FileAnswerer answerer) { g_fileAnswerer = std::move(answerer); }

int runModal(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (!g_answerer)
        return dialog->exec();
    // The answerer may open further prompts from inside: take a copy of it.
    const Answerer answerer = g_answerer;
    // If the answerer deletes the dialog, the QPointer turns null, so the checks below never touch
    // a destroyed object.
    QPointer<QDialog> d(dialog);
    // Presetting Rejected means that a dialog the answerer closes without setting a result code
    // reports rejection.
    d->setResult(QDialog::Rejected);
    d->show();
    // Delivers the pending show and layout events before the answerer starts filling fields or
    // clicking buttons.
    QCoreApplication::processEvents();
    answerer(d);
    // A dialog that is still visible was left open by the answerer, so it is rejected here.
    if (d && d->isVisible())
        d->reject();
    return d ? d->result() : QDialog::Rejected;
}

QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    runModal(&box);
    QAbstractButton* clicked = box.clickedButton();
    // clickedButton is null when the box closed without a click, which maps to NoButton.
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

int pick(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int defaultIndex)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton*> added;
    for (const auto& b : buttons)
        added << box.addButton(b.first, b.second);
    // An index that is negative or past the last button sets no default button.
    if (defaultIndex >= 0 && defaultIndex < added.size())
        box.setDefaultButton(added[defaultIndex]);
    runModal(&box);
    // indexOf yields -1 when no button was clicked or the clicked one is not among the added
    // buttons.
    return added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
}

bool choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QString& acceptText, const QString& rejectText, bool rejectIsDefault)
{
    // The accept button is index 0, so only a click on it returns true. With rejectIsDefault true
    // the default index is 1, the reject button; otherwise it is -1 and no default is set.
    return pick(parent, icon, title, text, {{acceptText, QMessageBox::AcceptRole}, {rejectText, QMessageBox::RejectRole}},
                rejectIsDefault ? 1 : -1) == 0;
}

void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    runModal(&box);
}

QString openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    // An installed file answerer replaces the real dialog, and its returned path is passed on
    // unchanged.
    if (g_fileAnswerer)
        return g_fileAnswerer(FileKind::Open, title, dir, filter);
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString directory(QWidget* parent, const QString& title, const QString& dir)
{
    if (g_fileAnswerer)
        return g_fileAnswerer(FileKind::Directory, title, dir, QString());
    return QFileDialog::getExistingDirectory(parent, title, dir, QFileDialog::ShowDirsOnly);
}

QString saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    if (g_fileAnswerer)
        return g_fileAnswerer(FileKind::Save, title, dir, filter);
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

}  // namespace prompt
