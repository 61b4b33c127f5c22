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
    QPointer<QDialog> d(dialog);
    d->setResult(QDialog::Rejected);
    d->show();
    QCoreApplication::processEvents();
    answerer(d);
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
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

bool choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QString& acceptText, const QString& rejectText, bool rejectIsDefault)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(rejectText, QMessageBox::RejectRole);
    if (rejectIsDefault)
        box.setDefaultButton(no);
    runModal(&box);
    return box.clickedButton() == yes;
}

void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    runModal(&box);
}

QString openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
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
