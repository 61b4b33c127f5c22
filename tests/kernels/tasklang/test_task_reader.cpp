/*
 * Drives the task reader over task texts written into private folders and compares its exact
 * messages and the values it stores. ReadStep follows the driver's order: count the steps of the
 * file, which also makes the preprocessed copy, choose a step, then read #PARM, #TOPOLOGY,
 * #LINK_LIST and #OUTPUT. Further tests check grid arithmetic, block and output records, output
 * file names, the preprocessed copy and its removal after killed runs, S-matrix output, and two
 * readers on separate threads.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "expr_eval.h"
#include "indan.h"
#include "smatrix_fixture.h"
#include "task_files.h"
#include "task_status.h"
#include "user_file.h"

namespace {

// Reads step `step` of a task text the way the kernel driver does; returns the reader's
// message ("" when the step was read).
std::string ReadStep(CQorKVH_Indan& reader, TaskFolder& dir, const std::string& task, int step = 1) {
  std::string path = dir.Write("task.quz", task);
  // GetNStepMax both counts the steps and makes the reader's preprocessed copy, so an error there,
  // such as a bad #define, is returned before any step is chosen.
  int steps = reader.GetNStepMax(path.c_str());
  if (reader.IsError()) return reader.GetErrorMessage();
  // A step number past the count gives a text of the test's own rather than a reader message, so
  // the two cannot be confused.
  if (step > steps) return "step above count";
  reader.SetStepNumber(step);
  // The four sections are read in the driver's order whatever their order in the file, and the
  // result is the message the holder keeps after all four.
  reader.ReadParamSection();
  reader.ReadTopologySection();
  reader.ReadLinkListSection();
  reader.ReadOutputSection();
  return reader.IsError() ? reader.GetErrorMessage() : "";
}

std::string ReadStep(const std::string& task, int step = 1) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  return ReadStep(reader, dir, task, step);
}

std::string Sections(const std::string& parm, const std::string& topology, const std::string& links,
                     const std::string& output) {
  // A whole one-step task: the step built by TaskStep followed by #EOF, which the reader requires.
  return TaskStep(parm, topology, links, output) + "#EOF\n";
}

struct Case {
  std::string task;
  std::string expected;
};

void ExpectMessages(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(ReadStep(c.task), c.expected) << c.task;
}

TEST(TaskReader, ParmMessages) {
  // The box lines are in millimetres, the default length unit, while the messages show metres:
  // X_MIN 10 appears as 0.01.
  const std::string box = "X_MIN 0;\nX_MAX 100;\nY_MIN 0;\nY_MAX 50;\n";
  auto parm = [&](const std::string& p) { return Sections(p, kBlock, kLink, kOutput); };
  // Units act only on the lines below them and their names are case-sensitive, so "MM" and "ghz"
  // are refused. The DELTA case traces the wavelength rule: FREQ 10 GHz gives a wavelength of
  // 0.0299792 m, a fifth of it is 5.99585 mm, and DELTA 6 mm is larger. The last case shows blanks
  // around a unit name are accepted.
  ExpectMessages({
      {parm(std::string(kParm) + "FOO 1;\n"), "Unknown keyword {FOO 1;\n}"},
      {parm("X_MIN 0\n"), "Missing separator ';' in {X_MIN 0\n}"},
      {parm("X_MIN 1+;\n"), "In{X_MIN 1+;\n}{1+}abnormal expression"},
      {parm("X_MIN 0;\nFREQ 1;\n"),
       "Section #PARM: missing X_MAX, Y_MIN, Y_MAX, DELTA, TIME. Every step is an independent task: write X_MIN, X_MAX, "
       "Y_MIN, Y_MAX, DELTA, TIME, FREQ in the section #PARM of every step (they are not taken from the previous step)"},
      {parm("X_MIN 0;\nLONG_UNIT mm;\n"),
       "{LONG_UNIT mm;\n}: the unit is written after its value (X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, HEIGHT) in the section "
       "#PARM. A unit acts only on the lines below it - move the line of the unit above the values"},
      {parm("TIME 0; 1;\nTIME_UNIT ns;\n"),
       "{TIME_UNIT ns;\n}: the unit is written after its value (TIME, DELTA_T) in the section #PARM. A unit acts only on "
       "the lines below it - move the line of the unit above the values"},
      {parm("FREQ 1;\nFREQ_UNIT MHz;\n"),
       "{FREQ_UNIT MHz;\n}: the unit is written after its value (FREQ ) in the section #PARM. A unit acts only on the "
       "lines below it - move the line of the unit above the values"},
      {parm("LONG_UNIT MM;\n"), "{LONG_UNIT MM;\n}use following LONG_UNIT : m, cm, mm"},
      {parm("TIME_UNIT us;\n"), "{TIME_UNIT us;\n}use following TIME_UNIT : s, ms, mks, ns, ps"},
      {parm("FREQ_UNIT ghz;\n"), "{FREQ_UNIT ghz;\n}use following FREQ_UNIT : GHz, MHz, kHz, Hz"},
      {parm("ANGLE_UNIT deg;\n"), "{ANGLE_UNIT deg;\n}use following ANGLE_UNIT : radian, gradus"},
      {parm("B_UNIT mTl;\n"), "{B_UNIT mTl;\n}: the kernel calculates B only in Tl (B_UNIT Tl;) - write B in Tl and B_UNIT Tl;"},
      {parm("B_UNIT G;\n"), "{B_UNIT G;\n}use following B_UNIT : Tl, mTl, mkTl"},
      {parm("N_UNIT cm3;\n"),
       "{N_UNIT cm3;\n}: the kernel calculates N only in m^-3 (N_UNIT m3;) - write N in m^-3 and N_UNIT m3;"},
      {parm("N_UNIT l;\n"), "{N_UNIT l;\n}use following N_UNIT : m3, cm3, mm3"},
      {parm("X_MIN 0;\nX_MAX 10;\nY_MIN 5;\nY_MAX 5;\nDELTA 1;\nTIME 0; 1;\nFREQ 1;\n"),
       "Section #PARM Ymin(0.005) >= Ymax(0.005)"},
      {parm("X_MIN 10;\nX_MAX 0;\nY_MIN 0;\nY_MAX 5;\nDELTA 1;\nTIME 0; 1;\nFREQ 1;\n"),
       "Section #PARM Xmin(0.01) >= Xmax(0)"},
      {parm(box + "DELTA 1;\nTIME_UNIT ns;\nTIME 100; 100;\nFREQ 1;\n"), "Section #PARM Tmin(1e-07) >= Tmax(1e-07)"},
      {parm(box + "DELTA 0;\nTIME 0; 1;\nFREQ 1;\n"), "Section #PARM Delta(0) <= 0"},
      {parm(box + "DELTA 1;\nTIME 0; 1;\nFREQ -1;\n"), "Section #PARM Freq(-1e+09) <= 0"},
      {parm(box + "DELTA 6;\nTIME 0; 1;\nFREQ 10;\n"),
       "Section #PARM Delta(0.006) > WaveLenght(0.0299792)/5; make please parameter DELTA  less than 5.99585 mm"},
      {parm("LONG_UNIT  mm ;\n" + std::string(kParm)), ""},
  });
}

TEST(TaskReader, ParmGridUnitsAndCarryOver) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  // Step 1 sets centimetres and nanoseconds; step 2 gives no units or HEIGHT of its own.
  std::string step1 = TaskStep("LONG_UNIT cm;\nTIME_UNIT ns;\nHEIGHT 2;\nX_MIN 0;\nX_MAX 1;\nY_MIN 0;\nY_MAX 1.00000001;\n"
                               "DELTA 0.1;\nTIME 0; 100;\nFREQ 1;\n",
                               kBlock, kLink, kOutput);
  std::string step2 = TaskStep("X_MIN 0;\nX_MAX 2;\nY_MIN 0;\nY_MAX 1;\nDELTA 0.1;\nTIME 0; 1;\nFREQ 1;\n", kBlock, kLink,
                               kOutput);
  ASSERT_EQ(ReadStep(reader, dir, step1 + step2 + "#EOF\n", 1), "");
  int nx, ny;
  reader.GetnXnY(nx, ny);
  EXPECT_EQ(nx, 12);  // ten steps: one grid line beyond X_MAX
  EXPECT_EQ(ny, 12);  // a hair beyond the grid line still counts as on it
  double xmin, xmax, ymin, ymax;
  reader.GetXYMinMax(xmin, xmax, ymin, ymax);
  // X_MAX of 1 cm is 0.01 m; the grid reaches one DELTA, 0.001 m, beyond it.
  EXPECT_NEAR(xmax, 0.011, 1e-15);
  EXPECT_DOUBLE_EQ(reader.GetParam()->dGetHeight(), 0.02);
  EXPECT_DOUBLE_EQ(reader.GetParam()->dGetTmax(), 1e-7);
  EXPECT_DOUBLE_EQ(reader.dGetdT(), 0.001 * 2.358654336633344e-9);
  // The number of time steps is Tmax divided by dT, truncated to an int.
  EXPECT_EQ(reader.nGetTmax(), (int)(1e-7 / (0.001 * 2.358654336633344e-9)));

  // Step 2 keeps the units and HEIGHT of step 1.
  ASSERT_EQ(ReadStep(reader, dir, step1 + step2 + "#EOF\n", 2), "");
  reader.GetXYMinMax(xmin, xmax, ymin, ymax);
  // Step 2's X_MAX 2 is still read in centimetres, giving 0.021 m with the extra grid line, and
  // TIME 0; 1 in nanoseconds gives 1e-9 s.
  EXPECT_NEAR(xmax, 0.021, 1e-15);
  EXPECT_DOUBLE_EQ(reader.GetParam()->dGetTmax(), 1e-9);
  EXPECT_DOUBLE_EQ(reader.GetParam()->dGetHeight(), 0.02);

  // Reading step 3 reads every earlier "#PARM": a missing key of step 2 is reported.
  std::string broken = TaskStep("X_MIN 0;\nX_MAX 2;\nY_MIN 0;\nY_MAX 1;\nDELTA 0.1;\nTIME 0; 1;\n", kBlock, kLink, kOutput);
  EXPECT_EQ(ReadStep(reader, dir, step1 + broken + step2 + "#EOF\n", 3),
            "Section #PARM: missing FREQ. Every step is an independent task: write X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, TIME, "
            "FREQ in the section #PARM of every step (they are not taken from the previous step)");
}

TEST(TaskReader, ParmGridHelpers) {
  CQorKVH_IndanParam p;
  CQorLibError e;
  // The seven required keys in default units: a 10 by 5 mm box with a 1 mm step, so 12 by 7 nodes.
  for (const char* l : {"X_MIN 0;\n", "X_MAX 10;\n", "Y_MIN 0;\n", "Y_MAX 5;\n", "DELTA 1;\n", "TIME 0; 1;\n", "FREQ 1;\n"}) {
    CString line = l;
    p.Read(line, e);
  }
  p.IsCorrectly(e);
  ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
  ASSERT_EQ(p.CalcnX(), 12);
  ASSERT_EQ(p.CalcnY(), 7);
  // Node numbers run row by row, 12 to a row: y 2 mm is row 2 and a point left of the box takes
  // column 0, giving 24; x 11.4 mm gives column 11; x 3.1 mm and y 1 mm give 12 + 3 = 15.
  EXPECT_EQ(p.CalcnNodeGlobal(-1.0, 0.002), 24);  // left of the box: the first node of its row
  EXPECT_EQ(p.CalcnNodeGlobal(0.0114, 0.0), 11);
  EXPECT_EQ(p.CalcnNodeGlobal(0.0031, 0.001), 15);
  EXPECT_EQ(p.CalcnNodeGlobalFM(0.0, 0.0), 1);
  EXPECT_EQ(p.CalcnNodeGlobalFM(0.011, 0.0), 10);
  // CalcX and CalcY turn node 15 back into 3 mm and 1 mm.
  EXPECT_DOUBLE_EQ(p.CalcX(15), 0.003);
  EXPECT_DOUBLE_EQ(p.CalcY(15), 0.001);
  // A point 0.4 mm left of X_MIN still counts as inside and one 0.6 mm left does not, so the
  // border lies between them.
  EXPECT_EQ(p.IsnInRegion(-0.0006, 0.0), 0);
  EXPECT_EQ(p.IsnInRegion(-0.0004, 0.0), 1);
  // Node 84 is one past the last of the 12 * 7 nodes, numbered 0 to 83.
  EXPECT_EQ(p.IsnInRegion(12LL * 7), 0);
  CString longTime = "TIME 0; 1e10;\n";
  p.Read(longTime, e);
  EXPECT_EQ(p.nGetTmax(), 0);  // above 2,147,483,647 steps

  CString gradus = "ANGLE_UNIT gradus;\n";
  p.Read(gradus, e);
  EXPECT_DOUBLE_EQ(p.rGetAngleUnit(), 0.01745329251993889);
  char text[] = "sin(90)";
  double v = 0;
  // The angle unit reaches the expression evaluator: after gradus, sin(90) evaluates to 1, and
  // after DeleteData it is the sine of 90 radians again.
  EXPECT_EQ(i1nte_atof_1(text, &v), 0);
  EXPECT_NEAR(v, 1.0, 1e-12);
  p.DeleteData();  // back to radians
  char again[] = "sin(90)";
  i1nte_atof_1(again, &v);
  EXPECT_NEAR(v, std::sin(90.0), 1e-12);
}

// A box of more than 2^31 nodes a side is worked out without overflow; the count that does not
// fit is below 2, which the grid check reports as a very long size.
TEST(TaskReader, ParmNodeCountsBeyondThirtyTwoBitsDoNotOverflow) {
  const struct {
    const char* xmax;
    const char* ymax;
    int nx, ny;
  } cases[] = {
      {"X_MAX 2147483646;\n", "Y_MAX 5;\n", -1, 7},
      {"X_MAX 10;\n", "Y_MAX 2147483646;\n", 12, -1},
      {"X_MAX 1e300;\n", "Y_MAX 2147483644;\n", -1, 2147483646},
      {"X_MAX 2147483645;\n", "Y_MAX 5;\n", -1, 7},
  };
  // The node count along a side is its size over DELTA plus 2: Y_MAX 2,147,483,644 gives
  // 2,147,483,646, which fits, while sizes that would give 2,147,483,647 or more, or 1e300, come
  // back as -1.
  for (const auto& c : cases) {
    CQorKVH_IndanParam p;
    CQorLibError e;
    // Metres and hertz keep the sizes whole numbers of steps.
    for (const char* l : {"LONG_UNIT m;\n", "FREQ_UNIT Hz;\n", "X_MIN 0;\n", c.xmax, "Y_MIN 0;\n", c.ymax, "DELTA 1;\n",
                          "TIME 0; 1;\n", "FREQ 1;\n"}) {
      CString line = l;
      p.Read(line, e);
    }
    p.IsCorrectly(e);
    ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
    EXPECT_EQ(p.CalcnX(), c.nx) << c.xmax;
    EXPECT_EQ(p.CalcnY(), c.ny) << c.ymax;
  }
}

TEST(TaskReader, TopologyMessages) {
  // Each case replaces only the #TOPOLOGY section; block wraps a body in BLOCK 1; and END_B.
  auto topo = [](const std::string& t, const std::string& link = kLink) { return Sections(kParm, t, link, kOutput); };
  auto block = [&](const std::string& body) { return topo("BLOCK 1;\n" + body + "END_B\n"); };
  // 30 characters plus 10,000 lines of two make 20,030 characters, above the 19,999 a block may
  // hold.
  std::string longBody = "RECT_STAT METAL; 0; 10; 0; 5;\n";
  for (int i = 0; i < 10000; ++i) longBody += "1\n";
  // Range messages show the values as written, such as Xmin(10). With no angle unit, FImax 7
  // exceeds 2*PI. Types ending in _N, _B and _Y need a number, not a named material, as their
  // first value, while a port's first value must be METAL, MAGNETIC, NULL or empty, and its W
  // value must not use t or f.
  ExpectMessages({
      {topo("BLOCK 1\nRECT_STAT METAL; 0; 10; 0; 5;\nEND_B\n"),
       "Missing separator ';' at {BLOCK 1\nRECT_STAT METAL; 0; 10; 0; 5;\n}, must be BLOCK  n;"},
      {topo("BLOCK 0;\nRECT_STAT METAL; 0; 10; 0; 5;\nEND_B\n"), "BLOCK  number at {BLOCK  0;}, must be >= 1"},
      {topo("BLOCK 2; RECT_STAT METAL; 0; 10; 0; 5;\nEND_B\n"), "Missing string at BLOCK  2 "},
      {block("RECT METAL;\n"),
       "Unknown keyword {RECT METAL;\n} in BLOCK  1; use following keywords {RECT_STAT,RECT_STAT_N,RECT_STAT_B,"
       "RECT_STAT_Y,CIRCLE_STAT,CIRCLE_STAT_N,CIRCLE_STAT_B,CIRCLE_STAT_Y,POLYGON_STAT,POLYGON_STAT_N,POLYGON_STAT_B,"
       "POLYGON_STAT_Y,RECT_MOVE,CIRCLE_MOVE,POLYGON_MOVE,INPUT_X,INPUT_Y,FILE,FILE_N,FILE_B}"},
      {block(longBody), "Block 1 is too long: " + std::to_string(longBody.size()) + " characters (max 19999)"},
      {block("RECT_STAT METAL\n"), "Missing separator ;"},
      {block("RECT_STAT METAL; 0; 10; 0;\n"), "Missing separator ';' in {RECT_STAT METAL; 0; 10; 0;\n}"},
      {block("RECT_STAT METAL; 1+; 10; 0; 5;\n"), "In{RECT_STAT METAL;1+;10;0;5;}abnormal expression{1+}"},
      {block("RECT_STAT METAL; 10; 0; 0; 5;\n"), "In{BLOCK 1;} Xmin(10) >= Xmax(0)"},
      {block("RECT_MOVE METAL; 0; 10; 5; 0;\n"), "In{BLOCK 1;} Ymin(5) >= Ymax(0)"},
      {block("RECT_STAT_N METAL; 0; 10; 0; 5;\n"),
       "In{BLOCK 1;} for type {RECT_STAT_N } must be only concentration of electron distribution "},
      {block("CIRCLE_STAT_B 1; 0; 10; 0; 5;\nEND_B\nBLOCK 2;\nRECT_STAT_B MAGNETIC; 0; 10; 0; 5;\n"),
       "In{BLOCK 2;} for type {RECT_STAT_B } must be only B(Tl) distribution "},
      {block("POLYGON_STAT_S METAL;\nL 0; 0;\nL 1; 0;\nL 1; 1;\n"),
       "In{BLOCK 1;} for type {POLYGON_STAT_Y } must be only Y (loss) distribution "},
      {block("RECT_STAT_Y 1; 10; 0; 0; 5;\n"), "In{BLOCK 1;} Xmin(10) >= Xmax(0)"},
      {block("RECT_STAT_Y METAL\n"), "In{BLOCK 1;} for type {RECT_STAT_Y } must be only Y (loss) distribution "},
      {block("CIRCLE_STAT METAL; 2; 1; 0; 1;\n"), "In{BLOCK 1;} Rmin(2) >= Rmax(1)"},
      {block("CIRCLE_STAT METAL; -1; 2; 0; 1;\n"), "In{BLOCK 1;} Rmin(-1) < 0.0"},
      {block("CIRCLE_STAT METAL; 1; 2; 1; 1;\n"), "In{BLOCK 1;} FImin(1) >= FImax(1)"},
      {block("CIRCLE_STAT METAL; 1; 2; -1; 1;\n"), "In{BLOCK 1;} FImin(-1) < 0"},
      {block("CIRCLE_STAT METAL; 1; 2; 0; 7;\n"), "In{BLOCK 1;} FImax(7) > 2*PI"},
      {block("CIRCLE_MOVE METAL; 1; 2; 1; 7;\n"), "In{BLOCK 1;} FImax(7) > 2*PI"},
      {block("POLYGON_STAT METAL;\nL 0; 0;\nL 1; 0;\n"),
       "Number's of lines L  x; y; < 3 for POLYGON_STAT  in {POLYGON_STAT METAL;\nL 0; 0;\nL 1; 0;\n}"},
      {block("POLYGON_MOVE METAL; 0; 0; 0;\nL 0; 0;\nX 1; 0;\nL 1; 1;\n"),
       "Unknow keyword {X 1; 0;\nL 1; 1;\n} for POLYGON_STAT , use L  x; y;"},
      {block("POLYGON_STAT METAL;\nL 0; 0;\nL 1; 1+;\nL 1; 1;\n"), "In{L 1; 1+;\nL 1; 1;\n}abnormal expression{1+}"},
      {block("INPUT_X ABSORBER; 0; 10; 0; 1;\n"), "BLOCK 1; first parameters in ABSORBER must be METAL, MAGNETIC or NULL"},
      {block("INPUT_X METAL; 10; 0; 0; 1;\n"), "In{BLOCK 1;} Ymin(10) >= Ymax(0)"},
      {block("INPUT_Y METAL; 10; 0; 0; 1;\n"), "In{BLOCK 1;} Xmin(10) >= Xmax(0)"},
      {block("INPUT_Y METAL; 0; 10; 1; 1;\n"), "In{BLOCK 1;} Tmin(1) >= Tmax(1)"},
      {block("INPUT_X METAL; 0; 10; 0; 1; 1;\n"), "Missing separator ';' in {INPUT_X METAL; 0; 10; 0; 1; 1;\n}"},
      {block("INPUT_X METAL; 0; 10; 0; 1; 1; 0; -1;\n"), "Error: input epsilon must be > 0 (block 1)"},
      {block("INPUT_X METAL; 0; 10; 0; 1; 1; 0; 0.1*t;\n"),
       "Error: the 8th parameter W {0.1*t} of the input (block 1) must not depend on t or f; use a number or your own "
       "variables"},
      {topo(std::string(kBlock) + kBlock), "Dublicated BLOCK  1 in #TOPOLOGY section"},
      {topo("RECT_STAT METAL; 0; 10; 0; 5;\n"), "{RECT_STAT METAL; 0; 10; 0; 5;\n} must {BLOCK } in #TOPOLOGY section"},
      {topo("BLOCK 1;\nRECT_STAT METAL; 0; 10; 0; 5;\n"), "Missing  END_B"},
      {topo("BLOCK 1;\nRECT_STAT METAL; 0; 10; 0; 5;\n" + std::string(kBlock)), "Missing  END_B"},
      // Accepted forms.
      {block("POLYGON_STAT METAL;\nL 0; 0;\nL 1; 0;\nL 1; 1;\n"), ""},
      {block("RECT_STAT_S 1e17; 0; 10; 0; 5;\n"), ""},
      {block("INPUT_X ; 0; 10; 0; 1;\n"), ""},
      {block("INPUT_X MAGNETIC; 0; 10; 0; 1; [pulse.sig]; 0; 0;\n"), ""},
      {topo("BLOCK 1; ! a note\nRECT_STAT METAL; 0; 10; 0; 5;\nEND_B\n"), ""},
  });
}

TEST(TaskReader, BlockValuesAndText) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  // Seven blocks: a RECT_STAT whose values run over several lines and end with two expressions
  // kept as text, a circle in degrees, a three-corner polygon, a bottom INPUT_Y port with W 0.5,
  // and three FILE forms.
  std::string topo =
      "BLOCK 1;\nRECT_STAT METAL;\n 0;\n 10;\n 0; 5; mu; dz;\nEND_B\n"
      "BLOCK 2;\nCIRCLE_STAT ABSORBER; 1; 2; 0; 360;\nEND_B\n"
      "BLOCK 3;\nPOLYGON_STAT MAGNETIC;\nL 0; 0;\nL 4; 0;\nL 4; 3;\nEND_B\n"
      "BLOCK 4;\nINPUT_Y METAL; 0; 10; 0; 5; 1; 0; 0.5;\nEND_B\n"
      "BLOCK 5;\nFILE eps1;\nEND_B\n"
      "BLOCK 6;\nFILE_N ./a.b/c;\nEND_B\n"
      "BLOCK 7;\nFILE_B /abs/x.dat;\nEND_B\n";
  // A block number may be an expression: 2*2 links block 4 at y0 0, the bottom side.
  std::string links = "T 1; 0; 0;\nT 2; 1; 2;\nT 3; 0; 0;\nT 2*2; 0; 0;\nT 5; 0; 0;\nT 6; 0; 0;\nT 7; 0; 0;\n";
  std::string task =
      Sections("ANGLE_UNIT gradus;\nTIME_UNIT ns;\n" + std::string(kParm), topo, links, kOutput);
  ASSERT_EQ(ReadStep(reader, dir, task), "");
  CQorKVH_BlockList* b = reader.GetTopology()->GetBlockList();
  EXPECT_EQ(reader.GetnBlock(), 7);
  EXPECT_STREQ(b->GetcsBlock(), "RECT_STAT ");
  EXPECT_EQ(b->GetnType(), 101);
  EXPECT_DOUBLE_EQ(b->GetXmax(), 0.01);
  EXPECT_STREQ(b->GetcsMuExpr(), "mu");
  EXPECT_STREQ(b->GetcsDzExpr(), "dz");
  EXPECT_STREQ(b->GetcsHxExpr(), "");
  b = b->GetNext();
  EXPECT_EQ(b->GetnType(), 100);
  // With ANGLE_UNIT gradus the 360 is stored as 360 times the gradus factor, and the circle's
  // first value, 1 mm, is kept as X0 = 0.001 m.
  EXPECT_DOUBLE_EQ(b->GetYmax(), 360 * 0.01745329251993889);
  EXPECT_DOUBLE_EQ(b->GetX0(), 0.001);
  b = b->GetNext();
  ASSERT_EQ(b->GetnXY(), 3);
  EXPECT_DOUBLE_EQ(b->GetpX()[1], 0.004);
  EXPECT_DOUBLE_EQ(b->GetpY()[2], 0.003);
  b = b->GetNext();
  EXPECT_EQ(b->GetnBlock(), 4);
  EXPECT_EQ(b->GetnType(), 105);  // y0 at Ymin: bottom side
  // For INPUT_Y the third and fourth values are times, so 5 in nanoseconds is stored as 5e-9.
  EXPECT_DOUBLE_EQ(b->GetYmax(), 5e-9);
  EXPECT_STREQ(b->GetcsW(), "0.5");
  b = b->GetNext();
  // FILE and FILE_N names are joined to the task folder and given '.eps', even when a folder part
  // of the name already has a dot; a FILE_B path starting with '/' is kept as written.
  EXPECT_EQ(std::string(b->GetcsEpsExpr()), dir.Dir() + "/eps1.eps");
  b = b->GetNext();
  EXPECT_EQ(std::string(b->GetcsEpsExpr()), dir.Dir() + "/./a.b/c.eps");
  b = b->GetNext();
  EXPECT_STREQ(b->GetcsEpsExpr(), "/abs/x.dat");

  // The list as text, and a deep copy that writes the same text.
  CQorKVH_BlockList copy;
  copy = *reader.GetTopology()->GetBlockList();
  CString text, copied;
  reader.GetTopology()->GetBlockList()->Save(text);
  copy.Save(copied);
  EXPECT_STREQ(text, copied);
  std::string s = text.GetString();
  // Each block is saved as its type word, its material, empty expression lines and a line of
  // numbers ending with the type code and the corner count, 101 and 0 for the rectangle, 107 and 3
  // for the polygon, whose corners follow one per line in metres.
  EXPECT_EQ(s.rfind("#BlockListBegin\nRECT_STAT \nMETAL\n\n\n\n0 0.01 0 0 0.005 0 1 0 101 0\nCIRCLE_STAT \nABSORBER\n", 0), 0u);
  EXPECT_NE(s.find("POLYGON_STAT \nMAGNETIC\n\n\n\n0 0 0 0 0 0 3 0 107 3\n0 0\n0.004 0\n0.004 0.003\n"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 14), "\n#BlockListEnd");
}

TEST(TaskReader, LinkListMessagesAndPortSides) {
  const std::string portX = "BLOCK 3;\nINPUT_X METAL; 0; 10; 0; 1;\nEND_B\n";
  const std::string portY = "BLOCK 3;\nINPUT_Y METAL; 0; 10; 0; 1;\nEND_B\n";
  struct Side {
    std::string block, link;
    int type;
  };
  // The side comes from the link's x0 or y0 on a 102 by 52 node grid: for INPUT_X, 0 and 40 give
  // the left type 102 while 60 and 101 give the right type 103; for INPUT_Y, 0 and 20 give the
  // bottom type 105 while 30 and 51 give the top type 104.
  const Side sides[] = {{portX, "T 3; 0; 20;\n", 102},  {portX, "T 3; 101; 20;\n", 103}, {portX, "T 3; 40; 20;\n", 102},
                        {portX, "T 3; 60; 20;\n", 103}, {portY, "T 3; 5; 0;\n", 105},    {portY, "T 3; 5; 51;\n", 104},
                        {portY, "T 3; 5; 20;\n", 105},  {portY, "T 3; 5; 30;\n", 104}};
  for (const Side& s : sides) {
    TaskFolder dir;
    CQorKVH_Indan reader;
    ASSERT_EQ(ReadStep(reader, dir, Sections(kParm, s.block, s.link, kOutput)), "") << s.link;
    EXPECT_EQ(reader.GetTopology()->GetBlockList()->GetnType(), s.type) << s.link;
  }
  auto link = [](const std::string& block, const std::string& l) { return Sections(kParm, block, l, kOutput); };
  // x0 103 and y0 -2 lie outside the grid and are refused; a block number must be a whole number
  // of at least 1 that exists in #TOPOLOGY, and every topology block must appear in the list
  // exactly once.
  ExpectMessages({
      {link(portX, "T 3; 103; 20;\n"),
       "BLOCK  3 INPUT_X  in #LINK_LIST section x0 must be 0 - for left input or 101 - for right input"},
      {link(portY, "T 3; 0; -2;\n"),
       "BLOCK  3 INPUT_Y  in #LINK_LIST section y0 must be 0 - for bottom input or 51 - for top input"},
      {link(kBlock, "T 2.5; 0; 0;\n"), "In{T 2.5; 0; 0;\n} the block number {2.5} must be an integer"},
      {link(kBlock, "T 1; 0;\n"), "Missing separator ';' in {T 1; 0;\n}"},
      {link(kBlock, "T 1; 1+; 0;\n"), "In{T 1; 1+; 0;\n}{1+}abnormal expression"},
      {link(kBlock, "X 3; 0; 0;\n"), "Unknown keyword {X 3; 0; 0;\n} in #LINK_LIST section use {T }"},
      {link(kBlock, "T 1; 0; 0;\nT 1; 0; 0;\n"), "dublicated BLOCK  1 i in #LINK_LIST section"},
      {link(kBlock, "T 0; 0; 0;\n"), "BLOCK  0 i in #LINK_LIST section must >= 1"},
      {link(kBlock, "T 2; 0; 0;\n"), "BLOCK  2 is absent in #TOPOLOGY section"},
      {link(kBlock, ""), "BLOCK  1 is absent in #LINK_LIST section"},
  });
}

TEST(TaskReader, OutputMessages) {
  // TIME_UNIT ns makes the SMATRIX and FIELD_DISTRIBUTION window values nanoseconds.
  auto out = [](const std::string& o, const std::string& block = kBlock) {
    return Sections("TIME_UNIT ns;\n" + std::string(kParm), block, kLink, o);
  };
  // An INPUT_X port with a signal file, under which SMATRIX with one frequency needs no window.
  const std::string signalPort = "BLOCK 1;\nINPUT_X METAL; 0; 10; 0; 1; [pulse.sig]; 0;\nEND_B\n";
  // The frequency check allows a small relative difference: 1.0000001 GHz against FREQ 1 GHz, 1e-7
  // off, is refused, while 1.0000000001 GHz, 1e-10 off, is accepted.
  ExpectMessages({
      {out(""), "Section #OUTPUT output file name is absent"},
      {out("FILE res\n"), "Missing separator ';' in {FILE res\n}"},
      {out("FILE ;\n"), "Missing file name in {FILE ;\n}"},
      {out("FILE res.a;\n"), "Unresolved simbol '.' in filename {FILE res.a;\n}"},
      {out("FILE res;\nSMATRIX ; 1;\n"), "Missing S matrix file name in {SMATRIX ; 1;\n}"},
      {out("FILE res;\nSMATRIX s; 0;\n"), "In{SMATRIX s; 0;\n} the frequency must be > 0"},
      {out("FILE res;\nSMATRIX s; 1+;\n"), "In{SMATRIX s; 1+;\n}{1+}abnormal expression"},
      {out("FILE res;\nSMATRIX s; 1; 5; 2;\n"), "In{SMATRIX s; 1; 5; 2;\n} Tmin must be less than Tmax"},
      {out("FILE res;\nSMATRIX s; 1; 5;\n"), "Missing separator ';' in {SMATRIX s; 1; 5;\n}"},
      {out("FILE res;\nSMATRIX s; 1;\n"),
       "SMATRIX: with one frequency the window is required - SMATRIX name; 1; Tmin; Tmax; with Tmin in the steady state"},
      {out("FILE res;\nSMATRIX s; 1;\n", signalPort), ""},
      {out("FILE res;\nSMATRIX s; 1.0000001; 0; 1;\n"),
       "SMATRIX: the frequency 1 GHz differs from FREQ 1 GHz of step 1. With one frequency the S-matrix is calculated at "
       "FREQ - set the frequency in SMATRIX equal to FREQ (SMATRIX name; 1; Tmin; Tmax;)"},
      {out("FILE res;\nSMATRIX s; 1.0000000001; 0; 1;\n"), ""},
      {out("FILE res;\nFIELD_DISTRIBUTION ; 1; 0; 1;\n"), "Missing fiels distribution file name in {FIELD_DISTRIBUTION ; 1; 0; 1;\n}"},
      {out("FILE res;\nFIELD_DISTRIBUTION_M f; -1; 0; 1;\n"), "In{FIELD_DISTRIBUTION_M f; -1; 0; 1;\n} the frequency must be > 0"},
      {out("FILE res;\nFIELD_DISTRIBUTION f; 1; 2; 1;\n"), "In{FIELD_DISTRIBUTION f; 1; 2; 1;\n} Tmin must be less than Tmax"},
      {out("FILE res;\nPLOT;\n"),
       "Unknown keyword {PLOT;\n}, use {FILE } {TOPOLOGY} {FIELDS} {SMATRIX} {FIELD_DISTRIBUTION }"},
  });
}

TEST(TaskReader, OutputNamesWindowsAndSwitches) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  std::string parm = "TIME_UNIT ns;\n" + std::string(kParm);
  // FILE out/res comes after SMATRIX s, so the .s name follows FILE; TOPOLOGY and FIELDS switch
  // their outputs on.
  ASSERT_EQ(ReadStep(reader, dir,
                     Sections(parm, kBlock, kLink,
                              "SMATRIX s; 1; 100; 110;\nFILE out/res;\nTOPOLOGY yes\nFIELDS\n"
                              "FIELD_DISTRIBUTION f; 1; 100; 110.5;\n")),
            "");
  CQorKVH_IndanOutput* o = reader.GetOutput();
  EXPECT_EQ(std::string(o->csFileT), dir.Dir() + "/out/res.t");
  EXPECT_EQ(std::string(o->csFileIy), dir.Dir() + "/out/res.iy");
  EXPECT_EQ(std::string(o->csFileS), dir.Dir() + "/out/res.s");  // FILE after SMATRIX sets the ".s" name
  EXPECT_EQ(o->bTopology, 1);
  EXPECT_EQ(o->bFieldOutput, 1);
  EXPECT_EQ(o->bSmatrix, 1);
  EXPECT_DOUBLE_EQ(o->dSFreq, 1e9);
  EXPECT_DOUBLE_EQ(o->dSTmin, 1e-7);
  EXPECT_DOUBLE_EQ(o->dSTmax, 1.1e-7);
  // The FIELD_DISTRIBUTION window end of 110.5 ns is kept as 111 ns, and 110.00005 ns in the next
  // read as 110 ns.
  EXPECT_NEAR(o->GetFieldIntegrated()->GetTmax(), 111e-9, 1e-20);
  EXPECT_EQ(std::string(o->GetFieldIntegrated()->GetcsAmpFile()), dir.Dir() + "/f.AMP");

  // In this order SMATRIX comes after FILE, so its own name s gives s.s.
  ASSERT_EQ(ReadStep(reader, dir,
                     Sections(parm, kBlock, kLink, "FILE ./res;\nSMATRIX s; 1; 100; 110;\nFIELD_DISTRIBUTION_M f; 1; 100; 110.00005;\n")),
            "");
  EXPECT_EQ(std::string(o->csFileT), dir.Dir() + "/./res.t");
  EXPECT_EQ(std::string(o->csFileS), dir.Dir() + "/s.s");
  EXPECT_EQ(o->bFieldOutput, 0);  // FIELDS must be written in every step
  EXPECT_NEAR(o->GetFieldIntegrated()->GetTmax(), 110e-9, 1e-20);
  // The _M form of FIELD_DISTRIBUTION integrates in memory.
  EXPECT_EQ(o->GetFieldIntegrated()->bIsItegratedInMemory(), 1);

  // The user's switches survive the next step; the panes see them.
  static std::vector<std::string> seen;
  seen.clear();
  QorTaskStatusSink sink;
  sink.statistics = [](const char* t) { seen.push_back(t); };
  sink.outputFlags = [](int a, int b, int c) { seen.push_back(std::to_string(a) + std::to_string(b) + std::to_string(c)); };
  QorSetTaskStatusSink(sink);
  // Each call flips a switch the user set; the flips must survive reading the next step, and the
  // sink gets the flags as three digits and the sound state as text.
  reader.OnOffSinchronizationFieldOutput();
  reader.OnOffSoundEffects();
  ASSERT_EQ(ReadStep(reader, dir, Sections(parm, kBlock, kLink, kOutput)), "");
  EXPECT_EQ(o->bSinchronization, 1);
  EXPECT_EQ(o->bSound, 0u);
  QorSetTaskStatusSink(QorTaskStatusSink());
  EXPECT_EQ(seen, (std::vector<std::string>{"001", "Sound off"}));
}

// Every name a task writes under stays in the task folder or below it; a refused name names
// its line and the rule.
TEST(TaskReader, OutputNamesLeavingTheTaskFolderAreRefused) {
  // Parent steps, absolute paths and drive names are refused in every output name, and the message
  // shows the name with blanks removed, so "sub/ . . /x" is quoted as sub/../x.
  auto out = [](const std::string& o) { return Sections(kParm, kBlock, kLink, o); };
  auto refused = [](const std::string& name, const std::string& line) {
    return "output file {" + name + "} in {" + line +
           "} must be in the task folder or in its subfolder ('..', absolute and drive names are not allowed)";
  };
  ExpectMessages({
      {out("FILE ../x;\n"), refused("../x", "FILE ../x;\n")},
      {out("FILE /tmp/x;\n"), refused("/tmp/x", "FILE /tmp/x;\n")},
      {out("FILE D:\\r\\x;\n"), refused("D:\\r\\x", "FILE D:\\r\\x;\n")},
      {out("FILE sub/ . . /x;\n"), refused("sub/../x", "FILE sub/ . . /x;\n")},
      {out("FILE ..\\x;\n"), refused("..\\x", "FILE ..\\x;\n")},
      {out("FILE res;\nSMATRIX ../x.s; 1; 0; 1;\n"), refused("../x.s", "SMATRIX ../x.s; 1; 0; 1;\n")},
      {out("FILE res;\nSMATRIX /tmp/x; 1; 0; 1;\n"), refused("/tmp/x", "SMATRIX /tmp/x; 1; 0; 1;\n")},
      {out("FILE res;\nFIELD_DISTRIBUTION ../fd; 1; 0; 1;\n"), refused("../fd", "FIELD_DISTRIBUTION ../fd; 1; 0; 1;\n")},
      {out("FILE res;\nFIELD_DISTRIBUTION_M /tmp/fd; 1; 0; 1;\n"),
       refused("/tmp/fd", "FIELD_DISTRIBUTION_M /tmp/fd; 1; 0; 1;\n")},
      // Subfolders stay allowed.
      {out("FILE sub/res;\nSMATRIX sub/deeper/s; 1; 0; 1;\nFIELD_DISTRIBUTION ./fd/f; 1; 0; 1;\n"), ""},
      // A permittivity grid a block writes is refused with the blocks, before any output.
      {Sections(kParm, "BLOCK 1;\nRECT_STAT [../e]2; 0; 5; 0; 5;\nEND_B\n", kLink, kOutput),
       "eps file {../e.eps} for block 1 must be in the task folder or in its subfolder ('..', absolute and drive names "
       "are not allowed)"},
      {Sections(kParm, "BLOCK 1;\nRECT_STAT [sub/e]2; 0; 5; 0; 5;\nEND_B\n", kLink, kOutput), ""},
  });
}

TEST(TaskReader, StepsAndSectionStructure) {
  // step is one step without #EOF; the cases drop or repeat markers to reach each structural
  // message.
  const std::string step = TaskStep(kParm, kBlock, kLink, kOutput);
  ExpectMessages({
      {step, "Missing #EOF"},
      {"#STEP\n" + step + "#EOF\n", "Missing #END_STEP"},
      {step + "#END_STEP\n#EOF\n", "Missing #STEP"},
      {"#STEP\n#EOF\n", "Missing #END_STEP"},
      {"#STEP\n#PARM\n" + std::string(kParm) + "#END_STEP\n#EOF\n", "Missing  #END_PARM"},
      {"#STEP\n#PARM\n" + std::string(kParm) + "#END_PARM\n#END_STEP\n#EOF\n", "Missing section #TOPOLOGY in 1 step"},
      {"#STEP\n#END_STEP\n#EOF\n", "Missing section #PARM in 1 step"},
  });
  // Sections in any order; text outside steps and behind "#EOF" ignored; '#STEP 2' and '#STEPS' open steps.
  std::string reversed = "QUZ signature\n#STEPS 1\n#OUTPUT\nFILE res;\n#END_OUTPUT\n#LINK_LIST\nT 1; 0; 0;\n#END_LINK\n#TOPOLOGY\n" +
                         std::string(kBlock) + "#END_TOPOLOGY\n#PARM\n" + kParm + "#END_PARM\n#END_STEP\n";
  // step.substr(6) drops the leading "#STEP\n", six characters, so this second step opens with
  // "#STEP 2".
  std::string two = reversed + "#STEP 2\n" + step.substr(6);
  // The "#STEP" after #EOF is ignored, so the count stays 2.
  EXPECT_EQ(ReadStep(two + "#EOF\n#STEP\n", 1), "");
  EXPECT_EQ(ReadStep(two + "#EOF\n", 2), "");
  // An empty second step reports the missing #PARM with the reminder that steps do not inherit it.
  EXPECT_EQ(ReadStep(reversed + "#STEP\n#END_STEP\n#EOF\n", 2),
            "Missing section #PARM in 2 step. Every step is an independent task: write X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, "
            "TIME, FREQ in the section #PARM of every step");

  TaskFolder dir;
  CQorKVH_Indan reader;
  std::string path = dir.Write("t.quz", two + "#EOF\n");
  EXPECT_EQ(reader.GetNStepMax(path.c_str()), 2);
  // Without an argument the count of the file read last is returned.
  EXPECT_EQ(reader.GetNStepMax(), 2);
  reader.FindStep(3);
  EXPECT_STREQ(reader.GetErrorMessage(), "very big step number 3");
}

TEST(TaskReader, LineRulesAndLineEnds) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  // Leading blanks, comment lines and empty lines are dropped; runs of blanks shrink as the
  // expectations show, and a comment leaves one blank before the line feed.
  std::string path = dir.Write("t.quz", "  X_MIN\t\t0;  ! comment\nA\t b\t \tc\n! note\n\n#EOF tail\n");
  reader.SetQuzFileName(path.c_str());
  CString line;
  ASSERT_EQ(reader.GetLine(line), 0);
  EXPECT_STREQ(line, "X_MIN 0; \n");
  ASSERT_EQ(reader.GetLine(line), 0);
  EXPECT_STREQ(line, "A b\tc\n");
  EXPECT_EQ(reader.GetLine(line), -1);  // "#EOF" is handed out with -1
  EXPECT_STREQ(line, "#EOF tail\n");
  EXPECT_EQ(reader.IsError(), 0);

  std::string ok(19998, 'x'), tooLong(19999, 'y');
  // A 19,999-character line is too long, but the same text after '!' is not; this text has no
  // #STEP, so it reads as zero steps.
  EXPECT_EQ(ReadStep("! " + tooLong + "\n" + ok + "\n#EOF\n", 1), "step above count");
  // The message quotes the first 60 characters of the line followed by "...".
  EXPECT_EQ(ReadStep(tooLong + "\n#EOF\n"), "A line of the task is longer than 19998 characters: {" +
                                               std::string(60, 'y') + "...}");

  // CR LF and LF tasks read alike, includes and macros too.
  std::string task = Sections(kParm, kBlock, kLink, "#include out.h\nOUT res;\n");
  std::string crlf;
  // Every LF becomes CR LF, in the task and in the included macro file, and the result must read
  // as the LF task does, giving res.t.
  for (char c : task) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir.Write("out.h", "#define OUT name; @FILE name;\r\n");
  CQorKVH_Indan r2;
  EXPECT_EQ(ReadStep(r2, dir, crlf), "");
  EXPECT_EQ(std::string(r2.GetOutput()->csFileT), dir.Dir() + "/res.t");
}

TEST(TaskReader, SmatrixFrequencyLimit) {
  auto sweep = [](int n, bool sameTwice) {
    std::string task;
    for (int i = 0; i < n; ++i) {
      // Step i writes frequency i+1 GHz to the same S-matrix file.
      std::string f = std::to_string(1 + i);
      task += TaskStep(kParm, kBlock, kLink, "FILE res;\nSMATRIX res; " + f + "; 0; 1;\n");
    }
    // res.s names the same file as res, and 1e0 equals the first step's 1, so this step adds no
    // new frequency.
    if (sameTwice) task += TaskStep(kParm, kBlock, kLink, "FILE res;\nSMATRIX res.s; 1e0; 0; 1;\n");
    return task + "#EOF\n";
  };
  TaskFolder dir;
  CQorKVH_Indan reader;
  // 99 distinct frequencies plus a repeat pass, giving 100 steps; 100 distinct ones fail while
  // counting, which then returns 0.
  EXPECT_EQ(reader.GetNStepMax(dir.Write("a.quz", sweep(99, true)).c_str()), 100);
  EXPECT_EQ(reader.GetNStepMax(dir.Write("b.quz", sweep(100, false)).c_str()), 0);
  EXPECT_STREQ(reader.GetErrorMessage(),
               "SMATRIX res.s: 100 different frequencies in the task, at most 99 fit in one S-matrix file - split the sweep "
               "into several SMATRIX files");
}

TEST(TaskReader, TemporaryFileAndNames) {
  TaskFolder dir;
  std::vector<std::string> trace;
  static std::vector<std::string>* traces;
  traces = &trace;
  QorTaskStatusSink sink;
  sink.trace = [](const char* t) { traces->push_back(t); };
  QorSetTaskStatusSink(sink);
  std::string path = dir.Write("t.quz", Sections(kParm, kBlock, kLink, kOutput));
  // The preprocessed copy's name is the task path with ~$Prepr$~ and the process id added.
  std::string prepr = path + "~$Prepr$~" + std::to_string(getpid());
  {
    CQorKVH_Indan reader;
    EXPECT_EQ(reader.GetNStepMax(path.c_str()), 1);
    EXPECT_EQ(std::string(reader.GetPreprFileName()), prepr);
    // The copy has no name in the folder: nothing of it can meet a user's file or outlive the run.
    EXPECT_FALSE(TaskFolder::Exists(prepr));
    EXPECT_EQ(reader.GetNStepMax(), 1);
    EXPECT_EQ(std::string(reader.GetCurrentPath()), dir.Dir());
    // DeleteData drops the copy and a new count makes it again; the trace must show both the load
    // and the unload.
    reader.DeleteData();
    EXPECT_FALSE(TaskFolder::Exists(prepr));
    EXPECT_EQ(reader.GetNStepMax(path.c_str()), 1);
  }
  EXPECT_FALSE(TaskFolder::Exists(prepr)) << "the destructor deletes the temporary file";
  QorSetTaskStatusSink(QorTaskStatusSink());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "Load prepr."), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "UnLoad prepr."), trace.end());

  CQorKVH_Indan reader;
  std::string missing = dir.Path("none.quz");
  EXPECT_EQ(reader.GetNStepMax(missing.c_str()), 0);
  // A missing task stops the count at 0 and names the path.
  EXPECT_EQ(std::string(reader.GetErrorMessage()), "can't open file " + missing);

  // A folder so deep that the temporary name with the process id passes 259 characters.
  std::string deep = dir.Dir();
  // Nested folders of 11 characters each are really made until the path reaches 240 characters.
  while (deep.size() < 240) {
    deep += "/dddddddddd";
    mkdir(deep.c_str(), 0755);
  }
  // The task path is 257 characters: the folder and the t's make 252, plus a slash and .quz; with
  // ~$Prepr$~ and the process id the copy's name passes 259.
  std::string name = deep + "/" + std::string(252 - deep.size(), 't') + ".quz";
  TaskFolder::Write0(name, Sections(kParm, kBlock, kLink, kOutput));
  std::string tmp = name + "~$Prepr$~" + std::to_string(getpid());
  EXPECT_EQ(reader.GetNStepMax(name.c_str()), 0);
  EXPECT_EQ(std::string(reader.GetErrorMessage()),
            "the path to the task is too long: the temporary file " + tmp + " needs " + std::to_string(tmp.size()) +
                " characters, at most 259 are supported; move the task to a shorter folder");
}

// A run killed where the file system has no unnamed files leaves its preprocessed copy of the
// task, or that copy's temporary file where a file of the copy's name was there already, vouched
// for as the file module's own (its mark, or its record where there are no attributes either):
// the next run of the task removes what runs no longer running left, and nothing else, not even a
// user's file or link of the same name form.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(TaskReader, TheNextRunRemovesWhatAKilledRunLeft) {
  const char* env = getenv("QOR_TEST_FILE_FALLBACKS");
  // QOR_TEST_FILE_FALLBACKS=1 also switches off attributes, so the same test covers the record
  // used where there are none.
  const bool noAttributes = env && env[0] == '1';
  QorUseFileFallbacksForTest(true, noAttributes);
  TaskFolder dir;
  std::string path = dir.Write("t.quz", Sections(kParm, kBlock, kLink, kOutput));
  // Killed after reading the task; the second finds a user's file under its copy's name.
  auto killedRun = [&](bool nameTaken) {
    // The child reads the task and kills itself with SIGKILL right after, so none of its own
    // clean-up runs; with nameTaken it first writes a user's file under its own copy name.
    const pid_t child = fork();
    if (child == 0) {
      if (nameTaken) TaskFolder::Write0(path + "~$Prepr$~" + std::to_string(getpid()), "the user's");
      CQorKVH_Indan reader;
      if (reader.GetNStepMax(path.c_str()) == 1) raise(SIGKILL);
      _exit(1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // A death by signal shows the read returned one step, since any other result ends in _exit(1).
    EXPECT_TRUE(WIFSIGNALED(status));
    return std::to_string(child);
  };
  // The first leaves its copy, which the second run removes; the second leaves the copy's
  // temporary file, which the run after it removes.
  const std::string plain = killedRun(false);
  const std::string copy = "t.quz~$Prepr$~" + plain;
  ASSERT_TRUE(TaskFolder::Exists(dir.Path(copy)));
  const std::string taken = killedRun(true);
  // The second run removes the first run's copy; its own copy name was taken by the user's file,
  // so it leaves exactly one file named with that name and a dot as prefix.
  EXPECT_FALSE(TaskFolder::Exists(dir.Path(copy)));
  std::vector<std::string> gone;
  for (const std::string& name : FilesIn(dir.Dir()))
    if (name.rfind("t.quz~$Prepr$~" + taken + ".", 0) == 0) gone.push_back(name);
  ASSERT_EQ(gone.size(), 1u) << "the killed run leaves its file";
  char temp[64];
  // A name ending in the dead first run's id in hex and ".0~"; the test writes it under the copy
  // name itself, so it must stay.
  std::snprintf(temp, sizeof temp, ".%lx.0~", std::stoul(plain));
  // A live run's copy (init's id), another task's, names of the user's, and the user's file under
  // the killed run's own copy name.
  const std::vector<std::string> kept = {"t.quz~$Prepr$~1", "u.quz~$Prepr$~" + plain, "t.quz~$Prepr$~" + plain + ".txt",
                                         "t.quz~$Prepr$~2147483647", "t.quz~$Prepr$~99999", "t.quz~$Prepr$~" + taken,
                                         "t.quz~$Prepr$~" + plain + temp};
  for (const std::string& name : kept)
    if (!TaskFolder::Exists(dir.Path(name))) dir.Write(name, "#PARM\n");
  std::string deadLink = "t.quz~$Prepr$~" + plain + temp;
  // The link's name differs from temp only in the digit before the final '~'.
  deadLink.replace(deadLink.size() - 2, 1, "1");
  const std::string own = "t.quz~$Prepr$~" + std::to_string(getpid());
  // Links under this process's own copy name and under the dead-run form must survive as links,
  // neither followed nor removed.
  for (const std::string& link : {own, deadLink}) ASSERT_EQ(symlink("t.quz", dir.Path(link).c_str()), 0);
  CQorKVH_Indan reader;
  EXPECT_EQ(reader.GetNStepMax(path.c_str()), 1);
  // The next read removes the killed runs' leftovers and keeps every user's name.
  for (const std::string& name : gone) EXPECT_FALSE(TaskFolder::Exists(dir.Path(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(TaskFolder::Exists(dir.Path(name))) << name;
  reader.DeleteData();
  struct stat st;
  for (const std::string& link : {own, deadLink})
    EXPECT_TRUE(lstat(dir.Path(link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
  // Nothing of the killed runs is left, records included.
  std::vector<std::string> left = FilesIn(dir.Dir()), expected = kept;
  // After DeleteData the folder holds only the task, the kept names and the two links.
  expected.insert(expected.end(), {"t.quz", own, deadLink});
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  // Both fallback flags end at the value the variable chose.
  QorUseFileFallbacksForTest(noAttributes, noAttributes);
}

TEST(TaskReader, SmatrixAfterTheRun) {
  TaskFolder dir;
  CQorKVH_Indan reader;
  // Three ports: block 1 with two extra values, block 2 on the right at x0 100, block 3 on the top
  // at y0 50.
  std::string ports = "BLOCK 1;\nINPUT_X METAL; 0; 10; 0; 1; 1; 0;\nEND_B\nBLOCK 2;\nINPUT_X METAL; 0; 10; 0; 1;\nEND_B\n"
                      "BLOCK 3;\nINPUT_Y METAL; 0; 10; 0; 1;\nEND_B\n";
  std::string links = "T 1; 0; 0;\nT 2; 100; 0;\nT 3; 0; 50;\n";
  ASSERT_EQ(ReadStep(reader, dir, Sections(kParm, ports, links, "FILE res;\nSMATRIX s; 1; 0; 1e-9;\n")), "");
  CQorKVH_IndanOutput* o = reader.GetOutput();
  // A failed step still files a column of zeros per port at its frequency.
  EXPECT_EQ(o->PutSmatrixZero(reader.GetTopology()->GetBlockList()), 1);
  std::string s = TaskFolder::Read(dir.Path("s.s"));
  EXPECT_FALSE(s.empty());
  // Without a block list nothing is written and 0 is returned.
  EXPECT_EQ(o->PutSmatrixZero(nullptr), 0);
  // Without port signals the converter's message becomes the S error text; the holder stays clear.
  o->PutSmatrix();
  EXPECT_EQ(std::string(o->csSError).rfind("S-matrix: ", 0), 0u) << o->csSError;
  EXPECT_EQ(o->IsError(), 0);

  std::string signal = "BLOCK 1;\nINPUT_X METAL; 0; 10; 0; 1; [p.sig]; 0;\nEND_B\n";
  ASSERT_EQ(ReadStep(reader, dir, Sections(kParm, signal, kLink, "FILE res;\nSMATRIX w; 1;\n")), "");
  EXPECT_DOUBLE_EQ(o->dSTmax, 1e-9);  // the window becomes the step's TIME
  // With the signal port no zero column is filed and no w.s exists.
  EXPECT_EQ(o->PutSmatrixZero(reader.GetTopology()->GetBlockList()), 0);
  EXPECT_FALSE(TaskFolder::Exists(dir.Path("w.s")));

  // A wideband column: the step's runaway warning gets its largest power over the frequencies
  // and where it lies, not the first or the last (0.62 there; the step's 1 ns window takes a
  // little off the pulse's tail).
  writeTFile(std::string(o->csFileT), twoPathLayout());
  o->PutSmatrix();
  EXPECT_EQ(std::string(o->csSError), "");
  EXPECT_EQ(o->nSPowerColumn, 1);
  EXPECT_NEAR(o->dSPower, 0.68, 0.002);
  EXPECT_EQ(o->dSPowerFreq, 1e10);
}

TEST(TaskReader, TwoDocumentsReadAtTheSameTime) {
  // Two readers of one process, each on its own thread, read different tasks many times.
  auto task = [](int xmax) {
    std::string parm = "X_MIN 0;\nX_MAX " + std::to_string(xmax) + ";\nY_MIN 0;\nY_MAX 5;\nDELTA 1;\nTIME 0; 1e-9;\nFREQ 1;\n";
    // The #define and the block before the step lie outside any step and are ignored as text,
    // while the macro still applies inside it; run inserts the call B 1; right after
    // "#TOPOLOGY\n", ten characters in.
    return "#define B n; @BLOCK n;\nB 1;\nRECT_STAT METAL; 0; 1; 0; 1;\nEND_B\n" + Sections(parm, "", kLink, kOutput);
  };
  // The folders are made here: one a thread could not make would end the program.
  TaskFolder dirA, dirB;
  auto run = [&](TaskFolder& dir, int xmax, int* nxOut, std::string* error) {
    CQorKVH_Indan reader;
    std::string t = task(xmax);
    t.insert(t.find("#TOPOLOGY\n") + 10, "B 1;\nRECT_STAT METAL; 0; 1; 0; 1;\nEND_B\n");
    for (int i = 0; i < 20; ++i) {
      std::string e = ReadStep(reader, dir, t);
      int nx, ny;
      reader.GetnXnY(nx, ny);
      // The first failed read or wrong count stops the loop and reports its message and nx; nx is
      // X_MAX in millimetres plus 2, 12 for 10 and 32 for 30.
      if (!e.empty() || nx != xmax + 2) {
        *error = e;
        *nxOut = nx;
        return;
      }
    }
    *nxOut = xmax + 2;
  };
  int nx1 = 0, nx2 = 0;
  std::string e1, e2;
  std::thread a(run, std::ref(dirA), 10, &nx1, &e1), b(run, std::ref(dirB), 30, &nx2, &e2);
  a.join();
  b.join();
  EXPECT_EQ(e1, "");
  EXPECT_EQ(e2, "");
  EXPECT_EQ(nx1, 12);
  EXPECT_EQ(nx2, 32);
}

}  // namespace
