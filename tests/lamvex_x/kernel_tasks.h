// Small task files for the kernel program tests: a parallel-plate guide 10 mm wide between two
// matched ports on a 1 mm grid, one step per frequency; 10 GHz lies below the ports' cut-off,
// so such a step fails in the calculation.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../compat/qt_app.h"
#include "../kernels/solver/solver_fixture.h"

// A temporary task folder (removed with the object).
struct TaskFolder : SolverFolder {
  std::string dir() const { return Dir(); }
  // Makes a folder inside; returns its name relative to the task folder.
  std::string Sub(const std::string& name) const {
    mkdir(Path(name).c_str(), 0755);
    return name;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

// One step of the guide; `timeNs` long enough (4 ns) for the S-matrix window 2..3 ns.
inline std::string GuideStep(double freqGHz, double timeNs, const std::string& base, bool smatrix = true) {
  char parm[512];
  std::snprintf(parm, sizeof parm,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ %g;\n",
                timeNs, freqGHz);
  std::string topo =
      "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\nBLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
      "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\nBLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n";
  std::string links = "T 1; 0; 2;\nT 2; 0; 12;\nT 3; 10; 0;\nT 4; 50; 0;\n";
  char out[256];
  if (smatrix)
    std::snprintf(out, sizeof out, "FILE %s;\nSMATRIX %s; %g; 2; 3;\n", base.c_str(), base.c_str(), freqGHz);
  else
    std::snprintf(out, sizeof out, "FILE %s;\n", base.c_str());
  return "#STEP\n#PARM\n" + std::string(parm) + "#END_PARM\n#TOPOLOGY\n" + topo + "#END_TOPOLOGY\n#LINK_LIST\n" +
         links + "#END_LINK\n#OUTPUT\n" + out + "#END_OUTPUT\n#END_STEP\n";
}

inline std::string Task(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& s : steps) text += s;
  return text + "#EOF\n";
}

struct ProgramRun {
  int exitCode = -1;
  bool finished = false;
  std::string out;
};

// Runs the built lamvex_x (or another program of the build) with its standard output piped;
// the settings folder of the test. A stack limit in KB, when given, applies to every thread.
inline ProgramRun RunKernel(const QStringList& arguments, const std::string& workDir, int timeoutMs = 60000,
                            const char* program = "lamvex_x", int stackKb = 0) {
  QProcess p;
  const QString exe = QStringLiteral(QOR_BIN_DIR "/") + QString::fromUtf8(program);
  if (stackKb > 0) {
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -s %1 && exec \"$0\" \"$@\"").arg(stackKb), exe} +
                   arguments);
  } else {
    p.setProgram(exe);
    p.setArguments(arguments);
  }
  p.setWorkingDirectory(QString::fromStdString(workDir));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QOR_NO_PLACEMENT"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start();
  ProgramRun r;
  if (!p.waitForStarted(60000)) return r;
  r.finished = p.waitForFinished(timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(2000);
  }
  r.out = p.readAllStandardOutput().toStdString();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "[Lamvex_X] " + l + "\r\n";
  return text;
}

// One application object for the in-process tests, with the program's identity.
#include "dialogs.h"
#include "program_info.h"
#include "theme.h"
#include "win_app.h"

inline QApplication* KernelTestApp() {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "test_lamvex_x";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    QorSetAppInfo(QorLamvexXInfo());
    QorSetResourceInstaller(QorLamvexInstallResources);
    CWinApp::SetAppName("Lamvex_X");
    theme::setProgram(QStringLiteral("lamvex_x"));
  }
  return static_cast<QApplication*>(QCoreApplication::instance());
}

template <class Cond>
bool WaitUntil(Cond cond, int ms = 60000) {
  return qorWaitUntil(cond, ms);
}

// Status host that keeps the latest text of each pane (any thread).
#include <mutex>

#include "main_window.h"

class RecordingHost : public QorNullHost {
 public:
  void hostSetStatusText(int pane, const char* text) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_text[pane == 0 ? 0 : pane == 1 ? 1 : 2] = text ? text : "";
  }
  std::string text(int pane) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_text[pane];
  }

 private:
  std::mutex m_lock;
  std::string m_text[3];
};
