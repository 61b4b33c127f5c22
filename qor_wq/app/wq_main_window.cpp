// The pattern viewer's main window and program start.
#include "wq_main_window.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <clocale>

#include "about.h"
#include "c2darray.h"
#include "qori18n.h"
#include "qormarvoview.h"
#include "theme.h"
#include "win_app.h"
#include "wq_dialogs.h"

namespace {
// Each row gives a command id, a label whose & marks the mnemonic, and an optional shortcut. The
// ids written as plain numbers recur in kToolBar and kHelpMenu, so a menu entry and a tool button
// share a command only while the numbers agree. The rows of zeros and null pointers are handed to
// addRows like any other row.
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
// Unlike the File menu, these ids come from named constants. Ctrl+A is taken here by Add
// characteristics.
const QorMenuRow kEditMenu[] = {{ID_EDIT_DOCUMENT, "&Characteristics", "Ctrl+D"},
                                {ID_EDIT_ADDCHARACTERISTICS, "&Add characteristics", "Ctrl+A"},
                                {ID_EDIT_EDIT, "&Editor", "Alt+F7"}};
// The trailing all-zero row comes just before the Zoom and Translate submenus that createMenus
// adds after these rows.
const QorMenuRow kViewMenu[] = {{ID_EDIT_GRAPHICSPARAMETERS, "&Viewport", "Ctrl+H"},
                                {ID_VIEW_GRAPHICS, "Redra&w data", "Ctrl+W"},
                                {0, nullptr, nullptr}};
// The plain letter zooms in and its Shift form zooms out on the same axis.
const QorMenuRow kZoomMenu[] = {{ID_VIEW_RESIZECTRLR, "&ReSize viewport", "Ctrl+R"},
                                {0, nullptr, nullptr},
                                {ID_VIEW_ZOOM_ZOOMP, "Zoom +", "+"},
                                {ID_VIEW_ZOOM_ZOOMXP, "Zoom +X", "X"},
                                {ID_VIEW_ZOOM_ZOOMYP, "Zoom +Y", "Y"},
                                {ID_VIEW_ZOOM_ZOOM, "Zoom -", "-"},
                                {ID_VIEW_ZOOM_ZOOMX, "Zoom -X", "Shift+X"},
                                {ID_VIEW_ZOOM_ZOOMY, "Zoom -Y", "Shift+Y"},
                                {0, nullptr, nullptr},
                                {ID_VIEW_RESIZEWINDOW, "R&esize window", "Ctrl+T"},
                                {ID_VIEW_AUTOXSIZE, "Auto X size", "Alt+X"},
                                {ID_VIEW_AUTOYSIZE, "Auto Y size", "Alt+Y"}};
// These two tables fill the Change Xmax, Xmin and Change Ymax, Ymin submenus under View,
// Translate. Their shortcuts are bare keys with no modifier.
const QorMenuRow kChangeXMenu[] = {{ID_VIEW_CHANGEXMAXXMIN_DECRIMENT, "Decrement", "Left"},
                                   {ID_VIEW_CHANGEXMAXXMIN_INCREMENT, "Increment", "Right"},
                                   {ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME, "Home", "Home"},
                                   {ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END, "End", "End"}};
const QorMenuRow kChangeYMenu[] = {{ID_VIEW_CHANGEYMAXYMIN_DECREMENT, "Decrement", "V"},
                                   {ID_VIEW_CHANGEYMAXYMIN_INCREMENT, "Increment", "Up"}};
const QorMenuRow kConfigMenu[] = {{ID_CONFIG_EDITOR, "&Editor", nullptr}};
// The colour entries sit in a Color submenu of Config, between the Editor and Font rows.
const QorMenuRow kColorMenu[] = {{ID_CONFIG_COLOR_BACKGROUND, "&Background", nullptr},
                                 {ID_CONFIG_COLOR_GRID, "&Grid", nullptr},
                                 {ID_CONFIG_COLOR_AXIS, "&Axies", nullptr},
                                 {ID_CONFIG_COLORPOINT, "&Point", nullptr},
                                 {ID_CONFIG_COLOR_GRAPHICS, "&Graphics", nullptr}};
const QorMenuRow kFontMenu[] = {{ID_CONFIG_FONT, "&Font", nullptr}};
// The same id as the toolbar's About button, so both open onAbout's dialog.
const QorMenuRow kHelpMenu[] = {{57664, "&About QOR_WQ...", nullptr}};
// Each toolbar row is an id, the command's identifier name as text, and the button's label. The
// all-zero rows are handled by addToolRows. Its row count is taken with sizeof in createToolBar,
// because rows() accepts only QorMenuRow arrays.
const QorToolRow kToolBar[] = {
    {57601, "ID_FILE_OPEN", "Open"},
    {0, nullptr, nullptr},
    {ID_EDIT_ADDCHARACTERISTICS, "ID_EDIT_ADDCHARACTERISTICS", "Add characteristics"},
    {ID_EDIT_DOCUMENT, "ID_EDIT_DOCUMENT", "Characteristics"},
    {0, nullptr, nullptr},
    {ID_EDIT_GRAPHICSPARAMETERS, "ID_EDIT_GRAPHICSPARAMETERS", "Viewport"},
    {ID_VIEW_GRAPHICS, "ID_VIEW_GRAPHICS", "Redraw data"},
    {0, nullptr, nullptr},
    {ID_VIEW_RESIZECTRLR, "ID_VIEW_RESIZECTRLR", "ReSize viewport"},
    {0, nullptr, nullptr},
    {ID_VIEW_ZOOM_ZOOMP, "ID_VIEW_ZOOM_ZOOMP", "Zoom +"},
    {ID_VIEW_ZOOM_ZOOMXP, "ID_VIEW_ZOOM_ZOOMXP", "Zoom +X"},
    {ID_VIEW_ZOOM_ZOOMYP, "ID_VIEW_ZOOM_ZOOMYP", "Zoom +Y"},
    {ID_VIEW_ZOOM_ZOOM, "ID_VIEW_ZOOM_ZOOM", "Zoom -"},
    {ID_VIEW_ZOOM_ZOOMX, "ID_VIEW_ZOOM_ZOOMX", "Zoom -X"},
    {ID_VIEW_ZOOM_ZOOMY, "ID_VIEW_ZOOM_ZOOMY", "Zoom -Y"},
    {0, nullptr, nullptr},
    {ID_VIEW_RESIZEWINDOW, "ID_VIEW_RESIZEWINDOW", "Resize window"},
    {ID_VIEW_AUTOXSIZE, "ID_VIEW_AUTOXSIZE", "Auto X size"},
    {ID_VIEW_AUTOYSIZE, "ID_VIEW_AUTOYSIZE", "Auto Y size"},
    {0, nullptr, nullptr},
    {ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME", "Home"},
    {ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END", "End"},
    {ID_VIEW_CHANGEXMAXXMIN_DECRIMENT, "ID_VIEW_CHANGEXMAXXMIN_DECRIMENT", "Decrement X"},
    {ID_VIEW_CHANGEXMAXXMIN_INCREMENT, "ID_VIEW_CHANGEXMAXXMIN_INCREMENT", "Increment X"},
    {ID_VIEW_CHANGEYMAXYMIN_DECREMENT, "ID_VIEW_CHANGEYMAXYMIN_DECREMENT", "Decrement Y"},
    {ID_VIEW_CHANGEYMAXYMIN_INCREMENT, "ID_VIEW_CHANGEYMAXYMIN_INCREMENT", "Increment Y"},
    {0, nullptr, nullptr},
    {57607, "ID_FILE_PRINT", "Print"},
    {57664, "ID_APP_ABOUT", "About QOR_WQ"}};

// Deduces N from the array reference, so a row added to a table is counted without editing the
// call. An array of any other row type does not compile here.
template <size_t N>
int rows(const QorMenuRow (&)[N]) {
  return (int)N;
}
}  // namespace

// The dialog installer runs each time a window is constructed. Its declaration says it acts once
// per process.
MainWindow::MainWindow(QWidget* parent) : QorGraphMainWindow(parent) {
  QorInstallDialogs_qor_wq();
  setUpShell(QStringLiteral("Borix Directional Pattern Viewer"), QStringLiteral("MainWindow"));
}

// Documents are closed in this destructor, while virtual calls still reach this class's
// destroyDocumentWindow. From the base destructor they would no longer dispatch here.
MainWindow::~MainWindow() { closeAllDocuments(); }

// Qt places menus in the order of the addMenu calls, so this order is the menu bar's order: File,
// Edit, View, Config, whatever addWindowMenu adds, then Help.
void MainWindow::createMenus() {
  QMenuBar* bar = menuBar();
  addRows(bar->addMenu(QStringLiteral("&File")), kFileMenu, rows(kFileMenu));
  addRows(bar->addMenu(QStringLiteral("&Edit")), kEditMenu, rows(kEditMenu));
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  addRows(view, kViewMenu, rows(kViewMenu));
  addRows(view->addMenu(QStringLiteral("Zoom")), kZoomMenu, rows(kZoomMenu));
  QMenu* translate = view->addMenu(QStringLiteral("Translate"));
  addRows(translate->addMenu(QStringLiteral("Change Xmax, Xmin")), kChangeXMenu, rows(kChangeXMenu));
  addRows(translate->addMenu(QStringLiteral("Change Ymax, Ymin")), kChangeYMenu, rows(kChangeYMenu));
  view->addSeparator();
  // The bar toggles follow a separator at the end of View, below the Translate submenus.
  addBarToggles(view);
  QMenu* config = bar->addMenu(QStringLiteral("&Config"));
  // The language menu is placed first in Config, ahead of the editor, colour and font entries.
  qori18n::addLanguageMenu(config);
  config->addSeparator();
  addRows(config, kConfigMenu, rows(kConfigMenu));
  addRows(config->addMenu(QStringLiteral("&Color")), kColorMenu, rows(kColorMenu));
  addRows(config, kFontMenu, rows(kFontMenu));
  addWindowMenu();
  addRows(bar->addMenu(QStringLiteral("&Help")), kHelpMenu, rows(kHelpMenu));
}

// The toolbar is fixed in place with 30-pixel icons, and its buttons come from kToolBar.
void MainWindow::createToolBar() {
  QToolBar* bar = new QToolBar(QStringLiteral("Toolbar"), this);
  bar->setMovable(false);
  bar->setIconSize(QSize(30, 30));
  addToolBar(bar);
  addToolRows(bar, kToolBar, (int)(sizeof kToolBar / sizeof kToolBar[0]));
}

// Builds a document and view pair and links the view to the document through m_pDocument. Both are
// returned as raw pointers and are freed only in destroyDocumentWindow.
QorGraphDocumentParts MainWindow::makeDocumentWindow(const QByteArray& path, const QByteArray& title) {
  auto* doc = new CQORMARVODoc;
  doc->SetPathName(path.constData());
  doc->SetTitle(title.constData());
  auto* view = new CQORMARVOView;
  view->m_pDocument = doc;
  // The defaults are read first. Where ReadGraphParameters sets the same value, its value is the
  // one that stays.
  doc->ReadGraphParametersDefault();
  doc->ReadGraphParameters();
  // The packed colour is split with its low byte as red, the next as green and the third as blue.
  // For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  const unsigned c = (unsigned)doc->m_sDrawBckgrdColor;
  return QorGraphDocumentParts{doc, view, QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff)};
}

// Decides in three steps. Extensions .tos and .$os are refused, compared in lower case. Then
// QorGraphDocumentKind settles a nonzero kind, true when positive; on that path why goes straight
// to that call and is not touched here. Only a kind of 0 falls through to a trial read as an
// emitter file.
bool QorWqCanShow(const QByteArray& path, QString* why) {
  QString reason;
  const QByteArray lower = path.toLower();
  if (lower.endsWith(".tos") || lower.endsWith(".$os")) {
    reason = qori18n::tr("это документ сигналов QORZEB, откройте его в QORZEB",
                         "it is a signal document of QORZEB: open it in QORZEB");
  } else {
    const int kind = QorGraphDocumentKind(path, "#DADIRUDU", why);
    if (kind != 0) return kind > 0;
    c2DArray array;
    // ReadData takes a writable char*, so it reads from a copy and the caller's path stays
    // unchanged.
    QByteArray name = path;
    array.ReadData(name.data());
    // Any file the reader accepts is shown, whatever its extension.
    if (!array.IsError()) return true;
    reason = qori18n::tr("это не файл излучателей (диаграммы направленности): %1",
                         "it is not an emitter (directional pattern) file: %1")
                 .arg(qori18n::translate(QString::fromLocal8Bit(array.GetError())));
  }
  // why may be null, in which case the reason is dropped.
  if (why) *why = reason;
  return false;
}

// The check lives in a free function so it can be called without a window.
bool MainWindow::canShow(const QByteArray& path, QString* why) const { return QorWqCanShow(path, why); }

// The view is deleted first because it holds a pointer to the document, so the document outlives
// the view.
void MainWindow::destroyDocumentWindow(CDocument* doc, CScrollView* view) {
  delete view;
  delete doc;
}

void MainWindow::onAbout() {
  qorabout::show(this, QStringLiteral("About QOR_WQ"), QStringLiteral("QOR_WQ"),
                 QString::fromUtf8("Просмотр диаграмм направленности пакета QOR Suite."));
}

// Order matters here. The application object is made first, then the numeric locale is forced,
// then the theme, and only then the window.
int qMain(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QOR_WQ"));
  QApplication::setOrganizationName(QStringLiteral("QOR Suite"));
  // The locale is set after QApplication exists, so the C locale stays in force. The file readers'
  // %lg scanning and printing then keep '.' as the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  CWinApp::SetAppName("QOR_WQ");
  theme::setProgram(QStringLiteral("qor_wq"));
  theme::apply();
  MainWindow window;
  window.show();
  const QStringList args = QApplication::arguments();
  // Only the first command-line argument is opened; any further arguments are ignored.
  if (args.size() > 1) window.openDocument(args.at(1), QString());
  return app.exec();
}
