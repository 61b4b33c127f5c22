/*
 * Tests of the emitter-array deviation tools, each in a fresh temporary folder.
 * c2DArray::MakeDeviation rereads an emitter file and writes it back with bounded random shifts of
 * x, y, amplitude and phase, drawn from a generator whose seed and state are shared by all
 * c2DArray objects. CalculatePatternDeviation reads an emitter file and a required-pattern file
 * and writes the computed amplitude at each required angle. OptimizationInit,
 * SaveDeviationDirectionalPattern and MakeDeviation are also checked for the exact error text each
 * failing input produces. Results are compared byte for byte through Slurp, or parsed back through
 * Rows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emitter_array.h"
#include "test_folders.h"

namespace {

const double kPi = 3.141592653589;

// Hands a string's buffer to the library's char* parameters; the pointer lives only as long as the
// string, so temporaries such as C(Path(...)) are used within one full expression.
char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// Binary read of the whole file, so comparisons see every byte; a file that cannot be opened
// yields an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class DeviationTest : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  std::string Path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned; an existing file is replaced.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // n emitters along x, spacing dmm, unit amplitude, zero phase, at 10 GHz.
  std::string LineFile(const std::string& name, int n, double dmm) {
    // Positions are centred on the origin: n = 2, dmm = 15 gives X = -7.5 and 7.5 mm.
    std::ostringstream s;
    s << "Frequence = 10 Ghz;\nN = " << n << ";\n1.\n";
    for (int i = 0; i < n; ++i)
      s << i + 1 << "   X = " << (i - (n - 1) / 2.0) * dmm << " mm; Y = 0 mm; Amplitude = 1; Faza = 0 degree;\n";
    return Write(name, s.str());
  }
  struct Row {
    double x, y, a, p;
  };
  // A read error is only an expectation failure, so the rows are still sized from whatever GetnIzl
  // reports.
  std::vector<Row> Rows(const std::string& file) {
    c2DArray a;
    a.ReadData(C(file));
    EXPECT_FALSE(a.IsError()) << a.GetError();
    std::vector<Row> rows(a.GetnIzl());
    for (size_t i = 0; i < rows.size(); ++i) a.GetIzl(int(i), &rows[i].x, &rows[i].y, &rows[i].a, &rows[i].p);
    return rows;
  }
};

// With all four bounds zero, the output matches SaveData of the same input exactly, including the
// second emitter's FiMin, FiMax and cos extras.
TEST_F(DeviationTest, ZeroBoundsRewriteTheSameEmitters) {
  const std::string src = Write("src.dat",
                                "Frequence = 3.5 Ghz;\nN = 3;\n1.\n"
                                "1   X = -10 mm; Y = 2 mm; Amplitude = 0.5; Faza = 30 degree;\n"
                                "2   X = 0 mm; Y = 0 mm; Amplitude = 1; Faza = -45 degree; FiMin = -90 degree; "
                                "FiMax = 90 degree; cos\n"
                                "3   X = 10 mm; Y = -2 mm; Amplitude = 0.25; Faza = 0 degree;\n");
  c2DArray plain;
  plain.ReadData(C(src));
  ASSERT_TRUE(plain.SaveData(C(Path("plain.dat")))) << plain.GetError();
  c2DArray a;
  ASSERT_TRUE(a.MakeDeviation(C(src), C(Path("zero.dat")), 0, 0, 0, 0)) << a.GetError();
  EXPECT_EQ(Slurp(Path("plain.dat")), Slurp(Path("zero.dat")));
}

// The arguments 2, 0, 10, 10 bound x by 2 mm, leave y fixed, bound amplitude by a tenth of itself
// and phase by 10 degrees, as the checks below show. a and c draw in turn after one seed, so they
// differ; reseeding makes b repeat a.
TEST_F(DeviationTest, RandomBoundsAreKeptAndSeededRunsRepeat) {
  const std::string src = LineFile("src.dat", 50, 15);
  const std::vector<Row> before = Rows(src);
  c2DArray::SetRndSeed(7);
  c2DArray a, b, c;
  ASSERT_TRUE(a.MakeDeviation(C(src), C(Path("d1.dat")), 2, 0, 10, 10)) << a.GetError();
  const std::string again = Path("d3.dat");
  ASSERT_TRUE(c.MakeDeviation(C(src), C(again), 2, 0, 10, 10));
  c2DArray::SetRndSeed(7);
  ASSERT_TRUE(b.MakeDeviation(C(src), C(Path("d2.dat")), 2, 0, 10, 10));
  EXPECT_EQ(Slurp(Path("d1.dat")), Slurp(Path("d2.dat")));
  EXPECT_NE(Slurp(Path("d1.dat")), Slurp(again)) << "the sequence continues between runs";

  const std::vector<Row> after = Rows(Path("d1.dat"));
  ASSERT_EQ(after.size(), before.size());
  // Over 50 emitters the largest shift should come near each bound, so a generator stuck near zero
  // fails.
  double spreadA = 0, spreadP = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_LE(std::fabs(after[i].a - before[i].a), 0.1 * before[i].a + 1e-6) << i;
    EXPECT_LE(std::fabs(after[i].p - before[i].p), 10 + 1e-4) << i;
    EXPECT_LE(std::fabs(after[i].x - before[i].x), 2 + 1e-4) << i;
    EXPECT_EQ(after[i].y, before[i].y) << i;
    spreadA = std::max(spreadA, std::fabs(after[i].a - before[i].a));
    spreadP = std::max(spreadP, std::fabs(after[i].p - before[i].p));
  }
  // The draws do fill their ranges.
  EXPECT_GT(spreadA, 0.07);
  EXPECT_GT(spreadP, 7);
}

// Draws are checked to cover [-1, 1]: extremes beyond 0.999, mean 0 and mean square 1/3. With
// 20000 draws the mean's standard error is about 0.577 / sqrt(20000) ≈ 0.004, so 0.02 is about
// five of them.
TEST_F(DeviationTest, GeneratorIsUniformOverItsRange) {
  c2DArray::SetRndSeed(1);
  const int n = 20000;
  double sum = 0, sum2 = 0, lo = 1, hi = -1;
  for (int i = 0; i < n; ++i) {
    const double r = c2DArray::GetRnd(0, 1);
    sum += r;
    sum2 += r * r;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_GE(lo, -1);
  EXPECT_LE(hi, 1);
  EXPECT_LT(lo, -0.999);
  EXPECT_GT(hi, 0.999);
  EXPECT_NEAR(sum / n, 0, 0.02);
  EXPECT_NEAR(sum2 / n, 1.0 / 3, 0.01);  // variance of a uniform on [-1, 1]
}

// Random phase errors of spread sigma lower the broadside gain of a big array by the Ruze
// factor exp(-sigma^2) (plus the incoherent floor 1/N of a finite array).
TEST_F(DeviationTest, PhaseErrorsLowerTheMainLobeAsRuzePredicts) {
  // 32 emitters 15 mm apart with phase errors only; each trial writes a new perturbed file and
  // reads it back.
  const int n = 32, trials = 150;
  const std::string src = LineFile("src.dat", n, 15);
  c2DArray::SetRndSeed(12345);
  for (double boundDeg : {20.0, 45.0}) {
    double mean = 0;
    for (int t = 0; t < trials; ++t) {
      c2DArray d;
      ASSERT_TRUE(d.MakeDeviation(C(src), C(Path("ruze.dat")), 0, 0, 0, boundDeg)) << d.GetError();
      c2DArray a;
      a.ReadData(C(Path("ruze.dat")));
      // The angle kPi / 2 is broadside here; |E|² / N² is 1 for the unperturbed array, and it is
      // averaged over the trials.
      const double re = a.CalculateRealWQ(kPi / 2), im = a.CalculateImageWQ(kPi / 2);
      mean += (re * re + im * im) / (n * n) / trials;
    }
    // For 20 degrees, b = 0.349 and sigma² = 0.0406, giving 0.960 + 0.040 / 32 ≈ 0.9615. For 45
    // degrees, sigma² = 0.206, giving 0.814 + 0.186 / 32 ≈ 0.820.
    const double b = boundDeg * kPi / 180, sigma2 = b * b / 3;  // variance of a uniform on [-b, b]
    const double ruze = std::exp(-sigma2) + (1 - std::exp(-sigma2)) / n;
    // The mean must also fall below the second-order bound 1 − sigma²/2.
    EXPECT_LT(mean, 1 - sigma2 / 2) << boundDeg;
    EXPECT_NEAR(mean, ruze, 0.015) << boundDeg;
  }
}

TEST_F(DeviationTest, DeviationFileAtRequiredAnglesReadsBackAsRequiredPattern) {
  // Two emitters half a wavelength apart at 10 GHz: full field broadside, none along the axis.
  const std::string dat = LineFile("two.dat", 2, 299.792458 / 20);
  // Only three points are expected from this file: the header, the "!" line, "1, 2" and "5" yield
  // none. Text after a pair ("first point") and a tab separator are accepted.
  const std::string opt = Write("req.opt",
                                "Required pattern\n"
                                "! angle amplitude\n"
                                "  -90 0.9 first point\n"
                                "1, 2\n"
                                "5\n"
                                "0\t0.1\n"
                                "90 0.95\n");
  CString error;
  ASSERT_TRUE(CalculatePatternDeviation(C(dat), C(opt), C(Path("out.dev")), error)) << (const char*)error;
  const std::string text = Slurp(Path("out.dev"));
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  // The output begins with this single "!" header line, then one line per required angle.
  EXPECT_EQ(header, "!Degree\tAmplitudeDirectPatternRequired\tAmplitudeDirectPattern");
  // A small array's curve peaks at 1/1.001, as every curve of the viewer does.
  const double peak = 1 / 1.001;
  // Along the axis (0 degrees) the half-wavelength in-phase pair cancels, so the computed value is
  // 0 there.
  const double want[3][3] = {{-90, 0.9, peak}, {0, 0.1, 0}, {90, 0.95, peak}};
  for (const auto& w : want) {
    double angle = 0, required = 0, computed = 0;
    ASSERT_TRUE(in >> angle >> required >> computed);
    EXPECT_NEAR(angle, w[0], 1e-9);
    EXPECT_EQ(required, w[1]);
    EXPECT_NEAR(computed, w[2], 1e-5) << angle;
  }
  double extra;
  EXPECT_FALSE(in >> extra);

  // The deviation file serves as the required pattern of a second run: the same points.
  ASSERT_TRUE(CalculatePatternDeviation(C(dat), C(Path("out.dev")), C(Path("again.dev")), error))
      << (const char*)error;
  // Rereading the .dev output as a required pattern reproduces it exactly: its "!" header is
  // skipped and each line's first two numbers are taken as angle and amplitude.
  EXPECT_EQ(Slurp(Path("again.dev")), text);
}

TEST_F(DeviationTest, BigArrayUsesTheRequiredAngles) {
  // 401 emitters (a big array) packed into 40 mm, so its power integral stays quick.
  const std::string dat = LineFile("big.dat", 401, 0.1);
  const std::string opt = Write("req.opt", "0 1\n45 1\n90 1\n");
  CString error;
  ASSERT_TRUE(CalculatePatternDeviation(C(dat), C(opt), C(Path("big.dev")), error)) << (const char*)error;
  std::istringstream in(Slurp(Path("big.dev")));
  std::string header;
  std::getline(in, header);
  double angle[3], required, computed[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(in >> angle[i] >> required >> computed[i]);
  double extra;
  EXPECT_FALSE(in >> extra) << "only the required angles";
  EXPECT_NEAR(angle[0], 0, 1e-9);
  EXPECT_NEAR(angle[1], 45, 1e-9);
  EXPECT_NEAR(angle[2], 90, 1e-9);
  // Values are scaled by the largest one among the required angles, so broadside is exactly 1
  // here.
  EXPECT_EQ(computed[2], 1);  // broadside: the largest value among the required angles
  // Elsewhere the uniform line's array factor sin(N u / 2) / (N sin(u / 2)), u = k d cos(phi).
  const double k = 2 * kPi * 10e9 / 299792458.0, d = 0.1e-3;
  for (int i = 0; i < 2; ++i) {
    const double u = k * d * std::cos(angle[i] * kPi / 180);
    EXPECT_NEAR(computed[i], std::fabs(std::sin(401 * u / 2) / (401 * std::sin(u / 2))), 2e-5) << angle[i];
  }
}

TEST_F(DeviationTest, ErrorsNameTheirCause) {
  const std::string dat = LineFile("one.dat", 1, 0);
  const std::string one = Write("one.opt", "header\n10 1\n");
  const std::string commas = Write("commas.opt", "0, 1\n10, 1\n20, 1\n");
  const std::string good = Write("good.opt", "0 1\n10 1\n");
  const std::string missing = Path("missing.opt"), pipe = Path("pipe.opt");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  struct Case {
    std::string opt;
    int n;
    std::string want;
  };
  // Each row gives the optimization file, the emitter count and the exact message. The commas file
  // yields no points at all, because "0, 1" is not read as a pair.
  const std::vector<Case> cases = {
      {"", 1, "Error: File name for required directional pattern is bad {}"},
      {missing, 1, "Error when open optimization file " + missing},
      {pipe, 1, "Error when open optimization file " + pipe + ": not a regular file but a device, a pipe or a folder"},
      {one, 1, "Error in optimization file " + one + ". Number Angles points  = 1 < 2"},
      {commas, 1, "Error in optimization file " + commas + ". Number Angles points  = 0 < 2"},
      {good, 0, "Error Number of emitter = 0 < 1 "},
  };
  for (const Case& c : cases) {
    c2DArray a;
    EXPECT_EQ(a.OptimizationInit(C(c.opt), c.n), 0) << c.want;
    EXPECT_STREQ(a.GetError(), c.want.c_str());
  }

  c2DArray a;
  ASSERT_TRUE(a.OptimizationInit(C(good), 1)) << a.GetError();
  EXPECT_EQ(a.GetnAngle(), 2);
  a.SetszOneExpression(C("1."));
  a.SetIzl(0, 0, 0, 1, 0);
  // An empty output name is refused with this text before any file is opened.
  EXPECT_EQ(a.SaveDeviationDirectionalPattern(C(std::string())), 0);
  EXPECT_STREQ(a.GetError(), "Output File name is NULL");

  c2DArray b;
  ASSERT_TRUE(b.OptimizationInit(C(good), 1));
  b.SetszOneExpression(C("1."));
  b.SetIzl(0, 0, 0, 1, 0);
  const std::string nowhere = Path("no/such/dir.dev");
  EXPECT_EQ(b.SaveDeviationDirectionalPattern(C(nowhere)), 0);
  EXPECT_EQ(std::string(b.GetError()), "Error when open output data file " + nowhere);

  // Outputs replace their file and are never written through a link: the file it leads to
  // keeps its bytes.
  const std::string kept = Write("kept.txt", "kept\n"), link = Path("link.dev");
  // Both the direct save and MakeDeviation refuse the link with a message naming the link and its
  // target, and the target keeps its bytes.
  ASSERT_EQ(0, ::symlink(kept.c_str(), link.c_str()));
  const std::string refused = "Error when open output data file " + link + ": a symbolic link to " + kept +
                              ": a file is never written through a link";
  c2DArray deviation;
  ASSERT_TRUE(deviation.OptimizationInit(C(good), 1));
  deviation.SetszOneExpression(C("1."));
  deviation.SetIzl(0, 0, 0, 1, 0);
  EXPECT_EQ(deviation.SaveDeviationDirectionalPattern(C(link)), 0);
  EXPECT_EQ(std::string(deviation.GetError()), refused);
  c2DArray moved;
  EXPECT_EQ(moved.MakeDeviation(C(dat), C(link), 0, 0, 10, 10), 0);
  EXPECT_EQ(std::string(moved.GetError()), refused);
  EXPECT_EQ(Slurp(kept), "kept\n");
  // A protected output is refused with its cause and keeps its bytes.
  const std::string locked = Write("locked.dev", "kept\n");
  // A read-only output is refused with its cause rather than replaced.
  ASSERT_EQ(0, ::chmod(locked.c_str(), 0444));
  c2DArray guarded;
  ASSERT_TRUE(guarded.OptimizationInit(C(good), 1));
  guarded.SetszOneExpression(C("1."));
  guarded.SetIzl(0, 0, 0, 1, 0);
  EXPECT_EQ(guarded.SaveDeviationDirectionalPattern(C(locked)), 0);
  EXPECT_EQ(std::string(guarded.GetError()), "Error when open output data file " + locked + ": the file is read-only");
  EXPECT_EQ(Slurp(locked), "kept\n");

  c2DArray c;
  const std::string absent = Path("absent.dat");
  // When the input cannot be read, no output file is created.
  EXPECT_EQ(c.MakeDeviation(C(absent), C(Path("out.dat")), 0, 0, 10, 10), 0);
  EXPECT_EQ(std::string(c.GetError()), "Error when open input data file " + absent);
  EXPECT_FALSE(std::ifstream(Path("out.dat")).good()) << "nothing written after a failed read";

  CString error;
  // CalculatePatternDeviation hands the failing step's message out through the CString, in the
  // same text OptimizationInit produces.
  EXPECT_EQ(CalculatePatternDeviation(C(dat), C(one), C(Path("x.dev")), error), 0);
  EXPECT_STREQ((const char*)error, ("Error in optimization file " + one + ". Number Angles points  = 1 < 2").c_str());
}

}  // namespace
