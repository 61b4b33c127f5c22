// The Qt main window of a kernel program: a multiple-document area with one task window per
// opened task, one action per command id shared by the menus and the toolbar, the command
// dispatch to the active view, the status panes with the run progress, and closing that waits
// for the calculation workers.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTimer>

#include "wnd.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class CLamvex_HDoc;
class CLamvex_HView;
class CMainFrame;
class MfcViewWidget;
class QorRecentFiles;

struct QorLamvexWindow {
  CLamvex_HDoc* doc = nullptr;
  CLamvex_HView* view = nullptr;
  MfcViewWidget* widget = nullptr;
  QMdiSubWindow* subWindow = nullptr;
};

// A host that has no widget: every operation does nothing or answers the neutral value.
class QorNullHost : public MfcQtHost {
 public:
  void hostInvalidate(const tagRECT*, int) override {}
  void hostUpdateWindow() override {}
  void hostGetClientRect(tagRECT* rect) const override {
    if (rect) *rect = tagRECT{0, 0, 0, 0};
  }
  void hostSetCapture() override {}
  void hostReleaseCapture() override {}
  unsigned hostSetTimer(unsigned, unsigned) override { return 0; }
  BOOL hostKillTimer(unsigned) override { return 1; }
  int hostMessageBox(const char*, const char*, unsigned) override { return 1; }
  void hostSetScrollSizes(const tagSIZE&, const tagSIZE&, const tagSIZE&) override {}
  tagPOINT hostScrollPosition() const override { return tagPOINT{0, 0}; }
  void hostScrollToPosition(const tagPOINT&) override {}
  void hostSetStatusText(int, const char*) override {}
  int hostLogicalDpiX() const override { return 96; }
  int hostLogicalDpiY() const override { return 96; }
};

// Status host of the frame object: carries the solver's pane texts from any thread to the main
// window as queued calls, at most one delivery every 50 ms (the latest text of each pane wins; a
// new step's time-step total is never merged away, the progress display counts on it).
class QorStatusHost : public QorNullHost {
 public:
  // Forgets a delivery scheduled for a main window that no longer exists.
  void reset();
  void flush();
  void hostSetStatusText(int pane, const char* text) override;

 private:
  QMutex m_lock;
  QMap<int, QString> m_pending;
  bool m_flushScheduled = false;
  qint64 m_lastDelivery = -1000;
};

// The status bar's message pane: as much of the text as fits, ending in "..." when it is cut,
// with the whole text as its tool tip then. It never makes the window wider.
class QorStatusPaneLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setPaneText(const QString& text);
  bool isCut() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshToolTip();
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  QAction* makeAction(unsigned id, const QString& text, const QString& shortcut, bool checkable);
  void dispatch(unsigned id);
  void updateCommandStates();
  void updateViewerIndicators();
  QorLamvexWindow* activeDocument() const;
  void openDocument(const QString& path);
  // The same for a path given as the bytes of its name (the command line's task), which are
  // passed to the system unchanged.
  void openTaskFile(const QByteArray& path);
  bool stopAllAndConfirm();
  // Whether the task window of w may close: a document that reads or calculates asks first,
  // and on Yes its run is stopped and waited for, so no run goes on without a window.
  bool confirmDocumentClose(QorLamvexWindow* w);

  void updateProgressFromStatus(int pane, const QString& text);
  void refreshProgress();
  void prepareProgress(unsigned id);

  // Read by tests.
  const QMap<unsigned, QAction*>& commandActions() const { return actions; }
  const QList<QorLamvexWindow*>& documents() const { return windows; }
  QLabel* statusPane(int pane) const;
  QLabel* progressLabel() const { return stageLabel; }
  QProgressBar* progress() const { return progressBar; }
  QorRecentFiles* recent() const { return recentFiles; }

 public slots:
  void setStatusPane(int pane, QString text);
  void closeFromKernel();
  void onNewDocument();
  void onOpenDocument();
  void onCloseDocument();
  void onAbout();
  void onSubWindowActivated(QMdiSubWindow* sub);
  void onComputeSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Every way of closing a task window (its close box, the one in the menu bar while it is
  // maximised, its window menu, File > Close) ends in the close event of its sub-window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void setStageState(const char* state);
  bool launchQuzDesigner(const QString& task);
  QString quzDesignerPath() const;

  QMdiArea* mdiArea = nullptr;
  QMap<unsigned, QAction*> actions;
  QList<QorLamvexWindow*> windows;
  QorStatusPaneLabel* messageLabel = nullptr;
  QLabel* paneLabel1 = nullptr;
  QLabel* paneLabel2 = nullptr;
  CMainFrame* mainFrame = nullptr;
  QTimer refreshTimer;
  QLabel* computeStatusLabel = nullptr;
  QLabel* stageLabel = nullptr;
  QProgressBar* progressBar = nullptr;
  int timeStepsTotal = 0;
  int timeStepsDone = 0;
  int progressStage = 0;
  int firstStep = 1;
  int lastStep = 1;
  int shownPercent = -1;
  QorRecentFiles* recentFiles = nullptr;
  // The task window whose run is being stopped before it closes: its commands wait.
  QorLamvexWindow* closingDocument = nullptr;
  bool closeAfterDocument = false;
};

// Plain messages and message boxes of the kernel: a box on the GUI thread; from any other thread
// the text goes to the warning log and the positive answer is returned at once.
int QorQtMessageBox(const char* text, unsigned flags);
int QorQtMessage(const char* text);
void QorQtCloseFrame(unsigned code);
// The answerer that tests put in place of the modal boxes (none: real boxes). It receives the
// text and the flags and returns the answer.
void QorSetMessageBoxAnswerer(int (*answerer)(const QString& text, unsigned flags));
// Whether a program of the suite runs, asked by the viewer indicators (none: the process table).
// Tests put their own answer here so that viewers running on the machine do not change them.
void QorSetProgramQuery(bool (*query)(const QString& exeName));
