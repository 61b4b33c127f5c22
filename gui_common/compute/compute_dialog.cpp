/*
 * Runs the graphics-card check behind a settings dialog and keeps the user's card choice.
 * startCheck lists devices on a thread-pool thread; onInventoryReady fills the table with
 * placeholder rows and, if the inventory is usable, starts the self-tests on the pool;
 * onTestsReady finishes the pass, picks a card and refreshes the table, combo and controls. report
 * holds one test result per device in the order of report.inventory.devices, so table rows, test
 * results and devices share one index. The running and testsDone flags gate the controls and
 * accept, and accept writes the settings and applies them to the running program.
 */
#include "compute_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>

#include "qori18n.h"

namespace qorcompute {

namespace {

// Indexed directly by a Mark value, so it needs one colour per Mark in the enum's order.
const char* const kMarkColour[4] = {"#5ce08a", "#ff6b6b", "#34e3c4", "#6c7d97"};

QString coloured(const QString& colour, const QString& word) {
  return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, word);
}

// Rich text with two driver download links; diagLabel opens external links, so they can be
// followed from the dialog.
QString selfTestAdvice() {
  return qori18n::tr("Самопроверка на видеокарте не пройдена. Обновите драйвер видеокарты с сайта производителя (",
                     "The self-test on the video card failed. Update the graphics driver from the video card maker (") +
         link(QStringLiteral("https://www.nvidia.com/Download/index.aspx"), QStringLiteral("NVIDIA")) +
         QStringLiteral(", ") + link(QStringLiteral("https://www.amd.com/en/support"), QStringLiteral("AMD")) +
         qori18n::tr(") и нажмите <b>Проверить снова</b>.", ") and press <b>Check again</b>.");
}

// A result with found false and card -1, which passedCards and fastestPassedCard skip. Used both
// as the waiting entry before tests end and as the final entry for cards without double precision.
SelfTestResult placeholder(const DeviceInfo& device, const QString& message) {
  SelfTestResult r;
  r.found = false;
  r.passed = false;
  r.card = -1;
  r.name = device.name;
  r.driver = device.driver;
  r.message = message;
  return r;
}

// Runs on a pool thread and tests the cards one after another. It appends exactly one result per
// device in the same order, which the row-indexed lookups in fillTable and updateDetails depend
// on.
QList<SelfTestResult> runSelfTests(const QList<DeviceInfo> devices) {
  QList<SelfTestResult> results;
  for (const DeviceInfo& d : devices) {
    if (d.fp64)
      results.append(selfTest(d.kernelIndex, true));
    else
      results.append(placeholder(d, qori18n::tr("Нет двойной точности.", "No double precision.")));
  }
  return results;
}

}  // namespace

// True when the card is not at least 20% faster. Example: CPU 10 ns per node step and GPU 8 ns
// gives 8 >= 8, so no speed-up; GPU 7.9 ns counts as a speed-up.
bool noSpeedUp(const SelfTestResult& r) {
  return r.speedValid && r.cpuNsPerNodeStep > 0 && r.gpuNsPerNodeStep >= 0.8 * r.cpuNsPerNodeStep;
}

QList<int> passedCards(const QList<SelfTestResult>& tests) {
  QList<int> passed;
  for (const SelfTestResult& r : tests)
    if (r.found && r.passed) passed.append(r.card);
  return passed;
}

// Lower time per node step is faster. A passed card without a valid timing gets key 1e30, so any
// timed card wins over it; if none are timed, the first passed card is chosen, since ties keep the
// earlier one. Returns -1 when nothing passed.
int fastestPassedCard(const QList<SelfTestResult>& tests) {
  const SelfTestResult* best = nullptr;
  double bestKey = 0;
  for (const SelfTestResult& r : tests) {
    if (!r.found || !r.passed) continue;
    const double key = (r.speedValid && r.gpuNsPerNodeStep > 0) ? r.gpuNsPerNodeStep : 1e30;
    if (!best || key < bestKey) {
      best = &r;
      bestKey = key;
    }
  }
  return best ? best->card : -1;
}

// Keeps the saved device when it passed; with nothing passed the saved value is returned
// unchanged, even though it names no passed card.
int chosenCard(const Settings& settings, const QList<SelfTestResult>& tests) {
  const QList<int> passed = passedCards(tests);
  if (passed.isEmpty()) return settings.device;
  if (settings.hasDevice && passed.contains(settings.device)) return settings.device;
  return fastestPassedCard(tests);
}

QIcon markIcon(Mark mark) {
  // 32 by 32 pixels at pixel ratio 2 gives a 16 by 16 logical icon, so the drawing coordinates
  // below are logical.
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c(QLatin1String(kMarkColour[mark]));
  QColor fill = c;
  // The not-applicable mark has a transparent fill and shows only its outline and dash.
  fill.setAlphaF(mark == MarkNotApplicable ? 0.0f : 0.18f);
  p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (mark) {
    case MarkPassed: {
      QPainterPath path(QPointF(4.8, 8.2));
      path.lineTo(7.0, 10.4);
      path.lineTo(11.2, 5.8);
      p.drawPath(path);
      break;
    }
    case MarkFailed:
      p.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
      p.drawLine(QPointF(10.4, 5.6), QPointF(5.6, 10.4));
      break;
    case MarkRunning:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    case MarkNotApplicable:
      p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
      break;
  }
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

// Each mark's PNG is encoded once and kept as a base64 data URI img tag, so rich-text labels can
// show the icon without a resource file. An empty entry means not built yet.
QString markImg(Mark mark) {
  static std::array<QString, 4> cache;
  QString& entry = cache[mark];
  if (entry.isEmpty()) {
    QPixmap pixmap = markIcon(mark).pixmap(QSize(16, 16), 2.0, QIcon::Normal, QIcon::Off);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    entry = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"14\" height=\"14\" "
                           "style=\"vertical-align:middle\">")
                .arg(QString::fromLatin1(png.toBase64()));
  }
  return entry;
}

QString checkLine(bool ok, const QString& text) {
  return markImg(ok ? MarkPassed : MarkFailed) + QStringLiteral("&nbsp;&nbsp;%1<br>").arg(text);
}

}  // namespace qorcompute

using namespace qorcompute;

ComputeDialog::ComputeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ComputeDialog"));
  setWindowTitle(QStringLiteral("Compute"));
  // Rules are keyed by object name, so the setObjectName calls below must match these selectors.
  setStyleSheet(QStringLiteral(
                    "ComputeDialog, ComputeDialog * { font-family: 'Inter', 'Segoe UI', 'DejaVu Sans', sans-serif; "
                    "font-size: 9pt; }"
                    "QLabel#qorComputeTitle { font-size: 12pt; font-weight: 700; color: %1; }"
                    "QLabel#qorComputeStatus { color: %2; }"
                    "QLabel#qorComputeNote, QLabel#qorComputeLast { color: %2; }"
                    "QLabel#qorComputeDiag { background: rgba(255, 107, 107, 0.08); border: 1px solid %4; "
                    "border-radius: 10px; padding: 8px 10px; }"
                    "QLabel#qorComputeDetails { background: %3; border: 1px solid %5; border-radius: 10px; "
                    "padding: 8px 10px; }"
                    "QScrollArea#qorComputeDetailsScroll, QScrollArea#qorComputeDetailsScroll > QWidget > QWidget "
                    "{ background: transparent; }"
                    "QProgressBar#qorComputeBusy { background: %3; border: none; border-radius: 2px; "
                    "max-height: 4px; min-height: 4px; }"
                    "QProgressBar#qorComputeBusy::chunk { background: %6; border-radius: 2px; }"
                    "QTreeWidget#qorComputeTable { font-size: 9pt; }")
                    .arg(QStringLiteral("#e7eef7"), QStringLiteral("#9fb0c8"), QStringLiteral("#131a28"),
                         QStringLiteral("#ff6b6b"), QStringLiteral("#243049"), QStringLiteral("#34e3c4")));
  // Loaded before the widgets are built because the check box and the last-check label read it.
  settings = loadSettings();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);

  auto* title = new QLabel(QStringLiteral("Calculation on the video card"), this);
  title->setObjectName(QStringLiteral("qorComputeTitle"));
  layout->addWidget(title);

  auto* statusRow = new QHBoxLayout;
  statusLabel = new QLabel(this);
  statusLabel->setObjectName(QStringLiteral("qorComputeStatus"));
  statusLabel->setTextFormat(Qt::RichText);
  statusRow->addWidget(statusLabel, 1);
  layout->addLayout(statusRow);

  busyBar = new QProgressBar(this);
  busyBar->setObjectName(QStringLiteral("qorComputeBusy"));
  // A range of 0 to 0 makes the bar an endless busy indicator; it is shown only while a check
  // runs.
  busyBar->setRange(0, 0);
  busyBar->setTextVisible(false);
  layout->addWidget(busyBar);

  diagLabel = new QLabel(this);
  diagLabel->setObjectName(QStringLiteral("qorComputeDiag"));
  diagLabel->setWordWrap(true);
  diagLabel->setTextFormat(Qt::RichText);
  diagLabel->setOpenExternalLinks(true);
  diagLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Stays hidden until the inventory reports a problem or every card fails its test.
  diagLabel->hide();
  layout->addWidget(diagLabel);

  table = new QTreeWidget(this);
  table->setObjectName(QStringLiteral("qorComputeTable"));
  table->setColumnCount(5);
  table->setHeaderLabels({QStringLiteral("Video card"), QStringLiteral("Memory"), QStringLiteral("Double precision"),
                          QStringLiteral("Self-test"), QStringLiteral("Driver")});
  table->setRootIsDecorated(false);
  table->setItemsExpandable(false);
  table->setUniformRowHeights(true);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setIconSize(QSize(16, 16));
  table->header()->setStretchLastSection(false);
  table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < 5; ++c) table->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  layout->addWidget(table);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("qorComputeDetailsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detailsLabel = new QLabel;
  detailsLabel->setObjectName(QStringLiteral("qorComputeDetails"));
  detailsLabel->setWordWrap(true);
  detailsLabel->setTextFormat(Qt::RichText);
  detailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  detailsLabel->setMinimumHeight(120);
  detailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll->setWidget(detailsLabel);
  layout->addWidget(scroll, 1);

  useGpuBox = new QCheckBox(QStringLiteral("Use the video card for calculations"), this);
  layout->addWidget(useGpuBox);

  auto* deviceRow = new QHBoxLayout;
  deviceRow->setContentsMargins(22, 0, 0, 0);
  deviceLabel = new QLabel(QStringLiteral("Video card:"), this);
  deviceCombo = new QComboBox(this);
  deviceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  deviceRow->addWidget(deviceLabel);
  deviceRow->addWidget(deviceCombo);
  deviceRow->addStretch();
  layout->addLayout(deviceRow);

  auto* note = new QLabel(
      QStringLiteral("The program decides for each task by itself: small grids and tasks that do not fit into the "
                     "video card memory are calculated on the processor. The self-test checks that the video card "
                     "gives the same numbers as the processor, bit for bit. Command line keys /GPU and /CPU override "
                     "this setting."),
      this);
  note->setObjectName(QStringLiteral("qorComputeNote"));
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1; background: %1; max-height: 1px; border: none;").arg("#243049"));
  layout->addWidget(line);

  lastLabel = new QLabel(this);
  lastLabel->setObjectName(QStringLiteral("qorComputeLast"));
  lastLabel->setTextFormat(Qt::RichText);
  lastLabel->setWordWrap(true);
  layout->addWidget(lastLabel);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // ActionRole keeps the button from closing the dialog; it only starts a new check.
  checkAgainButton = buttons->addButton(QStringLiteral("Check again"), QDialogButtonBox::ActionRole);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &ComputeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(checkAgainButton, &QPushButton::clicked, this, &ComputeDialog::startCheck);
  connect(useGpuBox, &QCheckBox::toggled, this, &ComputeDialog::updateControls);
  connect(deviceCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &ComputeDialog::onDeviceComboChanged);
  connect(table, &QTreeWidget::currentItemChanged, this, &ComputeDialog::onCurrentRowChanged);
  // The watchers are connected before startCheck below starts the first pass, so its completion is
  // always delivered.
  connect(&inventoryWatcher, &QFutureWatcher<Inventory>::finished, this, &ComputeDialog::onInventoryReady);
  connect(&testWatcher, &QFutureWatcher<QList<SelfTestResult>>::finished, this, &ComputeDialog::onTestsReady);

  useGpuBox->setChecked(settings.useGpu);
  updateLastCheckLabel();
  resize(680, 640);
  // The check starts as soon as the dialog is built; until it ends, updateControls keeps OK, the
  // check box and Check again disabled.
  startCheck();
}

void ComputeDialog::startCheck() {
  // Ignores a second request while a pass runs, so two passes never share the watchers and report.
  if (running) return;
  running = true;
  testsDone = false;
  report = CheckReport();
  statusLabel->setText(qori18n::tr("Поиск видеокарт…", "Looking for video cards…"));
  busyBar->show();
  diagLabel->hide();
  table->clear();
  detailsLabel->clear();
  updateControls();
  // Device listing runs on the global thread pool; its completion arrives through inventoryWatcher
  // and onInventoryReady on the dialog's thread.
  inventoryWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [] { return enumerateDevices(); }));
}

void ComputeDialog::onInventoryReady() {
  report.inventory = inventoryWatcher.result();
  report.tests.clear();
  // Placeholders give each device a result before the tests run, so table rows and tests line up
  // while testsDone is false and rows show as running.
  for (const DeviceInfo& d : report.inventory.devices) report.tests.append(placeholder(d, QString()));
  fillTable();
  // When the inventory is not usable, the tests are skipped and the pass is finished at once;
  // onTestsReady then leaves the placeholders untouched because the diagnosis is not Ok.
  if (report.inventory.diagnosis != Ok) {
    diagLabel->setText(qori18n::translate(report.inventory.advice));
    diagLabel->show();
    onTestsReady();
    return;
  }
  const int usable = report.inventory.usableCount();
  const QString what = usable == 1 ? qori18n::tr("видеокарты", "the video card")
                                   : qori18n::tr("видеокарт: %1", "%1 video cards").arg(usable);
  statusLabel->setText(qori18n::tr("Проверка %1…", "Testing %1…").arg(what));
  const QList<DeviceInfo> devices = report.inventory.devices;
  testWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), runSelfTests, devices));
}

void ComputeDialog::onTestsReady() {
  // Reads the watcher only when this pass really ran tests and produced a result; when called
  // directly after a failed inventory it keeps the placeholders.
  if (report.inventory.diagnosis == Ok && testWatcher.isFinished() && testWatcher.future().resultCount() > 0) {
    const QList<SelfTestResult> results = testWatcher.result();
    if (!results.isEmpty()) report.tests = results;
  }
  report.time = QDateTime::currentDateTime();
  running = false;
  // testsDone must be set before passedGpuIndices below, which returns nothing while it is false.
  testsDone = true;
  busyBar->hide();
  const QList<int> passed = passedGpuIndices();
  if (!passed.isEmpty()) {
    const QString count = passed.size() == 1 ? qori18n::tr("видеокарта готова", "the video card is")
                                             : qori18n::tr("видеокарт готово: %1", "%1 video cards are").arg(passed.size());
    statusLabel->setText(qori18n::tr("<span style=\"color:%1\">Проверка пройдена: %2 к расчётам.</span>",
                                     "<span style=\"color:%1\">Check passed: %2 ready for calculations.</span>")
                             .arg(QStringLiteral("#5ce08a"), count));
    // Chosen before fillTable and fillDeviceCombo so both select this card.
    settings.device = chosenCard(settings, report.tests);
  } else {
    statusLabel->setText(
        qori18n::tr("<span style=\"color:%1\">Ни одна видеокарта не подходит — расчёт пойдёт на процессоре.</span>",
                    "<span style=\"color:%1\">No video card can be used — calculations will run on the processor.</span>")
            .arg(QStringLiteral("#ff6b6b")));
    if (report.inventory.diagnosis == Ok) {
      diagLabel->setText(selfTestAdvice());
      diagLabel->show();
    }
  }
  fillTable();
  fillDeviceCombo();
  // The box is ticked only when the saved preference asks for the card and at least one card
  // passed.
  useGpuBox->setChecked(!passed.isEmpty() && settings.useGpu);
  updateControls();
  emit checkFinished();
}

QList<int> ComputeDialog::passedGpuIndices() const { return testsDone ? passedCards(report.tests) : QList<int>(); }

int ComputeDialog::fastestPassedGpu() const { return fastestPassedCard(report.tests); }

void ComputeDialog::fillDeviceCombo() {
  // Blocks signals so clearing and refilling do not call onDeviceComboChanged, which would
  // overwrite settings.device with a transient index.
  const QSignalBlocker block(deviceCombo);
  deviceCombo->clear();
  for (const DeviceInfo& d : report.inventory.devices) {
    if (!d.fp64) continue;
    const std::optional<SelfTestResult> r = report.testFor(d.kernelIndex);
    if (!r || !r->passed) continue;
    // The item data is the device's kernelIndex, the same number that settings.device and findData
    // use.
    deviceCombo->addItem(QStringLiteral("%1 (%2)").arg(d.name, formatBytes(d.globalMem)), d.kernelIndex);
  }
  const int index = deviceCombo->findData(settings.device);
  // Falls back to the first entry when the saved device is not listed.
  deviceCombo->setCurrentIndex(index >= 0 ? index : 0);
}

// Index -1 arrives when the combo is emptied. The matching table row equals the device's position
// in the list, since fillTable adds one row per device in order.
void ComputeDialog::onDeviceComboChanged(int index) {
  if (index < 0) return;
  settings.device = deviceCombo->itemData(index).toInt();
  const QList<DeviceInfo>& devices = report.inventory.devices;
  for (int row = 0; row < devices.size(); ++row) {
    if (devices[row].kernelIndex != settings.device) continue;
    if (QTreeWidgetItem* item = table->topLevelItem(row)) table->setCurrentItem(item);
    break;
  }
}

void ComputeDialog::onCurrentRowChanged() {
  updateDetails();
  QTreeWidgetItem* item = table->currentItem();
  if (!item) return;
  const int row = table->indexOfTopLevelItem(item);
  if (row < 0 || row >= report.inventory.devices.size()) return;
  const int index = deviceCombo->findData(report.inventory.devices[row].kernelIndex);
  // The inequality check stops the combo and table from re-selecting each other in a loop; rows of
  // cards missing from the combo leave it unchanged.
  if (index >= 0 && index != deviceCombo->currentIndex()) deviceCombo->setCurrentIndex(index);
}

void ComputeDialog::updateControls() {
  const QList<int> passed = passedGpuIndices();
  useGpuBox->setEnabled(!running && !passed.isEmpty());
  // A device choice is shown only when more than one card passed; with a single card there is
  // nothing to choose.
  deviceLabel->setVisible(passed.size() > 1);
  deviceCombo->setVisible(passed.size() > 1);
  deviceCombo->setEnabled(useGpuBox->isEnabled() && useGpuBox->isChecked());
  checkAgainButton->setEnabled(!running);
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!running);
}

void ComputeDialog::accept() {
  // Also checked here because accept can be reached while the OK button is disabled.
  if (running) return;
  const QList<int> passed = passedGpuIndices();
  Settings s = settings;
  // Device 0 is stored when no card passed, and the GPU is switched off.
  int d = 0;
  if (!passed.isEmpty()) {
    s.useGpu = useGpuBox->isChecked();
    // Takes the combo's kernelIndex, or the first passed card when the combo is empty, and falls
    // back to the first passed card if the chosen one did not pass.
    d = deviceCombo->currentIndex() >= 0 ? deviceCombo->currentData().toInt() : passed[0];
    if (!passed.contains(d)) d = passed[0];
  } else {
    s.useGpu = false;
  }
  s.device = d;
  storeCheckResult(s, report, d);
  saveSettings(s);
  settings = s;
  // Applies the stored settings to the running program with its command-line arguments, so the
  // keys named in the note still take part.
  qorApplyComputeSettings(QCoreApplication::arguments());
  QDialog::accept();
}

void ComputeDialog::updateLastCheckLabel() {
  if (settings.lastDate.isValid()) {
    const QString word = settings.lastOk ? QStringLiteral("<span style=\"color:%1\">passed</span>").arg("#5ce08a")
                                         : QStringLiteral("<span style=\"color:%1\">failed</span>").arg("#ff6b6b");
    lastLabel->setText(qori18n::translate(
        QStringLiteral("Saved: calculations on the %1. Last saved check %2: %3, driver %4 — %5")
            .arg(settings.useGpu && settings.lastOk ? QStringLiteral("video card") : QStringLiteral("processor"),
                 settings.lastDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 settings.lastName.isEmpty() ? qori18n::translate(QStringLiteral("no card"))
                                             : settings.lastName.toHtmlEscaped(),
                 settings.lastDriver.isEmpty() ? QStringLiteral("—") : settings.lastDriver.toHtmlEscaped(), word)));
  } else {
    lastLabel->setText(qori18n::translate(QStringLiteral("Saved: calculations on the %1. Settings file: %2")
                                              .arg(settings.useGpu ? QStringLiteral("video card") : QStringLiteral("processor"),
                                                   QDir::toNativeSeparators(settingsFilePath()).toHtmlEscaped())));
  }
}

// ---- The card table and the details pane ----

void ComputeDialog::fillTable() {
  // The current row is taken before clearing so it can be restored when the saved device's row is
  // not selectable.
  const int remembered = table->currentItem() ? table->indexOfTopLevelItem(table->currentItem()) : -1;
  {
    // Blocks currentItemChanged only while clearing, so half-built states never reach
    // onCurrentRowChanged; the later setCurrentItem does emit it.
    const QSignalBlocker block(table);
    table->clear();
  }
  QFont mono;
  mono.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"),
                    QStringLiteral("DejaVu Sans Mono")});
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSizeF(8.5);
  const QList<DeviceInfo>& devices = report.inventory.devices;
  int select = -1;
  for (int i = 0; i < devices.size(); ++i) {
    const DeviceInfo& d = devices[i];
    // A default result stands in if tests are shorter than devices, so the row is never read out
    // of range.
    const SelfTestResult r = i < report.tests.size() ? report.tests[i] : SelfTestResult();
    QString testText;
    Mark testMark, overall;
    bool passedRow = false;
    // A card without double precision shows a dash in the test column but a failed mark overall,
    // whatever the test state.
    if (!d.fp64) {
      testText = QStringLiteral("—");
      testMark = MarkNotApplicable;
      overall = MarkFailed;
    } else if (!testsDone) {
      testText = qori18n::tr("Идёт…", "Running…");
      testMark = overall = MarkRunning;
    } else if (r.found && r.passed) {
      testText = noSpeedUp(r) ? qori18n::tr("Пройдена (без ускорения)", "Passed (no speed-up)")
                              : qori18n::tr("Пройдена", "Passed");
      testMark = overall = MarkPassed;
      passedRow = true;
    } else {
      testText = qori18n::tr("Не пройдена", "Failed");
      testMark = overall = MarkFailed;
    }
    auto* item = new QTreeWidgetItem(table);
    item->setText(0, d.name);
    item->setIcon(0, markIcon(overall));
    item->setToolTip(0, d.platform);
    item->setText(1, formatBytes(d.globalMem));
    item->setFont(1, mono);
    item->setText(2, d.fp64 ? qori18n::tr("Да", "Yes") : qori18n::tr("Нет", "No"));
    item->setIcon(2, markIcon(d.fp64 ? MarkPassed : MarkFailed));
    item->setText(3, testText);
    item->setIcon(3, markIcon(testMark));
    item->setText(4, d.driver);
    item->setFont(4, mono);
    // Prefers the first passed row whose device is the saved one.
    if (select < 0 && passedRow && d.kernelIndex == settings.device) select = i;
  }
  const int rows = table->topLevelItemCount();
  // Otherwise the remembered row if it still exists, else the first row.
  if (select < 0) select = (remembered >= 0 && remembered < rows) ? remembered : 0;
  if (rows > 0) table->setCurrentItem(table->topLevelItem(select));
  const int rowHeight =
      rows == 0 ? 24 : std::max(20, table->sizeHintForRow(0));
  // Sizes the table for 1 to 5 rows. Example: 3 rows of 22 px, a 24 px header and a 1 px frame
  // give 3 * 22 + 24 + 2 + 8 = 100 px.
  table->setFixedHeight(std::min(std::max(rows, 1), 5) * rowHeight + table->header()->sizeHint().height() +
                        2 * table->frameWidth() + 8);
  // Needed when the table is empty, because then setCurrentItem was not called and no row-change
  // signal ran updateDetails.
  updateDetails();
}

void ComputeDialog::updateDetails() {
  QTreeWidgetItem* item = table->currentItem();
  const int row = item ? table->indexOfTopLevelItem(item) : -1;
  const QList<DeviceInfo>& devices = report.inventory.devices;
  // While a check runs the pane stays empty rather than claiming no card exists.
  if (row < 0 || row >= devices.size()) {
    // The pane changes while the window is open, after its texts were translated: its English
    // literals go through the dictionary as they are set.
    detailsLabel->setText(running ? QString()
                                  : qori18n::translate(QStringLiteral("<span style=\"color:%1\">No video card to show.</span>")
                                                           .arg("#6c7d97")));
    return;
  }
  const DeviceInfo& d = devices[row];
  QString html = QStringLiteral("<b style=\"color:%1\">%2</b><br>").arg("#e7eef7", d.name.toHtmlEscaped());
  html += qori18n::translate(
      QStringLiteral("<span style=\"color:%1\">%2 &middot; %3 &middot; %4 compute units &middot; %5 MHz<br>Memory %6, "
                     "largest single buffer %7</span><br><br>")
          .arg(QStringLiteral("#9fb0c8"), d.platform.toHtmlEscaped(), d.version.toHtmlEscaped(),
               QString::number(d.computeUnits), QString::number(d.clockMHz), formatBytes(d.globalMem),
               formatBytes(d.maxAlloc)));
  html += checkLine(true, qori18n::tr("Драйвер OpenCL найден", "OpenCL driver found"));
  if (d.fp64)
    html += checkLine(true, qori18n::tr("Двойная точность поддерживается", "Double precision supported"));
  else
    html += checkLine(false, qori18n::tr("Нет двойной точности — эту видеокарту использовать нельзя",
                                         "No double precision — this card cannot be used"));
  if (d.fp64) {
    // Each step is listed only when the previous one succeeded: context, then program build, then
    // the bit-exact comparison.
    if (testsDone) {
      const SelfTestResult r = row < report.tests.size() ? report.tests[row] : SelfTestResult();
      html += checkLine(r.contextOk, qori18n::tr("Видеокарта принимает работу (контекст OpenCL)",
                                                 "The video card accepts work (OpenCL context)"));
      if (r.contextOk)
        html += checkLine(r.programOk, qori18n::tr("Драйвер собрал расчётную программу",
                                                   "The driver compiled the calculation program"));
      if (r.programOk)
        html += checkLine(r.bitExact, qori18n::tr("Пробный расчёт совпадает с процессором бит в бит",
                                                  "Test calculation matches the processor bit for bit"));
      if (!r.message.isEmpty()) html += coloured(QStringLiteral("#ff6b6b"), r.message.toHtmlEscaped()) + "<br>";
      if (!r.buildLog.isEmpty())
        html += coloured(QStringLiteral("#6c7d97"),
                         r.buildLog.left(600).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))) +
                "<br>";
      if (r.speedValid)
        html += qori18n::tr("<br><span style=\"color:%1\">Пробная сетка %2×%2: видеокарта быстрее процессора "
                            "(потоков: %5) примерно в <b style=\"color:%3\">×%4</b> раза; пропускная способность "
                            "памяти %6 ГБ/с.</span>",
                            "<br><span style=\"color:%1\">Test grid %2×%2: the video card is about <b "
                            "style=\"color:%3\">×%4</b> faster than the processor (%5 threads); memory bandwidth %6 "
                            "GB/s.</span>")
                    .arg(QStringLiteral("#9fb0c8"), QString::number(r.gridSide), QStringLiteral("#34e3c4"),
                         QString::number(r.gpuNsPerNodeStep > 0 ? r.cpuNsPerNodeStep / r.gpuNsPerNodeStep : 0.0, 'f', 1),
                         QString::number(r.cpuThreads), QString::number(r.bandwidthGBs, 'f', 0));
    } else {
      html += markImg(MarkRunning) +
              qori18n::tr("&nbsp;&nbsp;Идёт самопроверка…<br>", "&nbsp;&nbsp;Self-test is running…<br>");
    }
  }
  detailsLabel->setText(html);
}
