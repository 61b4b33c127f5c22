// The main window machinery of the graph viewers: a multiple-document area with one window per
// open graph document, table-built menus and toolbar (one action per command id), command
// dispatch to the window's print commands, then the active view's table, then the window's own
// commands, command states, and the status bar that the views write into from any thread.
// A viewer derives its main window from QorGraphMainWindow, builds its menus from its tables and
// makes its own document and view (compiled with its traits) in makeDocumentWindow.
#pragma once

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>

#include "wnd.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class MfcViewWidget;

// One row of a menu table: command id (0: separator), text, shortcut.
struct QorMenuRow {
  unsigned id;
  const char* text;
  const char* shortcut;
};
// One row of the toolbar table: command id (0: separator), icon key, tool tip.
struct QorToolRow {
  unsigned id;
  const char* icon;
  const char* tip;
};

// The frame object of the window layer: the views' status texts reach the main window's labels
// through its status bar's host.
class CMainFrame : public CWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;
  int OnCreate(tagCREATESTRUCTA*) { return 0; }
  BOOL PreCreateWindow(tagCREATESTRUCTA& cs);
  void OnDestroy() override;

  struct {
    UINT length, flags, showCmd;
    tagPOINT minPosition, maxPosition;
    tagRECT normalPosition;
  } m_placement;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
};

// The status host of the main window: pane 0 or below sets the left label, any other pane the
// right one; from another thread the change is queued to the GUI thread.
class QorGraphMainWindow;
class StatusBarHost : public MfcQtHost {
 public:
  explicit StatusBarHost(QorGraphMainWindow* window) : m_window(window) {}
  void unbind() { m_window = nullptr; }
  void hostInvalidate(const tagRECT*, int) override {}
  void hostUpdateWindow() override {}
  void hostGetClientRect(tagRECT* rect) const override {
    if (rect) *rect = tagRECT{0, 0, 0, 0};
  }
  void hostSetCapture() override {}
  void hostReleaseCapture() override {}
  unsigned hostSetTimer(unsigned id, unsigned) override { return id; }
  BOOL hostKillTimer(unsigned) override { return 1; }
  int hostMessageBox(const char*, const char*, unsigned) override { return 0; }
  void hostSetScrollSizes(const tagSIZE&, const tagSIZE&, const tagSIZE&) override {}
  tagPOINT hostScrollPosition() const override { return tagPOINT{0, 0}; }
  void hostScrollToPosition(const tagPOINT&) override {}
  void hostSetStatusText(int pane, const char* text) override;
  int hostLogicalDpiX() const override { return 96; }
  int hostLogicalDpiY() const override { return 96; }

 private:
  QorGraphMainWindow* m_window;
};

// A file by its first line: 1 a graph document of the viewer whose magic line is ownMagic
// ("#DADIRUDU" or "#QORMARVO"), -1 a document of another graph viewer (why names it, in the
// interface language), 0 anything else: data for the viewer's own reader.
int QorGraphDocumentKind(const QByteArray& path, const char* ownMagic, QString* why);

// One open document window.
struct QorDocumentWindow {
  CDocument* doc = nullptr;
  CScrollView* view = nullptr;
  MfcViewWidget* widget = nullptr;
  QMdiSubWindow* subWindow = nullptr;
  bool untitled = false;  // made by New: its file is the program's own, not the user's
};

// What a viewer makes for one document window: its document and view, the document read as the
// shell reads it (default and file parameters), and the document's background colour.
struct QorGraphDocumentParts {
  CDocument* doc = nullptr;
  CScrollView* view = nullptr;
  QColor background;
};

class QorGraphMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit QorGraphMainWindow(QWidget* parent = nullptr);
  ~QorGraphMainWindow() override;

  // Builds menus, toolbar, status bar, frame object and placement; the derived window calls it
  // from its constructor.
  void setUpShell(const QString& title, const QString& placementKey);

  QAction* makeAction(unsigned id, const QString& text, const QString& shortcut);
  void addRows(QMenu* menu, const QorMenuRow* rows, int count);
  void addToolRows(QToolBar* bar, const QorToolRow* rows, int count);
  void openDocument(const QString& path, const QString& name);
  void dispatch(unsigned id);
  QorDocumentWindow* activeDocument() const;
  void updateMenuForDocument();
  void updateCommandStates();

  const QMap<unsigned, QAction*>& commandActions() const { return m_actions; }
  const QList<QorDocumentWindow*>& documents() const { return m_windows; }
  QLabel* statusLabel(int pane) const;
  QMdiArea* mdiArea() const { return m_mdi; }

 public slots:
  void onNewDocument();
  void onOpenDocument();
  void onCloseDocument();
  virtual void onAbout() = 0;
  void onSubWindowActivated(QMdiSubWindow* sub);
  void onStatusText(int pane, const QString& text);
  void onNewWindow();

 protected:
  // The viewer's parts.
  virtual void createMenus() = 0;
  virtual void createToolBar() = 0;
  virtual QorGraphDocumentParts makeDocumentWindow(const QByteArray& path, const QByteArray& title) = 0;
  virtual void destroyDocumentWindow(CDocument* doc, CScrollView* view) = 0;
  // The view widget of one window (a viewer may use a widget of its own).
  virtual MfcViewWidget* makeViewWidget();
  virtual QString newDocumentPrefix() const = 0;
  virtual QString openFilter() const = 0;
  // Opens a file the user named (File > Open, New Window); a viewer with a recent-file list
  // opens it through that list.
  virtual void openChosenFile(const QString& path) { openDocument(path, QString()); }
  // Whether the viewer can show the file (a graph document of its own, or data it reads); when
  // it cannot, why (in the interface language). Nothing is written either way.
  virtual bool canShow(const QByteArray& path, QString* why) const {
    (void)path;
    (void)why;
    return true;
  }
  void warn(const QString& text);
  // Adds the View menu's status bar and toolbar toggles.
  void addBarToggles(QMenu* view);
  // Adds the Window menu.
  void addWindowMenu();
  // Frees every document window; the derived window's destructor calls it, while its own parts
  // are still there.
  void closeAllDocuments();

 private:
  void createStatusBar();

  QMdiArea* m_mdi = nullptr;
  QMap<unsigned, QAction*> m_actions;
  QList<QorDocumentWindow*> m_windows;
  QLabel* m_left = nullptr;
  QLabel* m_right = nullptr;
  CMainFrame* m_frame = nullptr;
  StatusBarHost* m_statusHost = nullptr;
  int m_newCount = 0;
};

