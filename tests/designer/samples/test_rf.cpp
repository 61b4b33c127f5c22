#include "rf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <complex>

using namespace quz::samples::rf;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kC = 299.792458;
}  // namespace

TEST(RfGuide, Wr90CutOffAndGuideWavelength)
{
    EXPECT_DOUBLE_EQ(lambda0(10), 29.9792458);
    // TE10 of WR-90 (22.86 mm) cuts off at 6.557 GHz.
    EXPECT_GT(lambdaGuide(22.86, 6.56, 1), 0);
    EXPECT_EQ(lambdaGuide(22.86, 6.55, 1), 0);
    EXPECT_EQ(lambdaGuide(22.86, 6, 1), 0);
    // Published X-band figure: 39.7 mm at 10 GHz.
    EXPECT_NEAR(lambdaGuide(22.86, 10, 1), 39.71, 0.01);
}

TEST(RfGuide, GuideWavelengthObeysDispersionAndFillingScaling)
{
    for (double f : {7.0, 8.2, 10.0, 12.4, 15.0}) {
        const double lg = lambdaGuide(22.86, f, 1);
        // 1/λg² = 1/λ0² − 1/λc², λc = 2a.
        EXPECT_NEAR(1 / (lg * lg), 1 / (lambda0(f) * lambda0(f)) - 1 / (45.72 * 45.72), 1e-12) << f;
        EXPECT_GT(lg, lambda0(f));  // a guided wave is longer than in free space
        // Filling with eps = 4 is a guide at twice the frequency.
        EXPECT_NEAR(lambdaGuide(22.86, f / 2, 4), lambdaGuide(22.86, f, 1), 1e-12) << f;
    }
    // A wide guide tends to free space.
    EXPECT_NEAR(lambdaGuide(1e6, 10, 1), lambda0(10), 1e-6);
}

TEST(RfIris, WindowForReactanceInvertsSusceptance)
{
    for (double f : {8.2, 10.0, 12.4})
        for (double x : {0.1, 0.5, 1.0, 3.0}) {
            const double d = irisWindowForReactance(22.86, x, f);
            EXPECT_GT(d, 0);
            EXPECT_LT(d, 22.86);
            EXPECT_NEAR(irisSusceptance(22.86, d, f), -1 / x, 1e-9 / x);
        }
    EXPECT_EQ(irisWindowForReactance(22.86, 0, 10), 0);
    EXPECT_EQ(irisWindowForReactance(22.86, -1, 10), 0);
    EXPECT_EQ(irisWindowForReactance(22.86, 1, 6), 0);
    // Marcuvitz, symmetric inductive diaphragm: B = -(λg/a)·cot²(πd/2a); a half-open window
    // of WR-90 at 10 GHz has tan(π/4) = 1, so B = -λg/a = -1.737.
    EXPECT_NEAR(irisSusceptance(22.86, 22.86 / 2, 10), -1.737, 0.001);
    // A narrower window shorts the guide more; a fully open one not at all.
    EXPECT_LT(irisSusceptance(22.86, 8, 10), irisSusceptance(22.86, 15, 10));
    EXPECT_NEAR(irisSusceptance(22.86, 22.86, 10), 0, 1e-20);
}

TEST(RfPost, InductiveAndWeakerForThinnerPosts)
{
    double prev = 0;
    // The thin-post formula holds for posts well below a tenth of the broad wall.
    for (double d : {2.0, 1.0, 0.5, 0.25}) {
        const double x = postReactance(22.86, d, 10);
        EXPECT_GT(x, 0) << d;
        EXPECT_GT(x, prev) << d;  // a thinner post has a larger shunt reactance: it reflects less
        prev = x;
    }
    // Halving the diameter adds (a/2λg)·ln 2 to the reactance: the post acts as a thin wire.
    const double lg = lambdaGuide(22.86, 10, 1);
    EXPECT_NEAR(postReactance(22.86, 0.5, 10) - postReactance(22.86, 1, 10), 22.86 / (2 * lg) * std::log(2.0), 1e-12);
    // A post of a tenth of WR-90 across the band: Marcuvitz's series taken with the radius (a
    // diameter in its place turns the reactance negative at the low end), somewhat below what
    // a fine solver gives for a true circle (0.143, 0.255, 0.382).
    const double expected[][2] = {{8.2, 0.119}, {10.3, 0.212}, {12.4, 0.318}};
    for (const auto& [f, x] : expected)
        EXPECT_NEAR(postReactance(22.86, 2.286, f), x, 0.002) << f;
}

TEST(RfShunt, ReflectionMatchesTransmissionLineTheory)
{
    for (double b : {-5.0, -1.0, 0.0, 0.3, 2.0, 10.0}) {
        // Shunt admittance jB across a matched line: Γ = −jB / (2 + jB).
        const std::complex<double> gamma = std::complex<double>(0, -b) / std::complex<double>(2, b);
        EXPECT_NEAR(shuntReflection(b), std::abs(gamma), 1e-14) << b;
    }
    EXPECT_EQ(shuntReflection(0), 0);
    EXPECT_NEAR(shuntReflection(2), 1 / std::sqrt(2.0), 1e-15);
}

TEST(RfSlab, VacuumAndHalfWaveSlabsAreTransparent)
{
    EXPECT_NEAR(std::abs(slabReflection(22.86, 1.0, 7, 10)), 0, 1e-15);
    EXPECT_NEAR(std::abs(slabReflection(0, 1.0, 7, 10)), 0, 1e-15);
    for (double eps : {2.2, 4.0, 9.8}) {
        const double halfGuide = lambdaGuide(22.86, 10, eps) / 2;
        EXPECT_NEAR(std::abs(slabReflection(22.86, eps, halfGuide, 10)), 0, 1e-12) << eps;
        const double halfFree = lambda0(10) / std::sqrt(eps) / 2;
        EXPECT_NEAR(std::abs(slabReflection(-1, eps, halfFree, 10)), 0, 1e-12) << eps;
    }
}

TEST(RfSlab, QuarterWaveSlabInFreeSpaceReflectsMost)
{
    // A quarter-wave layer of index n between two half-spaces of air transforms the air
    // impedance to η²/η0: |R| = (n² − 1)/(n² + 1).
    for (double eps : {2.2, 4.0, 9.8}) {
        const double quarter = lambda0(10) / std::sqrt(eps) / 4;
        EXPECT_NEAR(std::abs(slabReflection(0, eps, quarter, 10)), (eps - 1) / (eps + 1), 1e-12) << eps;
        // And that is the largest reflection over thicknesses.
        EXPECT_LT(std::abs(slabReflection(0, eps, quarter * 0.8, 10)), (eps - 1) / (eps + 1));
    }
}

// A plane wave (a = 0) and a layer at its own cut-off: the closed form is 0/0 there, and the
// result is the limit of its neighbours, never NaN.
TEST(RfSlab, LayerAtItsCutoffIsTheLimitOfItsNeighbours)
{
    const double d = 19.8385;
    const auto limitOf = [](double a, double eps0, double f) {
        return 0.5 * (slabReflection(a, eps0 + 1e-7, 19.8385, f) + slabReflection(a, eps0 - 1e-7, 19.8385, f));
    };
    const std::complex<double> plane = slabReflection(0, 0.0, d, 3);
    ASSERT_TRUE(std::isfinite(plane.real()) && std::isfinite(plane.imag()));
    EXPECT_NEAR(std::abs(plane - limitOf(0, 0, 3)), 0, 1e-5);
    // In WR-284 a plasma of eps = (fc/f)^2 leaves no longitudinal wave number.
    const double a = 72.14, f = 3.5, fc = lambda0(1) / (2 * a);
    const double eps = (fc / f) * (fc / f);
    const std::complex<double> guide = slabReflection(a, eps, d, f);
    ASSERT_TRUE(std::isfinite(guide.real()) && std::isfinite(guide.imag()));
    EXPECT_NEAR(std::abs(guide - limitOf(a, eps, f)), 0, 1e-5);
    EXPECT_GT(std::abs(guide), 0.1);
    EXPECT_LT(std::abs(guide), 1);
}

TEST(RfSlab, ThickLossySlabReflectsLikeAHalfSpace)
{
    // Fresnel at normal incidence; loss written ε' − jε''.
    for (std::complex<double> eps : {std::complex<double>(4, -2), std::complex<double>(2.2, -0.5)}) {
        const std::complex<double> n = std::sqrt(eps);
        const std::complex<double> fresnel = (1.0 - n) / (1.0 + n);
        const std::complex<double> r = slabReflection(0, eps, 500, 10);
        EXPECT_NEAR(std::abs(r - fresnel), 0, 1e-9) << eps;
    }
    // A lossless slab never reflects more than all.
    for (double d = 0.5; d < 30; d += 0.7)
        EXPECT_LE(std::abs(slabReflection(22.86, 9.8, d, 10)), 1 + 1e-12);
}

TEST(RfMicrostrip, FiftyOhmLinesOnKnownBoards)
{
    struct Case {
        double epsR, h, width, tol;  // published 50 Ω widths; Hammerstad is good to about 1 %
    };
    const Case cases[] = {
        {4.4, 1.6, 3.06, 0.04},     // FR-4
        {3.38, 0.508, 1.17, 0.02},  // RO4003C
        {9.8, 0.635, 0.61, 0.01},   // alumina
        {2.2, 0.787, 2.42, 0.03},   // RT/duroid 5880
    };
    for (const Case& c : cases) {
        const double u = msWidthRatio(50, c.epsR);
        EXPECT_NEAR(u * c.h, c.width, c.tol) << c.epsR;
        EXPECT_NEAR(msZ0(u, c.epsR), 50, 1e-6) << c.epsR;
    }
}

TEST(RfMicrostrip, EffectivePermittivityLiesBetweenAirAndSubstrate)
{
    EXPECT_DOUBLE_EQ(msEpsEff(0.3, 1), 1);
    for (double u : {0.05, 0.5, 1.0, 3.0, 30.0}) {
        const double e = msEpsEff(u, 9.8);
        EXPECT_GT(e, 1);
        EXPECT_LT(e, 9.8);
    }
    // Wide strips approach the substrate, narrow ones the mean of air and substrate.
    EXPECT_NEAR(msEpsEff(1e6, 4.4), 4.4, 1e-2);
    EXPECT_NEAR(msEpsEff(1e-6, 4.4) - 0.04 * 1.7, 2.7, 1e-2);
    // Air line w = h: Wheeler's exact value is near 126 Ω.
    EXPECT_NEAR(msZ0(1, 1), 126.6, 0.5);
    // The two closed forms meet at u = 1 within the formula's accuracy.
    EXPECT_NEAR(msZ0(1.0000001, 4.4) / msZ0(1, 4.4), 1, 0.01);
}

TEST(RfMicrostrip, SynthesisRoundTripsAnalysis)
{
    for (double epsR : {1.0, 2.2, 4.4, 9.8})
        for (double u : {0.1, 0.2, 0.5, 0.9, 1.1, 1.5, 2.0, 3.0, 5.0, 10.0})
            EXPECT_NEAR(msWidthRatio(msZ0(u, epsR), epsR) / u, 1, 1e-6) << epsR << " " << u;
    // At w = h the two closed forms meet with a small step; synthesis lands next to it.
    for (double epsR : {1.0, 4.4, 9.8}) {
        const double u = msWidthRatio(msZ0(1, epsR), epsR);
        EXPECT_NEAR(u, 1, 1e-4) << epsR;
        EXPECT_NEAR(msZ0(u, epsR), msZ0(1, epsR), 0.01) << epsR;
    }
    // Quarter-wave transformer from 50 to 100 Ω: 70.7 Ω lies between the two lines' widths.
    const double zt = std::sqrt(50.0 * 100.0);
    EXPECT_NEAR(zt, 70.71, 0.01);
    const double ut = msWidthRatio(zt, 4.4);
    EXPECT_LT(ut, msWidthRatio(50, 4.4));
    EXPECT_GT(ut, msWidthRatio(100, 4.4));
}

TEST(RfMicrostrip, PlanarLineIsAParallelPlateOfTheSameImpedance)
{
    // Parallel-plate line: Z = η0·h / (w·√ε) with η0 = 376.73 Ω.
    const double w = msPlanarWidth(50, 3.3, 1.6);
    EXPECT_NEAR(376.730313668 * 1.6 / (w * std::sqrt(3.3)), 50, 1e-9);
    EXPECT_NEAR(msPlanarWidth(50, 1, 1), 7.5346, 1e-4);
}

TEST(RfBessel, AgreesWithPublishedValuesAndTheLibrary)
{
    EXPECT_NEAR(besselJ(0, 0), 1, 1e-12);
    EXPECT_NEAR(besselJ(1, 0), 0, 1e-12);
    EXPECT_NEAR(besselJ(0, 1), 0.7651976866, 1e-9);
    EXPECT_NEAR(besselJ(0, 2.404825557695773), 0, 1e-9);  // first zero
    EXPECT_NEAR(besselY(0, 1), 0.0882569642, 1e-8);
    EXPECT_NEAR(besselY(1, 1), -0.7812128213, 1e-8);
    for (int n : {0, 1, 2, 5, 10})
        for (double x : {0.5, 1.0, 3.7, 10.0, 25.0}) {
            const double j = std::cyl_bessel_j(double(n), x);
            const double y = std::cyl_neumann(double(n), x);
            EXPECT_NEAR(besselJ(n, x), j, 1e-8) << n << " " << x;
            EXPECT_NEAR(besselY(n, x) / y, 1, 1e-6) << n << " " << x;
        }
}

TEST(RfBessel, WronskianHolds)
{
    for (int n : {0, 1, 3, 8})
        for (double x : {0.7, 2.0, 9.0, 40.0}) {
            const double w = besselJ(n + 1, x) * besselY(n, x) - besselJ(n, x) * besselY(n + 1, x);
            EXPECT_NEAR(w * kPi * x / 2, 1, 1e-7) << n << " " << x;
        }
}

TEST(RfBessel, StaysAccurateWhereTheOrderPassesTheArgument)
{
    // Reference values to 17 digits from arbitrary-precision hypergeometric evaluation: orders
    // up to and past ka of the largest cylinder the samples draw, and the tiny arguments of the
    // thinnest one, where Y_n is huge.
    struct Case {
        int n;
        double x, j, y;
    };
    const Case cases[] = {
        {1, 0.0125, 0.006249877930482226, -50.949467586346945},
        {12, 0.0125, 7.416891725610109e-36, -3.5764090028289381e+33},
        {40, 10, 6.0308953123469066e-21, -1.3628032972693374e+18},
        {500, 1000, -0.01903320932167545, 0.019309109280363545},
        {1000, 1000, 0.044730672947964041, -0.077476001520720744},
        {1060, 1000, 2.1179453538373156e-8, -42764.701248845619},
        {1100, 1000, 2.4261441835893136e-15, -286324273667.74282},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(besselJ(c.n, c.x) / c.j, 1, 1e-10) << c.n << " " << c.x;
        EXPECT_NEAR(besselY(c.n, c.x) / c.y, 1, 1e-10) << c.n << " " << c.x;
    }
    // Negative orders and the origin.
    EXPECT_NEAR(besselJ(-3, 10), -besselJ(3, 10), 1e-15);
    EXPECT_NEAR(besselY(-3, 10), -besselY(3, 10), 1e-15);
    EXPECT_EQ(besselY(0, 0), -std::numeric_limits<double>::infinity());
}

TEST(RfEchoWidth, MatchesTheMieSeriesOverTheSamplesRange)
{
    // Exact series summed far past ka in arbitrary precision: the defaults' band ends, the
    // thinnest wire at the lowest frequency and the largest cylinder at the highest.
    struct Case {
        double a, f, e, h;
    };
    const Case cases[] = {
        {20, 2, 79.1662721657289, 76.3863207781769},
        {20, 8, 65.3876250370844, 66.706110032291},
        {2, 0.3, 69.2202314851228, 8.83203053518232e-5},
        {100, 30, 314.206368101302, 314.053712639635},
        {500, 100, 1570.79717609747, 1570.79503006728},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(cylinderEchoWidth(c.a, c.f, true) / c.e, 1, 1e-8) << c.a << " mm, " << c.f << " GHz";
        EXPECT_NEAR(cylinderEchoWidth(c.a, c.f, false) / c.h, 1, 1e-8) << c.a << " mm, " << c.f << " GHz";
    }
}

TEST(RfEchoWidth, LargeCylinderTendsToGeometricOptics)
{
    // ka ≈ 63: echo width πa to within the creeping-wave ripple.
    const double a = 100, f = 30;
    EXPECT_NEAR(cylinderEchoWidth(a, f, true) / (kPi * a), 1, 0.01);
    EXPECT_NEAR(cylinderEchoWidth(a, f, false) / (kPi * a), 1, 0.05);
}

TEST(RfEchoWidth, ThinWireAlongTheFieldScattersMoreThanAcross)
{
    // Thin wire, E along the axis: σ = (4/k)/(1 + Y0(ka)²) to leading order (π²/k over
    // (π/2)² + ln²(γka/2)); across the axis the wire is nearly invisible, σ ∝ (ka)⁴.
    const double f = 3, a = 0.1;
    const double k = 2 * kPi / (kC / f), x = k * a;
    const double y0 = std::cyl_neumann(0.0, x);
    EXPECT_NEAR(cylinderEchoWidth(a, f, true) / ((4 / k) / (1 + y0 * y0)), 1, 0.01);
    const double te = cylinderEchoWidth(a, f, false);
    EXPECT_LT(te, 1e-3 * cylinderEchoWidth(a, f, true));
    // Rayleigh scattering of the TE wire grows as a⁴.
    EXPECT_NEAR(cylinderEchoWidth(2 * a, f, false) / te, 16, 0.5);
}

TEST(RfEchoWidth, StripAtBroadsideAndEdgeOn)
{
    const double w = 50, f = 10, lambda = lambda0(f);
    // Flat strip facing the wave: σ = 2π·w²/λ.
    EXPECT_NEAR(stripEchoWidth(w, f, 90), 2 * kPi * w * w / lambda, 1e-9);
    EXPECT_NEAR(stripEchoWidth(w, f, 0), 0, 1e-9);
    // First null where the strip's path difference is one wavelength: k·w·cos θ = π.
    const double nullDeg = std::acos(lambda / (2 * w)) * 180 / kPi;
    EXPECT_NEAR(stripEchoWidth(w, f, nullDeg), 0, 1e-9);
}

// A cosine aperture in phase has the textbook width 68 lambda/A; the optimum horn's quadratic
// phase error of 3/8 lambda at the edge widens it by about an eighth.
TEST(RfHorn, BeamWidthOfTheCosineApertureAndItsPhaseError)
{
    EXPECT_NEAR(hornBeamWidth(4, 0), 68.0 / 4, 0.3);
    EXPECT_NEAR(hornBeamWidth(8, 0), 68.0 / 8, 0.15);
    const double optimum = hornBeamWidth(4, 16.0 / 3);  // R = A^2 / (3 lambda)
    EXPECT_NEAR(optimum, 19.2, 0.2);
    EXPECT_GT(hornBeamWidth(4, 3), optimum);  // a shorter horn, a larger error
}

TEST(RfLevels, DecibelsOfAmplitudes)
{
    EXPECT_EQ(dB(0), -240);
    EXPECT_EQ(dB(-1), -240);
    EXPECT_NEAR(dB(10), 20, 1e-12);
    EXPECT_NEAR(dB(1 / std::sqrt(2.0)), -3.0103, 1e-4);
}

TEST(RfPrototypes, PublishedElementValues)
{
    struct Case {
        bool cheb;
        int n;
        double ripple;
        QList<double> g;
        double tol;
    };
    // Butterworth and Chebyshev tables of Matthaei, Young and Jones (also in Pozar).
    const Case cases[] = {
        {false, 3, 0, {1, 1, 2, 1, 1}, 1e-12},
        {false, 5, 0, {1, 0.6180, 1.6180, 2.0, 1.6180, 0.6180, 1}, 1e-4},
        {true, 2, 0.5, {1, 1.4029, 0.7071, 1.9841}, 1e-4},
        {true, 3, 0.5, {1, 1.5963, 1.0967, 1.5963, 1}, 1e-4},
        {true, 4, 0.5, {1, 1.6703, 1.1926, 2.3661, 0.8419, 1.9841}, 1e-4},
        {true, 5, 0.1, {1, 1.1468, 1.3712, 1.9750, 1.3712, 1.1468, 1}, 1e-4},
        // The ripple constant 17.37 (40·log10 e = 17.3718) shows at large ripple.
        {true, 3, 3.0, {1, 3.3487, 0.7117, 3.3487, 1}, 5e-4},
    };
    for (const Case& c : cases) {
        const QList<double> g = c.cheb ? chebyshev(c.n, c.ripple) : butterworth(c.n);
        ASSERT_EQ(g.size(), c.n + 2);
        for (int i = 0; i < g.size(); ++i)
            EXPECT_NEAR(g[i], c.g[i], c.tol) << c.n << " " << c.ripple << " g" << i;
    }
}
