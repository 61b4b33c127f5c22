#include "rf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quz::samples::rf {

namespace {

constexpr double kC = 299.792458;  // mm·GHz
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double k0(double f)
{
    return kTwoPi / lambda0(f);
}

// Longitudinal wave number with Im kz <= 0, so that exp(-j kz z) decays in a lossy medium.
std::complex<double> kz(double a, std::complex<double> eps, double f)
{
    const double k = k0(f);
    std::complex<double> kz2 = eps * (k * k);
    if (a > 0)
        kz2 -= (kPi / a) * (kPi / a);
    std::complex<double> r = std::sqrt(kz2);
    if (r.imag() > 0)
        r = -r;
    return r;
}

// Composite Simpson rule with n (even) intervals.
template <class F>
double simpson(F fn, double p, double q, int n)
{
    if (n % 2)
        ++n;
    const double s = (q - p) / n;
    double sum = fn(p) + fn(q);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4.0 : 2.0) * fn(p + i * s);
    return s / 3.0 * sum;
}

int besselIntervals(int n, double x)
{
    return 20 * std::abs(n) + 20 * static_cast<int>(std::trunc(std::fabs(x))) + 400;
}

}  // namespace

double lambda0(double f)
{
    return kC / f;
}

double lambdaGuide(double a, double f, double eps)
{
    const double k = k0(f);
    const double beta2 = eps * k * k - (kPi / a) * (kPi / a);
    return beta2 > 0 ? kTwoPi / std::sqrt(beta2) : 0.0;
}

double irisSusceptance(double a, double d, double f)
{
    const double lg = lambdaGuide(a, f, 1);
    const double t = std::tan(kPi * d / (2 * a));
    return -(lg / a) / (t * t);
}

double irisWindowForReactance(double a, double x, double f)
{
    const double lg = lambdaGuide(a, f, 1);
    if (!(lg > 0) || !(x > 0))
        return 0.0;
    return (2 * a / kPi) * std::atan(std::sqrt(x * lg / a));
}

double postReactance(double a, double d, double f)
{
    const double lg = lambdaGuide(a, f, 1);
    const double s = 2 * a / lambda0(f);
    double sum = 0;
    for (int m = 3; m <= 3999; m += 2)
        sum += 1.0 / std::sqrt(double(m) * m - s * s) - 1.0 / m;
    // The thin-post series is written for the radius: ln(2a / (pi r)) with r = d / 2.
    return (a / (2 * lg)) * (std::log(4 * a / (kPi * d)) - 2 + 2 * sum);
}

double shuntReflection(double b)
{
    return std::fabs(b) / std::sqrt(b * b + 4);
}

std::complex<double> slabReflection(double a, std::complex<double> eps, double d, double f)
{
    const std::complex<double> k1 = kz(a, 1.0, f);
    const std::complex<double> k2 = kz(a, eps, f);
    // At the layer's own cut-off (eps = 0 for a plane wave, a plasma at sqrt(fp^2 + fc^2) in a
    // guide) the formula is 0/0; its limit k2 -> 0 is j k1 d / (2 + j k1 d).
    if (std::abs(k2) * d < 1e-9 && std::abs(k1) > 0) {
        const std::complex<double> jkd = std::complex<double>(0, 1) * k1 * d;
        return jkd / (2.0 + jkd);
    }
    const std::complex<double> g = (k1 - k2) / (k1 + k2);
    const std::complex<double> p = std::exp(std::complex<double>(0, -2) * k2 * d);
    return g * (1.0 - p) / (1.0 - g * g * p);
}

double msEpsEff(double u, double epsR)
{
    double e = (epsR + 1) / 2 + ((epsR - 1) / 2) / std::sqrt(1 + 12 / u);
    if (u < 1)
        e += 0.04 * ((epsR - 1) / 2) * (1 - u) * (1 - u);
    return e;
}

double msZ0(double u, double epsR)
{
    const double root = std::sqrt(msEpsEff(u, epsR));
    if (u <= 1)
        return (60 / root) * std::log(8 / u + u / 4);
    return 376.99111843077515 / (root * (u + 1.393 + 0.667 * std::log(u + 1.444)));
}

double msWidthRatio(double z0, double epsR)
{
    const double A = (z0 / 60) * std::sqrt((epsR + 1) / 2) + ((epsR - 1) / (epsR + 1)) * (0.23 + 0.11 / epsR);
    double u = 8 * std::exp(A) / (std::exp(2 * A) - 2);
    if (u > 2) {
        const double B = 1184.380430403352 / (2 * z0 * std::sqrt(epsR));
        u = (2 / kPi) * (B - 1 - std::log(2 * B - 1) + ((epsR - 1) / (2 * epsR)) * (std::log(B - 1) + 0.39 - 0.61 / epsR));
    }
    // Newton on the analysis formula, so that synthesis and analysis agree.
    for (int round = 0; round < 30; ++round) {
        const double z = msZ0(u, epsR);
        const double slope = (msZ0(1.001 * u, epsR) - z) / (0.001 * u);
        if (std::fabs(slope) < 1e-12)
            break;
        const double next = u - (z - z0) / slope;
        u = std::clamp(next, 0.25 * u, 4 * u);
        if (std::fabs(z - z0) < 1e-9)
            break;
    }
    return u;
}

double msPlanarWidth(double z0, double epsEff, double h)
{
    return h * 376.730313668 / (z0 * std::sqrt(epsEff));
}

double besselJ(int n, double x)
{
    const auto f = [n, x](double t) { return std::cos(n * t - x * std::sin(t)); };
    return simpson(f, 0, kPi, besselIntervals(n, x)) / kPi;
}

double besselY(int n, double x)
{
    const auto f1 = [n, x](double t) { return std::sin(x * std::sin(t) - n * t); };
    const double first = simpson(f1, 0, kPi, besselIntervals(n, x));
    double upper = 1;
    for (int i = 0; i < 196 && x * std::sinh(upper) - n * upper < 60; ++i)
        upper += 0.25;
    const double sign = (n % 2) ? -1.0 : 1.0;
    const auto f2 = [n, x, sign](double t) {
        return (std::exp(n * t) + sign * std::exp(-n * t)) * std::exp(-x * std::sinh(t));
    };
    const double second = simpson(f2, 0, upper, 200 * std::abs(n) + 4000);
    return (first - second) / kPi;
}

double cylinderEchoWidth(double a, double f, bool eAlongAxis)
{
    const double k = k0(f);
    const double x = k * a;
    const int m = static_cast<int>(std::trunc(x)) + 12;
    const std::complex<double> j(0, 1);
    QList<double> jn, yn;
    // One order beyond m for the derivatives.
    for (int n = 0; n <= m + 1; ++n) {
        jn.append(besselJ(n, x));
        yn.append(besselY(n, x));
    }
    std::complex<double> sum = 0;
    for (int n = 0; n <= m; ++n) {
        double jv = jn[n], yv = yn[n];
        if (!eAlongAxis) {
            jv = n == 0 ? -jn[1] : (jn[n - 1] - jn[n + 1]) / 2;
            yv = n == 0 ? -yn[1] : (yn[n - 1] - yn[n + 1]) / 2;
        }
        const std::complex<double> c = jv / (jv - j * yv);
        sum += n == 0 ? c : 2.0 * ((n % 2) ? -1.0 : 1.0) * c;
    }
    return (4 / k) * std::norm(sum);
}

double stripEchoWidth(double w, double f, double angleDeg)
{
    const double k = k0(f);
    const double th = angleDeg * kPi / 180;
    const double u = k * w * std::cos(th);
    const double sinc = std::fabs(u) < 1e-12 ? 1.0 : std::sin(u) / u;
    const double s = std::sin(th);
    return k * w * w * s * s * sinc * sinc;
}

double dB(double x)
{
    return 20 * std::log10(std::max(x, 1e-12));
}

QList<double> butterworth(int n)
{
    QList<double> g{1.0};
    for (int k = 1; k <= n; ++k)
        g.append(2 * std::sin((2 * k - 1) * kPi / (2 * n)));
    g.append(1.0);
    return g;
}

QList<double> chebyshev(int n, double rippleDb)
{
    const double beta = std::log(1 / std::tanh(rippleDb / 17.37));
    const double gamma = std::sinh(beta / (2 * n));
    QList<double> g{1.0};
    double aPrev = 0, bPrev = 0;
    for (int k = 1; k <= n; ++k) {
        const double ak = std::sin((2 * k - 1) * kPi / (2 * n));
        const double sk = std::sin(k * kPi / n);
        const double bk = gamma * gamma + sk * sk;
        g.append(k == 1 ? 2 * ak / gamma : 4 * aPrev * ak / (bPrev * g.last()));
        aPrev = ak;
        bPrev = bk;
    }
    const double c = 1 / std::tanh(beta / 4);
    g.append(n % 2 ? 1.0 : c * c);
    return g;
}

}  // namespace quz::samples::rf
