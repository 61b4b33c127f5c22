/*
 * Builds the kernel program's Qt main window. Menus and a toolbar are made from id tables, and all
 * their actions route through dispatch. An MDI area holds one QorLamvexWindow record (document,
 * view, widget, sub-window) per opened task. Kernel code on any thread reaches the window through
 * file-scope hooks: message boxes, close requests queued onto the GUI thread, and status texts
 * throttled by QorStatusHost. A 200 ms timer and each menu's aboutToShow re-run
 * updateCommandStates, which enables actions from the active view's message map. Closing passes
 * through an event filter and closeEvent, which stop running calculations before anything is
 * deleted.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "about.h"
#include "common_dialogs.h"
#include "compute_dialog.h"
#include "compute_settings.h"
#include "designer_launch.h"
#include "dialog.h"
#include "kernel_app.h"
#include "kernel_view.h"
#include "lamvex_compat.h"
#include "message_map.h"
#include "printing.h"
#include "qori18n.h"
#include "recent_files.h"
#include "run_state.h"
#include "status_panes.h"
#include "theme.h"
#include "view_commands.h"
#include "view_host.h"
#include "win_app.h"

namespace {

// Set by the constructor and cleared last by the destructor; the hooks below read it from any
// thread and do nothing while it is null.
std::atomic<MainWindow*> g_mainWindow{nullptr};
QorStatusHost g_statusHost;
// Test hooks: when set, the answerer replaces every message box and the query replaces the check
// for a running viewer program.
std::atomic<int (*)(const QString&, unsigned)> g_answerer{nullptr};
std::atomic<bool (*)(const QString&)> g_programQuery{nullptr};

// A row with id 0 becomes a separator; checkable is passed through to the action.
struct MenuRow {
  unsigned id;
  const char* text;
  const char* shortcut;
  bool checkable;
};

const MenuRow kFileMenu[] = {
    {57600, "&New task (QUZ Designer)...", "Ctrl+N", false},
    {57601, "&Open...", "Ctrl+O", false},
    {57602, "&Close", nullptr, false},
    {57603, "&Save", "Ctrl+S", false},
    {57604, "Save &As...", nullptr, false},
    {0, nullptr, nullptr, false},
    {57607, "&Print...", "Ctrl+P", false},
    {57609, "Print Pre&view", nullptr, false},
    {57606, "P&rint Setup...", nullptr, false},
    {0, nullptr, nullptr, false},
    {57665, "E&xit", nullptr, false},
};
const MenuRow kEditMenu[] = {
    {32771, "&Edit", "Alt+F7", false}, {0, nullptr, nullptr, false}, {57643, "&Undo", "Ctrl+Z", false},
    {0, nullptr, nullptr, false},      {57635, "Cu&t", "Ctrl+X", false}, {57634, "&Copy", "Ctrl+C", false},
    {57637, "&Paste", "Ctrl+V", false},
};
const MenuRow kViewMenu[] = {
    {32785, "Outp&ut", "Alt+Shift+F4", false},
    {32802, "&Field and topology", nullptr, false},
    {32781, "St&atistics", "Shift+F4", false},
    {32813, "S-&matrix", "Ctrl+Shift+F4", false},
    {32818, "&Directional Pattern", "Ctrl+Alt+F4", false},
};
const MenuRow kRunMenu[] = {
    {32773, "Run", "F5", false},         {32778, "Load first step", "Shift+F5", false}, {0, nullptr, nullptr, false},
    {32779, "Run Step", "F8", false},    {32780, "Load Step", "Shift+F8", false},       {0, nullptr, nullptr, false},
    {32776, "Skip Step", "Ctrl+F6", false}, {32777, "Back Step", "Alt+F6", false},   {0, nullptr, nullptr, false},
    {32774, "&Stop", "Alt+F5", false},
};
const MenuRow kConfigViewerMenu[] = {
    {32796, "&Output signal", nullptr, false},
    {32803, "&Field", nullptr, false},
    {32814, "&S-matrix", nullptr, false},
    {32820, "Directional Pattern", nullptr, false},
};
// The first three rows are checkable toggles; the last is a plain command.
const MenuRow kConfigTailMenu[] = {
    {32783, "T&opology", "F4", true},
    {32784, "&Field", "Ctrl+F4", true},
    {32804, "&Synchronization", nullptr, true},
    {32821, "&Directional Pattern", nullptr, false},
};

struct ToolRow {
  unsigned id;
  const char* icon;
  const char* tip;
};
// A row reuses the menu action of the same id where one exists. icon selects the themed icon and
// names the button, tip becomes the tooltip, and id 0 adds a separator.
const ToolRow kToolBar[] = {
    {57600, "quzdesigner", "New task (QUZ Designer)"},
    {57601, "ID_FILE_OPEN", "Open"},
    {0, nullptr, nullptr},
    {32771, "ID_EDIT_EDIT", "Extern edit"},
    {32785, "ID_VIEW_OUTPUT", "View output"},
    {32802, "ID_VIEW_FIELD_1", "View field and topology"},
    {32813, "ID_CONFIG_SMATRIX", "View S-matrix"},
    {32818, "ID_VIEW_DIRECTIONALPATTERN", "View Directional Pattern"},
    {0, nullptr, nullptr},
    {32781, "ID_VIEW_STATISTICS", "View statistics dialog"},
    {0, nullptr, nullptr},
    {32778, "ID_RUN_RESTARTALL", "Load first step"},
    {32773, "ID_RUN_RUN", "Run"},
    {32774, "ID_RUN_STOP", "Stop"},
    {32779, "ID_RUN_STARTSTEP", "Run step"},
    {32780, "ID_RUN_RESTARTSTEP", "Load step"},
    {32776, "ID_RUN_SKIPSTEP", "Skip step"},
    {32777, "ID_RUN_BACKSTEP", "Back step"},
    {0, nullptr, nullptr},
    {32783, "ID_VIEW_TOPOLOGY", "Output topology"},
    {32784, "ID_VIEW_FIELD", "Output fields"},
    {32804, "ID_CONFIG_SINCHRONIZATION", "Synchronization"},
    {32821, "ID_CONFIG_DIRECTIONALPATTERN", "Export to directional Pattern file"},
    {0, nullptr, nullptr},
    {32808, "ID_CONFIG_SOUND", "Sound effect"},
    {32815, "ID_CONFIG_AUTORUN", "Batch mode"},
    {0, nullptr, nullptr},
    {57607, "ID_FILE_PRINT", "Print"},
    {57664, "ID_APP_ABOUT", "About"},
};

// Command ids whose toolbar icon is switched by updateViewerIndicators according to whether the
// named program is running.
const struct {
  unsigned id;
  const char* icon;
  const char* exe;
} kViewers[] = {
    {57600, "quzdesigner", "QuzDesigner.exe"},     {32785, "ID_VIEW_OUTPUT", "qorzeb.exe"},
    {32802, "ID_VIEW_FIELD_1", "halvix.exe"},      {32813, "ID_CONFIG_SMATRIX", "qormarvo.exe"},
    {32818, "ID_VIEW_DIRECTIONALPATTERN", "qor_wq.exe"},
};

// Falls back to "Lamvex" when the program registers no application info.
QString WindowTitle() {
  const QorAppInfo* info = QorLamvexApp();
  return info ? QString::fromLatin1(info->title) : QStringLiteral("Lamvex");
}

// Asks a question (Yes/No) or shows a warning; the answerer of the tests stands in for the box.
int AskBox(QWidget* parent, const QString& text, unsigned flags, bool warning) {
  if (auto answerer = g_answerer.load()) return answerer(text, flags);
  // Flag bit 4 selects the Yes/No form, which returns 6 for Yes and 7 for anything else, Escape
  // included. Any other flags give a single OK box that returns 1.
  if (flags & 4) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, WindowTitle(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // A Yes here stops something (a run): it takes a click or a deliberate key, never a bare
    // Enter or Escape, and the tests answer the box through the modal runner.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return qorRunModal(&box) == QMessageBox::Yes ? 6 : 7;
  }
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, WindowTitle(), text, QMessageBox::Ok,
                  parent);
  box.exec();
  return 1;
}

}  // namespace

// ---- Message boxes and close requests (any thread) ----

void QorSetMessageBoxAnswerer(int (*answerer)(const QString&, unsigned)) { g_answerer = answerer; }

void QorSetProgramQuery(bool (*query)(const QString&)) { g_programQuery = query; }

int QorQtMessageBox(const char* text, unsigned flags) {
  const QString message = QString::fromLocal8Bit(text ? text : "");
  QCoreApplication* app = QCoreApplication::instance();
  // From a thread other than the application's, or before an application exists, no box can be
  // shown. The text goes to the Qt warning log, and the call answers 6 (as for Yes) to a Yes/No
  // request, otherwise 1.
  if (!app || QThread::currentThread() != app->thread()) {
    qWarning("%s", message.toLocal8Bit().constData());
    return (flags & 4) ? 6 : 1;
  }
  return AskBox(g_mainWindow, message, flags, false);
}

int QorQtMessage(const char* text) { return QorQtMessageBox(text, 0); }

void QorQtCloseFrame(unsigned) {
  // The queued call runs closeFromKernel on the GUI thread, so a kernel close passes the same
  // closeEvent checks as a user close; the code argument is not used.
  if (MainWindow* w = g_mainWindow) QMetaObject::invokeMethod(w, "closeFromKernel", Qt::QueuedConnection);
}

namespace {
qint64 MonotonicMs() {
  // The clock is started exactly once, on the first call, even when several threads arrive
  // together; results are milliseconds since that first call.
  static QElapsedTimer clock;
  static std::once_flag once;
  std::call_once(once, [] { clock.start(); });
  return clock.elapsed();
}
}  // namespace

// Drops undelivered texts and the scheduled flag, so a new window starts from an empty queue.
void QorStatusHost::reset() {
  QMutexLocker lock(&m_lock);
  m_pending.clear();
  m_flushScheduled = false;
}

void QorStatusHost::hostSetStatusText(int pane, const char* text) {
  MainWindow* w = g_mainWindow;
  if (!w) return;
  const QString message = QString::fromLocal8Bit(text ? text : "");
  QMutexLocker lock(&m_lock);
  if (pane == 1 && message.startsWith(QStringLiteral("nTmax "))) {
    // Older texts of the pane belong to the previous phase: drop them, deliver this one now.
    m_pending.remove(1);
    QMetaObject::invokeMethod(w, "setStatusPane", Qt::QueuedConnection, Q_ARG(int, pane), Q_ARG(QString, message));
    return;
  }
  // Texts are coalesced per pane with the newest winning, and at most one flush is pending at a
  // time.
  m_pending[pane] = message;
  if (m_flushScheduled) return;
  m_flushScheduled = true;
  // This spaces deliveries at least 50 ms apart. Last delivery 20 ms ago gives a 30 ms wait; 70 ms
  // ago gives -20, clamped to 0.
  const int wait = (int)std::max<qint64>(0, 50 - (MonotonicMs() - m_lastDelivery));
  // The caller may be a worker thread, so the timer is started by a functor queued to the GUI
  // thread; it is tied to w and ends with the window.
  QMetaObject::invokeMethod(
      w, [this, w, wait] { QTimer::singleShot(wait, w, [this] { flush(); }); }, Qt::QueuedConnection);
}

// Takes the pending map under the lock and delivers outside it, so setStatusPane never runs while
// a worker waits on m_lock. Texts that arrive during delivery schedule a new flush.
void QorStatusHost::flush() {
  QMap<int, QString> texts;
  {
    QMutexLocker lock(&m_lock);
    texts.swap(m_pending);
    m_flushScheduled = false;
    m_lastDelivery = MonotonicMs();
  }
  MainWindow* w = g_mainWindow;
  if (!w) return;
  for (auto it = texts.begin(); it != texts.end(); ++it) w->setStatusPane(it.key(), it.value());
}

// ---- Construction ----

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // Published first so the hooks installed next can find the window as soon as they fire.
  g_mainWindow = this;
  g_statusHost.reset();
  QorInstallProgramResources();
  QorLamvexInstallPostMessage();
  qor_message_handler_slot() = [](const char* text) { QorQtMessage(text); };
  QorLamvexSetMessageBoxHandler(QorQtMessageBox);
  // Close requests from the run state now end in QorQtCloseFrame.
  QorLamvexSetCloseHandler(QorQtCloseFrame);
  QorInstallViewCommands();
  setWindowTitle(WindowTitle());
  setWindowIcon(theme::appIcon());
  mdiArea = new QMdiArea(this);
  mdiArea->setViewMode(QMdiArea::SubWindowView);
  // The area paints its own brush (Qt's grey by default); the style sheet does not reach it.
  mdiArea->setBackground(QColor(0x07, 0x0a, 0x10));
  setCentralWidget(mdiArea);
  connect(mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);
  createMenus();
  createToolBar();
  createStatusBar();
  // Created after the status bar. Its status bar forwards to the shared status host, and it is
  // registered as the application's main window and main-frame pointer for kernel code.
  mainFrame = new CMainFrame;
  mainFrame->m_wndStatusBar.qorSetHost(&g_statusHost);
  AfxGetApp()->m_pMainWnd = mainFrame;
  SetMainFramePointer__(mainFrame);
  QorSetStatusPaneHost(&g_statusHost);
  // Keeps enabled states, viewer indicators and progress current while a calculation runs without
  // user input.
  refreshTimer.setInterval(200);
  connect(&refreshTimer, &QTimer::timeout, this, &MainWindow::updateCommandStates);
  refreshTimer.start();
  resize(1130, 700);
  // A window drawn nowhere (a batch run without a display) has no placement of its own: the one
  // the user left on the screen stays as it was.
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    qorui::keepPlacement(this, QStringLiteral("MainWindow"));
  qorui::installMouseGrabWatchdog(this);
  updateCommandStates();
}

MainWindow::~MainWindow() {
  refreshTimer.stop();
  // Disconnected first so sub-window activations during teardown do not run updateCommandStates
  // over records being deleted.
  disconnect(mdiArea, nullptr, this, nullptr);
  for (QorLamvexWindow* w : windows) {
    // Documents of hidden sub-windows may still calculate: stop and wait before deleting.
    w->doc->StopAndWait();
    // The widget is detached before its view is deleted. Records are deleted only here, since
    // sub-windows are not deleted on close.
    w->widget->setView(nullptr);
    delete w->view;
    delete w->doc;
    delete w;
  }
  windows.clear();
  // The kernel-facing pointers are withdrawn before the frame is deleted; g_mainWindow goes last.
  QorSetStatusPaneHost(nullptr);
  SetMainFramePointer__(nullptr);
  AfxGetApp()->m_pMainWnd = nullptr;
  delete mainFrame;
  mainFrame = nullptr;
  g_mainWindow = nullptr;
}

// Each command action carries its id as data and as object name cmd_<id>, and triggering it calls
// dispatch(id). A second action with the same id replaces the first in the map, so lookups find
// the last one made.
QAction* MainWindow::makeAction(unsigned id, const QString& text, const QString& shortcut, bool checkable) {
  QAction* action = new QAction(text, this);
  action->setData(id);
  action->setObjectName(QStringLiteral("cmd_%1").arg(id));
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
  action->setCheckable(checkable);
  connect(action, &QAction::triggered, this, [this, id] { dispatch(id); });
  actions.insert(id, action);
  return action;
}

void MainWindow::createMenus() {
  auto fill = [this](QMenu* menu, const MenuRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (rows[i].id == 0)
        menu->addSeparator();
      else
        menu->addAction(makeAction(rows[i].id, QString::fromLatin1(rows[i].text),
                                   rows[i].shortcut ? QString::fromLatin1(rows[i].shortcut) : QString(),
                                   rows[i].checkable));
    }
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  fill(file, kFileMenu, std::size(kFileMenu));
  recentFiles = new QorRecentFiles(this);
  // The recent-file entries go before the File menu's last separator, the one in front of Exit.
  QList<QAction*> fileActions = file->actions();
  QAction* lastSeparator = nullptr;
  for (QAction* a : fileActions)
    if (a->isSeparator()) lastSeparator = a;
  recentFiles->attachToMenu(file, lastSeparator);
  recentFiles->load();
  connect(recentFiles, &QorRecentFiles::fileRequested, this, [this](const QString& p) { openDocument(p); });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  fill(edit, kEditMenu, std::size(kEditMenu));
  // The Edit action's text follows the interface language.
  qori18n::setOwnText(actions.value(32771), "&Редактор задания", "&Edit");

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  fill(view, kViewMenu, std::size(kViewMenu));
  view->addSeparator();
  QAction* toolbarToggle = view->addAction(QStringLiteral("&Toolbar"));
  toolbarToggle->setCheckable(true);
  toolbarToggle->setChecked(true);
  connect(toolbarToggle, &QAction::toggled, this, [this](bool on) {
    if (QToolBar* bar = findChild<QToolBar*>()) bar->setVisible(on);
  });
  QAction* statusToggle = view->addAction(QStringLiteral("&Status Bar"));
  statusToggle->setCheckable(true);
  statusToggle->setChecked(true);
  connect(statusToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

  QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
  fill(run, kRunMenu, std::size(kRunMenu));

  QMenu* config = menuBar()->addMenu(QStringLiteral("&Config"));
  // Not made through makeAction, so it has no id, is not in the action map and is never disabled
  // by updateCommandStates.
  QAction* compute = config->addAction(
      QIcon(QStringLiteral(":/qoricons/app/") + theme::program() + QStringLiteral("_sm.svg")),
      QStringLiteral("Compute (&GPU)..."));
  connect(compute, &QAction::triggered, this, &MainWindow::onComputeSettings);
  qori18n::addLanguageMenu(config);
  config->addSeparator();
  config->addAction(makeAction(32775, QStringLiteral("&Editor"), QString(), false));
  config->addSeparator();
  QMenu* viewer = config->addMenu(QStringLiteral("Viewer"));
  fill(viewer, kConfigViewerMenu, std::size(kConfigViewerMenu));
  config->addMenu(QStringLiteral("&Color"))->addAction(makeAction(32793, QStringLiteral("&BackGround"), QString(), false));
  config->addMenu(QStringLiteral("&Format"))
      ->addAction(makeAction(32794, QStringLiteral("&OutputDataFile"), QString(), false));
  config->addSeparator();
  fill(config, kConfigTailMenu, std::size(kConfigTailMenu));
  config->addSeparator();
  QMenu* sound = config->addMenu(QStringLiteral("Sound"));
  sound->addAction(makeAction(32808, QStringLiteral("On/Off"), QString(), true));
  sound->addAction(makeAction(32810, QStringLiteral("Melody"), QString(), false));
  config->addAction(makeAction(32815, QStringLiteral("&AutoRun"), QString(), true));
  config->addAction(makeAction(32817, QStringLiteral("Setup"), QString(), false));

  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  connect(window->addAction(QStringLiteral("&Cascade")), &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
  connect(window->addAction(QStringLiteral("&Tile")), &QAction::triggered, mdiArea, &QMdiArea::tileSubWindows);
  connect(window->addAction(QStringLiteral("&Arrange Icons")), &QAction::triggered, mdiArea,
          &QMdiArea::tileSubWindows);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  const QorAppInfo* info = QorLamvexApp();
  help->addAction(makeAction(57664, info ? QString::fromLatin1(info->aboutText) : QStringLiteral("&About..."),
                             QString(), false));

  // findChildren also returns submenus such as Viewer and Sound, so every menu refreshes action
  // states as it opens.
  for (QMenu* menu : menuBar()->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommandStates);
}

void MainWindow::createToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
  bar->setMovable(false);
  bar->setIconSize(QSize(30, 30));
  for (const ToolRow& row : kToolBar) {
    if (row.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = actions.value(row.id);
    // Only an id without a menu action gets a new one, so menu and toolbar share one action and
    // its state where ids match.
    if (!action) action = makeAction(row.id, QString::fromLatin1(row.tip), QString(), false);
    action->setIcon(theme::commandIcon(QString::fromLatin1(row.icon)));
    action->setToolTip(QString::fromLatin1(row.tip));
    bar->addAction(action);
    if (QWidget* button = bar->widgetForAction(action)) {
      // tb_<icon> object names and the accessible names let buttons be found by name.
      button->setObjectName(QStringLiteral("tb_") + QString::fromLatin1(row.icon));
      button->setAccessibleName(QString::fromLatin1(row.tip));
    }
  }
}

void MainWindow::createStatusBar() {
  QStatusBar* bar = statusBar();
  progressBar = new QProgressBar(bar);
  progressBar->setObjectName(QStringLiteral("qorProgress"));
  progressBar->setRange(0, 100);
  progressBar->setTextVisible(false);
  progressBar->setFixedSize(220, 6);
  progressBar->hide();
  stageLabel = new QLabel(bar);
  stageLabel->setObjectName(QStringLiteral("qorProgressStage"));
  // Fixed to a long stage text's width plus 16 pixels, so changing stage texts do not resize the
  // bar.
  stageLabel->setFixedWidth(
      QFontMetrics(stageLabel->font()).horizontalAdvance(QStringLiteral("Шаг 10 из 10 · Подготовка: препроцессор")) + 16);
  stageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  stageLabel->hide();
  messageLabel = new QorStatusPaneLabel(QStringLiteral("Ready"), bar);
  paneLabel1 = new QLabel(bar);
  paneLabel1->setMinimumWidth(40);
  paneLabel2 = new QLabel(bar);
  paneLabel2->setMinimumWidth(40);
  computeStatusLabel = new QLabel(qorComputeStatusText(), bar);
  computeStatusLabel->setObjectName(QStringLiteral("qorComputeStatus"));
  computeStatusLabel->setMinimumWidth(40);
  bar->addWidget(progressBar);
  bar->addWidget(stageLabel);
  bar->addWidget(messageLabel, 1);
  bar->addPermanentWidget(paneLabel1);
  bar->addPermanentWidget(paneLabel2);
  bar->addPermanentWidget(computeStatusLabel);
}

QLabel* MainWindow::statusPane(int pane) const {
  // 0 is the message label, 1 the first permanent pane, and any other number the second.
  return pane == 0 ? messageLabel : pane == 1 ? paneLabel1 : paneLabel2;
}

// ---- Commands ----

QorLamvexWindow* MainWindow::activeDocument() const {
  QMdiSubWindow* sub = mdiArea->activeSubWindow();
  // When the area reports no active sub-window, its current one is used. A null sub-window never
  // matches a record.
  if (!sub) sub = mdiArea->currentSubWindow();
  for (QorLamvexWindow* w : windows)
    if (w->subWindow == sub && sub) return w;
  return nullptr;
}

void MainWindow::dispatch(unsigned id) {
  QorLamvexWindow* active = activeDocument();
  // Commands are ignored while the active document is being closed by confirmDocumentClose.
  if (active && active == closingDocument) return;
  // Print setup works without a document, while print and preview need an active one and are
  // otherwise dropped. These ids never reach the view's handlers.
  if (id == 57606 || id == 57607 || id == 57609) {
    if (id == 57606)
      qorprint::pageSetup(this);
    else if (active && id == 57607)
      qorprint::printView(this, active->view, QString::fromLocal8Bit(active->doc->GetTitle().c_str()));
    else if (active && id == 57609)
      qorprint::previewView(this, active->view, QString::fromLocal8Bit(active->doc->GetTitle().c_str()));
    return;
  }
  // Run and Run Step set up the progress display before the command is dispatched.
  if (id == 32773 || id == 32779) prepareProgress(id);
  // For a task the designer can open, Edit launches the designer when it is found and starts.
  // Otherwise Edit falls through to the view's own handler.
  if (id == 32771 && active) {
    const QString path = QString::fromLocal8Bit(active->doc->GetPathName().c_str());
    if (qordesigner::isDesignerTask(path) && !quzDesignerPath().isEmpty() && launchQuzDesigner(path))
      return;
  }
  // A command the view handles repaints its viewport and refreshes states at once instead of
  // waiting for the timer.
  if (active && qorcmd::dispatchCommand(id, active->view)) {
    active->widget->viewport()->update();
    updateCommandStates();
    return;
  }
  // Reached only by ids no view handled; with no document open, these are the only commands that
  // act.
  switch (id) {
    case 57600: launchQuzDesigner(QString()); break;
    case 57601: onOpenDocument(); break;
    case 57602: onCloseDocument(); break;
    case 57664: onAbout(); break;
    case 57665: close(); break;
    default: break;
  }
}

void MainWindow::updateCommandStates() {
  QorLamvexWindow* active = activeDocument();
  for (auto it = actions.begin(); it != actions.end(); ++it)
    it.value()->setEnabled(active || (it.key() & ~0x41u) == 57600);
  if (active) {
    // The view sets check and enable states first. Every action outside kKept whose id has no
    // command entry in the view's message map is then disabled, whatever updateActions set.
    qorcmd::updateActions(actions, active->view);
    MfcMessageMap map;
    active->view->QorBuildMessageMap(map);
    static const unsigned kKept[] = {57600, 57601, 57602, 57606, 57607, 57609, 57664, 57665, 32771};
    for (auto it = actions.begin(); it != actions.end(); ++it) {
      if (std::find(std::begin(kKept), std::end(kKept), it.key()) != std::end(kKept)) continue;
      if (!map.commands.count(it.key())) it.value()->setEnabled(false);
    }
  }
  updateViewerIndicators();
  refreshProgress();
}

void MainWindow::updateViewerIndicators() {
  for (const auto& row : kViewers) {
    QAction* action = actions.value(row.id);
    // Checkable actions are skipped. The icon is replaced only when the running state changes,
    // tracked in the qorIndicator property. A null themed icon leaves the property unset, so the
    // next refresh tries again.
    if (!action || action->isCheckable()) continue;
    const QString exe = QString::fromLatin1(row.exe);
    const auto query = g_programQuery.load();
    const bool running = query ? query(exe) : theme::programRunning(exe);
    const QString state = running ? QStringLiteral("on") : QStringLiteral("off");
    if (action->property("qorIndicator").toString() == state) continue;
    QIcon icon = theme::commandIconState(QString::fromLatin1(row.icon), running);
    if (icon.isNull()) continue;
    action->setIcon(icon);
    action->setProperty("qorIndicator", state);
  }
}

void MainWindow::openDocument(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The path must survive a round trip through the local 8-bit encoding, since it is passed on as
  // bytes; a path that does not is refused with a warning box.
  if (QString::fromLocal8Bit(absolute.toLocal8Bit()) != absolute) {
    AskBox(this,
           qori18n::tr("Путь к заданию содержит символы, которые программа не поддерживает (допустимы латиница и "
                       "кириллица):\n%1",
                       "The task path contains characters the program does not support (Latin and Cyrillic "
                       "only):\n%1")
               .arg(QDir::toNativeSeparators(absolute)),
           0, true);
    return;
  }
  openTaskFile(QFile::encodeName(absolute));
}

void MainWindow::openTaskFile(const QByteArray& path) {
  // Latin-1 carries every byte through the path cleaning, which looks at "/" and "." only.
  QString cleaned = QString::fromLatin1(path);
  // A relative byte path is made absolute against the process's working directory before cleaning.
  if (!cleaned.startsWith('/')) {
    char* here = ::getcwd(nullptr, 0);
    cleaned = QString::fromLatin1(here ? here : ".") + '/' + cleaned;
    std::free(here);
  }
  const QByteArray absolute = QDir::cleanPath(cleaned).toLatin1();
  const int slash = absolute.lastIndexOf('/');
  // The folder is everything before the last slash. For a path directly under the root such as
  // /task.ext, slash is 0, so the folder is "/" and the file name is task.ext.
  const QByteArray folder = slash > 0 ? absolute.left(slash) : QByteArray("/");
  const QByteArray fileName = absolute.mid(slash + 1);
  // A folder that cannot be entered leaves the current one; the task then says what it cannot read.
  [[maybe_unused]] const int entered = ::chdir(folder.constData());
  auto* record = new QorLamvexWindow;
  record->doc = new CLamvex_HDoc;
  // Paths keep "/": the kernel and its children read them as they are.
  record->doc->SetPathName(absolute.constData());
  record->doc->SetTitle(fileName.constData());
  record->view = new CLamvex_HView;
  record->view->m_pDocument = record->doc;
  record->widget = new MfcViewWidget(this);
  record->widget->setView(record->view);
  connect(record->widget, &MfcViewWidget::statusTextChanged, this,
          [this](int pane, const QString& text) { setStatusPane(pane, text); });
  record->subWindow = mdiArea->addSubWindow(record->widget);
  record->subWindow->setWindowIcon(theme::appIcon());
  // Shown as the text it is: UTF-8, or CP1251 for a name from an old archive.
  record->subWindow->setWindowTitle(qorTextFrom8Bit(fileName.constData()));
  // Closing a sub-window only hides it; the record stays in windows and is freed in the
  // destructor.
  record->subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  // Lets eventFilter refuse a sub-window's close while its calculation runs.
  record->subWindow->installEventFilter(this);
  // Any system-menu entry bound to Ctrl+F4 loses the shortcut, which the Config Field action also
  // uses.
  if (QMenu* menu = record->subWindow->systemMenu())
    for (QAction* a : menu->actions())
      if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) a->setShortcut(QKeySequence());
  record->widget->show();
  record->subWindow->showMaximized();
  windows.append(record);
  // A name that is no text of the local code page could not be opened again from the list.
  if (QFile::encodeName(QFile::decodeName(absolute)) == absolute) recentFiles->add(QFile::decodeName(absolute));
  record->widget->initialUpdate();
  updateCommandStates();
}

void MainWindow::onNewDocument() { launchQuzDesigner(QString()); }

void MainWindow::onOpenDocument() {
  const QorAppInfo* info = QorLamvexApp();
  // "All files" in the interface language: the dictionary's line for it serves another program's text.
  const QString filter = (info ? QString::fromLatin1(info->fileFilter) : QString()) + QStringLiteral(";;") +
                         qori18n::tr("Все файлы (*.*)", "All Files (*.*)");
  // Through the window layer's modal runner, which tests answer.
  QFileDialog dialog(this, QStringLiteral("Open"), QString(), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // A cancel changes nothing, and only the first selected file is opened.
  if (qorRunModal(&dialog) != QDialog::Accepted) return;
  const QString file = dialog.selectedFiles().value(0);
  if (!file.isEmpty()) openDocument(file);
}

void MainWindow::onCloseDocument() {
  if (QMdiSubWindow* sub = mdiArea->activeSubWindow()) sub->close();
}

void MainWindow::onAbout() {
  const QorAppInfo* info = QorLamvexApp();
  if (!info) return;
  // The '&' mnemonic marker of the menu text is removed for the about title.
  qorabout::show(this, QString::fromLatin1(info->aboutText).remove('&'), QString::fromLatin1(info->versionText),
                 QStringLiteral("%1<br>Model : %2")
                     .arg(QString::fromLatin1(info->legalText), QString::fromLatin1(GetModel())));
}

void MainWindow::onComputeSettings() {
  ComputeDialog dialog(this);
  // The compute status pane is refreshed only after the dialog is accepted.
  if (qorRunModal(&dialog) == QDialog::Accepted && computeStatusLabel)
    computeStatusLabel->setText(qorComputeStatusText());
}

void MainWindow::onSubWindowActivated(QMdiSubWindow*) { updateCommandStates(); }

bool MainWindow::stopAllAndConfirm() {
  for (QorLamvexWindow* w : windows) {
    // In a batch run no question is asked. Otherwise each running document asks once, and a single
    // No cancels the close before anything is stopped. Afterwards every document is stopped and
    // waited for.
    if (!w->doc->IsRun() || IsBatchRun()) continue;
    const int answer = AskBox(this, qori18n::tr("Идёт расчёт. Остановить и закрыть?",
                                                "Computation in progress. Stop and close?"),
                              4, true);
    if (answer != 6) return false;
  }
  for (QorLamvexWindow* w : windows) w->doc->StopAndWait();
  return true;
}

bool MainWindow::confirmDocumentClose(QorLamvexWindow* w) {
  // A second close of a document that is already closing is refused, so its wait is not started
  // twice.
  if (w == closingDocument) return false;
  CLamvex_HDoc* doc = w->doc;
  // A document that can close and has no running worker closes without a question.
  if (doc->CanCloseFrame(nullptr) && !doc->IsWorkerRunning()) return true;
  if (!IsBatchRun() && AskBox(this, qori18n::tr("Идёт расчёт. Остановить и закрыть?",
                                               "Computation in progress. Stop and close?"),
                             4, true) != 6)
    return false;
  // While this close and its wait run, dispatch ignores the document and closeEvent defers a
  // main-window close, which is then queued below.
  closingDocument = w;
  doc->OnCloseDocument();
  doc->WaitForWorker();
  closingDocument = nullptr;
  if (closeAfterDocument) {
    closeAfterDocument = false;
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
  }
  return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    for (QorLamvexWindow* w : windows) {
      if (w->subWindow != watched) continue;
      // On true the loop breaks and the event goes on, so the sub-window closes; on false the
      // close is ignored and filtered out here.
      if (confirmDocumentClose(w)) break;
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closingDocument) {
    // The wait for a closing task window's run goes on below this call: close after it.
    closeAfterDocument = true;
    event->ignore();
    return;
  }
  if (stopAllAndConfirm()) {
    event->accept();
    // Stopped once the close is accepted, so no state refresh runs during teardown.
    refreshTimer.stop();
  } else {
    event->ignore();
  }
}

// Target of the call queued by QorQtCloseFrame.
void MainWindow::closeFromKernel() { close(); }

// ---- The task designer ----

QString MainWindow::quzDesignerPath() const {
  // An empty result means no designer was found; dispatch then leaves Edit to the view.
  return qordesigner::designerPath(const_cast<MainWindow*>(this), false);
}

bool MainWindow::launchQuzDesigner(const QString& task) {
  const bool started = qordesigner::launchDesigner(this, task);
  // The designer's toolbar indicator reflects the launch at once instead of at the next timer
  // tick.
  updateViewerIndicators();
  return started;
}
