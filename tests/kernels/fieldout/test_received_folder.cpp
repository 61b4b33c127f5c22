// A task folder received from someone else, run whole: a subfolder that is a link out of the
// folder carries no name of the task out of it, and an output name that is no file (a link, a
// pipe, a folder) stops the step naming the file and the cause, whatever the output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "../solver/solver_fixture.h"
#include "user_file.h"

namespace {

std::string Parm() {
  return "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
         "FREQ_UNIT GHz;\nFREQ 10;\n";
}

// A port feeding a guide between two metal walls and a dielectric block 4; `amplitude` is the
// port's amplitude text, `block4` the text of block 4.
std::string Topology(const std::string& amplitude = "1", const std::string& block4 = "RECT_STAT 1.5; 0; 6; 0; 4;\n") {
  return "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
         "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
         "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; " +
         amplitude + "; 0; 0;\nEND_B\nBLOCK 4;\n" + block4 + "END_B\n";
}
const char* const kLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\nT 4; 12; 8;\n";

// An incident wave of three points.
const char* const kPulse = "#FREQ 10\n0 0\n0.1 1\n0.3 0\n";

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// "task" with "sub" a link to "../elsewhere", which holds a file of every kind a task reads.
struct Received : SolverFolder {
  Received() {
    mkdir(Path("task").c_str(), 0755);
    mkdir(Path("elsewhere").c_str(), 0755);
    symlink("../elsewhere", Path("task/sub").c_str());
    Write("elsewhere/pulse.sig", kPulse);
    Write("elsewhere/st.h", "! read from elsewhere\n");
    Write("elsewhere/e.eps", "not a grid\n");
  }
};

// The same with "sub" a link to "real" inside the task folder, which holds a signal and an include.
struct LinkedInside : Received {
  LinkedInside() {
    unlink(Path("task/sub").c_str());
    mkdir(Path("task/real").c_str(), 0755);
    symlink("real", Path("task/sub").c_str());
    Write("task/real/pulse.sig", kPulse);
    Write("task/real/st.h", "! a note\n");
  }
};

TEST(ReceivedFolder, ASubfolderLinkedOutOfTheTaskFolderCarriesNoNameOutOfIt) {
  // The refusal names the link and where it leads: the task names no "..", no absolute name.
  const std::string rule =
      "must be in the task folder or in its subfolder ({sub} is a link to {../elsewhere}, which leads out of the task "
      "folder)";
  const struct {
    std::string include, amplitude, block4, output, expected;
  } cases[] = {
      {"", "1", "", "FILE sub/res;\n", "output file {sub/res} in {FILE sub/res;"},
      {"", "1", "", "FILE res;\nSMATRIX sub/s; 10; 0.1; 0.2;\n", "output file {sub/s} in {SMATRIX sub/s;"},
      {"", "1", "", "FILE res;\nFIELD_DISTRIBUTION sub/dist; 10; 0.1; 0.2;\n", "output file {sub/dist} in"},
      {"", "1", "", "FILE res;\nFIELD_DISTRIBUTION_M sub/dist; 10; 0.1; 0.2;\n", "output file {sub/dist} in"},
      {"", "1", "RECT_STAT [sub/grid]1.5; 0; 6; 0; 4;\n", "FILE res;\n", "eps file {sub/grid.eps} for block 4"},
      // The reader puts the task folder in front of the name.
      {"", "1", "FILE sub/e.eps;\n", "FILE res;\n", "/task/sub/e.eps} for block 4"},
      {"", "[sub/pulse]", "", "FILE res;\n", "signal file {sub/pulse.sig} for block 3"},
      {"#include sub/st.h\n", "1", "", "FILE res;\n", "#include: the file must be in the task folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Received dir;
    const std::string block4 = c.block4.empty() ? "RECT_STAT 1.5; 0; 6; 0; 4;\n" : c.block4;
    const std::string task =
        dir.Write("task/t.quz", c.include + OneStep(Parm(), Topology(c.amplitude, block4), kLinks, c.output));
    CQorKVHRectNode kernel;
    const std::string message = RunTask(kernel, task);
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_NE(message.find(rule), std::string::npos) << message;
    EXPECT_EQ(Names(dir.Path("elsewhere")), (std::set<std::string>{"e.eps", "pulse.sig", "st.h"}));
  }
}

// Links and subfolders that stay inside the task folder are its own.
TEST(ReceivedFolder, LinksThatStayInsideTheTaskFolderAreFollowed) {
  Received dir;
  mkdir(dir.Path("task/real").c_str(), 0755);
  symlink("real", dir.Path("task/in").c_str());
  dir.Write("task/real/pulse.sig", kPulse);
  symlink("real/pulse.sig", dir.Path("task/near.sig").c_str());
  dir.Write("task/real/st.h", "! a note\n");
  const std::string task = dir.Write(
      "task/t.quz", "#include in/st.h\n" + OneStep(Parm(), Topology("[near]"), kLinks,
                                                    "FILE in/res;\nSMATRIX in/s; 10;\nFIELD_DISTRIBUTION_M in/d; 10; "
                                                    "0.1; 0.2;\n"));
  CQorKVHRectNode kernel;
  EXPECT_EQ(RunTask(kernel, task), "Error:no");
  for (const char* name : {"res.t", "s.s", "d.AMP", "d.DAT"})
    EXPECT_EQ(access(dir.Path(std::string("task/real/") + name).c_str(), F_OK), 0) << name;
}

// The task named on the command line may itself be a link out of the folder: it is the user's
// own choice, and what it names is still judged against the folder the link stands in.
TEST(ReceivedFolder, ATaskThatIsALinkOutOfItsFolderIsRun) {
  Received dir;
  dir.Write("elsewhere/real.quz", OneStep(Parm(), Topology(), kLinks, "FILE res;\n"));
  ASSERT_EQ(symlink("../elsewhere/real.quz", dir.Path("task/t.quz").c_str()), 0);
  CQorKVHRectNode kernel;
  EXPECT_EQ(RunTask(kernel, dir.Path("task/t.quz")), "Error:no");
  EXPECT_EQ(access(dir.Path("task/res.t").c_str(), F_OK), 0);
}

// Every output name the run replaces refuses a link, a pipe and a folder as the ".t" name does;
// the file a link leads to stays as it was.
TEST(ReceivedFolder, AnOutputNameThatIsNoFileStopsTheStepWithItsCause) {
  const std::string link = "a symbolic link to ";
  const std::string notFile = "not a regular file but a device, a pipe or a folder";
  const std::string distribution = "FILE res;\nFIELD_DISTRIBUTION_M dist; 10; 0.1; 0.2;\n";
  const struct {
    std::string name, kind, amplitude, output, expected;
  } cases[] = {
      {"res.ex", "link", "1", "FILE res;\nFIELDS;\n", "Can't open output file for write data. Can't open file "},
      {"res.ex", "fifo", "1", "FILE res;\n", "Can't open output file for write data. Can't open file "},
      {"res.tt", "folder", "1", "FILE res;\nTOPOLOGY;\n", "Can't open output file for write data. Can't open file "},
      {"res.tt", "link", "1", "FILE res;\n", "Can't open output file for write data. Can't open file "},
      {"s.s", "folder", "1", "FILE res;\nSMATRIX s; 10; 0.1; 0.2;\n", "Can't write S-matrix file "},
      // Judged before the step calculates, the wideband S-matrix too.
      {"s.s", "fifo", "[pulse]", "FILE res;\nSMATRIX s; 10;\n", "Can't write S-matrix file "},
      {"s.s", "link", "[pulse]", "FILE res;\nSMATRIX s; 10;\n", "Can't write S-matrix file "},
      {"dist.DAT", "fifo", "1", distribution, "Error when open output data file for directional pattern "},
      {"dist.DAT", "folder", "1", distribution, "Error when open output data file for directional pattern "},
      {"dist.SIN", "link", "1", "FILE res;\nFIELD_DISTRIBUTION dist; 10; 0.1; 0.2;\n", "Can't open file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.kind);
    Received dir;
    dir.Write("task/pulse.sig", kPulse);
    const std::string at = dir.Path("task/" + c.name), kept = dir.Path("elsewhere/kept");
    dir.Write("elsewhere/kept", "kept");
    if (c.kind == "link") {
      ASSERT_EQ(symlink(kept.c_str(), at.c_str()), 0);
    }
    if (c.kind == "fifo") {
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    }
    if (c.kind == "folder") {
      ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
    }
    const std::string task = dir.Write("task/t.quz", OneStep(Parm(), Topology(c.amplitude), kLinks, c.output));
    CQorKVHRectNode kernel;
    const std::string message = RunTask(kernel, task);
    EXPECT_NE(message.find(c.expected + at), std::string::npos) << message;
    EXPECT_NE(message.find(c.kind == "link" ? link + kept : notFile), std::string::npos) << message;
    struct stat st;
    EXPECT_TRUE(lstat(at.c_str(), &st) == 0 && (c.kind == "link"   ? S_ISLNK(st.st_mode)
                                                : c.kind == "fifo" ? S_ISFIFO(st.st_mode)
                                                                   : S_ISDIR(st.st_mode)))
        << "the name was removed or replaced";
    EXPECT_EQ(SolverFolder::Read(kept), "kept");
  }
}

// The files of a user that merely look like the kernel's temporary files survive a whole run,
// also a link named as the run's own preprocessed copy; what a killed run left, marked as the
// file module's own, is cleared.
TEST(ReceivedFolder, ALookAlikeOfAKernelTemporaryFileSurvivesARun) {
  Received dir;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  char deadTemp[64];
  std::snprintf(deadTemp, sizeof deadTemp, "smatrix.s.%lx.0~", (unsigned long)gone);
  const std::string deadCopy = "t.quz~$Prepr$~" + std::to_string(gone);
  const std::vector<std::string> looks = {"smatrix.s.7ffffff0.0~", "signal.ex.7ffffff0.0~", "signal.tt.2024.1~",
                                          "t.quz~$Prepr$~2147483647", "t.quz~$Prepr$~99999",
                                          "signal.t.7ffffff0.0~"};
  for (const std::string& name : looks) dir.Write("task/" + name, "the user's");
  const std::string ownCopy = "t.quz~$Prepr$~" + std::to_string(::getpid());
  ASSERT_EQ(symlink("elsewhere-copy", dir.Path("task/" + ownCopy).c_str()), 0);
  // Where attributes are refused (a second run of this test acts so) the mark does not count and
  // an unmarked file is a user's.
  const char* fallbacks = getenv("QOR_TEST_FILE_FALLBACKS");
  const bool marks = !(fallbacks && fallbacks[0] == '1');
  for (const std::string& name : {std::string(deadTemp), deadCopy}) {
    dir.Write("task/" + name, "left by a killed run");
    ASSERT_EQ(setxattr(dir.Path("task/" + name).c_str(), "user.qor.temporary", "1", 1, 0), 0);
  }
  const std::string task = dir.Write(
      "task/t.quz", OneStep(Parm(), Topology(), kLinks, "FILE signal;\nFIELDS;\nTOPOLOGY;\nSMATRIX smatrix; 10; 0.1; 0.2;\n"));
  {
    CQorKVHRectNode kernel;
    EXPECT_EQ(RunTask(kernel, task), "Error:no");
  }
  for (const std::string& name : looks) EXPECT_EQ(SolverFolder::Read(dir.Path("task/" + name)), "the user's") << name;
  struct stat st;
  EXPECT_TRUE(lstat(dir.Path("task/" + ownCopy).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  for (const std::string& name : {std::string(deadTemp), deadCopy})
    EXPECT_EQ(lstat(dir.Path("task/" + name).c_str(), &st) != 0, marks) << name;
  for (const char* out : {"signal.t", "signal.ex", "signal.tt", "smatrix.s"})
    EXPECT_EQ(access(dir.Path(std::string("task/") + out).c_str(), F_OK), 0) << out;
}

// What a run puts in place is the user's from then on: no output (signals, frames, topology,
// S-matrix, every file of a field distribution) carries the mark of a temporary file, so a user's
// backup of it under a temporary file's name form, made with mv, survives the next run.
TEST(ReceivedFolder, AFinishedOutputCarriesNoMarkAndAUsersBackupOfItSurvives) {
  Received dir;
  const std::string task = dir.Write("task/t.quz", OneStep(Parm(), Topology(), kLinks,
                                                           "FILE signal;\nFIELDS;\nTOPOLOGY;\nSMATRIX smatrix; 10; 0.1; "
                                                           "0.2;\nFIELD_DISTRIBUTION dist; 10; 0.1; 0.2;\n"));
  auto run = [&] {
    CQorKVHRectNode kernel;
    EXPECT_EQ(RunTask(kernel, task), "Error:no");
  };
  run();
  std::set<std::string> outputs;
  if (DIR* d = opendir(dir.Path("task").c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_type == DT_REG && std::string(e->d_name) != "t.quz") outputs.insert(e->d_name);
    closedir(d);
  }
  for (const char* out : {"signal.t", "signal.ex", "signal.tt", "smatrix.s", "dist.SIN", "dist.COS", "dist.AMP", "dist.FAZ"})
    EXPECT_EQ(outputs.count(out), 1u) << out;
  std::vector<std::pair<std::string, std::string>> backups;
  for (const std::string& out : outputs) {
    const std::string path = dir.Path("task/" + out);
    char value[8];
    EXPECT_LT(lgetxattr(path.c_str(), "user.qor.temporary", value, sizeof value), 0) << out;
    const std::string backup = path + ".7ffffff0.9~";
    backups.emplace_back(backup, SolverFolder::Read(path));
    ASSERT_EQ(rename(path.c_str(), backup.c_str()), 0);
  }
  run();
  for (const auto& b : backups) EXPECT_EQ(SolverFolder::Read(b.first), b.second) << b.first;
}

// "sub" is a link inside the task folder while the task is read and is swapped for a link out of
// it just before the kernel opens a name through it: nothing is read or written out there.
std::string g_sub;
void SwapSubAtItsFirstOpen(const char* path) {
  if (g_sub.empty() || !std::strstr(path, "/task/sub/")) return;
  const std::string fresh = g_sub + ".new";
  if (symlink("../elsewhere", fresh.c_str()) == 0) rename(fresh.c_str(), g_sub.c_str());
  g_sub.clear();
}

// Runs task with `swap` called before each name is opened; the link must have been swapped.
std::string RunSwapped(SolverFolder& dir, const std::string& task, void (*swap)(const char*)) {
  g_sub = dir.Path("task/sub");
  QorSetUserFileOpenHookForTest(swap);
  CQorKVHRectNode kernel;
  const std::string message = RunTask(kernel, task);
  QorSetUserFileOpenHookForTest(nullptr);
  EXPECT_TRUE(g_sub.empty()) << "the link was swapped";
  return message;
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() > n && text.compare(text.size() - n, n, tail) == 0;
}

TEST(ReceivedFolder, ALinkSwappedAfterTheTaskWasReadCarriesNoReadOrWriteOutOfTheFolder) {
  const struct {
    std::string include, amplitude, block4, output;
  } cases[] = {
      {"#include sub/st.h\n", "1", "", "FILE res;\n"},
      {"", "[sub/pulse]", "", "FILE res;\n"},
      {"", "1", "RECT_STAT [sub/e]1.5; 0; 6; 0; 4;\n", "FILE res;\n"},
      {"", "1", "", "FILE sub/res;\n"},
      {"", "1", "", "FILE res;\nFIELD_DISTRIBUTION sub/dist; 10; 0.1; 0.2;\n"},
      {"", "1", "", "FILE res;\nSMATRIX sub/s; 10; 0.1; 0.2;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.include + c.amplitude + c.block4 + c.output);
    LinkedInside dir;
    const std::set<std::string> outside = Names(dir.Path("elsewhere"));
    const std::string block4 = c.block4.empty() ? "RECT_STAT 1.5; 0; 6; 0; 4;\n" : c.block4;
    const std::string task =
        dir.Write("task/t.quz", c.include + OneStep(Parm(), Topology(c.amplitude, block4), kLinks, c.output));
    const std::string message = RunSwapped(dir, task, SwapSubAtItsFirstOpen);
    EXPECT_NE(message.find("{sub} is a link to {../elsewhere}, which leads out of the folder "), std::string::npos)
        << message;
    EXPECT_EQ(Names(dir.Path("elsewhere")), outside);
  }
}

// The old frames of a step are removed beneath the task folder: "sub" swapped for a link out of
// it at the removal (after the step's ".t" was opened through it) removes nothing out there,
// whether swapped before the removal opens the folder or at the removal itself, once it has.
bool g_tOpened = false;
int g_frameCalls = 0, g_swapAtFrameCall = 1;
void SwapSubAtTheRemovalOfTheOldFrames(const char* path) {
  if (g_sub.empty()) return;
  if (EndsWith(path, "/sub/signal.t")) g_tOpened = true;
  if (g_tOpened && EndsWith(path, "/sub/signal.ex") && ++g_frameCalls == g_swapAtFrameCall) SwapSubAtItsFirstOpen(path);
}

TEST(ReceivedFolder, ALinkSwappedAtTheRemovalOfTheOldFramesRemovesNothingOutside) {
  const struct {
    const char* at;
    int call;       // the removal's first call through "sub" opens its folder, the second removes
    const char* refused;  // the old file the run cannot remove
  } swaps[] = {{"the folder's open", 1, "task/sub/signal.ex"}, {"the removal itself", 2, "task/sub/signal.tt"}};
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.at);
    LinkedInside dir;
    dir.Write("task/real/signal.ex", "old frame");
    for (const char* name : {"elsewhere/signal.ex", "elsewhere/signal.tt"}) dir.Write(name, "the user's");
    const std::string task = dir.Write("task/t.quz", OneStep(Parm(), Topology(), kLinks, "FILE sub/signal;\n"));
    g_tOpened = false;
    g_frameCalls = 0;
    g_swapAtFrameCall = swap.call;
    const std::string message = RunSwapped(dir, task, SwapSubAtTheRemovalOfTheOldFrames);
    EXPECT_NE(message.find("Can't remove the old file " + dir.Path(swap.refused) +
                           ": {sub} is a link to {../elsewhere}, which leads out of the folder "),
              std::string::npos)
        << message;
    for (const char* name : {"elsewhere/signal.ex", "elsewhere/signal.tt"})
      EXPECT_EQ(SolverFolder::Read(dir.Path(name)), "the user's") << name;
    // Swapped at the removal, the name the folder's descriptor holds is the one removed.
    EXPECT_EQ(access(dir.Path("task/real/signal.ex").c_str(), F_OK) == 0, swap.call == 1);
  }
}

// Where a sandbox refuses openat2 (a seccomp filter answers EPERM, an old system ENOSYS), the
// kernel reads and writes every name beneath the task folder by its own walk.
TEST(ReceivedFolder, ATaskIsRunWhereTheSystemRefusesOpenat2) {
  for (int refused : {EPERM, ENOSYS, EINVAL}) {
    SCOPED_TRACE(refused);
    LinkedInside dir;
    const std::string task = dir.Write(
        "task/t.quz", "#include sub/st.h\n" + OneStep(Parm(), Topology("[sub/pulse]"), kLinks,
                                                      "FILE sub/res;\nFIELD_DISTRIBUTION sub/dist; 10; 0.1; 0.2;\n"));
    QorRefuseOpenat2ForTest(refused);
    CQorKVHRectNode kernel;
    const std::string message = RunTask(kernel, task);
    QorRefuseOpenat2ForTest(0);
    EXPECT_EQ(message, "Error:no");
    for (const char* out : {"res.t", "dist.AMP", "dist.SIN"})
      EXPECT_EQ(access(dir.Path(std::string("task/real/") + out).c_str(), F_OK), 0) << out;
  }
}

// The field distribution's set is marked complete beneath the task folder: "sub" swapped for a
// link out of it at the first mark (after the set was written and put in place through it)
// marks nothing out there, whether swapped before the mark opens the file or at the attribute
// call itself, once it has; the set stands whole where it was put.
int g_ampSeen = 0, g_markCalls = 0, g_swapAtMarkCall = 1;
void SwapSubAtTheFirstMarkOfTheSet(const char* path) {
  if (g_sub.empty()) return;
  // ".AMP" is judged before the run and opened at the close; the next ".SIN" is its mark.
  if (EndsWith(path, "/sub/dist.AMP")) ++g_ampSeen;
  if (g_ampSeen >= 2 && EndsWith(path, "/sub/dist.SIN") && ++g_markCalls == g_swapAtMarkCall)
    SwapSubAtItsFirstOpen(path);
}

TEST(ReceivedFolder, ALinkSwappedAtTheMarkOfADistributionMarksNothingOutside) {
  // The mark's first call through "sub" opens the file, the second sets its attribute.
  for (int call : {1, 2}) {
    SCOPED_TRACE(call == 1 ? "swapped at the open" : "swapped at the attribute call");
    LinkedInside dir;
    std::vector<struct stat> was;
    for (const char* ext : {".SIN", ".COS", ".AMP", ".FAZ"}) {
      const std::string name = dir.Path(std::string("elsewhere/dist") + ext);
      dir.Write(std::string("elsewhere/dist") + ext, "the user's");
      was.emplace_back();
      ASSERT_EQ(stat(name.c_str(), &was.back()), 0);
    }
    const std::string task = dir.Write(
        "task/t.quz", OneStep(Parm(), Topology(), kLinks, "FILE res;\nFIELD_DISTRIBUTION sub/dist; 10; 0.1; 0.2;\n"));
    g_ampSeen = 0;
    g_markCalls = 0;
    g_swapAtMarkCall = call;
    RunSwapped(dir, task, SwapSubAtTheFirstMarkOfTheSet);
    for (const char* ext : {".SIN", ".COS", ".AMP", ".FAZ", ".DAT"})
      EXPECT_EQ(access(dir.Path(std::string("task/real/dist") + ext).c_str(), F_OK), 0) << ext;
    std::set<std::string> expected;
    size_t k = 0;
    for (const char* ext : {".SIN", ".COS", ".AMP", ".FAZ"}) {
      const std::string name = dir.Path(std::string("elsewhere/dist") + ext);
      EXPECT_EQ(SolverFolder::Read(name), "the user's");
      char value[8];
      EXPECT_LT(getxattr(name.c_str(), "user.qor.archive", value, sizeof value), 0) << ext;
      // Where extended attributes are refused, the time carries the mark.
      struct stat now;
      ASSERT_EQ(stat(name.c_str(), &now), 0);
      EXPECT_EQ(now.st_mtim.tv_nsec, was[k++].st_mtim.tv_nsec) << ext;
      expected.insert(std::string("dist") + ext);
    }
    expected.insert({"pulse.sig", "st.h", "e.eps"});
    EXPECT_EQ(Names(dir.Path("elsewhere")), expected) << "no marker file out there";
  }
}

}  // namespace
