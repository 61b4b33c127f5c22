// Task files from someone else, run by both kernels as a student runs them ("-Arb"): whatever
// their outputs say, nothing is written outside the task folder, and hostile values end with a
// clear error instead of a stall or a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "kernel_tasks.h"

namespace {

const char* const kKernels[] = {"lamvex_x", "lamvex_h"};

// The guide step of the kernel tests with its "#OUTPUT" lines replaced.
std::string StepWithOutput(const std::string& output, const std::string& extraBlock = "") {
  std::string step = GuideStep(22, 4, "g", false);
  step.replace(step.find("FILE g;\n"), 8, output);
  if (!extraBlock.empty()) {
    step.insert(step.find("#END_TOPOLOGY"), "BLOCK 5;\n" + extraBlock + "END_B\n");
    step.insert(step.find("#END_LINK"), "T 5; 20; 4;\n");
  }
  return Task({step});
}

// Every file and folder under `root`, relative to it, sorted.
QStringList Tree(const std::string& root) {
  QStringList all;
  const QDir base(QString::fromStdString(root));
  QDirIterator it(base.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) all << base.relativeFilePath(it.next());
  all.sort();
  return all;
}

// The kernels of the build; a missing one fails the test.
std::vector<const char*> BuiltKernels() {
  std::vector<const char*> built;
  for (const char* kernel : kKernels) {
    if (QFileInfo(QStringLiteral(QOR_BIN_DIR "/") + kernel).isExecutable())
      built.push_back(kernel);
    else
      ADD_FAILURE() << kernel << " is not built";
  }
  return built;
}

// A scratch folder holding the task folder "task" and an empty folder "abs" beside it, which
// an absolute output name aims at.
struct Scratch : TaskFolder {
  Scratch() {
    Sub("task");
    Sub("abs");
  }
  std::string task() const { return Path("task"); }
  // The kernel's pause between two attempts to open an output file is ten minutes here: a run
  // that waits for a folder or a permission that cannot come does not end within the minute
  // given to it, while an honest run ends in seconds even on a busy machine.
  ProgramRun Run(const char* kernel, const std::string& text, int stackKb = 0) const {
    std::ofstream(Path("task/t.quz"), std::ios::binary) << text;
    qputenv("QOR_TEST_OPEN_PAUSE_MS", "600000");
    ProgramRun r = RunKernel({"t.quz", "-Arb"}, task(), 60000, kernel, stackKb);
    qunsetenv("QOR_TEST_OPEN_PAUSE_MS");
    return r;
  }
};

TEST(TaskSafety, OutputNamesOutsideTheTaskFolderAreRefusedAndNothingIsWritten) {
  const std::string escape = "qor_escape_" + std::to_string(getpid());
  for (const char* kernel : BuiltKernels()) {
    Scratch dir;
    const std::string abs = dir.Path("abs");
    const struct {
      std::string output, block, rule;
    } cases[] = {
        {"FILE ../x;\n", "", "output file {../x}"},
        {"FILE " + abs + "/x;\n", "", "output file {" + abs + "/x}"},
        {"FILE ../../" + escape + ";\n", "", "output file {../../" + escape + "}"},
        {"FILE g;\nSMATRIX ../x.s; 22; 2; 3;\n", "", "output file {../x.s}"},
        {"FILE g;\nFIELD_DISTRIBUTION ../fd; 22; 2; 3;\n", "", "output file {../fd}"},
        {"FILE g;\nFIELD_DISTRIBUTION_M " + abs + "/fd; 22; 2; 3;\n", "", "output file {" + abs + "/fd}"},
        {"FILE g;\n", "RECT_STAT [../e]2; 0; 5; 0; 5;\n", "eps file {../e.eps} for block 5"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kernel) + ": " + c.output + c.block);
      ProgramRun r = dir.Run(kernel, StepWithOutput(c.output, c.block));
      ASSERT_TRUE(r.finished);
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_NE(r.out.find(c.rule), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("must be in the task folder or in its subfolder ('..', absolute and drive names are not allowed)"),
                std::string::npos)
          << r.out;
      // Nothing written anywhere: the task folder holds only the task.
      EXPECT_EQ(Tree(dir.Path("")), QStringList({"abs", "task", "task/t.quz"}));
      EXPECT_FALSE(TaskFolder::Exists("/tmp/" + escape));
    }
    // Subfolders of the task folder stay allowed.
    dir.Sub("task/out");
    ProgramRun r = dir.Run(kernel, StepWithOutput("FILE out/g;\nSMATRIX out/s; 22; 2; 3;\n"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const QString& f : Tree(dir.Path(""))) EXPECT_TRUE(f == "abs" || f.startsWith("task")) << f.toStdString();
    EXPECT_TRUE(TaskFolder::Exists(dir.Path("task/out/g.t")));
    EXPECT_TRUE(TaskFolder::Exists(dir.Path("task/out/s.s")));
  }
}

// Values and names that once stalled or crashed a kernel end with their message, at once: no
// retries (see Scratch::Run), no endless work on a grid that cannot be built, no stack overflow.
TEST(TaskSafety, HostileValuesEndWithAClearErrorWithoutStallOrCrash) {
  std::string guide = GuideStep(22, 4, "g", false);
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = guide;
    s.replace(s.find(from), from.size(), to);
    return Task({s});
  };
  const struct {
    std::string task, expected;
    int stackKb;
  } cases[] = {
      // A missing folder cannot appear by waiting: no 20 s of retries.
      {with("FILE g;\n", "FILE g;\nFIELD_DISTRIBUTION nosub/fd; 22; 2; 3;\n"),
       "nosub/fd.SIN of FIELD_DISTRIBUTION: no such folder", 0},
      // 19,000 signs on a 256 KB stack: a task error (the console line shows the start of the value).
      {with("FREQ 22;", "FREQ " + std::string(19000, '-') + "22;"), "ERROR in .quz (step 1 of 1): Error : In{FREQ ---",
       256},
      {with("X_MAX 60;", "X_MAX 2147483646;"), "Error : very long X-size ( Xmax-Xmin ) in #PARM section", 0},
      {with("Y_MAX 13;", "Y_MAX 2147483646;"), "Error : very long Y-size ( Ymax-Ymin ) in #PARM section", 0},
  };
  for (const char* kernel : BuiltKernels()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kernel) + ": " + c.expected);
      Scratch dir;
      ProgramRun r = dir.Run(kernel, c.task, c.stackKb);
      ASSERT_TRUE(r.finished);
      EXPECT_GE(r.exitCode, 1) << r.out;  // an error, not a signal (-1)
      EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
      for (const QString& f : Tree(dir.Path(""))) EXPECT_TRUE(f == "abs" || f.startsWith("task")) << f.toStdString();
    }
  }
}

// Side files a task names that are no plain files (a link to a device, a pipe, a /proc file
// with no end, a file beyond the bound) end the run at once with their name and cause, never a
// wait or an endless read.
TEST(TaskSafety, HostileIncludeSignalAndEpsFilesEndAtOnceNamingTheFileAndTheCause) {
  std::string step = GuideStep(22, 4, "g", false);
  const std::string withSignal = [&] {
    std::string s = step;
    s.replace(s.find("1e6; 1; 0; 0;"), 13, "1e6; [w]; 0; 0;");
    return Task({s});
  }();
  const std::string include = "#include inc.h\n" + Task({step});
  const std::string eps = StepWithOutput("FILE g;\n", "FILE e.eps;\n");
  // Exit code 1: the task cannot be read; 2: the step fails. A link to a device or to a /proc
  // file (its size says 0 and it reads on and on) leads out of the task folder; a file inside
  // it larger than the kernel reads is refused without being read.
  const std::string outside = "must be in the task folder or in its subfolder";
  const struct {
    std::string name, kind, task, expected;
    int exitCode;
    std::string cause = ": not a regular file but a device, a pipe or a folder";
  } cases[] = {
      {"inc.h", "/dev/zero", include, "#include: the file", 1, outside},
      {"inc.h", "fifo", include, "can't open include file", 1},
      {"inc.h", "/proc/self/pagemap", include, "#include: the file", 1, outside},
      {"inc.h", "65 MB", include, "can't open include file", 1, ": the file is larger than 64 MB"},
      {"w.sig", "/dev/zero", withSignal, "signal file {w.sig}", 2, outside},
      {"w.sig", "fifo", withSignal, "can not open signal file", 2},
      {"w.sig", "/proc/self/pagemap", withSignal, "signal file {w.sig}", 2, outside},
      {"w.sig", "33 MB", withSignal, "can not open signal file", 2, ": the file is larger than 32 MB"},
      {"e.eps", "/dev/zero", eps, "diel.data file {", 2, outside},
      {"e.eps", "fifo", eps, "Can't open diel.data file", 2},
  };
  for (const char* kernel : BuiltKernels()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kernel) + ": " + c.name + " -> " + c.kind);
      Scratch dir;
      const std::string at = dir.Path("task/" + c.name);
      if (c.kind.find(" MB") != std::string::npos) {
        // Sparse: nothing of it is on the disk.
        std::ofstream(at, std::ios::binary) << "";
        ASSERT_EQ(truncate(at.c_str(), ((off_t)std::stoi(c.kind) << 20) - 1), 0);
      } else {
        ASSERT_EQ(c.kind == "fifo" ? mkfifo(at.c_str(), 0600) : symlink(c.kind.c_str(), at.c_str()), 0);
      }
      ProgramRun r = dir.Run(kernel, c.task);
      ASSERT_TRUE(r.finished) << "the run waits or reads for ever";
      EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
      const size_t line = r.out.find(c.expected);
      ASSERT_NE(line, std::string::npos) << r.out;
      const std::string message = r.out.substr(line, r.out.find('\n', line) - line);
      EXPECT_NE(message.find(c.name), std::string::npos) << message;
      EXPECT_NE(message.find(c.cause), std::string::npos) << message;
      EXPECT_NE(r.out.find("RESULT " + std::to_string(c.exitCode) + ": "), std::string::npos) << r.out;
    }
  }
}

// A ".t" name in the task folder that is a link to a file elsewhere: the step fails saying so,
// and the file the link leads to stays as it was.
TEST(TaskSafety, AnOutputNameThatIsALinkIsNotWrittenThrough) {
  for (const char* kernel : BuiltKernels()) {
    SCOPED_TRACE(kernel);
    Scratch dir;
    const std::string outside = dir.Path("abs/kept.t");
    std::ofstream(outside, std::ios::binary) << "kept";
    ASSERT_EQ(symlink(outside.c_str(), dir.Path("task/g.t").c_str()), 0);
    ProgramRun r = dir.Run(kernel, StepWithOutput("FILE g;\n"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("g.t: a symbolic link to " + outside + ": a file is never written through a link"),
              std::string::npos)
        << r.out;
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  }
}

// A received folder whose subfolder is a link out of it: a name through it ends the run as the
// same name with ".." does, and nothing is read or written where the link leads.
TEST(TaskSafety, ANameThroughASubfolderLinkedOutEndsTheRunAsAParentFolderName) {
  const std::string step = GuideStep(22, 4, "g", false);
  auto signal = [&](const std::string& name) {
    std::string s = step;
    s.replace(s.find("1e6; 1; 0; 0;"), 13, "1e6; [" + name + "]; 0; 0;");
    return Task({s});
  };
  const struct {
    std::string linked, parent, rule;
  } cases[] = {
      {StepWithOutput("FILE sub/g;\n"), StepWithOutput("FILE ../abs/g;\n"), "output file {"},
      {signal("sub/w"), signal("../abs/w"), "signal file {"},
      {"#include sub/inc.h\n" + Task({step}), "#include ../abs/inc.h\n" + Task({step}), "#include: the file"},
  };
  for (const char* kernel : BuiltKernels()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kernel) + ": " + c.rule);
      Scratch dir;
      ASSERT_EQ(symlink("../abs", dir.Path("task/sub").c_str()), 0);
      std::ofstream(dir.Path("abs/w.sig"), std::ios::binary) << "0 0\n1 1\n2 0\n";
      std::ofstream(dir.Path("abs/inc.h"), std::ios::binary) << "! from elsewhere\n";
      const ProgramRun linked = dir.Run(kernel, c.linked);
      const ProgramRun parent = dir.Run(kernel, c.parent);
      ASSERT_TRUE(linked.finished && parent.finished);
      EXPECT_GE(linked.exitCode, 1) << linked.out;
      EXPECT_EQ(linked.exitCode, parent.exitCode) << linked.out << parent.out;
      EXPECT_NE(linked.out.find("RESULT " + std::to_string(parent.exitCode) + ": "), std::string::npos) << linked.out;
      const size_t at = linked.out.find(c.rule);
      ASSERT_NE(at, std::string::npos) << linked.out;
      EXPECT_NE(linked.out.find("must be in the task folder or in its subfolder", at), std::string::npos) << linked.out;
      EXPECT_EQ(Tree(dir.Path("abs")), QStringList({"inc.h", "w.sig"}));
    }
  }
}

// A link or a pipe at the frame or topology name ends the run as it does at the ".t" name.
TEST(TaskSafety, FrameAndTopologyNamesThatAreNoFilesEndTheRunWithTheirCause) {
  for (const char* kernel : BuiltKernels()) {
    for (const char* name : {"g.ex", "g.tt"}) {
      SCOPED_TRACE(std::string(kernel) + ": " + name);
      Scratch dir;
      const std::string at = dir.Path(std::string("task/") + name), outside = dir.Path("abs/kept");
      std::ofstream(outside, std::ios::binary) << "kept";
      ASSERT_EQ(std::string(name) == "g.ex" ? symlink(outside.c_str(), at.c_str()) : mkfifo(at.c_str(), 0600), 0);
      ProgramRun r = dir.Run(kernel, StepWithOutput("FILE g;\nFIELDS;\nTOPOLOGY;\n"));
      ASSERT_TRUE(r.finished);
      EXPECT_EQ(r.exitCode, 2) << r.out;
      EXPECT_NE(r.out.find("RESULT 2: "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Can't open output file for write data. Can't open file " + at + ": " +
                           (std::string(name) == "g.ex" ? "a symbolic link to " + outside
                                                        : std::string("not a regular file but a device"))),
                std::string::npos)
          << r.out;
      struct stat st;
      ASSERT_EQ(lstat(at.c_str(), &st), 0);
      EXPECT_TRUE(std::string(name) == "g.ex" ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode));
      std::ifstream in(outside, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
  }
}

// Every file of the folder with (a hash of) its bytes and the time it was last written.
std::map<std::string, std::pair<size_t, long long>> Stamps(const std::string& folder) {
  std::map<std::string, std::pair<size_t, long long>> all;
  for (const QString& name : Tree(folder)) {
    const std::string path = folder + "/" + name.toStdString();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
      all[name.toStdString()] = {std::hash<std::string>()(SolverFolder::Read(path)), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return all;
}

// A read-only file of a distribution set refuses the step before it calculates: the folder keeps
// every byte and time, the S-matrix gets no zero column, and the run names the file and why.
TEST(TaskSafety, ARefusedStepLeavesTheFolderAsItWas) {
  for (const char* kernel : BuiltKernels()) {
    SCOPED_TRACE(kernel);
    Scratch dir;
    // A guide wide enough for the pattern's emitters.
    const std::string text = OneStep(
        "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
        "FREQ_UNIT GHz;\nFREQ 10;\n",
        "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\nBLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
        "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
        "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\n",
        "FILE g;\nSMATRIX g; 10; 0.1; 0.2;\nFIELD_DISTRIBUTION dist; 10; 0.1; 0.2;\n");
    const ProgramRun first = dir.Run(kernel, text);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string amp = dir.Path("task/dist.AMP");
    ASSERT_EQ(::chmod(amp.c_str(), 0444), 0);
    auto before = Stamps(dir.task());
    before.erase("t.quz");  // written again by each run of the test
    const ProgramRun r = dir.Run(kernel, text);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("Can't open file " + amp + " of FIELD_DISTRIBUTION: the file is read-only\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("zeros"), std::string::npos) << r.out;
    auto after = Stamps(dir.task());
    after.erase("t.quz");
    EXPECT_EQ(after, before);
  }
}

// A task whose name is CP1251 bytes (an old archive) is opened by them: the system gets the bytes
// of the command line as they are.
TEST(TaskSafety, ATaskNamedInCp1251BytesIsOpenedByThem) {
  const std::string name = "\xcf\xf0\xe8\xec\xe5\xf0.quz";  // "Пример" in CP1251, no UTF-8 text
  for (const char* kernel : BuiltKernels()) {
    SCOPED_TRACE(kernel);
    Scratch dir;
    std::ofstream(dir.Path("task/" + name), std::ios::binary) << StepWithOutput("FILE g;\n");
    // Qt's argument lists are text, so the bytes come from the shell's printf.
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({QStringLiteral("-c"),
                    QStringLiteral("exec \"$0\" \"$(printf '\\317\\360\\350\\354\\345\\360.quz')\" -Arb"),
                    QStringLiteral(QOR_BIN_DIR "/") + QString::fromLatin1(kernel)});
    p.setWorkingDirectory(QString::fromStdString(dir.task()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QOR_NO_PLACEMENT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out;
    EXPECT_NE(out.find("File: " + name), std::string::npos) << out;
    EXPECT_NE(out.find("RESULT 0: "), std::string::npos) << out;
    EXPECT_TRUE(TaskFolder::Exists(dir.Path("task/g.t")));
  }
}

}  // namespace
