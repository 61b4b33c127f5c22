#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "about.h"
#include "command_icons.h"
#include "field_pane.h"
#include "parameters_dialog.h"

namespace halvix {

namespace {

const char* const kFilter =
    "Файлы поля (*.ex *.ey *.hz *.em *.tf *.AMP *.FAZ *.frames *.tt);;Поле в такт (*.ex *.tf);;"
    "Амплитуда и фаза (*.AMP *.FAZ);;Серия тактов (*.ex.frames);;Все файлы (*.*)";

}  // namespace

MainWindow::MainWindow() {
  setWindowTitle(QStringLiteral("Halvix — просмотр полей"));
  setWindowIcon(appIcon());
  setAcceptDrops(true);
  mdi = new QMdiArea(this);
  mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setBackground(QColor(0x0a, 0x0e, 0x16));
  setCentralWidget(mdi);
  connect(mdi, &QMdiArea::subWindowActivated, this, [this] {
    FieldPane* pane = activePane();
    if (pane != connectedPane) connectPane(pane);
    updateActions();
    updateStatus();
  });
  buildActions();
  buildMenus();
  messageLabel = new QLabel(this);
  backendLabel = new QLabel(this);
  statusBar()->addWidget(messageLabel, 1);
  statusBar()->addPermanentWidget(backendLabel);
  QSettings settings;
  if (settings.contains(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND")))
    restoreGeometry(settings.value(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND")).toByteArray());
  else
    resize(1500, 920);
  restoreState(settings.value(QStringLiteral("QOR_GraphicsOutputFieldFile/WindowState")).toByteArray(), 0);
  updateActions();
  updateStatus();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::cmd(const QString& id, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
                         std::function<void(FieldPane*)> run, std::function<bool(FieldPane*)> checked,
                         std::function<bool(FieldPane*)> enabled) {
  auto* action = new QAction(commandIcon(id), text, this);
  action->setObjectName(id);
  action->setStatusTip(tip.isEmpty() ? text : tip);
  action->setToolTip(keys.isEmpty() ? action->statusTip()
                                    : action->statusTip() + QStringLiteral(" (") +
                                          keys.first().toString(QKeySequence::NativeText) + QLatin1Char(')'));
  action->setShortcuts(keys);
  if (checked) {
    action->setCheckable(true);
    checkedPredicates.insert(action, checked);
  }
  if (enabled) enabledPredicates.insert(action, enabled);
  connect(action, &QAction::triggered, this, [this, run] {
    if (updatingActions) return;
    if (FieldPane* pane = activePane()) run(pane);
    updateActions();
  });
  actionsById.insert(id, action);
  paneActions << action;
  return action;
}

QAction* MainWindow::appCmd(const QString& id, const QString& text, const QString& tip,
                            const QList<QKeySequence>& keys, std::function<void()> run) {
  auto* action = new QAction(commandIcon(id), text, this);
  action->setObjectName(id);
  action->setStatusTip(tip.isEmpty() ? text : tip);
  action->setToolTip(action->statusTip());
  action->setShortcuts(keys);
  connect(action, &QAction::triggered, this, [run] { run(); });
  actionsById.insert(id, action);
  return action;
}

void MainWindow::buildActions() {
  auto many = [](int frames) { return [frames](FieldPane* p) { return p->frameCount() > frames; }; };
  appCmd("ID_FILE_OPEN", "&Открыть…", "Открыть файл поля (File → Open)", {QKeySequence::Open}, [this] { fileOpen(); });
  cmd("ID_FILE_CLOSE", "&Закрыть", "Закрыть окно документа (File → Close)", {QKeySequence("Ctrl+F4")},
      [this](FieldPane*) { mdi->closeActiveSubWindow(); });
  cmd("ID_FILE_SAVE_IMAGE", "Сохранить &изображение…",
      "Сохранить картинку вида в файл PNG/JPEG (вместо File → Save)", {QKeySequence("Ctrl+S")},
      [this](FieldPane*) { saveImage(); });
  cmd("ID_FILE_SAVE_AS", "Сохранить &такты серией…",
      "Записать все такты в файл .ex.frames (вместо File → Save As)", {}, [this](FieldPane*) { saveSeries(); });
  cmd("ID_EXPORT_ANIMATION", "&Экспорт анимации (GIF / PNG)…", "Записать такты анимацией GIF или кадрами PNG",
      {QKeySequence("Ctrl+Shift+E")}, [this](FieldPane*) { exportAnimation(); });
  cmd("ID_EDIT_COPY", "&Копировать изображение", "Картинка вида — в буфер обмена (Edit → Copy)",
      {QKeySequence::Copy, QKeySequence("Ctrl+Ins")}, [this](FieldPane*) { copyImage(); });
  appCmd("ID_APP_EXIT", "В&ыход", "Закрыть программу (File → Exit)", {QKeySequence("Alt+F4")}, [this] { close(); });
  cmd("ID_VIEW_PARAMETERS", "&Параметры…", "Параметры вида (View → Parameters)", {QKeySequence("Alt+P")},
      [this](FieldPane*) { showParameters(); });
  cmd("ID_ANIM_PLAY", "Пуск / пауза", "Проигрывать такты", {QKeySequence(Qt::Key_Space)},
      [](FieldPane* p) { p->setPlaying(!p->playing); }, [](FieldPane* p) { return p->playing; }, many(1));
  cmd("ID_ANIM_PREV", "Предыдущий такт", "Шаг назад", {QKeySequence(",")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->stepFrame(-1);
      },
      {}, many(1));
  cmd("ID_ANIM_NEXT", "Следующий такт", "Шаг вперёд", {QKeySequence(".")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->stepFrame(1);
      },
      {}, many(1));
  cmd("ID_ANIM_FIRST", "Первый такт", "К первому такту", {QKeySequence("Ctrl+Home")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->setFrame(0);
      },
      {}, many(1));
  cmd("ID_ANIM_LAST", "Последний такт", "К последнему такту (и дальше — за расчётом)", {QKeySequence("Ctrl+End")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->setFrame(p->frameCount() - 1);
      },
      {}, many(1));
  cmd("ID_SYNC_KERNEL", "Следить за расчётом",
      "Синхронизация с работающим ядром: читать каждый новый кадр поля (зелёный — включено)", {},
      [](FieldPane* p) { p->model.doc->setSyncEnabled(!p->model.doc->syncEnabled); },
      [](FieldPane* p) { return p->model.doc->syncEnabled; });
  appCmd("ID_WINDOW_NEW", "&Новое окно", "Ещё одно окно того же документа (Window → New Window)", {},
         [this] { newWindow(); });
  appCmd("ID_WINDOW_CASCADE", "&Каскадом", "Окна каскадом (Window → Cascade)", {}, [this] { mdi->cascadeSubWindows(); });
  appCmd("ID_WINDOW_TILE_HORZ", "&Мозаикой", "Окна мозаикой (Window → Tile)", {}, [this] { mdi->tileSubWindows(); });
  appCmd("ID_APP_ABOUT", "&О программе Halvix…", "Версия и сведения о программе (Help → About)", {},
         [this] { about(); });
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  file->addAction(actionsById.value("ID_FILE_OPEN"));
  file->addAction(actionsById.value("ID_FILE_CLOSE"));
  file->addSeparator();
  for (const char* id : {"ID_FILE_SAVE_IMAGE", "ID_FILE_SAVE_AS", "ID_EXPORT_ANIMATION"}) file->addAction(actionsById.value(id));
  file->addSeparator();
  recentMenu = file->addMenu(QStringLiteral("Последние файлы"));
  file->addSeparator();
  file->addAction(actionsById.value("ID_APP_EXIT"));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
  edit->addAction(actionsById.value("ID_EDIT_COPY"));
  QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
  view->addAction(actionsById.value("ID_VIEW_PARAMETERS"));
  QMenu* frames = menuBar()->addMenu(QStringLiteral("&Такты"));
  for (const char* id : {"ID_ANIM_PLAY", "ID_ANIM_FIRST", "ID_ANIM_PREV", "ID_ANIM_NEXT", "ID_ANIM_LAST"})
    frames->addAction(actionsById.value(id));
  frames->addSeparator();
  frames->addAction(actionsById.value("ID_SYNC_KERNEL"));
  QMenu* window = menuBar()->addMenu(QStringLiteral("&Окно"));
  for (const char* id : {"ID_WINDOW_NEW", "ID_WINDOW_CASCADE", "ID_WINDOW_TILE_HORZ"}) window->addAction(actionsById.value(id));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
  help->addAction(actionsById.value("ID_APP_ABOUT"));
  mainToolbar = addToolBar(QStringLiteral("Главная"));
  mainToolbar->setObjectName(QStringLiteral("mainToolbar"));
  for (const char* id : {"ID_FILE_OPEN", "ID_FILE_SAVE_IMAGE", "ID_EXPORT_ANIMATION", "ID_VIEW_PARAMETERS", "ID_ANIM_FIRST", "ID_ANIM_PREV", "ID_ANIM_PLAY",
                         "ID_ANIM_NEXT", "ID_ANIM_LAST", "ID_SYNC_KERNEL", "ID_APP_ABOUT"})
    mainToolbar->addAction(actionsById.value(id));
  updateRecentMenu();
}

FieldPane* MainWindow::activePane() const {
  QMdiSubWindow* sub = mdi->activeSubWindow();
  if (!sub) {
    const QList<QMdiSubWindow*> all = mdi->subWindowList(QMdiArea::CreationOrder);
    if (all.isEmpty()) return nullptr;
    sub = all.last();
  }
  return qobject_cast<FieldPane*>(sub->widget());
}

void MainWindow::addPaneWindow(FieldPane* pane, const QString& title, bool maximise) {
  QMdiSubWindow* sub = mdi->addSubWindow(pane);
  sub->setWindowTitle(title);
  sub->setWindowIcon(appIcon());
  if (maximise)
    sub->showMaximized();
  else
    sub->showNormal();
  mdi->setActiveSubWindow(sub);
}

FieldPane* MainWindow::openFile(const QString& path) {
  const QString p = QFileInfo(path).absoluteFilePath();
  for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* pane = qobject_cast<FieldPane*>(sub->widget());
    if (pane && QFileInfo(pane->model.doc->path) == QFileInfo(p)) {
      mdi->setActiveSubWindow(sub);
      return pane;
    }
  }
  auto doc = std::make_shared<FieldDocument>();
  doc->open(p);
  auto* pane = new FieldPane(doc, ViewSettings::load());
  QMdiSubWindow* active = mdi->activeSubWindow();
  const bool maximise = mdi->subWindowList().isEmpty() || (active && active->isMaximized());
  addPaneWindow(pane, pane->title(), maximise);
  if (connectedPane != pane) connectPane(pane);
  addRecent(p);
  updateActions();
  updateStatus();
  return pane;
}

void MainWindow::fileOpen() {
  QSettings settings;
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Открыть файл поля"),
                                                          settings.value(QStringLiteral("LastDir")).toString(),
                                                          QString::fromUtf8(kFilter));
  for (const QString& file : files) {
    QSettings().setValue(QStringLiteral("LastDir"), QFileInfo(file).absolutePath());
    openFile(file);
  }
}

void MainWindow::openLastRecent() {
  for (const QString& entry : QSettings().value(QStringLiteral("RecentFiles")).toStringList())
    if (QFileInfo::exists(entry)) {
      openFile(entry);
      return;
    }
}

void MainWindow::newWindow() {
  FieldPane* active = activePane();
  if (!active) return;
  auto* pane = new FieldPane(active->model.doc, active->model.settings);
  addPaneWindow(pane, pane->title() + QStringLiteral(":%1").arg(mdi->subWindowList().size() + 1), false);
}

void MainWindow::connectPane(FieldPane* pane) {
  if (pane == connectedPane) return;
  if (connectedPane) disconnect(connectedPane, nullptr, this, nullptr);
  connectedPane = pane;
  if (!pane) return;
  connect(pane, &FieldPane::statusChanged, this, &MainWindow::updateStatus);
  connect(pane, &FieldPane::stateChanged, this, [this] {
    updateActions();
    updateStatus();
  });
  connect(pane, &FieldPane::requestParameters, this, [this] { showParameters(); });
}

void MainWindow::addRecent(const QString& path) {
  QSettings settings;
  QStringList list = settings.value(QStringLiteral("RecentFiles")).toStringList();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > 7) list.removeLast();
  settings.setValue(QStringLiteral("RecentFiles"), list);
  updateRecentMenu();
}

void MainWindow::updateRecentMenu() {
  recentMenu->clear();
  const QStringList list = QSettings().value(QStringLiteral("RecentFiles")).toStringList();
  for (int n = 0; n < list.size(); ++n) {
    const QString entry = list[n];
    QAction* a = recentMenu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(QDir::toNativeSeparators(entry)));
    connect(a, &QAction::triggered, this, [this, entry] { openFile(entry); });
  }
  recentMenu->setEnabled(!list.isEmpty());
}

void MainWindow::showParameters() {
  FieldPane* pane = activePane();
  if (!pane) return;
  ParametersContext c;
  const FieldDocument& doc = *pane->model.doc;
  if (!doc.frameSlots.empty()) {
    const FieldDocument::Slot& s = doc.frameSlots.front();
    c.lengthUnit = s.longUnit;
    c.timeUnit = s.timeUnit;
    c.lengthFactor = s.longFactor > 0 ? s.longFactor : 1;
    c.Xmin = s.Xmin;
    c.Ymin = s.Ymin;
  } else {
    c.lengthUnit = QStringLiteral("m");
    c.timeUnit = QStringLiteral("s");
  }
  c.hasPlasma = pane->hasPlasma();
  c.epsAvailable = pane->epsAvailable();
  c.epsReason = pane->epsUnavailableReason();
  c.fieldRangeMin = pane->model.zMin;
  c.fieldRangeMax = pane->model.zMax;
  c.epsRangeMin = pane->model.epsMin;
  c.epsRangeMax = pane->model.epsMax;
  QPointer<FieldPane> guard(pane);
  ParametersDialog dialog(pane->model.settings, c,
                          [guard](const ViewSettings& s) {
                            if (guard) guard->applySettings(s);
                          },
                          this);
  if (dialog.exec() == QDialog::Accepted && guard) guard->applySettings(dialog.result());
  updateActions();
}

void MainWindow::about() { qorabout::show(this, QStringLiteral("About Halvix"), QStringLiteral("Halvix"), QString()); }

void MainWindow::updateActions() {
  updatingActions = true;
  FieldPane* pane = activePane();
  for (QAction* a : paneActions) {
    const auto enabled = enabledPredicates.constFind(a);
    a->setEnabled(pane && (enabled == enabledPredicates.constEnd() || enabled.value()(pane)));
    const auto checked = checkedPredicates.constFind(a);
    if (checked != checkedPredicates.constEnd()) a->setChecked(pane && checked.value()(pane));
  }
  if (QAction* play = actionsById.value(QStringLiteral("ID_ANIM_PLAY")))
    play->setIcon(commandIcon(pane && pane->playing ? QStringLiteral("ID_ANIM_PAUSE") : QStringLiteral("ID_ANIM_PLAY")));
  setWindowTitle(pane ? pane->title() + QStringLiteral(" — Halvix") : QStringLiteral("Halvix — просмотр полей"));
  updatingActions = false;
}

void MainWindow::updateStatus() {
  FieldPane* pane = activePane();
  if (!pane) {
    messageLabel->setText(QString());
    backendLabel->setText(QString());
    return;
  }
  const FieldDocument& doc = *pane->model.doc;
  QString text = doc.error;
  if (text.isEmpty() && !doc.frameSlots.empty()) {
    const int i = std::clamp(pane->model.frameIndex, 0, (int)doc.frameSlots.size() - 1);
    const FieldDocument::Slot& s = doc.frameSlots[(size_t)i];
    text = QStringLiteral("такт %1 из %2, nT = %3, t = %4 %5")
               .arg(i + 1)
               .arg(doc.frameSlots.size())
               .arg(s.nT)
               .arg(QString::number(s.time / (s.timeFactor > 0 ? s.timeFactor : 1), 'g', 6), s.timeUnit);
  }
  if (!pane->model.windowError.isEmpty()) text = pane->model.windowError;
  messageLabel->setText(text);
  backendLabel->setText(pane->view->backendName);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QSettings settings;
  settings.setValue(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND"), saveGeometry());
  settings.setValue(QStringLiteral("QOR_GraphicsOutputFieldFile/WindowState"), saveState(0));
  mdi->closeAllSubWindows();
  QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) openFile(url.toLocalFile());
}

}  // namespace halvix
