// The graph document compiled with the S-matrix viewer's traits: its magic word, its document
// extension and the signal documents it does not refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include "qormarvodoc.h"
#include "text_curve_reader.h"

int CQORMARVODoc::ReadCurveData(int, int*, int*, int*, int*, const char* path, complex** ppS, double** ppX,
                                int* pnPoint, double*) {
  return ReadTextCurve(path, ppS, ppX, pnPoint);
}

namespace {
std::string firstLines(const std::string& path, int n) {
  std::ifstream in(path);
  std::string text, line;
  for (int i = 0; i < n && std::getline(in, line); ++i) text += line + "\n";
  return text;
}
}  // namespace

TEST(GraphDocSMatrix, OwnMagicAndExtension) {
  QTemporaryDir dir;
  const std::string data = dir.filePath("s.dat").toStdString();
  std::ofstream(data) << "1 0.5 0\n2 0.25 0\n";
  CQORMARVODoc d;
  d.SetPathName(data.c_str());
  d.ReadDocFile();
  ASSERT_STREQ(d.m_sError, "");
  EXPECT_EQ(d.GetPathName(), dir.filePath("s.soc").toStdString());
  EXPECT_EQ(firstLines(d.GetPathName(), 1), "#QORMARVO\n");
  ASSERT_EQ(d.m_nGraph, 1);
  EXPECT_EQ(d.m_pGraph[0].nPoint, 2);
  EXPECT_EQ(std::string(CQORMARVODoc::SFileNameToDatFileName(data.c_str())), dir.filePath("s.$OC").toStdString());

  EXPECT_EQ(d.WriteDocFile(), 0);
  std::ifstream in(d.GetPathName());
  std::stringstream text;
  text << in.rdbuf();
  const std::string tail =
      "!Data file for draw S-matrix graphics\n!SFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2\n"
      "s.dat s.dat 1 1 1 1 1\n";
  EXPECT_EQ(firstLines(d.GetPathName(), 1), "#QORMARVO\n");
  EXPECT_EQ(text.str().rfind(tail), text.str().size() - tail.size());

  // Signal documents are refused by the pattern viewer only.
  const std::string tos = dir.filePath("t.tos").toStdString();
  std::ofstream(tos) << "#QORMARVO\ns.dat\n";
  d.SetPathName(tos.c_str());
  d.ReadDocFile();
  EXPECT_STREQ(d.m_sError, "");
  EXPECT_EQ(d.m_nGraph, 1);
}
