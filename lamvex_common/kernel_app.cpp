/*
 * Starts a kernel program on Qt and prepares its command line. QorKernelMain first asks
 * QorPrepareDisplay whether there is a screen, or a batch run that can go offscreen. It then
 * records the app info and resource installer in file-level globals, and creates the application,
 * theme and math binding. Next it seeds the external viewer and editor paths in the profile, hands
 * the command line to the flag parser, and shows the main window. It finds the task argument,
 * reports unknown keys and, in a batch run, refuses a missing or non-regular task file before the
 * event loop. The argument helpers share one key pattern, so the task search, the warnings and the
 * display check agree.
 */
#include "kernel_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "compute_settings.h"
#include "lamvex_compat.h"
#include "main_window.h"
#include "math_binding.h"
#include "run_state.h"
#include "theme.h"
#include "win_app.h"

namespace {

const QorAppInfo* g_info = nullptr;
void (*g_installer)() = nullptr;

const char kSection[] = "Lamvex_H Config";

// Survives the trip to the 8-bit code page of this platform and back.
bool RoundTrips(const QString& text) { return QString::fromLocal8Bit(text.toLocal8Bit()) == text; }

QString Profile(const char* key) {
  // An absent key reads as empty, which the seeding functions treat as nothing configured.
  return QString::fromLocal8Bit(AfxGetApp()->GetProfileStringA(kSection, key, "").GetString());
}

void WriteProfile(const char* key, const QString& value) {
  AfxGetApp()->WriteProfileStringA(kSection, key, value.toLocal8Bit().constData());
}

bool IsFile(const QString& path) {
  QFileInfo info(path);
  return info.exists() && info.isFile();
}

}  // namespace

void QorSetAppInfo(const QorAppInfo* info) { g_info = info; }
void QorSetResourceInstaller(void (*installer)()) { g_installer = installer; }
void QorInstallProgramResources() {
  if (g_installer) g_installer();
}
const QorAppInfo* QorLamvexApp() { return g_info; }

bool QorIsKernelKey(const QString& argument) {
  // time, cpu and gpu (optionally gpu:N or gpu=N) may start with - or /; ar, arb and d may also
  // start with a backslash. The pattern is anchored and case-insensitive, so -GPU=2 is a key but
  // -gpu2 is not.
  static const QRegularExpression keys(
      QStringLiteral("^(?:[-/](?:time|cpu|gpu(?:[:=]\\d+)?)|[-/\\\\](?:ar|arb|d))$"),
      QRegularExpression::CaseInsensitiveOption);
  return keys.match(argument).hasMatch();
}

int QorTaskArgumentIndex(const QStringList& arguments) {
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // Any argument starting with '-' counts as a key, known or not, and is never the task. One
    // starting with '/' or '\' is skipped only when it spells a key exactly: /Arb is skipped,
    // /home/a.quz is returned.
    if (a.isEmpty() || a.startsWith('-')) continue;
    if ((a.startsWith('/') || a.startsWith('\\')) && QorIsKernelKey(a)) continue;
    return i;
  }
  return -1;
}

QStringList QorUnknownKeyWarnings(const QStringList& arguments) {
  QStringList lines;
  // Only '-' arguments are warned about; an unknown '/' argument is taken as the task instead.
  for (const QString& a : arguments)
    if (a.startsWith('-') && !QorIsKernelKey(a))
      lines << QStringLiteral("WARNING: \"%1\" is neither a key of this program nor a task (an argument that begins "
                              "with \"-\" is read as a key): a task whose name begins with \"-\" is given as ./%1")
                   .arg(a);
  return lines;
}

QString QorTaskArgument(const QStringList& arguments) {
  const int at = QorTaskArgumentIndex(arguments);
  return at < 0 ? QString() : arguments[at];
}

QString QorJoinCommandLine(const QStringList& arguments) {
  QStringList parts;
  for (const QString& a : arguments)
    parts << ((a.contains(' ') || a.contains('\t')) ? QStringLiteral("\"") + a + QStringLiteral("\"") : a);
  return parts.join(' ');
}

void QorSeedViewerDefaults(const QString& programFolder) {
  static const struct {
    const char* key;
    const char* base;
  } kViewers[] = {{"ExternViewerName", "qorzeb"},
                  {"ExternHalvixerName", "halvix"},
                  {"ExternSmatrixViewerName", "qormarvo"},
                  {"ExternDirectPatViewerName", "qor_wq"}};
  // A configured viewer is kept when it is non-empty, not Word or Notepad, and either a bare name
  // found on PATH or beside the program, or a path to an existing file. Otherwise the executable
  // beside the kernel is written in its place.
  for (const auto& row : kViewers) {
    const QString value = Profile(row.key);
    const QString fileName = value.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).toLower();
    bool acceptable = !value.isEmpty();
    if (fileName == "winword.exe" || fileName == "notepad.exe" || fileName == "winword" || fileName == "notepad")
      acceptable = false;
    if (acceptable && !value.contains('/') && !value.contains('\\'))
      acceptable = !QStandardPaths::findExecutable(value).isEmpty() || IsFile(programFolder + "/" + value);
    else if (acceptable)
      acceptable = IsFile(value);
    if (acceptable) continue;
    // The executables beside the kernel carry no ".exe" here.
    const QString candidate = programFolder + "/" + row.base;
    // If that executable is missing too, or would not survive the code page, the old value stays
    // untouched.
    if (IsFile(candidate) && RoundTrips(candidate)) WriteProfile(row.key, candidate);
  }
}

void QorSeedEditorDefault(const QString& programFolder) {
  const QString value = Profile("ExternEditorName");
  // Only a value with a path separator that names an existing file is kept; a bare editor name is
  // always reconsidered.
  if (!value.isEmpty() && (value.contains('/') || value.contains('\\')) && IsFile(value)) return;
  QString candidate = programFolder + "/QuzDesigner";
  // Falls back to notepad on PATH; findExecutable gives empty when there is none, and then nothing
  // is written.
  if (!IsFile(candidate)) candidate = QStandardPaths::findExecutable(QStringLiteral("notepad"));
  if (!candidate.isEmpty() && IsFile(candidate) && RoundTrips(candidate)) WriteProfile("ExternEditorName", candidate);
}

bool QorPrepareDisplay(int argc, char** argv, std::string& message) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // A set display variable, or a platform already chosen in the environment, leaves the decision
  // to Qt.
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return true;
  QStringList arguments;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return true;  // the user chose Qt's platform
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  // The flags are parsed here, before any QApplication exists, only to learn whether this is a
  // batch run; QorKernelMain parses them again later.
  QByteArray line = QorJoinCommandLine(arguments).toLocal8Bit();
  Set_CommandLine_Flags(line.data());
  if (IsAutoRun()) {
    // A batch run needs no screen: its windows are drawn nowhere.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }
  // The message names argv[0] without its directory, or lamvex when argv[0] is absent.
  const char* slash = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  const std::string program = slash ? slash + 1 : (argc > 0 && argv[0] ? argv[0] : "lamvex");
  message = program +
            ": no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); to calculate without "
            "windows start with the task and the key -Arb";
  for (const QString& line : QorUnknownKeyWarnings(arguments)) message += "\n" + program + ": " + line.toStdString();
  return false;
}

int QorKernelMain(int argc, char** argv, const QorAppInfo* info, void (*installResources)()) {
  std::string noDisplay;
  if (!QorPrepareDisplay(argc, argv, noDisplay)) {
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    return 1;
  }
  QorSetAppInfo(info);
  QorSetResourceInstaller(installResources);
  QorLamvexInstallPostMessage();
  // Held in a unique_ptr so the application is destroyed explicitly at app.reset(), after the
  // window's block has ended.
  auto app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QString::fromLatin1(info->name));
  QApplication::setOrganizationName(QStringLiteral("QOR Suite"));
  CWinApp::SetAppName(info->name);
  theme::setProgram(QString::fromLatin1(info->name).toLower());
  theme::apply();
  // Every later sin/cos/exp of the kernel comes from the one bound library; none: exit 99.
  QorBindMathLibrary();

  const QString programFolder = QCoreApplication::applicationDirPath();
  QorSeedViewerDefaults(programFolder);
  QorSeedEditorDefault(programFolder);

  // The arguments as the system gave them (Qt has taken its own out of argv): a task name is
  // handed on as these bytes, which need not be text of the local code page (a name in CP1251
  // from an old archive); the keys are read as text.
  QList<QByteArray> raw;
  QStringList arguments;
  for (int i = 1; i < argc; ++i) {
    // raw and arguments are filled in step, so an index found in one selects the same argument in
    // the other.
    raw << QByteArray(argv[i]);
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  qorApplyComputeSettings(arguments);
  QByteArray line = QorJoinCommandLine(arguments).toLocal8Bit();
  Set_CommandLine_Flags(line.data());

  int exitCode;
  {
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    SetRunMainWnd(reinterpret_cast<HWND>(window.get()));

    const int at = QorTaskArgumentIndex(arguments);
    const QByteArray task = at < 0 ? QByteArray() : raw[at];
    bool refused = false;
    // An argument that looks like a key but is none is said, never dropped in silence.
    for (const QString& line : QorUnknownKeyWarnings(arguments)) {
      if (IsAutoRun())
        ConsolePrint("%s", line.toLocal8Bit().constData());
      else
        std::fprintf(stderr, "[%s] %s\n", info->name, line.toLocal8Bit().constData());
    }
    if (IsAutoRun()) {
      struct stat st;
      if (task.isEmpty()) {
        ConsolePrint("ERROR: no .quz file in the command line");
        refused = true;
      } else if (::stat(task.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ConsolePrint("ERROR: can't open file %s", task.constData());
        refused = true;
      } else {
        // Held as the bytes of its name, the path is 8-bit text whatever it holds.
        ConsolePrint("File: %s", task.constData());
      }
      // A refused batch run sets exit code 1 and reports its result without entering the event
      // loop.
      if (refused) {
        SetRunExitCode(1);
        ConsoleReportResult();
      }
    }
    if (!refused) {
      if (!task.isEmpty()) window->openTaskFile(task);
      QApplication::exec();
    }
    // Read inside the block, before the window is destroyed at its end; the application is
    // destroyed after that.
    exitCode = GetRunExitCode();
  }
  app.reset();
  return exitCode;
}
