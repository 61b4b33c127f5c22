/*
 * Runs the whole validate pass over the clean project plus one or two blocks and checks the shape
 * texts it produces. These cover points of polygons and lines, circle radii and angles, rectangle
 * size and grid placement, wall widths, moving blocks, plasma settings, eps profiles and formula
 * length limits. Table-driven tests go through runShapeCases, which copies the clean project for
 * each case and applies a mutation built by add. It then matches the expected error or warning, or
 * checks that no message starts with the case's prefix. Other tests build a project themselves and
 * call validate directly, and the Russian-text tests switch the ShapeChecks fixture's English off.
 */
#include "check_fixtures.h"
#include "validate.h"

#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quz;
using namespace quzcheck;

namespace {

// Runs each case on the clean project with the case's shape added (block 5).
void runShapeCases(const std::vector<Case>& cases)
{
    // validate is passed as the check itself, so every check of the project runs. The prefix of a
    // List::None case must therefore be absent from the output of all of them, not only the shape
    // checks.
    runCases(cases, cleanProject(), validate);
}

// The kernel defaults to H, so every plasma case except the H-kernel ones passes X; the shape is
// copied into the lambda.
std::function<void(Project&)> add(const Shape& s, Kernel kernel = H)
{
    // The kernel is set on each run, overriding whatever the base project holds, and the shape
    // goes after any shapes already present.
    return [s, kernel](Project& p) {
        p.kernel = kernel;
        p.shapes.append(s);
    };
}

// A non-zero vx is what the moving-block texts react to; the copy leaves the caller's shape
// unchanged.
Shape moved(Shape s, double vx)
{
    s.vx = vx;
    return s;
}

// Turns on a formula profile. file is the save name, empty unless given; the saving-circle,
// dotted-name and large-profile cases pass one.
Shape withProfile(Shape s, const char* formula, const char* file = "")
{
    s.epsProfile.on = true;
    s.epsProfile.formula = formula;
    s.epsProfile.file = file;
    return s;
}

// A convex 40 x 40 mm square inside the box, used as a four-vertex polygon where more than three
// vertices are required.
const QList<QPointF> kSquare{{100, 20}, {140, 20}, {140, 60}, {100, 60}};

using ShapeChecks = EnglishTest;

}  // namespace

TEST_F(ShapeChecks, PolygonsAndLines)
{
    // Points are placed on the 1 mm grid: 99.6...100.4 by 20...20.4 all round to the node (100;
    // 20), while 100.6 reaches 101. A metal outline is walked like a line and fails the same way,
    // while a dielectric polygon is filled and not walked. Wall polygons need three points and
    // filled ones more than three. The arrow's vertex (120, 30) bends inward, which makes it
    // non-convex.
    runShapeCases({
        {"line of one point", add(polygon(5, "L", {{100, 20}}, Metal, Polyline)), List::Error,
         "line 'L' has fewer than two points"},
        {"filled line", add(polygon(5, "L", {{100, 20}, {120, 40}}, Dielectric, Polyline)), List::Error,
         "line 'L' cannot be a fill: make it a closed polygon"},
        {"magnetic line within one node", add(polygon(5, "L", {{99.6, 20}, {100.4, 20.4}}, MagneticWall, Polyline)),
         List::Error,
         "every vertex of 'L' falls on one node as the grid places them (100; 20 mm): the kernel walks no node along "
         "it, stops every step (\"nNumNode <= 0 for block 5\") and computes nothing (RESULT 2, zeros in the .s). "
         "Lengthen it to reach a neighbouring node or delete it"},
        {"reaching the next", add(polygon(5, "L", {{99.6, 20}, {100.6, 20}}, MagneticWall, Polyline)), List::None,
         "every vertex of 'L'"},
        {"a metal outline within one node", add(polygon(5, "P", {{100, 20}, {100.3, 20}, {100.3, 20.4}}, Metal)),
         List::Error, "every vertex of 'P' falls on one node as the grid places them (100; 20 mm): the kernel walks no "
         "node along it, stops every step (\"nNumNode <= 0 for block 5\") and computes nothing (RESULT 2, zeros in the "
         ".s). Lengthen it to reach a neighbouring node or delete it"},
        {"a dielectric polygon is filled, not walked",
         add(polygon(5, "P", {{100, 20}, {100.3, 20}, {100.3, 20.4}, {100, 20.4}}, Dielectric)), List::None,
         "every vertex of 'P'"},
        {"wall polygon of two points", add(polygon(5, "G", {{100, 20}, {120, 40}}, Metal)), List::Error,
         "polygon 'G' has fewer than three points"},
        {"wall triangle", add(polygon(5, "G", {{100, 20}, {120, 40}, {100, 40}}, Metal)), List::None, "polygon 'G'"},
        {"filled triangle", add(polygon(5, "G", {{100, 20}, {120, 40}, {100, 40}}, Dielectric)), List::Error,
         "filled polygon 'G' must have more than three vertices - otherwise the kernel will compute something else"},
        {"filled square", add(polygon(5, "G", kSquare, Dielectric)), List::None, "polygon 'G'"},
        {"filled arrow", add(polygon(5, "G", {{100, 20}, {140, 20}, {120, 30}, {140, 60}, {100, 60}}, Dielectric)),
         List::Warning,
         "polygon 'G' is not convex: the kernel does not check convexity, but the fill will be wrong - split it into "
         "convex parts"},
    });
}

TEST_F(ShapeChecks, CirclesAndSectors)
{
    // Angles are radians and must stay within 0...2*pi. An end at 2*pi + 4e-11 is accepted as
    // 2*pi, while 7 is rejected, as is -0.5. Equal radii and equal angles are errors, and r1 = 0
    // gives a full disc. A magnetic circle of radius 1 mm spans only 2 mm, not more than 2*DELTA.
    runShapeCases({
        {"full ring", add(circle(5, "C", 120, 40, 0, 10, 0, 2 * M_PI)), List::None, "sector 'C'"},
        {"radii swapped", add(circle(5, "C", 120, 40, 10, 10, 0, 2 * M_PI)), List::Error,
         "circle 'C': the outer radius is not greater than the inner one"},
        {"equal angles", add(circle(5, "C", 120, 40, 0, 10, 1, 1)), List::Error,
         "sector 'C': the end angle is not greater than the start angle"},
        {"negative inner radius", add(circle(5, "C", 120, 40, -1, 10, 0, 1)), List::Error,
         "circle 'C': the inner radius -1.0 mm is negative - the kernel will reject the block"},
        {"negative start angle", add(circle(5, "C", 120, 40, 0, 10, -0.5, 1)), List::Error,
         "sector 'C': the angles -0.5...1 rad go beyond 0...2*pi - the kernel will reject the block"},
        {"end angle past 2 pi", add(circle(5, "C", 120, 40, 0, 10, 1, 7)), List::Error,
         "sector 'C': the angles 1...7 rad go beyond 0...2*pi - the kernel will reject the block"},
        {"end angle 2 pi as written", add(circle(5, "C", 120, 40, 0, 10, M_PI, 2 * M_PI + 4e-11)), List::None,
         "sector 'C'"},
        {"magnetic circle of one step radius", add(circle(5, "C", 120, 40, 0, 1, 0, 2 * M_PI, MagneticWall)),
         List::Warning,
         "'C' is smaller than a grid cell: a magnetic wall or absorber must be larger than 2*DELTA (2 mm), otherwise "
         "the kernel cannot assemble a continuous wall from the nodes"},
    });
}

TEST_F(ShapeChecks, Rectangles)
{
    // The loop takes references, so all four sides of bare are switched off.
    Shape bare = rect(5, "R", 100, 110, 30, 40);
    for (Edge& e : bare.edges)
        e.present = false;
    // The box is 240 x 80. A block up to 1.5 steps beyond it is pulled onto the edge nodes and
    // warned, and one further out is an error: 241.45 is warned and 241.55 fails, likewise -1.4
    // and -1.6 below the box, for dielectric as for metal. Wall widths count steps between the
    // sides as placed: 100...101.4 gives one step, 100...102 two, and an absorber at 100...100.4
    // none, while 101.6 rounds to 102. A 0.2 mm Y extent is not reported, moving walls fail and
    // moving dielectrics pass.
    runShapeCases({
        {"zero width", add(rect(5, "R", 110, 110, 30, 40)), List::Error, "rectangle 'R' has zero or negative size"},
        {"corners reversed", add(rect(5, "R", 100, 110, 40, 30)), List::Error, "rectangle 'R' has zero or negative size"},
        {"no sides", add(bare), List::Error, "rectangle 'R' has all four sides removed - nothing to draw"},
        {"metal past the grid's last line", add(rect(5, "R", 241.55, 260, 30, 40)), List::Error,
         "'R' lies outside the computational domain along X as the grid places it: on such a block the kernel stops "
         "every step (\"Xmax < Xmin for block 5\") and computes nothing (RESULT 2, zeros in the .s). Move it into the "
         "domain or delete it"},
        {"metal rounded onto it", add(rect(5, "R", 241.45, 260, 30, 40)), List::Warning,
         "'R' is drawn outside the computational domain, but the kernel pulls it onto the edge nodes of the grid and "
         "computes it there. Move it into the domain or delete it"},
        {"metal below the box by more than 1.5 steps", add(rect(5, "R", 100, 110, -9, -1.6)), List::Error,
         "'R' lies outside the computational domain along Y as the grid places it: on such a block the kernel stops "
         "every step (\"Ymax < Ymin for block 5\") and computes nothing (RESULT 2, zeros in the .s). Move it into the "
         "domain or delete it"},
        {"by less: truncated onto the first line", add(rect(5, "R", 100, 110, -9, -1.4)), List::Warning,
         "'R' is drawn outside the computational domain, but the kernel pulls it onto the edge nodes of the grid and "
         "computes it there. Move it into the domain or delete it"},
        {"dielectric beside the box", add(dielectric(5, "R", -9, -1.6, 30, 40, 2)), List::Error,
         "'R' lies outside the computational domain along X as the grid places it: on such a block the kernel stops "
         "every step (\"Xmax < Xmin for block 5\") and computes nothing (RESULT 2, zeros in the .s). Move it into the "
         "domain or delete it"},
        {"touching the domain edge", add(rect(5, "R", -10, 0, 30, 40)), List::None, "'R' lies entirely outside"},
        {"a polygon outside keeps the warning", add(polygon(5, "P", {{250, 30}, {260, 30}, {260, 40}, {250, 40}}, Metal)),
         List::Warning, "'P' lies entirely outside the computational domain - it will not enter the computation"},
        {"magnetic wall one step wide", add(rect(5, "R", 100, 101.4, 30, 40, MagneticWall)), List::Error,
         "the magnetic wall 'R' is too narrow along X as the grid places it: its sides fall 1 grid step apart, and the "
         "kernel needs at least two (\"Xmax - Xmin for block 5 must be >= delta(0.001 m) for type MAGNETIC\", meaning at "
         "least two grid steps between the sides). On such a block the kernel stops every step and computes nothing "
         "(RESULT 2, zeros in the .s). Widen it along X or take a smaller grid step"},
        {"magnetic wall 2*DELTA wide", add(rect(5, "R", 100, 102, 30, 40, MagneticWall)), List::None, "too narrow"},
        {"a thin magnetic wall reaches a step up and down", add(rect(5, "R", 100, 102, 30, 30.2, MagneticWall)),
         List::None, "too narrow"},
        {"magnetic wall within a step of the top", add(rect(5, "R", 100, 110, 79.6, 90, MagneticWall)), List::Error,
         "the magnetic wall 'R' is too narrow along Y as the grid places it: its sides fall 1 grid step apart, and the "
         "kernel needs at least two (\"Ymax - Ymin for block 5 must be >= delta(0.001 m) for type MAGNETIC\", meaning at "
         "least two grid steps between the sides). On such a block the kernel stops every step and computes nothing "
         "(RESULT 2, zeros in the .s). Widen it along Y or take a smaller grid step"},
        {"absorber under a step wide", add(rect(5, "R", 100, 100.4, 30, 40, Absorber)), List::Error,
         "the absorber 'R' is too narrow along X as the grid places it: its sides fall 0 grid steps apart, and the "
         "kernel needs at least two (\"Xmax <= Xmin for block 5\", meaning at least two grid steps between the sides). On such a block the kernel stops every step and computes nothing "
         "(RESULT 2, zeros in the .s). Widen it along X or take a smaller grid step"},
        {"absorber one step wide", add(rect(5, "R", 100, 101.4, 30, 40, Absorber)), List::Error,
         "the absorber 'R' is too narrow along X as the grid places it: its sides fall 1 grid step apart, and the "
         "kernel needs at least two (\"Xmax - Xmin for block 5 must be >= 2*delta(0.002 m) for type ABSORBER\", meaning "
         "at least two grid steps between the sides). On such a block the kernel stops every step and computes nothing "
         "(RESULT 2, zeros in the .s). Widen it along X or take a smaller grid step"},
        {"absorber two steps wide", add(rect(5, "R", 100, 101.6, 30, 40, Absorber)), List::None, "too narrow"},
        {"magnetic-wall rectangle is not a placement cell", add(rect(5, "R", 100, 102, 30, 40, MagneticWall)),
         List::None, "'R' is smaller than a grid cell"},
        {"moving metal", add(moved(rect(5, "R", 100, 110, 30, 40), 0.5)), List::Error,
         "'R' is a moving wall: the kernels move only dielectrics and reject a moving metal, magnetic wall or absorber. "
         "Set the velocity of the block to zero"},
        {"moving dielectric", add(moved(dielectric(5, "R", 100, 110, 30, 40, 2), 0.5)), List::None, "'R' is a moving"},
    });
}

// The Russian text of a block too narrow agrees with its kind: the wall is feminine, the
// absorber masculine.
TEST_F(ShapeChecks, TooNarrowInRussianAgreesWithTheKind)
{
    // The fixture's English is switched off; TearDown repeats the same call afterwards.
    setEnglish(false);
    const struct {
        Material material;
        // The same 1.4 mm block, one step wide as placed, is built from each material, and each
        // expects its own Russian text with the matching grammatical forms.
        const char* text;
    } cases[] = {
        {MagneticWall,
         "магнитная стенка «R» по X, как её ставит сетка, слишком узка: её стороны легли в 1 шаг сетки друг от друга, а "
         "ядру нужно не меньше двух («Xmax - Xmin for block 5 must be >= delta(0.001 m) for type MAGNETIC», то есть не "
         "меньше двух шагов сетки между сторонами). На таком блоке ядро останавливает каждый шаг и ничего не "
         "посчитает (RESULT 2, в .s нули). Расширьте её по X или уменьшите шаг сетки"},
        {Absorber,
         "поглотитель «R» по X, как его ставит сетка, слишком узок: его стороны легли в 1 шаг сетки друг от друга, а "
         "ядру нужно не меньше двух («Xmax - Xmin for block 5 must be >= 2*delta(0.002 m) for type ABSORBER», то есть "
         "не меньше двух шагов сетки между сторонами). На таком блоке ядро останавливает каждый шаг и ничего не "
         "посчитает (RESULT 2, в .s нули). Расширьте его по X или уменьшите шаг сетки"},
    };
    // Each material gets a fresh clean project, and only membership of the text among the errors
    // is checked.
    for (const auto& c : cases) {
        Project p = cleanProject();
        p.shapes.append(rect(5, "R", 100, 101.4, 30, 40, c.material));
        const Diagnostics d = validate(p);
        EXPECT_TRUE(d.errors.contains(QString::fromUtf8(c.text))) << dump(d);
    }
}

// Fills placed point by point and a rectangle's sides written one by one: the texts of their
// refusals, and the warning for a fill drawn outside that the kernel still computes.
TEST_F(ShapeChecks, FillsAndRectangleSidesTheKernelsRefuse)
{
    // %1 is the block's name and %2 its kernel block number, which for a sector split in two is
    // not the shape's id.
    const QString noNode = QStringLiteral(
        "'%1' takes in none of the grid points the kernel tests for it as the grid places it (a grid step apart from "
        "the corner of its bounding box within the domain): the kernel stops every step (\"nNumNode <= 0 for block "
        "%2\") and computes nothing (RESULT 2, zeros in the .s). Enlarge or move it to take in a node, or delete it");
    const QString outside = QStringLiteral(
        "'%1' lies outside the computational domain along X as the grid places it: on such a block the kernel stops "
        "every step (\"Xmax < Xmin for block 5\") and computes nothing (RESULT 2, zeros in the .s). Move it into the "
        "domain or delete it");
    // A 0.3 mm wide rectangle with one side switched off, so its sides are no longer all alike and
    // are written one by one.
    Shape side = rect(5, "R", 100.6, 100.9, 30, 40);
    side.edges[2].present = false;
    // The quad 100.1...100.9 by 20.1...20.9 lies between the 1 mm nodes and takes in none of them.
    // The sector from -0.3 to 0.3 rad crosses zero and is written as blocks 5 and 6, and the error
    // names block 6. The ring centred at x = -3 reaches only to -1.6. The square at 240.1...240.9
    // is pulled onto the grid's last line and only warned. The rectangle's bottom side spans
    // 100.6...100.9, and both its ends round to node 101.
    runShapeCases({
        {"a quad between nodes",
         add(polygon(5, "Q", {{100.5, 20.1}, {100.9, 20.5}, {100.5, 20.9}, {100.1, 20.5}}, Dielectric)), List::Error,
         noNode.arg("Q").arg(5)},
        {"a sector across zero, written in two pieces, the second holding no node",
         add(circle(5, "Z", 120, 40, 0.8, 1.2, -0.3, 0.3, Dielectric)), List::Error, noNode.arg("Z").arg(6)},
        {"a ring left of the box", add(circle(5, "C", -3, 40, 0.5, 1.4, 0, 2 * M_PI, Dielectric)), List::Error,
         outside.arg("C")},
        {"a square beyond the box's right side on the grid's last line",
         add(polygon(5, "P", {{240.1, 40.1}, {240.9, 40.1}, {240.9, 40.9}, {240.1, 40.9}}, Dielectric)),
         List::Warning,
         "'P' is drawn outside the computational domain, but the kernel pulls it onto the edge nodes of the grid and "
         "computes it there. Move it into the domain or delete it"},
        {"a plasma rectangle left of the box", add(plasma(5, "N", -9, -1.6, 30, 40, 1e17), X), List::Error,
         outside.arg("N")},
        {"a profiled rectangle left of the box", add(withProfile(dielectric(5, "E", -9, -1.6, 30, 40, 2), "2")),
         List::Error, outside.arg("E")},
        {"a side narrower than a node", add(side), List::Error,
         "the bottom side of 'R' falls on one node as the grid places it (101; 30 mm): the rectangle's sides differ, "
         "so each is written as a line of its own, and along this one the kernel walks no node, stops every step "
         "(\"nNumNode <= 0 for block 5\") and computes nothing (RESULT 2, zeros in the .s). Make the rectangle at "
         "least a grid step long along that side, or remove the side"},
    });
}

TEST_F(ShapeChecks, Plasma)
{
    Shape nFile = plasma(5, "P", 100, 120, 30, 50, 1e16);
    // The blanks around the name are not quoted in the text, which reads 'n.dat'; the dot is what
    // fails.
    nFile.plasma.nFile = " n.dat ";
    Shape blankFile = plasma(5, "P", 100, 120, 30, 50, 1e16);
    // A name with an inner space, which fails the Latin-letters-without-spaces rule.
    blankFile.plasma.nFile = "n file";
    Shape circleFile = circle(5, "P", 120, 40, 0, 10, 0, 2 * M_PI, Dielectric);
    // A circle whose density comes from a file, for the warning that the file is laid over the
    // bounding box.
    circleFile.plasma.nOn = true, circleFile.plasma.nFile = "dens";
    Shape sigma = rect(5, "P", 100, 120, 30, 50, Dielectric);
    // sigma is switched on at -1 S/m.
    sigma.plasma.sigmaOn = true, sigma.plasma.sigma = -1;
    Shape bOnly = rect(5, "P", 100, 120, 30, 50, Dielectric);
    bOnly.plasma.bOn = true, bOnly.plasma.b = 0.1;
    // Under H the plasma error is the only plasma text: the density 0 warning that X gives for the
    // same block does not appear. Q from x = 120 shares the edge x = 120 with P, and that is
    // enough to silence the warning about B without density.
    runShapeCases({
        {"plasma under the H kernel", add(plasma(5, "P", 100, 120, 30, 50, 0)), List::Error,
         "plasma ('P') is computed only by the X-mode (kernel lamvex_x), but kernel H is selected"},
        {"no other plasma check under H", add(plasma(5, "P", 100, 120, 30, 50, 0)), List::None, "'P': density N"},
        {"moving plasma", add(moved(plasma(5, "P", 100, 120, 30, 50, 1e16), 1), X), List::Error,
         "moving block 'P' cannot be a plasma one - the language has no RECT_MOVE_N, _B, _Y tags"},
        {"dot in a density file", add(nFile, X), List::Error,
         "'P': the density N file name 'n.dat' must not contain a dot - the kernel appends the .eps extension itself"},
        {"blank in a density file", add(blankFile, X), List::Error,
         "'P': the density N file name 'n file' must be in Latin letters without spaces: it goes to the kernel as a "
         "file name on disk"},
        {"file quantity on a circle", add(circleFile, X), List::Warning,
         "'P': a quantity from a file is read as a rectangle - the file stores a regular grid, and it will be laid over "
         "the bounding box of the shape, not over its outline"},
        {"negative sigma", add(sigma, X), List::Warning,
         "'P': conductivity sigma = -1 S/m - negative losses do not damp the field but pump it up"},
        {"density 0", add(plasma(5, "P", 100, 120, 30, 50, 0), X), List::Warning,
         "'P': density N = 0 - there will be no plasma, the plasma branch of the kernel is switched on only when N != "
         "0"},
        {"magnetisation without density", add(bOnly, X), List::Warning,
         "'P': the magnetization will have no effect - there is no overlapping region with N != 0, and the kernel will "
         "silently discard it. Give this same shape a density"},
        {"magnetisation over another plasma",
         [&](Project& p) {
             add(bOnly, X)(p);
             // Q is block 6 with density 1e16 and no magnetisation of its own.
             p.shapes.append(plasma(6, "Q", 120, 130, 30, 50, 1e16));
         },
         List::None, "'P': the magnetization will have no effect"},
    });
}

TEST_F(ShapeChecks, EpsProfile)
{
    Shape fromFile = dielectric(5, "E", 100, 140, 20, 60, 2);
    // A profile read from a file but with no file name.
    fromFile.epsProfile.on = true, fromFile.epsProfile.fromFile = true;
    Shape namedFile = fromFile;
    // The dot in the input file name fails because the kernel appends .eps itself.
    namedFile.epsProfile.file = "prof.eps";
    Shape profilePlasma = withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "2");
    // Switching on yOn puts plasma into a profiled block; under X the pair is refused.
    profilePlasma.plasma.yOn = true;
    // Formulas are trimmed before the checks: "  " counts as empty and " 2+ " is quoted as '2+'.
    // Unknown names are listed in order of appearance and x passes, as does r in 2+0.01*r. "p.x"
    // fails as a save name, while "prof.eps" fails as an input name. The non-Latin save name is
    // given as UTF-8 bytes and the expected text quotes the same name.
    runShapeCases({
        {"file profile without a name", add(fromFile), List::Error,
         "the eps profile of 'E' is read from a file, but the file name is not set"},
        {"file profile with a dot", add(namedFile), List::Error,
         "the profile file name 'prof.eps' must not contain a dot: the kernel appends the .eps extension itself"},
        {"empty formula", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "  ")), List::Error,
         "the eps profile of 'E' is enabled, but the formula is empty"},
        {"saving circle",
         add(withProfile(circle(5, "E", 120, 40, 0, 10, 0, 2 * M_PI, Dielectric), "2", "prof")), List::Warning,
         "the eps profile of 'E' will be computed but not written to a file: only a rectangle can save it (in the "
         "kernel this is done by RECT_STAT alone). The formula itself works - the file is needed only to look at the "
         "profile"},
        {"moving profile", add(moved(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "2"), 1)), List::Error,
         "the eps profile of moving shape 'E' is not computed: the file is written once at the step initialization "
         "and will not follow the block"},
        {"profile and plasma", add(profilePlasma, X), List::Error,
         "'E': an eps profile and plasma cannot coexist in one shape - split them into two shapes, the kernel adds them "
         "up in one node anyway"},
        {"dot in the saved file", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "2", "p.x")), List::Error,
         "the profile file name 'p.x' contains a dot: the kernel will take it for an extension. Write the name without "
         "a dot"},
        {"Cyrillic saved file",
         add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "2", "\xd0\xbf\xd1\x80\xd0\xbe\xd1\x84")),
         List::Error,
         "the profile file name '" + QString::fromUtf8("проф") +
             "' must be in Latin letters: the path goes to the kernel as a file name on disk"},
        {"unparsable formula", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), " 2+ ")), List::Error,
         "the eps formula of 'E' could not be parsed: '2+'. The kernel will reject such an expression when loading "
         "the file"},
        {"unknown names", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "z*w+x")), List::Error,
         "the eps formula of 'E' has unknown names: z, w. Only x, y (mm from the shape centre), r and f (polar angle), "
         "numbers and the functions exp, sqrt, sin, cos, abs, log are available"},
        {"formula valid everywhere", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "2+0.01*r")),
         List::None, "the eps formula of 'E'"},
    });
}

TEST_F(ShapeChecks, FormulaFailingAtSomePointsCountsThem)
{
    // A profiled 40 x 40 rectangle whose formula has no real value where x is negative.
    Project p = cleanProject();
    const Shape s = withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "1+sqrt(x)");
    p.shapes.append(s);
    int negative = 0;
    // epsSamplePoints returns the points the check evaluates. x there is measured from the shape
    // centre, as the formula texts say, so the left half of the 100...140 rectangle has x < 0 and
    // sqrt(x) fails there.
    const QList<QPointF> points = epsSamplePoints(s);
    for (const QPointF& pt : points)
        negative += pt.x() < 0 ? 1 : 0;
    // Without any negative x the expected count would be zero and the test would prove nothing, so
    // it stops here instead.
    ASSERT_GT(negative, 0);
    // Both numbers come from the same point list the check uses, so the text must report exactly
    // the failing count out of points.size().
    const QString expected = QString("the eps formula of 'E' gives no number at %1 of %2 checked points of the region "
                                     "(division by zero, root of a negative number, NaN). Check the formula: in these "
                                     "nodes the medium will be undefined")
                                 .arg(negative)
                                 .arg(points.size());
    const Diagnostics d = validate(p);
    EXPECT_TRUE(d.warnings.contains(expected)) << dump(d);
}

// A 2000 x 2000 mm rectangle with a save file is about 4.0 million nodes on the 1 mm grid and is
// warned.
TEST_F(ShapeChecks, LargeSavedProfile)
{
    Project p = cleanProject();
    p.shapes.append(withProfile(dielectric(5, "E", 0, 2000, 0, 2000, 2), "2", "big"));
    EXPECT_TRUE(validate(p).warnings.contains("the eps profile of 'E' is about 4.0 million nodes (31 MB on disk). It is "
                                              "computed once, but the file will be large"));
    // The chained assignment shrinks both sides to 1999 mm, which drops the node count below the
    // warning's threshold.
    p.shapes[0].x2 = p.shapes[0].y2 = 1999;
    EXPECT_EQ(countStarting(validate(p).warnings, "the eps profile of 'E' is about"), 0);
}

TEST_F(ShapeChecks, NamelessShapeIsLabelledByItsNumberInBothLanguages)
{
    Project p = cleanProject();
    // An empty name makes the texts use the shape's number, and zero width forces an error to read
    // the label from.
    p.shapes.append(rect(7, "", 110, 110, 30, 40));
    EXPECT_TRUE(validate(p).errors.contains("rectangle 'shape 7' has zero or negative size"));
    // Switched off after the English check, so the same project is validated once in each
    // language.
    setEnglish(false);
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8("у прямоугольника «фигура 7» нулевой или отрицательный размер")));
}

TEST_F(ShapeChecks, FormulaTooLongForAKernelBlock)
{
    // longSum is "1" followed by "+x" pairs until it reaches at least 19970 characters: 1 + 2*9985
    // = 19971.
    QString longSum = QStringLiteral("1");
    while (longSum.size() < 19970)
        longSum += QStringLiteral("+x");
    // Density 0 with a density formula in nText; only the formula's length is at issue under X.
    Shape density = plasma(5, "P", 100, 120, 30, 50, 0);
    density.nText = longSum;
    // An empty eps formula draws no length error. The long density formula on a rectangle exceeds
    // 19999 characters once the rest of its block is added.
    runShapeCases({
        {"eps formula of a rectangle", add(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "")), List::None,
         "'E': the eps formula is too long"},
        {"density formula of a rectangle", add(density, X), List::Error,
         "'P': the density N formula is too long for the kernel - its block would exceed 19999 characters. Shorten "
         "the formula"},
    });
    Project p = cleanProject();
    p.shapes.append(withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), ""));
    // The same long sum as an eps formula on a rectangle gives the length error that the empty
    // formula above did not.
    p.shapes[0].epsProfile.formula = longSum;
    EXPECT_TRUE(validate(p).errors.contains("'E': the eps formula is too long for the kernel - its block would exceed "
                                            "19999 characters. Shorten the formula"));
    // Polygons are not bound by the limit; 1e5 literals may shrink, so a few thousand of
    // them below the limit are not reported.
    p.shapes[0] = withProfile(polygon(5, "E", kSquare, Dielectric), "");
    p.shapes[0].epsProfile.formula = longSum;
    // The polygon holds the same over-long formula with no error expected.
    EXPECT_EQ(countStarting(validate(p).errors, "'E': the eps formula is too long"), 0);
    p.shapes[0] = withProfile(dielectric(5, "E", 100, 140, 20, 60, 2), "");
    // 10 characters times 1999 plus "1" makes 19991 characters as written, more than longSum, yet
    // no error is expected.
    p.shapes[0].epsProfile.formula = QString("1.00000e0+").repeated(1999) + "1";
    EXPECT_EQ(countStarting(validate(p).errors, "'E': the eps formula is too long"), 0);
}
