#include <gtest/gtest.h>


#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "emitter_array.h"
#include "fieldout_files.h"
#include "test_folders.h"

namespace {

const double kPi = 3.141592653589793;
const double kLight = 299792458.0;

struct Emitter {
  double xmm = 0, ymm = 0, amplitude = 1, phaseDeg = 0;
  std::string tail;  // "FiMin = .. degree; FiMax = .. degree; kind", or empty for the short form
};

std::string EmitterFile(double ghz, const std::vector<Emitter>& e, const std::string& factor = "1.") {
  std::ostringstream s;
  s.precision(17);
  s << "Frequence = " << ghz << " Ghz;\nN = " << e.size() << ";\n" << factor << "\n";
  for (size_t i = 0; i < e.size(); ++i) {
    s << i + 1 << "   X = " << e[i].xmm << " mm; Y = " << e[i].ymm << " mm; Amplitude = " << e[i].amplitude
      << "; Faza = " << e[i].phaseDeg << " degree;";
    if (!e[i].tail.empty()) s << " " << e[i].tail;
    s << "\n";
  }
  return s.str();
}

// n emitters along x, spacing d (mm), centred on the origin, progressive phase step (degrees).
std::vector<Emitter> Line(int n, double dmm, double stepDeg = 0, const std::string& tail = "") {
  std::vector<Emitter> e(n);
  for (int i = 0; i < n; ++i) {
    e[i].xmm = (i - (n - 1) / 2.0) * dmm;
    e[i].phaseDeg = i * stepDeg;
    e[i].tail = tail;
  }
  return e;
}

class PatternTest : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  std::string Path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) {
    WriteBytes(Path(name), text);
    return Path(name);
  }
  // Reads and computes; the result file goes beside the emitter file.
  void Compute(c2DArray& a, const std::string& file) {
    std::string base = file + "~~tempDia";
    a.CalculateDiagrNapr(const_cast<char*>(file.c_str()), const_cast<char*>(base.c_str()));
  }
  int PeakIndex(c2DArray& a) {
    int best = 0;
    for (int i = 1; i < a.GetnAngle(); ++i)
      if (a.GetdAmplitudeDiagrNapr(i) > a.GetdAmplitudeDiagrNapr(best)) best = i;
    return best;
  }
};

// 2-D directivity of n in-phase isotropic emitters spaced kd apart: the mean of
// |sum exp(j kd m cos phi)|^2 over the circle is sum over pairs of J0(kd |m - n|).
double BesselDirectivity(int n, double kd) {
  double sum = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) sum += std::cyl_bessel_j(0.0, kd * std::abs(p - q));
  return n * (double)n / sum;
}

TEST_F(PatternTest, UniformLineArrayFollowsTheArrayFactor) {
  const double ghz = 10, lambdaMm = kLight / (ghz * 1e9) * 1000;
  const int n = 10;
  const double d = lambdaMm / 2;
  c2DArray a;
  Compute(a, Write("line.DAT", EmitterFile(ghz, Line(n, d))));
  ASSERT_FALSE(a.IsError()) << a.GetError();
  ASSERT_EQ(a.GetnAngle(), 400);
  const double kd = 2 * kPi * d / lambdaMm;
  double sidelobe = 0;
  for (int i = 0; i < a.GetnAngle(); ++i) {
    const double phi = a.GetdAngle(i);
    const double psi = kd * std::cos(phi);
    const double af =
        std::fabs(std::sin(psi / 2)) < 1e-12 ? 1.0 : std::fabs(std::sin(n * psi / 2) / (n * std::sin(psi / 2)));
    // The peak of the circle (broadside, an integration point) sets the scale, times 1.001.
    EXPECT_NEAR(a.GetdAmplitudeDiagrNapr(i) * 1.001, af, 1e-9) << "phi " << phi;
    if (std::fabs(std::cos(phi)) > 2.0 / n) sidelobe = std::max(sidelobe, a.GetdAmplitudeDiagrNapr(i) * 1.001);
  }
  // First nulls at cos(phi) = lambda / (n d); the first sidelobe of a 10-element array is -13 dB.
  const double null = std::acos(lambdaMm / (n * d));
  for (int i = 0; i + 1 < a.GetnAngle(); ++i)
    if (a.GetdAngle(i) <= null && a.GetdAngle(i + 1) > null) {
      EXPECT_LT(std::min(a.GetdAmplitudeDiagrNapr(i), a.GetdAmplitudeDiagrNapr(i + 1)), 0.01);
    }
  EXPECT_NEAR(20 * std::log10(sidelobe), -12.97, 0.1);
  EXPECT_NEAR(a.GetdAngle(PeakIndex(a)), kPi / 2, 0.005);
}

TEST_F(PatternTest, DirectivityOfInPhaseArraysMatchesTheBesselSum) {
  const double ghz = 3, lambdaMm = kLight / (ghz * 1e9) * 1000;
  const struct {
    int n;
    double spacing;  // wavelengths
  } cases[] = {{2, 0.5}, {5, 0.25}, {8, 0.5}, {12, 0.7}, {1, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.spacing);
    c2DArray a;
    Compute(a, Write("b.DAT", EmitterFile(ghz, Line(c.n, c.spacing * lambdaMm))));
    ASSERT_FALSE(a.IsError()) << a.GetError();
    const double expected = BesselDirectivity(c.n, 2 * kPi * c.spacing);
    // The peak is taken on the integration points, which need not hit broadside exactly.
    EXPECT_NEAR(a.GetKnd() / expected, 1.0, 5e-4);
    EXPECT_NEAR(a.GetKnd_dB(), 10 * std::log10(expected), 0.002);
    // Uniform in-phase isotropic emitters are their own reference.
    EXPECT_NEAR(a.GetKip(), 1.0, 1e-9);
    EXPECT_EQ(a.IsCalculateKip(), 0);
  }
}

// A long aperture radiating into one half plane: 2-D directivity close to 2 pi a / lambda.
TEST_F(PatternTest, OneSidedApertureDirectivity) {
  const double ghz = 10, lambdaMm = kLight / (ghz * 1e9) * 1000;
  const int n = 161;  // lambda/8 spacing over 20 wavelengths
  c2DArray a;
  Compute(a, Write("ap.DAT", EmitterFile(ghz, Line(n, lambdaMm / 8, 0, "FiMin = 0 degree; FiMax = 180 degree; 1."))));
  ASSERT_FALSE(a.IsError()) << a.GetError();
  const double width = n * lambdaMm / 8;
  EXPECT_NEAR(a.GetKnd() / (2 * kPi * width / lambdaMm), 1.0, 0.03);
  // Against a uniform in-phase array without sectors: the back lobe gone doubles Knd.
  EXPECT_NEAR(a.GetKip(), 2.0, 0.03);
}

TEST_F(PatternTest, PhaseSteeredArrayPointsWhereItShould) {
  const double ghz = 5, lambdaMm = kLight / (ghz * 1e9) * 1000;
  const double d = lambdaMm / 2;
  for (double target : {30.0, 60.0, 90.0, 125.0, 150.0}) {
    SCOPED_TRACE(target);
    // Element m carries -k d m cos(target): the wavefronts add up towards the target.
    const double step = -360 * d / lambdaMm * std::cos(target * kPi / 180);
    c2DArray a;
    Compute(a, Write("s.DAT", EmitterFile(ghz, Line(16, d, step))));
    ASSERT_FALSE(a.IsError()) << a.GetError();
    EXPECT_NEAR(a.GetdAngle(PeakIndex(a)) * 180 / kPi, target, 0.5);
  }
}

// A single emitter anywhere shows its own element pattern (peak 1 on the integration points);
// so does a common factor.
TEST_F(PatternTest, SingleEmitterShowsItsElementPattern) {
  const struct {
    const char* tail;
    const char* factor;
    double (*pattern)(double);
  } cases[] = {
      {"", "1.", [](double) { return 1.0; }},
      {"FiMin = -90 degree; FiMax = 90 degree; cos(f)", "1.",
       [](double f) { return f <= kPi / 2 + 1e-12 ? std::cos(f) : 0.0; }},
      {"FiMin = 0 degree; FiMax = 360 degree; sin(f)*sin(f)", "1.", [](double f) { return std::sin(f) * std::sin(f); }},
      {"FiMin = 300 degree; FiMax = 60 degree; 1.", "1.", [](double f) { return f <= kPi / 3 + 1e-12 ? 1.0 : 0.0; }},
      {"", "cos(f) ", [](double f) { return std::fabs(std::cos(f)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Emitter e;
    e.xmm = 7;
    e.ymm = -3;
    e.tail = c.tail;
    c2DArray a;
    Compute(a, Write("one.DAT", EmitterFile(2, {e}, c.factor)));
    ASSERT_FALSE(a.IsError()) << a.GetError();
    for (int i = 0; i < a.GetnAngle(); ++i)
      // Expressions see the angle with six significant digits.
      EXPECT_NEAR(a.GetdAmplitudeDiagrNapr(i) * 1.001, c.pattern(a.GetdAngle(i)), 1e-5) << i;
    EXPECT_STREQ(a.GetOneExpression(), c.factor[0] == '1' ? "1." : "cos(f)");
  }
}

TEST_F(PatternTest, EmitterSectorsAndValues) {
  cIzl e;
  e.SetdAmplituda(2);
  EXPECT_EQ(e.GetdAmplituda(1.0), 2.0);  // no element pattern: no sector test
  e.SetcsEmitterDirectPat(const_cast<char*>("cos(f)"));
  e.SetdFimin(0);
  e.SetdFimax(kPi / 2);
  EXPECT_DOUBLE_EQ(e.GetdAmplituda(kPi / 3), 1.0);
  EXPECT_EQ(e.GetdAmplituda(kPi), 2 * (double)FLT_MIN);
  EXPECT_EQ(e.bIsAngleInDiapazon(kPi / 2 + 1e-13), 1);
  EXPECT_EQ(e.bIsAngleInDiapazon(-0.1), 0);
  EXPECT_EQ(e.bIsAngleInDiapazon(2 * kPi + 0.1), 1);
  e.SetcsEmitterDirectPat(const_cast<char*>("sqrt(-1)"));
  EXPECT_EQ(e.GetdAmplituda(0.5), 0.0);  // an expression that fails contributes 0 silently
  e.SetdFimin(NAN);
  EXPECT_EQ(e.bIsAngleInDiapazon(0.5), 0);
  e.SetdAmplituda(0);
  EXPECT_EQ(e.GetdAmplituda(0.5), 0.0);
}

std::string FarEmitterFile() {
  std::vector<Emitter> e = Line(20, 10, 0, "FiMin = -180 degree; FiMax = 180 degree; 0.5+0.5*cos(f)");
  e.back().xmm = 1e20;
  return EmitterFile(10, e);
}

TEST_F(PatternTest, ReadingErrors) {
  const std::string row = "1   X = 0 mm; Y = 0 mm; Amplitude = 1; Faza = 0 degree;\n";
  const struct {
    std::string text;
    std::string error;  // %s: the file name
  } cases[] = {
      {"", "Error when read Frequence from input data file %s"},
      {"Frequence = 1 Ghz;\nM = 1;\n", "Error when read Number of emitter from input data file %s"},
      {"Frequence = 1 Ghz;\nN = 0;\n1.\n", "Error when read Number of emitter = 0 < 1 from input data file %s"},
      {"Frequence = 1 Ghz;\nN = 100;\n1.\n" + row, "Number of emitter N = 100 does not match the size of input data file %s"},
      {"Frequence = 1 Ghz;\nN = 2;\n1.\n" + row + "2   X = 1 mm; Y = oops\n" + row,
       "Error when read emitter N 2 from input data file %s"},
      {"Frequence = 1 Ghz;\nN = 1;\n1.\n1   X = nan mm; Y = 0 mm; Amplitude = 1; Faza = 0 degree;\n",
       "Emitter N 1 in input data file %s: value is not a finite number"},
      {"Frequence = 1 Ghz;\nN = 1;\n1.\n1   X = 0 mm; Y = 0 mm; Amplitude = 0; Faza = 0 degree;\n",
       "Directional pattern is identically zero or not a finite number"},
      {"Frequence = 1 Ghz;\nN = 1;\nzz(f\n" + row, "Error when calculate expression for one Directional Pattern {"},
      {"Frequence = nan Ghz;\nN = 1;\n1.\n" + row, "Frequence in input data file %s is not a finite number"},
      {"Frequence = -inf Ghz;\nN = 1;\n1.\n" + row, "Frequence in input data file %s is not a finite number"},
      // An emitter 1e20 mm out asks for four million integration points, each evaluating the
      // element patterns of all emitters.
      {FarEmitterFile(), "Input data file %s: the pattern needs 4000000 integration points for 20 emitters up to "
                         "1e+20 mm from the centre, too much work"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("e.DAT", c.text);
    std::string expected = c.error;
    if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, file);
    c2DArray a;
    Compute(a, file);
    ASSERT_TRUE(a.IsError()) << c.text;
    EXPECT_EQ(std::string(a.GetError()).substr(0, expected.size()), expected);
    EXPECT_EQ(a.GetKnd(), 0.0);
    EXPECT_EQ(a.GetdAmplitudeDiagrNapr(0), 0.0);
  }
  c2DArray a;
  Compute(a, Path("missing.DAT"));
  EXPECT_EQ(std::string(a.GetError()), "Error when open input data file " + Path("missing.DAT"));
  // Reading anew leaves the error state.
  Compute(a, Write("ok.DAT", EmitterFile(1, Line(2, 50))));
  EXPECT_FALSE(a.IsError()) << a.GetError();
  EXPECT_EQ(a.GetdAngle(-1), 0.0);
  EXPECT_EQ(a.GetdAngle(a.GetnAngle()), 0.0);
}

// A row with the sector fields but no element pattern falls back to the short form.
TEST_F(PatternTest, RowFormsAndSaveRoundTrip) {
  const std::string text =
      "Frequence = 2.5 Ghz;\nN = 3;\n1.\n"
      "1   X = 10 mm; Y = -4 mm; Amplitude = 0.5; Faza = 30 degree; FiMin = 0 degree; FiMax = 90 degree; cos(f)\n"
      "2   X = 0 mm; Y = 0 mm; Amplitude = 1; Faza = -45 degree; FiMin = 10 degree; FiMax = 20 degree;\n"
      "7   X = 1 mm; Y = 2 mm; Amplitude = 2; Faza = 0 degree;\nignored line\n";
  c2DArray a;
  ASSERT_TRUE(a.ReadData(const_cast<char*>(Write("rows.DAT", text).c_str()))) << a.GetError();
  EXPECT_EQ(a.GetnIzl(), 3);
  EXPECT_EQ(a.GetdFreqGHz(), 2.5);
  double x, y, amp, ph;
  ASSERT_TRUE(a.GetIzl(1, &x, &y, &amp, &ph));
  EXPECT_EQ(amp, 1);
  EXPECT_NEAR(ph, -45, 1e-9);
  EXPECT_FALSE(a.GetIzl(3, &x, &y, &amp, &ph));
  EXPECT_STREQ(a.GetError(), "Error when get emitter 3");

  c2DArray b;
  ASSERT_TRUE(b.ReadData(const_cast<char*>(Path("rows.DAT").c_str())));
  const std::string saved = Path("saved.DAT");
  ASSERT_TRUE(b.SaveData(const_cast<char*>(saved.c_str()))) << b.GetError();
  const std::string out = ReadBytes(saved);
  EXPECT_NE(out.find("1   X = 10 mm; Y = -4 mm; Amplitude = 0.5; Faza = 30 degree; FiMin = 0 degree; FiMax = 90 "
                     "degree; cos(f)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("2   X = 0 mm; Y = 0 mm; Amplitude = 1; Faza = -45 degree; FiMin = -180 degree; FiMax = 180 "
                     "degree; 1.\n"),
            std::string::npos)
      << out;
  // After a computation the factor has lost its line end; the saved file still reads back.
  std::string base = Path("rows~~tempDia");
  b.CalculateDiagrNapr(const_cast<char*>(saved.c_str()), const_cast<char*>(base.c_str()));
  ASSERT_FALSE(b.IsError()) << b.GetError();
  ASSERT_TRUE(b.SaveData(const_cast<char*>(saved.c_str())));
  c2DArray c;
  ASSERT_TRUE(c.ReadData(const_cast<char*>(saved.c_str()))) << c.GetError();
  EXPECT_EQ(c.GetnIzl(), 3);
}

TEST_F(PatternTest, ResizeAngleRelaysTheGridWithTheSameScale) {
  const double ghz = 10, lambdaMm = kLight / (ghz * 1e9) * 1000;
  c2DArray a;
  const std::string file = Write("r.DAT", EmitterFile(ghz, Line(6, lambdaMm / 2)));
  Compute(a, file);
  ASSERT_FALSE(a.IsError());
  const double knd = a.GetKnd();
  ASSERT_TRUE(a.ResizeAngle(kPi, kPi / 2)) << a.GetError();  // descending
  EXPECT_DOUBLE_EQ(a.GetdAngle(0), kPi);
  EXPECT_NEAR(a.GetdAngle(a.GetnAngle() - 1), kPi / 2, 1e-12);
  EXPECT_EQ(a.GetKnd(), knd);
  // Broadside is now on the grid: the scale of the first computation shows its peak / 1.001.
  EXPECT_NEAR(a.GetdAmplitudeDiagrNapr(a.GetnAngle() - 1), 1 / 1.001, 1e-12);
  const std::string result = ReadBytes(file + "~~tempDia1");
  EXPECT_EQ(result.rfind("Frequence = 10 Ghz;\nN = 6;\n1.\n1   X = ", 0), 0u) << result.substr(0, 80);
  EXPECT_NE(result.find("\nKip = 1;\nKip = 0 dB;\nDiagrNapr\nAngleDegree\tAmplitue\tFazaDegree\n180\t"),
            std::string::npos);
}

// The sector switch off gives every emitter the full circle.
TEST_F(PatternTest, SectorSwitch) {
  Emitter e;
  e.tail = "FiMin = 0 degree; FiMax = 90 degree; 1.";
  const std::string file = Write("sec.DAT", EmitterFile(1, {e}));
  for (int sector : {1, 0}) {
    SCOPED_TRACE(sector);
    c2DArray a;
    a.nUseSector = sector;
    Compute(a, file);
    ASSERT_FALSE(a.IsError()) << a.GetError();
    EXPECT_NEAR(a.GetdAmplitudeDiagrNapr(0) * 1.001, 1.0, 1e-12);
    EXPECT_NEAR(a.GetdAmplitudeDiagrNapr(399) * 1.001, sector ? 0.0 : 1.0, 1e-12);
    // A quarter of the circle lit: four times the directivity of the isotropic emitter (to the
    // one integration point in a thousand the sector edge adds).
    EXPECT_NEAR(a.GetKnd(), sector ? 4.0 : 1.0, 0.02);
  }
}

TEST_F(PatternTest, EmitterSettersCheckTheIndex) {
  c2DArray from, to;
  ASSERT_TRUE(from.ReadData(const_cast<char*>(Write("f.DAT", EmitterFile(1, Line(2, 10, 0, "FiMin = 0 degree; FiMax = 90 degree; cos(f)"))).c_str())));
  ASSERT_TRUE(to.ReadData(const_cast<char*>(Write("t.DAT", EmitterFile(1, Line(3, 10))).c_str())));
  ASSERT_TRUE(to.SetIzl(0, 5, 6, 2, 90));
  double x, y, a, p;
  ASSERT_TRUE(to.GetIzl(0, &x, &y, &a, &p));
  EXPECT_NEAR(x, 5, 1e-12);
  EXPECT_NEAR(p, 90, 1e-9);
  ASSERT_TRUE(to.CopyIzlSector(from, 1));
  EXPECT_FALSE(to.CopyIzlSector(from, 2));
  EXPECT_STREQ(to.GetError(), "Error when copy emitter 2");
  c2DArray b;
  ASSERT_TRUE(b.ReadData(const_cast<char*>(Path("t.DAT").c_str())));
  EXPECT_FALSE(b.SetIzl(-1, 0, 0, 0, 0));
  EXPECT_STREQ(b.GetError(), "Error when set emitter -1");
  EXPECT_EQ(b.GetnIzl(), 0);  // guarded while in error
}

}  // namespace
