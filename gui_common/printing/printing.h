// Printing of a scroll view: print dialog, print preview, page setup and PDF export. The view
// draws once, through OnDraw, in MM_HIMETRIC, so that it comes out at its true size on paper.
#pragma once

#include <QString>

#include "wnd.h"

class QDialog;
class QPrinter;
class QWidget;

namespace qorprint {
BOOL printView(QWidget* parent, CScrollView* view, const QString& documentName);
BOOL previewView(QWidget* parent, CScrollView* view, const QString& documentName);
BOOL pageSetup(QWidget* parent);
BOOL printViewToPdf(CScrollView* view, const QString& fileName);

// The printer that keeps the user's settings between print, preview and page setup.
QPrinter* sharedPrinter();
// Draws the view as one page on the printer.
void drawPage(QPrinter* printer, CScrollView* view);

// Runs the modal dialogs of this module and returns their result. Tests install a runner that
// answers without waiting for a user; null restores QDialog::exec.
typedef int (*DialogRunner)(QDialog* dialog);
void setDialogRunner(DialogRunner runner);
}  // namespace qorprint
