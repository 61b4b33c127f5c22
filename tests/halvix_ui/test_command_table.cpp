// Every command of the main window, driven through its action: whether it needs a pane, when
// it is enabled and checked, and what it does to the active pane's model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <set>

#include "field_pane.h"
#include "main_window.h"
#include "startup.h"
#include "test_folders.h"

using namespace halvix;

namespace {

void EnsureApp() {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
}

// Panes save their settings for the next pane: each test starts and leaves them at the defaults.
struct DefaultSettings {
  DefaultSettings() { ViewSettings::defaults().save(); }
  ~DefaultSettings() { ViewSettings::defaults().save(); }
};

// One frame of 41 x 21 nodes, value i - j at node (i, j), its step number nT.
QByteArray Frame(int nT) {
  QByteArray f = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT " + QByteArray::number(nT) +
                 "\r\n#QORGROFLD_Time 0\r\n#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n"
                 "#QORGROFLD_Accuracy 4\r\n#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n"
                 "#QORGROFLD_nX 41\r\n#QORGROFLD_nY 21";
  for (int j = 0; j < 21; ++j) {
    f += "\r\n";
    for (int i = 0; i < 41; ++i) {
      const float v = float(i - j);
      f.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  return f;
}

QString Write(const QTemporaryDir& dir, const QString& name, int frames) {
  QFile f(dir.filePath(name));
  f.open(QIODevice::WriteOnly);
  for (int k = 0; k < frames; ++k) f.write(Frame(k + 1));
  return f.fileName();
}

using Flag = std::function<bool&(FieldPane*)>;
using Number = std::function<double&(FieldPane*)>;

ViewSettings& S(FieldPane* p) { return p->model.settings; }

// Commands that flip one flag of the pane's settings, with their enabling rule.
enum Rule { Always, TopologyDrawn, FieldDrawn, EpsDrawn };
const struct FlagRow {
  const char* id;
  Flag flag;
  Rule rule;
} kFlags[] = {
    {"ID_FLAGDRAWLINETOP", [](FieldPane* p) -> bool& { return S(p).topoLines; }, Always},
    {"ID_FLAGDRAWSURFACETOP", [](FieldPane* p) -> bool& { return S(p).topoSurface; }, Always},
    {"ID_DIMENSION23SWITCHTOP", [](FieldPane* p) -> bool& { return S(p).topoRelief; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES", [](FieldPane* p) -> bool& { return S(p).dimX; }, Always},
    {"ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANYAXIES", [](FieldPane* p) -> bool& { return S(p).dimY; }, Always},
    {"ID_VIEW_TOPOLOGY_SIZE_BLOCK", [](FieldPane* p) -> bool& { return S(p).sizesBlock; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_SIZE_LINKLIST", [](FieldPane* p) -> bool& { return S(p).sizesLinkList; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_EPS", [](FieldPane* p) -> bool& { return S(p).showEps; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_METAL", [](FieldPane* p) -> bool& { return S(p).showMetal; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC", [](FieldPane* p) -> bool& { return S(p).showMagnetic; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_ABSORBER", [](FieldPane* p) -> bool& { return S(p).showAbsorber; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_INPUT", [](FieldPane* p) -> bool& { return S(p).showInput; }, TopologyDrawn},
    {"ID_VIEW_TOPOLOGY_BOUNDARY_PLASMA", [](FieldPane* p) -> bool& { return S(p).showPlasma; }, TopologyDrawn},
    {"ID_FLAGDRAWLINEEPS", [](FieldPane* p) -> bool& { return S(p).epsLayer.lines; }, Always},
    {"ID_FLAGDRAWSURFACEEPS", [](FieldPane* p) -> bool& { return S(p).epsLayer.surface; }, Always},
    {"ID_DIMENSION23SWITCHEPS", [](FieldPane* p) -> bool& { return S(p).epsLayer.relief; }, EpsDrawn},
    {"ID_VIEW_EPS_SIZE", [](FieldPane* p) -> bool& { return S(p).epsLayer.zScale; }, Always},
    {"ID_FLAGDRAWLINE", [](FieldPane* p) -> bool& { return S(p).fieldLayer.lines; }, Always},
    {"ID_FLAGDRAWSURFACE", [](FieldPane* p) -> bool& { return S(p).fieldLayer.surface; }, Always},
    {"ID_DIMENSION23SWITCH", [](FieldPane* p) -> bool& { return S(p).fieldLayer.relief; }, FieldDrawn},
    {"ID_VIEW_FIELD_SIZE", [](FieldPane* p) -> bool& { return S(p).fieldLayer.zScale; }, Always},
    {"ID_FIELD_VALUE", [](FieldPane* p) -> bool& { return S(p).probe; }, Always},
    {"ID_FIELD_MODUL", [](FieldPane* p) -> bool& { return S(p).modulus; }, Always},
    {"ID_FIELD_SMOOTH", [](FieldPane* p) -> bool& { return S(p).fieldLayer.smooth; }, Always},
    {"ID_FIELD_ZPERFRAME", [](FieldPane* p) -> bool& { return S(p).rangePerFrame; }, Always},
    {"ID_VIEW_PROPORTIONALLY", [](FieldPane* p) -> bool& { return S(p).proportional; }, Always},
};

// Commands that move the camera by a fixed step along one of its numbers.
const struct MoveRow {
  const char* id;
  Number value;
  double step;
} kMoves[] = {
    {"ID_ROTATE_LEFT", [](FieldPane* p) -> double& { return S(p).rotY; }, -2},
    {"ID_ROTATE_RIGHT", [](FieldPane* p) -> double& { return S(p).rotY; }, 2},
    {"ID_ROTATE_TOP", [](FieldPane* p) -> double& { return S(p).rotX; }, -2},
    {"ID_ROTATE_BOTTOM", [](FieldPane* p) -> double& { return S(p).rotX; }, 2},
    {"ID_ROTATE_LEFTY", [](FieldPane* p) -> double& { return S(p).rotZ; }, -2},
    {"ID_ROTATE_RIGHTY", [](FieldPane* p) -> double& { return S(p).rotZ; }, 2},
    {"ID_TRANSLATE_XT", [](FieldPane* p) -> double& { return S(p).shiftX; }, 0.04},
    {"ID_TRANSLATE_XB", [](FieldPane* p) -> double& { return S(p).shiftX; }, -0.04},
    {"ID_TRANSLATE_YT", [](FieldPane* p) -> double& { return S(p).shiftZ; }, 0.04},
    {"ID_TRANSLATE_YB", [](FieldPane* p) -> double& { return S(p).shiftZ; }, -0.04},
    {"ID_TRANSLATE_ZT", [](FieldPane* p) -> double& { return S(p).shiftY; }, 0.04},
    {"ID_TRANSLATE_ZB", [](FieldPane* p) -> double& { return S(p).shiftY; }, -0.04},
};

// Zoom commands: the factor on the data window's width and height (2 means twice as large).
const struct ZoomRow {
  const char* id;
  double fx, fy;
} kZooms[] = {{"ID_VIEW_ZOOM_P", 0.5, 0.5},  {"ID_VIEW_ZOOM_PX", 0.5, 1}, {"ID_VIEW_ZOOM_PY", 1, 0.5},
              {"ID_VIEW_ZOOM_M", 2, 2},      {"ID_VIEW_ZOOM_MX", 2, 1},   {"ID_VIEW_ZOOM_MY", 1, 2}};

// Data-window arrows: the direction the window moves.
const struct ArrowRow {
  const char* id;
  int dx, dy;
} kArrows[] = {{"ID_STRELKLEFT", -1, 0}, {"ID_STRELKRIGHT", 1, 0}, {"ID_STRELKDOWN", 0, -1}, {"ID_STRELKUP", 0, 1}};

const char* const kWindowCommands[] = {"ID_FILE_OPEN",     "ID_FILE_PRINT_SETUP", "ID_APP_EXIT",   "ID_WINDOW_NEW",
                                       "ID_WINDOW_CASCADE", "ID_WINDOW_TILE_HORZ", "ID_WINDOW_NEXT", "ID_WINDOW_PREV",
                                       "ID_APP_ABOUT",     "ID_HELP_MANUAL"};
// Commands that open a dialog or leave the program: their rows check state, not effect.
const char* const kDialogCommands[] = {"ID_FILE_SAVE_IMAGE", "ID_FILE_SAVE_AS", "ID_EXPORT_ANIMATION",
                                       "ID_FILE_PRINT",      "ID_FILE_PRINT_PREVIEW", "ID_EDIT_COPY"};
// The rest, each checked by its own steps below.
const char* const kOwnCommands[] = {
    "ID_FILE_CLOSE",    "ID_VIEW_PARAMETERS",  "ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N",    "ID_EPS_TYPE_Y",
    "ID_EPS_TYPE_B",    "ID_FIELD_L",          "ID_FIELD_SCALE_AUTO", "ID_FIELD_SCALE_WAVE", "ID_FIELD_SCALE_GLOW",
    "ID_FIELD_SCALE_CUSTOM", "ID_VIEW_DEFAULT12", "ID_VIEW_RESET_CAMERA", "ID_VIEW_TOP", "ID_VIEW_REREAD",
    "ID_ANIM_PLAY",     "ID_ANIM_PREV",        "ID_ANIM_NEXT",    "ID_ANIM_FIRST",    "ID_ANIM_LAST",
    "ID_SYNC_KERNEL",   "ID_SYNC_RECORD",      "ID_SYNC_CLEAR"};

QAction* A(MainWindow& w, const char* id) {
  QAction* a = w.actionsById.value(QString::fromLatin1(id));
  EXPECT_TRUE(a) << id;
  return a;
}

TEST(CommandTable, EveryCommandOnceWithItsKind) {
  EnsureApp();
  MainWindow window;
  std::set<QString> all;
  for (const auto& r : kFlags) all.insert(r.id);
  for (const auto& r : kMoves) all.insert(r.id);
  for (const auto& r : kZooms) all.insert(r.id);
  for (const auto& r : kArrows) all.insert(r.id);
  for (const char* id : kWindowCommands) all.insert(id);
  for (const char* id : kDialogCommands) all.insert(id);
  for (const char* id : kOwnCommands) all.insert(id);
  ASSERT_EQ(all.size(), 87u);
  // The table and the window agree, besides the two panel toggles.
  EXPECT_EQ(window.actionsById.size(), 89);
  EXPECT_TRUE(window.actionsById.contains("ID_VIEW_STATUS_BAR"));
  EXPECT_TRUE(window.actionsById.contains("ID_VIEW_TOOLBAR"));
  EXPECT_EQ(window.paneActions.size(), 77);
  const std::set<QString> windowIds(std::begin(kWindowCommands), std::end(kWindowCommands));
  for (const QString& id : all) {
    QAction* a = window.actionsById.value(id);
    ASSERT_TRUE(a) << id.toStdString();
    EXPECT_EQ(a->objectName(), id);
    EXPECT_TRUE(window.actions().contains(a)) << id.toStdString();  // shortcuts work anywhere in the window
    // Without a file only the window commands are enabled, and nothing is checked.
    EXPECT_EQ(a->isEnabled(), windowIds.count(id) == 1) << id.toStdString();
    EXPECT_FALSE(a->isChecked()) << id.toStdString();
    EXPECT_EQ(window.paneActions.contains(a), windowIds.count(id) == 0) << id.toStdString();
  }
  // Tool tips name the first shortcut only, after two blanks.
  EXPECT_TRUE(A(window, "ID_VIEW_ZOOM_P")->toolTip().endsWith("  (+)"));
  EXPECT_EQ(A(window, "ID_FILE_PRINT_PREVIEW")->toolTip(), A(window, "ID_FILE_PRINT_PREVIEW")->statusTip());
  EXPECT_TRUE(A(window, "ID_HELP_MANUAL")->toolTip().endsWith("  (F1)"));
  EXPECT_FALSE(window.frameSlider->isEnabled());
  EXPECT_EQ(window.frameSlider->maximum(), 0);
  EXPECT_EQ(window.frameLabel->text(), "—");
  EXPECT_EQ(window.windowTitle(), "Halvix");
}

TEST(CommandTable, PaneCommandsActAsTheirRowsSay) {
  EnsureApp();
  DefaultSettings defaults;
  qortest::TempDir dir;
  MainWindow window;
  window.resize(1200, 800);
  window.show();
  FieldPane* pane = window.openFile(Write(dir, "one.ex", 1));
  ASSERT_TRUE(pane);

  for (const auto& r : kFlags) {
    QAction* a = A(window, r.id);
    ASSERT_TRUE(a->isCheckable()) << r.id;
    const bool before = r.flag(pane);
    if (a->isEnabled()) {
      a->trigger();
      EXPECT_EQ(r.flag(pane), !before) << r.id;
      EXPECT_EQ(a->isChecked(), !before) << r.id;
      a->trigger();
    }
    EXPECT_EQ(r.flag(pane), before) << r.id;
    EXPECT_EQ(a->isChecked(), before) << r.id;
  }
  // The enabling rules: outline and fill off disable what depends on them.
  auto rulesHold = [&] {
    const ViewSettings& s = pane->model.settings;
    for (const auto& r : kFlags) {
      const bool expected = r.rule == Always                ? true
                            : r.rule == TopologyDrawn ? s.topoLines || s.topoSurface
                            : r.rule == FieldDrawn    ? s.fieldLayer.lines || s.fieldLayer.surface
                                                      : s.epsLayer.lines || s.epsLayer.surface;
      EXPECT_EQ(A(window, r.id)->isEnabled(), expected) << r.id;
    }
  };
  rulesHold();
  for (const char* id : {"ID_FLAGDRAWLINETOP", "ID_FLAGDRAWSURFACETOP", "ID_FLAGDRAWLINE", "ID_FLAGDRAWSURFACE",
                         "ID_FLAGDRAWLINEEPS", "ID_FLAGDRAWSURFACEEPS"})
    if (A(window, id)->isChecked()) A(window, id)->trigger();
  EXPECT_FALSE(A(window, "ID_VIEW_TOPOLOGY_BOUNDARY_PLASMA")->isEnabled());
  EXPECT_TRUE(A(window, "ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES")->isEnabled());
  rulesHold();
  // With every layer off the pane says so in its card.
  EXPECT_TRUE(pane->sprites[CardSprite].visible);
  A(window, "ID_VIEW_DEFAULT12")->trigger();
  EXPECT_TRUE(pane->model.settings.fieldLayer.surface);
  EXPECT_FALSE(pane->sprites[CardSprite].visible);
  rulesHold();

  for (const auto& r : kMoves) {
    const double before = r.value(pane);
    A(window, r.id)->trigger();
    EXPECT_NEAR(r.value(pane) - before, r.step, 1e-12) << r.id;
  }
  // Top view zeroes the angles and keeps the shift; resetting the camera restores it all.
  pane->model.settings.shiftX = 0.3;
  A(window, "ID_VIEW_TOP")->trigger();
  EXPECT_EQ(pane->model.settings.rotX, 0);
  EXPECT_EQ(pane->model.settings.rotY, 0);
  EXPECT_EQ(pane->model.settings.rotZ, 0);
  EXPECT_EQ(pane->model.settings.shiftX, 0.3);
  A(window, "ID_VIEW_RESET_CAMERA")->trigger();
  EXPECT_EQ(pane->model.settings.rotX, -55);
  EXPECT_EQ(pane->model.settings.rotZ, -20);
  EXPECT_EQ(pane->model.settings.shiftX, 0);

  // Zooms from a middle window, arrows from a window away from the grid's edges.
  for (const auto& r : kZooms) {
    A(window, "ID_VIEW_DEFAULT12")->trigger();
    A(window, "ID_VIEW_ZOOM_P")->trigger();
    const double w = pane->model.xTo - pane->model.xFrom, h = pane->model.yTo - pane->model.yFrom;
    A(window, r.id)->trigger();
    EXPECT_NEAR(pane->model.xTo - pane->model.xFrom, w * r.fx, 1e-9) << r.id;
    EXPECT_NEAR(pane->model.yTo - pane->model.yFrom, h * r.fy, 1e-9) << r.id;
  }
  for (const auto& r : kArrows) {
    A(window, "ID_VIEW_DEFAULT12")->trigger();
    A(window, "ID_VIEW_ZOOM_P")->trigger();
    const double x = pane->model.xFrom, y = pane->model.yFrom;
    A(window, r.id)->trigger();
    EXPECT_NEAR(pane->model.xFrom - x, r.dx * 0.001, 1e-9) << r.id;
    EXPECT_NEAR(pane->model.yFrom - y, r.dy * 0.001, 1e-9) << r.id;
  }

  // No plasma: only the permittivity is offered, and exactly one type is checked.
  EXPECT_TRUE(A(window, "ID_EPS_TYPE_EPS")->isEnabled());
  int checkedTypes = 0;
  for (const char* id : {"ID_EPS_TYPE_N", "ID_EPS_TYPE_Y", "ID_EPS_TYPE_B"}) EXPECT_FALSE(A(window, id)->isEnabled());
  for (const char* id : {"ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N", "ID_EPS_TYPE_Y", "ID_EPS_TYPE_B"})
    checkedTypes += A(window, id)->isChecked();
  EXPECT_EQ(checkedTypes, 1);
  A(window, "ID_FLAGDRAWSURFACEEPS")->trigger();
  A(window, "ID_EPS_TYPE_EPS")->trigger();
  EXPECT_EQ(pane->model.settings.epsType, 0);
  EXPECT_TRUE(pane->model.settings.epsLayer.surface);

  const char* const scales[] = {"ID_FIELD_SCALE_AUTO", "ID_FIELD_SCALE_WAVE", "ID_FIELD_SCALE_GLOW",
                                "ID_FIELD_SCALE_CUSTOM"};
  for (int k = 3; k >= 0; --k) {
    A(window, scales[k])->trigger();
    EXPECT_EQ(int(pane->model.settings.fieldLayer.scale), k);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(A(window, scales[j])->isChecked(), j == k) << scales[j];
  }

  // The levels dock: shown and hidden by its command, its table filled lowest level at the bottom.
  QAction* levels = A(window, "ID_FIELD_L");
  EXPECT_FALSE(levels->isChecked());
  levels->trigger();
  EXPECT_TRUE(window.levelsDock->isVisible());
  EXPECT_TRUE(levels->isChecked());
  const std::vector<LevelInfo> expected = pane->fieldLevels();
  EXPECT_EQ(window.levelsTable->item(19, 1)->text(), QString::number(expected.front().value, 'g', 6));
  EXPECT_EQ(window.levelsTable->item(0, 1)->text(), QString::number(expected.back().value, 'g', 6));
  EXPECT_EQ(window.levelsTable->item(0, 0)->background().color(), expected.back().color);
  window.levelsDock->close();  // the dock's own close button
  EXPECT_FALSE(levels->isChecked());

  // One frame: nothing to play or forget; the frame label still counts.
  for (const char* id : {"ID_ANIM_PLAY", "ID_ANIM_PREV", "ID_ANIM_NEXT", "ID_ANIM_FIRST", "ID_ANIM_LAST", "ID_SYNC_CLEAR"})
    EXPECT_FALSE(A(window, id)->isEnabled()) << id;
  EXPECT_EQ(window.frameLabel->text(), "1 / 1");
  for (const char* id : kDialogCommands) EXPECT_TRUE(A(window, id)->isEnabled()) << id;
  EXPECT_TRUE(A(window, "ID_SYNC_KERNEL")->isChecked());
  A(window, "ID_SYNC_KERNEL")->trigger();
  EXPECT_FALSE(pane->model.doc->syncEnabled);
  EXPECT_FALSE(A(window, "ID_SYNC_KERNEL")->isChecked());
  const bool record = pane->model.doc->recordHistory;
  A(window, "ID_SYNC_RECORD")->trigger();
  EXPECT_EQ(pane->model.doc->recordHistory, !record);
  EXPECT_EQ(A(window, "ID_SYNC_RECORD")->isChecked(), !record);

  // The parameters dialog opens on the pane and is answered here.
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      shown = true;
      d->reject();
    }
  });
  A(window, "ID_VIEW_PARAMETERS")->trigger();
  EXPECT_TRUE(shown);

  // Reloading keeps the frame and forgets the scale limits.
  A(window, "ID_VIEW_REREAD")->trigger();
  EXPECT_EQ(pane->frameCount(), 1);

  // Window commands: another window on the document, switching, closing.
  A(window, "ID_WINDOW_NEW")->trigger();
  ASSERT_EQ(window.mdi->subWindowList().size(), 2);
  QMdiSubWindow* active = window.mdi->activeSubWindow();
  A(window, "ID_WINDOW_NEXT")->trigger();
  EXPECT_NE(window.mdi->activeSubWindow(), active);
  A(window, "ID_WINDOW_PREV")->trigger();
  EXPECT_EQ(window.mdi->activeSubWindow(), active);
  A(window, "ID_WINDOW_TILE_HORZ")->trigger();
  A(window, "ID_WINDOW_CASCADE")->trigger();
  window.updateWindowMenu();
  const QList<QAction*> entries = window.windowMenu->actions();
  ASSERT_EQ(entries.size(), 8);  // five commands, a separator, two windows
  EXPECT_TRUE(entries[6]->text().startsWith("&1 "));
  EXPECT_EQ(entries[7]->isChecked(), window.mdi->activeSubWindow() == window.mdi->subWindowList().last());
  A(window, "ID_FILE_CLOSE")->trigger();
  A(window, "ID_FILE_CLOSE")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(window.mdi->subWindowList().isEmpty());
  EXPECT_FALSE(A(window, "ID_FLAGDRAWLINE")->isEnabled());
  EXPECT_FALSE(A(window, "ID_FLAGDRAWLINE")->isChecked());
}

TEST(CommandTable, FramesPlaybackAndStatus) {
  EnsureApp();
  DefaultSettings defaults;
  qortest::TempDir dir;
  MainWindow window;
  window.resize(1200, 800);
  window.show();
  FieldPane* pane = window.openFile(Write(dir, "run.ex.frames", 5));
  ASSERT_EQ(pane->frameCount(), 5);
  for (const char* id : {"ID_ANIM_PLAY", "ID_ANIM_PREV", "ID_ANIM_NEXT", "ID_ANIM_FIRST", "ID_ANIM_LAST"})
    EXPECT_TRUE(A(window, id)->isEnabled()) << id;
  EXPECT_FALSE(A(window, "ID_SYNC_CLEAR")->isEnabled());  // a series keeps its frames
  A(window, "ID_ANIM_PLAY")->trigger();
  EXPECT_TRUE(pane->playing);
  EXPECT_TRUE(A(window, "ID_ANIM_PLAY")->isChecked());
  A(window, "ID_ANIM_FIRST")->trigger();  // stops first
  EXPECT_FALSE(pane->playing);
  EXPECT_EQ(pane->model.frameIndex, 0);
  A(window, "ID_ANIM_PREV")->trigger();  // wraps round
  EXPECT_EQ(pane->model.frameIndex, 4);
  A(window, "ID_ANIM_NEXT")->trigger();
  EXPECT_EQ(pane->model.frameIndex, 0);
  A(window, "ID_ANIM_NEXT")->trigger();
  EXPECT_EQ(pane->model.frameIndex, 1);
  A(window, "ID_ANIM_LAST")->trigger();
  EXPECT_EQ(pane->model.frameIndex, 4);
  pane->setPlaying(true);
  window.frameSlider->setValue(2);  // the slider stops playback too
  EXPECT_FALSE(pane->playing);
  EXPECT_EQ(pane->model.frameIndex, 2);
  EXPECT_EQ(window.frameLabel->text(), "3 / 5");

  // The pane's HUD: an information box with the frame line, the field scale at the right edge.
  ASSERT_TRUE(pane->sprites[InfoSprite].visible);
  EXPECT_EQ(pane->sprites[InfoSprite].x, 12);
  ASSERT_TRUE(pane->sprites[FieldScaleSprite].visible);
  EXPECT_NEAR(pane->sprites[FieldScaleSprite].x + pane->sprites[FieldScaleSprite].w, pane->view->width() - 12, 1e-9);
  EXPECT_FALSE(pane->sprites[EpsScaleSprite].visible);  // no topology, no ε layer
  EXPECT_FALSE(pane->sprites[CardSprite].visible);
  EXPECT_TRUE(hudInfo(pane->model).lines.contains("такт 3 из 5"));

  // Status bar: the pane's texts and the following field.
  EXPECT_EQ(window.messageLabel->text(), pane->statusText);
  EXPECT_EQ(window.timeLabel->text(), "nT = 3 ; t = 0 ns;");
  EXPECT_TRUE(window.syncLabel->text().contains("#5ce08a"));
  pane->model.doc->setSyncEnabled(false);
  window.updateStatus();
  EXPECT_TRUE(window.syncLabel->text().contains("#ff6b6b"));
  // The panels menu holds the two toolbars, the status bar and the levels dock.
  auto* panels = window.findChild<QMenu*>("panelsMenu");
  ASSERT_TRUE(panels);
  EXPECT_EQ(panels->actions().size(), 4);
  A(window, "ID_VIEW_STATUS_BAR")->trigger();
  EXPECT_TRUE(window.statusBar()->isHidden());
}

}  // namespace
