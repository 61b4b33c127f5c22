// The program shell of the signal and S-matrix viewers: the graph viewers' main window with a
// recent-file list in the File menu, the phase-unwrapping setting in the Config menu, and each
// viewer's identity, Edit menu, Translate rows and toolbar.
#pragma once

#include <QByteArray>

#include "graph_main_window.h"

class QorRecentFiles;

extern int g_nQorPhaseUnwrap;

struct QorViewerIdentity {
  const char* appName;      // Qt and layer application name ("QORZEB")
  const char* program;      // theme program name ("qorzeb")
  const char* title;        // main window title
  const char* aboutTitle;   // "About QORZEB"
  const char* aboutName;    // "QORZEB"
  const char* aboutText;    // description (UTF-8)
  const char* aboutMenu;    // "&About QORZEB..."
  const char* newPrefix;    // name of a new document before its number
  const char* openFilter;   // open dialog filter
  const QorMenuRow* editRows;
  int editCount;
  const QorMenuRow* changeXRows;  // View > Translate > Change Xmax, Xmin
  int changeXCount;
  const QorToolRow* toolRows;
  int toolCount;
  // The viewer's document and view for one window, the document's parameters read.
  QorGraphDocumentParts (*makeDocument)(const QByteArray& path, const QByteArray& title);
  void (*destroyDocument)(CDocument* doc, CScrollView* view);
  // Registers the dialog forms and control names, once per process.
  void (*installDialogs)();
  // Whether the viewer reads the file (a document of its own or its data); why not otherwise.
  bool (*checkFile)(const QByteArray& path, QString* why);
};

class QorViewerMainWindow : public QorGraphMainWindow {
  Q_OBJECT

 public:
  explicit QorViewerMainWindow(const QorViewerIdentity& identity, QWidget* parent = nullptr);
  ~QorViewerMainWindow() override;

  // Checks the file and opens it in a new document window; recent files follow.
  void openPath(const QString& path);
  QorRecentFiles* recentFiles() const { return m_recent; }

 public slots:
  void onAbout() override;
  void onPhaseUnwrap(bool checked);

 protected:
  void createMenus() override;
  void createToolBar() override;
  QorGraphDocumentParts makeDocumentWindow(const QByteArray& path, const QByteArray& title) override;
  void destroyDocumentWindow(CDocument* doc, CScrollView* view) override;
  QString newDocumentPrefix() const override;
  QString openFilter() const override;
  void openChosenFile(const QString& path) override { openPath(path); }
  bool canShow(const QByteArray& path, QString* why) const override;

 private:
  const QorViewerIdentity& m_id;
  QorRecentFiles* m_recent = nullptr;
};

// The file of a new, untitled document: "<title>.<ext>" in the folder "Untitled/<program>" of
// the suite's settings folder (a further number when that name is taken), made holding the
// magic line and "!Graphics parameters". The working folder is never written. Empty when the
// file cannot be made.
QByteArray QorViewerUntitledPath(const QByteArray& title, const char* ext, const char* magic);

// Program entry of a viewer: application, theme, main window, the file of the first argument.
int QorViewerMain(int argc, char** argv, const QorViewerIdentity& identity);
