// Starts a program of the suite with the window probe, on an offscreen screen of a chosen size or
// on a display, and returns the probe's report lines.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTextStream>

#include "test_folders.h"

struct ProbeReport {
  bool finished = false;
  int exitCode = -1;
  QString output;           // standard output and error, for failure messages
  QList<QStringList> rows;  // report lines split at tabs
};

// A file the program opens from its command line: written into the program's own folder.
struct ProbeFile {
  QString name;
  QByteArray bytes;
};

// Where and how a program is started. Without a display its windows go to an offscreen screen
// of the given size; with one (an X display such as ":5") they are shown there.
struct ProbeSetup {
  QString language;
  int width = 1366, height = 768;
  QString display;
  QString home;  // the settings folder kept between runs (placements saved by one run restored by the next); empty: a fresh one
  QStringList open, skip;
  QList<ProbeFile> files;
};

inline ProbeReport runProbe(const QString& program, const ProbeSetup& setup) {
  ProbeReport report;
  qortest::TempDir fresh;
  const QDir home(setup.home.isEmpty() ? fresh.path() : setup.home);
  home.mkpath(QStringLiteral("QOR_Suite_Qt"));
  {
    QFile ini(home.filePath(QStringLiteral("QOR_Suite_Qt/Common.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return report;
    ini.write("[UI]\nLanguage=" + setup.language.toLatin1() + "\n");
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (setup.display.isEmpty()) {
    const QString screen = home.filePath(QStringLiteral("screen.json"));
    QFile json(screen);
    if (!json.open(QIODevice::WriteOnly)) return report;
    json.write(QStringLiteral("{ \"screens\": [ { \"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                   .arg(setup.width)
                   .arg(setup.height)
                   .toLatin1());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
  } else {
    // That display only, whatever the test itself runs on.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), setup.display);
  }
  QStringList arguments;
  for (const ProbeFile& f : setup.files) {
    QFile out(home.filePath(f.name));
    if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size()) return report;
    arguments << out.fileName();
  }
  const QString reportPath = home.filePath(QStringLiteral("report.txt"));
  QFile::remove(reportPath);
  env.insert(QStringLiteral("APPDATA"), home.path());
  env.insert(QStringLiteral("QOR_WINDOW_PROBE"), reportPath);
  env.insert(QStringLiteral("QOR_WINDOW_PROBE_OPEN"), setup.open.join(QLatin1Char('|')));
  env.insert(QStringLiteral("QOR_WINDOW_PROBE_SKIP"), setup.skip.join(QLatin1Char('|')));
  env.remove(QStringLiteral("QOR_NO_PLACEMENT"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(home.path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(QOR_BIN_DIR "/") + program, arguments);
  // A bound far above any honest run: the probe itself ends the program.
  report.finished = process.waitForFinished(600000);
  if (!report.finished) process.kill(), process.waitForFinished(5000);
  report.exitCode = process.exitCode();
  report.output = QString::fromLocal8Bit(process.readAll());
  QFile file(reportPath);
  if (file.open(QIODevice::ReadOnly)) {
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) report.rows << in.readLine().split(QLatin1Char('\t'));
  }
  return report;
}

inline ProbeReport runProbe(const QString& program, const QString& language, int width, int height,
                            const QStringList& open = {}, const QStringList& skip = {},
                            const QList<ProbeFile>& files = {}) {
  ProbeSetup setup;
  setup.language = language;
  setup.width = width;
  setup.height = height;
  setup.open = open;
  setup.skip = skip;
  setup.files = files;
  return runProbe(program, setup);
}
