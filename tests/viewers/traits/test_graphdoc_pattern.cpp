// The graph document compiled with the pattern viewer's traits: one pattern object per curve,
// whose error text names a curve that could not be read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>


#include "qormarvodoc.h"
#include "test_folders.h"
#include "text_curve_reader.h"

int CQORMARVODoc::ReadCurveData(int n, int*, int*, int*, int*, const char* path, complex** ppS, double** ppX,
                                int* pnPoint, double*) {
  const int ok = ReadTextCurve(path, ppS, ppX, pnPoint);
  m_pPatterns[n].m_error = ok ? "" : "no emitters";
  return ok;
}

TEST(GraphDocPattern, PatternObjectsFollowTheCurves) {
  qortest::TempDir dir;
  const std::string doc = dir.filePath("p.dop").toStdString();
  std::ofstream(doc) << "#DADIRUDU\nx.dat\ny.dat\n{[x.dat]}\n";
  c2DArray::Made().clear();
  c2DArray::Destroyed().clear();
  {
    CQORMARVODoc d;
    d.SetPathName(doc.c_str());
    d.ReadDocFile();
    ASSERT_EQ(d.m_nGraph, 3);
    EXPECT_STREQ(d.m_pGraph[0].GraphicsName, "Error_when_read_x.dat:_no emitters");
    EXPECT_STREQ(d.m_pGraph[1].GraphicsName, "Error_when_read_y.dat:_no emitters");
    // Inside an expression the variable's own text replaces the reader's.
    EXPECT_STREQ(d.m_pGraph[2].GraphicsName, "Error_when_read_file_x.dat");
    ASSERT_EQ(c2DArray::Made().size(), 3u);
  }
  // Destroyed from the last to the first.
  ASSERT_EQ(c2DArray::Destroyed().size(), 3u);
  EXPECT_EQ(c2DArray::Destroyed()[0], c2DArray::Made()[2]);
  EXPECT_EQ(c2DArray::Destroyed()[2], c2DArray::Made()[0]);
}
