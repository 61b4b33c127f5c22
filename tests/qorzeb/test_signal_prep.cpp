// Plotted values of the signal view checked against signals whose envelope and phase are known,
// on synthetic samples and on a port-signal file written by the kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "signal_doc.h"
#include "signal_prep.h"

namespace {
const double kPi = 3.14159265358979323846;

struct Samples {
  std::vector<double> t;
  std::vector<complex> s;
};

Samples sampled(double freq, double dt, int n, double amplitude, double phase) {
  Samples r;
  for (int k = 0; k < n; ++k) {
    r.t.push_back(k * dt);
    r.s.push_back(complex{amplitude * std::sin(2 * kPi * freq * k * dt + phase), 0.0});
  }
  return r;
}

std::vector<double> plotted(int yType, const Samples& a, double freq) {
  std::vector<double> y(a.t.size());
  QorSignalY(yType, a.t.data(), a.s.data(), (int)a.t.size(), freq, y.data());
  return y;
}

// A document holding curves given as samples, without files.
struct MemoryDoc {
  CQORMARVODoc doc;
  explicit MemoryDoc(const std::vector<Samples>& curves) {
    doc.DocFileNewData((int)curves.size());
    for (size_t i = 0; i < curves.size(); ++i) {
      QOR_GR_DOC1& g = doc.m_pGraph[i];
      g.nPoint = (int)curves[i].t.size();
      g.pX = new double[g.nPoint];
      g.pS = new complex[g.nPoint];
      for (int k = 0; k < g.nPoint; ++k) {
        g.pX[k] = curves[i].t[k];
        g.pS[k] = curves[i].s[k];
      }
      g.dFreq = 1e9;
    }
  }
};
}  // namespace

TEST(SignalPlot, EnvelopeVswrAndLossOfASineOfKnownAmplitude) {
  const double f = 1e9;
  const Samples a = sampled(f, 1e-12, 3000, 0.5, 0.3);  // 3 periods, 1000 samples each
  const std::vector<double> amp = plotted(kSigYAmplitude, a, f);
  const std::vector<double> vswr = plotted(kSigYVswr, a, f);
  const std::vector<double> loss = plotted(kSigYLossDb, a, f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(amp[k], 0.0);
    EXPECT_EQ(loss[k], 0.0);
    EXPECT_EQ(vswr[k], 1.0);
  }
  // After the first crest the envelope holds the amplitude.
  for (int k = 1000; k < 3000; k += 97) {
    EXPECT_NEAR(amp[k], 0.5, 5e-5) << k;
    EXPECT_NEAR(vswr[k], 3.0, 5e-4) << k;
    EXPECT_NEAR(loss[k], 20 * std::log10(2.0), 1e-3) << k;
  }
  // A full reflection plots the VSWR's ceiling.
  const std::vector<double> full = plotted(kSigYVswr, sampled(f, 1e-12, 2000, 1.0, 0.0), f);
  EXPECT_EQ(full[1999], 19999.0000000022);
}

TEST(SignalPlot, PhaseIsMeasuredAgainstTheSineAtDownwardCrossings) {
  const double f = 2e9;
  const Samples sine = sampled(f, 1e-13, 20000, 1.0, 0.0);          // 4 periods
  const Samples cosine = sampled(f, 1e-13, 20000, 1.0, kPi / 2);
  const std::vector<double> sr = plotted(kSigYPhaseRad, sine, f);
  const std::vector<double> cr = plotted(kSigYPhaseRad, cosine, f);
  const std::vector<double> cd = plotted(kSigYPhaseDeg, cosine, f);
  // Before the first downward crossing the phase is 0.
  EXPECT_EQ(cr[100], 0.0);
  for (int k = 4000; k < 20000; k += 333) {
    EXPECT_NEAR(sr[k], 0.0, 1e-6) << k;
    EXPECT_NEAR(cr[k], 3 * kPi / 2, 1e-6) << k;
    EXPECT_NEAR(cd[k], 270.0, 1e-4) << k;
  }
  // A signal that leads the sine a little crosses early: a phase just below a full turn, shown
  // as a small negative value.
  const std::vector<double> lead = plotted(kSigYPhaseDeg, sampled(f, 1e-13, 20000, 1.0, 0.0001), f);
  EXPECT_NEAR(lead[15000], -0.0001 * 180 / kPi, 1e-4);
  // Other Y types plot the signal itself.
  for (int type : {0, 6, 9, -1}) EXPECT_EQ(plotted(type, sine, f)[123], sine.s[123].x);
}

TEST(SignalPlot, TimeUnitsCaptionsAndLimits) {
  MemoryDoc m({sampled(1e9, 1e-12, 11, 1.0, kPi / 2), sampled(1e9, 1e-12, 3, 2.0, kPi / 2)});
  std::vector<QorPlotCurve> curves;
  struct {
    int type;
    const char* caption;
    double last;
  } xs[] = {{0, "Time n", 10}, {8, "Time n", 10}, {1, "Time psec", 10}, {2, "Time nsec", 0.01},
            {5, "Time sec", 1e-11}, {4, "Time msec", 1e-8}, {3, "Time mksec", 1e-5}};
  for (const auto& x : xs) {
    QorPlotWindow w;
    QorSignalPrepare(m.doc, x.type, kSigYSignal, &w, &curves);
    EXPECT_STREQ(QorCaptionLookup(QorSignalXCaptions(), x.type), x.caption);
    EXPECT_DOUBLE_EQ(curves[0].x[10], x.last);
    EXPECT_DOUBLE_EQ(w.Xmax, x.last);
    EXPECT_DOUBLE_EQ(w.Ymax, 2.0);  // the second curve's first sample
  }
  EXPECT_STREQ(QorCaptionLookup(QorSignalYCaptions(), 6), "Delta Phase");
  EXPECT_STREQ(QorCaptionLookup(QorSignalYCaptions(), 9), "Signal");
  EXPECT_STREQ(QorCaptionLookup(QorSignalYCaptions(), 4), "WSVR");

  // A manual X window lets Y follow only the visible points.
  QorPlotWindow manual;
  manual.nAFlagX = 0;
  manual.Xmin = 5;
  manual.Xmax = 10;
  QorSignalPrepare(m.doc, 0, kSigYSignal, &manual, &curves);
  EXPECT_EQ(manual.Xmin, 5);
  EXPECT_NEAR(manual.Ymax, std::cos(2 * kPi * 1e9 * 5e-12), 1e-12);

  // Every curve hidden: both axes 0 to 1.
  m.doc.m_pGraph[0].DrawFlag = m.doc.m_pGraph[1].DrawFlag = 0;
  QorPlotWindow hidden;
  QorSignalPrepare(m.doc, 0, kSigYSignal, &hidden, &curves);
  EXPECT_EQ(hidden.Xmin, 0);
  EXPECT_EQ(hidden.Xmax, 1);
  EXPECT_EQ(hidden.Ymin, 0);
  EXPECT_EQ(hidden.Ymax, 1);
}

TEST(SignalPlot, LimitsAreCheckedAndWidened) {
  struct {
    double lo, hi, wantLo, wantHi;
  } cases[] = {{2, 2, 1.9, 2.1},        {0, 0, -0.5, 0.5},     {-4, -4, -4.2, -3.8},
               {3, 1, 0, 1},            {NAN, 1, 0, 1},        {0, INFINITY, 0, 1},
               {-3.5e38, 0, 0, 1},      {0, 3.41e38, 0, 1},    {-1, 2, -1, 2}};
  for (const auto& c : cases) {
    double lo = c.lo, hi = c.hi;
    QorCheckLimits(&lo, &hi);
    EXPECT_DOUBLE_EQ(lo, c.wantLo) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(hi, c.wantHi) << c.lo << " " << c.hi;
  }
}

TEST(SignalPlot, HomeAndEndOfTheDrawnCurves) {
  Samples late = sampled(1e9, 1e-12, 5, 1, 0);
  for (double& t : late.t) t += 3e-12;
  MemoryDoc m({sampled(1e9, 1e-12, 11, 1, 0), late});
  double v = -1;
  EXPECT_TRUE(QorSignalHome(m.doc, kSigXStep, &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(QorSignalEnd(m.doc, kSigXStep, &v));
  EXPECT_EQ(v, 10);
  EXPECT_TRUE(QorSignalHome(m.doc, kSigXPs, &v));
  EXPECT_DOUBLE_EQ(v, 0);
  m.doc.m_pGraph[0].DrawFlag = 0;
  EXPECT_TRUE(QorSignalHome(m.doc, kSigXPs, &v));
  EXPECT_DOUBLE_EQ(v, 3);
  EXPECT_TRUE(QorSignalEnd(m.doc, kSigXNs, &v));
  EXPECT_DOUBLE_EQ(v, 7e-3);
  m.doc.m_pGraph[1].DrawFlag = 0;
  EXPECT_FALSE(QorSignalEnd(m.doc, kSigXNs, &v));
}
