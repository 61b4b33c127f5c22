// Starting the editor and the viewers: program search, command line, working folder, and the
// empty data file made before a viewer starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>

#include "kernel_doc.h"
#include "kernel_tasks.h"

namespace {

// Writes an executable shell script; binary mode keeps the "\n" line ends exactly as given.
void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream f(path, std::ios::binary);
  f << "#!/bin/sh\n" << body;
  f.close();
  chmod(path.c_str(), 0755);
}

TEST(ExternalPrograms, BareNamesAreFoundBesideTheKernelOrOnThePath) {
  TaskFolder dir;
  WriteScript(dir.Path("halvix"), "exit 0\n");
  WriteScript(dir.Path("myedit"), "exit 0\n");
  // Only the expected results are checked: a program name may resolve to a different file name,
  // and case and ".exe" are not kept.
  EXPECT_EQ(QorFindProgram("VELDOR.EXE", dir.dir()), dir.Path("halvix"));
  EXPECT_EQ(QorFindProgram("Halvix.exe", dir.dir()), dir.Path("halvix"));
  EXPECT_EQ(QorFindProgram("myedit", dir.dir()), dir.Path("myedit"));
  // With no kernel folder, a bare name is still looked up on the path.
  EXPECT_FALSE(QorFindProgram("sh", "").empty());
  EXPECT_EQ(QorFindProgram("no_such_program_here", dir.dir()), "");
  EXPECT_EQ(QorFindProgram("", dir.dir()), "");
  EXPECT_EQ(QorFindProgram(std::string(300, 'a'), dir.dir()), "");
  // Program and argument are each quoted; with no data file, the task name is the argument.
  EXPECT_EQ(QorViewerCommandLine("/a b/prog", "/t/x.t", "task.quz"), "\"/a b/prog\" \"/t/x.t\"");
  EXPECT_EQ(QorViewerCommandLine("prog", "", "task.quz"), "\"prog\" \"task.quz\"");
}

TEST(ExternalPrograms, AViewerStartsInTheTaskFolderOnAnExistingFile) {
  KernelTestApp();
  TaskFolder root;
  const std::string sub = root.Sub("my tasks");
  const std::string task = root.Write(sub + "/guide.quz", Task({GuideStep(22, 4, "sig")}));
  auto path = [&](const std::string& name) { return root.Path(sub + "/" + name); };
  // The viewer records its folder and its argument.
  const std::string viewer = path("viewer prog");
  // The script writes into a ".tmp" file and renames it at the end, so "seen.txt" appears only
  // with both lines in it.
  WriteScript(viewer, "pwd > \"" + path("seen.txt") + ".tmp\"\necho \"$1\" >> \"" + path("seen.txt") +
                          ".tmp\"\nmv \"" + path("seen.txt") + ".tmp\" \"" + path("seen.txt") + "\"\n");
  CLamvex_HDoc doc;
  doc.SetPathName(task.c_str());
  doc.SetTitle("guide.quz");
  doc.ReadData();
  // The data file is absent beforehand, so its presence afterwards comes from RunViewer.
  ASSERT_FALSE(TaskFolder::Exists(path("sig.t")));
  doc.SetExternViewer(viewer.c_str());
  EXPECT_NE(doc.RunViewer(), 0);
  EXPECT_TRUE(TaskFolder::Exists(path("sig.t")));
  EXPECT_EQ(TaskFolder::Read(path("sig.t")), "");
  ASSERT_TRUE(WaitUntil([&] { return TaskFolder::Exists(path("seen.txt")); }));
  // "pwd" gives the task folder; "$1" gives the data file's full path.
  EXPECT_EQ(TaskFolder::Read(path("seen.txt")), root.Path(sub) + "\n" + path("sig.t") + "\n");

  // A program that cannot be found is not started.
  doc.SetExternViewerSmatrix("no_such_viewer.exe");
  EXPECT_EQ(doc.RunViewerSmatrix(), 0);
}

}  // namespace
