// The pattern viewer as a program: pattern curves read on the worker thread and checked against
// arrays whose pattern is known analytically, the angle-range recomputation, the progress dialog,
// the main window with its menus and documents, and pictures of the windows (QOR_RENDER_DIR).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "dialog.h"
#include "graph_dialogs.h"
#include "qori18n.h"
#include "qormarvoview.h"
#include "test_folders.h"
#include "theme.h"
#include "view_host.h"
#include "viewer_dialog_log.h"
#include "win_app.h"
#include "wq_dialogs.h"
#include "wq_main_window.h"

namespace {
const double kPi = 3.141592653589793;

QApplication* app() {
  static int argc = 1;
  static char name[] = "test_qor_wq_app";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    CWinApp::SetAppName("QOR_WQ");
    theme::setProgram(QStringLiteral("qor_wq"));
    theme::apply();
    QorInstallDialogs_qor_wq();
    return made;
  }();
  return a;
}

// Emitters (x mm, y mm, amplitude, phase degrees) at 10 GHz: a wavelength of 29.9792458 mm.
const double kLambdaMm = 299.792458 / 10.0;
std::string emitterFile(const std::vector<std::array<double, 4>>& e) {
  std::ostringstream s;
  s.precision(17);
  s << "Frequence = 10 Ghz;\nN = " << e.size() << ";\n1.\n";
  for (size_t i = 0; i < e.size(); ++i)
    s << i + 1 << "   X = " << e[i][0] << " mm; Y = " << e[i][1] << " mm; Amplitude = " << e[i][2]
      << "; Faza = " << e[i][3] << " degree;\n";
  return s.str();
}

void render(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QOR_RENDER_DIR");
  if (dir.isEmpty()) return;
  w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

class PatternViewer : public ::testing::Test {
 protected:
  struct AppFirst {
    AppFirst() { app(); }
  } appFirst;
  void SetUp() override {
    qorprofile::resetCache();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { qorSetDialogAnswerer(nullptr); }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  std::string write(const char* name, const std::string& text) {
    std::ofstream(path(name)) << text;
    return path(name);
  }
  // A pattern document of the given emitter files in degrees from -180 to 180, read in a
  // hosted view (the worker thread computes, the GUI thread waits).
  void open(const std::string& curves, const char* range = "#nXType 1\n#Xmin -180\n#Xmax 180\n#nAFlagX 0\n",
            const char* name = "p.dop") {
    write(name, std::string("#DADIRUDU\n") + range + curves);
    doc.SetPathName(path(name).c_str());
    view.m_pDocument = &doc;
    widget.resize(900, 640);
    widget.setView(&view);
    widget.initialUpdate();
  }
  // The absolute amplitude of curve n at the sample nearest to the angle (degrees).
  double amplitudeAt(int n, double degrees) {
    const QOR_GR_DOC1& g = doc.m_pGraph[n];
    int best = 0;
    for (int i = 0; i < g.nPoint; ++i)
      if (std::fabs(g.pX[i] - degrees * kPi / 180) < std::fabs(g.pX[best] - degrees * kPi / 180)) best = i;
    return g.pS[best].x * doc.m_pPatterns[n].GetdMax();
  }
  qortest::TempDir dir;
  CQORMARVODoc doc;
  CQORMARVOView view;
  MfcViewWidget widget;
};
}  // namespace

TEST_F(PatternViewer, PatternsOfArraysWithAnalyticAnswers) {
  const double half = kLambdaMm / 2;
  write("one.DAT", emitterFile({{0, 0, 1, 0}}));
  write("inphase.DAT", emitterFile({{-half / 2, 0, 1, 0}, {half / 2, 0, 1, 0}}));
  write("antiphase.DAT", emitterFile({{-half / 2, 0, 1, 0}, {half / 2, 0, 1, 180}}));
  write("wave.DAT", emitterFile({{-half, 0, 1, 0}, {half, 0, 1, 0}}));
  open("one.DAT one 1 0 1 1 1\ninphase.DAT in 1 0 1 1 1\nantiphase.DAT anti 1 0 1 1 1\nwave.DAT wave 1 0 1 1 1\n");
  ASSERT_STREQ(doc.m_sError, "");
  ASSERT_EQ(doc.m_nGraph, 4);
  for (int n = 0; n < 4; ++n) ASSERT_EQ(doc.m_pGraph[n].nPoint, 400) << doc.m_pGraph[n].GraphicsName;
  EXPECT_DOUBLE_EQ(doc.m_dFreq, 1e10);
  EXPECT_EQ(g_lQorWqCalcRunning, 0);
  ASSERT_TRUE(view.m_bDataReady);

  // |E| of unit emitters at every sample: 1 for one; 2|cos(pi/2 cos phi)| in phase and
  // 2|sin(pi/2 cos phi)| in anti-phase half a wavelength apart; 2|cos(pi cos phi)| a wavelength apart.
  const std::function<double(double)> analytic[4] = {
      [](double) { return 1.0; }, [](double c) { return 2 * std::fabs(std::cos(kPi / 2 * c)); },
      [](double c) { return 2 * std::fabs(std::sin(kPi / 2 * c)); }, [](double c) { return 2 * std::fabs(std::cos(kPi * c)); }};
  for (int n = 0; n < 4; ++n) {
    const QOR_GR_DOC1& g = doc.m_pGraph[n];
    for (int i = 0; i < g.nPoint; ++i)
      ASSERT_NEAR(g.pS[i].x * doc.m_pPatterns[n].GetdMax(), analytic[n](std::cos(g.pX[i])), 1e-9) << n << " " << i;
  }
  // Nulls: the wavelength-spaced pair at 60 and 120 degrees (and -60, -120), the anti-phase pair
  // broadside, the in-phase pair end-fire; within the slope times half a grid step.
  for (double deg : {60.0, 120.0, -60.0, -120.0}) EXPECT_LT(amplitudeAt(3, deg), 0.05) << deg;
  EXPECT_LT(amplitudeAt(2, 90), 0.02);
  EXPECT_LT(amplitudeAt(1, 0), 0.02);
  EXPECT_NEAR(amplitudeAt(3, 90), 2.0, 1e-3);

  // Directivity on the circle: 1 for one emitter; max/mean of 4cos^2(pi/2 cos phi), that is
  // 2 / (1 + J0(pi)), for the in-phase pair.
  const double j0pi = -0.30424217764409386;
  EXPECT_NEAR(doc.m_pPatterns[0].GetKnd_dB(), 0.0, 1e-6);
  EXPECT_NEAR(doc.m_pPatterns[1].GetKnd(), 2 / (1 + j0pi), 1e-3);
  EXPECT_NEAR(doc.m_pPatterns[0].GetKip(), 1.0, 1e-6);
  EXPECT_EQ(doc.m_pPatterns[1].IsCalculateKip(), 0);

  // Plotted in degrees and absolute amplitude: the automatic Y range reaches the pairs' maximum 2.
  view.m_nYType = 0;
  view.m_nAFlagY = 1;
  view.RedrawViewGr();
  EXPECT_NEAR(view.m_dYmax, 2.0, 0.01);
  EXPECT_DOUBLE_EQ(view.m_dXmin, -180);
  render(&widget, "qor_wq_view");
}

// A pattern's legend longer than the room right of the plot ends in "…" at the window's edge; its
// tool tip holds the whole text, the directivity figures included.
TEST_F(PatternViewer, ALongLegendEndsInAnEllipsisWithTheWholeTextAsTip) {
  write("inphase.DAT", emitterFile({{-kLambdaMm / 4, 0, 1, 0}, {kLambdaMm / 4, 0, 1, 0}}));
  write("p.dop", "#DADIRUDU\ninphase.DAT Two_in-phase_emitters_half_a_wavelength_apart_at_10_GHz_on_the_axis_of_the_"
                 "horn_aperture 1 0 1 1 1\n");
  MainWindow window;
  window.resize(1280, 720);
  window.show();
  window.openDocument(QString::fromStdString(path("p.dop")), QString());
  ASSERT_EQ(window.documents().size(), 1);
  window.documents()[0]->subWindow->showMaximized();
  MfcViewWidget* widget = window.documents()[0]->widget;
  QApplication::processEvents();
  widget->viewport()->repaint();
  render(&window, "qor_wq_long_legend");
  ASSERT_EQ(widget->shortenedTexts().size(), 1);
  const MfcViewWidget::ShortenedText shown = widget->shortenedTexts()[0];
  EXPECT_TRUE(shown.text.startsWith(QStringLiteral("-Two_in-phase_emitters"))) << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains(QStringLiteral(" Knd =")) && shown.text.endsWith(QLatin1Char(';')))
      << shown.text.toStdString();
  EXPECT_LE(shown.rect.right(), widget->viewport()->width());
  QHelpEvent tip(QEvent::ToolTip, shown.rect.center(), widget->viewport()->mapToGlobal(shown.rect.center()));
  QCoreApplication::sendEvent(widget->viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), shown.text);
  QToolTip::hideText();
}

TEST_F(PatternViewer, NarrowerAngleRangeIsRecomputedWithoutRereading) {
  write("one.DAT", emitterFile({{0, 0, 1, 0}}));
  open("one.DAT\n");
  ASSERT_EQ(doc.m_pGraph[0].nPoint, 400);
  view.m_dXmin = -90;
  view.m_dXmax = 90;
  view.m_nAFlagX = 0;
  view.OnViewChangexmaxxminIncrement();  // -72 .. 108 degrees
  EXPECT_NEAR(doc.m_pGraph[0].pX[0], -72 * 3.141592653589 / 180, 1e-12);
  EXPECT_NEAR(doc.m_pGraph[0].pX[399], 108 * 3.141592653589 / 180, 1e-12);
  EXPECT_EQ(view.m_pGraphValues[0].nPoint, 400);
}

// The fit a paint queues does not run while a reading's worker owns the plot records (it rebuilt
// them under the worker's hands, freeing them twice); the first paint after the reading fits.
TEST_F(PatternViewer, QueuedFitWaitsWhileAReadingRuns) {
  write("one.DAT", emitterFile({{0, 0, 1, 0}}));
  open("one.DAT\n");
  ASSERT_EQ(view.m_bViewportDefault, 1);
  QImage image(800, 600, QImage::Format_RGB32);
  widget.viewport()->render(&image);
  const QorGraphDrawn* drawn = view.m_pGraphDrawn;
  g_lQorWqCalcRunning = 1;  // as while a worker reads
  QApplication::processEvents();
  g_lQorWqCalcRunning = 0;
  EXPECT_EQ(view.m_bViewportDefault, 1);
  EXPECT_EQ(view.m_pGraphDrawn, drawn);
  widget.viewport()->render(&image);
  QApplication::processEvents();
  EXPECT_EQ(view.m_bViewportDefault, 0);
}

TEST_F(PatternViewer, ExactlyFourHundredEmittersUseTheRequestedRange) {
  std::vector<std::array<double, 4>> e;
  for (int i = 0; i < 400; ++i) e.push_back({i * 1.0, 0, 1, 0});
  write("big.DAT", emitterFile(e));
  open("big.DAT\n", "#nXType 1\n#Xmin -90\n#Xmax 90\n#nAFlagX 0\n");
  ASSERT_EQ(doc.m_pGraph[0].nPoint, 400) << doc.m_pGraph[0].GraphicsName;
  EXPECT_NEAR(doc.m_pGraph[0].pX[0], -3.141592653589 / 2, 1e-12);
  // Read again (the cache of big arrays must not replace the requested grid).
  view.OnViewGraphics();
  ASSERT_EQ(doc.m_pGraph[0].nPoint, 400);
  EXPECT_NEAR(doc.m_pGraph[0].pX[399], 3.141592653589 / 2, 1e-12);
}

// The worker reads the emitter files: a pipe would hold it in the open for good and a device
// would never end, so neither is read and each curve names its cause. The reading ending at
// all is the proof.
TEST_F(PatternViewer, UnreadableEmitterFilesNameTheirError) {
  ASSERT_EQ(0, ::mkfifo(path("pipe.DAT").c_str(), 0600));
  ASSERT_EQ(0, ::symlink("/dev/zero", path("zero.DAT").c_str()));
  open("none.DAT\npipe.DAT\nzero.DAT\n/proc/self/pagemap\n");
  ASSERT_EQ(doc.m_nGraph, 4);
  const std::string notRegular = ": not a regular file but a device, a pipe or a folder";
  const std::string names[] = {
      "Error_when_read_none.DAT:_Error when open input data file " + path("none.DAT"),
      "Error_when_read_pipe.DAT:_Error when open input data file " + path("pipe.DAT") + notRegular,
      "Error_when_read_zero.DAT:_Error when open input data file " + path("zero.DAT") + notRegular,
      "Error_when_read_/proc/self/pagemap:_Error when read Frequence from input data file /proc/self/pagemap",
  };
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(std::string(doc.m_pGraph[k].GraphicsName), names[k]);
    EXPECT_EQ(doc.m_pGraph[k].nPoint, 0);
  }
}

TEST_F(PatternViewer, CancelledCalculationLeavesTheRestOut) {
  write("one.DAT", emitterFile({{0, 0, 1, 0}}));
  write("p.dop", "#DADIRUDU\none.DAT\n");
  CQORMARVODoc d;
  d.SetPathName(path("p.dop").c_str());
  g_lQorWqCalcCancel = 1;
  d.ReadDocFile();
  g_lQorWqCalcCancel = 0;
  EXPECT_STREQ(d.m_sError, "Calculation cancelled");
  EXPECT_EQ(d.m_pGraph[0].nPoint, 0);
}

TEST(PatternViewerProgress, ElapsedTimeTexts) {
  EXPECT_STREQ(CThreadCalcDirPat::FormatElapsed(60).GetString(), "60");
  EXPECT_STREQ(CThreadCalcDirPat::FormatElapsed(61).GetString(), " 1: 1");
  EXPECT_STREQ(CThreadCalcDirPat::FormatElapsed(3600).GetString(), "60: 0");
  EXPECT_STREQ(CThreadCalcDirPat::FormatElapsed(3601).GetString(), " 1: 0: 1");
}

TEST_F(PatternViewer, ProgressDialogStopsTheCalculationOnRequest) {
  // A running calculation: the dialog's button asks it to stop, and the dialog ends once the
  // busy flag clears.
  g_lQorWqCalcRunning = 1;
  CThreadCalcDirPat dlg(nullptr);
  qorSetDialogAnswerer([](QDialog* d) {
    render(d, "qor_wq_progress");
    d->findChild<QAbstractButton*>("IDCANCEL")->click();
    EXPECT_EQ(g_lQorWqCalcCancel, 1);
    EXPECT_TRUE(d->isVisible());
    g_lQorWqCalcRunning = 0;
  });
  dlg.DoModal();
  g_lQorWqCalcCancel = 0;
}

TEST_F(PatternViewer, MainWindowOpensDocumentsAndRoutesCommands) {
  write("inphase.DAT", emitterFile({{-kLambdaMm / 4, 0, 1, 0}, {kLambdaMm / 4, 0, 1, 0}}));
  // A new document's file is made in the current folder.
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  MainWindow window;
  window.resize(1130, 700);
  window.show();
  EXPECT_FALSE(window.commandActions().value(ID_VIEW_ZOOM_ZOOMP)->isEnabled());
  EXPECT_TRUE(window.commandActions().value(57601)->isEnabled());
  window.openDocument(QString::fromStdString(path("inphase.DAT")), QString());
  ASSERT_EQ(window.documents().size(), 1);
  EXPECT_EQ(window.documents()[0]->subWindow->windowTitle(), "inphase.DAT");
  EXPECT_TRUE(window.commandActions().value(ID_VIEW_ZOOM_ZOOMP)->isEnabled());
  auto* view = static_cast<CQORMARVOView*>(window.documents()[0]->view);
  EXPECT_TRUE(view->m_bDataReady);
  // The document made beside the emitter file.
  EXPECT_EQ(window.documents()[0]->doc->GetPathName(), path("inphase.dop"));
  view->m_nAFlagX = 0;
  view->m_dXmin = 0;
  view->m_dXmax = 10;
  window.dispatch(ID_VIEW_ZOOM_ZOOMXP);
  EXPECT_DOUBLE_EQ(view->m_dXmin, 2.5);
  window.dispatch(ID_VIEW_AUTOXSIZE);
  window.updateCommandStates();
  EXPECT_TRUE(window.commandActions().value(ID_VIEW_AUTOXSIZE)->isChecked());
  QApplication::processEvents();
  render(&window, "qor_wq_main");
  // A missing file is refused with a warning, and no window is made.
  int warnings = 0;
  qorSetDialogAnswerer([&warnings](QDialog*) { ++warnings; });
  window.openDocument(QString::fromStdString(path("none.DAT")), QString());
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(window.documents().size(), 1);
  window.onNewDocument();
  EXPECT_EQ(window.documents().size(), 2);
  EXPECT_EQ(window.documents()[1]->subWindow->windowTitle(), "QORKVOS1");
  EXPECT_TRUE(QFile::exists(dir.filePath("QORKVOS1")));
  // "New Window" on the untitled document: a further untitled window with an empty title.
  window.onNewWindow();
  ASSERT_EQ(window.documents().size(), 3);
  EXPECT_EQ(window.documents()[2]->subWindow->windowTitle(), QString());
  QDir::setCurrent(before);
}

// File > Open and Add characteristics through the window's commands; files the viewer cannot
// read are refused with a message that names them, and nothing is written beside them.
TEST_F(PatternViewer, MainWindowFileCommandsAndFilesItCannotRead) {
  write("horn.DAT", emitterFile({{-kLambdaMm / 4, 0, 1, 0}, {kLambdaMm / 4, 0, 1, 0}}));
  write("horn.quz", "#PARAM\n delta = 1e-3;\n#TOPOLOGY\n");
  write("run.tos", "#DADIRUDU\n!Graphics parameters\nrun.t run.t 1 1 1 1 1\n");
  write("lpf.soc", "#QORMARVO\n!Graphics parameters\nlpf.s lpf.s 1 1 1 1 1\n");
  MainWindow window;
  window.resize(1130, 700);
  window.show();
  const QStringList before = filesIn(dir.path());
  {
    ViewerDialogLog log;
    for (const char* name : {"horn.quz", "run.tos", "lpf.soc"})
      window.openDocument(QString::fromStdString(path(name)), QString());
    ASSERT_EQ(log.messages.size(), 3);
    EXPECT_TRUE(log.messages[0].contains(QString::fromStdString(path("horn.quz")))) << log.messages[0].toStdString();
    EXPECT_TRUE(log.messages[0].contains("Frequence")) << log.messages[0].toStdString();
    EXPECT_TRUE(log.messages[1].contains("run.tos") && log.messages[1].contains("QORZEB"));
    EXPECT_TRUE(log.messages[2].contains("lpf.soc") && log.messages[2].contains("QORMARVO"));
  }
  EXPECT_TRUE(window.documents().isEmpty());
  EXPECT_EQ(filesIn(dir.path()), before);
  {
    // In Russian the reader's reason is Russian too.
    qori18n::setProgram(QStringLiteral("qor_wq"));
    qori18n::install();
    qori18n::setSetting(qori18n::LangRussian);
    ViewerDialogLog log;
    window.openDocument(QString::fromStdString(path("horn.quz")), QString());
    qori18n::setSetting(qori18n::LangEnglish);
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].contains(QStringLiteral("Ошибка чтения частоты из входного файла данных ") +
                                         QString::fromStdString(path("horn.quz"))))
        << log.messages[0].toStdString();
  }

  // File > Open, then the second open of the same emitter file makes the alternative document.
  {
    ViewerDialogLog log;
    log.choose = QString::fromStdString(path("horn.DAT"));
    window.dispatch(57601);
    window.dispatch(57601);
    EXPECT_TRUE(log.messages.isEmpty());
  }
  ASSERT_EQ(window.documents().size(), 2);
  EXPECT_EQ(window.documents()[1]->doc->GetPathName(), path("horn.$op"));
  {
    ViewerDialogLog log;
    window.dispatch(ID_EDIT_ADDCHARACTERISTICS);
    EXPECT_EQ(log.fileTitles, QStringList{"Add *.dat characteristics"});
  }
}

// Every file dialog of the deviation tools and of the time-signal export carries its own title.
TEST_F(PatternViewer, ToolFileDialogsCarryTheirTitles) {
  QStringList titles;
  qorSetDialogAnswerer([&titles](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      titles << files->windowTitle();
      d->reject();
      return;
    }
    // A tool's form: press each of its file buttons, then leave it.
    for (UINT id : {1132u, 1133u, 1135u, 1138u, 1139u, 1136u, 1035u}) {
      if (auto* button = qobject_cast<QAbstractButton*>(findControl(d, id))) button->click();
    }
    d->reject();
  });
  cDeviation(nullptr).DoModal();
  CDeviatDirPat(nullptr).DoModal();
  CDialogTtoS(nullptr).DoModal();
  qorSetDialogAnswerer(nullptr);
  EXPECT_EQ(titles, (QStringList{"Change source *.dat file", "Change distination *.dat file",
                                 "Change *.dat file with Amplitude and Faza distribution",
                                 "Change *.opt file with Required Directional Pattern",
                                 "Save *.dev file with Deviation Directional Pattern", "Change *.s file name",
                                 "Add *.t characteristics"}));
}

// What opening an emitter file leaves beside it once the program ends: its graph document, and
// for 400 emitters and more the pattern cache; the result and temporary files go with the window.
TEST_F(PatternViewer, AnOpenedEmitterFileLeavesOnlyItsDocumentAndCache) {
  write("horn.DAT", emitterFile({{-kLambdaMm / 4, 0, 1, 0}, {kLambdaMm / 4, 0, 1, 0}}));
  std::vector<std::array<double, 4>> row;
  for (int i = 0; i < 401; ++i) row.push_back({i * kLambdaMm / 2, 0, 1, 0});
  write("big.DAT", emitterFile(row));
  {
    MainWindow window;
    window.resize(1130, 700);
    window.show();
    window.openDocument(QString::fromStdString(path("horn.DAT")), QString());
    window.openDocument(QString::fromStdString(path("big.DAT")), QString());
    ASSERT_EQ(window.documents().size(), 2);
    window.dispatch(57602);  // closing a window keeps its document until the program ends
  }
  EXPECT_EQ(filesIn(dir.path()), (QStringList{"big.DAT", "big.DAT_Temp1", "big.DAT_Temp1.chk", "big.dop", "horn.DAT",
                                              "horn.dop"}));
}

// An emitter file outside the document's folder, named with "../" or through a linked subfolder,
// is computed without its temporary and result files: nothing beside it is written or replaced,
// while the same file inside the folder has them as before.
TEST_F(PatternViewer, NothingIsWrittenBesideAnEmitterFileOutsideTheDocumentsFolder) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("doc/in") && QDir(dir.path()).mkpath("out"));
  const std::string pair = emitterFile({{-kLambdaMm / 4, 0, 1, 0}, {kLambdaMm / 4, 0, 1, 0}});
  write("out/pair.DAT", pair);
  write("out/pair.DAT~~tempDia1", "kept");
  write("doc/in/pair.DAT", pair);
  ASSERT_EQ(symlink("../out", path("doc/sub").c_str()), 0);
  open("../out/pair.DAT a 1 0 1 1 1\nsub/pair.DAT b 1 0 1 1 1\nin/pair.DAT c 1 0 1 1 1\n",
       "#nXType 1\n#Xmin -180\n#Xmax 180\n#nAFlagX 0\n", "doc/p.dop");
  ASSERT_EQ(doc.m_nGraph, 3);
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(amplitudeAt(n, 90), 2.0, 1e-3) << doc.m_pGraph[n].GraphicsName;
  EXPECT_EQ(filesIn(dir.filePath("out")), (QStringList{"pair.DAT", "pair.DAT~~tempDia1"}));
  std::ifstream kept(path("out/pair.DAT~~tempDia1"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_EQ(filesIn(dir.filePath("doc/in")), (QStringList{"pair.DAT", "pair.DAT_Temp1", "pair.DAT~~tempDia1"}));
}

TEST_F(PatternViewer, DialogPictures) {
  if (qgetenv("QOR_RENDER_DIR").isEmpty()) GTEST_SKIP() << "pictures only under QOR_RENDER_DIR";
  qorSetDialogAnswerer([](QDialog* d) {
    QApplication::processEvents();
    render(d, d->objectName().toLatin1().constData());
  });
  CQORMARVODIALOGView(nullptr).DoModal();
  CDialogDoc(nullptr).DoModal();
  CDialogTtoS(nullptr).DoModal();
  CQorMarvoColorGraphDialog(nullptr).DoModal();
  CQorGrParColTypWid(nullptr).DoModal();
  cDeviation(nullptr).DoModal();
  CDeviatDirPat(nullptr).DoModal();
}

TEST_F(PatternViewer, LongCalculationStopsInsideOneArray) {
  // Thousands of emitters metres apart: the full 4,000,000 integration points, hours of field
  // sums. The worker takes the file on (its integration progresses), and stops as soon as asked.
  std::vector<std::array<double, 4>> e;
  for (int i = 0; i < 3000; ++i) e.push_back({i * 997.0, (i % 7) * 1000.0, 1, 0});
  write("huge.DAT", emitterFile(e));
  static int integrated = 0, points = 0;
  integrated = points = 0;
  QorSetGraphViewHooks(
      [](CQORMARVOView* v) {
        CQORMARVODoc* d = v->GetDocument();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && g_lQorWqCalcRunning) {
          if (d->m_pPatterns && d->m_nGraph > 0 && d->m_pPatterns[0].nIntegrationDone > 0) {
            integrated = d->m_pPatterns[0].nIntegrationDone;
            points = d->m_pPatterns[0].nIntegrationPoints;
            break;
          }
          QThread::msleep(10);
        }
        g_lQorWqCalcCancel = 1;
      },
      nullptr);
  QElapsedTimer clock;
  clock.start();
  open("huge.DAT\n");
  QorSetGraphViewHooks(QorWqRunProgress, nullptr);
  EXPECT_LT(clock.elapsed(), 60000);  // hours of sums unless the stop is seen inside the array
  EXPECT_GT(integrated, 0);
  EXPECT_EQ(points, 4000000);
  EXPECT_STREQ(doc.m_sError, "Calculation cancelled");
  // A stopped calculation leaves no cache that a later reading would trust.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("huge.DAT_Temp1.chk"))));
  EXPECT_EQ(g_lQorWqCalcRunning, 0);
  EXPECT_EQ(g_lQorWqCalcCancel, 0);
}

TEST_F(PatternViewer, ClosingWaitsForTheRunningCalculation) {
  std::vector<std::array<double, 4>> e;
  for (int i = 0; i < 3000; ++i) e.push_back({i * 997.0, (i % 7) * 1000.0, 1, 0});
  write("huge.DAT", emitterFile(e));
  static bool waitedForTheEnd;
  waitedForTheEnd = false;
  QorSetGraphViewHooks(
      [](CQORMARVOView* v) {
        static int depth = 0;
        if (depth++ == 0) {
          // The window closes while the worker runs; the user stops the calculation meanwhile.
          QTimer::singleShot(100, [] { g_lQorWqCalcCancel = 1; });
          v->DestroyWindow();
          waitedForTheEnd = g_lQorWqCalcRunning == 0;
        }
        --depth;
      },
      nullptr);
  open("huge.DAT\n");
  QorSetGraphViewHooks(QorWqRunProgress, nullptr);
  EXPECT_TRUE(waitedForTheEnd);
  EXPECT_EQ(g_lQorWqCalcRunning, 0);
}
