// The main window's documents, panes and recent files, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>

#include "field_pane.h"
#include "main_window.h"
#include "startup.h"

using namespace halvix;

namespace {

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

TEST(MainWindowFiles, PanesDocumentsAndRecentFiles) {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
  QSettings().remove("RecentFiles");
  QTemporaryDir dir;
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
