/*
 * Tests checkPlacement, the check of where shapes, ports and time windows sit on the grid, by
 * changing one thing per case in cleanProject. Most tests hand a list of Case records to
 * runPlacementCases. It gives every case its own copy of the clean project, applies the case's
 * mutation and collects a fresh Diagnostics. It then looks for the exact expected error or
 * warning, or, for List::None, checks that no message in either list starts with the given prefix.
 * The helpers addX, exact, withPattern and channel build those mutations, while
 * FreeWallEndBesideAPortsLine and RussianTexts call checkPlacement directly.
 */
#include "check_fixtures.h"
#include "validate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quz;
using namespace quzcheck;

namespace {

// Only checkPlacement runs here, so a case sees the placement texts and not those of the other
// checks. A List::None case passes only while that check also leaves its prefix out for the
// unchanged clean project.
void runPlacementCases(const std::vector<Case>& cases)
{
    runCases(cases, cleanProject(), [](const Project& p) {
        // A new Diagnostics for each case keeps one case's messages out of the next case's lists.
        Diagnostics d;
        checkPlacement(p, &d);
        return d;
    });
}

// The returned mutation switches to kernel X, appends the given shapes and replaces the frequency
// list. By default that list is the single 3 GHz of the clean project. Shapes and frequencies are
// captured by value, so the function stays valid after the call that built it.
std::function<void(Project&)> addX(QList<Shape> shapes, QList<double> freqs = {3.0})
{
    return [shapes, freqs](Project& p) {
        p.kernel = X;
        p.shapes.append(shapes);
        p.freqs = freqs;
    };
}

// The shape is taken by value, so p1 in MagnetisedPlasmaEdges stays the widened-B variant and
// exact(p1) is a separate copy with bExact set.
Shape exact(Shape s)
{
    s.plasma.bExact = true;
    return s;
}

// A project with the radiation pattern on, its window 100..110 ns.
void withPattern(Project& p)
{
    // Only the switch and a file name are set; the window bounds keep the project defaults, which
    // the expected texts show starting at 100 ns.
    p.pattern = true;
    p.patternFile = "pat";
}

using Placement = EnglishTest;

// %1 names the shape that carries B and %2 the plasma whose boundary it meets; the tests fill both
// with QString::arg.
const char* kP4 = "the boundary of the magnetization B of '%1' coincides with the boundary of plasma '%2' or runs along "
                  "it. At a block boundary the kernel halves B, and a false resonant layer appears at the plasma edge. "
                  "Make B wider than the plasma - outside the plasma it has no effect";

}  // namespace

TEST_F(Placement, ShapesOutsideTheDomainAndSmallWalls)
{
    // The box ends at x = 240 mm and the texts show a 1 mm step. R at 230...250 reaches 10 mm out
    // and is warned, while 240.5 is exactly half a step beyond and passes. A shape wholly outside,
    // one in the rotation sweep, and any shape when delta is 0 draw no "part of" text. An absorber
    // circle of radius 1 mm and a magnetic triangle 2 mm across are not larger than 2*DELTA, while
    // a metal circle of that size is not reported.
    runPlacementCases({
        {"sticking out", [](Project& p) { p.shapes.append(rect(5, "R", 230, 250, 30, 40)); }, List::Warning,
         "part of 'R' lies outside the computational domain - the kernel will discard it: points more than half a step "
         "beyond the boundary do not enter the computation"},
        {"half a step out", [](Project& p) { p.shapes.append(rect(5, "R", 230, 240.5, 30, 40)); }, List::None,
         "part of 'R'"},
        {"wholly outside", [](Project& p) { p.shapes.append(rect(5, "R", 250, 260, 30, 40)); }, List::None,
         "part of 'R'"},
        {"rotated shape",
         [](Project& p) {
             p.shapes.append(rect(5, "R", 230, 250, 30, 40));
             // The comma operator sets all three fields; listing block 5 in the sweep is what
             // silences the warning the first case raises for the same rectangle.
             p.sweep = true, p.sweepShapes = {5}, p.sweepAngles = {10};
         },
         List::None, "part of 'R'"},
        {"absorber circle of radius DELTA",
         [](Project& p) { p.shapes.append(circle(5, "C", 120, 40, 0, 1, 0, 2 * M_PI, Absorber)); }, List::Warning,
         "'C' is smaller than a grid cell: a magnetic wall or absorber must be larger than 2*DELTA (2 mm), otherwise "
         "the kernel cannot assemble a continuous wall from the nodes"},
        {"magnetic polygon within 2*DELTA",
         [](Project& p) { p.shapes.append(polygon(5, "G", {{100, 20}, {102, 20}, {101, 22}}, MagneticWall)); },
         List::Warning,
         "'G' is smaller than a grid cell: a magnetic wall or absorber must be larger than 2*DELTA (2 mm), otherwise "
         "the kernel cannot assemble a continuous wall from the nodes"},
        {"metal circle", [](Project& p) { p.shapes.append(circle(5, "C", 120, 40, 0, 1, 0, 2 * M_PI, Metal)); },
         List::None, "'C' is smaller"},
        {"no checks without a grid step",
         [](Project& p) {
             // The same sticking-out rectangle as the first case, so the only difference the case
             // tests is the zero grid step.
             p.delta = 0;
             p.shapes.append(rect(5, "R", 230, 250, 30, 40));
         },
         List::None, "part of 'R'"},
    });
}

// A single magnetised plasma, one on the domain edge at x = 0, and the pair under the default H
// kernel draw no kP4 text. P1 ending at 60 beside unmagnetised P2 from 61, one step on, does, and
// P1 is named twice because its B block is its own.
TEST_F(Placement, MagnetisedPlasmaEdges)
{
    // N = 1e18 m^-3, B = 0.1 T: fp = 8.9788 GHz, fc = 2.79925 GHz, so the edge layer
    // resonates at 6.93868 GHz with B wider than the plasma and at 6.50141 GHz with B exact.
    const Shape p1 = plasma(5, "P", 100, 120, 30, 50, 1e18, 0.1);
    // Edge nodes carry half N, so with full B they resonate at sqrt(fp^2/2 + fc^2) = sqrt(40.31 +
    // 7.84) = 6.93868 GHz. With B exact, B is halved too, giving sqrt(40.31 + 1.96) = 6.50141 GHz.
    // A band of 6.8...7.2 holds only the first, so the text proposes B exact. A band of 6...7
    // holds both, so it proposes shifting the band or an N profile, and 6.4...6.6 with B exact
    // holds only the second. At 3 GHz nothing resonates, and B exact without an in-band reason
    // brings back kP4.
    runPlacementCases({
        {"B widened on all sides", addX({p1}), List::None, "the boundary of the magnetization"},
        {"plasma on the domain edge", addX({plasma(5, "P", 0, 20, 30, 50, 1e18, 0.1)}), List::None,
         "the boundary of the magnetization"},
        {"two plasmas one step apart",
         addX({plasma(5, "P1", 50, 60, 20, 60, 1e18, 0.1), plasma(6, "P2", 61, 71, 20, 60, 1e18)}), List::Warning,
         QString(kP4).arg("P1", "P1")},
        {"H kernel", [&](Project& p) { p.shapes = {plasma(5, "P1", 50, 60, 20, 60, 1e18, 0.1), plasma(6, "P2", 61, 71, 20, 60, 1e18)}; },
         List::None, "the boundary of the magnetization"},
        {"B exact, justified", addX({exact(p1)}, {6.8, 7.2}), List::Warning,
         "the B block of 'P' is set exactly over the plasma: at its edge the kernel halves both N and B. Here this is "
         "justified - with B wider than the plasma the edge layer would resonate at 6.93868 GHz, inside the "
         "computation band, whereas now it is at 6.50141 GHz, outside it"},
        {"B exact, not justified", addX({exact(p1)}, {3.0}), List::Warning, QString(kP4).arg("P", "P")},
        {"edge resonance, B widened", addX({p1}, {6.8, 7.0, 7.2}), List::Warning,
         "the edge plasma nodes of 'P' (at a block boundary the kernel halves N) resonate with full B at 6.93868 GHz - "
         "this is inside the computation band 6.8...7.2 GHz. At frequencies near the resonance the computation may "
         "give |S| > 1. What helps: check \"B exactly over the plasma\" - the edge layer will move to 6.50141 GHz, "
         "outside the band"},
        {"edge resonance, both in the band", addX({p1}, {6, 7}), List::Warning,
         "the edge plasma nodes of 'P' (at a block boundary the kernel halves N) resonate with full B at 6.93868 GHz - "
         "this is inside the computation band 6...7 GHz. At frequencies near the resonance the computation may give "
         "|S| > 1. What helps: shift the band or smooth the plasma edge with an N profile"},
        {"edge resonance, B exact", addX({exact(p1)}, {6.4, 6.6}), List::Warning,
         "the edge plasma nodes of 'P' (at a block boundary the kernel halves N) resonate with half B at 6.50141 GHz - "
         "this is inside the computation band 6.4...6.6 GHz. At frequencies near the resonance the computation may "
         "give |S| > 1. What helps: uncheck \"B exactly over the plasma\" - the edge layer will move to 6.93868 GHz, "
         "outside the band"},
        {"resonance outside the band", addX({p1}, {3.0}), List::None, "the edge plasma nodes"},
    });
}

TEST_F(Placement, PlasmaInDielectricsAndAtWalls)
{
    // Magnetisation with no density, switched on with the comma operator; it serves both the
    // B-in-dielectric case and, via wallAtPlasma's neighbour, the wall cases.
    Shape bOnly = rect(6, "B", 110, 120, 30, 40, Dielectric);
    bOnly.plasma.bOn = true, bOnly.plasma.b = 0.1;
    // Its left side at x = 120 is the right side of the plasmas drawn at 100...120, so the two
    // blocks touch without overlapping.
    const Shape wallAtPlasma = rect(7, "M", 120, 130, 30, 50, MagneticWall);
    // Plasma over eps = 2 is warned, over eps = 1 it is not. The dense-plasma text computes eps =
    // 1 - (fp/f)^2 with fp = 8.9788 GHz for N = 1e18 and f = 3 GHz. That gives about -7.96,
    // printed to six significant digits, so the expected string must be built with the same
    // QString::number format. At N = 1e16 fp falls to about 0.898 GHz and eps stays positive,
    // about 0.91, so the thin-plasma case draws nothing.
    runPlacementCases({
        {"plasma in a dielectric",
         addX({dielectric(5, "D", 100, 140, 20, 60, 2), plasma(6, "P", 110, 120, 30, 40, 1e16)}), List::Warning,
         "plasma 'P' and dielectric 'D' (eps = 2) overlap. In one node kernel X holds either a positive eps or plasma: "
         "the eps increment there is correct only at frequency FREQ, and if it exceeds the plasma part, the "
         "computation of these nodes diverges. Separate them into different regions"},
        {"plasma in vacuum-like dielectric",
         addX({dielectric(5, "D", 100, 140, 20, 60, 1), plasma(6, "P", 110, 120, 30, 40, 1e16)}), List::None,
         "plasma 'P' and dielectric"},
        {"magnetisation in a dielectric", addX({dielectric(5, "D", 100, 140, 20, 60, 2), bOnly}), List::Warning,
         "magnetization 'B' extends into dielectric 'D' without plasma - in nodes with positive eps the kernel does not "
         "use the B field"},
        {"magnetised plasma at a magnetic wall", addX({plasma(5, "P", 100, 120, 30, 50, 1e16, 0.1), wallAtPlasma}),
         List::Warning,
         "magnetized plasma 'P' touches magnetic wall 'M'. In the X kernel MAGNETIC is metal for E waves; plasma in a "
         "B field needs a special boundary condition there (3.33 of the dissertation) that the kernel lacks: a plane "
         "wave along the wall is computed correctly, a field varying across the wall is not. Unless it is a plane "
         "wave, move the plasma at least one grid step away"},
        {"only plane-wave ports",
         [&](Project& p) {
             // The shared mutation is applied first and then both ports are changed, so the only
             // difference from the previous case is the port mode.
             addX({plasma(5, "P", 100, 120, 30, 50, 1e16, 0.1), wallAtPlasma})(p);
             // The chained assignment sets both ports to PlaneWave; with every port a plane wave
             // the magnetic-wall text is not raised.
             p.ports[0].mode = p.ports[1].mode = PlaneWave;
         },
         List::None, "magnetized plasma 'P'"},
        {"unmagnetised plasma at a magnetic wall", addX({plasma(5, "P", 100, 120, 30, 50, 1e16), wallAtPlasma}),
         List::None, "magnetized plasma 'P'"},
        {"absorber in dense plasma",
         addX({plasma(5, "P", 100, 140, 20, 60, 1e18), rect(6, "A", 110, 120, 30, 40, Absorber)}), List::Warning,
         "absorber 'A' lies in the dense plasma 'P' (eps = " + QString::number(1 - std::pow(8.9788 / 3, 2), 'g', 6) +
             " at 3 GHz): no wave propagates there, so the absorber cannot be matched - the kernel keeps the vacuum "
             "load in these nodes and they do not absorb. Move the absorber out of the dense plasma"},
        {"absorber in thin plasma",
         addX({plasma(5, "P", 100, 140, 20, 60, 1e16), rect(6, "A", 110, 120, 30, 40, Absorber)}), List::None,
         "absorber 'A' lies"},
    });
}

TEST_F(Placement, PermittivityIncrementNearFour)
{
    // What counts is the increment eps - 1. Exactly 4 is reported as moved to 3.996 or 4.004,
    // while 4.002 and 3.998 are pushed outward to 4.004 and 3.996. The case eps = 5.004, already
    // at that distance, draws nothing, and the same eps = 5 under the default H kernel is not
    // reported.
    runPlacementCases({
        {"eps 5", addX({dielectric(5, "D", 100, 110, 30, 40, 5)}), List::Warning,
         "'D': kernel X treats eps = 5 (increment 4) as increment 3.996 or 4.004 - the algorithm cannot handle exactly "
         "4"},
        {"eps 5.002", addX({dielectric(5, "D", 100, 110, 30, 40, 5.002)}), List::Warning,
         "'D': kernel X will shift the eps-1 increment = 4.002 to 4.004 - near 4 the algorithm otherwise diverges"},
        {"eps 4.998", addX({dielectric(5, "D", 100, 110, 30, 40, 4.998)}), List::Warning,
         "'D': kernel X will shift the eps-1 increment = 3.998 to 3.996 - near 4 the algorithm otherwise diverges"},
        {"eps 5.004", addX({dielectric(5, "D", 100, 110, 30, 40, 5.004)}), List::None, "'D': kernel X"},
        {"eps 5 under the H kernel", [](Project& p) { p.shapes.append(dielectric(5, "D", 100, 110, 30, 40, 5)); },
         List::None, "'D': kernel X"},
    });
}

TEST_F(Placement, WindowsAgainstTheSteadyStateAndTheRunEnd)
{
    // 0.843858 ns is the box diagonal, sqrt(240^2 + 80^2) = 252.98 mm, divided by the speed of
    // light, 299.79 mm/ns, so an S window from 0.5 ns opens too early. Setting signal.kind to 1,
    // the case the test calls Gaussian, makes the same window draw no text. The last case applies
    // the same 0.843858 ns limit to the pattern window.
    runPlacementCases({
        {"S window before the steady state", [](Project& p) { p.sTMin = 0.5; }, List::Warning,
         "the S-matrix window starts at 0.5 ns, but the field in the domain settles no earlier than 0.843858 ns (the "
         "wave crosses the domain along the diagonal): the transient will fall into the window. Start the window "
         "later"},
        {"Gaussian excitation has no steady state", [](Project& p) { p.sTMin = 0.5, p.ports[0].signal.kind = 1; },
         List::None, "the S-matrix window starts"},
        {"pattern window cannot close",
         [](Project& p) {
             // The pattern window 100...112 ns at 0.3 GHz, a period of 3.333 ns, spans 3.6
             // periods. The kernel stretches it to four, ending at 113.333 ns, beyond the 113 ns
             // run. The next case keeps the project's own run time, which the case expects to
             // cover the stretched window.
             withPattern(p);
             p.patternTMax = 112, p.time = 113, p.freqs = {0.3};
         },
         List::Error,
         "the kernel extends the radiation pattern window 100...112 ns to a whole number of periods of frequency 0.3 "
         "GHz - up to 113.333 ns, but the run ends at 113 ns. Such a window will not close, and there will be no "
         "radiation pattern files. End the window at 109.66 ns or earlier, or increase the run time"},
        {"pattern window that closes", [](Project& p) { withPattern(p), p.patternTMax = 112, p.freqs = {0.3}; },
         List::None, "the kernel extends"},
        {"no pattern check without a grid step",
         [](Project& p) {
             withPattern(p);
             // The same failing window with delta = 0 yields no text, so this check is skipped
             // when the grid step is zero.
             p.patternTMax = 112, p.time = 113, p.freqs = {0.3}, p.delta = 0;
         },
         List::None, "the kernel extends"},
        {"pattern window before the steady state", [](Project& p) { withPattern(p), p.patternTMin = 0.5; },
         List::Warning,
         "the radiation pattern window starts at 0.5 ns, but the field settles no earlier than 0.843858 ns: the "
         "transient will enter the accumulation. The radiation pattern is taken in the steady state - start the "
         "window later"},
    });
}

TEST_F(Placement, RadiationPatternContour)
{
    // The contour lies 10 mm, ten 1 mm steps, inside each domain edge. An absorber at 0...20
    // crosses x = 10 and is warned, while one at 0...8 stays wholly outside. Plasma from x = 5 is
    // nearer the edge than the margin. Port 'in', with its own plane at 10.4 mm, sits on the
    // contour line, and 'out', moved to the bottom at y = 30 with aperture 2...100, runs across
    // the contour at x = 10. The clean ports on the domain edge draw nothing.
    runPlacementCases({
        {"absorber across the contour", [](Project& p) { withPattern(p), p.shapes.append(rect(5, "A", 0, 20, 0, 80, Absorber)); },
         List::Warning,
         "absorber 'A' crosses the radiation pattern contour (10 mm = 10 grid steps from the domain edge). Outside the "
         "contour there must be free space: make the absorber thinner than the margin"},
        {"absorber thinner than the margin",
         [](Project& p) { withPattern(p), p.shapes.append(rect(5, "A", 0, 8, 0, 80, Absorber)); }, List::None,
         "absorber 'A' crosses"},
        {"plasma near the edge",
         [](Project& p) {
             withPattern(p);
             p.kernel = X;
             // The plasma starts 5 mm from the left edge, half the 10 mm margin, and spans 20...60
             // in y, so only its closeness to the edge is at issue.
             p.shapes.append(plasma(5, "P", 5, 30, 20, 60, 1e16));
         },
         List::Warning,
         "plasma 'P' is closer than 10 mm (10 grid steps) to the domain edge - it extends beyond the radiation pattern "
         "contour, and the pattern will be computed incorrectly. Move the plasma away from the edge or enlarge the "
         "domain"},
        {"port on the contour line",
         [](Project& p) { withPattern(p), p.ports[0].ownPlane = true, p.ports[0].plane = 10.4; }, List::Warning,
         "port 'in' crosses the radiation pattern contour (10 mm from the domain edge): the port field will enter the "
         "pattern as radiation. Place the port entirely inside the contour or entirely outside"},
        {"port across the contour",
         [](Project& p) {
             withPattern(p);
             p.ports[1].side = Bottom, p.ports[1].ownPlane = true, p.ports[1].plane = 30;
             // The aperture 2...100 mm starts inside the 10 mm margin and ends far inside the box,
             // so it cannot lie wholly on one side of the contour.
             p.ports[1].from = 2, p.ports[1].to = 100;
         },
         List::Warning,
         "port 'out' crosses the radiation pattern contour (10 mm from the domain edge): the port field will enter the "
         "pattern as radiation. Place the port entirely inside the contour or entirely outside"},
        {"ports on the domain edge", [](Project& p) { withPattern(p); }, List::None, "port 'in' crosses"},
    });
}

TEST_F(Placement, PortsAndWideband)
{
    // A magnetic block at 0...5 by 30...40 sits on the left plane-wave aperture 10...70 and is
    // warned. Walls along 70...71 and 8...9 touch only its edges and pass. With the active port
    // fed from a signal file, widths of 60 and 40 mm (10...70 against 10...50) draw the wideband
    // text. Equal widths with different modes draw it too, and the text still lists the widths.
    // With one port left there is nothing to compare.
    runPlacementCases({
        {"magnetic wall on a plane-wave aperture",
         [](Project& p) {
             p.ports[0].mode = PlaneWave;
             p.shapes.append(rect(5, "M", 0, 5, 30, 40, MagneticWall));
         },
         List::Warning,
         "magnetic wall 'M' extends onto the aperture of plane-wave port 'in' (10...70 mm) and covers part of the "
         "port. Channel walls go at the aperture edges without entering it (sample TEST025: upper from a/2 to "
         "a/2+DELTA, lower from -a/2-2*DELTA to -a/2-DELTA) - then the port is matched"},
        {"channel walls at the aperture edges",
         [](Project& p) {
             p.ports[0].mode = PlaneWave;
             p.shapes.append(rect(5, "M", 0, 100, 70, 71, MagneticWall));
             p.shapes.append(rect(6, "M2", 0, 100, 8, 9, MagneticWall));
         },
         List::None, "magnetic wall"},
        {"wideband ports of different widths",
         [](Project& p) {
             useSignalFile(p);
             p.ports[1].to = 50;
         },
         List::Warning,
         "wideband computation: ports 'in' (60 mm) and 'out' (40 mm) differ. The port correction in this mode holds "
         "for identical ports and a symmetric device - here the answer is approximate; for an exact one use a "
         "frequency sweep"},
        {"wideband ports of different types",
         [](Project& p) {
             useSignalFile(p);
             p.ports[1].mode = PlaneWave;
         },
         List::Warning,
         "wideband computation: ports 'in' (60 mm) and 'out' (60 mm) differ. The port correction in this mode holds "
         "for identical ports and a symmetric device - here the answer is approximate; for an exact one use a "
         "frequency sweep"},
        {"one port", [](Project& p) { useSignalFile(p), p.ports.removeLast(); }, List::None, "wideband"},
    });
}

// Channel walls as the sample channels draw them: magnetic polylines along the box at y = lo and y = hi.
std::function<void(Project&)> channel(double lo, double hi, double from, double to)
{
    // The port keeps the clean project's left side; both polylines run across the whole 240 mm box
    // as blocks 5 and 6, so the tests adding a further block use 7.
    return [=](Project& p) {
        p.ports[0].mode = PlaneWave;
        p.ports[0].from = from, p.ports[0].to = to;
        // Polylines, not rectangles, are used here because the comment above the next test gives a
        // rectangle a two-node frame, which would shift the channel faces.
        p.shapes.append(polygon(5, "bottom", {{0, lo}, {240, lo}}, MagneticWall, Polyline));
        p.shapes.append(polygon(6, "top", {{0, hi}, {240, hi}}, MagneticWall, Polyline));
    };
}

// A port that does not reach both faces of its channel, as the kernel places it: it drops each
// end record whose next record inwards is a wall node.
TEST_F(Placement, PlaneWavePortNotCoveringItsChannel)
{
    // A wall fills its own grid line and the next one up, so walls at 9 and 70 make the
    // channel 10...70; a whole magnetic rectangle is a frame two nodes thick.
    const QString short_ = "plane-wave port 'in' (aperture %1...%2 mm) does not cover its channel, %3...%4 mm "
                           "between the walls as the grid builds them: the kernel places the port on %5...%6 mm, it "
                           "drives only part of the channel, and S is that of the part, not of the channel. Draw the "
                           "aperture over the whole channel, from %3 to %4 mm";
    // A vertical channel for a port on the bottom side, with a magnetic rectangle 0...10 as its
    // left wall and a vertical polyline at x = 70 as its right one.
    const auto bottomPort = [](double from, double to) {
        return [=](Project& p) {
            p.ports[0].mode = PlaneWave, p.ports[0].side = Bottom;
            p.ports[0].from = from, p.ports[0].to = to;
            p.shapes.append(rect(5, "left", 0, 10, 0, 80, MagneticWall));
            p.shapes.append(polygon(6, "right", {{70, 0}, {70, 80}}, MagneticWall, Polyline));
        };
    };
    const auto halfStep = [](std::function<void(Project&)> then) {
        // The grid step is halved to 0.5 mm and then the wrapped mutation runs on the same
        // project.
        return [=](Project& p) { p.delta = 0.5, then(p); };
    };
    // Walls at 5 and 70 give the channel 6...70 against an aperture of 10...70, which is placed
    // unchanged. An aperture of 20.3...60 lands on the nodes 20...60. On the 0.5 mm grid with
    // walls at 14 and 22 the channel is 14.5...22. The aperture 14...21.5 loses its end at 14
    // inside the wall and is placed at 14.5...21.5, while 15...22.5 loses 22.5 and becomes
    // 15...22. An H10 port, or a channel whose top wall has been removed, draws no text.
    runPlacementCases({
        {"aperture over the channel", channel(9, 70, 10, 70), List::None, "plane-wave port"},
        {"aperture one node into a wall", channel(9, 70, 9, 70), List::None, "plane-wave port"},
        {"two nodes short at the bottom", channel(5, 70, 10, 70), List::Warning,
         short_.arg("10", "70", "6", "70", "10", "70")},
        {"short at both ends, off the grid", channel(9, 70, 20.3, 60), List::Warning,
         short_.arg("20.3", "60", "10", "70", "20", "60")},
        {"as wide as the channel, a node low: the end in the wall is dropped",
         halfStep(channel(14, 22, 14, 21.5)), List::Warning, short_.arg("14", "21.5", "14.5", "22", "14.5", "21.5")},
        {"a node high", halfStep(channel(14, 22, 15, 22.5)), List::Warning,
         short_.arg("15", "22.5", "14.5", "22", "15", "22")},
        {"face to face", halfStep(channel(14, 22, 14.5, 22)), List::None, "plane-wave port"},
        {"rectangle's right side as the left wall", bottomPort(10, 70), List::None, "plane-wave port"},
        {"one node short of the rectangle", bottomPort(11, 70), List::Warning,
         short_.arg("11", "70", "10", "70", "11", "70")},
        {"waveguide port", [](Project& p) { channel(5, 70, 10, 70)(p), p.ports[0].mode = H10; }, List::None,
         "plane-wave port"},
        {"a wall on one side only",
         [](Project& p) { channel(5, 70, 10, 70)(p), p.shapes.removeLast(); }, List::None, "plane-wave port"},
    });
}

// The kernel ends a port drawn one or two nodes into a wall on the wall's face, so it is the
// matched port; a wall inside the port as placed is not.
TEST_F(Placement, MagneticWallOnAPlaneWaveAperture)
{
    // %1 is the wall's name and %2...%3 the aperture as drawn, not as the kernel places it.
    const QString onAperture = "magnetic wall '%1' extends onto the aperture of plane-wave port 'in' (%2...%3 mm) and "
                               "covers part of the port. Channel walls go at the aperture edges without entering it "
                               "(sample TEST025: upper from a/2 to a/2+DELTA, lower from -a/2-2*DELTA to -a/2-DELTA) - "
                               "then the port is matched";
    // With walls at 9 and 70 the channel faces are 10 and 70. The aperture may run one or two
    // nodes into either wall (down to 8, up to 72) and is ended on the face without a text. At
    // three nodes, 7 or 73, it reaches through, and the warning names the wall crossed. A post at
    // x = 0...5 stands inside the channel's mouth and is warned, while one at 3...8 is not.
    runPlacementCases({
        {"one node into the lower wall", channel(9, 70, 9, 70), List::None, "magnetic wall"},
        {"two nodes into it", channel(9, 70, 8, 70), List::None, "magnetic wall"},
        {"one node into the upper wall", channel(9, 70, 10, 71), List::None, "magnetic wall"},
        {"two nodes into it", channel(9, 70, 10, 72), List::None, "magnetic wall"},
        {"two nodes into both", channel(9, 70, 8, 72), List::None, "magnetic wall"},
        {"through the lower wall", channel(9, 70, 7, 70), List::Warning, onAperture.arg("bottom", "7", "70")},
        {"through the upper wall", channel(9, 70, 10, 73), List::Warning, onAperture.arg("top", "10", "73")},
        {"a post in the channel's mouth",
         [](Project& p) { channel(9, 70, 10, 70)(p), p.shapes.append(rect(7, "post", 0, 5, 30, 40, MagneticWall)); },
         List::Warning, onAperture.arg("post", "10", "70")},
        {"a post two steps in front of the port",
         [](Project& p) { channel(9, 70, 10, 70)(p), p.shapes.append(rect(7, "post", 3, 8, 30, 40, MagneticWall)); },
         List::None, "magnetic wall"},
    });
}

// A wall's free end stops on the node it was drawn to, nothing past it, in every direction: a wall
// ending one node before a port's inner line leaves the port alone, one ending on that line
// covers it. Channels 60 mm long between magnetic lines 4 and 26 mm, plane-wave ports at both
// ends, a 0.5 mm grid; the same drawings transposed for ports at the bottom and the top.
TEST_F(Placement, FreeWallEndBesideAPortsLine)
{
    // Builds a whole project rather than a mutation: a 60 x 30 box, or 30 x 60 when transposed, on
    // a 0.5 mm grid. It has ports at both ends of the long axis, channel walls along it at 4 and
    // 26, and the case's wall as block 7.
    const auto channel = [](bool transposed, QList<QPointF> wall) {
        // Converts (along, across) into plot coordinates, swapping them for the vertical channel,
        // so one table of drawings serves both orientations.
        const auto at = [transposed](double along, double across) {
            return transposed ? QPointF(across, along) : QPointF(along, across);
        };
        Project p = cleanProject();
        p.delta = 0.5;
        // Box is built from the clean project's Box type; the transposed box swaps the extents so
        // the channel still runs 60 mm along its length.
        p.box = transposed ? Box{0, 30, 0, 60} : Box{0, 60, 0, 30};
        p.ports[0].side = transposed ? Bottom : Left;
        p.ports[1].side = transposed ? Top : Right;
        for (Port& port : p.ports)
            port.mode = PlaneWave, port.from = 4.5, port.to = 26;
        p.shapes.append(polygon(5, "lower", {at(0, 4), at(60, 4)}, MagneticWall, Polyline));
        p.shapes.append(polygon(6, "upper", {at(0, 26), at(60, 26)}, MagneticWall, Polyline));
        // The loop takes references, so the wall's vertices are rewritten in place before the
        // polyline is made from them.
        for (QPointF& v : wall)
            v = at(v.x(), v.y());
        p.shapes.append(polygon(7, "wall", wall, MagneticWall, Polyline));
        return p;
    };
    const struct {
        const char* what;
        QList<QPointF> wall;  // along the channel, across it
        // nullptr means the wall must leave both ports unwarned.
        const char* port;     // the port covered, or none
    } cases[] = {
        {"free end a node before the far port's inner line", {{45, 15}, {59, 15}}, nullptr},
        {"drawn towards the middle", {{59, 15}, {45, 15}}, nullptr},
        {"on the inner line", {{45, 15}, {59.5, 15}}, "out"},
        {"on the port's line", {{45, 15}, {60, 15}}, "out"},
        {"free end a node before the near port's inner line", {{1, 15}, {15, 15}}, nullptr},
        {"on its inner line", {{0.5, 15}, {15, 15}}, "in"},
        {"rising onto the far port, stopping a node before", {{45, 10}, {59, 15}}, nullptr},
        {"steeply", {{58, 6}, {59, 15}}, nullptr},
        {"falling onto it", {{45, 20}, {59, 15}}, nullptr},
        {"rising onto its inner line", {{45, 10}, {59.5, 15}}, "out"},
        {"falling onto the near port, stopping a node before", {{15, 20}, {1, 15}}, nullptr},
        {"rising away from the near port's inner line", {{0.5, 15}, {15, 20}}, "in"},
    };
    // Each drawing runs in both orientations. For each port the test counts warnings that name
    // 'wall' on that port's aperture, expecting one for the port listed in the case and none for
    // the other. On the 0.5 mm grid the far port's inner line is at 59.5 and the near one's at
    // 0.5. A free end at 59 or 1 leaves the port alone, while one at 59.5, 60 or 0.5 covers it,
    // whatever slope the wall arrives at.
    for (const bool transposed : {false, true})
        for (const auto& c : cases) {
            // The loop runs 24 checks in one test, so the trace labels any failure with its case
            // and orientation.
            SCOPED_TRACE(std::string(c.what) + (transposed ? ", transposed" : ""));
            Diagnostics d;
            // Each check gets a fresh project from the lambda, so no wall from an earlier drawing
            // remains.
            checkPlacement(channel(transposed, c.wall), &d);
            // A null c.port expects zero for both names, and the short-circuit keeps the null
            // pointer away from QLatin1String.
            for (const char* port : {"in", "out"})
                EXPECT_EQ(countStarting(d.warnings, QString("magnetic wall 'wall' extends onto the aperture of plane-wave "
                                                            "port '%1'")
                                                        .arg(port)),
                          c.port && QLatin1String(c.port) == QLatin1String(port) ? 1 : 0)
                    << dump(d);
        }
}

TEST_F(Placement, RussianTexts)
{
    // The fixture had switched to English; this switches back for the whole test, and TearDown
    // repeats the same call.
    setEnglish(false);
    Project p = cleanProject();
    // Only the pattern switch is set, without a file name; the window, run time and frequency
    // match the English error case, so the numbers in the text are the same.
    p.pattern = true;
    p.patternTMax = 112, p.time = 113, p.freqs = {0.3};
    Diagnostics d;
    checkPlacement(p, &d);
    // EXPECT_EQ on the whole list also requires that no other error appears for this project.
    EXPECT_EQ(d.errors, QStringList({QString::fromUtf8(
                            "окно диаграммы направленности 100...112 нс ядро дотягивает до целого числа периодов частоты "
                            "0.3 ГГц — до 113.333 нс, а счёт кончается на 113 нс. Такое окно не закроется, и файлов ДН "
                            "не будет. Кончите окно на 109.66 нс или раньше, либо увеличьте время счёта")}))
        << dump(d);
    // The same project, still carrying the pattern error, gets the channel of the "two nodes
    // short" case; only the presence of the warning is checked.
    channel(5, 70, 10, 70)(p);
    // Resetting d keeps the first run's error out of the second check's dump.
    d = Diagnostics();
    checkPlacement(p, &d);
    EXPECT_TRUE(d.warnings.contains(QString::fromUtf8(
        "вход плоской волны «in» (апертура 10...70 мм) не покрывает свой канал 6...70 мм между стенками, как их строит "
        "сетка: ядро ставит вход на 10...70 мм, он возбуждает лишь часть канала, и S будет не канала, а этой части. "
        "Проведите апертуру по всему каналу, от 6 до 70 мм")))
        << dump(d);
}
