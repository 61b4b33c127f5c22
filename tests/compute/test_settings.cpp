// Compute settings: "Compute.ini", the choice of "QOR_GPU" and the status-bar text.
#include "compute_settings.h"
#include "test_capture.h"
#include "test_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace qorcompute;

namespace {

// A private settings folder for one test.
struct SettingsFolder {
  // Holds the temporary folder that the constructor below points APPDATA at. It is declared first,
  // so it exists before the constructor body reads its path.
  qortest::TempDir dir;
  // Points APPDATA at the temporary folder, so the first test sees settingsFilePath() resolve to
  // `<dir>/QOR_Suite_Qt/Compute.ini` and every save lands in this test's own folder.
  SettingsFolder() { qputenv("APPDATA", dir.path().toLocal8Bit()); }
};

// An application object with the given program arguments.
struct App {
  // Owns the argument bytes; `argv` points into these arrays, so `argv` is filled only after
  // `storage` is complete.
  std::vector<QByteArray> storage;
  std::vector<char*> argv;
  int argc = 0;
  // Declared last so it is destroyed first: QCoreApplication keeps references to `argc` and
  // `argv`, which must outlive it.
  std::unique_ptr<QCoreApplication> app;
  explicit App(const QStringList& args) {
    // Element 0 is the program name, so the `args` passed in become arguments 1 and up;
    // `App({"-gpu:1"})` gives argc 2.
    storage.push_back("lamvex_x");
    for (const QString& a : args) storage.push_back(a.toLocal8Bit());
    for (QByteArray& b : storage) argv.push_back(b.data());
    argc = int(argv.size());
    app.reset(new QCoreApplication(argc, argv.data()));
  }
};

// "<unset>" tells an absent variable apart from one set to an empty value.
QByteArray gpuVar() { return qEnvironmentVariableIsSet("QOR_GPU") ? qgetenv("QOR_GPU") : QByteArray("<unset>"); }

// Every other Settings field keeps its default, so each save replaces any earlier driver or date.
void saveChoice(bool useGpu, int device, bool lastOk, const QString& name = QString()) {
  Settings s;
  s.useGpu = useGpu;
  s.device = device;
  s.lastOk = lastOk;
  s.lastName = name;
  saveSettings(s);
}

}  // namespace

TEST(ComputeSettings, MissingFileGivesDefaultsAndRoundTrips) {
  SettingsFolder folder;
  EXPECT_EQ(settingsFilePath(), folder.dir.path() + "/QOR_Suite_Qt/Compute.ini");
  Settings s = loadSettings();
  EXPECT_FALSE(s.useGpu);
  EXPECT_EQ(s.device, 0);
  // With no Device key stored, hasDevice is false; after the save below it turns true.
  EXPECT_FALSE(s.hasDevice);
  EXPECT_TRUE(s.lastName.isEmpty());
  EXPECT_FALSE(s.lastDate.isValid());
  EXPECT_FALSE(s.lastOk);

  s.useGpu = true;
  s.device = 2;
  // A non-ASCII name checks that the text survives the INI round trip unchanged.
  s.lastName = "Card Два";
  s.lastDriver = "535.1";
  s.lastDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
  s.lastOk = true;
  saveSettings(s);
  const Settings r = loadSettings();
  EXPECT_TRUE(r.useGpu);
  EXPECT_EQ(r.device, 2);
  EXPECT_TRUE(r.hasDevice);
  EXPECT_EQ(r.lastName, s.lastName);
  EXPECT_EQ(r.lastDriver, s.lastDriver);
  EXPECT_EQ(r.lastDate, s.lastDate);
  EXPECT_TRUE(r.lastOk);
}

TEST(ComputeSettings, BadStoredValuesReadAsDefaults) {
  SettingsFolder folder;
  saveChoice(true, 0, true);
  {
    // The enclosing block ends the QSettings object, which writes its values to the file before
    // loadSettings reads it.
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    ini.setValue("Compute/Device", -4);
    ini.setValue("LastCheck/Date", "yesterday");
  }
  Settings s = loadSettings();
  // A negative stored device reads as 0, while hasDevice stays true because the key exists.
  EXPECT_EQ(s.device, 0);
  EXPECT_TRUE(s.hasDevice);
  EXPECT_FALSE(s.lastDate.isValid());
  {
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    // Text that is not a number also reads as device 0.
    ini.setValue("Compute/Device", "seven");
  }
  EXPECT_EQ(loadSettings().device, 0);
}

TEST(ComputeSettings, GenericConfigFolderWithoutAppData) {
  qortest::TempDir dir;
  qunsetenv("APPDATA");
  qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
  EXPECT_EQ(settingsFilePath(), dir.path() + "/QOR_Suite_Qt/Compute.ini");
  saveChoice(true, 1, true);
  EXPECT_TRUE(QFile::exists(dir.path() + "/QOR_Suite_Qt/Compute.ini"));
  // Unset again so later tests do not inherit this config folder.
  qunsetenv("XDG_CONFIG_HOME");
}

TEST(ComputeSettings, StoreCheckResult) {
  CheckReport report;
  report.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
  SelfTestResult t;
  t.found = true;
  t.card = 1;
  t.name = "Card";
  t.driver = "9.9";
  t.passed = true;
  report.tests = {t};
  Settings s;
  s.useGpu = true;
  s.device = 1;
  // Takes name, driver, pass flag and time from the test whose card equals 1; useGpu and device
  // are left as they were.
  storeCheckResult(s, report, 1);
  EXPECT_EQ(s.lastName, "Card");
  EXPECT_EQ(s.lastDriver, "9.9");
  EXPECT_TRUE(s.lastOk);
  EXPECT_EQ(s.lastDate, report.time);
  EXPECT_TRUE(s.useGpu);
  EXPECT_EQ(s.device, 1);

  report.time = QDateTime();
  // With no test for card 0, the name and driver are cleared and lastOk drops. lastDate stays
  // valid even though report.time is now invalid.
  storeCheckResult(s, report, 0);  // no result for card 0
  EXPECT_TRUE(s.lastName.isEmpty());
  EXPECT_TRUE(s.lastDriver.isEmpty());
  EXPECT_FALSE(s.lastOk);
  EXPECT_TRUE(s.lastDate.isValid());
}

TEST(ComputeSettings, FindKey) {
  const struct {
    const char* arg;
    const char* key;
    bool match;
  } table[] = {{"-cpu", "CPU", true},   {"/CPU", "CPU", true},   {"/Gpu:1", "GPU", true}, {"-GPU=0", "GPU", true},
               {"--cpu", "CPU", false}, {"/CPUX", "CPU", false}, {"CPU", "CPU", false},   {"-", "CPU", false},
               {"-gp", "GPU", false},   {"/gpu;1", "GPU", false}};
  // A key matches after exactly one leading '-' or '/', in any case, optionally followed by ':' or
  // '=' and a value. "--cpu", "/CPUX" and "/gpu;1" fail.
  for (const auto& row : table)
    EXPECT_EQ(findKey(QStringList{"task.quz", row.arg}, row.key), row.match) << row.arg;
}

// Each decision starts from a fresh process, as the inherited value is captured once.
TEST(ComputeChoice, SavedSettingsDecideWithoutKeys) {
  SettingsFolder folder;
  qunsetenv("QOR_GPU");
  qorApplyComputeSettings({});
  EXPECT_EQ(gpuVar(), "<unset>");
  EXPECT_EQ(qorComputeStatusText(), "Compute: CPU");

  // A saved GPU choice whose last check failed does not set QOR_GPU.
  saveChoice(true, 1, false);
  qorApplyComputeSettings({});
  EXPECT_EQ(gpuVar(), "<unset>");

  saveChoice(true, 1, true, "Card Two");
  qorApplyComputeSettings({});
  // Saved device 1 is written as "2": the variable holds the card number plus one.
  EXPECT_EQ(gpuVar(), "2");
  qorApplyComputeSettings({});  // the value set above does not count as inherited
  EXPECT_EQ(gpuVar(), "2");
  EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8("Compute: GPU — Card Two"));

  // The "/CPU" key overrides the saved GPU choice and removes the variable.
  qorApplyComputeSettings({"lamvex_x", "/CPU"});
  EXPECT_EQ(gpuVar(), "<unset>");
  qunsetenv("QOR_GPU");
}

TEST(ComputeChoice, InheritedValueBeatsSettingsButNotKeys) {
  // A fresh process: the inherited value is captured by the first decision of a process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // GoogleTest keeps the child's output in "/tmp/" and ends this whole program when it cannot.
  const std::string problem = qortest::GtestCaptureProblem();
  // Stops here rather than letting the death test end the whole program.
  if (!problem.empty()) FAIL() << "no fresh process to decide in: " << problem;
  // The child reports through its exit code alone: all four checks fold into `ok`, and exit code 0
  // means every check held.
  EXPECT_EXIT(
      {
        bool ok = false;
        {
          // Gone before the exit, which would skip its removal.
          SettingsFolder folder;
          saveChoice(false, 0, false);
          qputenv("QOR_GPU", "3");
          qorApplyComputeSettings({});
          const bool keptTwice = gpuVar() == "3" && (qorApplyComputeSettings({}), gpuVar() == "3");
          qorApplyComputeSettings({"-cpu"});
          const bool cpuRemoves = gpuVar() == "<unset>";
          qorApplyComputeSettings({});
          const bool restored = gpuVar() == "3";
          qorApplyComputeSettings({"task.quz", "-gpu:0"});
          const bool keyWins = gpuVar() == "<unset>";
          ok = keptTwice && cpuRemoves && restored && keyWins;
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ComputeChoice, StatusTextFollowsKeysAndVariable) {
  SettingsFolder folder;
  qunsetenv("QOR_GPU");
  // Without a QCoreApplication there are no program keys to read, so the text falls back to CPU.
  EXPECT_EQ(qorComputeStatusText(), "Compute: CPU");  // no application object
  {
    App app({"-gpu:1"});
    EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8("Compute: GPU — video card 1"));
    saveChoice(false, 1, false, "Saved Card");
    // Once the saved device equals the key's card 1, the saved name replaces "video card 1", even
    // with useGpu false.
    EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8("Compute: GPU — Saved Card"));
    for (const char* ignored : {"0", "-1", "abc"}) {
      qputenv("QOR_GPU", ignored);
      EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8("Compute: GPU — Saved Card")) << ignored;
    }
    // Read as a decimal number, as the time loop reads it.
    qputenv("QOR_GPU", "010");
    // "010" as decimal ten minus one gives card 9; read as octal it would give card 7.
    EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8("Compute: GPU — video card 9"));
    qunsetenv("QOR_GPU");
  }
  // A value that is not a number, is negative or overflows int falls back to card 0. "-gpux" is
  // not the key at all, so the text stays CPU.
  const struct {
    const char* arg;
    const char* text;
  } table[] = {{"/GPU", "Compute: GPU — video card 0"},
               {"-gpu=x", "Compute: GPU — video card 0"},
               {"-gpu=-3", "Compute: GPU — video card 0"},
               {"-gpu=99999999999", "Compute: GPU — video card 0"},
               {"-gpu=7", "Compute: GPU — video card 7"},
               {"-gpux", "Compute: CPU"}};
  for (const auto& row : table) {
    // Each App is destroyed at the end of its iteration, before the next one is made, since only
    // one QCoreApplication may exist at a time.
    App app({"task.quz", row.arg});
    EXPECT_EQ(qorComputeStatusText(), QString::fromUtf8(row.text)) << row.arg;
  }
  App app({"-gpu:2", "/cpu"});
  qputenv("QOR_GPU", "1");
  // A later "/cpu" wins over an earlier "-gpu:2" and over QOR_GPU "1".
  EXPECT_EQ(qorComputeStatusText(), "Compute: CPU");
  qunsetenv("QOR_GPU");
}
