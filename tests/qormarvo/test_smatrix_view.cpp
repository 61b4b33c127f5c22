// The S-matrix viewer's document and plotted values: element curves with selector prefixes, the
// user X axis in the document file, and VSWR, loss, magnitude and phase over the frequency units.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>


#include <sys/stat.h>
#include <unistd.h>

#include "smatrix_doc.h"
#include "smatrix_prep.h"
#include "test_folders.h"

namespace {
const double kPi = 3.14159265358979323846;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SmatrixDoc : public ::testing::Test {
 protected:
  std::string write(const char* name, const std::string& text) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A two-port ".s" file of one mode per port; element (r, c) at frequency f holds
  // (10 r + c, f / 1e9).
  std::string twoPort(const char* name, const std::vector<double>& freqs) {
    const std::string p = dir.filePath(name).toStdString();
    std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
    std::string title = "t", source = "s";
    S_INDEX index{&title[0], &source[0], 0, 0, 0};
    set_frq_nf((int)freqs.size());
    for (size_t f = 0; f < freqs.size(); ++f) set_frq_element(freqs[f], (int)f);
    for (size_t f = 0; f < freqs.size(); ++f) {
      INPUT_DATA d{};
      d.nInput = 2;
      d.nMode[0] = d.nMode[1] = 1;
      d.nSize = 2;
      const _complex m[4] = {{11, freqs[f] / 1e9}, {12, freqs[f] / 1e9}, {21, freqs[f] / 1e9}, {22, freqs[f] / 1e9}};
      set_current_frq_num((int)f);
      EXPECT_EQ(0, save_S_matrix(m, &d, p.c_str(), &index, 0));
    }
    return p;
  }
  qortest::TempDir dir;
};

// A document of curves given as element values, without files.
struct MemoryDoc {
  CQORMARVODoc doc;
  MemoryDoc(const std::vector<std::vector<double>>& freqs, const std::vector<std::vector<complex>>& values) {
    doc.DocFileNewData((int)freqs.size());
    for (size_t i = 0; i < freqs.size(); ++i) {
      QOR_GR_DOC1& g = doc.m_pGraph[i];
      g.nPoint = (int)freqs[i].size();
      g.pX = new double[g.nPoint];
      g.pS = new complex[g.nPoint];
      for (int k = 0; k < g.nPoint; ++k) {
        g.pX[k] = freqs[i][k];
        g.pS[k] = values[i][k];
      }
    }
  }
};
}  // namespace

TEST_F(SmatrixDoc, OpeningAnSFileAndSelectorPrefixes) {
  const std::string s = twoPort("filter.s", {1e9, 2e9});
  CQORMARVODoc doc;
  doc.SetPathName(s.c_str());
  doc.ReadDocFile();
  ASSERT_STREQ(doc.m_sError, "");
  EXPECT_EQ(doc.GetPathName(), dir.filePath("filter.soc").toStdString());
  EXPECT_NE(slurp(doc.GetPathName()).find("\nfilter.s filter.s 1 1 1 1 1\n"), std::string::npos);
  ASSERT_EQ(doc.m_nGraph, 1);
  ASSERT_EQ(doc.m_pGraph[0].nPoint, 2);
  EXPECT_EQ(doc.m_pGraph[0].pS[1].x, 11);
  EXPECT_EQ(doc.m_pGraph[0].pX[1], 2e9);
  CQORMARVODoc again;
  again.SetPathName(s.c_str());
  again.ReadDocFile();
  EXPECT_EQ(again.GetPathName(), dir.filePath("filter.$OC").toStdString());

  const std::string d = write("p.soc",
                              "#QORMARVO\n!Graphics data\n*2;1;1;1;*filter.s S21 1 1 1 1 1\n"
                              "*-1;1;1;1;*filter.s line 1 1 1 2 1\n*filter.s one 1 1 1 1 1\n"
                              "{[*1;1;2;1;*filter.s]-[filter.s]} diff 1 2 1 2 1\n");
  CQORMARVODoc p;
  p.SetPathName(d.c_str());
  p.ReadDocFile();
  ASSERT_EQ(p.m_nGraph, 4);
  const QOR_GR_DOC1* g = p.m_pGraph;
  ASSERT_EQ(g[0].nPoint, 2);
  EXPECT_EQ(g[0].pS[0].x, 21);
  EXPECT_EQ(g[0].Input1, 2);
  EXPECT_EQ(g[0].Input2, 1);
  ASSERT_EQ(g[1].nPoint, 2);
  EXPECT_EQ(g[1].pS[0].x, 12);  // the line's selectors: row 1, column 2
  EXPECT_EQ(g[2].nPoint, 0);
  EXPECT_EQ(std::string(g[2].GraphicsName).rfind("Error_when_read_*filter.s:_Can't open S-matrix file ", 0), 0u)
      << g[2].GraphicsName;
  // A prefixed file reads its own element and leaves its selectors in the record, which the
  // next file without a prefix then uses: both read (1, 2) here.
  ASSERT_EQ(g[3].nPoint, 2);
  EXPECT_EQ(g[3].pS, nullptr);
  EXPECT_NEAR(g[3].pExpression->GetExpressionValueSM(0), 0.0, 1e-12);
  EXPECT_EQ(g[3].Input1, 1);
  EXPECT_EQ(g[3].Input2, 2);
}

// A document names a device and a pipe (prefixed or not): neither is read, which would never end
// or never open, and each curve says which file and why. The reading returning is the proof.
TEST_F(SmatrixDoc, DataFilesThatAreDevicesOrPipesAreRefusedWithTheirCause) {
  ASSERT_EQ(::mkfifo(dir.filePath("pipe.s").toLocal8Bit().constData(), 0600), 0);
  twoPort("filter.s", {1e9, 2e9});
  const std::string d = write("z.soc",
                              "#QORMARVO\n!Graphics data\n/dev/zero z 1 1 1 1 1\npipe.s p 1 1 1 1 1\n"
                              "*2;1;1;1;*pipe.s q 1 1 1 1 1\nfilter.s f 1 1 1 1 1\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadDocFile();
  EXPECT_STREQ(doc.m_sError, "");
  ASSERT_EQ(doc.m_nGraph, 4);
  const std::string cause = ":_not a regular file but a device, a pipe or a folder";
  EXPECT_EQ(std::string(doc.m_pGraph[0].GraphicsName), "Error_when_read_/dev/zero" + cause);
  EXPECT_EQ(std::string(doc.m_pGraph[1].GraphicsName), "Error_when_read_pipe.s" + cause);
  EXPECT_EQ(std::string(doc.m_pGraph[2].GraphicsName), "Error_when_read_*2;1;1;1;*pipe.s" + cause);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(doc.m_pGraph[k].nPoint, 0) << k;
  EXPECT_EQ(doc.m_pGraph[3].nPoint, 2);
}

TEST_F(SmatrixDoc, UserAxisIsKeptInTheDocumentFile) {
  const std::string d = write("x.soc", "#QORMARVO\n!Graphics parameters\n#dXAxiesName GHz\n#dXAxiesUnit 0.001\n"
                                       "!Graphics data\nnone.s\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadGraphParameters();
  EXPECT_EQ(doc.dXAxiesName, " GHz");  // the separating blank belongs to the caption
  EXPECT_EQ(doc.dXAxiesUnit, 0.001);
  doc.ReadDocFile();
  ASSERT_EQ(QorMarvoWriteDocFile(doc), 0);
  const std::string text = slurp(d);
  EXPECT_EQ(text.find("#QORMARVO\n!Graphics parameters\n#dXAxiesUnit 0.001\n#dXAxiesName  GHz\n#PointDrawFlag"), 0u);
  // Read back, from the file and from the profile's copy of the block.
  CQORMARVODoc reread;
  reread.SetPathName(d.c_str());
  reread.ReadGraphParameters();
  EXPECT_EQ(reread.dXAxiesName, " GHz");
  EXPECT_EQ(reread.dXAxiesUnit, 0.001);
  EXPECT_EQ(reread.m_nPointDrawFlag, doc.m_nPointDrawFlag);
  CQORMARVODoc fresh;
  fresh.ReadGraphParametersDefault();
  EXPECT_EQ(fresh.dXAxiesName, " GHz");
  EXPECT_EQ(fresh.dXAxiesUnit, 0.001);
}

TEST(SmatrixPlot, ElementPresentations) {
  struct {
    int type;
    complex s;
    double want;
  } cases[] = {{kSmYVswr, {1, 0}, 19999.0000000022},  {kSmYVswr, {0, 1.00005}, 19999.0000000022},
               {kSmYVswr, {0.5, 0}, 3},                {kSmYVswr, {1.5, 0}, -5},
               {7, {0.5, 0}, 3},                       {kSmYLossDb, {0, 0.1}, 20},
               {kSmYMagnitude, {3, 4}, 5},             {kSmYPhaseRad, {-1, 0}, -3.141592653589793},
               {kSmYPhaseDeg, {-1, 0}, -180.00000000004545}, {kSmYPhaseDeg, {0, 1}, -270.00000000006816}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(QorSmatrixY(c.type, c.s), c.want) << c.type;
  EXPECT_STREQ(QorCaptionLookup(QorSmatrixYCaptions(), 5), "VSWR");
  EXPECT_STREQ(QorCaptionLookup(QorSmatrixYCaptions(), 4), "Phase S - grad");
  EXPECT_STREQ(QorCaptionLookup(QorSmatrixXCaptions("Wavelength"), 2), "Freq KHz");
  EXPECT_STREQ(QorCaptionLookup(QorSmatrixXCaptions("Wavelength"), 7), "Freq GHz");
  EXPECT_STREQ(QorCaptionLookup(QorSmatrixXCaptions("Wavelength"), 4), "Wavelength");
}

TEST(SmatrixPlot, FrequencyUnitsAndLimits) {
  MemoryDoc m({{1e9, 2e9}, {2e9}}, {{{0.5, 0}, {0.1, 0}}, {{0, 0.5}}});
  std::vector<QorPlotCurve> curves;
  struct {
    int type;
    double unit, last;
  } xs[] = {{0, 0, 2}, {7, 0, 2}, {1, 0, 2000}, {2, 0, 2e6}, {3, 0, 2e9}, {4, 1e-9, 2}};
  for (const auto& x : xs) {
    QorPlotWindow w;
    QorSmatrixPrepare(m.doc, x.type, kSmYMagnitude, x.unit, &w, &curves);
    EXPECT_DOUBLE_EQ(curves[0].x[1], x.last) << x.type;
    EXPECT_DOUBLE_EQ(w.Xmax, x.last);
    EXPECT_DOUBLE_EQ(w.Ymin, 0.1);
    EXPECT_DOUBLE_EQ(w.Ymax, 0.5);
  }
  // The user axis with no factor puts every point at 0.
  QorPlotWindow zero;
  QorSmatrixPrepare(m.doc, kSmXUser, kSmYVswr, 0.0, &zero, &curves);
  EXPECT_EQ(zero.Xmin, -0.5);
  EXPECT_EQ(zero.Xmax, 0.5);
  // A single drawn point at 2 GHz widens the window by 5 %.
  m.doc.m_pGraph[0].DrawFlag = 0;
  QorPlotWindow single;
  QorSmatrixPrepare(m.doc, kSmXGHz, kSmYVswr, 0.0, &single, &curves);
  EXPECT_DOUBLE_EQ(single.Xmin, 1.9);
  EXPECT_DOUBLE_EQ(single.Xmax, 2.1);
  EXPECT_EQ(curves[0].x.size(), 2u);  // the hidden curve keeps its points
}

TEST(SmatrixPlot, HomeEndAndLogicalPoints) {
  MemoryDoc m({{1e9, 1.5e9, 2e9}, {1.5e9, 3e9}, {0.1e9, 9e9}},
              {{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}});
  m.doc.m_pGraph[2].DrawFlag = 0;  // hidden curves do not count, however far out
  double start = 0, end = 0;
  ASSERT_TRUE(QorSmatrixHome(m.doc, QorSmatrixXUnit(kSmXGHz, 0), &start));
  ASSERT_TRUE(QorSmatrixEnd(m.doc, QorSmatrixXUnit(kSmXGHz, 0), &end));
  EXPECT_DOUBLE_EQ(start, 1.0);
  EXPECT_DOUBLE_EQ(end, 3.0);
  ASSERT_TRUE(QorSmatrixHome(m.doc, QorSmatrixXUnit(kSmXMHz, 0), &start));
  EXPECT_DOUBLE_EQ(start, 1000);
  ASSERT_TRUE(QorSmatrixHome(m.doc, QorSmatrixXUnit(kSmXUser, 1e-9), &start));
  EXPECT_DOUBLE_EQ(start, 1.0);

  QorPlotCurve c;
  c.x = {0, 1, 2, 3, 4, 5};
  c.y = {0, 1, 2, 3, 4, 5};
  QorPlotWindow w;
  w.Xmin = 2;
  w.Xmax = 4;
  w.Ymin = 0;
  w.Ymax = 10;
  std::vector<QorLogPoint> p;
  EXPECT_EQ(QorSmatrixLogPoints(c, w, 2000, 2000, 18000, 18000, &p), 3);
  // x: 2 -> left, 4 -> right; y from -bottom upwards.
  EXPECT_EQ(p[2].x, 2000);
  EXPECT_EQ(p[2].y, -18000 + 3200);
  EXPECT_EQ(p[4].x, 18000);
  EXPECT_EQ(p[0].x, p[2].x);  // the first point takes the first point inside the window
  EXPECT_EQ(p[0].y, p[2].y);
  EXPECT_EQ(p[1].x, p[0].x);  // later points left of it repeat the previous one
  EXPECT_EQ(p[5].x, p[4].x);  // points right of it repeat the last one inside
  EXPECT_EQ(p[5].y, p[4].y);
}

TEST_F(SmatrixDoc, UserAxisPhaseOfExpressionsIsNotUnwrapped) {
  // Phases -10, -100, -190, -280, -370 degrees: the unwrapping rule counts turns, the user axis
  // takes each sample alone.
  std::string text = "! e\n!BEGIN EXCITATION_MAPS\n! a -> P1M1\n!END EXCITATION_MAPS\n";
  for (int k = 0; k < 5; ++k) {
    const double a = -(10 + 90 * k) * kPi / 180;
    std::ostringstream line;
    line.precision(17);
    line << (k + 1) << " " << std::cos(a) << " " << std::sin(a) << "\n";
    text += line.str();
  }
  write("h.sp", text);
  const std::string d = write("e.soc", "#QORMARVO\n!Graphics data\n{[h.sp]} e 1 1 1 1 1\n");
  CQORMARVODoc doc;
  doc.SetPathName(d.c_str());
  doc.ReadDocFile();
  ASSERT_EQ(doc.m_pGraph[0].nPoint, 5);
  CQORGrExpression& e = *doc.m_pGraph[0].pExpression;
  EXPECT_NEAR(QorExpressionValueSFD_User(e, 4), -10, 1e-6);
  EXPECT_NEAR(QorCPhase_User(e, 0, 4) * 180 / kPi, -10, 1e-6);
  std::vector<QorPlotCurve> curves;
  QorPlotWindow w;
  QorSmatrixPrepare(doc, kSmXUser, kSmYPhaseDeg, 1e-9, &w, &curves);
  EXPECT_NEAR(curves[0].y[4], -10, 1e-6);
  EXPECT_NEAR(curves[0].y[3], -280, 1e-6);
  QorSmatrixPrepare(doc, kSmXGHz, kSmYPhaseDeg, 0, &w, &curves);
  EXPECT_LT(curves[0].y[4], -360);  // unwrapped under the other X types
}
