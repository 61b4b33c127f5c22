// The field viewer's one top-level window: a multiple-document area whose sub-windows each hold
// a field pane, the commands that act on the active pane, and the recent-file list.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QTableWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class QSlider;
class QSpinBox;
class QToolBar;

namespace halvix {

class FieldDocument;
class FieldPane;

// Sets a command's tool tip and status tip from its Russian tip, in the interface language.
void applyCommandTips(QAction* action);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  FieldPane* openFile(const QString& path);
  // Progress of a series' indexing worker, with a button that stops it (the frames found stay).
  void showIndexProgress(FieldDocument* doc);
  void fileOpen();
  void openLastRecent();
  void newWindow();
  FieldPane* activePane() const;
  void connectPane(FieldPane* pane);
  void addRecent(const QString& path);
  void updateRecentMenu();
  void showParameters();
  void about();
  void openManual();
  void updateActions();
  void updateStatus();
  void updateLevels();
  void updateWindowMenu();
  // The sync command's icon with a green (on) or red (off) badge.
  QIcon syncIcon(bool on) const;
  void saveImage();
  void copyImage();
  void saveSeries();
  void exportAnimation();
  void print(bool preview);
  void pageSetup();
  // One page: the pane's title and frame line above its picture, scaled to fit.
  static bool printPane(QPrinter* printer, FieldPane* pane, QString* error);
  // The frame line of a pane: which frame of how many, its step and time.
  static QString frameLine(const FieldPane* pane);
  // frames: 0-based indices in the order of writing; target: the GIF file or the PNG folder.
  static bool exportFrames(FieldPane* pane, const QList<int>& frames, const QString& target, bool gif, int fps,
                           int width, QString* error, QWidget* progressParent);

  QAction* cmd(const QString& id, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
               std::function<void(FieldPane*)> run, std::function<bool(FieldPane*)> checked = {},
               std::function<bool(FieldPane*)> enabled = {});
  QAction* appCmd(const QString& id, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
                  std::function<void()> run);

  QMdiArea* mdi = nullptr;
  QHash<QString, QAction*> actionsById;
  QHash<QAction*, std::function<bool(FieldPane*)>> checkedPredicates;
  QHash<QAction*, std::function<bool(FieldPane*)>> enabledPredicates;
  QList<QAction*> paneActions;
  QMenu* recentMenu = nullptr;
  QMenu* windowMenu = nullptr;
  QToolBar* mainToolbar = nullptr;
  QToolBar* framesToolbar = nullptr;
  QSlider* frameSlider = nullptr;
  QLabel* frameLabel = nullptr;
  QSpinBox* speedBox = nullptr;
  QSpinBox* contrastBox = nullptr;
  QLabel* messageLabel = nullptr;
  QLabel* timeLabel = nullptr;
  QLabel* syncLabel = nullptr;
  QLabel* backendLabel = nullptr;
  QDockWidget* levelsDock = nullptr;
  QTableWidget* levelsTable = nullptr;
  QPointer<FieldPane> connectedPane;
  std::unique_ptr<QPrinter> printer;
  bool updatingActions = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildActions();
  QAction* newCommand(const QString& id, const QString& text, const QString& tip, const QList<QKeySequence>& keys);
  void buildMenus();
  void buildToolbars();
  void buildStatusBar();
  void buildLevelsDock();
  void addPaneWindow(FieldPane* pane, const QString& title, bool maximise);
};

}  // namespace halvix
