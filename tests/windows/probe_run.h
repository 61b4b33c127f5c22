// Starts a program of the suite with the window probe on an offscreen screen of a chosen size and
// returns the probe's report lines.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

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

inline ProbeReport runProbe(const QString& program, const QString& language, int width, int height,
                            const QStringList& open = {}, const QStringList& skip = {},
                            const QList<ProbeFile>& files = {}) {
  ProbeReport report;
  QTemporaryDir home;
  QDir(home.path()).mkpath(QStringLiteral("QOR_Suite_Qt"));
  {
    QFile ini(home.filePath(QStringLiteral("QOR_Suite_Qt/Common.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return report;
    ini.write("[UI]\nLanguage=" + language.toLatin1() + "\n");
  }
  const QString screen = home.filePath(QStringLiteral("screen.json"));
  {
    QFile json(screen);
    if (!json.open(QIODevice::WriteOnly)) return report;
    json.write(QStringLiteral("{ \"screens\": [ { \"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                   .arg(width)
                   .arg(height)
                   .toLatin1());
  }
  QStringList arguments;
  for (const ProbeFile& f : files) {
    QFile out(home.filePath(f.name));
    if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size()) return report;
    arguments << out.fileName();
  }
  const QString reportPath = home.filePath(QStringLiteral("report.txt"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("APPDATA"), home.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
  env.insert(QStringLiteral("QOR_WINDOW_PROBE"), reportPath);
  env.insert(QStringLiteral("QOR_WINDOW_PROBE_OPEN"), open.join(QLatin1Char('|')));
  env.insert(QStringLiteral("QOR_WINDOW_PROBE_SKIP"), skip.join(QLatin1Char('|')));
  env.remove(QStringLiteral("QOR_NO_PLACEMENT"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(home.path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(QOR_BIN_DIR "/") + program, arguments);
  report.finished = process.waitForFinished(90000);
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
