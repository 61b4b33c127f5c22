// The video-card check window of the kernel: inventories the OpenCL cards and self-tests each
// on the application's thread pool, shows a table of the cards with a details pane, and on OK
// saves the chosen card to "Compute.ini" and applies it to the running process.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QIcon>
#include <QList>

#include "compute_settings.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qorcompute {

// The drawn status marks of the table and the details pane.
enum Mark { MarkPassed = 0, MarkFailed = 1, MarkRunning = 2, MarkNotApplicable = 3 };
QIcon markIcon(Mark mark);
// An inline HTML image of the mark; drawn and encoded once per run.
QString markImg(Mark mark);
// One details line: a tick or a cross, two non-breaking spaces, the text and a line break.
QString checkLine(bool ok, const QString& text);

// The card numbers of the results that passed, in list order.
QList<int> passedCards(const QList<SelfTestResult>& tests);
// The passed card with the smallest time per node and step (untimed cards count as 1e30, the
// earlier card wins a tie); -1 when none passed.
int fastestPassedCard(const QList<SelfTestResult>& tests);
// The card a finished check chooses: the saved one when the settings name it and it passed,
// else the fastest; the saved one unchanged when nothing passed.
int chosenCard(const Settings& settings, const QList<SelfTestResult>& tests);
// A passed card at most 1.25 times faster than the processor.
bool noSpeedUp(const SelfTestResult& result);

}  // namespace qorcompute

class ComputeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ComputeDialog(QWidget* parent = nullptr);

  QList<int> passedGpuIndices() const;
  int fastestPassedGpu() const;

  // Read by tests.
  const qorcompute::Settings& currentSettings() const { return settings; }
  const qorcompute::CheckReport& currentReport() const { return report; }
  bool isChecking() const { return running; }

 signals:
  void checkFinished();

 public slots:
  void startCheck();
  void accept() override;
  void onInventoryReady();
  void onTestsReady();
  void onCurrentRowChanged();
  void onDeviceComboChanged(int index);
  void updateControls();

 private:
  void fillTable();
  void updateDetails();
  void fillDeviceCombo();
  void updateLastCheckLabel();

  qorcompute::Settings settings;
  qorcompute::CheckReport report;
  bool running = false;
  bool testsDone = false;
  QFutureWatcher<qorcompute::Inventory> inventoryWatcher;
  QFutureWatcher<QList<qorcompute::SelfTestResult>> testWatcher;

  QLabel* statusLabel = nullptr;
  QProgressBar* busyBar = nullptr;
  QLabel* diagLabel = nullptr;
  QTreeWidget* table = nullptr;
  QLabel* detailsLabel = nullptr;
  QCheckBox* useGpuBox = nullptr;
  QLabel* deviceLabel = nullptr;
  QComboBox* deviceCombo = nullptr;
  QLabel* lastLabel = nullptr;
  QPushButton* checkAgainButton = nullptr;
  QDialogButtonBox* buttons = nullptr;
};
