// The graph document compiled with the S-matrix viewer's traits: its magic word, its document
// extension and the signal documents it does not refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>


#include "qormarvodoc.h"
#include "test_folders.h"
#include "text_curve_reader.h"

// The document's curve reader is defined here for this test program: it hands the path to
// ReadTextCurve, which fills the samples, the x values and the point count, and returns its result
// unchanged, so a data file written by a test is read as it stands.
int CQORMARVODoc::ReadCurveData(int, int*, int*, int*, int*, const char* path, complex** ppS, double** ppX,
                                int* pnPoint, double*) {
  return ReadTextCurve(path, ppS, ppX, pnPoint);
}

namespace {
// Collects at most n lines, each followed by "\n". It stops early at end of file, so a shorter
// file gives all its lines and a file that cannot be opened gives "".
std::string firstLines(const std::string& path, int n) {
  std::ifstream in(path);
  std::string text, line;
  for (int i = 0; i < n && std::getline(in, line); ++i) text += line + "\n";
  return text;
}
}  // namespace

// Opening a bare data file makes a document beside it: same folder and stem, the .soc extension
// and #QORMARVO as its first line, holding one curve of the file's two samples.
TEST(GraphDocSMatrix, OwnMagicAndExtension) {
  qortest::TempDir dir;
  const std::string data = dir.filePath("s.dat").toStdString();
  std::ofstream(data) << "1 0.5 0\n2 0.25 0\n";
  CQORMARVODoc d;
  d.SetPathName(data.c_str());
  d.ReadDocFile();
  // An empty m_sError is the only sign that the read succeeded, so it is checked before the curves
  // are looked at.
  ASSERT_STREQ(d.m_sError, "");
  EXPECT_EQ(d.GetPathName(), dir.filePath("s.soc").toStdString());
  EXPECT_EQ(firstLines(d.GetPathName(), 1), "#QORMARVO\n");
  ASSERT_EQ(d.m_nGraph, 1);
  EXPECT_EQ(d.m_pGraph[0].nPoint, 2);
  // The derived name keeps the folder and the stem and takes the .$OC extension: s.dat gives
  // s.$OC.
  EXPECT_EQ(std::string(CQORMARVODoc::SFileNameToDatFileName(data.c_str())), dir.filePath("s.$OC").toStdString());

  EXPECT_EQ(d.WriteDocFile(), 0);
  std::ifstream in(d.GetPathName());
  std::stringstream text;
  text << in.rdbuf();
  const std::string tail =
      "!Data file for draw S-matrix graphics\n!SFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2\n"
      "s.dat s.dat 1 1 1 1 1\n";
  EXPECT_EQ(firstLines(d.GetPathName(), 1), "#QORMARVO\n");
  // The tail is found at size minus its own length only when the file ends with it, so the curve
  // record "s.dat s.dat 1 1 1 1 1" is the file's last line.
  EXPECT_EQ(text.str().rfind(tail), text.str().size() - tail.size());

  // Signal documents are refused by the pattern viewer only.
  const std::string tos = dir.filePath("t.tos").toStdString();
  // A .tos file opened under these traits is read like any document, giving one curve and no
  // error.
  std::ofstream(tos) << "#QORMARVO\ns.dat\n";
  d.SetPathName(tos.c_str());
  d.ReadDocFile();
  EXPECT_STREQ(d.m_sError, "");
  EXPECT_EQ(d.m_nGraph, 1);
}

// The fields set before reading are the values written into the new document's nine parameter
// lines. Xmax is printed as 2.25e+09, and m_nPointReduceFlag has no line of its own.
TEST(GraphDocSMatrix, NewDocumentStartsWithNineParameterLinesOfTheCurrentValues) {
  qortest::TempDir dir;
  const std::string data = dir.filePath("filter.dat").toStdString();
  std::ofstream(data) << "1 0.5 0\n";
  CQORMARVODoc d;
  d.m_nPointDrawFlag = 1;
  d.m_nPointReduceFlag = 0;
  d.m_nXType = 2;
  d.m_nYType = 4;
  d.m_Xmin = 1.5;
  d.m_Xmax = 2.25e9;
  d.m_Ymin = -3;
  d.m_Ymax = 7;
  d.m_nAFlagX = 0;
  d.m_nAFlagY = 1;
  d.SetPathName(data.c_str());
  d.ReadDocFile();
  ASSERT_STREQ(d.m_sError, "");
  // Sixteen lines: the magic word, two headers around the nine parameters, the file name line, two
  // comment lines and one curve record.
  EXPECT_EQ(firstLines(d.GetPathName(), 16),
            "#QORMARVO\n!Graphics parameters\n#PointDrawFlag 1\n#nXType 2\n#nYType 4\n#Xmin 1.5\n#Xmax 2.25e+09\n"
            "#Ymin -3\n#Ymax 7\n#nAFlagX 0\n#nAFlagY 1\n!Graphics data\n!file name : " +
                d.GetPathName() +
                "\n!Data file for draw S-matrix graphics\n!SFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2\n"
                "filter.dat filter.dat 1 1 1 1 1\n");

  // Read by another document: one value per key, so the point reduction keeps its own value.
  CQORMARVODoc other;
  // The file has no key for the point reduction, so the 1 set here survives ReadGraphParameters
  // while the keys the file does hold overwrite their fields.
  other.m_nPointReduceFlag = 1;
  other.SetPathName(d.GetPathName().c_str());
  other.ReadGraphParameters();
  EXPECT_EQ(other.m_nXType, 2);
  EXPECT_EQ(other.m_Xmax, 2.25e9);
  EXPECT_EQ(other.m_nAFlagX, 0);
  EXPECT_EQ(other.m_nPointReduceFlag, 1);
}

// A record wrapped in two brace pairs becomes an error curve named after its whole text, with no
// expression and no points. A record with one pair is built as an expression over a.dat's two
// samples.
TEST(GraphDocSMatrix, ExpressionsTakeOneBracePairOnly) {
  qortest::TempDir dir;
  std::ofstream(dir.filePath("a.dat").toStdString()) << "1 0.5 0\n2 0.25 0\n";
  const std::string doc = dir.filePath("e.soc").toStdString();
  // The refused one names a missing file: no file is read for it.
  std::ofstream(doc) << "#QORMARVO\n{{[missing.dat]*2}} twice 1 1 1 1 1\n{[a.dat]*2} once 1 1 1 1 1\n";
  CQORMARVODoc d;
  d.SetPathName(doc.c_str());
  d.ReadDocFile();
  ASSERT_EQ(d.m_nGraph, 2);
  EXPECT_STREQ(d.m_pGraph[0].GraphicsName, "Error_expression_double_braces_write_one_pair_{...}_{{[missing.dat]*2}}");
  EXPECT_EQ(d.m_pGraph[0].pExpression, nullptr);
  EXPECT_LT(d.m_pGraph[0].nPoint, 1);
  EXPECT_STREQ(d.m_pGraph[1].GraphicsName, "once");
  ASSERT_NE(d.m_pGraph[1].pExpression, nullptr);
  EXPECT_EQ(d.m_pGraph[1].nPoint, 2);
}
