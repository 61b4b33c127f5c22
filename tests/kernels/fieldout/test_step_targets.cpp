// Every file a step writes is judged before the step writes any of them or calculates: a refused
// step leaves the task folder as it was, whichever output is refused, and costs no time step.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "../solver/solver_fixture.h"

namespace {

const char* const kParm =
    "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
    "FREQ_UNIT GHz;\nFREQ 10;\n";

// A port feeding a guide between two metal walls and a dielectric block that writes its grid
// under `grid`.
std::string Topology(const std::string& grid) {
  return "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
         "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
         "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
         "BLOCK 4;\nRECT_STAT [" +
         grid + "]1.5; 0; 6; 0; 4;\nEND_B\n";
}
const char* const kLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\nT 4; 12; 8;\n";

// Every output kind a step writes: signal, frames, topology, S-matrix, grid, distribution and
// pattern.
std::string Output(const std::string& distribution, const std::string& s = "s", const std::string& dist = "dist") {
  return "FILE res;\nFIELDS;\nTOPOLOGY;\nSMATRIX " + s + "; 10; 0.1; 0.2;\n" + distribution + " " + dist +
         "; 10; 0.1; 0.2;\n";
}

// Every file of the folder with (a hash of) its bytes and the time it was last written.
using Snapshot = std::map<std::string, std::pair<size_t, long long>>;
Snapshot Take(const std::string& folder) {
  Snapshot all;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name, path = folder + "/" + name;
      struct stat st;
      if (name == "." || name == ".." || ::stat(path.c_str(), &st) != 0) continue;
      all[name] = {std::hash<std::string>()(SolverFolder::Read(path)), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    closedir(d);
  }
  return all;
}

TEST(StepTargets, ARefusedStepChangesNoFileAndCalculatesNothing) {
  for (const char* distribution : {"FIELD_DISTRIBUTION", "FIELD_DISTRIBUTION_M"}) {
    SCOPED_TRACE(distribution);
    SolverFolder dir;
    const std::string task = dir.Write("t.quz", OneStep(kParm, Topology("grid"), kLinks, Output(distribution)));
    {
      CQorKVHRectNode kernel;
      ASSERT_EQ(RunTask(kernel, task), "Error:no");
    }
    const Snapshot before = Take(dir.Path("."));
    // Each output, read-only in turn, is what refuses the step.
    std::set<std::string> outputs;
    for (const auto& file : before)
      if (file.first != "t.quz") outputs.insert(file.first);
    std::set<std::string> expected = {"res.t", "res.ex", "res.tt", "s.s", "grid.eps", "dist.AMP", "dist.FAZ", "dist.DAT"};
    if (std::string(distribution) == "FIELD_DISTRIBUTION") expected.insert({"dist.SIN", "dist.COS"});
    ASSERT_EQ(outputs, expected);
    for (const std::string& name : outputs) {
      SCOPED_TRACE(name);
      const std::string path = dir.Path(name);
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      {
        CQorKVHRectNode kernel;
        const std::string message = RunTask(kernel, task);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("the file is read-only"), std::string::npos) << message;
        EXPECT_TRUE(kernel.IsStepRefused());
        EXPECT_EQ(kernel.cTiming.cur.nTdone, 0);
      }
      EXPECT_EQ(Take(dir.Path(".")), before);
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
  }
}

// A name longer than the file system holds is refused before the step, saying so, whatever the
// output; a name of 255 bytes is written.
TEST(StepTargets, ANameTooLongIsSaidForEveryOutput) {
  const std::string tooLong = "the name is too long: a file or folder name of 256 bytes, at most 255 are allowed";
  const struct {
    std::string grid, output, expected;
  } cases[] = {
      {"grid", Output("FIELD_DISTRIBUTION", std::string(254, 's')), "Can't write S-matrix file "},
      {"grid", Output("FIELD_DISTRIBUTION", "s", std::string(252, 'd')), "Can't open file "},
      {"grid", Output("FIELD_DISTRIBUTION_M", "s", std::string(252, 'd')), "Can't open file "},
      {std::string(252, 'g'), Output("FIELD_DISTRIBUTION"), "can't create diel.data file {"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SolverFolder dir;
    const std::string task = dir.Write("t.quz", OneStep(kParm, Topology(c.grid), kLinks, c.output));
    {
      CQorKVHRectNode kernel;
      const std::string message = RunTask(kernel, task);
      EXPECT_NE(message.find(c.expected + dir.Path("")), std::string::npos) << message;
      EXPECT_NE(message.find(tooLong), std::string::npos) << message;
      EXPECT_EQ(kernel.cTiming.cur.nTdone, 0);
    }
    EXPECT_EQ(Take(dir.Path(".")).size(), 1u);
  }
  SolverFolder dir;
  const std::string task =
      dir.Write("t.quz", OneStep(kParm, Topology(std::string(251, 'g')), kLinks,
                                 Output("FIELD_DISTRIBUTION", std::string(253, 's'), std::string(251, 'd'))));
  CQorKVHRectNode kernel;
  EXPECT_EQ(RunTask(kernel, task), "Error:no");
  for (const std::string& name : {std::string(253, 's') + ".s", std::string(251, 'g') + ".eps",
                                  std::string(251, 'd') + ".SIN", std::string(251, 'd') + ".AMP"})
    EXPECT_EQ(::access(dir.Path(name).c_str(), F_OK), 0) << name.size();
}

}  // namespace
