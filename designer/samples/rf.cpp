#include "rf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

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

// J_0 .. J_nmax and Y_0 .. Y_nmax at x > 0. J by Miller's backward recurrence from an order
// well above both nmax and x, normalised by J_0 + 2·ΣJ_2k = 1 (the forward recurrence for J and
// the integral forms lose everything once n passes x); Y_0 and Y_1 by their Neumann series over
// those J, then the forward recurrence, which is stable for Y at every order.
struct BesselTable {
    std::vector<double> j, y;
};

BesselTable besselTable(int nmax, double x)
{
    const int top = std::max(nmax, static_cast<int>(std::ceil(x))) + 1;
    int start = top + 30 + static_cast<int>(std::sqrt(40.0 * top));
    start += start % 2;
    std::vector<double> t(start + 2, 0.0);
    t[start] = 1e-300;
    for (int n = start; n >= 1; --n) {
        t[n - 1] = (2.0 * n / x) * t[n] - t[n + 1];
        if (std::fabs(t[n - 1]) > 1e250)  // rescale what is already known; the lost tail is below 1e-300
            for (int k = n - 1; k <= start; ++k)
                t[k] *= 1e-250;
    }
    double norm = t[0];
    for (int k = 2; k <= start; k += 2)
        norm += 2 * t[k];
    for (double& v : t)
        v /= norm;

    constexpr double kEulerGamma = 0.5772156649015329;
    const double l = std::log(x / 2) + kEulerGamma;
    double s0 = 0, s1 = 0;
    for (int k = 1; 2 * k + 1 <= start; ++k) {
        const double sign = (k % 2) ? -1.0 : 1.0;
        s0 += sign * t[2 * k] / k;
        s1 += sign * (t[2 * k - 1] - t[2 * k + 1]) / k;
    }
    BesselTable b;
    b.j.assign(t.begin(), t.begin() + nmax + 1);
    b.y.resize(nmax + 1);
    b.y[0] = (2 / kPi) * (l * t[0] - 2 * s0);
    if (nmax >= 1)
        b.y[1] = (2 / kPi) * (l * t[1] - t[0] / x + s1);
    for (int n = 1; n < nmax; ++n)
        b.y[n + 1] = (2.0 * n / x) * b.y[n] - b.y[n - 1];
    return b;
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
    const int m = std::abs(n);
    const double sign = ((m % 2) && ((n < 0) != (x < 0))) ? -1.0 : 1.0;  // J_-n = J_n(-x) = (-1)^n J_n
    if (x == 0)
        return m == 0 ? 1.0 : 0.0;
    return sign * besselTable(m, std::fabs(x)).j[m];
}

double besselY(int n, double x)
{
    if (x < 0 || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const int m = std::abs(n);
    const double sign = (n < 0 && (m % 2)) ? -1.0 : 1.0;
    if (x == 0)
        return -sign * std::numeric_limits<double>::infinity();
    return sign * besselTable(m, x).y[m];
}

double cylinderEchoWidth(double a, double f, bool eAlongAxis)
{
    const double k = k0(f);
    const double x = k * a;
    // The terms fall off steeply once n passes ka by a few times (ka)^(1/3).
    const int m = static_cast<int>(std::trunc(x + 4 * std::cbrt(x))) + 12;
    const std::complex<double> j(0, 1);
    // One order beyond m for the derivatives.
    const BesselTable b = besselTable(m + 1, x);
    std::complex<double> sum = 0;
    for (int n = 0; n <= m; ++n) {
        double jv = b.j[n], yv = b.y[n];
        if (!eAlongAxis) {
            jv = n == 0 ? -b.j[1] : (b.j[n - 1] - b.j[n + 1]) / 2;
            yv = n == 0 ? -b.y[1] : (b.y[n - 1] - b.y[n + 1]) / 2;
        }
        // J / (J - jY) without overflow where Y has grown huge.
        const std::complex<double> c = std::fabs(yv) >= std::fabs(jv) ? (jv / yv) / (jv / yv - j)
                                                                        : 1.0 / (1.0 - j * (yv / jv));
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

double hornBeamWidth(double A, double R)
{
    const int n = 400;  // points across the aperture: the phase turns by under a wavelength
    auto level = [&](double th) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i) {
            const double x = A * ((i + 0.5) / n - 0.5);
            const double lag = R > 0 ? std::sqrt(R * R + x * x) - R : 0;
            sum += std::cos(kPi * x / A) * std::polar(1.0, kTwoPi * (x * std::sin(th) - lag));
        }
        return std::abs(sum) * (1 + std::cos(th)) / 2;
    };
    const double half = level(0) / std::sqrt(2.0);
    double lo = 0, hi = kPi / 2;
    if (level(hi) >= half)
        return 180;
    for (int i = 0; i < 50; ++i) {
        const double m = (lo + hi) / 2;
        (level(m) >= half ? lo : hi) = m;
    }
    return 2 * lo * 180 / kPi;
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
