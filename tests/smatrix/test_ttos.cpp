// One S-matrix column from the port signals of a sine run.
#include <cmath>
#include <complex>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include "qor_smatrix.h"
#include "smatrix_fixture.h"

namespace {

// Frequency of every run here, and the default filing frequency of convert().
const double kF = 1e9;
// Angular frequency of kF, the factor of t in all the test sines.
const double kW = 2 * M_PI * kF;
const double kDt = 1e-11;  // 100 samples a period

// Entry (row, col) of an n-by-n matrix kept row after row: with n = 2, row 1 and column 0 is
// element 2.
std::complex<double> at(const std::vector<_complex>& m, int n, int row, int col) {
  const _complex& v = m[(size_t)row * n + col];
  return {v.x, v.y};
}

// Builds a port from its two signal functions. In the tests below, a port whose first function is
// zero counts as not excited.
TPort port(std::function<double(double)> up, std::function<double(double)> uo) {
  TPort p;
  p.up = std::move(up);
  p.uo = std::move(uo);
  return p;
}

// Signal of a port that carries nothing.
double zero(double) { return 0; }

class TtoSTest : public SMatrixTest {
 protected:
  // Input and output files of the conversion, placed by the fixture's path(). The .s stays between
  // conversions of one test.
  std::string t = path("run.t"), s = path("run.s");

  // Runs the conversion; returns its error text.
  std::string convert(const TFileLayout& layout, double tmin, double tmax, double freq = kF) {
    // The .t is rewritten from the layout on each call, so every call converts exactly this
    // layout.
    writeTFile(t, layout);
    conv.TtoS(t.c_str(), s.c_str(), tmin, tmax, freq);
    // The text reads "No error" when the conversion succeeded.
    return conv.GetErrorMessage().GetString();
  }
  // Empty when the last conversion raised no warning.
  std::string warning() const { return conv.matrix.warningMessage.GetString(); }
  // Puts the .t path in place of the one %s of format. Text beyond 2047 characters is cut.
  std::string withT(const char* format) const {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, t.c_str());
    return buffer;
  }

  // One converter serves the whole test, so IsError() and the messages refer to the last TtoS
  // call.
  CQorTtoS conv;
};

}  // namespace

TEST_F(TtoSTest, DelayedAndReflectedSinesGiveTheirPhasors) {
  // Port 1 excited with amplitude 2 and reflects 0.3 at +40 degrees; port 2 sees the wave
  // 0.8 times weaker and 0.37 ns later.
  const double tau = 0.37e-9, gamma = 0.3, theta = 40 * M_PI / 180, a = 0.8;
  // 1000 rows of 10 ps span 0 to 9.99 ns. The window from 2 to 9 ns starts after tau, so both
  // ports are steady, and it holds 7 whole periods.
  TFileLayout layout;
  layout.freq = kF;
  layout.rows = 1000;
  layout.dt = kDt;
  layout.ports = {port([](double t) { return 2 * std::sin(kW * t); },
                     [&](double t) { return 2 * gamma * std::sin(kW * t + theta); }),
                port(zero, [&](double t) { return t < tau ? 0.0 : 2 * a * std::sin(kW * (t - tau)); })};
  ASSERT_EQ("No error", convert(layout, 2e-9, 9e-9));
  EXPECT_EQ("", warning());
  SFileContent c = readSFile(s);
  ASSERT_EQ(1u, c.freqs.size());
  EXPECT_EQ(kF, c.freqs[0]);
  // S11 is the outgoing phasor over the incident one: 2*0.3 at 40 degrees over 2 at 0 degrees
  // gives 0.3 at 40 degrees.
  EXPECT_NEAR(0, std::abs(at(c.matrices[0], 2, 0, 0) - std::polar(gamma, theta)), 1e-9);
  // Port 2's wave has amplitude 2*0.8 and is delayed by tau. Over the incident amplitude 2 this
  // gives 0.8 at phase -w*tau.
  EXPECT_NEAR(0, std::abs(at(c.matrices[0], 2, 1, 0) - std::polar(a, -kW * tau)), 1e-9);
  // Element 1 is row 0, column 1, which only an excitation of port 2 fills.
  EXPECT_EQ(S_NOT_COMPUTED, c.matrices[0][1].x);

  // The other excitation fills column 2 of the same frequency.
  layout.ports = {port(zero, [&](double t) { return 0.5 * std::sin(kW * t - 1.0); }),
                port([](double t) { return std::sin(kW * t); }, [](double t) { return 0.1 * std::sin(kW * t); })};
  // Here port 2 is excited with amplitude 1, so S12 = 0.5 at -1 rad and S22 = 0.1.
  ASSERT_EQ("No error", convert(layout, 2e-9, 9e-9));
  c = readSFile(s);
  ASSERT_EQ(1u, c.freqs.size());
  EXPECT_NEAR(0, std::abs(at(c.matrices[0], 2, 0, 1) - std::polar(0.5, -1.0)), 1e-9);
  EXPECT_NEAR(0, std::abs(at(c.matrices[0], 2, 1, 1) - 0.1), 1e-9);
  // Column 1 from the first conversion stays in the same .s row.
  EXPECT_NEAR(0, std::abs(at(c.matrices[0], 2, 1, 0) - std::polar(a, -kW * tau)), 1e-9);
}

TEST_F(TtoSTest, WaveNotYetArrivedIsWarnedAbout) {
  TFileLayout layout;
  layout.freq = kF;
  // 400 rows of 10 ps. The window ending at 3.995 ns holds all of them, which makes 399 pairs of
  // neighbouring samples.
  layout.rows = 400;
  layout.dt = kDt;
  layout.ports = {port([](double t) { return std::sin(kW * t); }, zero),
                port(zero, [](double t) { return t < 1.505e-9 ? 0.0 : std::sin(kW * t); })};
  ASSERT_EQ("No error", convert(layout, 0, 3.995e-9));
  // Port 1 has no outgoing wave at all (399 zero pairs); port 2 waits 150 pairs.
  EXPECT_EQ(withT("the SMATRIX window Tmin=0; Tmax=3.995e-09 of file {%s} contains pairs of zero samples (the wave "
                  "has not come yet): 399 of 399 pairs at input 1 (inputs with such pairs: 2). They enter the average "
                  "as 0 and decrease |S|; if this is not meant, move Tmin of SMATRIX to the steady state"),
            warning());
  SFileContent c = readSFile(s);
  // Zero pairs lower the average: |S21| = 249/399 of the wave's amplitude.
  EXPECT_NEAR(249.0 / 399.0, std::abs(at(c.matrices[0], 2, 1, 0)), 1e-9);
}

TEST_F(TtoSTest, FilingFrequencyFarFromTheRunsIsWarnedAbout) {
  TFileLayout layout;
  layout.freq = kF;
  layout.rows = 50;
  layout.dt = kDt;
  layout.ports = {port([](double t) { return std::sin(kW * t); }, [](double t) { return std::cos(kW * t); })};
  // A filing frequency 5 parts per million off the .t FREQ passes without a warning; 20 parts per
  // million, below, draws one.
  ASSERT_EQ("No error", convert(layout, 0, 1, kF * 1.000005));
  EXPECT_EQ("", warning());
  ASSERT_EQ("No error", convert(layout, 0, 1, kF * 1.00002));
  char expected[2048];
  std::snprintf(expected, sizeof expected,
                "S of file {%s} is calculated at FREQ = 1e+09 Hz of the .t, but is written under the frequency "
                "1.00002e+09 Hz (the X value of the row); if X is a frequency, put the FREQ of the task there",
                t.c_str());
  EXPECT_EQ(expected, warning());
  SFileContent c = readSFile(s);
  // Two filing frequencies give two rows in one .s.
  ASSERT_EQ(2u, c.freqs.size());
  // cos(wt) is sin(wt + 90 degrees), so S11 over a unit incident sine is j.
  EXPECT_NEAR(0, std::abs(at(c.matrices[1], 1, 0, 0) - std::complex<double>(0, 1)), 1e-9);
}

TEST_F(TtoSTest, IncidentPhasorNearOneIsNotDividedBy) {
  TFileLayout layout;
  layout.freq = kF;
  layout.rows = 50;
  layout.dt = kDt;
  layout.ports = {port([](double t) { return 1.0005 * std::sin(kW * t); }, [](double t) { return std::sin(kW * t); })};
  ASSERT_EQ("No error", convert(layout, 0, 1));
  // Dividing by the incident amplitude 1.0005 would give 0.9995. The expected 1.0 shows that an
  // incident phasor this close to 1 is left as 1.
  EXPECT_NEAR(1.0, readSFile(s).matrices[0][0].x, 1e-9);
}

TEST_F(TtoSTest, FailuresNameTheirCause) {
  auto sine = [](double t) { return std::sin(kW * t); };
  TFileLayout base;
  base.freq = kF;
  base.rows = 10;
  base.dt = kDt;
  // Ten rows of 10 ps, from 0 to 90 ps. Port 1 is excited and reflects fully; port 2 is not
  // excited.
  base.ports = {port(sine, sine), port(zero, sine)};
  // The windows from 0 to 45 ps and from 0 to 55 ps hold rows 0-4 and 0-5: five points are
  // refused, six are accepted.
  struct Case {
    const char* what;
    std::function<void(TFileLayout&)> change;
    double tmin, tmax;
    const char* expected;  // %s: the .t path
  } cases[] = {
      {"empty window", nullptr, 1e-9, 1e-9, "Tmax <= Tmin"},
      {"five rows", nullptr, 0, 4.5e-11, "nPoint is 5 ( <=5 ) ( Tmin=0; Tmax=4.5e-11 ) in file {%s}"},
      {"six rows", nullptr, 0, 5.5e-11, "No error"},
      {"two excited", [&](TFileLayout& s) { s.ports[1].up = sine; }, 0, 1, "Not one is exited of inputs in file {%s}"},
      {"none excited", [&](TFileLayout& s) { s.ports[0].up = zero; }, 0, 1, "There are no exited inputs in file {%s}"},
      {"no frequency", [&](TFileLayout& s) { s.freq = -1; }, 0, 1, "TtoSOne: input 0 in file {%s}"},
      {"weak incident", [&](TFileLayout& s) { s.ports[0].up = [](double t) { return 1e-13 * std::sin(kW * t); }; }, 0,
       1, "No incident wave (Up) of the excited input 1 in the window Tmin=0; Tmax=1 in file {%s}"},
      {"diverged",
       [&](TFileLayout& s) {
         // Rows 6 to 9 of port 2's outgoing signal are infinite.
         s.ports[1].uo = [](double t) { return t > 5e-11 ? std::numeric_limits<double>::infinity() : 1.0; };
       },
       0, 1, "S of input 2 is not a number (NaN or Inf: the field of the calculation diverged) in file {%s}"},
      {"no ports", [&](TFileLayout& s) { s.ports.clear(); }, 0, 1, "Number of Input is 0 ( < 1 ) in file {%s}"},
      // An S-matrix holds 20 inputs: a file of more is refused before its arrays are sized.
      {"too many ports", [&](TFileLayout& s) { s.ports.resize(21, port(zero, sine)); }, 0, 1,
       "Number of Input is 21 ( > 20 ) in file {%s}"},
  };
  // Each case starts from a fresh copy of base. Expected texts without %s pass through withT
  // unchanged.
  for (const Case& c : cases) {
    TFileLayout layout = base;
    if (c.change) c.change(layout);
    EXPECT_EQ(withT(c.expected), convert(layout, c.tmin, c.tmax)) << c.what;
    // IsError() is set for every case whose text is not "No error".
    EXPECT_EQ(std::string(c.expected) != "No error", (bool)conv.IsError()) << c.what;
  }

  // The last case left a 21-port file, so the base file is restored for the edits of its text
  // below.
  writeTFile(t, base);
  // missing.t is never made, so the open fails.
  conv.TtoS(path("missing.t").c_str(), s.c_str(), 0, 1, kF);
  EXPECT_EQ("Can't open file {" + path("missing.t") + "}", std::string(conv.GetErrorMessage()));
  // An empty name is reported as NULL.
  conv.TtoS("", s.c_str(), 0, 1, kF);
  EXPECT_EQ("TFileName is NULL", std::string(conv.GetErrorMessage()));

  std::string text = readBytes(t);
  // Cuts the file at its last space and ends it with a value that is not a number.
  writeBytes(t, text.substr(0, text.rfind(' ')) + " x\r\n");
  conv.TtoS(t.c_str(), s.c_str(), 0, 1, kF);
  EXPECT_EQ(withT("Error when read file {%s}"), std::string(conv.GetErrorMessage()));
  // Adds one more row after the intact data; reading it fails with the time error.
  writeBytes(t, text + "        9 bad\r\n");
  conv.TtoS(t.c_str(), s.c_str(), 0, 1, kF);
  EXPECT_EQ(withT("Can't read time in file {%s}"), std::string(conv.GetErrorMessage()));

  // A ".s" path holding something else is never overwritten, nor written through a link; the
  // library's cause follows.
  writeBytes(s, "not an S-matrix");
  convert(base, 0, 1);
  char expected[2048];
  std::snprintf(expected, sizeof expected, "Save: error when save to %s from file {%s}: File %s is not an S-matrix file",
                s.c_str(), t.c_str(), s.c_str());
  EXPECT_EQ(expected, std::string(conv.GetErrorMessage()));
  // The file that was not an S-matrix keeps its bytes.
  EXPECT_EQ("not an S-matrix", readBytes(s));
  const std::string good = path("good.s"), link = path("link.s");
  writeTFile(t, base);
  conv.TtoS(t.c_str(), good.c_str(), 0, 1, kF);
  ASSERT_EQ("No error", std::string(conv.GetErrorMessage()));
  // A valid .s for the link to point at.
  const std::string filed = readBytes(good);
  ASSERT_EQ(0, ::symlink(good.c_str(), link.c_str()));
  conv.TtoS(t.c_str(), link.c_str(), 0, 1, kF);
  std::snprintf(expected, sizeof expected,
                "Save: error when save to %s from file {%s}: Can't write S-matrix file %s: a symbolic link to %s: a "
                "file is never written through a link",
                link.c_str(), t.c_str(), link.c_str(), good.c_str());
  EXPECT_EQ(expected, std::string(conv.GetErrorMessage()));
  // The link's target keeps the bytes it had.
  EXPECT_EQ(filed, readBytes(good));

  // A pipe would hold the open and a device would never end: neither is read.
  const std::string pipe = path("pipe.t"), zeroLink = path("zero.t");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  ASSERT_EQ(0, ::symlink("/dev/zero", zeroLink.c_str()));
  // Both are refused by the same check, which names the path as given.
  for (const std::string& p : {pipe, zeroLink}) {
    conv.TtoS(p.c_str(), path("other.s").c_str(), 0, 1, kF);
    EXPECT_EQ("Can't open file {" + p + "}: not a regular file but a device, a pipe or a folder",
              std::string(conv.GetErrorMessage()));
  }
}
