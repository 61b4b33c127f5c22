// The signal viewer's main window offscreen: a port-signal file opens as a signal document with
// its curve plotted, recent files follow, new documents stay out of the working folder, and the
// phase-unwrapping setting is kept in the profile.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolTip>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qor_smatrix.h"
#include "qori18n.h"
#include "qt_app.h"
#include "recent_files.h"
#include "shot.h"
#include "signal_dialogs.h"
#include "signal_prep.h"
#include "signal_view.h"
#include "smatrix_fixture.h"
#include "test_folders.h"
#include "view_host.h"
#include "viewer_dialog_log.h"
#include "win_app.h"
#include "zeb_identity.h"

namespace {
// A port-signal file of one port: a 1 GHz sine as incident wave, nothing scattered.
void writeTone(const std::string& path, int rows, double dt = 2e-11) {
  TFileLayout layout;
  layout.freq = 1e9;
  layout.dt = dt;
  layout.rows = rows;
  layout.ports = {TPort{[](double x) { return std::sin(2 * M_PI * 1e9 * x); }, [](double) { return 0.0; }}};
  writeTFile(path, layout);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(ZebWindow, OpensPortSignalFilesAndKeepsNewDocumentsOutOfTheWorkingFolder) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qorShotTheme("qorzeb");
  qortest::TempDir dir;
  const std::string t = dir.filePath("run.t").toStdString();
  TFileLayout layout;
  layout.freq = 1e9;
  layout.dt = 2e-11;
  layout.rows = 300;
  layout.ports = {TPort{[](double x) { return std::sin(2 * M_PI * 1e9 * x); },
                        [](double x) { return 0.4 * std::sin(2 * M_PI * 1e9 * x - 1.0); }}};
  writeTFile(t, layout);

  QorViewerMainWindow window(QorZebIdentity());
  window.resize(1100, 780);
  window.show();
  window.openPath(QString::fromStdString(t));
  ASSERT_EQ(window.documents().size(), 1);
  QorDocumentWindow* record = window.documents()[0];
  auto* doc = static_cast<CQORMARVODoc*>(record->doc);
  auto* view = static_cast<CQorZebView*>(record->view);
  EXPECT_EQ(doc->GetPathName(), dir.filePath("run.tos").toStdString());
  ASSERT_EQ(doc->m_nGraph, 1);
  EXPECT_EQ(doc->m_pGraph[0].nPoint, 300);
  EXPECT_EQ(window.recentFiles()->files().value(0), QString::fromStdString(t));
  qorWaitUntil([] { return false; }, 200);  // the first paint and the fit to the window

  // The scattered wave's envelope: 0.4, so the automatic Y window ends there; its loss, 7.96 dB.
  // The framework's own commands ("Redraw data", automatic Y) prepare the signal build's values.
  view->m_nYType = kSigYAmplitude;
  window.dispatch(32773);
  EXPECT_NEAR(view->m_dYmax, 0.4, 1e-3);
  EXPECT_STREQ(view->YAxisName(), "Amplitude");
  view->m_nYType = kSigYLossDb;
  window.dispatch(32809);
  window.dispatch(32809);
  EXPECT_EQ(view->m_nAFlagY, 1);
  ASSERT_EQ(view->m_nGraphValues, 1);
  EXPECT_NEAR(view->m_pGraphValues[0].pXY[200].y, -20 * std::log10(0.4), 0.05);
  EXPECT_STREQ(view->YAxisName(), "L dB");
  view->m_nYType = kSigYSignal;
  window.dispatch(32773);
  record->widget->viewport()->update();
  qorWaitUntil([] { return false; }, 100);
  qorShot(&window, "qorzeb_main");

  // The view's dialogs: the choice of "L dB" reaches view and document file; the editor's second
  // row adds the incident wave of the same file.
  qorSetDialogAnswerer([](QDialog* d) {
    qobject_cast<QAbstractButton*>(findControl(d, 1053))->click();
    qobject_cast<QAbstractButton*>(findControl(d, IDOK))->click();
  });
  window.dispatch(32772);
  EXPECT_EQ(view->m_nYType, kSigYLossDb);
  EXPECT_NE(slurp(doc->GetPathName()).find("#nYType 5\n"), std::string::npos);
  qorSetDialogAnswerer([](QDialog* d) {
    qobject_cast<QLineEdit*>(findControl(d, qorzeb::QorDocSourceId(2)))->setText(QStringLiteral("run.t"));
    qobject_cast<QLineEdit*>(findControl(d, qorzeb::QorDocNameId(2)))->setText(QStringLiteral("up"));
    qobject_cast<QAbstractButton*>(findControl(d, qorzeb::QorDocFallingId(2)))->click();
    qobject_cast<QAbstractButton*>(findControl(d, IDOK))->click();
  });
  window.dispatch(32774);
  qorSetDialogAnswerer(nullptr);
  ASSERT_EQ(doc->m_nGraph, 2);
  EXPECT_EQ(doc->m_pGraph[1].Mod1, 0);
  EXPECT_NEAR(doc->m_pGraph[1].pS[25].x, std::sin(2 * M_PI * 1e9 * 25 * 2e-11), 1e-9);
  EXPECT_NE(slurp(doc->GetPathName()).find("\nrun.t up 1 1 0 1 1\n"), std::string::npos);

  // A new document is written to the settings folder, never to the working folder.
  const QString cwdFile = QDir::current().filePath(QStringLiteral("QORKVOS1"));
  window.onNewDocument();
  ASSERT_EQ(window.documents().size(), 2);
  const QString untitled = QString::fromStdString(window.documents()[1]->doc->GetPathName());
  EXPECT_TRUE(untitled.startsWith(QString::fromStdString(qorprofile::settingsFolder()))) << untitled.toStdString();
  EXPECT_FALSE(QFileInfo::exists(cwdFile));
  EXPECT_EQ(window.recentFiles()->files().size(), 1);
  // A name taken by a link, even one leading nowhere, is passed over like any taken name.
  const QString first = QString::fromLocal8Bit(QorViewerUntitledPath("linked", "tos", "#DADIRUDU"));
  ASSERT_TRUE(QFile::remove(first));
  const QString nowhere = dir.filePath(QStringLiteral("nowhere.tos"));
  ASSERT_TRUE(QFile::link(nowhere, first));
  const QString second = QString::fromLocal8Bit(QorViewerUntitledPath("linked", "tos", "#DADIRUDU"));
  EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("linked-2.tos"));
  EXPECT_EQ(slurp(second.toStdString()), "#DADIRUDU\n!Graphics parameters\n");
  EXPECT_FALSE(QFileInfo::exists(nowhere));

  // The phase-unwrapping item sets the rule and the profile.
  auto* unwrap = window.findChild<QAction*>(QStringLiteral("actionPhaseUnwrap"));
  ASSERT_NE(unwrap, nullptr);
  unwrap->setChecked(true);
  EXPECT_EQ(g_nQorPhaseUnwrap, 1);
  EXPECT_EQ(AfxGetApp()->GetProfileIntA("Settings", "PhaseUnwrap", 0), 1);
  unwrap->setChecked(false);
  EXPECT_EQ(g_nQorPhaseUnwrap, 0);
}

// A port-signal file without one readable data line and a graph document without curves: the
// window shows why, and goes on working. Files that hold no port signals (an S-matrix, another
// viewer's document) are refused with a message naming them, and nothing is written beside them.
TEST(ZebWindow, DamagedFilesShowTheirErrorAndLeaveTheWindowWorking) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  writeBytes(path("bad.t"), "#QOR_GraphicsOutputSignalFile FormVer2.0 2000 \r\n!nT\tnBlock\tUp\tUo\r\n 1 x y z\r\n 2 \r\n");
  writeBytes(path("empty.tos"), "#DADIRUDU\n!Graphics data\n");
  writeTone(path("good.t"), 50);
  {
    CQorTtoS converter;  // an S-matrix of the kernel's port signals, as a user may pick by mistake
    converter.TtoS(path("good.t").c_str(), path("iris.s").c_str(), 0, 0.99e-9, 1e9);
    ASSERT_FALSE(converter.IsError()) << converter.GetErrorMessage();
  }

  writeBytes(path("lpf.soc"), "#QORMARVO\n!Graphics parameters\nlpf.s lpf.s 1 1 1 1 1\n");

  QorViewerMainWindow window(QorZebIdentity());
  window.resize(900, 600);
  window.show();
  const QStringList before = filesIn(dir.path());
  {
    ViewerDialogLog log;
    window.openPath(QString::fromStdString(path("iris.s")));
    window.openPath(QString::fromStdString(path("lpf.soc")));
    ASSERT_EQ(log.messages.size(), 2);
    EXPECT_TRUE(log.messages[0].contains(QString::fromStdString(path("iris.s")))) << log.messages[0].toStdString();
    EXPECT_TRUE(log.messages[0].contains("#QOR_GraphicsOutputSignalFile"));
    EXPECT_TRUE(log.messages[1].contains("lpf.soc") && log.messages[1].contains("QORMARVO"));
  }
  EXPECT_TRUE(window.documents().isEmpty());
  EXPECT_FALSE(window.recentFiles()->files().contains(QString::fromStdString(path("iris.s"))));
  EXPECT_EQ(filesIn(dir.path()), before);

  window.openPath(QString::fromStdString(path("bad.t")));
  ASSERT_EQ(window.documents().size(), 1);
  auto* bad = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  ASSERT_EQ(bad->m_nGraph, 1);
  EXPECT_EQ(bad->m_pGraph[0].nPoint, 0);
  EXPECT_STREQ(bad->m_pGraph[0].GraphicsName, "Error_when_read_bad.t");

  window.openPath(QString::fromStdString(path("empty.tos")));
  ASSERT_EQ(window.documents().size(), 2);
  EXPECT_STREQ(static_cast<CQORMARVODoc*>(window.documents()[1]->doc)->m_sError, "number of graphic = 0");

  window.dispatch(32773);
  qorWaitUntil([] { return false; }, 150);
  window.openPath(QString::fromStdString(path("good.t")));
  ASSERT_EQ(window.documents().size(), 3);
  EXPECT_EQ(static_cast<CQORMARVODoc*>(window.documents()[2]->doc)->m_pGraph[0].nPoint, 50);
}

// A curve's name too long for the room right of the plot (here the reason a device was not
// read): its legend ends in "…" at the window's edge, and its tool tip holds the whole text,
// reason included; a legend that fits is drawn as it is.
TEST(ZebWindow, ALegendTooLongForTheWindowEndsInAnEllipsisWithTheWholeTextAsTip) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qorShotTheme("qorzeb");
  qortest::TempDir dir;
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  writeTone(path("good.t"), 50);
  writeBytes(path("long.tos"), "#DADIRUDU\n!Graphics data\n/dev/zero z 1 1 1 1 1\ngood.t good 1 1 1 1 1\n");
  QorViewerMainWindow window(QorZebIdentity());
  window.resize(1280, 720);
  window.show();
  window.openPath(QString::fromStdString(path("long.tos")));
  ASSERT_EQ(window.documents().size(), 1);
  auto* doc = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  MfcViewWidget* widget = window.documents()[0]->widget;
  window.documents()[0]->subWindow->showMaximized();
  qorWaitUntil([] { return false; }, 100);
  widget->viewport()->repaint();
  qorShot(&window, "qorzeb_long_legend");
  const QString whole = QStringLiteral("- %1 - 1 scattering").arg(QString::fromLatin1(doc->m_pGraph[0].GraphicsName));
  ASSERT_TRUE(whole.contains(QStringLiteral("not a regular file"))) << whole.toStdString();
  ASSERT_EQ(widget->shortenedTexts().size(), 1);  // the good curve's legend fits
  const MfcViewWidget::ShortenedText shown = widget->shortenedTexts()[0];
  EXPECT_EQ(shown.text, whole);
  EXPECT_LE(shown.rect.right(), widget->viewport()->width());
  QHelpEvent tip(QEvent::ToolTip, shown.rect.center(), widget->viewport()->mapToGlobal(shown.rect.center()));
  QCoreApplication::sendEvent(widget->viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();

  // In the Russian interface the prefix, the reason and the wave are Russian, the file's name as it is.
  qori18n::install();
  qori18n::setSetting(qori18n::Lang(1));
  widget->viewport()->repaint();
  qorShot(&window, "qorzeb_long_legend_ru");
  qori18n::setSetting(qori18n::Lang(2));
  ASSERT_EQ(widget->shortenedTexts().size(), 1);
  EXPECT_EQ(widget->shortenedTexts()[0].text,
            QString::fromUtf8("- Ошибка_чтения_/dev/zero:_не обычный файл, а устройство, канал или папка - 1 рассеянная"));
}

// File > Open through the window's command lists the file among the recent ones; "New Window"
// on an untitled document has no file to open again and says so.
TEST(ZebWindow, FileOpenAddsToRecentFilesAndNewWindowNeedsAFile) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  const QString t = dir.filePath("opened.t");
  writeTone(t.toStdString(), 40);

  QorViewerMainWindow window(QorZebIdentity());
  window.resize(900, 600);
  window.show();
  {
    ViewerDialogLog log;
    log.choose = t;
    window.dispatch(57601);
    EXPECT_TRUE(log.messages.isEmpty());
  }
  ASSERT_EQ(window.documents().size(), 1);
  EXPECT_EQ(window.recentFiles()->files().value(0), t);
  // New Window opens the window's document once more, and lists it.
  window.onNewWindow();
  ASSERT_EQ(window.documents().size(), 2);
  EXPECT_EQ(window.recentFiles()->files().value(0), dir.filePath("opened.tos"));
  EXPECT_EQ(window.recentFiles()->files().count(t), 1);

  window.onNewDocument();
  ASSERT_EQ(window.documents().size(), 3);
  {
    ViewerDialogLog log;
    window.onNewWindow();
    EXPECT_EQ(log.messages, QStringList{"File not found:\n"});
  }
  EXPECT_EQ(window.documents().size(), 3);
  // Add characteristics: this viewer gives its dialog no title of its own, so Qt's caption stays.
  {
    ViewerDialogLog log;
    window.dispatch(32775);
    ASSERT_EQ(log.fileTitles.size(), 1);
  }
}

// A document name that is there but is no regular file (a pipe, a link to a device, a folder) is
// refused with what the file module found; "File not found" is kept for a name that is not there.
TEST(ZebWindow, ANameThatIsNoRegularFileIsRefusedWithItsCause) {
  qorTestApp();
  qorShotTheme("qorzeb");
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.filePath("pipe.tos").toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", dir.filePath("device.tos").toLocal8Bit().constData()), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tos"));
  QorViewerMainWindow window(QorZebIdentity());
  window.resize(900, 600);
  window.show();
  const QStringList before = filesIn(dir.path());
  const struct {
    const char* name;
    const char* says;
  } cases[] = {{"pipe.tos", "not a regular file but a device, a pipe or a folder"},
               {"device.tos", "not a regular file but a device, a pipe or a folder"},
               {"folder.tos", "not a regular file but a device, a pipe or a folder"},
               {"none.tos", "File not found:"}};
  for (const auto& c : cases) {
    ViewerDialogLog log;
    window.openPath(dir.filePath(c.name));
    ASSERT_EQ(log.messages.size(), 1) << c.name;
    EXPECT_TRUE(log.messages[0].contains(QString::fromLatin1(c.says))) << log.messages[0].toStdString();
    EXPECT_TRUE(log.messages[0].contains(dir.filePath(c.name))) << log.messages[0].toStdString();
  }
  {
    // In Russian the cause is Russian too; with QOR_SHOT_DIR the box is kept in both languages.
    qori18n::setProgram(QStringLiteral("qorzeb"));
    qori18n::install();
    for (const auto lang : {qori18n::LangEnglish, qori18n::LangRussian}) {
      qori18n::setSetting(lang);
      ViewerDialogLog log;
      log.shot = lang == qori18n::LangRussian ? QStringLiteral("qorzeb_pipe_ru") : QStringLiteral("qorzeb_pipe_en");
      window.openPath(dir.filePath("pipe.tos"));
      ASSERT_EQ(log.messages.size(), 1);
      if (lang == qori18n::LangRussian)
        EXPECT_TRUE(log.messages[0].startsWith(QStringLiteral("Файл не открыт:")) &&
                    log.messages[0].contains(QStringLiteral("не обычный файл, а устройство, канал или папка")))
            << log.messages[0].toStdString();
    }
    qori18n::setSetting(qori18n::LangEnglish);
  }
  EXPECT_TRUE(window.documents().isEmpty());
  EXPECT_EQ(filesIn(dir.path()), before);
}

// In the Russian interface the axis names and status words that the dictionary gives in both
// languages are Russian; a name it gives in English only stays English.
TEST(ZebWindow, RussianInterfaceNamesAxesAndStatusWhereTheDictionaryDoes) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  writeTone(dir.filePath("ru.t").toStdString(), 40);
  qorShotTheme("qorzeb");
  qori18n::install();
  qori18n::setSetting(qori18n::Lang(1));
  QorViewerMainWindow window(QorZebIdentity());
  window.resize(900, 600);
  window.show();
  window.openPath(dir.filePath("ru.t"));
  ASSERT_EQ(window.documents().size(), 1);
  auto* view = static_cast<CQorZebView*>(window.documents()[0]->view);
  view->m_nYType = kSigYAmplitude;
  window.dispatch(32773);
  CDC dc;
  dc.SetMapMode(MM_HIMETRIC);
  view->OnDraw(&dc);
  QStringList texts;
  for (const auto& t : dc.deferredTexts()) texts << qorFromCp1251(t.text.c_str(), (int)t.text.size());
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Амплитуда"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Time n")));
  qorWaitUntil([&] { return window.statusLabel(1)->text().startsWith(QString::fromUtf8("Амплитуда; ")); });
  EXPECT_TRUE(window.statusLabel(1)->text().startsWith(QString::fromUtf8("Амплитуда; ")))
      << window.statusLabel(1)->text().toStdString();
  window.documents()[0]->widget->viewport()->update();
  qorWaitUntil([] { return false; }, 100);
  qorShot(&window, "qorzeb_ru");
  qori18n::setSetting(qori18n::Lang(2));
}

// A kernel that goes on writing its port signals: the view's timer rereads the file and plots
// the new samples; without a change it reads nothing.
TEST(ZebWindow, TimerFollowsAKernelThatAppendsSamples) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  writeTone(path("whole.t"), 250, 1e-11);
  const std::string whole = readBytes(path("whole.t"));
  size_t cut = 0;
  for (int lines = 0; lines < 5 + 100; ++lines) cut = whole.find('\n', cut) + 1;  // head and 100 rows
  writeBytes(path("grow.t"), whole.substr(0, cut));

  QorViewerMainWindow window(QorZebIdentity());
  window.resize(900, 600);
  window.show();
  window.openPath(QString::fromStdString(path("grow.t")));
  ASSERT_EQ(window.documents().size(), 1);
  auto* doc = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  auto* view = static_cast<CQorZebView*>(window.documents()[0]->view);
  ASSERT_EQ(doc->m_nGraph, 1);
  ASSERT_EQ(doc->m_pGraph[0].nPoint, 100);
  view->m_nXType = kSigXNs;
  view->m_nAFlagX = 1;
  view->OnTimer(1);  // nothing changed since the reading
  EXPECT_EQ(doc->m_pGraph[0].nPoint, 100);

  {
    std::ofstream out(path("grow.t"), std::ios::binary | std::ios::app);
    out << whole.substr(cut);
  }
  QFile grown(QString::fromStdString(path("grow.t")));
  ASSERT_TRUE(grown.open(QIODevice::ReadWrite));
  grown.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  grown.close();
  view->OnTimer(1);
  EXPECT_EQ(doc->m_pGraph[0].nPoint, 250);
  ASSERT_EQ(view->m_nGraphValues, 1);
  EXPECT_EQ(view->m_pGraphValues[0].nPoint, 250);
  EXPECT_NEAR(view->m_pGraphValues[0].pXY[249].x, 249 * 1e-11 * 1e9, 1e-9);
  EXPECT_NEAR(view->m_dXmax, 2.49, 1e-9);

  // Home and End move a manual window, keeping its width, to the ends of the new data.
  window.dispatch(32806);  // automatic X off
  window.dispatch(32822);  // zoom in
  const double width = view->m_dXmax - view->m_dXmin;
  window.dispatch(32826);  // End
  EXPECT_NEAR(view->m_dXmax, 2.49, 1e-9);
  EXPECT_NEAR(view->m_dXmax - view->m_dXmin, width, 1e-9);
  window.dispatch(32825);  // Home
  EXPECT_NEAR(view->m_dXmin, 0, 1e-12);
  EXPECT_NEAR(view->m_dXmax, width, 1e-9);
}
