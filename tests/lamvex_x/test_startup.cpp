// Start-up pieces: the task argument and the run keys, the joined command line, the repair of
// the program names in the kernel profile, and the frame hooks that close the main window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>

#include "dialog.h"
#include "dialogs.h"
#include "kernel_app.h"
#include "kernel_pictures.h"
#include "kernel_tasks.h"
#include "lamvex_compat.h"
#include "run_state.h"
#include "win_app.h"

namespace {

// Each case pairs an argument list with the task name QorTaskArgument must pick: keys may start
// with '-', '/' or '\' and carry ':' or '=' values and are skipped, the first argument left is the
// task, an unknown '/Arbx' alone comes back as the task, and a list of only keys or no arguments
// yields an empty name.
TEST(Startup, TaskArgumentAndKeys) {
  struct Case {
    QStringList args;
    const char* task;
  } cases[] = {
      {{"-GPU:1", "task.quz", "-Ar"}, "task.quz"},
      {{"/Arb", "/home/u/task.quz"}, "/home/u/task.quz"},
      {{"/GPU=2", "/cpu", "/TIME", "\\d", "x.quz", "y.quz"}, "x.quz"},
      {{"/Arbx"}, "/Arbx"},
      {{"-Ar"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QorTaskArgument(c.args).toStdString(), c.task) << c.args.join(' ').toStdString();
}

TEST(Startup, ArgumentsWithBlanksAreQuotedSoNoKeyIsFoundInThem) {
  // The first argument holds a blank and '-D', so the join wraps it in double quotes while the
  // plain keys stay bare.
  const QString line = QorJoinCommandLine({"/tmp/my -D folder/t.quz", "-Ar", "-Time"});
  EXPECT_EQ(line.toStdString(), "\"/tmp/my -D folder/t.quz\" -Ar -Time");
  // Set_CommandLine_Flags takes a writable char pointer, so the line is first copied into a local
  // byte array that lives through the call.
  QByteArray bytes = line.toLocal8Bit();
  EXPECT_EQ(Set_CommandLine_Flags(bytes.data()), 3);
  EXPECT_TRUE(IsAutoRun());
  // '-D' appears in the line but inside the quotes, so no demo run is set.
  EXPECT_FALSE(IsDemoRun());
  EXPECT_TRUE(IsTimeReport());
  // A line of only the quoted name gives 0 and turns auto-run off again, so each parse sets the
  // flags anew rather than adding to the earlier ones.
  QByteArray quotedOnly = QorJoinCommandLine({"/tmp/a -D b/t.quz"}).toLocal8Bit();
  EXPECT_EQ(Set_CommandLine_Flags(quotedOnly.data()), 0);
  EXPECT_FALSE(IsAutoRun());
  // The time-report flag is global state; it is switched off so later tests start without it.
  SetTimeReportOff();
}

// Creates an empty file with mode 0755, so the profile repair finds an executable program at that
// path; if opening fails, ASSERT records a fatal failure and returns from Touch only.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  chmod(path.toLocal8Bit().constData(), 0755);
}

// Three known program names and one custom viewer are created in the task folder, then five
// profile keys are seeded with unusable or usable names; after the seed calls a Windows path and
// the editor's 'notepad' become programs in the folder, while an existing file, 'notepad' for
// halvix and a missing '/no/such' path stay as written.
TEST(Startup, ProfileRepairReplacesUnusableProgramNames) {
  KernelTestApp();
  TaskFolder dir;
  const QString folder = QString::fromStdString(dir.dir());
  Touch(folder + "/qorzeb");
  Touch(folder + "/qormarvo");
  Touch(folder + "/QuzDesigner");
  const QString existing = folder + "/myviewer";
  Touch(existing);
  CWinApp* app = AfxGetApp();
  const char* section = "Lamvex_H Config";
  app->WriteProfileStringA(section, "ExternViewerName", "C:\\Office\\WINWORD.EXE");
  app->WriteProfileStringA(section, "ExternHalvixerName", "notepad");  // halvix is not beside the kernel
  app->WriteProfileStringA(section, "ExternSmatrixViewerName", existing.toLocal8Bit().constData());
  app->WriteProfileStringA(section, "ExternDirectPatViewerName", "/no/such/qor_wq");
  app->WriteProfileStringA(section, "ExternEditorName", "notepad");
  QorSeedViewerDefaults(folder);
  QorSeedEditorDefault(folder);
  // A missing key reads back as the empty default, so it fails each comparison below rather than
  // matching.
  auto value = [&](const char* key) { return std::string(app->GetProfileStringA(section, key, "").GetString()); };
  EXPECT_EQ(value("ExternViewerName"), dir.Path("qorzeb"));
  EXPECT_EQ(value("ExternHalvixerName"), "notepad");
  EXPECT_EQ(value("ExternSmatrixViewerName"), dir.Path("myviewer"));
  EXPECT_EQ(value("ExternDirectPatViewerName"), "/no/such/qor_wq");
  EXPECT_EQ(value("ExternEditorName"), dir.Path("QuzDesigner"));
}

TEST(Startup, TheProgramCarriesItsPictures) {
  KernelTestApp();
  QorLamvexInstallResources();
  ExpectKernelPictures();
}

// The table holds 237 names; installing the dialogs twice must still map each id to one name,
// checked at menu ids, both ends of the sound-effect range and a low standard id.
TEST(Startup, ControlNamesAreRegisteredOnce) {
  EXPECT_EQ(QorLamvexControlNameCount(), 237u);
  QorInstallDialogs_lamvex_x();
  QorInstallDialogs_lamvex_x();
  EXPECT_STREQ(MfcDialogRegistry::controlName(32773), "ID_RUN_RUN");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1121), "IDC_QorSoundEffects_Sound97");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1264), "IDC_QorSoundEffects_Sound240");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1041), "IDC_QORBLOCKMEMORY1");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1021), "IDC_QORSTATISTICST2");
  EXPECT_STREQ(MfcDialogRegistry::controlName(9), "IDHELP");
}

// Last code the close handler received; -1 means it was not called. A global because the handler
// is a plain function pointer.
int g_closeCode = -1;
void RecordClose(unsigned code) { g_closeCode = (int)code; }

// With no handler, message 16 is still answered with 1; once RecordClose is installed, message
// 0x0111 returns 0 without calling it, while 16 and QorPostFrameClose pass their code to it.
TEST(FrameHooks, CloseRequestsReachTheInstalledHandlerOnly) {
  KernelTestApp();
  QorLamvexSetCloseHandler(nullptr);
  EXPECT_EQ(QorLamvexPostMessageForTest(nullptr, 16, 0, 0), 1);
  QorLamvexSetCloseHandler(RecordClose);
  g_closeCode = -1;
  EXPECT_EQ(QorLamvexPostMessageForTest(nullptr, 0x0111, 0, 0), 0);
  EXPECT_EQ(g_closeCode, -1);
  EXPECT_EQ(QorLamvexPostMessageForTest(nullptr, 16, 0, 0), 1);
  EXPECT_EQ(g_closeCode, 16);
  QorPostFrameClose(5);
  EXPECT_EQ(g_closeCode, 5);
  // The run state's close request travels through the window layer's post-message hook.
  QorLamvexInstallPostMessage();
  g_closeCode = -1;
  int someWindow = 0;
  EXPECT_EQ(QorPostMessage(reinterpret_cast<HWND>(&someWindow), 16, 0, 0), 1);
  EXPECT_EQ(g_closeCode, 16);
  CMainFrame frame;
  g_closeCode = -1;
  // Sending to the frame reaches the same handler but returns 0, where posting returned 1.
  EXPECT_EQ(frame.SendMessageA(16, 0, 0), 0);
  EXPECT_EQ(g_closeCode, 16);
  // Clearing the handler keeps later tests from calling RecordClose.
  QorLamvexSetCloseHandler(nullptr);
}

// PreCreateWindow replaces the given style (0x7 in, 0x01CF8000 out), OnCreate makes the frame the
// main-frame pointer and each OnDestroy clears it.
TEST(FrameHooks, FrameStyleAndPlacement) {
  KernelTestApp();
  CMainFrame frame;
  tagCREATESTRUCTA cs{};
  cs.style = 0x7;
  EXPECT_EQ(frame.PreCreateWindow(cs), TRUE);
  EXPECT_EQ((uint32_t)cs.style, 0x01CF8000u);
  EXPECT_EQ(frame.OnCreate(nullptr), 0);
  EXPECT_EQ(GetMainFramePointer__(), &frame);
  CWinApp* app = AfxGetApp();
  frame.OnDestroy();  // show command 0: nothing written
  EXPECT_EQ(std::string(app->GetProfileStringA("Lamvex_H Config", "MainFrameSizeAndPlace__1", "-").GetString()), "-");
  EXPECT_EQ(GetMainFramePointer__(), nullptr);
  // With a nonzero show command the placement is saved as left, right, top, bottom: 10, 300, 20,
  // 400 give "10 300 20 400".
  frame.m_placement.showCmd = 1;
  frame.m_placement.left = 10, frame.m_placement.top = 20, frame.m_placement.right = 300, frame.m_placement.bottom = 400;
  frame.OnDestroy();
  EXPECT_EQ(std::string(app->GetProfileStringA("Lamvex_H Config", "MainFrameSizeAndPlace__1", "").GetString()),
            "10 300 20 400");
}

}  // namespace
