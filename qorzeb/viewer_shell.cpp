/*
 * Builds the main window shared by the graph viewers from a QorViewerIdentity that each viewer
 * supplies. The identity provides the Edit, Change X and toolbar rows, the names and texts, and
 * the callbacks that make, destroy and check documents; the window forwards its document hooks to
 * these callbacks. createMenus places the recent-file list in the File menu and loads the
 * phase-unwrapping setting from the profile into g_nQorPhaseUnwrap. QorViewerUntitledPath makes
 * the file behind a new document, and QorViewerMain sets up the application, theme and window
 * before opening the first argument.
 */
#include "viewer_shell.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <cstdio>

#include "about.h"
#include "qori18n.h"
#include "recent_files.h"
#include "theme.h"
#include "user_file.h"
#include "win_app.h"

namespace {
// A row of id 0 with no text marks a separator; the recent-file placement in createMenus searches
// for these.
const QorMenuRow kFileMenu[] = {{57600, "&New", "Ctrl+N"},
                                {57601, "&Open...", "Ctrl+O"},
                                {57602, "&Close", nullptr},
                                {57603, "&Save", "Ctrl+S"},
                                {57604, "Save &As...", nullptr},
                                {0, nullptr, nullptr},
                                {57607, "&Print...", "Ctrl+P"},
                                {57609, "Print Pre&view", nullptr},
                                {57606, "P&rint Setup...", nullptr},
                                {0, nullptr, nullptr},
                                {57665, "E&xit", nullptr}};
const QorMenuRow kViewMenu[] = {{32772, "&Viewport", "Ctrl+H"}, {32773, "Redra&w data", "Ctrl+W"}, {0, nullptr, nullptr}};
const QorMenuRow kZoomMenu[] = {{32778, "&ReSize viewport", "Ctrl+R"},
                                {0, nullptr, nullptr},
                                {32822, "Zoom +", "+"},
                                {32823, "Zoom +X", "X"},
                                {32824, "Zoom +Y", "Y"},
                                {32810, "Zoom -", "-"},
                                {32811, "Zoom -X", "Shift+X"},
                                {32812, "Zoom -Y", "Shift+Y"},
                                {0, nullptr, nullptr},
                                {32779, "R&esize window", "Ctrl+T"},
                                {32806, "Auto X size", "Alt+X"},
                                {32809, "Auto Y size", "Alt+Y"}};
const QorMenuRow kChangeYMenu[] = {{32800, "Decrement", "V"}, {32801, "Increment", "Up"}};
const QorMenuRow kColorMenu[] = {{32787, "&Background", nullptr},
                                 {32786, "&Grid", nullptr},
                                 {32785, "&Axies", nullptr},
                                 {32784, "&Point", nullptr},
                                 {32807, "&Graphics", nullptr}};
const char kPhaseUnwrapText[] = "Phase unwrapping: standard (threshold pi)";

// Gives a table's row count from its array type, so the count always matches the table.
template <size_t N>
int count(const QorMenuRow (&)[N]) {
  return (int)N;
}
}  // namespace

QorViewerMainWindow::QorViewerMainWindow(const QorViewerIdentity& identity, QWidget* parent)
    : QorGraphMainWindow(parent), m_id(identity) {
  // installDialogs is optional and runs before the shell is built, so dialog forms are registered
  // before any menu can open one.
  if (m_id.installDialogs) m_id.installDialogs();
  setUpShell(QString::fromLatin1(m_id.title), QStringLiteral("MainWindow"));
}

// Documents are closed while the window's members are still alive.
QorViewerMainWindow::~QorViewerMainWindow() { closeAllDocuments(); }

void QorViewerMainWindow::createMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  addRows(file, kFileMenu, count(kFileMenu));
  // The recent entries stand between "Print Setup..." and the separator before "Exit".
  QAction* lastSeparator = nullptr;
  const QList<QAction*> actions = file->actions();
  // The search runs backward, so it finds the last separator, the one before Exit. Without any
  // separator, lastSeparator stays null.
  for (int i = actions.size() - 1; i >= 0 && !lastSeparator; --i)
    if (actions[i]->isSeparator()) lastSeparator = actions[i];
  m_recent = new QorRecentFiles(this);
  m_recent->attachToMenu(file, lastSeparator);
  m_recent->load();
  // The recent list is loaded before this connection is made, and a chosen entry opens through
  // openPath, like a file from the open dialog.
  connect(m_recent, &QorRecentFiles::fileRequested, this, &QorViewerMainWindow::openPath);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  addRows(edit, m_id.editRows, m_id.editCount);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  addRows(view, kViewMenu, count(kViewMenu));
  addRows(view->addMenu(tr("Zoom")), kZoomMenu, count(kZoomMenu));
  QMenu* translate = view->addMenu(tr("Translate"));
  addRows(translate->addMenu(tr("Change Xmax, Xmin")), m_id.changeXRows, m_id.changeXCount);
  addRows(translate->addMenu(tr("Change Ymax, Ymin")), kChangeYMenu, count(kChangeYMenu));
  view->addSeparator();
  addBarToggles(view);

  QMenu* config = menuBar()->addMenu(tr("&Config"));
  qori18n::addLanguageMenu(config);
  config->addSeparator();
  config->addAction(makeAction(32780, tr("&Editor"), QString()));
  addRows(config->addMenu(tr("&Color")), kColorMenu, count(kColorMenu));
  config->addAction(makeAction(32781, tr("&Font"), QString()));
  config->addSeparator();
  QAction* unwrap = config->addAction(QString::fromLatin1(kPhaseUnwrapText));
  unwrap->setObjectName(QStringLiteral("actionPhaseUnwrap"));
  unwrap->setCheckable(true);
  const int stored = AfxGetApp()->GetProfileIntA("Settings", "PhaseUnwrap", 0);
  // Any stored value other than 1 counts as off, so the global is only ever 0 or 1.
  g_nQorPhaseUnwrap = stored == 1 ? 1 : 0;
  unwrap->setChecked(stored == 1);
  connect(unwrap, &QAction::toggled, this, &QorViewerMainWindow::onPhaseUnwrap);

  addWindowMenu();
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(makeAction(57664, QString::fromLatin1(m_id.aboutMenu), QString()));
}

void QorViewerMainWindow::createToolBar() {
  QToolBar* bar = addToolBar(tr("Toolbar"));
  bar->setMovable(false);
  bar->setIconSize(QSize(30, 30));
  addToolRows(bar, m_id.toolRows, m_id.toolCount);
}

void QorViewerMainWindow::onPhaseUnwrap(bool checked) {
  g_nQorPhaseUnwrap = checked ? 1 : 0;
  AfxGetApp()->WriteProfileInt("Settings", "PhaseUnwrap", g_nQorPhaseUnwrap);
  // The active document is read again with the new rule; the others at their next reading.
  if (activeDocument()) dispatch(32773);
}

void QorViewerMainWindow::openPath(const QString& path) {
  if (path.isEmpty()) {
    // No file to open (New Window on an untitled document).
    warn(qori18n::tr("Файл не найден:\n%1", "File not found:\n%1").arg(QString()));
    return;
  }
  const int before = documents().size();
  openDocument(path, QString());
  // The path is added only when a document window was really added, so a refused or failed open
  // stays off the recent list. Adding the absolute form keeps one spelling per file.
  if (documents().size() > before && !path.isEmpty()) m_recent->add(QFileInfo(path).absoluteFilePath());
}

void QorViewerMainWindow::onAbout() {
  qorabout::show(this, QString::fromLatin1(m_id.aboutTitle), QString::fromLatin1(m_id.aboutName),
                 QString::fromUtf8(m_id.aboutText));
}

QorGraphDocumentParts QorViewerMainWindow::makeDocumentWindow(const QByteArray& path, const QByteArray& title) {
  return m_id.makeDocument(path, title);
}

void QorViewerMainWindow::destroyDocumentWindow(CDocument* doc, CScrollView* view) { m_id.destroyDocument(doc, view); }

bool QorViewerMainWindow::canShow(const QByteArray& path, QString* why) const {
  return !m_id.checkFile || m_id.checkFile(path, why);
}

QString QorViewerMainWindow::newDocumentPrefix() const { return QString::fromLatin1(m_id.newPrefix); }

QString QorViewerMainWindow::openFilter() const { return QString::fromLatin1(m_id.openFilter); }

QByteArray QorViewerUntitledPath(const QByteArray& title, const char* ext, const char* magic) {
  const QString folder = QString::fromLocal8Bit(qorprofile::settingsFolder().c_str()) + QStringLiteral("/Untitled/") +
                         QString::fromLocal8Bit(qorprofile::appName().c_str());
  // If the folder cannot be made, the caller gets an empty path and no file is written.
  if (!QDir().mkpath(folder)) return QByteArray();
  const QString stem = folder + QLatin1Char('/') + QString::fromLocal8Bit(title);
  QString path = stem + QLatin1Char('.') + QString::fromLatin1(ext);
  // A link, even one leading nowhere, takes its name as a file does: nothing is written through it.
  auto taken = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
  // Numbering starts at 2: "name.ext", then "name-2.ext", then "name-3.ext", and so on.
  for (int n = 2; taken(path); ++n)
    path = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + QString::fromLatin1(ext);
  // The new file holds the magic line followed by the "!Graphics parameters" line.
  const QByteArray text = QByteArray(magic) + "\n!Graphics parameters\n";
  if (!QorWriteUserFile(path, text)) return QByteArray();
  return path.toLocal8Bit();
}

int QorViewerMain(int argc, char** argv, const QorViewerIdentity& identity) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(identity.appName));
  QApplication::setOrganizationName(QStringLiteral("QOR Suite"));
  // The names are set before the theme and the window, so the profile reads in createMenus use
  // this program's name.
  AfxGetApp()->SetAppName(identity.appName);
  theme::setProgram(QString::fromLatin1(identity.program));
  theme::apply();
  QorViewerMainWindow window(identity);
  window.resize(1100, 780);
  window.show();
  const QStringList args = QApplication::arguments();
  // Only the first argument is opened; any further arguments are ignored.
  if (args.size() > 1) window.openPath(args.at(1));
  return app.exec();
}
