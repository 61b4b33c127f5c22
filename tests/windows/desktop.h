// A desktop of its own for a test: an X server (Xvfb) with a screen of a chosen size and a
// window manager (openbox) on it, both ended with the object. Windows shown there get frames as
// on a user's desktop; nothing of the machine's own display or settings is used.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include "test_folders.h"

class Desktop {
 public:
  Desktop(int width, int height) {
    if (!m_home.isValid()) return;
    // The server chooses a free display and writes its number to the given descriptor.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(60000)) number += m_server.readAllStandardOutput();
    if (!number.contains('\n')) {
      m_error = "Xvfb gave no display: " + m_server.readAllStandardError();
      return;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    // The window manager with its packaged configuration; it touches the file once it manages
    // the screen.
    const QString ready = m_home.filePath(QStringLiteral("ready"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    m_manager.setProcessEnvironment(env);
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    m_manager.start(QStringLiteral("openbox"),
                    {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(ready) && m_manager.state() != QProcess::NotRunning && clock.elapsed() < 60000)
      QThread::msleep(20);
    if (!QFile::exists(ready)) m_error = "openbox did not start: " + m_manager.readAll();
  }

  ~Desktop() {
    for (QProcess* p : {&m_manager, &m_server}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(10000)) p->kill(), p->waitForFinished(5000);
    }
  }

  bool ok() const { return m_error.isEmpty() && !m_display.isEmpty(); }
  QByteArray error() const { return m_error; }
  QString display() const { return m_display; }

 private:
  qortest::TempDir m_home;
  QProcess m_server, m_manager;
  QString m_display;
  QByteArray m_error;
};
