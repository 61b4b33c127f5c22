// Graph document file, its parameter block and profile copy, curve lines, file and expression
// curves, and the complex helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "qormarvodoc.h"
#include "test_folders.h"
#include "text_curve_reader.h"
#include "win_app.h"

// The test build supplies the document's curve reader itself: every argument but the path, the
// point arrays and the count is ignored, and ReadTextCurve reads "x re im" triples, giving 1 with
// the arrays replaced, or 0 with a count of 0 when no triple reads.
int CQORMARVODoc::ReadCurveData(int, int*, int*, int*, int*, const char* path, complex** ppS, double** ppX,
                                int* pnPoint, double*) {
  return ReadTextCurve(path, ppS, ppX, pnPoint);
}

namespace {
// The expected phases below are written as multiples of this value.
const double kPi = 3.14159265358979323846;

// Whole file as one string, so that written documents can be compared byte for byte.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file; tests use it to plant documents and data files, or to change one
// under a document already read.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Each test gets a fresh temporary folder holding copies of the three data files. The shared
// expectations rest on their contents: a.dat has 4 points with x[2] = 3, S[1].y = 2, x[3] = 4 and
// moduli 1, 2, 3, 4; b.dat's modulus is 0.5; c.dat has an x array that differs from a.dat's.
class GraphDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test, so no test runs against paths in a folder that was never
    // made.
    ASSERT_TRUE(dir.isValid());
    qorprofile::resetCache();
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
      QFile::copy(QString(QOR_TEST_DATA_DIR "/") + name, dir.filePath(name));
  }
  // Absolute path of a file in the test's folder, as the document methods take it.
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  // A document with the given curve lines, read.
  void readDoc(CQORMARVODoc& doc, const std::string& curves) {
    // The document is always g.dop in the test's folder, so a second readDoc replaces the first
    // document's text.
    writeFile(path("g.dop"), "#DADIRUDU\n" + curves);
    doc.SetPathName(path("g.dop").c_str());
    doc.ReadDocFile();
  }
  qortest::TempDir dir;
};

// The parameter block a fresh document writes, one "#key value" line per parameter. The defaults
// that later tests rely on are Xmin 1, Xmax 10, a font weight of 400 and a quality of 2.
const char* const kDefaultBlock =
    "#PointDrawFlag 0; 1;\n#nXType 0\n#nYType 0\n#Xmin 1\n#Xmax 10\n#Ymin 1\n#Ymax 1.2\n#nAFlagX 1\n#nAFlagY 1\n"
    "#EditorFileName winword.exe\n#sDrawTextFont Times New Roman;0;0;0;0;400;0;0;0;2;\n#sDrawTextColor 0;\n"
    "#sDrawBckgrdColor 16777215;\n#sDrawAxiesColor 0;\n#sDrawGridColor 0;\n"
    "#sDrawPointColor 255; 16711680; 0; 50; 65280; 0; 50; 16776960; 0; 50; 16711935; 0; 50; 65535; 0; 50; "
    "8388608; 0; 50; 32768; 0; 50; 8421376; 0; 50; 5248; 0; 50; 8388736; 0; 50; 32896; 0; 50; 8421504; 0; 50; "
    "12582912; 0; 50; 49152; 0; 50; 12632064; 0; 50; 49344; 0; 50;\n";
}  // namespace

TEST_F(GraphDoc, DefaultDocumentIsWrittenExactlyAndReadsBackUnchanged) {
  CQORMARVODoc doc;
  doc.SetPathName(path("g.dop").c_str());
  // WriteDocFile returns 0 when written and 1 when not, with the reason left in m_sError.
  ASSERT_EQ(doc.WriteDocFile(), 0);
  const std::string expected = std::string("#DADIRUDU\n!Graphics parameters\n") + kDefaultBlock +
                               "!Graphics data\n!file name : " + path("g.dop") +
                               "\n!Data file for draw graphics\n!TFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2\n";
  EXPECT_EQ(readFile(path("g.dop")), expected);

  // The profile holds the same block with byte 1 for every newline.
  std::string profile = kDefaultBlock;
  // In the profile, byte 1 stands in for each newline, so the whole block is held as a single
  // value under the #DADIRUDU section and key.
  for (char& c : profile)
    if (c == '\n') c = '\x01';
  EXPECT_EQ(std::string(AfxGetApp()->GetProfileStringA("#DADIRUDU", "#DADIRUDU", "")), profile);

  CQORMARVODoc back;
  back.SetPathName(path("g.dop").c_str());
  back.ReadGraphParameters();
  // With the source file gone, the next write can only come from the values the second document
  // holds in memory.
  std::remove(path("g.dop").c_str());
  back.SetPathName(path("h.dop").c_str());
  ASSERT_EQ(back.WriteDocFile(), 0);
  // The editor read from a file keeps the blank after its key; everything else is as written.
  std::string block = kDefaultBlock;
  // "#EditorFileName " is 16 characters; the read-back value keeps its leading blank, and the
  // write adds another, giving two.
  block.replace(block.find("#EditorFileName "), 16, "#EditorFileName  ");
  // The block must start right after the header and the "!Graphics parameters" line, that is, at
  // the offset equal to their combined length.
  EXPECT_EQ(readFile(path("h.dop")).find(block), std::string("#DADIRUDU\n!Graphics parameters\n").size());
  back.ReadDocFile();
  // A document with no curve lines reads as an error with this exact text.
  EXPECT_STREQ(back.m_sError, "number of graphic = 0");
}

// Exact equality, not DOUBLE_EQ: each value must come back bit for bit, from the file and from the
// profile alike.
TEST_F(GraphDoc, ChangedParametersSurviveFileAndProfileExactly) {
  CQORMARVODoc doc;
  doc.SetPathName(path("g.dop").c_str());
  doc.m_Xmin = 1.23456789;
  // A range panned twice by a tenth: its ticks meet zero only when the sums read back bit for bit.
  doc.m_Xmax = -1.0 + 0.2 + 0.2 + 2.0;
  // This sum and the Xmax one are not exactly representable, so a write that rounds them fails
  // here.
  doc.m_Ymin = -1.0 / 3 + 0.1 + 0.1;
  doc.m_Ymax = -2.5e-7;
  doc.m_nXType = 1;
  doc.m_nPointDrawFlag = 1;
  doc.m_nPointReduceFlag = 0;
  doc.m_sDrawPointColor = 0x123456;
  // Default curves 3 and 15 carry the changed colour, type and width, and the check below shows
  // those fields survive.
  doc.m_GrDefault[3].nColor = 77;
  doc.m_GrDefault[3].nType = 2;
  doc.m_GrDefault[15].nWidth = 90;
  doc.m_EditorFileName = "C:\\Program Files\\ed.exe";
  std::strcpy(doc.m_sDrawTextFont.lfFaceName, "Arial");
  doc.m_sDrawTextFont.lfItalic = 1;
  ASSERT_EQ(doc.WriteDocFile(), 0);

  auto check = [](const CQORMARVODoc& d) {
    EXPECT_EQ(d.m_Xmin, 1.23456789);
    EXPECT_EQ(d.m_Xmax, -1.0 + 0.2 + 0.2 + 2.0);
    EXPECT_EQ(d.m_Ymin, -1.0 / 3 + 0.1 + 0.1);
    EXPECT_EQ(d.m_Ymax, -2.5e-7);
    EXPECT_EQ(d.m_nXType, 1);
    EXPECT_EQ(d.m_nPointDrawFlag, 1);
    EXPECT_EQ(d.m_nPointReduceFlag, 0);
    EXPECT_EQ(d.m_sDrawPointColor, 0x123456);
    EXPECT_EQ(d.m_GrDefault[3].nColor, 77);
    EXPECT_EQ(d.m_GrDefault[3].nType, 2);
    EXPECT_EQ(d.m_GrDefault[15].nWidth, 90);
    // The point colour also comes back in a default curve's point colour, as shown here for curve
    // 7.
    EXPECT_EQ(d.m_GrDefault[7].nPointColor, 0x123456);
    // The editor keeps the blank after the key.
    EXPECT_STREQ(d.m_EditorFileName, " C:\\Program Files\\ed.exe");
    EXPECT_STREQ(d.m_sDrawTextFont.lfFaceName, "Arial");
    EXPECT_EQ(d.m_sDrawTextFont.lfItalic, 1);
  };
  CQORMARVODoc fromFile;
  fromFile.SetPathName(path("g.dop").c_str());
  fromFile.ReadGraphParameters();
  check(fromFile);
  CQORMARVODoc fromProfile;
  // Reads from the profile that WriteDocFile above filled; no path is set on this document.
  fromProfile.ReadGraphParametersDefault();
  check(fromProfile);
}

// Each case is a raw line and its form after del_bl2. Text from a "!" at the start or after a
// blank is a comment and dropped; a "!" inside a word or a bracket is kept. Runs of blanks and
// tabs outside brackets become one blank, blanks inside brackets are kept, edges are trimmed, and
// a final "\n" goes while a "\r" stays.
TEST(GraphDocLines, Normalisation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"   ! comment\n", ""},
      {"!x", ""},
      {"a.dat name 1 1 1 1 1 ! note\n", "a.dat name 1 1 1 1 1"},
      {"a!b 1", "a!b 1"},
      {"{[x  y]}", "{[x  y]}"},
      {"a    b", "a b"},
      {"\t a\tb \n", "a b"},
      {"[a !b]  c", "[a !b] c"},
      {"a b\r\n", "a b\r"},
  };
  for (const Case& c : cases) {
    std::string line(c.in);
    // del_bl2 works in place, so each line is given as a NUL-padded buffer of 10000 bytes.
    line.resize(10000, '\0');
    CQORMARVODoc::del_bl2(&line[0]);
    EXPECT_STREQ(line.c_str(), c.out) << c.in;
  }
}

// In " 12 0.5 1 2.0 3.0 2 4.0 5.0", two leading numbers come first, then groups of an index and
// two values. skip_ntdt_itd(line, 2) returns the offset where group 2, " 2 4.0", begins; groups 0
// and 1 both begin after the leading pair. gets_sss(line, g, k) reads value k of group g, so (2,
// 1) gives 5.0, and k = 2 lies past the group and gives 0.
TEST(GraphDocLines, SignalDataLineGroups) {
  const char* line = " 12 0.5 1 2.0 3.0 2 4.0 5.0";
  EXPECT_EQ(CQORMARVODoc::skip_ntdt_itd(line, 2), (int)std::string(line).find(" 2 4.0"));
  EXPECT_EQ(CQORMARVODoc::skip_ntdt_itd(line, 0), CQORMARVODoc::skip_ntdt_itd(line, 1));
  EXPECT_DOUBLE_EQ(CQORMARVODoc::gets_sss(line, 2, 1), 5.0);
  EXPECT_DOUBLE_EQ(CQORMARVODoc::gets_sss(line, 1, 0), 2.0);
  EXPECT_DOUBLE_EQ(CQORMARVODoc::gets_sss(line, 1, 2), 0.0);
  // gets_f1 reads the second number of the line.
  EXPECT_DOUBLE_EQ(CQORMARVODoc::gets_f1(line), 0.5);
  EXPECT_EQ(CQORMARVODoc::skip_ntdt_itd("", 3), 0);
  EXPECT_EQ(CQORMARVODoc::skip_ntdt_itd("1 2 3", 3), 4);  // ran out inside "3"
}

// Each line is applied to one document in turn, so every check sees the values the earlier lines
// left.
TEST(GraphDocParameters, SingleLines) {
  auto apply = [](CQORMARVODoc& d, const char* text) {
    std::string line(text);
    line.resize(10000, '\0');
    d.SetOneReadGraphParameters(&line[0]);
  };
  CQORMARVODoc d;
  // The value starts right after the key, blank or not, so "#Xmin2 3" sets 2 and the rest is
  // ignored.
  apply(d, "#Xmin2 3");
  EXPECT_DOUBLE_EQ(d.m_Xmin, 2.0);
  // A value that does not parse leaves the default of 10.
  apply(d, "#Xmax abc");
  EXPECT_DOUBLE_EQ(d.m_Xmax, 10.0);
  // A key that does not start the line is not applied.
  apply(d, "a.dat #Xmin 5");
  EXPECT_DOUBLE_EQ(d.m_Xmin, 2.0);
  // Without a blank after the key the font line changes nothing; with one, an empty face name is
  // taken and the height applied.
  apply(d, "#sDrawTextFont;12;");
  EXPECT_STREQ(d.m_sDrawTextFont.lfFaceName, "Times New Roman");
  EXPECT_EQ(d.m_sDrawTextFont.lfHeight, 0);
  apply(d, "#sDrawTextFont ;12;");
  EXPECT_STREQ(d.m_sDrawTextFont.lfFaceName, "");
  EXPECT_EQ(d.m_sDrawTextFont.lfHeight, 12);
  // Fields missing after the height keep their previous values, here the default weight 400 and
  // quality 2.
  apply(d, "#sDrawTextFont Arial;-12;");
  EXPECT_STREQ(d.m_sDrawTextFont.lfFaceName, "Arial");
  EXPECT_EQ(d.m_sDrawTextFont.lfHeight, -12);
  EXPECT_EQ(d.m_sDrawTextFont.lfWeight, 400);
  EXPECT_EQ(d.m_sDrawTextFont.lfQuality, 2);
  // The face name is cut to 31 characters, the 26 capitals and "abcde".
  apply(d, "#sDrawTextFont ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij;1;");
  EXPECT_STREQ(d.m_sDrawTextFont.lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  apply(d, "#sDrawPointColor 255;");
  EXPECT_EQ(d.m_sDrawPointColor, 255);
  EXPECT_EQ(d.m_GrDefault[0].nColor, 0xff0000);
  // Extra numbers after the point colour leave default curve 0's colour unchanged, while default
  // curve 9 takes the new point colour.
  apply(d, "#sDrawPointColor 99; 1; 2;");
  EXPECT_EQ(d.m_sDrawPointColor, 99);
  EXPECT_EQ(d.m_GrDefault[0].nColor, 0xff0000);
  EXPECT_EQ(d.m_GrDefault[9].nPointColor, 99);
  // A single number sets the draw flag and leaves the reduce flag at the 1 of the default block.
  apply(d, "#PointDrawFlag 1;");
  EXPECT_EQ(d.m_nPointDrawFlag, 1);
  EXPECT_EQ(d.m_nPointReduceFlag, 1);
  // An editor path with a blank and "!" loses the rest as a comment.
  apply(d, "#EditorFileName ed.exe !x");
  EXPECT_STREQ(d.m_EditorFileName, " ed.exe");
}

// A profile value is applied only up to its last byte 1: "#Xmin 7" alone applies nothing, and in
// "#Xmin 7\x01#Xmax 8" only Xmin is set, so Xmax keeps its default of 10.
TEST_F(GraphDoc, ProfileValueWithoutByteOneAppliesNothing) {
  AfxGetApp()->WriteProfileStringA("#DADIRUDU", "#DADIRUDU", "#Xmin 7");
  CQORMARVODoc d;
  d.ReadGraphParametersDefault();
  EXPECT_DOUBLE_EQ(d.m_Xmin, 1.0);
  AfxGetApp()->WriteProfileStringA("#DADIRUDU", "#DADIRUDU", "#Xmin 7\x01#Xmax 8");
  d.ReadGraphParametersDefault();
  EXPECT_DOUBLE_EQ(d.m_Xmin, 7.0);
  EXPECT_DOUBLE_EQ(d.m_Xmax, 10.0);
}

TEST_F(GraphDoc, CurveLineForms) {
  CQORMARVODoc d;
  // The five curve line forms: token only; token and name; token and four numbers; token, name and
  // four numbers; token, name, draw flag and four numbers. Missing numbers are 1, and a missing
  // name is the token. The "#Xmin 3" line among them is not counted as a curve.
  readDoc(d, "!Graphics data\n#Xmin 3\na.dat\na.dat b\na.dat 2 3 4 5\na.dat nm 2 3 4 5\na.dat nm 0 2 3 4 5\n");
  ASSERT_STREQ(d.m_sError, "");
  ASSERT_EQ(d.m_nGraph, 5);
  struct Want {
    const char* name;
    int draw, i1, m1, i2, m2;
  } want[] = {{"a.dat", 1, 1, 1, 1, 1}, {"a.dat", 1, 1, 1, 1, 1}, {"a.dat", 1, 2, 3, 4, 5},
              {"nm", 1, 2, 3, 4, 5},    {"nm", 0, 2, 3, 4, 5}};
  for (int k = 0; k < 5; ++k) {
    const QOR_GR_DOC1& g = d.m_pGraph[k];
    EXPECT_STREQ(g.TFileName, "a.dat");
    EXPECT_STREQ(g.GraphicsName, want[k].name) << k;
    EXPECT_EQ(g.DrawFlag, want[k].draw) << k;
    EXPECT_EQ(g.Input1, want[k].i1);
    EXPECT_EQ(g.Mod1, want[k].m1);
    EXPECT_EQ(g.Input2, want[k].i2);
    EXPECT_EQ(g.Mod2, want[k].m2);
    // Curve k takes its colour from default curve k.
    EXPECT_EQ(g.nColor, d.m_GrDefault[k].nColor);
    ASSERT_EQ(g.nPoint, 4);
    EXPECT_DOUBLE_EQ(g.pX[2], 3.0);
    EXPECT_DOUBLE_EQ(g.pS[1].y, 2.0);
  }
  // The stored path is the token joined to the document's folder.
  EXPECT_EQ(std::string(d.m_pGraph[0].sPathName), path("a.dat"));
}

TEST_F(GraphDoc, FileCurveErrorsAndAbsoluteTokens) {
  CQORMARVODoc d;
  const std::string absolute = path("b.dat");
  // Five lines: a missing file, an absolute path, a leading backslash, a path of the form
  // "//server/…", and a token of 9990 characters.
  readDoc(d, "missing.dat\n" + absolute + "\n\\a.dat\n//server/x.dat\n" + std::string(9990, 'x') + "\n");
  ASSERT_EQ(d.m_nGraph, 5);
  // A file that cannot be read still yields a curve, with 0 points and a name that reports the
  // error.
  EXPECT_STREQ(d.m_pGraph[0].GraphicsName, "Error_when_read_missing.dat");
  EXPECT_EQ(d.m_pGraph[0].nPoint, 0);
  EXPECT_EQ(d.m_pGraph[1].nPoint, 4);
  EXPECT_EQ(std::string(d.m_pGraph[1].sPathName), absolute);
  // A single leading backslash is joined to the folder.
  EXPECT_EQ(std::string(d.m_pGraph[2].sPathName), dir.path().toStdString() + "/\\a.dat");
  EXPECT_EQ(d.m_pGraph[2].nPoint, 4);
  // A token starting with two slashes is kept as it stands, not joined to the folder.
  EXPECT_STREQ(d.m_pGraph[3].sPathName, "//server/x.dat");
  EXPECT_STREQ(d.m_pGraph[4].GraphicsName, "Error_file_name_too_long");
  EXPECT_STREQ(d.m_sError, "");  // a failed curve never fails the document
}

TEST_F(GraphDoc, WrittenCurveLinesDropErrorNamesAndBlanks) {
  CQORMARVODoc d;
  // The first curve's file is missing, so its name becomes an error name once read.
  readDoc(d, "missing.dat x 1 1 1 1 1\na.dat name 0 2 3 4 5\n");
  ASSERT_EQ(d.m_nGraph, 2);
  std::strcpy(d.m_pGraph[1].GraphicsName, "my curve");
  ASSERT_EQ(d.WriteDocFile(), 0);
  const std::string text = readFile(path("g.dop"));
  // On writing, an error name is replaced by the token, and blanks are removed from a name, so "my
  // curve" becomes "mycurve".
  EXPECT_NE(text.find("\nmissing.dat missing.dat 1 1 1 1 1\na.dat mycurve 0 2 3 4 5\n"), std::string::npos) << text;
}

TEST_F(GraphDoc, DocumentErrors) {
  CQORMARVODoc d;
  // The folder "nofolder" does not exist, so the write fails with 1 and the read then finds no
  // file.
  d.SetPathName((path("nofolder") + "/g.dop").c_str());
  EXPECT_EQ(d.WriteDocFile(), 1);
  EXPECT_EQ(std::string(d.m_sError), "when open file for write " + path("nofolder") + "/g.dop");
  d.ReadDocFile();
  EXPECT_EQ(std::string(d.m_sError), "file not found " + path("nofolder") + "/g.dop");
  // ReadNGraph gives -1 when the document cannot be opened.
  EXPECT_EQ(d.ReadNGraph(), -1);

  // The header alone is not enough: a .TOS file is refused by its extension and no curves are
  // read.
  writeFile(path("s.TOS"), "#DADIRUDU\na.dat\n");
  d.SetPathName(path("s.TOS").c_str());
  d.ReadDocFile();
  EXPECT_EQ(std::string(d.m_sError),
            path("s.TOS") + " is a document of QORZEB (signals), not of QOR_WQ - open it in QORZEB");
  EXPECT_EQ(d.m_nGraph, 0);

  // A document far larger than any of its curves' lines can make (sparse: nothing is on disk) is
  // refused unread; an opened data file of that size still gets its document.
  const long long pastBound = (64LL << 20) + 1;
  writeFile(path("huge.dop"), "#DADIRUDU\na.dat\n");
  writeFile(path("huge.dat"), "1 1 1\n");
  ASSERT_EQ(0, ::truncate(path("huge.dop").c_str(), pastBound));
  ASSERT_EQ(0, ::truncate(path("huge.dat").c_str(), pastBound));
  d.SetPathName(path("huge.dop").c_str());
  d.ReadDocFile();
  EXPECT_EQ(std::string(d.m_sError), "when read data file " + path("huge.dop") + ": the file is larger than 64 MB");
  EXPECT_EQ(d.m_nGraph, 0);
  d.SetPathName(path("huge.dat").c_str());
  d.ReadDocFile();
  // huge.dop already exists, so the document of huge.dat is huge.$op: the path drops ".dop" (4
  // characters) and adds ".$op".
  EXPECT_EQ(d.GetPathName(), path("huge.dop").substr(0, path("huge.dop").size() - 4) + ".$op");
  EXPECT_STREQ(d.m_sError, "");

  // A curve line that is no longer there when the curve is read.
  readDoc(d, "a.dat\n");
  ASSERT_EQ(d.m_nGraph, 1);
  writeFile(path("g.dop"), "#DADIRUDU\n");
  d.ReadGraph(0);
  EXPECT_EQ(std::string(d.m_sError), "when read line number 0 in data file " + path("g.dop"));
}

TEST_F(GraphDoc, CurveCountIsBoundedAndTheDocumentIsReadOnce) {
  // The limit itself reads, each curve from its own line. The document's lines are counted: a
  // pass or two over the file, where reading each curve's line afresh would scan it once per curve.
  std::string curves;
  // Curves alternate between b.dat and a.dat; i = 999 is odd and so reads a.dat, with its 4
  // points.
  for (int i = 0; i < CQORMARVODoc::kMaxGraphs; ++i) curves += (i % 2 ? "a.dat c" : "b.dat c") + std::to_string(i) + " 1 1 1 1 1\n";
  CQORMARVODoc d;
  long long before = QorGraphLinesRead();
  readDoc(d, curves);
  // QorGraphLinesRead counts document lines read; with n curve lines and the header, 2 * (n + 1)
  // allows at most two passes.
  EXPECT_LE(QorGraphLinesRead() - before, 2 * (CQORMARVODoc::kMaxGraphs + 1));
  ASSERT_STREQ(d.m_sError, "");
  ASSERT_EQ(d.m_nGraph, (int)CQORMARVODoc::kMaxGraphs);
  // Index 999 is the last curve when the limit is the 1000 that the error message below names.
  EXPECT_STREQ(d.m_pGraph[999].GraphicsName, "c999");
  EXPECT_EQ(d.m_pGraph[999].nPoint, 4);
  EXPECT_EQ(d.ReadNGraph(), (int)CQORMARVODoc::kMaxGraphs);

  // 100,000 curve lines (about 1 MB) are refused whole, with the count and the file.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "x.dat\n";
  CQORMARVODoc big;
  before = QorGraphLinesRead();
  readDoc(big, many);
  // Too many curves rejects the whole document: no curve is kept, and the message gives the count
  // and the file.
  EXPECT_EQ(std::string(big.m_sError), "number of graphic 100000 is more than 1000 in data file " + path("g.dop"));
  EXPECT_EQ(big.m_nGraph, 0);
  EXPECT_LE(QorGraphLinesRead() - before, 2 * (100000 + 1));
}

TEST_F(GraphDoc, BareDataFileGetsADocumentBesideIt) {
  CQORMARVODoc d;
  d.SetPathName(path("a.dat").c_str());
  d.ReadDocFile();
  ASSERT_STREQ(d.m_sError, "");
  // A bare data file gets a document of the same stem with ".dop", holding the parameter lines and
  // one curve line whose name is the token.
  EXPECT_EQ(d.GetPathName(), path("a.dop"));
  EXPECT_EQ(readFile(path("a.dop")),
            "#DADIRUDU\n!Graphics parameters\n!Graphics data\n!file name : " + path("a.dop") +
                "\n!Data file for draw graphics\n!TFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2\n"
                "a.dat a.dat 1 1 1 1 1\n");
  ASSERT_EQ(d.m_nGraph, 1);
  EXPECT_EQ(d.m_pGraph[0].nPoint, 4);
  // A second document of the same data file does not overwrite the first.
  EXPECT_EQ(std::string(CQORMARVODoc::SFileNameToDatFileName(path("a.dat").c_str())), path("a.$op"));
  // With no extension, ".dop" is appended; the dot in the folder "set.2" is not taken as one.
  EXPECT_EQ(std::string(CQORMARVODoc::SFileNameToDatFileName("/run/set.2/data")), "/run/set.2/data.dop");
  // The read recorded the times: nothing is reported until a file changes.
  EXPECT_EQ(d.IsDataModific(), 0);
}

TEST_F(GraphDoc, ExpressionCurveValues) {
  CQORMARVODoc d;
  // Bracketed file names stand for curves and f for the x value: at point 2, f*10+[b.dat] is 3*10
  // + 0.5 = 30.5. The third expression divides by zero.
  readDoc(d, "{[a.dat]*2+[b.dat]} e 1 1 1 1 1\n{f*10+[b.dat]}\n{[b.dat]/(f-f)}\n");
  ASSERT_EQ(d.m_nGraph, 3);
  const QOR_GR_DOC1& g = d.m_pGraph[0];
  ASSERT_EQ(g.nPoint, 4);
  ASSERT_NE(g.pExpression, nullptr);
  // An expression curve holds an evaluator instead of points: pS is null, and pX comes from its
  // files.
  EXPECT_EQ(g.pS, nullptr);
  EXPECT_DOUBLE_EQ(g.pX[3], 4.0);
  CQORGrExpression* e = g.pExpression;
  // |a| = 1, 2, 3, 4 and |b| = 0.5.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(e->GetExpressionValueSM(i), 2.0 * (i + 1) + 0.5, 1e-12) << i;
  // L applies -20*log10 to each modulus: at point 1, |a| = 2 gives -20*log10(2) twice over, and
  // |b| = 0.5 gives +20*log10(2).
  EXPECT_NEAR(e->GetExpressionValueL(1), 2 * -20 * std::log10(2.0) + 20 * std::log10(2.0), 1e-12);
  EXPECT_NEAR(e->GetExpressionValueK(0), 19999.0000000022 * 2 + 3.0, 1e-9);  // |a| = 1, VSWR of 0.5 is 3
  EXPECT_DOUBLE_EQ(e->GetExpressionValue(2), 3.0);
  // Points outside 0..3 evaluate to 0 rather than reading past the arrays.
  EXPECT_DOUBLE_EQ(e->GetExpressionValueSM(4), 0.0);
  EXPECT_DOUBLE_EQ(e->GetExpressionValueSM(-1), 0.0);
  EXPECT_NEAR(d.m_pGraph[1].pExpression->GetExpressionValueSM(2), 30.5, 1e-12);
  // An evaluator error gives 0, and the next point evaluates afresh.
  EXPECT_DOUBLE_EQ(d.m_pGraph[2].pExpression->GetExpressionValueSM(1), 0.0);
  EXPECT_NEAR(e->GetExpressionValueSM(1), 4.5, 1e-12);
  // Phases of a: 0, -3pi/2, -pi, -pi/2, unwrapped by the rule that counts every rise.
  g_nQorPhaseUnwrap = 0;
  EXPECT_NEAR(e->GetCPhase(0, 2), -kPi - 6.283185307178, 1e-12);
  EXPECT_NEAR(e->GetCPhase(0, 3), -kPi / 2 - 2 * 6.283185307178, 1e-12);
  EXPECT_NEAR(e->GetExpressionValueSFR(1), 2 * (-1.5 * kPi) + 0.0, 1e-12);
  g_nQorPhaseUnwrap = 1;
  EXPECT_NEAR(e->GetCPhase(0, 3), -kPi / 2 + 6.283185307178, 1e-12);
  EXPECT_NEAR(e->GetExpressionValueSFD(1), 2 * (-1.5 * kPi + 6.283185307178) * 57.29577951309679, 1e-9);
  g_nQorPhaseUnwrap = 0;
}

TEST_F(GraphDoc, ExpressionCurveErrors) {
  CQORMARVODoc d;
  // The first four lines have no bracketed file or unbalanced brackets; the fifth mixes a.dat with
  // c.dat, whose x array differs; the sixth names a file that does not exist.
  readDoc(d, "{}\n{2*f}\n{[a.dat}\n{a.dat]}\n{[a.dat]+[c.dat]}\n{[a.dat]+[nofile.dat]}\n");
  ASSERT_EQ(d.m_nGraph, 6);
  const char* want[] = {"Error_expression_absent_or_bad_file_name_{}", "Error_expression_absent_or_bad_file_name_{2*f}",
                        "Error_expression_absent_or_bad_file_name_{[a.dat}",
                        "Error_expression_absent_or_bad_file_name_{a.dat]}",
                        "Error_expression_different_freq_array_{[a.dat]+[c.dat]}", "Error_when_read_file_nofile.dat"};
  for (int k = 0; k < 6; ++k) {
    EXPECT_STREQ(d.m_pGraph[k].GraphicsName, want[k]) << k;
    // Every failed expression yields a curve with 0 points and an error name that carries the
    // expression text.
    EXPECT_EQ(d.m_pGraph[k].nPoint, 0) << k;
  }
}

// InitData returns null on success, or else an error text. The expression splits at top-level
// brackets into n file names and n + 1 pieces: "{", "*2+", "}".
TEST(GraphExpression, SplitsTopLevelBrackets) {
  CQORGrExpression e("{[a.dat]*2+[b.dat]}");
  ASSERT_EQ(e.InitData(), nullptr);
  ASSERT_EQ(e.GetNVar(), 2);
  EXPECT_STREQ(e.m_ppPiece[0], "{");
  EXPECT_STREQ(e.m_ppPiece[1], "*2+");
  EXPECT_STREQ(e.m_ppPiece[2], "}");
  EXPECT_STREQ(e.GetFileName(1), "b.dat");
  // File names are numbered from 0, so index 2 is past the two names and gives null.
  EXPECT_EQ(e.GetFileName(2), nullptr);
  EXPECT_DOUBLE_EQ(e.GetExpressionValueSM(0), 0.0);  // no data read
  CQORGrExpression nested("{[x[1]]}");
  ASSERT_EQ(nested.InitData(), nullptr);
  // Inner brackets stay part of the name; only the outermost pair delimits it.
  EXPECT_STREQ(nested.GetFileName(0), "x[1]");
  CQORGrExpression bad("{[a]]}");
  // An extra closing bracket makes InitData fail with this text.
  EXPECT_STREQ(bad.InitData(), "Bad_Nvar_or_Bad_Bracket[]");
}

TEST(GraphComplex, ModulusAndPhase) {
  EXPECT_DOUBLE_EQ(cabsv({3, -4}), 5.0);
  EXPECT_DOUBLE_EQ(cabsv({0, 0}), 0.0);
  // Squaring 3e300 would overflow a double, yet the modulus still comes back as 5e300.
  EXPECT_DOUBLE_EQ(cabsv({3e300, 4e300}), 5e300);
  struct Case {
    complex s;
    double phase;
  } cases[] = {{{1, 0}, 0.0},          {{-1, 0}, -kPi},         {{0, 1}, -1.5 * kPi},      {{0, -1}, -kPi / 2},
               {{1, 1}, -1.75 * kPi}, {{-1, 1}, -1.25 * kPi}, {{-1, -1}, -0.75 * kPi}, {{1, -1}, -0.25 * kPi},
               {{0, 0}, 0.0}};
  // cphase gives phases in (-2*pi, 0]: (0, 1) gives -1.5*pi and (0, -1) gives -pi/2, and zero
  // gives 0.
  for (const Case& c : cases) EXPECT_NEAR(cphase(c.s), c.phase, 1e-15) << c.s.x << " " << c.s.y;
}

TEST_F(GraphDoc, ReopeningABareDataFileRewritesOnlyTheAlternativeDocument) {
  {
    CQORMARVODoc d;
    d.SetPathName(path("a.dat").c_str());
    d.ReadDocFile();
  }
  CQORMARVODoc second;
  second.SetPathName(path("a.dat").c_str());
  second.ReadDocFile();
  // The first document of a.dat created a.dop, so the second one opens a.$op.
  EXPECT_EQ(second.GetPathName(), path("a.$op"));
  // The alternative document is made anew at every later open: one left by another data file of
  // the same stem (a.quz) never stands in for a.dat.
  writeFile(path("a.$op"), "#DADIRUDU\n#Xmin 7\na.quz a.quz 1 1 1 1 1\n");
  CQORMARVODoc third;
  third.SetPathName(path("a.dat").c_str());
  // The planted a.$op has a #Xmin line and another file's curve; after reading, its only curve is
  // a.dat, and a.quz is gone from the file.
  third.ReadDocFile();
  EXPECT_EQ(third.GetPathName(), path("a.$op"));
  EXPECT_EQ(readFile(path("a.$op")).find("a.quz"), std::string::npos);
  ASSERT_EQ(third.m_nGraph, 1);
  EXPECT_STREQ(third.m_pGraph[0].GraphicsName, "a.dat");
  EXPECT_STREQ(third.m_pGraph[0].TFileName, "a.dat");
  // Any other file of that name is left alone and the failure named.
  writeFile(path("b.dop"), "not a document\n");
  writeFile(path("b.$op"), "notes\n");
  CQORMARVODoc fourth;
  fourth.SetPathName(path("b.dat").c_str());
  // b.dop is not a document, so b.$op is tried, and it holds other text; the open fails and names
  // b.$op without writing to it.
  fourth.ReadDocFile();
  EXPECT_EQ(std::string(fourth.m_sError), "when open file for write " + path("b.$op"));
  EXPECT_EQ(readFile(path("b.$op")), "notes\n");
}

// A document is written by replacing it, and never through a symbolic link: saving, adding a
// curve and making the document of a bare data file all refuse a link and name it, and the file
// the link leads to keeps its bytes (or is not made).
TEST_F(GraphDoc, DocumentsAreNeverWrittenThroughALink) {
  writeFile(path("target.dop"), "#DADIRUDU\na.dat\n");
  const std::string link = path("link.dop"), dangling = path("c.dop");
  ASSERT_EQ(0, ::symlink(path("target.dop").c_str(), link.c_str()));
  // c.dop is a link to a file that does not exist, and c.dat's document would be c.dop.
  ASSERT_EQ(0, ::symlink(path("nowhere.dop").c_str(), dangling.c_str()));
  const std::string never = ": a file is never written through a link";
  CQORMARVODoc d;
  d.SetPathName(link.c_str());
  d.ReadDocFile();
  ASSERT_EQ(d.m_nGraph, 1);  // reading through a link is fine
  EXPECT_EQ(d.WriteDocFile(), 1);
  EXPECT_EQ(std::string(d.m_sError), "when open file for write " + link + ": a symbolic link to " + path("target.dop") + never);
  // AddGraphicsInDoc takes a writable buffer of kTextSize bytes, since it can rewrite the path in
  // place to a relative one.
  char added[CQORMARVODoc::kTextSize] = "b.dat";
  d.AddGraphicsInDoc(added);
  EXPECT_EQ(std::string(d.m_sError),
            "when open file for add b.dat to " + link + ": a symbolic link to " + path("target.dop") + never);
  // Neither refused write changed the file behind the link.
  EXPECT_EQ(readFile(path("target.dop")), "#DADIRUDU\na.dat\n");

  writeFile(path("c.dat"), "1 1\n2 2\n");
  CQORMARVODoc bare;
  bare.SetPathName(path("c.dat").c_str());
  bare.ReadDocFile();
  EXPECT_EQ(std::string(bare.m_sError),
            "when open file for write " + dangling + ": a symbolic link to " + path("nowhere.dop") + never);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("nowhere.dop"))));

  // A document the user protected is refused alike, with its cause.
  writeFile(path("locked.dop"), "#DADIRUDU\na.dat\n");
  // Mode 0444 makes the document read-only; reading still works and only writing is refused.
  ASSERT_EQ(0, ::chmod(path("locked.dop").c_str(), 0444));
  CQORMARVODoc locked;
  locked.SetPathName(path("locked.dop").c_str());
  locked.ReadDocFile();
  EXPECT_EQ(locked.WriteDocFile(), 1);
  EXPECT_EQ(std::string(locked.m_sError), "when open file for write " + path("locked.dop") + ": the file is read-only");
  locked.AddGraphicsInDoc(added);
  EXPECT_EQ(std::string(locked.m_sError), "when open file for add b.dat to " + path("locked.dop") + ": the file is read-only");
  EXPECT_EQ(readFile(path("locked.dop")), "#DADIRUDU\na.dat\n");

  // Without a link the line is added to the document as it was.
  CQORMARVODoc plain;
  readDoc(plain, "a.dat\n");
  plain.AddGraphicsInDoc(added);
  EXPECT_STREQ(plain.m_sError, "");
  // Adding appends a blank line, a comment line and a curve line whose name is the token, after
  // the text already there.
  EXPECT_EQ(readFile(path("g.dop")), "#DADIRUDU\na.dat\n\n!New S_Matrix file was add.\nb.dat b.dat 1 1 1 1 1\n");
}

TEST_F(GraphDoc, EmptyPathNeverEmptiesTheFileOfTheTitle) {
  // The title alone is resolved against the current folder, so the test moves into its own folder.
  // Every check is an EXPECT, so the restore at the end still runs when one fails.
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  writeFile(path("notes.txt"), "#DADIRUDU\nc.dat\n");
  CQORMARVODoc d;
  d.SetTitle("notes.txt");
  // An existing file named by the title is read, not emptied, and gives its one curve.
  d.ReadDocFile();
  EXPECT_EQ(readFile(path("notes.txt")), "#DADIRUDU\nc.dat\n");
  EXPECT_EQ(d.m_nGraph, 1);
  CQORMARVODoc fresh;
  fresh.SetTitle("QORKVOS1");
  // A title with no file gets a new one holding the header and the parameters line, and it reads
  // as having no curves.
  fresh.ReadDocFile();
  EXPECT_EQ(readFile(path("QORKVOS1")), "#DADIRUDU\n!Graphics parameters\n");
  EXPECT_STREQ(fresh.m_sError, "number of graphic = 0");
  QDir::setCurrent(before);
}

TEST(GraphDocPaths, RelativePaths) {
  struct Case {
    const char* doc;
    const char* data;
    const char* relative;
  } cases[] = {
      {"/a/b/doc.dop", "/a/b/x.dat", "x.dat"},
      {"/a/b/doc.dop", "/a/b/c/d/e.dat", "c/d/e.dat"},
      {"/a/b/doc.dop", "/a/bb/x.dat", "../bb/x.dat"},
      {"/a/b/doc.dop", "/e.dat", "../../e.dat"},
      {"/a/b/doc.dop", "/A/B/x.dat", "x.dat"},
      {"/a/b/doc.dop", "../e.dat", "../e.dat"},
      {"C:\\a\\b\\doc.dop", "D:\\a\\x.dat", "D:\\a\\x.dat"},
      {"C:\\d1\\doc.dop", "C:/d1/sub/data.dat", "sub/data.dat"},
      {"C:\\d1\\doc.dop", "C:\\d1\\\\sub\\x.dat", "\\sub\\x.dat"},
      {"\\\\srv\\sh\\doc.dop", "\\\\srv\\sh\\x\\data.dat", "x\\data.dat"},
  };
  // Same folder gives the bare name, a deeper folder gives the sub-path, and a sibling gives
  // "../". Folders are compared ignoring case ("/A/B" matches "/a/b"), a relative path or one on
  // another drive is kept as given, and separators may mix.
  for (const Case& c : cases) {
    CQORMARVODoc d;
    d.SetPathName(c.doc);
    std::vector<char> p(CQORMARVODoc::kTextSize);
    std::snprintf(p.data(), p.size(), "%s", c.data);
    d.MakeRelatPathSFile(p.data());
    EXPECT_STREQ(p.data(), c.relative) << c.doc << " " << c.data;
  }
  // SelectDirName gives 1 when the path contains a separator; CalcNDirInPathName counts the three
  // slashes of "/a/b/c.dat".
  EXPECT_EQ(CQORMARVODoc::SelectDirName("/a/b"), 1);
  EXPECT_EQ(CQORMARVODoc::SelectDirName("ab"), 0);
  EXPECT_EQ(CQORMARVODoc::CalcNDirInPathName("/a/b/c.dat"), 3);
}

TEST_F(GraphDoc, AddedCurvesAndSaveAsKeepPathsRelative) {
  CQORMARVODoc d;
  readDoc(d, "a.dat A 1 1 1 1 1\n");
  std::vector<char> p(CQORMARVODoc::kTextSize);
  std::snprintf(p.data(), p.size(), "%s", path("b.dat").c_str());
  // The absolute path of b.dat is written as "b.dat", relative to the document's folder.
  d.AddGraphicsInDoc(p.data());
  EXPECT_STREQ(d.m_sError, "");
  EXPECT_EQ(readFile(path("g.dop")), "#DADIRUDU\na.dat A 1 1 1 1 1\n\n!New S_Matrix file was add.\nb.dat b.dat 1 1 1 1 1\n");
  d.ReadDocFile();
  ASSERT_EQ(d.m_nGraph, 2);

  // Save As into a sub-folder with a blank in its name: the tokens follow, "/" stays "/".
  QDir(dir.path()).mkpath("new place");
  writeFile(path("g.dop"), "#DADIRUDU\na.dat A 1 1 1 1 1\n{[b.dat]} E 1 1 1 1 1\n/abs/z.dat Z 0 1 1 1 1\n");
  d.ReadDocFile();
  const std::string old = d.GetPathName();
  d.SetPathName(path("new place/g.dop").c_str());
  // After SetPathName the tokens are rebased from the old path: a file token gains "../", and an
  // expression is kept verbatim.
  d.RebaseGraphPaths(old.c_str());
  EXPECT_STREQ(d.m_pGraph[0].TFileName, "../a.dat");
  EXPECT_STREQ(d.m_pGraph[1].TFileName, "{[b.dat]}");
  const std::string abs = d.m_pGraph[2].TFileName;
  // How many "../" an absolute token gets depends on the depth of the temporary folder, so only
  // its start and end are checked.
  EXPECT_EQ(abs.substr(0, 3), "../");
  EXPECT_EQ(abs.substr(abs.size() - 9), "abs/z.dat");
  ASSERT_EQ(d.WriteDocFile(), 0);
  CQORMARVODoc back;
  back.SetPathName(path("new place/g.dop").c_str());
  back.ReadDocFile();
  ASSERT_EQ(back.m_nGraph, 3);
  EXPECT_EQ(back.m_pGraph[0].nPoint, 4);
  // Expression curves keep their text: their files are named relative to the document as typed.
  EXPECT_STREQ(back.m_pGraph[1].TFileName, "{[b.dat]}");
  // IsDocFileName gives 1 only for the document's own path, and 0 for a data file or an empty
  // name.
  EXPECT_EQ(d.IsDocFileName(path("new place/g.dop").c_str()), 1);
  EXPECT_EQ(d.IsDocFileName(path("a.dat").c_str()), 0);
  EXPECT_EQ(d.IsDocFileName(""), 0);
}

TEST_F(GraphDoc, PathsWithBlanksSurviveAWrite) {
  QDir(dir.path()).mkpath("run  2");
  QFile::copy(dir.filePath("a.dat"), dir.filePath("run  2/my data.dat"));
  CQORMARVODoc d;
  d.SetPathName(path("run  2/my data.dat").c_str());
  d.ReadDocFile();
  ASSERT_STREQ(d.m_sError, "");
  // The document of "my data.dat" keeps the blank: "my data.dop".
  EXPECT_EQ(d.GetPathName(), path("run  2/my data.dop"));
  ASSERT_EQ(d.m_nGraph, 1);
  EXPECT_STREQ(d.m_pGraph[0].TFileName, "my data.dat");
  // The token keeps its blank while the name drops it.
  EXPECT_STREQ(d.m_pGraph[0].GraphicsName, "mydata.dat");
  EXPECT_EQ(d.m_pGraph[0].nPoint, 4);
  // Written and read again, with a token of two blanks in a row.
  std::strcpy(d.m_pGraph[0].TFileName, "../run  2/my data.dat");
  ASSERT_EQ(d.WriteDocFile(), 0);
  // A token with blanks is written in double quotes, which is what lets a read keep the two blanks
  // in a row.
  EXPECT_NE(readFile(path("run  2/my data.dop")).find("\n\"../run  2/my data.dat\" mydata.dat 1 1 1 1 1\n"),
            std::string::npos);
  CQORMARVODoc back;
  back.SetPathName(path("run  2/my data.dop").c_str());
  back.ReadDocFile();
  ASSERT_EQ(back.m_nGraph, 1);
  EXPECT_STREQ(back.m_pGraph[0].TFileName, "../run  2/my data.dat");
  EXPECT_EQ(back.m_pGraph[0].nPoint, 4);
  // The one-token form keeps the whole quoted path as token and name.
  writeFile(path("q.dop"), "#DADIRUDU\n\"run  2/my data.dat\" ! comment\n");
  CQORMARVODoc one;
  one.SetPathName(path("q.dop").c_str());
  one.ReadDocFile();
  ASSERT_EQ(one.m_nGraph, 1);
  // A quoted token alone on its line becomes both token and name, blanks included, and the comment
  // after it is dropped.
  EXPECT_STREQ(one.m_pGraph[0].GraphicsName, "run  2/my data.dat");
  EXPECT_EQ(one.m_pGraph[0].nPoint, 4);
}
