// The main window machinery of the graph viewers.
#include "graph_main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

#include <unistd.h>

#include "dialog.h"
#include "message_map.h"
#include "printing.h"
#include "qori18n.h"
#include "recent_files.h"
#include "user_file.h"
#include "theme.h"
#include "view_host.h"
#include "win_app.h"

// Zeroing the placement leaves showCmd at 0, so OnDestroy writes nothing unless something has set
// the placement to 1 beforehand.
CMainFrame::CMainFrame() { std::memset(&m_placement, 0, sizeof m_placement); }

CMainFrame::~CMainFrame() {}

BOOL CMainFrame::PreCreateWindow(tagCREATESTRUCTA& cs) {
  // The requested style is replaced whole, not combined with the bits the caller put in cs.
  cs.style = 0x1CF8000;
  return TRUE;
}

void CMainFrame::OnDestroy() {
  // Only a placement whose showCmd is exactly 1 is saved; any other state keeps the stored value
  // untouched.
  if (m_placement.showCmd != 1) return;
  CString value;
  // The order is left, right, top, bottom, not the order of the rectangle's fields: left 10, top
  // 20, right 810, bottom 620 is written as "10 810 20 620", so a reader of the key must split it
  // the same way.
  value.Format("%d %d %d %d", (int)m_placement.normalPosition.left, (int)m_placement.normalPosition.right,
               (int)m_placement.normalPosition.top, (int)m_placement.normalPosition.bottom);
  AfxGetApp()->WriteProfileStringA("#DADIRUDU", "#INIWND", value);
}

void StatusBarHost::hostSetStatusText(int pane, const char* text) {
  QorGraphMainWindow* window = m_window;
  if (!window) return;
  // A null text clears the pane. The text becomes a QString here because the lambda below captures
  // it by value, so the queued call never reads the caller's buffer after it is gone.
  const QString t = QString::fromLocal8Bit(text ? text : "");
  // On the window's own thread the label changes at once; from any other thread the change waits
  // in the window's event queue.
  if (QThread::currentThread() == window->thread())
    window->onStatusText(pane, t);
  else
    QMetaObject::invokeMethod(window, [window, pane, t] { window->onStatusText(pane, t); }, Qt::QueuedConnection);
}

QorGraphMainWindow::QorGraphMainWindow(QWidget* parent) : QMainWindow(parent) {}

QorGraphMainWindow::~QorGraphMainWindow() {
  // Unbinding first makes any later status text from a view a no-op instead of a call into this
  // half-destroyed window.
  if (m_statusHost) m_statusHost->unbind();
  // The application's main window is cleared only while it still names this frame, so a frame set
  // by someone else is left alone.
  if (AfxGetApp()->m_pMainWnd == m_frame) AfxGetApp()->m_pMainWnd = nullptr;
  delete m_frame;
  delete m_statusHost;
}

void QorGraphMainWindow::setUpShell(const QString& title, const QString& placementKey) {
  setWindowTitle(title);
  setWindowIcon(theme::appIcon());
  m_mdi = new QMdiArea(this);
  m_mdi->setViewMode(QMdiArea::SubWindowView);
  // The area paints its own brush (Qt's grey by default); the style sheet does not reach it.
  m_mdi->setBackground(QColor(0x07, 0x0a, 0x10));
  m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(m_mdi);
  connect(m_mdi, &QMdiArea::subWindowActivated, this, &QorGraphMainWindow::onSubWindowActivated);
  // Menus must exist before the loop below, which hooks only the menus present at this point; a
  // menu added later gets no state refresh when it opens.
  createMenus();
  for (QMenu* menu : menuBar()->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &QorGraphMainWindow::updateCommandStates);
  // The toolbar comes after the menus so addToolRows can reuse the menu actions of the same ids.
  createToolBar();
  createStatusBar();
  // The frame and status host are made after the status bar, so the labels a status text lands on
  // already exist.
  m_frame = new CMainFrame;
  m_statusHost = new StatusBarHost(this);
  m_frame->m_wndStatusBar.qorSetHost(m_statusHost);
  m_frame->qorSetHost(m_statusHost);
  AfxGetApp()->m_pMainWnd = m_frame;
  resize(1130, 700);
  qorui::keepPlacement(this, placementKey);
  qorui::installMouseGrabWatchdog(this);
  // With no document open yet, this leaves only the four commands that need none enabled.
  updateMenuForDocument();
}

QAction* QorGraphMainWindow::makeAction(unsigned id, const QString& text, const QString& shortcut) {
  auto* action = new QAction(text, this);
  action->setData(id);
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
  connect(action, &QAction::triggered, this, [this, id] { dispatch(id); });
  // A second action with the same id replaces the first in the map; the first still dispatches,
  // but command-state updates no longer reach it.
  m_actions.insert(id, action);
  return action;
}

void QorGraphMainWindow::addRows(QMenu* menu, const QorMenuRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    // An id of 0 is a separator, and a null shortcut gives an action with no shortcut.
    if (rows[i].id == 0)
      menu->addSeparator();
    else
      menu->addAction(makeAction(rows[i].id, QString::fromLatin1(rows[i].text),
                                 rows[i].shortcut ? QString::fromLatin1(rows[i].shortcut) : QString()));
  }
}

void QorGraphMainWindow::addToolRows(QToolBar* bar, const QorToolRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].id == 0) {
      bar->addSeparator();
      continue;
    }
    // A command already in a menu shares its action, so enabling, checking and shortcuts stay the
    // same in both places; only a command missing from every menu gets a new action, titled with
    // its tip.
    QAction* action = m_actions.value(rows[i].id);
    if (!action) action = makeAction(rows[i].id, QString::fromLatin1(rows[i].tip), QString());
    action->setIcon(theme::commandIcon(QString::fromLatin1(rows[i].icon)));
    action->setToolTip(QString::fromLatin1(rows[i].tip));
    bar->addAction(action);
  }
}

void QorGraphMainWindow::addBarToggles(QMenu* view) {
  // These toggles are not in the command map, so document-based enabling never greys them out.
  QAction* status = view->addAction(tr("&Status Bar"));
  status->setCheckable(true);
  status->setChecked(true);
  connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
  QAction* tools = view->addAction(tr("&Toolbar"));
  tools->setCheckable(true);
  tools->setChecked(true);
  connect(tools, &QAction::toggled, this, [this](bool on) {
    // Only the first toolbar child found is shown or hidden.
    if (QToolBar* bar = findChild<QToolBar*>()) bar->setVisible(on);
  });
}

void QorGraphMainWindow::addWindowMenu() {
  QMenu* window = menuBar()->addMenu(tr("&Window"));
  // Like the bar toggles, these actions stay outside the command map and stay enabled with no
  // document; New Window then does nothing.
  connect(window->addAction(tr("&New Window")), &QAction::triggered, this, &QorGraphMainWindow::onNewWindow);
  connect(window->addAction(tr("&Cascade")), &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
  connect(window->addAction(tr("&Tile")), &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);
}

void QorGraphMainWindow::createStatusBar() {
  m_left = new QLabel(tr("Ready"), this);
  m_right = new QLabel(this);
  statusBar()->addWidget(m_left, 1);
  statusBar()->addPermanentWidget(m_right, 0);
}

// Pane 0 or any negative pane is the left label; 1 and above all share the right one.
QLabel* QorGraphMainWindow::statusLabel(int pane) const { return pane < 1 ? m_left : m_right; }

void QorGraphMainWindow::onStatusText(int pane, const QString& text) {
  if (QLabel* label = statusLabel(pane)) label->setText(text);
}

MfcViewWidget* QorGraphMainWindow::makeViewWidget() { return new MfcViewWidget(this); }

void QorGraphMainWindow::warn(const QString& text) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
  qorRunModal(&box);
}

// An empty path makes an untitled document titled by name; a path is checked in turn for
// existence, kind of file, encoding and viewer support before anything is built.
void QorGraphMainWindow::openDocument(const QString& path, const QString& name) {
  QString title = name;
  QByteArray path8;
  if (!path.isEmpty()) {
    const QFileInfo info(path);
    if (!info.exists()) {
      warn(qori18n::tr("Файл не найден:\n%1", "File not found:\n%1").arg(QDir::toNativeSeparators(path)));
      return;
    }
    std::string refused;
    // Anything other than a regular file goes to the user-file module, and opening goes on only if
    // that module accepts it.
    if (!info.isFile() && !QorCheckUserFile(QFile::encodeName(path).constData(), -1, &refused)) {
      // A device, a pipe or a folder is there all the same: the user-file module says what it is.
      warn(qori18n::tr("Файл не открыт:\n%1\n\n%2", "The file was not opened:\n%1\n\n%2")
               .arg(QDir::toNativeSeparators(path), qori18n::translate(QString::fromStdString(refused))));
      return;
    }
    const QString absolute = info.absoluteFilePath();
    path8 = absolute.toLocal8Bit();
    // A character the local 8-bit encoding cannot hold does not come back the same after the round
    // trip, so the file is refused rather than opened under a changed path.
    if (QString::fromLocal8Bit(path8) != absolute) {
      warn(qori18n::tr("Путь к файлу содержит символы, которые программа не поддерживает (допустимы латиница и "
                       "кириллица):\n%1",
                       "The file path contains characters the program does not support (Latin and Cyrillic "
                       "only):\n%1")
               .arg(QDir::toNativeSeparators(path)));
      return;
    }
    title = info.fileName();
    // A file the viewer cannot read is refused before any document is made beside it.
    QString why;
    if (!canShow(path8, &why)) {
      warn(qori18n::tr("Файл не открыт:\n%1\n\n%2", "The file was not opened:\n%1\n\n%2")
               .arg(QDir::toNativeSeparators(path), why));
      return;
    }
  }
  // The viewer gets the absolute path in the local encoding, or an empty path for a new document;
  // a missing document or view ends the call silently.
  QorGraphDocumentParts parts = makeDocumentWindow(path8, title.toLocal8Bit());
  if (!parts.doc || !parts.view) return;
  auto* record = new QorDocumentWindow;
  record->doc = parts.doc;
  record->view = parts.view;
  record->widget = makeViewWidget();
  record->widget->setView(parts.view);
  connect(record->widget, &MfcViewWidget::statusTextChanged, this, &QorGraphMainWindow::onStatusText);
  record->untitled = path.isEmpty();
  record->subWindow = m_mdi->addSubWindow(record->widget);
  record->subWindow->setWindowIcon(theme::appIcon());
  record->subWindow->setWindowTitle(title);
  // Closing the sub-window leaves it in place rather than deleting it, so the record's widget and
  // sub-window pointers stay valid until closeAllDocuments frees them.
  record->subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  record->widget->show();
  record->subWindow->showMaximized();
  m_windows.append(record);
  // The background and the first update come only after the widget has its view and is shown
  // maximized.
  record->widget->setDocumentBackground(parts.background);
  record->widget->initialUpdate();
  updateMenuForDocument();
}

namespace {
// The first line of a file (at most 255 bytes, line end dropped); empty when it does not open.
// A device or a pipe is not opened at all: the open of a pipe would wait for a writer.
QByteArray firstLine(const QByteArray& path) {
  QorUserFileDevice file;
  if (!file.Open(QFile::decodeName(path), -1)) return QByteArray();
  // The limit of 256 makes readLine return at most 255 bytes.
  QByteArray line = file.readLine(256);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}
}  // namespace

int QorGraphDocumentKind(const QByteArray& path, const char* ownMagic, QString* why) {
  const QByteArray first = firstLine(path);
  // The viewer's own magic is tested first, so a viewer whose magic is "#QORMARVO" gets 1 for such
  // a file, not -1.
  if (first.startsWith(ownMagic)) return 1;
  QString other;
  if (first.startsWith("#QORMARVO"))
    other = qori18n::tr("это документ S-матриц QORMARVO, откройте его в QORMARVO",
                        "it is an S-matrix document of QORMARVO: open it in QORMARVO");
  else if (first.startsWith("#DADIRUDU"))
    other = qori18n::tr("это документ QORZEB или QOR_WQ, а не QORMARVO",
                        "it is a document of QORZEB or QOR_WQ, not of QORMARVO");
  else
    return 0;
  // The reason is written only for -1; for 1 and 0 the caller's string is untouched.
  if (why) *why = other;
  return -1;
}

void QorGraphMainWindow::onNewDocument() {
  // The counter rises before use and never falls, so the first New gives prefix plus "1" and
  // numbers are not reused after a close.
  ++m_newCount;
  openDocument(QString(), newDocumentPrefix() + QString::number(m_newCount));
}

void QorGraphMainWindow::onOpenDocument() {
  // "All files" in the interface language: the dictionary's line for it serves another program's text.
  QString filter = openFilter();
  // Only that exact English text in the viewer's filter is replaced.
  filter.replace(QLatin1String("All Files (*.*)"), qori18n::tr("Все файлы (*.*)", "All Files (*.*)"));
  QFileDialog dialog(this, tr("Open"), QDir::currentPath(), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // A cancelled dialog or an empty selection opens nothing.
  if (qorRunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  openChosenFile(dialog.selectedFiles().first());
}

void QorGraphMainWindow::onCloseDocument() {
  if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) sub->close();
}

void QorGraphMainWindow::onNewWindow() {
  QorDocumentWindow* active = activeDocument();
  if (!active) return;
  // An untitled document has no file of the user's to open again.
  openChosenFile(active->untitled ? QString() : QString::fromLocal8Bit(active->doc->GetPathName().c_str()));
}

QorDocumentWindow* QorGraphMainWindow::activeDocument() const {
  QMdiSubWindow* sub = m_mdi ? m_mdi->activeSubWindow() : nullptr;
  if (!sub) return nullptr;
  for (QorDocumentWindow* w : m_windows)
    if (w->subWindow == sub) return w;
  return nullptr;
}

void QorGraphMainWindow::dispatch(unsigned id) {
  QorDocumentWindow* active = activeDocument();
  // Page setup needs no document; print and preview need an active one, and a press with none does
  // nothing.
  if (id == 57606) {
    qorprint::pageSetup(this);
    return;
  }
  if (id == 57607 || id == 57609) {
    if (!active) return;
    const QString name = QString::fromLocal8Bit(active->doc->GetTitle().c_str());
    if (id == 57607)
      qorprint::printView(this, active->view, name);
    else
      qorprint::previewView(this, active->view, name);
    return;
  }
  // The active view's own command table comes before the window's commands, so a view handling the
  // same id takes it.
  if (active && qorcmd::dispatchCommand(id, active->view)) {
    // The active window is looked up again because the command may have changed it; the repaint
    // still goes to the widget that ran the command.
    QorDocumentWindow* now = activeDocument();
    qorcmd::updateActions(m_actions, now ? now->view : nullptr);
    active->widget->viewport()->update();
    return;
  }
  switch (id) {
    case 57600: onNewDocument(); break;
    case 57601: onOpenDocument(); break;
    case 57602: onCloseDocument(); break;
    case 57665: close(); break;
    case 57664: onAbout(); break;
    default: break;
  }
}

void QorGraphMainWindow::updateMenuForDocument() {
  const bool haveDocument = activeDocument() != nullptr;
  for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
    const unsigned id = it.key();
    // These four ids stay enabled with no document; every other command in the map follows whether
    // a document window is active.
    const bool always = id == 57600 || id == 57601 || id == 57664 || id == 57665;
    it.value()->setEnabled(haveDocument || always);
  }
}

void QorGraphMainWindow::updateCommandStates() {
  // With no active document the states set by updateMenuForDocument are left as they are.
  if (QorDocumentWindow* active = activeDocument()) qorcmd::updateActions(m_actions, active->view);
}

void QorGraphMainWindow::onSubWindowActivated(QMdiSubWindow*) { updateMenuForDocument(); }

void QorGraphMainWindow::closeAllDocuments() {
  // Disconnecting first stops activation signals during teardown from reaching
  // updateMenuForDocument while records are being freed.
  if (m_mdi) disconnect(m_mdi, nullptr, this, nullptr);
  for (QorDocumentWindow* w : m_windows) {
    // A window closes only when no reading of its view runs.
    w->view->DestroyWindow();
    w->widget->setView(nullptr);
    // The viewer frees its document and view only after the view's window is destroyed and the
    // widget no longer points to it.
    destroyDocumentWindow(w->doc, w->view);
    delete w;
  }
  m_windows.clear();
}
