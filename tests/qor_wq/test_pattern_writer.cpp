// The kernel's pattern-source writer and the pattern core meet only through the ".DAT" file:
// a plane wave that leaves the box through one side must give a pattern pointing its way.
#include <gtest/gtest.h>


#include <cmath>
#include <string>

#include "emitter_array.h"
#include "integrator_run.h"
#include "test_folders.h"

namespace {

TEST(PatternWriter, PlaneWavePatternPointsWhereTheWaveTravels) {
  const double kPi = IntegratorRun::kPi;
  const struct {
    double direction;  // degrees
    int dx, dy;
  } cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {-90, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    qortest::TempDir dir;
    const std::string base = dir.path().toStdString() + "/wave";
    IntegratorRun r;
    r.nX = r.nY = 100;
    r.freq = 1e10;
    r.dT = 1 / (64 * r.freq);
    r.Configure(base, true, 0, 1);
    const double k = 2 * kPi / 0.03 * r.delta;  // free-space wavelength 30 nodes
    ASSERT_EQ(r.Levels(0, 70,
                       [&](int i, int j, double t) {
                         return std::cos(2 * kPi * r.freq * t - k * (c.dx * i + c.dy * j));
                       }),
              -1)
        << r.fi.GetError()->GetErrorMessage();

    std::string dat = base + ".DAT", out = base + ".DAT~~tempDia";
    c2DArray a;
    a.CalculateDiagrNapr(&dat[0], &out[0]);
    ASSERT_FALSE(a.IsError()) << a.GetError();
    ASSERT_EQ(a.GetnIzl(), 960);
    ASSERT_EQ(a.GetnAngle(), 1000);  // a big array: the full circle
    int peak = 0;
    for (int i = 1; i < a.GetnAngle(); ++i)
      if (a.GetdAmplitudeDiagrNapr(i) > a.GetdAmplitudeDiagrNapr(peak)) peak = i;
    const double found = a.GetdAngle(peak) * 180 / kPi;
    EXPECT_NEAR(std::remainder(found - c.direction, 360.0), 0.0, 3.0) << "peak at " << found;
    EXPECT_EQ(a.GetdAmplitudeDiagrNapr(peak), 1.0);
    // The wave's beam is far stronger than what goes backwards.
    const int back = (peak + a.GetnAngle() / 2) % a.GetnAngle();
    EXPECT_LT(a.GetdAmplitudeDiagrNapr(back), 0.2);
    // An 80 mm wide beam at 30 mm wavelength: Knd of the order of 2 pi a / lambda (the sides
    // the wave grazes add a little endfire gain).
    const double aperture = 2 * kPi * 80 / 30.0;
    EXPECT_GT(a.GetKnd(), 0.75 * aperture);
    EXPECT_LT(a.GetKnd(), 1.35 * aperture);
  }
}

}  // namespace
