/*
 * Prints, previews and exports a scroll view through Qt's printing classes, with the view drawing
 * one page through its OnDraw. Print, preview and page setup share one printer, so their settings
 * carry over between them, while PDF export uses its own printer. Each dialog runs through a
 * replaceable runner.
 */
#include "printing.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace {
int execDialog(QDialog* dialog) { return dialog->exec(); }

qorprint::DialogRunner g_runner = execDialog;
}  // namespace

void qorprint::setDialogRunner(DialogRunner runner) { g_runner = runner ? runner : execDialog; }

QPrinter* qorprint::sharedPrinter() {
  // Created on first use and kept until the program ends.
  static std::unique_ptr<QPrinter> printer(new QPrinter(QPrinter::HighResolution));
  return printer.get();
}

void qorprint::drawPage(QPrinter* printer, CScrollView* view) {
  if (!view) return;
  QPainter painter(printer);
  {
    // The CDC lives in its own scope, so it is destroyed before the painter ends the page.
    CDC dc;
    dc.Attach(&painter, printer);
    dc.SetMapMode(MM_HIMETRIC);
    dc.SetViewportOrg(0, 0);
    view->OnDraw(&dc);
  }
  painter.end();
}

namespace {
QPrinter* namedPrinter(const QString& documentName) {
  QPrinter* printer = qorprint::sharedPrinter();
  printer->setDocName(documentName);
  return printer;
}
}  // namespace

BOOL qorprint::printView(QWidget* parent, CScrollView* view, const QString& documentName) {
  if (!view) return FALSE;
  QPrinter* printer = namedPrinter(documentName);
  QPrintDialog dialog(printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print"));
  // A cancelled dialog prints nothing and returns FALSE.
  if (g_runner(&dialog) != QDialog::Accepted) return FALSE;
  drawPage(printer, view);
  return TRUE;
}

BOOL qorprint::previewView(QWidget* parent, CScrollView* view, const QString& documentName) {
  if (!view) return FALSE;
  QPrintPreviewDialog dialog(namedPrinter(documentName), parent);
  dialog.setWindowTitle(QStringLiteral("Print Preview"));
  // Each refresh of the preview emits paintRequested, and the page is drawn on the printer that
  // the signal passes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [view](QPrinter* target) { drawPage(target, view); });
  // Returns TRUE whatever the dialog's result.
  g_runner(&dialog);
  return TRUE;
}

BOOL qorprint::pageSetup(QWidget* parent) {
  QPageSetupDialog dialog(sharedPrinter(), parent);
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  return g_runner(&dialog) == QDialog::Accepted ? TRUE : FALSE;
}

BOOL qorprint::printViewToPdf(CScrollView* view, const QString& fileName) {
  if (!view || fileName.isEmpty()) return FALSE;
  // A separate printer, so export leaves the shared settings untouched.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(fileName);
  drawPage(&printer, view);
  return TRUE;
}
