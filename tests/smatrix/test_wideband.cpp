// S-matrix columns at many frequencies from one pulsed or multi-tone run.
#include <cmath>
#include <complex>

#include "qor_wideband.h"

#include <sys/stat.h>
#include "smatrix_fixture.h"

namespace {

const double kDt = 1e-12;
const double kT0 = 0.6e-9;    // pulse centre: the pulse is nil at the start of the run
const double kWidth = 0.1e-9;  // Gaussian width
const double kFc = 10e9;       // carrier
const double kDelay = 100 * kDt;
const double kLoss = 0.5;

double pulse(double t) {
  const double x = (t - kT0) / kWidth;
  return std::exp(-x * x) * std::sin(2 * M_PI * kFc * (t - kT0));
}

std::complex<double> at(const std::vector<_complex>& m, int n, int row, int col) {
  const _complex& v = m[(size_t)row * n + col];
  return {v.x, v.y};
}

double zero(double) { return 0; }

class WidebandTest : public SMatrixTest {
 protected:
  std::string t = path("wb.t"), s = path("wb.s");
  CQorWideband wb;

  // A matched line: the pulse leaves port 2 attenuated and delayed; ports beyond 2 see nothing.
  TFileLayout line(int ports = 2) {
    TFileLayout layout;
    layout.wideband = 1;
    layout.dt = kDt;
    layout.rows = 2000;
    layout.ports.resize((size_t)ports);
    for (auto& p : layout.ports) p.up = p.uo = zero;
    layout.ports[0].up = pulse;
    layout.ports[0].uo = [](double t) { return 0.2 * pulse(t - 30 * kDt); };
    layout.ports[1].uo = [](double t) { return kLoss * pulse(t - kDelay); };
    return layout;
  }
  std::string run(const TFileLayout& layout, double tmin = 0, double tmax = 0) {
    writeTFile(t, layout);
    wb.Process(t.c_str(), s.c_str(), tmin, tmax);
    return wb.GetErrorMessage().GetString();
  }
  // A port line for port 1: 1 mm grid, 20 mm aperture (cutoff 7.5 GHz), reference frequency f0.
  static TFileLayout withPortLine(TFileLayout layout, double f0) {
    layout.ports[0].step = 1e-3;
    layout.ports[0].aperture = 0.02;
    layout.ports[0].refFreq = f0;
    return layout;
  }
  static std::complex<double> transfer(double f) { return std::polar(kLoss, -2 * M_PI * f * kDelay); }
  static std::complex<double> reflection(double f) { return std::polar(0.2, -2 * M_PI * f * 30 * kDt); }
};

}  // namespace

TEST_F(WidebandTest, PulseThroughDelayAtListedFrequencies) {
  TFileLayout layout = line();
  layout.sigFreq = " 9e9 -5 1.05e10 1.1e10";
  ASSERT_EQ("No error", run(layout));
  EXPECT_EQ("", std::string(wb.GetWarningMessage()));
  EXPECT_FALSE(wb.bContinuous);
  SFileContent c = readSFile(s);
  ASSERT_EQ((std::vector<double>{9e9, 1.05e10, 1.1e10}), c.freqs);
  for (size_t k = 0; k < c.freqs.size(); ++k) {
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 1, 0) - transfer(c.freqs[k])), 1e-9) << c.freqs[k];
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 0, 0) - reflection(c.freqs[k])), 1e-9) << c.freqs[k];
    EXPECT_EQ(S_NOT_COMPUTED, c.matrices[k][1].x);
  }
  // The power of the column written, which the kernel checks against what the port gave.
  EXPECT_EQ(1, wb.nMaxPowerColumn);
  EXPECT_NEAR(kLoss * kLoss + 0.2 * 0.2, wb.dMaxPower, 1e-9);
}

// The kernel's runaway warning reads the largest sum of |Si1|^2 over the frequencies and where it
// lies: two paths that meet again through port 2 make the sum peak at 10 GHz, between the ends.
TEST_F(WidebandTest, TheLargestColumnPowerOverTheFrequenciesIsKept) {
  ASSERT_EQ("No error", run(twoPathLayout()));
  SFileContent c = readSFile(s);
  ASSERT_EQ((std::vector<double>{9e9, 1e10, 1.1e10}), c.freqs);
  std::vector<double> sums;
  for (size_t k = 0; k < c.freqs.size(); ++k)
    sums.push_back(std::norm(at(c.matrices[k], 2, 0, 0)) + std::norm(at(c.matrices[k], 2, 1, 0)));
  EXPECT_NEAR(0.68, sums[1], 1e-9);
  EXPECT_NEAR(0.04 + 0.34 + 0.3 * std::cos(0.2 * M_PI), sums[0], 1e-9);
  EXPECT_NEAR(sums[0], sums[2], 1e-9);
  EXPECT_EQ(1, wb.nMaxPowerColumn);
  EXPECT_NEAR(sums[1], wb.dMaxPower, 1e-12);
  EXPECT_EQ(1e10, wb.dMaxPowerFreq);
}

TEST_F(WidebandTest, PulseBandFoundInTheSpectrum) {
  ASSERT_EQ("No error", run(line()));
  SFileContent c = readSFile(s);
  // One spectral peak: the band above a tenth of it, sampled at 21 frequencies around 10 GHz.
  ASSERT_EQ(21u, c.freqs.size());
  EXPECT_LT(c.freqs.front(), 7e9);
  EXPECT_GT(c.freqs.back(), 13e9);
  EXPECT_NEAR(10e9, (c.freqs.front() + c.freqs.back()) / 2, 0.2e9);
  for (size_t k = 0; k < c.freqs.size(); ++k) {
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 1, 0) - transfer(c.freqs[k])), 1e-9) << c.freqs[k];
  }
}

TEST_F(WidebandTest, ContinuousTonesAreFitted) {
  // Three tones that run to the end of the file: a continuous excitation.
  auto comb = [](double t) {
    return std::sin(2 * M_PI * 1e9 * t) + 0.5 * std::cos(2 * M_PI * 1.5e9 * t) + 0.7 * std::sin(2 * M_PI * 2e9 * t);
  };
  TFileLayout layout = line();
  layout.dt = 1e-11;
  layout.sigFreq = " 1e9 1.5e9 2e9";
  layout.ports[0].up = comb;
  layout.ports[0].uo = zero;
  layout.ports[1].uo = [&](double t) { return t < kDelay ? 0.0 : kLoss * comb(t - kDelay); };
  ASSERT_EQ("No error", run(layout));
  EXPECT_TRUE(wb.bContinuous);
  SFileContent c = readSFile(s);
  ASSERT_EQ(3u, c.freqs.size());
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 1, 0) - transfer(c.freqs[k])), 1e-9) << c.freqs[k];
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 0, 0)), 1e-9) << c.freqs[k];
  }
}

TEST_F(WidebandTest, ContinuousTonesFoundInTheSpectrum) {
  auto comb = [](double t) {
    return std::sin(2 * M_PI * 1e9 * t) + std::sin(2 * M_PI * 1.5e9 * t) + std::sin(2 * M_PI * 2e9 * t);
  };
  TFileLayout layout = line();
  layout.dt = 1e-11;
  layout.ports[0].up = comb;
  layout.ports[0].uo = zero;
  layout.ports[1].uo = [&](double t) { return t < kDelay ? 0.0 : kLoss * comb(t - kDelay); };
  ASSERT_EQ("No error", run(layout));
  SFileContent c = readSFile(s);
  ASSERT_EQ(3u, c.freqs.size());
  const double expected[3] = {1e9, 1.5e9, 2e9};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(expected[k], c.freqs[k], 15e6);  // neighbouring tones pull the peaks a little
    EXPECT_NEAR(0, std::abs(at(c.matrices[k], 2, 1, 0) - transfer(c.freqs[k])), 1e-3) << c.freqs[k];
  }
}

TEST_F(WidebandTest, MismatchCorrectionOfTheExcitedPort) {
  auto withPorts = [&](TFileLayout layout, double f0) {
    for (auto& p : layout.ports) {
      p.step = 1e-3;
      p.aperture = 0.02;  // cutoff 7.5 GHz
      p.refFreq = f0;
    }
    layout.sigFreq = " 9e9 1.1e10";
    return layout;
  };
  for (int ports : {2, 3}) {
    ASSERT_EQ("No error", run(withPorts(line(ports), 1e10))) << ports;
    SFileContent fixed = readSFile(s);
    std::remove(s.c_str());
    TFileLayout plain = line(ports);
    plain.sigFreq = " 9e9 1.1e10";
    ASSERT_EQ("No error", run(plain));
    SFileContent raw = readSFile(s);
    std::remove(s.c_str());
    ASSERT_EQ(2u, fixed.freqs.size());
    for (int k = 0; k < 2; ++k) {
      // Two ports: both entries move; more ports: only the excited one.
      EXPECT_GT(std::abs(at(fixed.matrices[k], ports, 0, 0) - at(raw.matrices[k], ports, 0, 0)), 1e-4);
      const double other = std::abs(at(fixed.matrices[k], ports, 1, 0) - at(raw.matrices[k], ports, 1, 0));
      if (ports == 2) EXPECT_GT(other, 1e-4);
      else EXPECT_EQ(0, other);
    }
  }
  // At the reference frequency the port is matched: nothing changes.
  TFileLayout at10 = withPorts(line(), 1e10);
  at10.sigFreq = " 1e10";
  ASSERT_EQ("No error", run(at10));
  EXPECT_NEAR(0, std::abs(at(readSFile(s).matrices[0], 2, 1, 0) - transfer(1e10)), 1e-9);
}

TEST_F(WidebandTest, FrequenciesOutsideThePortsBandFailAlone) {
  TFileLayout layout = withPortLine(line(), 1e10);
  layout.sigFreq = " 5e9 1e10";
  EXPECT_EQ("Wideband: error at 1 of 2 frequencies (5e+09 Hz) - the S-matrix is zeros there. Wideband: frequency "
            "5e+09 Hz is below the cutoff of port 1 (aperture 0.02 m)",
            run(layout));
  SFileContent c = readSFile(s);
  ASSERT_EQ(2u, c.freqs.size());
  EXPECT_EQ(0, std::abs(at(c.matrices[0], 2, 1, 0)));
  EXPECT_NEAR(0, std::abs(at(c.matrices[1], 2, 1, 0) - transfer(1e10)), 1e-9);
  // Above 106.4 GHz the grid's wave stops in the port: no cutoff, the top of the grid's band.
  TFileLayout high = layout;
  high.ports[0].up = [](double t) { return pulse(t) * std::sin(2 * M_PI * 1e11 * t); };  // 90 and 110 GHz
  high.sigFreq = " 9e10 1.1e11";
  EXPECT_EQ("Wideband: error at 1 of 2 frequencies (1.1e+11 Hz) - the S-matrix is zeros there. Wideband: frequency "
            "1.1e+11 Hz is above the band the grid carries at port 1 (aperture 0.02 m)",
            run(high));

  std::remove(s.c_str());
  layout.sigFreq = " 1e9 1.5e9 2e9 2.5e9 3e9 3.5e9 4e9 4.5e9 5e9 5.5e9 6e9 6.5e9";
  EXPECT_EQ("Wideband: error at 12 of 12 frequencies (1e+09, 1.5e+09, 2e+09, 2.5e+09, 3e+09, 3.5e+09, 4e+09, "
            "4.5e+09, 5e+09, 5.5e+09, ... Hz) - the S-matrix is zeros there. Wideband: frequency 1e+09 Hz is below "
            "the cutoff of port 1 (aperture 0.02 m)",
            run(layout));
  EXPECT_EQ(12u, readSFile(s).freqs.size());
}

TEST_F(WidebandTest, NonFiniteColumnIsAFailedFrequency) {
  // A reference frequency below the port's cutoff leaves the correction undefined.
  TFileLayout layout = withPortLine(line(), 5e9);
  layout.sigFreq = " 1e10";
  EXPECT_EQ("Wideband: error at 1 of 1 frequencies (1e+10 Hz) - the S-matrix is zeros there. Wideband: the "
            "S-matrix at 1e+10 Hz is not a number (NaN or Inf)",
            run(layout));
  SFileContent c = readSFile(s);
  ASSERT_EQ(1u, c.freqs.size());
  EXPECT_EQ(0, std::abs(at(c.matrices[0], 2, 0, 0)));
}

TEST_F(WidebandTest, DistortedSpectraAreWarnedAbout) {
  // A response still at 5 % of the peak at the end of the window.
  TFileLayout layout = line();
  layout.sigFreq = " 1e10";
  layout.ports[0].up = [](double t) { return std::exp(-std::pow((t - kT0) / kWidth, 2)); };
  layout.ports[1].uo = [](double t) { return t > 1.5e-9 ? 0.05 : 0.0; };
  ASSERT_EQ("No error", run(layout));
  EXPECT_EQ("Wideband: the response has not died away by the end of the window (t = 1.999e-09 s): 5.0% of its peak "
            "- the spectrum is distorted; make TIME (or Tmax of SMATRIX) longer",
            std::string(wb.GetWarningMessage()));
  // An incident wave still at 2 % of its peak late in the run is a continuous excitation.
  layout.ports[0].up = [](double t) { return std::exp(-std::pow((t - kT0) / kWidth, 2)) + 0.02 * std::sin(1e10 * t); };
  ASSERT_EQ("No error", run(layout));
  EXPECT_TRUE(wb.bContinuous);
  EXPECT_EQ("", std::string(wb.GetWarningMessage()));
  layout.ports[0].up = [](double t) { return std::exp(-std::pow((t - kT0) / kWidth, 2)); };
  // A window that starts inside the pulse.
  layout.ports[1].uo = zero;
  ASSERT_EQ("No error", run(layout, 0.4495e-9, 1.5e-9));
  EXPECT_EQ("Wideband: the window starts while the pulse is running (t = 4.5e-10 s): 37.5% of its peak - the "
            "spectrum is distorted; make Tmin of SMATRIX smaller",
            std::string(wb.GetWarningMessage()));
}

TEST_F(WidebandTest, FailuresNameTheirCause) {
  TFileLayout layout = line();
  layout.sigFreq = " 1e10";
  layout.wideband = 0;
  EXPECT_EQ("Wideband: file is not marked as wideband", run(layout));
  EXPECT_FALSE(CQorWideband::IsWidebandFile(t.c_str()));
  layout.wideband = 1;
  layout.rows = 7;
  EXPECT_EQ("Wideband: not enough data in the signal file", run(layout));
  EXPECT_TRUE(CQorWideband::IsWidebandFile(t.c_str()));
  EXPECT_FALSE(CQorWideband::IsWidebandFile(path("missing.t").c_str()));
  layout.rows = 8;
  EXPECT_NE("Wideband: not enough data in the signal file", run(layout));
  layout.rows = 100;
  EXPECT_EQ("Wideband: only 7 points of the .t in the window Tmin=0; Tmax=6.5e-12 s", run(layout, 0, 6.5e-12));
  layout.sigFreq = "";
  layout.ports[0].up = zero;
  EXPECT_EQ("Wideband: no excited port in the signal file", run(layout));
  layout.sigFreq = " 1e10";
  EXPECT_EQ("Wideband: no excited port", run(layout));
  EXPECT_EQ("Wideband: can not open signal file", (wb.Process(path("missing.t").c_str(), s.c_str(), 0, 0),
                                                   std::string(wb.GetErrorMessage())));
  // Each port is a column of the S-matrix: more than it holds is refused before the arrays.
  EXPECT_EQ("Wideband: 21 ports in the signal file, more than 20", run(line(21)));
  const std::string pipe = path("pipe.t");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  EXPECT_FALSE(CQorWideband::IsWidebandFile(pipe.c_str()));
  EXPECT_EQ("Wideband: can not open signal file: not a regular file but a device, a pipe or a folder",
            (wb.Process(pipe.c_str(), s.c_str(), 0, 0), std::string(wb.GetErrorMessage())));
}

TEST(WidebandMath, ProjectGivesThePhasorOfACosine) {
  CQorWideband wb;
  wb.nPoint = 1001;
  wb.pdTime = new double[1001];
  std::vector<double> x(1001);
  for (int i = 0; i < 1001; ++i) {
    wb.pdTime[i] = i * 1e-11;
    x[(size_t)i] = 0.7 * std::cos(2 * M_PI * 1e9 * wb.pdTime[i] + 0.3);
  }
  double re, im;
  wb.Project(x.data(), 1e9, 0, 1e-8, &re, &im);  // ten whole periods
  EXPECT_NEAR(0, std::abs(std::complex<double>(re, im) - std::polar(0.7, 0.3)), 1e-12);
  wb.Project(x.data(), 1e9, 2e-8, 3e-8, &re, &im);  // no rows in the span
  EXPECT_EQ(0, re);
}

TEST(WidebandMath, SolveLinear) {
  double a[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4}, b[3] = {3, 5, 5};
  ASSERT_EQ(1, CQorWideband::SolveLinear(a, b, 3));
  EXPECT_NEAR(1, b[0], 1e-14);
  EXPECT_NEAR(1, b[1], 1e-14);
  EXPECT_NEAR(1, b[2], 1e-14);
  double singular[4] = {1, 2, 2, 4}, rhs[2] = {1, 2};
  EXPECT_EQ(0, CQorWideband::SolveLinear(singular, rhs, 2));
  EXPECT_EQ(1, CQorWideband::SolveLinear(nullptr, nullptr, 0));
}
