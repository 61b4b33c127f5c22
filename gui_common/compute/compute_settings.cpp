/*
 * Reads and writes the compute settings file, records the outcome of an accepted check, and
 * decides at start-up whether the environment variable "QOR_GPU" is set or removed.
 * qorApplyComputeSettings captures the variable's inherited value once per process. It then lets a
 * CPU or GPU command-line key win, then the inherited value, then the saved settings. keySuffix is
 * the argument matcher shared by findKey and qorComputeStatusText, which names the card from the
 * last saved check when the card numbers match.
 */
#include "compute_settings.h"

#include "qor_ocl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <climits>
#include <mutex>

#include "qori18n.h"

namespace {

QString trPair(const char* ru, const char* en) { return qori18n::tr(ru, en); }

// The value "QOR_GPU" had before the first apply call; later calls unset or replace the variable,
// so this copy is what lets the launcher's value be restored.
std::once_flag g_inheritedOnce;
QByteArray g_inherited;

// The argument's key part after "-key" or "/key", or none when it is not that key.
bool keySuffix(const QString& arg, const char* key, QString* rest) {
  const QString k = QString::fromLatin1(key);
  // Rejects arguments too short to hold a prefix plus the key: for key "GPU", "GPU" (3 chars)
  // fails and "-GPU" (4 chars) passes.
  if (arg.size() <= k.size()) return false;
  if (arg[0] != QLatin1Char('-') && arg[0] != QLatin1Char('/')) return false;
  if (arg.mid(1, k.size()).compare(k, Qt::CaseInsensitive) != 0) return false;
  const int after = 1 + int(k.size());
  // Rejects longer words: "-GPUX" fails because 'X' is neither ':' nor '=', while "-GPU:2" passes.
  if (after < arg.size() && arg[after] != QLatin1Char(':') && arg[after] != QLatin1Char('=')) return false;
  // The text after the separator, e.g. "2" for "-GPU=2"; empty when the key stands alone.
  if (rest) *rest = after < arg.size() ? arg.mid(after + 1) : QString();
  return true;
}

}  // namespace

namespace qorcompute {

QString settingsFilePath() { return qori18n::settingsFolder() + QStringLiteral("/Compute.ini"); }

Settings loadSettings() {
  Settings s;
  QSettings ini(settingsFilePath(), QSettings::IniFormat);
  s.useGpu = ini.value(QStringLiteral("Compute/UseGpu"), false).toBool();
  s.hasDevice = ini.contains(QStringLiteral("Compute/Device"));
  bool ok = false;
  // A missing, non-numeric, zero or negative value gives card 0: " 3 " loads as 3, "-2" as 0.
  const int device = ini.value(QStringLiteral("Compute/Device")).toString().trimmed().toInt(&ok);
  s.device = ok && device > 0 ? device : 0;
  s.lastName = ini.value(QStringLiteral("LastCheck/Name")).toString();
  s.lastDriver = ini.value(QStringLiteral("LastCheck/Driver")).toString();
  const QString date = ini.value(QStringLiteral("LastCheck/Date")).toString();
  // The date is stored as ISO text; an empty or unparsable value leaves an invalid QDateTime.
  s.lastDate = date.isEmpty() ? QDateTime() : QDateTime::fromString(date, Qt::ISODate);
  s.lastOk = ini.value(QStringLiteral("LastCheck/Ok"), false).toBool();
  return s;
}

void saveSettings(const Settings& s) {
  const QString path = settingsFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSettings ini(path, QSettings::IniFormat);
  ini.setValue(QStringLiteral("Compute/UseGpu"), s.useGpu);
  // hasDevice is not written; a negative device is stored as 0, matching the load rule.
  ini.setValue(QStringLiteral("Compute/Device"), s.device < 0 ? 0 : s.device);
  ini.setValue(QStringLiteral("LastCheck/Name"), s.lastName);
  ini.setValue(QStringLiteral("LastCheck/Driver"), s.lastDriver);
  // An invalid date is written as an empty string, which loadSettings reads back as invalid.
  ini.setValue(QStringLiteral("LastCheck/Date"), s.lastDate.isValid() ? s.lastDate.toString(Qt::ISODate) : QString());
  ini.setValue(QStringLiteral("LastCheck/Ok"), s.lastOk);
  ini.sync();
}

void storeCheckResult(Settings& s, const CheckReport& report, int card) {
  s.lastDate = report.time.isValid() ? report.time : QDateTime::currentDateTime();
  // A card missing from the report clears the name and driver and marks the last check as failed.
  if (const std::optional<SelfTestResult> t = report.testFor(card)) {
    s.lastName = t->name;
    s.lastDriver = t->driver;
    s.lastOk = t->passed;
  } else {
    s.lastName.clear();
    s.lastDriver.clear();
    s.lastOk = false;
  }
}

bool findKey(const QStringList& args, const char* key) {
  for (const QString& arg : args)
    if (keySuffix(arg, key, nullptr)) return true;
  return false;
}

}  // namespace qorcompute

void qorApplyComputeSettings(const QStringList& args) {
  // Captured on the first call only, so later calls still see the launcher's value after this
  // process has unset the variable.
  std::call_once(g_inheritedOnce, [] { g_inherited = qgetenv("QOR_GPU"); });
  // The CPU key is tested first, so it beats the GPU key when both are given.
  if (qorcompute::findKey(args, "CPU")) {
    qunsetenv("QOR_GPU");
    return;
  }
  if (qorcompute::findKey(args, "GPU")) {
    // The key names the card itself; an inherited value must not override it in the run,
    // which reads "QOR_GPU" before the key.
    qunsetenv("QOR_GPU");
    return;
  }
  // An inherited value overrides the saved settings.
  if (!g_inherited.isEmpty()) {
    qputenv("QOR_GPU", g_inherited);
    return;
  }
  const qorcompute::Settings s = qorcompute::loadSettings();
  // Set only when the GPU is enabled and the last check passed; the saved 0-based card becomes a
  // 1-based value, so device 2 is written as "3".
  if (s.useGpu && s.lastOk)
    qputenv("QOR_GPU", QByteArray::number(s.device + 1));
  else
    qunsetenv("QOR_GPU");
}

QString qorComputeStatusText() {
  const QString cpu = trPair("Расчёт: CPU", "Compute: CPU");
  const QCoreApplication* app = QCoreApplication::instance();
  const QStringList args = app ? QCoreApplication::arguments() : QStringList();
  if (app && qorcompute::findKey(args, "CPU")) return cpu;
  // "QOR_GPU" is read exactly as the time loop reads it.
  int card = QorGpuEnvCard();
  // A negative card from the variable falls back to the GPU key on the command line.
  if (card < 0) {
    if (!app) return cpu;
    bool found = false;
    for (const QString& arg : args) {
      QString rest;
      if (!keySuffix(arg, "GPU", &rest)) continue;
      found = true;
      bool ok = false;
      const long long value = rest.toLongLong(&ok, 10);
      // "-GPU:2" gives 2; a missing, non-numeric, negative or above-INT_MAX value gives 0.
      card = ok && value >= 0 && value <= INT_MAX ? int(value) : 0;
      break;
    }
    if (!found) return cpu;
  }
  const qorcompute::Settings s = qorcompute::loadSettings();
  // The saved name is used only when the card equals the saved device and a name exists; otherwise
  // the text is the generic card label with the number.
  const QString name = card == s.device && !s.lastName.isEmpty()
                           ? s.lastName
                           : trPair("видеокарта %1", "video card %1").arg(card);
  return trPair("Расчёт: GPU — ", "Compute: GPU — ") + name;
}
