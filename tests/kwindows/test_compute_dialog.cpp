// The video-card check window: a real check on the processor's OpenCL driver, the diagnosis and
// failure states, what OK saves, and the status marks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

#include "compute_dialog.h"
#include "device_inventory.h"
#include "kw_app.h"
#include "qori18n.h"

namespace {

// Lists every OpenCL device (PoCL stands in for a video card) and clears a simulation switch.
struct CheckEnv {
  explicit CheckEnv(const char* simulate = nullptr) {
    kwApp();
    setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
    if (simulate)
      setenv("QOR_COMPUTE_SIMULATE", simulate, 1);
    else
      unsetenv("QOR_COMPUTE_SIMULATE");
    QFile::remove(qorcompute::settingsFilePath());
  }
  ~CheckEnv() {
    unsetenv("QOR_OPENCL_DEVICE_TYPES");
    unsetenv("QOR_COMPUTE_SIMULATE");
    unsetenv("QOR_GPU");
  }
};

void waitForCheck(ComputeDialog& dialog) {
  QSignalSpy spy(&dialog, &ComputeDialog::checkFinished);
  if (dialog.isChecking()) {
    ASSERT_TRUE(spy.wait(300000));  // a real device check: long on a busy machine
  }
}

template <class T>
T* child(ComputeDialog& d, const char* name) {
  return d.findChild<T*>(QString::fromLatin1(name));
}

QPushButton* okButton(ComputeDialog& d) {
  return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

}  // namespace

TEST(ComputeDialog, RealCheckOnProcessorDriverPassesAndOkSavesTheCard) {
  CheckEnv env;
  ComputeDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Compute"));
  // Searching: OK and Check again wait for the check.
  EXPECT_TRUE(dialog.isChecking());
  EXPECT_FALSE(okButton(dialog)->isEnabled());
  dialog.accept();  // OK during a check does nothing
  EXPECT_EQ(dialog.result(), 0);
  waitForCheck(dialog);

  const auto& report = dialog.currentReport();
  ASSERT_EQ(report.inventory.diagnosis, qorcompute::Ok);
  ASSERT_GE(report.inventory.devices.size(), 1);
  ASSERT_EQ(report.tests.size(), report.inventory.devices.size());
  const QList<int> passed = dialog.passedGpuIndices();
  ASSERT_FALSE(passed.isEmpty()) << report.tests[0].message.toStdString();
  EXPECT_TRUE(report.time.isValid());

  auto* table = child<QTreeWidget>(dialog, "qorComputeTable");
  ASSERT_EQ(table->topLevelItemCount(), report.inventory.devices.size());
  EXPECT_TRUE(table->topLevelItem(0)->text(3).startsWith(QStringLiteral("Passed")));
  EXPECT_TRUE(child<QLabel>(dialog, "qorComputeStatus")->text().contains(QStringLiteral("Check passed")));
  EXPECT_TRUE(child<QLabel>(dialog, "qorComputeDetails")->text().contains(QStringLiteral("OpenCL driver found")));
  EXPECT_TRUE(child<QLabel>(dialog, "qorComputeDetails")->text().contains(QStringLiteral("bit for bit")));
  EXPECT_TRUE(okButton(dialog)->isEnabled());

  auto* useGpu = dialog.findChild<QCheckBox*>();
  ASSERT_TRUE(useGpu->isEnabled());
  useGpu->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  const qorcompute::Settings saved = qorcompute::loadSettings();
  EXPECT_TRUE(saved.useGpu);
  EXPECT_EQ(saved.device, passed[0]);
  EXPECT_TRUE(saved.lastOk);
  EXPECT_EQ(saved.lastName, report.inventory.devices[0].name);
  EXPECT_TRUE(saved.lastDate.isValid());
  // The next window tells what was saved.
  ComputeDialog again;
  EXPECT_TRUE(child<QLabel>(again, "qorComputeLast")
                  ->text()
                  .startsWith(QStringLiteral("Saved: calculations on the video card. Last saved check ")));
  again.reject();
}

TEST(ComputeDialog, DiagnosisShowsAdviceAndOkSavesTheProcessor) {
  CheckEnv env("NoLibrary");
  ComputeDialog dialog;
  waitForCheck(dialog);
  EXPECT_FALSE(dialog.isChecking());
  EXPECT_EQ(dialog.currentReport().inventory.diagnosis, qorcompute::NoLibrary);
  EXPECT_FALSE(child<QLabel>(dialog, "qorComputeDiag")->isHidden());
  EXPECT_TRUE(child<QLabel>(dialog, "qorComputeStatus")->text().contains(QStringLiteral("No video card can be used")));
  EXPECT_EQ(child<QLabel>(dialog, "qorComputeDetails")->text(),
            QStringLiteral("<span style=\"color:#6c7d97\">No video card to show.</span>"));
  auto* useGpu = dialog.findChild<QCheckBox*>();
  EXPECT_FALSE(useGpu->isEnabled());
  EXPECT_FALSE(useGpu->isChecked());
  EXPECT_TRUE(dialog.findChild<QComboBox*>()->isHidden());
  // Settings file named before any check was saved.
  EXPECT_TRUE(child<QLabel>(dialog, "qorComputeLast")->text().contains(QStringLiteral("Settings file:")));
  dialog.accept();
  const qorcompute::Settings saved = qorcompute::loadSettings();
  EXPECT_FALSE(saved.useGpu);
  EXPECT_EQ(saved.device, 0);
  EXPECT_FALSE(saved.lastOk);
  EXPECT_TRUE(saved.lastName.isEmpty());
}

TEST(ComputeDialog, FailedSelfTestShowsTheReasonAndTheDriverAdvice) {
  CheckEnv env("FailTest");
  ComputeDialog dialog;
  waitForCheck(dialog);
  ASSERT_EQ(dialog.currentReport().inventory.diagnosis, qorcompute::Ok);
  EXPECT_TRUE(dialog.passedGpuIndices().isEmpty());
  EXPECT_EQ(dialog.fastestPassedGpu(), -1);
  auto* diag = child<QLabel>(dialog, "qorComputeDiag");
  EXPECT_FALSE(diag->isHidden());
  EXPECT_TRUE(diag->text().contains(QStringLiteral("The self-test on the video card failed")));
  EXPECT_EQ(child<QTreeWidget>(dialog, "qorComputeTable")->topLevelItem(0)->text(3), QStringLiteral("Failed"));
  EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isEnabled());
  // Check again starts a new search; Cancel then closes without saving.
  dialog.startCheck();
  EXPECT_TRUE(dialog.isChecking());
  EXPECT_FALSE(okButton(dialog)->isEnabled());
  waitForCheck(dialog);
  dialog.reject();
  EXPECT_FALSE(QFile::exists(qorcompute::settingsFilePath()));
}

TEST(ComputeDialog, MarksAreDrawnOnceAndDetailLinesCarryThem) {
  kwApp();
  const QString tick = qorcompute::markImg(qorcompute::MarkPassed);
  EXPECT_TRUE(tick.startsWith(QStringLiteral("<img src=\"data:image/png;base64,")));
  EXPECT_EQ(tick, qorcompute::markImg(qorcompute::MarkPassed));
  EXPECT_NE(tick, qorcompute::markImg(qorcompute::MarkFailed));
  EXPECT_EQ(qorcompute::checkLine(false, QStringLiteral("x")),
            qorcompute::markImg(qorcompute::MarkFailed) + QStringLiteral("&nbsp;&nbsp;x<br>"));
  const QIcon icon = qorcompute::markIcon(qorcompute::MarkRunning);
  EXPECT_FALSE(icon.isNull());
}

TEST(ComputeDialog, CardChoiceKeepsTheSavedCardElseTakesTheFastest) {
  auto card = [](int n, bool passed, bool timed, double ns) {
    qorcompute::SelfTestResult r;
    r.found = true;
    r.passed = passed;
    r.card = n;
    r.speedValid = timed;
    r.gpuNsPerNodeStep = ns;
    return r;
  };
  qorcompute::Settings saved;
  saved.device = 0;
  // No "Compute/Device": the faster card wins even though card 0 passed.
  EXPECT_EQ(qorcompute::chosenCard(saved, {card(0, true, true, 2.0), card(1, true, true, 1.0)}), 1);
  saved.hasDevice = true;
  EXPECT_EQ(qorcompute::chosenCard(saved, {card(0, true, true, 2.0), card(1, true, true, 1.0)}), 0);
  // A saved card that failed gives way to the fastest passed one.
  EXPECT_EQ(qorcompute::chosenCard(saved, {card(0, false, true, 0.5), card(1, true, false, 0)}), 1);
  // Nothing passed: the saved number stays.
  saved.device = 3;
  EXPECT_EQ(qorcompute::chosenCard(saved, {card(0, false, true, 1.0)}), 3);
  // Ties and untimed cards: the earlier card wins; any timed card beats an untimed one.
  EXPECT_EQ(qorcompute::fastestPassedCard({card(0, true, true, 1.0), card(1, true, true, 1.0)}), 0);
  EXPECT_EQ(qorcompute::fastestPassedCard({card(0, true, false, 0), card(1, true, false, 0)}), 0);
  EXPECT_EQ(qorcompute::fastestPassedCard({card(0, true, false, 0), card(1, true, true, 50.0)}), 1);
  EXPECT_EQ(qorcompute::fastestPassedCard({card(0, false, true, 1.0)}), -1);

  qorcompute::SelfTestResult r = card(0, true, true, 0.8);
  r.cpuNsPerNodeStep = 1.0;
  EXPECT_TRUE(qorcompute::noSpeedUp(r));  // exactly 1.25 times faster
  r.gpuNsPerNodeStep = 0.7999;
  EXPECT_FALSE(qorcompute::noSpeedUp(r));
  r.speedValid = false;
  EXPECT_FALSE(qorcompute::noSpeedUp(r));
}

namespace {

// Every text the window shows now, as the run-time translation leaves it.
QStringList shownTexts(ComputeDialog& dialog) {
  qori18n::translateWidget(&dialog);
  QStringList texts{dialog.windowTitle()};
  for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
  for (QComboBox* c : dialog.findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  auto* table = child<QTreeWidget>(dialog, "qorComputeTable");
  for (int col = 0; col < table->columnCount(); ++col) texts << table->headerItem()->text(col);
  for (int row = 0; row < table->topLevelItemCount(); ++row)
    for (int col = 0; col < table->columnCount(); ++col) texts << table->topLevelItem(row)->text(col);
  texts.removeAll(QString());
  return texts;
}

// The text without markup and without the values of the machine: card and driver names, sizes,
// the settings path, the self-test's own message, and names that stay as they are in both
// languages (OpenCL and its file and extension, CUDA, the makers, the command-line keys).
QString wordsOnly(QString text, const ComputeDialog& dialog) {
  text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  text.remove(QRegularExpression(QStringLiteral("&[a-z]+;")));
  QStringList values{qorcompute::settingsFilePath(), QDir::toNativeSeparators(qorcompute::settingsFilePath())};
  for (const auto& d : dialog.currentReport().inventory.devices)
    values << d.name << d.platform << d.version << d.driver << qorcompute::formatBytes(d.globalMem)
           << qorcompute::formatBytes(d.maxAlloc);
  for (const auto& r : dialog.currentReport().tests) values << r.message << r.buildLog;
  values << dialog.currentSettings().lastName << dialog.currentSettings().lastDriver;
  values << QStringLiteral("OpenCL.dll") << QStringLiteral("CUDA") << QStringLiteral("cl_khr_fp64")
         << QStringLiteral("OpenCL") << QStringLiteral("NVIDIA") << QStringLiteral("AMD") << QStringLiteral("/GPU")
         << QStringLiteral("/CPU") << QStringLiteral("GPU") << QStringLiteral("OK");
  std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& v : values)
    if (!v.isEmpty()) text.remove(v.toHtmlEscaped()), text.remove(v);
  return text;
}

}  // namespace

// Whatever the window shows, in either interface language, is in that language: the check's
// texts through their pairs, the fixed English literals, the diagnosis advice and the lines with
// values through the dictionary.
TEST(ComputeDialog, EveryShownTextIsInTheInterfaceLanguage) {
  kwApp();
  qori18n::install();
  const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}")), cyrillic(QStringLiteral("[А-яЁё]"));
  auto check = [&](ComputeDialog& dialog, bool russian, const char* state) {
    for (const QString& text : shownTexts(dialog)) {
      const QString words = wordsOnly(text, dialog);
      if (russian)
        EXPECT_FALSE(words.contains(latin)) << state << ": " << words.toStdString();
      else
        EXPECT_FALSE(words.contains(cyrillic)) << state << ": " << words.toStdString();
    }
  };
  // The last-check line in each of its forms, read while the search runs.
  QList<qorcompute::Settings> saved;
  for (bool gpu : {true, false})
    for (bool ok : {true, false}) {
      qorcompute::Settings s;
      s.useGpu = gpu;
      s.lastOk = ok;
      s.lastDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
      if (ok) s.lastName = QStringLiteral("Card"), s.lastDriver = QStringLiteral("1.0");
      saved << s;
    }
  saved << qorcompute::Settings();
  for (qori18n::Lang lang : {qori18n::LangRussian, qori18n::LangEnglish}) {
    qori18n::setSetting(lang);
    const bool russian = lang == qori18n::LangRussian;
    for (const qorcompute::Settings& s : saved) {
      CheckEnv env("NoLibrary");
      qorcompute::saveSettings(s);
      ComputeDialog dialog;
      check(dialog, russian, "searching");
      waitForCheck(dialog);
      check(dialog, russian, "diagnosis");
    }
    for (const char* simulate : {static_cast<const char*>(nullptr), "FailTest"}) {
      // The passed state's English texts are read by the real-check test above; its speed
      // measurement is run once, for Russian.
      if (!simulate && !russian) continue;
      CheckEnv env(simulate);
      ComputeDialog dialog;
      waitForCheck(dialog);
      check(dialog, russian, simulate ? simulate : "passed");
      dialog.reject();
    }
  }
  qori18n::setSetting(qori18n::LangEnglish);
}
