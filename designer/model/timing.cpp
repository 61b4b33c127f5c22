/*
 * Computes timing figures for a project: the time the field settles after the last steady port
 * excitation, the end of a radiation-pattern window stretched to whole periods of a frequency, and
 * the distance of the pattern contour from the domain edge. The anonymous helpers compare each
 * stretched end with the run time. patternWindowCloses applies that comparison to every positive
 * frequency. patternWindowSafeEnd reuses it while stepping the window end down until the window
 * closes.
 */
#include "timing.h"

#include "checks_common.h"
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace quz {

namespace {

// Speed of light in mm per ns, so a length in mm divided by it gives a time in ns.
constexpr double kLightMmPerNs = 299.792458;

bool closesFor(double tMin, double tMax, double f, double runTime)
{
    // The 1e-9 ns margin means a stretched end that lands exactly on the run time does not close.
    return patternWindowEnd(tMin, tMax, f) < runTime - 1e-9;
}

bool closesForAll(const Project& project, double tMin, double tMax)
{
    // Frequencies of zero or below are skipped, so a list holding only such values closes for any
    // window.
    for (double f : project.freqs)
        if (f > 0 && !closesFor(tMin, tMax, f, project.time))
            return false;
    return true;
}

}  // namespace

double patternWindowEnd(double tMin, double tMax, double f)
{
    // Whole periods needed to cover the window; adding 0.9999 rounds up unless the excess is under
    // 1e-4 of a period. Example: tMin 0, tMax 2.5, f 1 GHz gives floor(3.4999) = 3 and an end at 3
    // ns; tMax 2 gives floor(2.9999) = 2 and the end stays at 2 ns.
    const double n = std::floor((tMax - tMin) * f + 0.9999);
    return tMin + n / f;
}

double steadyStateTime(const Project& project)
{
    double start = -1;
    for (const Port& port : project.ports) {
        // With an empty excitation queue the port's active flag decides; otherwise only membership
        // of its id in the queue counts, whatever the flag says.
        const bool counted = project.excitation.isEmpty() ? port.active : project.excitation.contains(port.id);
        // Ports whose signal source or signal kind is 1 add no start time.
        if (!counted || port.signal.source == 1 || port.signal.kind == 1)
            continue;
        // A copy marked active, so portWindow yields the excited window even for a port that is
        // excited only through the queue.
        Port excited = port;
        excited.active = true;
        start = std::max(start, portWindow(excited, project.time).begin);
    }
    // start stays at -1 when no port was counted, and that case yields 0.
    if (start < 0)
        return 0;
    // The largest eps of plain dielectric shapes with a constant eps, never below 1.
    double epsMax = 1;
    for (const Shape& s : project.shapes)
        if (checks::plainDielectric(s) && !s.hasEpsProfile())
            epsMax = std::max(epsMax, s.eps);
    const Box& b = project.box;
    // Adds the time a wave needs to cross the box diagonal at the slowest speed. Example: a 100 x
    // 50 mm box with epsMax 4 gives 111.8 mm * 2 / 299.79 = 0.746 ns after start.
    return start + std::hypot(b.xMax - b.xMin, b.yMax - b.yMin) * std::sqrt(epsMax) / kLightMmPerNs;
}

bool patternWindowCloses(const Project& project, double tMin, double tMax)
{
    // An empty frequency list or an empty or inverted window counts as closing.
    if (project.freqs.isEmpty() || tMin >= tMax)
        return true;
    return closesForAll(project, tMin, tMax);
}

double patternWindowSafeEnd(const Project& project, double tMin, double tMax)
{
    // tMax comes back unchanged whenever there is nothing to shorten.
    if (project.freqs.isEmpty() || tMin >= tMax || closesForAll(project, tMin, tMax))
        return tMax;
    // Smallest positive frequency. At least one exists here, since with none closesForAll would
    // already have returned true.
    double fMin = 0;
    for (double f : project.freqs)
        if (f > 0 && (fMin == 0 || f < fMin))
            fMin = f;
    // The first candidate lies one longest period plus 0.001 ns before the run end, rounded down
    // to 0.01 ns and capped at tMax. Example: time 10 ns and fMin 1 GHz give floor(899.9) / 100 =
    // 8.99 ns.
    double b = std::min(tMax, std::floor((project.time - 1 / fMin - 0.001) * 100) / 100);
    // At most 1000 steps of 0.01 ns, so the search spans at most 10 ns. It stops as soon as b
    // reaches tMin or the window closes.
    for (int i = 0; i < 1000; ++i) {
        if (b <= tMin || closesForAll(project, tMin, b))
            break;
        b -= 0.01;
    }
    return b;
}

double patternContourMargin(const Project& project)
{
    // Ten grid steps, in the same unit as delta.
    return 10 * project.delta;
}

}  // namespace quz
