// The port-signal reader and the signal document: selectors, skipped lines, frequencies, the
// document made beside a ".t" file and expression curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "signal_doc.h"
#include "test_folders.h"
#include "user_file.h"

namespace {
struct Curve {
  int in1, mod1, in2, mod2;
  int count = 0;
  double freq = -1, docFreq = 1e10;
  double* x = nullptr;
  complex* s = nullptr;
  ~Curve() {
    delete[] x;
    delete[] s;
  }
};

void read(const std::string& path, Curve* c) {
  read_KV_output_signal(&c->in1, &c->mod1, &c->in2, &c->mod2, path.c_str(), &c->s, &c->x, &c->count, &c->freq,
                        &c->docFreq);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two port groups: port 1 incident 10+k, scattered 20+k; port 2 incident 30+k, scattered 40+k.
const char* const kTwoPorts =
    "#QOR_GraphicsOutputSignalFile FormVer2.0 2000 \r\n"
    "#QOR_GROTS_Freq 2e9\r\n"
    "!nT\tnBlock\tUp\tUo\r\n"
    " 0 0.0 1 10 20 2 30 40\r\n"
    " 1 1e-12\t1 11 21\t2 31 41\r\n"
    " x 2e-12 1 12 22 2 32 42\r\n"     // step is not a number: skipped
    " 3 3e-12 1 13 23 2 33\r\n"         // port 2 group incomplete
    "4 4e-12 1 14 24 2 34 44\r\n"       // no leading blank: not a data line
    " 5 5e-12 1 15 25 2 35 45\r\n"
    "#QOR_GROTS_Freq 3e9\r\n";

class SignalFiles : public ::testing::Test {
 protected:
  std::string write(const char* name, const std::string& text) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  qortest::TempDir dir;
};
}  // namespace

TEST_F(SignalFiles, SelectorsChooseGroupAndWaveAndAreNormalised) {
  const std::string path = write("two.t", kTwoPorts);
  struct Case {
    int in1, mod1, in2, mod2;
    int wantIn1, wantMod1, wantMod2;
    std::vector<double> values;
  } cases[] = {
      {1, 0, 1, 1, 1, 0, 1, {10, 11, 13, 15}},     // port 1 incident; line 3 still has port 1
      {1, 5, 7, -3, 1, 1, 0, {20, 21, 23, 25}},    // Mod1 5 reads scattered, saved as 1
      {0, -2, 1, 1, 1, 0, 1, {10, 11, 13, 15}},    // Input1 0 reads the first group
      {2, 1, 1, 1, 2, 1, 1, {40, 41, 45}},         // the incomplete group is skipped
  };
  for (const Case& k : cases) {
    Curve c{k.in1, k.mod1, k.in2, k.mod2};
    read(path, &c);
    EXPECT_EQ(c.in1, k.wantIn1);
    EXPECT_EQ(c.mod1, k.wantMod1);
    EXPECT_EQ(c.in2, 1);
    EXPECT_EQ(c.mod2, k.wantMod2);
    ASSERT_EQ(c.count, (int)k.values.size()) << k.in1 << " " << k.mod1;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(c.s[i].x, k.values[i]);
      EXPECT_EQ(c.s[i].y, 0.0);
    }
    EXPECT_DOUBLE_EQ(c.x[c.count - 1], 5e-12);
    // The later frequency line wins, for the curve and the document alike.
    EXPECT_EQ(c.freq, 3e9);
    EXPECT_EQ(c.docFreq, 3e9);
  }
  Curve beyond{3, 1, 1, 1};
  read(path, &beyond);
  EXPECT_EQ(beyond.count, 0);
  EXPECT_EQ(beyond.x, nullptr);
}

TEST_F(SignalFiles, FailedReadsKeepEarlierArraysAndFrequencies) {
  Curve c{1, 1, 1, 1};
  read(write("ok.t", " 0 0 1 0 7\n 1 1e-12 1 0 8\n"), &c);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.freq, 1e10);  // no frequency line
  EXPECT_EQ(c.docFreq, 1e10);
  double* kept = c.x;
  read(write("digits.t", "0 0 1 0 7\n1 1e-12 1 0 8\n"), &c);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.x, kept);
  c.freq = 5;
  read(dir.filePath("missing.t").toStdString(), &c);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.freq, 5);  // the file never opened
}

TEST_F(SignalFiles, LongFilesKeepEveryPointInOrder) {
  std::string text;
  for (int k = 0; k < 10000; ++k) text += " " + std::to_string(k) + " " + std::to_string(k) + "e-12 1 " +
                                         std::to_string(k) + " 0\n";
  Curve c{1, 0, 1, 1};
  read(write("long.t", text), &c);
  ASSERT_EQ(c.count, 10000);
  for (int k : {0, 4095, 4096, 8191, 8192, 9999}) {
    EXPECT_EQ(c.s[k].x, k);
    EXPECT_DOUBLE_EQ(c.x[k], k * 1e-12);
  }
}

TEST_F(SignalFiles, OpeningATFileMakesASignalDocumentBesideIt) {
  const std::string t = write("run.t", kTwoPorts);
  CQORMARVODoc doc;
  doc.SetPathName(t.c_str());
  doc.ReadDocFile();
  ASSERT_STREQ(doc.m_sError, "");
  EXPECT_EQ(doc.GetPathName(), dir.filePath("run.tos").toStdString());
  EXPECT_NE(slurp(doc.GetPathName()).find("\nrun.t run.t 1 1 1 1 1\n"), std::string::npos);
  ASSERT_EQ(doc.m_nGraph, 1);
  EXPECT_EQ(doc.m_pGraph[0].nPoint, 4);  // first group, scattered wave
  EXPECT_EQ(doc.m_pGraph[0].pS[0].x, 20);
  EXPECT_EQ(doc.m_dFreq, 3e9);

  // Opened again while run.tos exists: the new document is run.$os; a document opens as itself.
  CQORMARVODoc again;
  again.SetPathName(t.c_str());
  again.ReadDocFile();
  EXPECT_EQ(again.GetPathName(), dir.filePath("run.$os").toStdString());
  // A third opening makes run.$os anew (it is the viewer's own scratch document); run.tos, the
  // first one, is never overwritten.
  {
    std::ofstream(again.GetPathName(), std::ios::app) << "other.t edited 1 2 0 1 1\n";
    CQORMARVODoc third;
    third.SetPathName(t.c_str());
    third.ReadDocFile();
    EXPECT_EQ(third.GetPathName(), again.GetPathName());
    EXPECT_EQ(third.m_nGraph, 1);
  }
  const std::string before = slurp(doc.GetPathName());
  CQORMARVODoc itself;
  itself.SetPathName(doc.GetPathName().c_str());
  itself.ReadDocFile();
  EXPECT_EQ(itself.GetPathName(), doc.GetPathName());
  EXPECT_EQ(slurp(doc.GetPathName()), before);
}

TEST_F(SignalFiles, SavedSelectorsAreTheNormalisedOnes) {
  write("two.t", kTwoPorts);
  const std::string d = write("d.tos", "#DADIRUDU\n!Graphics parameters\n!Graphics data\ntwo.t s 1 0 9 7 -4\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadDocFile();
  ASSERT_EQ(doc.m_nGraph, 1);
  EXPECT_EQ(doc.m_pGraph[0].nPoint, 4);
  ASSERT_EQ(doc.WriteDocFile(), 0);
  EXPECT_NE(slurp(d).find("\ntwo.t s 1 1 1 1 0\n"), std::string::npos);
}

TEST_F(SignalFiles, ExpressionCurvesCombineRealPartsAtEachTime) {
  write("a.t", " 0 0 1 1 0\n 1 1e-9 1 4 0\n 2 2e-9 1 9 0\n");
  write("b.t", " 0 0 1 0.5 0\n 1 1e-9 1 1 0\n 2 2e-9 1 2 0\n");
  write("c.t", " 0 0 1 0.5 0\n 1 1e-9 1 1 0\n");
  const std::string d = write("e.tos",
                              "#DADIRUDU\n!Graphics data\n{[a.t]-[b.t]} diff 1 1 0 1 1\n"
                              "{[a.t]*0+f*1e9} time 1 1 0 1 1\n{[a.t]-[c.t]} bad 1 1 0 1 1\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadDocFile();
  ASSERT_EQ(doc.m_nGraph, 3);
  const QOR_GR_DOC1& diff = doc.m_pGraph[0];
  ASSERT_EQ(diff.nPoint, 3);
  EXPECT_DOUBLE_EQ(diff.pS[0].x, 0.5);
  EXPECT_DOUBLE_EQ(diff.pS[1].x, 3);
  EXPECT_DOUBLE_EQ(diff.pS[2].x, 7);
  EXPECT_DOUBLE_EQ(diff.pX[2], 2e-9);
  const QOR_GR_DOC1& time = doc.m_pGraph[1];
  ASSERT_EQ(time.nPoint, 3);
  EXPECT_NEAR(time.pS[2].x, 2.0, 1e-12);  // f is the time of the point in seconds
  EXPECT_EQ(doc.m_pGraph[2].nPoint, 0);
  EXPECT_STREQ(doc.m_pGraph[2].GraphicsName, "Error_expression_different_freq_array_{[a.t]-[c.t]}");
}

// Documents travel with the data they name: a data line that names a device or a pipe is not
// read (it would never end, or never open), and the curve says which file and why. The reading
// returning at all is the proof that nothing blocks or loops.
TEST_F(SignalFiles, DataFilesThatAreDevicesOrPipesAreRefusedWithTheirCause) {
  ASSERT_EQ(::mkfifo(dir.filePath("pipe.t").toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.filePath("zero.t").toLocal8Bit().constData()), 0);
  write("good.t", kTwoPorts);
  const std::string d = write("z.tos",
                              "#DADIRUDU\n!Graphics data\n/dev/zero z 1 1 1 1 1\npipe.t p 1 1 1 1 1\n"
                              "zero.t l 1 1 1 1 1\ngood.t g 1 1 1 1 1\n{[good.t]-[pipe.t]} e 1 1 1 1 1\n"
                              "good.t s 1 2147483647 1 1 1\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadDocFile();
  EXPECT_STREQ(doc.m_sError, "");
  ASSERT_EQ(doc.m_nGraph, 6);
  const char* const cause = ":_not a regular file but a device, a pipe or a folder";
  EXPECT_EQ(std::string(doc.m_pGraph[0].GraphicsName), std::string("Error_when_read_/dev/zero") + cause);
  EXPECT_EQ(std::string(doc.m_pGraph[1].GraphicsName), std::string("Error_when_read_pipe.t") + cause);
  EXPECT_EQ(std::string(doc.m_pGraph[2].GraphicsName), std::string("Error_when_read_zero.t") + cause);
  for (int k : {0, 1, 2, 4, 5}) EXPECT_EQ(doc.m_pGraph[k].nPoint, 0) << k;
  EXPECT_EQ(doc.m_pGraph[3].nPoint, 4);
  EXPECT_STREQ(doc.m_pGraph[4].GraphicsName, "Error_when_read_file_pipe.t");
  // A port selector no data line can hold is refused before the group's position is counted.
  EXPECT_STREQ(doc.m_pGraph[5].GraphicsName, "Error_when_read_good.t:_port selector 2147483647 is larger than 1666");

  // Opened itself, a pipe is refused with its cause and nothing is made beside it.
  CQORMARVODoc pipe;
  pipe.SetPathName(dir.filePath("pipe.t").toStdString().c_str());
  pipe.ReadDocFile();
  EXPECT_EQ(std::string(pipe.m_sError),
            "when open file " + dir.filePath("pipe.t").toStdString() + ": not a regular file but a device, a pipe or a folder");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("pipe.tos")));
}

namespace {

// Files whose size tells nothing: /proc reports 0 for any of them, and pagemap reads on for
// hundreds of gigabytes, as a file that grows while it is read does. The reader stops at its
// bound on the bytes it actually read and gives the cause, never the points read so far; a
// refused selector or file reads nothing at all.
TEST_F(SignalFiles, ReadsStopAtTheBoundOnTheBytesReadAndGiveNoPartialCurve) {
  const long long bound = 1 << 20;
  write("good.t", kTwoPorts);
  write("big.t", std::string(bound + 1, '!'));
  const std::string pipe = dir.filePath("pipe.t").toStdString(), zero = dir.filePath("zero.t").toStdString();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string pagemap = dir.filePath("pagemap.t").toStdString();
  ASSERT_EQ(::symlink("/proc/self/pagemap", pagemap.c_str()), 0);
  struct Case {
    std::string path;
    int input1;
    const char* error;
    long long mostRead;
  };
  const char* const notRegular = "not a regular file but a device, a pipe or a folder";
  const Case cases[] = {
      {pagemap, 1, "the file is larger than 1 MB", bound + 8},  // one word past it at most
      {"/proc/self/maps", 1, "", bound},  // a few lines of text and no data line: no curve, no error
      {dir.filePath("big.t").toStdString(), 1, "the file is larger than 1 MB", 0},
      {pipe, 1, notRegular, 0},
      {zero, 1, notRegular, 0},
      {dir.filePath("good.t").toStdString(), 2147483647, "port selector 2147483647 is larger than 1666", 0},
      {dir.filePath("good.t").toStdString(), 1666, "", (long long)std::strlen(kTwoPorts)},  // the largest one: no group there
  };
  for (const Case& c : cases) {
    Curve curve{c.input1, 1, 1, 1};
    std::string error;
    const long long before = QorUserFileBytesReadInAll();
    read_KV_output_signal(&curve.in1, &curve.mod1, &curve.in2, &curve.mod2, c.path.c_str(), &curve.s, &curve.x,
                          &curve.count, &curve.freq, &curve.docFreq, &error, bound);
    EXPECT_EQ(curve.count, 0) << c.path;
    EXPECT_EQ(curve.x, nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_LE(QorUserFileBytesReadInAll() - before, c.mostRead) << c.path;
  }
}

}  // namespace
