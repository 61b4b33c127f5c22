/*
 * Checks the printing module with an offscreen Qt application: a scroll view draws a red line of
 * 10000 logical units, and the PDF files the module writes are read back, their content streams
 * inflated, and the line's length in millimetres and the page count measured. The dialog tests
 * install a runner that records each dialog's title and returns a scripted result, so no dialog
 * waits for a user. The shared printer is set to PDF and portrait before each scripted test,
 * because a page setup changes it for every print that follows.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

#include <functional>

#include "printing.h"
#include "test_folders.h"

namespace {
// Creates the one QApplication on first use, choosing the offscreen platform unless the
// environment already names one; argc and argv are static because QApplication needs them valid
// for its whole life.
QApplication* app() {
  if (!qApp) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_printing";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return qApp;
}

// Draws a red line of 100 mm and notes what the device context made of it.
class LineView : public CScrollView {
 public:
  // Each draw counts itself and records the device length of 10000 logical units, the DPI and
  // whether the page is wider than tall, which the tests turn into millimetres and orientation.
  void OnDraw(CDC* dc) override {
    ++draws;
    CPen pen(PS_SOLID, 50, RGB(255, 0, 0));
    dc->SelectObject(&pen);
    dc->MoveTo(0, 0);
    dc->LineTo(10000, 0);
    // Taking the difference of two device x values cancels any origin offset.
    deviceLength = dc->deviceX(10000) - dc->deviceX(0);
    dpi = dc->QorGetDeviceCaps(LOGPIXELSX);
    landscape = dc->QorGetDeviceCaps(HORZRES) > dc->QorGetDeviceCaps(VERTRES);
  }
  int draws = 0, deviceLength = 0, dpi = 0;
  bool landscape = false;
};

// The decompressed content streams of a PDF file written by Qt.
QByteArray pdfContent(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray pdf = f.readAll();
  QByteArray content;
  // Every "stream\n" is scanned; a match that is the tail of "endstream\n" is skipped, and the
  // bytes up to the next "endstream" are inflated.
  for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
    if (at >= 3 && pdf.mid(at - 3, 3) == "end") continue;
    const qsizetype begin = at + 7, end = pdf.indexOf("endstream", begin);
    // A stream with no end stops the scan and returns what was inflated so far.
    if (end < 0) break;
    QByteArray packed = pdf.mid(begin, end - begin);
    const quint32 room = 1u << 24;  // size hint for qUncompress
    // qUncompress expects a 4-byte big-endian size before the zlib data; prepending the low byte
    // first leaves the high byte in front, giving 16 MB of room.
    packed.prepend(char(room & 0xff)).prepend(char((room >> 8) & 0xff)).prepend(char((room >> 16) & 0xff)).prepend(char(room >> 24));
    // A stream that fails to inflate adds nothing, as qUncompress returns an empty array then.
    content += qUncompress(packed);
  }
  return content;
}

// Length in millimetres of the first stroked line (x1 y1 m x2 y2 l) under the page's "cm" scale.
double firstLineMillimetres(const QByteArray& content) {
  const QString text = QString::fromLatin1(content);
  // The first "a 0 0 d e f cm" matrix gives the x scale, which multiplies the x distance of the
  // first move-line pair to get points; 72 points are 25.4 mm, so about 283.5 points make 100 mm.
  const auto cm = QRegularExpression(R"(([-\d.]+) 0 0 ([-\d.]+) [-\d.]+ [-\d.]+ cm)").match(text);
  const auto line = QRegularExpression(R"(([-\d.]+) ([-\d.]+) m\s+([-\d.]+) ([-\d.]+) l)").match(text);
  // -1 when either pattern is missing, so no check near 100 can pass by accident.
  if (!cm.hasMatch() || !line.hasMatch()) return -1;
  const double points = (line.captured(3).toDouble() - line.captured(1).toDouble()) * cm.captured(1).toDouble();
  return points / 72.0 * 25.4;
}

int pageCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = f.readAll();
  // "/Type /Page" also matches "/Type /Pages", so the page-tree nodes are subtracted to count
  // pages only; -1 when the file cannot be opened.
  return (int)(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
}

// Scripted answers to the module's dialogs.
std::function<int(QDialog*)> g_answer;
QStringList g_titles;
int answer(QDialog* d) {
  g_titles << d->windowTitle();
  return g_answer(d);
}

struct Scripted : ::testing::Test {
  // The shared printer outlives each test, so format and orientation are reset before every test.
  void SetUp() override {
    app();
    g_titles.clear();
    qorprint::setDialogRunner(answer);
    QPrinter* p = qorprint::sharedPrinter();
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageOrientation(QPageLayout::Portrait);
  }
  // Removing the runner keeps later tests from reaching answer with a stale script.
  void TearDown() override { qorprint::setDialogRunner(nullptr); }
  qortest::TempDir dir;
};
}  // namespace

// Printing to PDF opens no dialog: the view draws once, and the line measures 100 mm both in the
// device context and in the written PDF, on one page.
TEST(Printing, PdfExportDrawsAtTrueSizeOnOnePage) {
  app();
  qortest::TempDir dir;
  LineView v;
  const QString pdf = dir.path() + "/line.pdf";
  EXPECT_TRUE(qorprint::printViewToPdf(&v, pdf));
  EXPECT_EQ(v.draws, 1);
  EXPECT_NEAR(v.deviceLength / (double)v.dpi * 25.4, 100.0, 0.1);
  const QByteArray content = pdfContent(pdf);
  EXPECT_NEAR(firstLineMillimetres(content), 100.0, 0.2);
  EXPECT_TRUE(content.contains("1 0.419607847 0.419607847 SCN"));  // red in the dark theme's tone
  EXPECT_EQ(pageCount(pdf), 1);

  // An empty file name or a null view fails before drawing and leaves no file behind.
  EXPECT_FALSE(qorprint::printViewToPdf(&v, QString()));
  EXPECT_FALSE(qorprint::printViewToPdf(nullptr, dir.path() + "/none.pdf"));
  EXPECT_FALSE(QFile::exists(dir.path() + "/none.pdf"));
  EXPECT_EQ(v.draws, 1);
}

TEST_F(Scripted, PrintDialogCancelledOrAccepted) {
  LineView v;
  g_answer = [](QDialog*) { return (int)QDialog::Rejected; };
  // A rejected dialog means no drawing at all.
  EXPECT_FALSE(qorprint::printView(nullptr, &v, "doc"));
  EXPECT_EQ(v.draws, 0);
  EXPECT_FALSE(qorprint::printView(nullptr, nullptr, "doc"));

  const QString pdf = dir.path() + "/printed.pdf";
  qorprint::sharedPrinter()->setOutputFileName(pdf);
  g_answer = [](QDialog*) { return (int)QDialog::Accepted; };
  EXPECT_TRUE(qorprint::printView(nullptr, &v, "My task"));
  EXPECT_EQ(v.draws, 1);
  EXPECT_EQ(qorprint::sharedPrinter()->docName(), "My task");
  EXPECT_NEAR(firstLineMillimetres(pdfContent(pdf)), 100.0, 0.2);
  // Two titles for three calls: the call with a null view opens no dialog.
  EXPECT_EQ(g_titles, (QStringList{"Print", "Print"}));
}

// Landscape set inside the accepted setup answer stays on the shared printer, so the next print
// draws on a page wider than tall; a rejected setup returns false.
TEST_F(Scripted, PageSetupChangesTheNextPrint) {
  LineView v;
  g_answer = [](QDialog*) { return (int)QDialog::Rejected; };
  EXPECT_FALSE(qorprint::pageSetup(nullptr));
  g_answer = [](QDialog*) {
    qorprint::sharedPrinter()->setPageOrientation(QPageLayout::Landscape);  // what the user chose
    return (int)QDialog::Accepted;
  };
  EXPECT_TRUE(qorprint::pageSetup(nullptr));
  qorprint::sharedPrinter()->setOutputFileName(dir.path() + "/landscape.pdf");
  EXPECT_TRUE(qorprint::printView(nullptr, &v, "doc"));
  EXPECT_TRUE(v.landscape);
  EXPECT_EQ(g_titles, (QStringList{"Print Setup", "Print Setup", "Print"}));
}

TEST_F(Scripted, PreviewDrawsForEveryPaintRequest) {
  LineView v;
  int drawsWhileShown = 0;
  // The answer shows the dialog and drives its preview widget: after the first paint, a zoom
  // change and a new update must call OnDraw again.
  g_answer = [&](QDialog* d) {
    d->show();
    QPrintPreviewWidget* preview = d->findChild<QPrintPreviewWidget*>();
    if (preview) {
      preview->updatePreview();
      QCoreApplication::processEvents();
      const int first = v.draws;
      preview->setZoomFactor(2.0);
      preview->updatePreview();
      QCoreApplication::processEvents();
      drawsWhileShown = v.draws - first;
    }
    d->reject();
    return (int)QDialog::Rejected;
  };
  EXPECT_TRUE(qorprint::previewView(nullptr, &v, "doc"));  // whatever the dialog's result
  EXPECT_GE(v.draws, 2);
  EXPECT_GE(drawsWhileShown, 1);
  EXPECT_EQ(g_titles, QStringList{"Print Preview"});
  EXPECT_FALSE(qorprint::previewView(nullptr, nullptr, "doc"));
}
