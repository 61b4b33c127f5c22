// Finding, asking for, remembering and starting the task designer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>

#include <sys/stat.h>

#include "designer_launch.h"
#include "kernel_tasks.h"
#include "kw_app.h"
#include "test_folders.h"

namespace {

// Tests how the designer program is found, asked for, remembered and started. Each test starts and
// ends with no paths INI file, and its question is Answer, which counts calls and returns
// g_answer, so an empty g_answer acts as a cancel and a path acts as a choice. Remembered reads
// the stored "QuzDesigner" value back from that INI file, so a test can check what was saved.
QString g_answer;
int g_asked = 0;
QString Answer(QWidget*, const QString&, const QString&, const QString&) {
  ++g_asked;
  return g_answer;
}

// Creates the parent folders first and sets mode 0755 only when executable is true. It returns the
// absolute path, the form the lookup results are compared with.
QString MakeFile(const QString& path, const QByteArray& text = "x", bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  f.close();
  if (executable) chmod(path.toLocal8Bit().constData(), 0755);
  return QFileInfo(path).absoluteFilePath();
}

class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    kwApp();
    QFile::remove(qordesigner::pathsIniFile());
    qordesigner::setAskFunction(Answer);
    g_answer.clear();
    g_asked = 0;
  }
  void TearDown() override {
    qordesigner::setAskFunction(nullptr);
    QFile::remove(qordesigner::pathsIniFile());
  }
  QString Remembered() {
    return QSettings(qordesigner::pathsIniFile(), QSettings::IniFormat).value(QStringLiteral("QuzDesigner")).toString();
  }
  qortest::TempDir dir;
};

}  // namespace

// The order checked here: a remembered file that still exists comes first, then QuzDesigner inside
// the given folder, then dir/QuzDesigner/QuzDesigner beside it. A folder with the designer's name
// is not taken.
TEST_F(Designer, RememberedPathWinsAndAGoneOneIsSkipped) {
  const QString folder = dir.path() + QStringLiteral("/bin");
  const QString beside = MakeFile(folder + QStringLiteral("/QuzDesigner"));
  const QString neighbour = MakeFile(dir.path() + QStringLiteral("/QuzDesigner/QuzDesigner"));
  EXPECT_EQ(qordesigner::findDesigner(folder), beside);
  const QString other = MakeFile(dir.path() + QStringLiteral("/elsewhere/QuzDesigner"));
  qordesigner::rememberDesigner(other);
  EXPECT_EQ(qordesigner::findDesigner(folder), other);
  QFile::remove(other);
  EXPECT_EQ(qordesigner::findDesigner(folder), beside);
  QFile::remove(beside);
  EXPECT_EQ(qordesigner::findDesigner(folder), neighbour);
  // A folder of that name is no designer.
  QDir().mkpath(folder + QStringLiteral("/QuzDesigner"));
  QFile::remove(neighbour);
  EXPECT_TRUE(qordesigner::findDesigner(folder).isEmpty());
}

// With asking off, nothing is asked. The cancelled call and the answered call ask once each, and
// the last call finds the remembered path, so g_asked ends at 2.
TEST_F(Designer, AsksOnlyWhenAskedAndRemembersTheAnswer) {
  EXPECT_TRUE(qordesigner::designerPath(nullptr, false).isEmpty());
  EXPECT_EQ(g_asked, 0);
  // Cancelled: nothing found, nothing stored.
  EXPECT_TRUE(qordesigner::designerPath(nullptr, true).isEmpty());
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(Remembered().isEmpty());
  g_answer = MakeFile(dir.path() + QStringLiteral("/d/QuzDesigner"));
  EXPECT_EQ(qordesigner::designerPath(nullptr, true), g_answer);
  EXPECT_EQ(Remembered(), g_answer);
  // Found the next time without a question.
  EXPECT_EQ(qordesigner::designerPath(nullptr, true), g_answer);
  EXPECT_EQ(g_asked, 2);
}

TEST_F(Designer, StartsDetachedOnTheTaskAndReportsAFailedStart) {
  const QString out = dir.path() + QStringLiteral("/args.txt");
  // The script writes "$PWD|$@" to args.txt. The expected "<dir>/tool|<task>" shows it ran in its
  // own folder with the task path as its argument, the space in the name kept.
  const QString script = MakeFile(dir.path() + QStringLiteral("/tool/QuzDesigner"),
                                  QByteArray("#!/bin/sh\necho \"$PWD|$@\" > '") + out.toLocal8Bit() + "'\n", true);
  qordesigner::rememberDesigner(script);
  const QString task = MakeFile(dir.path() + QStringLiteral("/my task.QUZ"));
  EXPECT_TRUE(qordesigner::isDesignerTask(task));
  EXPECT_FALSE(qordesigner::isDesignerTask(dir.path() + QStringLiteral("/gone.quz")));
  ASSERT_TRUE(qordesigner::launchDesigner(nullptr, task));
  // The start is detached and can return before the script writes, so the test polls until
  // args.txt has content.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(out).size() > 0; }));
  QFile f(out);
  f.open(QIODevice::ReadOnly);
  EXPECT_EQ(QString::fromLocal8Bit(f.readAll()).trimmed(), dir.path() + QStringLiteral("/tool|") + task);

  // A chosen file that is not a program: the warning, and the path stays remembered.
  const QString notProgram = MakeFile(dir.path() + QStringLiteral("/notes/QuzDesigner"), "text");
  qordesigner::rememberDesigner(notProgram);
  // The one scripted answer closes the warning box, and shown == 1 proves exactly one box
  // appeared.
  DialogScript boxes;
  boxes.then([](QDialog* d) { d->accept(); });
  EXPECT_FALSE(qordesigner::launchDesigner(nullptr, QString()));
  EXPECT_EQ(boxes.shown, 1);
  EXPECT_EQ(Remembered(), notProgram);
}

TEST_F(Designer, TheQuestionIsAFileDialogOfTheLayer) {
  // With no ask function, designerPath shows the layer's file dialog, which the script answers.
  qordesigner::setAskFunction(nullptr);
  const QString chosen = MakeFile(dir.path() + QStringLiteral("/picked/QuzDesigner"));
  DialogScript script;
  script.then([&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Where is QUZ Designer?"));
    ChooseFile(chosen)(d);
  });
  EXPECT_EQ(qordesigner::designerPath(nullptr, true), chosen);
  EXPECT_EQ(Remembered(), chosen);
}
