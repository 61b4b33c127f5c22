// The main window's documents, panes and recent files, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QLabel>
#include <QAction>

#include "field_pane.h"
#include "main_window.h"
#include "pane_hud.h"
#include "qori18n.h"
#include "startup.h"
#include "test_folders.h"

using namespace halvix;

namespace {

// The viewer's application, set up as the program sets it up.
void HalvixApp() {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
}

QByteArray SmallFrame() {
  QByteArray f = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT 1\r\n#QORGROFLD_Time 0\r\n"
                 "#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n#QORGROFLD_Accuracy 4\r\n"
                 "#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX 3\r\n#QORGROFLD_nY 2";
  for (int j = 0; j < 2; ++j) {
    f += "\r\n";
    for (int i = 0; i < 3; ++i) {
      const float v = float(i - j);
      f.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  return f;
}

// Settings in a folder of the test's own and the viewer's dictionary, for tests that switch the
// interface language; the language and the settings folder are put back at the end.
struct LanguageSettings {
  LanguageSettings() : hadAppData(qEnvironmentVariableIsSet("APPDATA")), appData(qgetenv("APPDATA")) {
    qputenv("APPDATA", folder.path().toUtf8());
    qori18n::setProgram(QStringLiteral("halvix"));
    qori18n::install();
  }
  ~LanguageSettings() {
    qori18n::setSetting(qori18n::LangSystem);
    if (hadAppData)
      qputenv("APPDATA", appData);
    else
      qunsetenv("APPDATA");
  }
  qortest::TempDir folder;
  const bool hadAppData;
  const QByteArray appData;
};

TEST(MainWindowFiles, PanesDocumentsAndRecentFiles) {
  HalvixApp();
  QSettings().remove("RecentFiles");
  qortest::TempDir dir;
  QStringList paths;
  for (int k = 0; k < 8; ++k) {
    paths << dir.filePath(QString("f%1.ex").arg(k));
    QFile f(paths.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SmallFrame());
  }
  MainWindow window;
  FieldPane* first = window.openFile(paths[0]);
  ASSERT_TRUE(first);
  EXPECT_TRUE(window.mdi->subWindowList().first()->isMaximized());  // the first file fills the area
  // The same file again, through another path, only activates its pane.
  EXPECT_EQ(window.openFile(dir.path() + "/./f0.ex"), first);
  EXPECT_EQ(window.mdi->subWindowList().size(), 1);
  for (int k = 1; k < 8; ++k) window.openFile(paths[k]);
  QStringList recent = QSettings().value("RecentFiles").toStringList();
  ASSERT_EQ(recent.size(), 7);
  EXPECT_EQ(recent.first(), paths[7]);
  EXPECT_EQ(recent.last(), paths[1]);

  // A second window shares the document.
  window.mdi->setActiveSubWindow(window.mdi->subWindowList().first());
  window.newWindow();
  ASSERT_EQ(window.mdi->subWindowList().size(), 9);
  auto* second = qobject_cast<FieldPane*>(window.mdi->subWindowList().last()->widget());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->model.doc, first->model.doc);
  EXPECT_EQ(window.mdi->subWindowList().last()->windowTitle(), "f0.ex:9");
  // Pane commands are enabled with a pane; stepping needs two frames.
  EXPECT_TRUE(window.actionsById.value("ID_VIEW_PARAMETERS")->isEnabled());
  EXPECT_FALSE(window.actionsById.value("ID_ANIM_NEXT")->isEnabled());
  EXPECT_TRUE(window.actionsById.value("ID_SYNC_KERNEL")->isChecked());
}

}  // namespace

namespace {

// Commands reach the active pane: flags flip, the data window zooms and moves within the grid.
TEST(MainWindowCommands, FlagsZoomAndArrows) {
  HalvixApp();
  qortest::TempDir dir;
  QByteArray f = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT 1\r\n#QORGROFLD_Time 0\r\n"
                 "#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n#QORGROFLD_Accuracy 4\r\n"
                 "#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX 41\r\n#QORGROFLD_nY 21";
  for (int j = 0; j < 21; ++j) {
    f += "\r\n";
    f += QByteArray(41 * 4, '\0');
  }
  QFile file(dir.filePath("z.ex"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(f);
  file.close();
  MainWindow window;
  FieldPane* pane = window.openFile(file.fileName());
  ASSERT_TRUE(pane);
  const bool lines = pane->model.settings.fieldLayer.lines;
  window.actionsById.value("ID_FLAGDRAWLINE")->trigger();
  EXPECT_NE(pane->model.settings.fieldLayer.lines, lines);
  EXPECT_EQ(window.actionsById.value("ID_FLAGDRAWLINE")->isChecked(), !lines);
  // Zoom in: half the window around its centre.
  window.actionsById.value("ID_VIEW_ZOOM_P")->trigger();
  EXPECT_FALSE(pane->model.settings.autoX);
  EXPECT_NEAR(pane->model.xFrom, 0.010, 1e-9);
  EXPECT_NEAR(pane->model.xTo, 0.030, 1e-9);
  // Left at the grid's edge stops at 0 without moving the other edge.
  for (int k = 0; k < 12; ++k) window.actionsById.value("ID_STRELKLEFT")->trigger();
  EXPECT_NEAR(pane->model.settings.xMin, 0, 1e-12);
  EXPECT_NEAR(pane->model.settings.xMax, 0.020, 1e-9);
  // Zooming out past the grid returns to the whole axis.
  for (int k = 0; k < 3; ++k) window.actionsById.value("ID_VIEW_ZOOM_M")->trigger();
  EXPECT_TRUE(pane->model.settings.autoX);
  EXPECT_EQ(pane->model.scene.nx, 41);
  // The ε types beyond permittivity need plasma grids.
  EXPECT_FALSE(window.actionsById.value("ID_EPS_TYPE_N")->isEnabled());
  EXPECT_TRUE(window.actionsById.value("ID_EPS_TYPE_EPS")->isChecked());
  window.actionsById.value("ID_ROTATE_LEFTY")->trigger();
  EXPECT_EQ(pane->model.settings.rotZ, -22);
  EXPECT_EQ(pane->view->camera.rotZ, -22);
}

}  // namespace

namespace {

// The frames toolbar follows the active pane and moves it.
TEST(MainWindowCommands, FrameSliderAndContrast) {
  HalvixApp();
  qortest::TempDir dir;
  QFile file(dir.filePath("s.frames"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (int k = 0; k < 3; ++k) file.write(SmallFrame().replace("nT 1", "nT " + QByteArray::number(k)));
  file.close();
  MainWindow window;
  FieldPane* pane = window.openFile(file.fileName());
  ASSERT_EQ(pane->frameCount(), 3);
  EXPECT_EQ(window.frameSlider->maximum(), 2);
  EXPECT_EQ(window.frameSlider->value(), 2);
  EXPECT_EQ(window.frameLabel->text(), "3 / 3");
  window.frameSlider->setValue(0);
  EXPECT_EQ(pane->model.frameIndex, 0);
  EXPECT_FALSE(pane->model.followLast);
  EXPECT_EQ(window.frameLabel->text(), "1 / 3");
  window.contrastBox->setValue(10);
  EXPECT_EQ(pane->model.settings.gain, 10);
  EXPECT_TRUE(window.actionsById.value("ID_ANIM_NEXT")->isEnabled());
  window.actionsById.value("ID_ANIM_NEXT")->trigger();
  EXPECT_EQ(window.frameSlider->value(), 1);
  // A series has no history to forget; the scale commands are one exclusive choice.
  EXPECT_FALSE(window.actionsById.value("ID_SYNC_CLEAR")->isEnabled());
  window.actionsById.value("ID_FIELD_SCALE_GLOW")->trigger();
  EXPECT_EQ(pane->model.settings.fieldLayer.scale, ScaleKind::Glow);
  EXPECT_TRUE(window.actionsById.value("ID_FIELD_SCALE_GLOW")->isChecked());
  EXPECT_FALSE(window.actionsById.value("ID_FIELD_SCALE_AUTO")->isChecked());
}

// A kernel creates its field file empty before the first frame: the status bar says what the
// pane's card says (waiting), in both languages, and no reading error.
TEST(MainWindowFiles, AnEmptyFieldFileIsWaitedForInTheStatusBarAsOnTheCard) {
  HalvixApp();
  LanguageSettings languages;
  qortest::TempDir dir;
  QFile empty(dir.filePath("run.ex"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  for (const auto language : {qori18n::LangEnglish, qori18n::LangRussian}) {
    qori18n::setSetting(language);
    MainWindow window;
    FieldPane* pane = window.openFile(empty.fileName());
    ASSERT_TRUE(pane);
    const QString card = hudText(hudCard(pane->model).title);
    EXPECT_EQ(card, qori18n::russian() ? "Ждём первый кадр от ядра" : "Waiting for the kernel's first frame");
    EXPECT_EQ(window.messageLabel->text(), card);
  }
}

// A long series opens with its first frames at once while the rest is indexed behind a progress
// window that does not block the others; its Stop keeps the frames found, and the pane says so.
TEST(MainWindowFiles, ALongSeriesIsIndexedBehindAProgressThatCanStopIt) {
  HalvixApp();
  LanguageSettings languages;
  qortest::TempDir dir;
  QFile file(dir.filePath("long.frames"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const int count = 5000;
  for (int k = 0; k < count; ++k) file.write(SmallFrame().replace("nT 1", "nT " + QByteArray::number(k)));
  file.close();
  const QString render = qEnvironmentVariable("QOR_RENDER_DIR");
  for (const auto language : {qori18n::LangEnglish, qori18n::LangRussian}) {
    qori18n::setSetting(language);
    const bool ru = language == qori18n::LangRussian;
    MainWindow window;
    window.resize(1200, 720);
    window.show();
    FieldPane* pane = window.openFile(file.fileName());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->frameCount(), (int)FieldDocument::kFramesIndexedAtOnce);
    auto* progress = window.findChild<QProgressDialog*>("seriesIndexProgress");
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->labelText(), ru ? "Индексирование серии long.frames…" : "Indexing the series long.frames…");
    const QStringList lines = hudInfo(pane->model).lines;
    // The file holds a little over a megabyte: the GUI thread indexed its first frames only.
    EXPECT_TRUE(lines.contains("серия: индексируется, прочитано 0 из 1 МБ")) << lines.join('|').toStdString();
    EXPECT_EQ(hudText("серия: индексируется, прочитано 0 из 1 МБ"),
              ru ? "серия: индексируется, прочитано 0 из 1 МБ" : "series: indexing, 0 of 1 MB read");
    if (!render.isEmpty()) {
      // Only layout is done: the worker's finds wait in the event queue.
      progress->show();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      pane->sprites[InfoSprite].image.save(render + (ru ? "/halvix_series_hud_ru.png" : "/halvix_series_hud_en.png"));
      progress->grab().save(render + (ru ? "/halvix_series_dialog_ru.png" : "/halvix_series_dialog_en.png"));
    }
    auto* stop = progress->findChild<QPushButton*>();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), ru ? "Прервать" : "Abort");
    stop->click();
    EXPECT_FALSE(pane->model.doc->seriesIndexing());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<QProgressDialog*>("seriesIndexProgress"));
    EXPECT_EQ(pane->frameCount(), (int)FieldDocument::kFramesIndexedAtOnce);
    const QString stopped = hudText("серия: индексирование прервано, показаны найденные такты");
    EXPECT_EQ(stopped, ru ? "серия: индексирование прервано, показаны найденные такты"
                          : "series: indexing stopped, the frames found so far are shown");
    EXPECT_TRUE(hudInfo(pane->model).lines.contains("серия: индексирование прервано, показаны найденные такты"));
    if (!render.isEmpty()) {
      QApplication::processEvents();
      pane->sprites[InfoSprite].image.save(render + (ru ? "/halvix_series_stopped_ru.png" : "/halvix_series_stopped_en.png"));
    }
    // Not stopped, the worker's frames join as they come and the progress goes with it.
    pane->model.doc->open(file.fileName());
    ASSERT_TRUE(pane->model.doc->seriesIndexing());
    QElapsedTimer waited;
    waited.start();
    while (pane->model.doc->seriesIndexing() && waited.elapsed() < 60000) QApplication::processEvents();
    EXPECT_EQ(pane->frameCount(), count);
    EXPECT_EQ(window.frameLabel->text(), QString("%1 / %1").arg(count));
    EXPECT_FALSE(pane->model.doc->indexCancelled);
  }
}

}  // namespace
