// The frame of the main window around its document area: menus, the two toolbars, the status
// bar with its four fields and the dock that lists the colour levels of the active pane.
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <initializer_list>

#include "halvix_theme.h"
#include "command_icons.h"
#include "field_pane.h"
#include "main_window.h"
#include "qori18n.h"

namespace halvix {

namespace {

using Ids = std::initializer_list<const char*>;

}  // namespace

// Fills the menu bar with actions looked up by id in actionsById, so only commands registered
// before this runs can appear. It must run before buildToolbars, buildStatusBar and
// buildLevelsDock, because they find the "panelsMenu" submenu created here and add their toggles
// to it.
void MainWindow::buildMenus() {
  // Appends the listed actions in the given order. The same QAction may be added to several menus
  // and toolbars, so its checked and enabled state is shared by every place it appears.
  auto add = [this](QMenu* menu, Ids ids) {
    for (const char* id : ids) {
      // "-" stands for a separator; a name without an action adds nothing.
      if (id[0] == '-')
        menu->addSeparator();
      else if (QAction* a = actionsById.value(QString::fromLatin1(id)))
        menu->addAction(a);
    }
  };
  // Adds the actions to the menu and to a new QActionGroup owned by the window. A QActionGroup is
  // exclusive by default, so checking one entry unchecks the rest. The lists passed here contain
  // ids only and no "-" separators.
  auto group = [this](QMenu* menu, Ids ids) {
    auto* g = new QActionGroup(this);
    for (const char* id : ids)
      if (QAction* a = actionsById.value(QString::fromLatin1(id))) {
        menu->addAction(a);
        g->addAction(a);
      }
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  add(file, {"ID_FILE_OPEN", "ID_FILE_CLOSE", "-", "ID_FILE_SAVE_IMAGE", "ID_FILE_SAVE_AS", "ID_EXPORT_ANIMATION", "-",
             "ID_FILE_PRINT", "ID_FILE_PRINT_PREVIEW", "ID_FILE_PRINT_SETUP", "-"});
  // The recent-files submenu sits between the print block and Exit. It is assigned before
  // updateRecentMenu fills it.
  recentMenu = file->addMenu(QStringLiteral("Последние файлы"));
  add(file, {"-", "ID_APP_EXIT"});
  updateRecentMenu();
  add(menuBar()->addMenu(QStringLiteral("&Правка")), {"ID_EDIT_COPY"});

  QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
  add(view, {"ID_VIEW_PARAMETERS", "-"});
  QMenu* topology = view->addMenu(QStringLiteral("&Топология"));
  add(topology, {"ID_FLAGDRAWLINETOP", "ID_FLAGDRAWSURFACETOP", "ID_DIMENSION23SWITCHTOP"});
  add(topology->addMenu(QStringLiteral("Размер вдоль осей (Size)")),
      {"ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES", "ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANYAXIES"});
  add(topology->addMenu(QStringLiteral("Размеры блоков (Dimensions)")),
      {"ID_VIEW_TOPOLOGY_SIZE_BLOCK", "ID_VIEW_TOPOLOGY_SIZE_LINKLIST"});
  add(topology->addMenu(QStringLiteral("Границы (Boundary)")),
      {"ID_VIEW_TOPOLOGY_BOUNDARY_EPS", "ID_VIEW_TOPOLOGY_BOUNDARY_METAL", "ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC",
       "ID_VIEW_TOPOLOGY_BOUNDARY_ABSORBER", "ID_VIEW_TOPOLOGY_BOUNDARY_INPUT", "ID_VIEW_TOPOLOGY_BOUNDARY_PLASMA"});
  QMenu* eps = view->addMenu(QStringLiteral("&ε и плазма (Eps)"));
  add(eps, {"ID_FLAGDRAWLINEEPS", "ID_FLAGDRAWSURFACEEPS", "ID_DIMENSION23SWITCHEPS", "ID_VIEW_EPS_SIZE"});
  // Exclusive choice of the quantity shown by the ε layer.
  group(eps->addMenu(QStringLiteral("Величина (Type)")),
        {"ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N", "ID_EPS_TYPE_Y", "ID_EPS_TYPE_B"});
  QMenu* field = view->addMenu(QStringLiteral("&Поле (Field)"));
  add(field, {"ID_FLAGDRAWLINE", "ID_FLAGDRAWSURFACE", "ID_DIMENSION23SWITCH", "ID_VIEW_FIELD_SIZE", "ID_FIELD_L",
              "ID_FIELD_VALUE", "ID_FIELD_MODUL", "-"});
  QMenu* scale = field->addMenu(QStringLiteral("Цветовая шкала"));
  // Exclusive choice of the colour scale. The smoothing toggle below shares the submenu but not
  // the group, so it switches on and off independently of the scale.
  group(scale, {"ID_FIELD_SCALE_AUTO", "ID_FIELD_SCALE_WAVE", "ID_FIELD_SCALE_GLOW", "ID_FIELD_SCALE_CUSTOM"});
  add(scale, {"-", "ID_FIELD_SMOOTH"});
  add(field, {"ID_FIELD_ZPERFRAME"});
  view->addSeparator();
  add(view->addMenu(QStringLiteral("&Масштаб (Zoom)")), {"ID_VIEW_ZOOM_P", "ID_VIEW_ZOOM_PX", "ID_VIEW_ZOOM_PY",
                                                        "ID_VIEW_ZOOM_M", "ID_VIEW_ZOOM_MX", "ID_VIEW_ZOOM_MY"});
  add(view->addMenu(QStringLiteral("П&оворот (Rotate)")), {"ID_ROTATE_LEFT", "ID_ROTATE_RIGHT", "-", "ID_ROTATE_TOP",
                                                          "ID_ROTATE_BOTTOM", "-", "ID_ROTATE_LEFTY", "ID_ROTATE_RIGHTY"});
  add(view->addMenu(QStringLiteral("С&двиг (Translate)")),
      {"ID_TRANSLATE_XT", "ID_TRANSLATE_XB", "-", "ID_TRANSLATE_YT", "ID_TRANSLATE_YB", "-", "ID_TRANSLATE_ZT",
       "ID_TRANSLATE_ZB"});
  view->addSeparator();
  add(view->addMenu(QStringLiteral("Окно данных по X (Change Xmax, Xmin)")), {"ID_STRELKLEFT", "ID_STRELKRIGHT"});
  add(view->addMenu(QStringLiteral("Окно данных по Y (Change Ymax, Ymin)")), {"ID_STRELKDOWN", "ID_STRELKUP"});
  add(view, {"-", "ID_VIEW_DEFAULT12", "ID_VIEW_RESET_CAMERA", "ID_VIEW_TOP", "ID_VIEW_REREAD", "-",
             "ID_VIEW_PROPORTIONALLY", "-"});
  // The object name is the only link to this submenu: the later build steps call findChild with
  // it, and if it is not found they skip adding their panel toggles.
  view->addMenu(QStringLiteral("Панели"))->setObjectName(QStringLiteral("panelsMenu"));
  view->addSeparator();
  // The language menu switches the texts of every widget; the command tips follow once it has.
  connect(qori18n::addLanguageMenu(view), &QMenu::triggered, this, [this] {
    // The zero-delay timer defers the work to the event loop, after the language-menu click has
    // been handled. Only actions that carry a "halvixTip" property have their tips reapplied.
    QTimer::singleShot(0, this, [this] {
      for (QAction* a : actionsById)
        if (a->property("halvixTip").isValid()) applyCommandTips(a);
    });
  });

  // Save As and the animation export also appear under File. Both menus hold the same action
  // objects.
  add(menuBar()->addMenu(QStringLiteral("&Такты")),
      {"ID_ANIM_PLAY", "ID_ANIM_PREV", "ID_ANIM_NEXT", "ID_ANIM_FIRST", "ID_ANIM_LAST", "-", "ID_SYNC_KERNEL",
       "ID_SYNC_RECORD", "ID_SYNC_CLEAR", "-", "ID_EXPORT_ANIMATION", "ID_FILE_SAVE_AS"});
  windowMenu = menuBar()->addMenu(QStringLiteral("&Окно"));
  // The window list is rebuilt each time the menu is about to open, so titles and the check mark
  // follow the current sub-windows. The call below fills it once so the menu is not empty before
  // it is first opened.
  connect(windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
  updateWindowMenu();
  add(menuBar()->addMenu(QStringLiteral("&Справка")), {"ID_HELP_MANUAL", "ID_APP_ABOUT"});
}

void MainWindow::updateWindowMenu() {
  // clear() deletes the per-window actions that the menu itself created; the fixed actions from
  // actionsById are only removed and then added again.
  windowMenu->clear();
  for (const char* id : {"ID_WINDOW_NEW", "ID_WINDOW_CASCADE", "ID_WINDOW_TILE_HORZ", "ID_WINDOW_NEXT", "ID_WINDOW_PREV"})
    if (QAction* a = actionsById.value(QString::fromLatin1(id))) windowMenu->addAction(a);
  // Creation order keeps each window's number stable while focus moves between windows.
  const QList<QMdiSubWindow*> subs = mdi->subWindowList(QMdiArea::CreationOrder);
  if (subs.isEmpty()) return;
  windowMenu->addSeparator();
  for (int n = 0; n < subs.size(); ++n) {
    QMdiSubWindow* sub = subs[n];
    // The "&" makes the number a keyboard mnemonic: the first window titled "a.dat" becomes "&1
    // a.dat", shown as "1 a.dat" with the 1 underlined.
    QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(sub->windowTitle()));
    // File names are shown as they are, never through the dictionary.
    a->setProperty("qorNoTranslate", true);
    a->setCheckable(true);
    // Only the active sub-window gets a check mark.
    a->setChecked(sub == mdi->activeSubWindow());
    connect(a, &QAction::triggered, this, [this, sub] { mdi->setActiveSubWindow(sub); });
  }
}

// Builds two top toolbars, a row of main commands and a row for frames, and adds their show/hide
// toggles to the panels menu, which must already exist.
void MainWindow::buildToolbars() {
  auto add = [this](QToolBar* bar, Ids ids) {
    for (const char* id : ids) {
      if (id[0] == '-')
        bar->addSeparator();
      else if (QAction* a = actionsById.value(QString::fromLatin1(id)))
        bar->addAction(a);
    }
  };
  mainToolbar = addToolBar(QStringLiteral("Основная панель"));
  mainToolbar->setObjectName(QStringLiteral("mainToolBar"));
  mainToolbar->setIconSize(QSize(20, 20));
  mainToolbar->setMovable(true);
  // Each id missing from actionsById is skipped, so the toolbar only shows commands that exist.
  add(mainToolbar,
      {"ID_FILE_OPEN", "-", "ID_VIEW_ZOOM_P", "ID_VIEW_ZOOM_PX", "ID_VIEW_ZOOM_PY", "-", "ID_VIEW_ZOOM_M",
       "ID_VIEW_ZOOM_MX", "ID_VIEW_ZOOM_MY", "-", "ID_FLAGDRAWLINETOP", "ID_FLAGDRAWSURFACETOP",
       "ID_DIMENSION23SWITCHTOP", "ID_VIEW_TOPOLOGY_BOUNDARY_EPS", "ID_VIEW_TOPOLOGY_BOUNDARY_METAL",
       "ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC", "ID_VIEW_TOPOLOGY_BOUNDARY_ABSORBER", "ID_VIEW_TOPOLOGY_BOUNDARY_INPUT",
       "ID_VIEW_TOPOLOGY_SIZE_BLOCK", "ID_VIEW_TOPOLOGY_SIZE_LINKLIST", "-", "ID_FLAGDRAWLINEEPS",
       "ID_FLAGDRAWSURFACEEPS", "ID_DIMENSION23SWITCHEPS", "ID_VIEW_EPS_SIZE", "ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N",
       "ID_EPS_TYPE_B", "ID_EPS_TYPE_Y", "-", "ID_FLAGDRAWLINE", "ID_FLAGDRAWSURFACE", "ID_DIMENSION23SWITCH",
       "ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES", "ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANYAXIES", "ID_VIEW_FIELD_SIZE",
       "-", "ID_VIEW_PROPORTIONALLY", "-", "ID_VIEW_DEFAULT12", "-", "ID_FILE_PRINT", "ID_APP_ABOUT"});
  // The break places the frames toolbar on a new row below the main one.
  addToolBarBreak(Qt::TopToolBarArea);

  framesToolbar = addToolBar(QStringLiteral("Такты"));
  framesToolbar->setObjectName(QStringLiteral("animToolBar"));
  framesToolbar->setIconSize(QSize(20, 20));
  add(framesToolbar, {"ID_SYNC_KERNEL", "-", "ID_ANIM_FIRST", "ID_ANIM_PREV", "ID_ANIM_PLAY", "ID_ANIM_NEXT",
                      "ID_ANIM_LAST"});
  // No range is set here, so the slider keeps Qt's default range until other code sets it.
  frameSlider = new QSlider(Qt::Horizontal, framesToolbar);
  frameSlider->setMinimumWidth(260);
  frameSlider->setFocusPolicy(Qt::NoFocus);
  frameSlider->setToolTip(QStringLiteral("Такт"));
  // While updatingActions is set, values pushed into the slider are not sent back to the pane. A
  // user drag stops playback first and then jumps to the chosen frame.
  connect(frameSlider, &QSlider::valueChanged, this, [this](int v) {
    if (updatingActions) return;
    if (FieldPane* pane = activePane()) {
      pane->setPlaying(false);
      pane->setFrame(v);
    }
  });
  framesToolbar->addWidget(frameSlider);
  // The dash is shown until a frame text is written into the label.
  frameLabel = new QLabel(QStringLiteral("—"), framesToolbar);
  frameLabel->setProperty("mono", true);
  frameLabel->setMinimumWidth(110);
  frameLabel->setAlignment(Qt::AlignCenter);
  framesToolbar->addWidget(frameLabel);
  framesToolbar->addSeparator();
  auto* contrast = new QLabel(QStringLiteral("контраст "), framesToolbar);
  contrast->setProperty("dim", true);
  framesToolbar->addWidget(contrast);
  contrastBox = new QSpinBox(framesToolbar);
  // Per the tooltip, the automatic scale limits are divided by this number, so 1 leaves them
  // unchanged and 10 makes the colours ten times more contrasted.
  contrastBox->setRange(1, 100);
  contrastBox->setFocusPolicy(Qt::ClickFocus);
  contrastBox->setToolTip(QStringLiteral("Контраст раскраски и высоты: авто-пределы шкалы делятся на это число "
                                         "(значения за пределами — крайним цветом)"));
  // Uses the same updatingActions guard as the slider. The integer is passed to the pane as a gain
  // factor.
  connect(contrastBox, &QSpinBox::valueChanged, this, [this](int v) {
    if (updatingActions) return;
    if (FieldPane* pane = activePane()) pane->setGain(double(v));
  });
  framesToolbar->addWidget(contrastBox);
  add(framesToolbar, {"-", "ID_VIEW_PARAMETERS", "ID_FIELD_MODUL", "ID_FIELD_VALUE", "ID_FIELD_L", "-",
                      "ID_FILE_SAVE_IMAGE", "ID_EXPORT_ANIMATION"});

  // The speed is set from the parameters dialog; the box only carries the pane's value.
  speedBox = new QSpinBox(this);
  speedBox->setRange(1, 60);
  speedBox->setValue(ViewSettings::load().speed);
  speedBox->setToolTip(QStringLiteral("Скорость проигрывания тактов"));
  speedBox->setFocusPolicy(Qt::ClickFocus);
  // The box is never added to a toolbar and stays hidden; it only carries the speed, starting from
  // the saved settings.
  speedBox->hide();
  // There is no updatingActions check here: every change of value, including one made by code,
  // calls setSpeed on the active pane. Setting the value it already holds emits nothing.
  connect(speedBox, &QSpinBox::valueChanged, this, [this](int v) {
    if (FieldPane* pane = activePane()) pane->setSpeed(v);
  });

  if (auto* panels = findChild<QMenu*>(QStringLiteral("panelsMenu"))) {
    // toggleViewAction is the toolbar's own checkable action, so hiding the toolbar by any means
    // also updates the menu entry. Only its text is replaced.
    QAction* mainToggle = mainToolbar->toggleViewAction();
    mainToggle->setText(QStringLiteral("Основная панель (Toolbar)"));
    panels->addAction(mainToggle);
    QAction* framesToggle = framesToolbar->toggleViewAction();
    framesToggle->setText(QStringLiteral("Панель тактов"));
    panels->addAction(framesToggle);
  }
}

// Builds the status bar: a stretching message field on the left and three fixed fields on the
// right, shown in the order sync, time, backend.
void MainWindow::buildStatusBar() {
  messageLabel = new QLabel(this);
  timeLabel = new QLabel(this);
  syncLabel = new QLabel(this);
  backendLabel = new QLabel(this);
  // Status texts carry file names and numbers: shown as they are, never through the dictionary.
  for (QLabel* label : {messageLabel, timeLabel, syncLabel, backendLabel}) label->setProperty("qorNoTranslate", true);
  // The stretch factor 1 lets the message field take all the width left by the permanent fields.
  statusBar()->addWidget(messageLabel, 1);
  statusBar()->addPermanentWidget(syncLabel);
  statusBar()->addPermanentWidget(timeLabel);
  statusBar()->addPermanentWidget(backendLabel);
  if (auto* panels = findChild<QMenu*>(QStringLiteral("panelsMenu"))) {
    auto* toggle = new QAction(QStringLiteral("Строка состояния (Status Bar)"), this);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    // The menu entry drives the bar's visibility directly. It is registered under
    // ID_VIEW_STATUS_BAR only when the panels menu exists.
    connect(toggle, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
    actionsById.insert(QStringLiteral("ID_VIEW_STATUS_BAR"), toggle);
    panels->addAction(toggle);
  }
  // Registered even when the panels menu is missing, so the main toolbar toggle can always be
  // found by id.
  actionsById.insert(QStringLiteral("ID_VIEW_TOOLBAR"), mainToolbar->toggleViewAction());
}

// Creates the hidden right-side dock with a read-only 20×2 table of colour and start value, filled
// by updateLevels.
void MainWindow::buildLevelsDock() {
  levelsDock = new QDockWidget(QStringLiteral("Уровни цвета"), this);
  levelsDock->setObjectName(QStringLiteral("levelsDock"));
  // The 20 rows match the fixed loop in updateLevels.
  levelsTable = new QTableWidget(20, 2, levelsDock);
  levelsTable->setHorizontalHeaderLabels({QStringLiteral("Цвет"), QStringLiteral("Значение от")});
  levelsTable->verticalHeader()->hide();
  // All 20 rows fit beside the view on a laptop screen without scrolling.
  levelsTable->verticalHeader()->setMinimumSectionSize(18);
  levelsTable->verticalHeader()->setDefaultSectionSize(24);
  levelsTable->horizontalHeader()->setStretchLastSection(true);
  levelsTable->setColumnWidth(0, 54);
  // The table only displays values: cells cannot be edited or selected.
  levelsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  levelsTable->setSelectionMode(QAbstractItemView::NoSelection);
  levelsTable->setFont(theme::monoFont(12, 400));
  levelsDock->setWidget(levelsTable);
  levelsDock->setMinimumWidth(220);
  addDockWidget(Qt::RightDockWidgetArea, levelsDock);
  levelsDock->hide();
  // updateLevels does nothing while the dock is hidden, so the table has to be refreshed when the
  // dock is shown. updateActions also runs, presumably to keep the dock's toggle state current.
  connect(levelsDock, &QDockWidget::visibilityChanged, this, [this] {
    updateLevels();
    updateActions();
  });
  if (auto* panels = findChild<QMenu*>(QStringLiteral("panelsMenu"))) panels->addAction(levelsDock->toggleViewAction());
}

// Writes the active pane's colour levels into the table, and does nothing while the dock is hidden
// or not yet built.
void MainWindow::updateLevels() {
  if (!levelsDock || !levelsDock->isVisible()) return;
  FieldPane* pane = activePane();
  // With no active pane the list is empty, and every cell below gets a blank item.
  const std::vector<LevelInfo> levels = pane ? pane->fieldLevels() : std::vector<LevelInfo>();
  // All 40 cells get new items on every call; the table takes ownership of them and replaces the
  // old ones. Level i goes to row 19−i, so the first level is at the bottom. With 3 levels, rows
  // 19, 18 and 17 are filled and rows 0–16 stay blank. Levels past the 20th are ignored.
  for (int i = 0; i < 20; ++i) {
    auto* colour = new QTableWidgetItem;
    auto* value = new QTableWidgetItem;
    if (i < (int)levels.size()) {
      colour->setBackground(levels[(size_t)i].color);
      // The value is written with six significant digits: 0.000123456789 is shown as
      // "0.000123457".
      value->setText(QString::number(levels[(size_t)i].value, 'g', 6));
    }
    levelsTable->setItem(19 - i, 0, colour);
    levelsTable->setItem(19 - i, 1, value);
  }
}

// Refreshes the four status fields from the active pane. With no pane, it shows the open-file hint
// and clears the other three.
void MainWindow::updateStatus() {
  FieldPane* pane = activePane();
  if (!pane) {
    messageLabel->setText(qori18n::translate(QStringLiteral("Готово. Откройте файл поля: Файл → Открыть (Ctrl+O)")));
    timeLabel->clear();
    syncLabel->clear();
    backendLabel->clear();
    return;
  }
  // The labels are excluded from automatic translation, so the message is translated here
  // explicitly. The time text is shown exactly as the pane gives it.
  messageLabel->setText(qori18n::translate(pane->statusText));
  timeLabel->setText(pane->timeText);
  const FieldDocument& doc = *pane->model.doc;
  const bool ru = qori18n::russian();
  QString sync;
  // The coloured dot is an HTML span, which QLabel renders as rich text. The received-frame count
  // is added only when it is positive: 12 gives "● following: 12 frames from the kernel".
  if (doc.syncEnabled) {
    sync = QStringLiteral("<span style='color:#5ce08a'>●</span> ") +
           (ru ? QStringLiteral("слежение") : QStringLiteral("following"));
    if (doc.receivedCount > 0)
      sync += (ru ? QStringLiteral(": %1 кадр. от ядра") : QStringLiteral(": %1 frames from the kernel"))
                  .arg(doc.receivedCount);
  } else {
    sync = QStringLiteral("<span style='color:#ff6b6b'>●</span> ") +
           (ru ? QStringLiteral("слежение выкл.") : QStringLiteral("following off"));
  }
  syncLabel->setText(sync);
  // An empty backend name clears the field. The frame rate is shown with no decimals, so 59.6 is
  // shown as "60".
  const QString backend = pane->view->backendName;
  backendLabel->setText(backend.isEmpty()
                            ? QString()
                            : (ru ? QStringLiteral("%1 · %2 к/с") : QStringLiteral("%1 · %2 fps")).arg(backend, QString::number(pane->view->fps, 'f', 0)));
}

// Returns the sync command icon with a status dot drawn in its lower-right corner: green when on,
// red when off, the same colours as the status-bar dot.
QIcon MainWindow::syncIcon(bool on) const {
  const QIcon base = commandIcon(QStringLiteral("ID_SYNC_KERNEL"));
  QIcon icon;
  // Pixmaps are made at device pixel ratios 1 and 2 (20×20 and 40×40 physical pixels), so the icon
  // stays sharp on high-density screens. With the ratio set, all drawing below is in 20×20 logical
  // units.
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(int(20 * ratio), int(20 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, base.pixmap(QSize(20, 20), ratio, QIcon::Normal, QIcon::Off));
    // The dark outline separates the dot from the icon beneath it. The dot spans 11.5–19.5 logical
    // units, which keeps it inside the 20-unit square.
    p.setPen(QPen(QColor(0x0a, 0x0e, 0x16), 1.5));
    p.setBrush(on ? QColor(0x5c, 0xe0, 0x8a) : QColor(0xff, 0x6b, 0x6b));
    p.drawEllipse(QRectF(11.5, 11.5, 8, 8));
    p.end();
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
  }
  return icon;
}

}  // namespace halvix
