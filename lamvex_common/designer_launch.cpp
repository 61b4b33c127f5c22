/*
 * Locates the task designer's executable and starts it. designerPath walks the candidates through
 * findDesigner: the path remembered in Paths.ini, then three places under the program folder. When
 * none is a file and asking is allowed, it calls the current ask function and stores a non-empty
 * answer with rememberDesigner, so the next search finds that path first. launchDesigner starts
 * the found path detached and shows a warning box if the start fails. g_ask is shared by every
 * call until setAskFunction swaps it.
 */
#include "designer_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QWidget>

#include "common_dialogs.h"
#include "dialog.h"
#include "qori18n.h"
#include "win_app.h"

namespace qordesigner {

namespace {

// The key under which candidates reads, and rememberDesigner writes, the remembered path.
const char kKey[] = "QuzDesigner";

// Through the window layer's modal run, so that a script can answer it.
QString askWithDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // A cancelled dialog yields an empty string, which designerPath treats as no answer.
  if (qorRunModal(&dialog) != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

AskFunction g_ask = askWithDialog;

}  // namespace

QString pathsIniFile() { return QString::fromLocal8Bit(qorprofile::settingsFolder().c_str()) + QStringLiteral("/Paths.ini"); }

QStringList candidates(const QString& programFolder) {
  // A fresh QSettings on each call, so a path synced by rememberDesigner earlier in the run is
  // seen.
  QSettings paths(pathsIniFile(), QSettings::IniFormat);
  QStringList list;
  const QString remembered = paths.value(QLatin1String(kKey)).toString();
  if (!remembered.isEmpty()) list << remembered;
  list << programFolder + QStringLiteral("/QuzDesigner") << programFolder + QStringLiteral("/QuzDesigner/QuzDesigner")
       << programFolder + QStringLiteral("/../QuzDesigner/QuzDesigner");
  return list;
}

QString findDesigner(const QString& programFolder) {
  for (const QString& c : candidates(programFolder)) {
    const QFileInfo info(c);
    // The first fixed candidate may be a folder named QuzDesigner; it fails isFile, so the search
    // goes on to the executable inside it.
    if (info.exists() && info.isFile()) return info.absoluteFilePath();
  }
  return QString();
}

void rememberDesigner(const QString& path) {
  QSettings paths(pathsIniFile(), QSettings::IniFormat);
  paths.setValue(QLatin1String(kKey), path);
  paths.sync();
}

// A null function brings back the dialog.
void setAskFunction(AskFunction ask) { g_ask = ask ? ask : askWithDialog; }

QString designerPath(QWidget* parent, bool ask) {
  const QString folder = QCoreApplication::applicationDirPath();
  const QString found = findDesigner(folder);
  // With ask false, an empty result is returned and no question is put.
  if (!found.isEmpty() || !ask) return found;
  const QString chosen = g_ask(parent, qori18n::tr("Где находится QUZ Designer?", "Where is QUZ Designer?"), folder,
                               QStringLiteral("QUZ Designer (QuzDesigner);;Programs (*)"));
  // A cancelled question remembers nothing and returns empty.
  if (!chosen.isEmpty()) rememberDesigner(chosen);
  return chosen;
}

bool launchDesigner(QWidget* parent, const QString& task) {
  const QString exe = designerPath(parent, true);
  if (exe.isEmpty()) return false;
  const QStringList arguments = task.isEmpty() ? QStringList() : QStringList{task};
  // The working directory is the designer's own folder, not the caller's.
  const bool started = QProcess::startDetached(exe, arguments, QFileInfo(exe).absolutePath());
  if (!started) {
    const QString text = qori18n::tr("Не удалось запустить QUZ Designer:\n%1", "Cannot start QUZ Designer:\n%1")
                             .arg(QDir::toNativeSeparators(exe));
    qorMessageBox(text, MB_OK | MB_ICONWARNING);
  }
  return started;
}

bool isDesignerTask(const QString& path) {
  return path.endsWith(QStringLiteral(".quz"), Qt::CaseInsensitive) && QFileInfo(path).isFile();
}

}  // namespace qordesigner
