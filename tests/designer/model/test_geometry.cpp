/*
 * Exercises the geometry helpers of the model. It covers length units and localized names, shape
 * edges, bounds and eps origins, polygon area and convexity, point coverage within a tolerance,
 * and rotation. It also covers eps sample grids, port planes and time windows, the medium eps a
 * port sees, and the project's step, chunk, id and sweep helpers. Three local builders fill in
 * only the fields a test needs and leave the rest at the defaults pinned in test_project.cpp: a
 * Circle ring or sector, a rectangle, and a polygon or polyline. setEnglish is global state, so
 * any test that switches it sets it back to false.
 */
#include "geometry.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {
const double kPi = 3.14159265358979323846;

// a1 and a2 are in radians, as the kPi-based sectors below show. r1 is the inner radius and r2 the
// outer one.
Shape ring(double r1, double r2, double a1, double a2)
{
    Shape s;
    s.kind = Circle;
    s.r1 = r1;
    s.r2 = r2;
    s.a1 = a1;
    s.a2 = a2;
    return s;
}

// kind stays at the default Rect. Ids matter for the variant, sweep and id-count tests.
Shape rect(double x1, double y1, double x2, double y2, Material m = Metal, int id = 0)
{
    Shape s;
    s.id = id;
    s.material = m;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
}

Shape poly(QList<QPointF> pts, ShapeKind kind = Polygon)
{
    Shape s;
    s.kind = kind;
    s.points = pts;
    return s;
}
}  // namespace

TEST(QuzGeometry, UnitsAndMaterialNames)
{
    // An unknown unit (7) leaves the value unchanged and has an empty suffix.
    EXPECT_EQ(toMillimeters(5, Cm), 50);
    EXPECT_EQ(toMillimeters(5, M), 5000);
    EXPECT_EQ(toMillimeters(5, LengthUnit(7)), 5);
    setEnglish(true);
    EXPECT_EQ(unitSuffix(Cm), "cm");
    EXPECT_TRUE(unitSuffix(LengthUnit(7)).isEmpty());
    EXPECT_EQ(materialName(MagneticWall), "magnetic wall");
    setEnglish(false);
    EXPECT_EQ(materialName(Absorber), QString::fromUtf8("поглотитель"));
    // An out-of-range material has no name and is not a contour material. Of the named materials,
    // Absorber is one and Dielectric is not.
    EXPECT_TRUE(materialName(Material(-1)).isEmpty());
    EXPECT_FALSE(isContourMaterial(Material(-1)));
    EXPECT_TRUE(isContourMaterial(Absorber));
    EXPECT_FALSE(isContourMaterial(Dielectric));
}

TEST(QuzGeometry, ShapeEdgesOriginAndBounds)
{
    Shape r = rect(1, 2, 5, 8);
    // Rectangle edges run counterclockwise from (x1, y1): edge 1 goes from (5, 2) to (5, 8) and
    // edge 3 ends at (1, 2). An index outside 0..3 gives (0, 0). The eps origin is the centre, (3,
    // 5).
    EXPECT_EQ(r.edgeFrom(1), QPointF(5, 2));
    EXPECT_EQ(r.edgeTo(1), QPointF(5, 8));
    EXPECT_EQ(r.edgeTo(3), QPointF(1, 2));
    EXPECT_EQ(r.edgeFrom(4), QPointF(0, 0));
    EXPECT_EQ(r.epsOrigin(), QPointF(3, 5));
    EXPECT_TRUE(r.hasUniformEdges());
    // Setting own on an edge makes its material count. edgeMaterial(9) falls back to the shape's
    // material, Metal.
    r.edges[2].own = true;
    r.edges[2].material = Absorber;
    EXPECT_EQ(r.edgeMaterial(2), Absorber);
    EXPECT_EQ(r.edgeMaterial(9), Metal);
    EXPECT_FALSE(r.hasUniformEdges());
    // With a Dielectric body, the Absorber edge no longer breaks uniformity.
    r.material = Dielectric;
    EXPECT_TRUE(r.hasUniformEdges());

    Shape c = ring(1, 4, 0, 1);
    c.center = QPointF(10, 10);
    // For a Circle, the eps origin is the centre even when an own origin is set.
    c.epsProfile.ownOrigin = true;
    c.epsProfile.origin = QPointF(99, 99);
    EXPECT_EQ(c.epsOrigin(), QPointF(10, 10));
    double xl = -1, yh = -1;
    // bounds fills only the pointers it is given. It uses the full outer circle: 10 - 4 = 6 and 10
    // + 4 = 14, even though this sector spans only 0..1 rad.
    c.bounds(&xl, nullptr, nullptr, &yh);
    EXPECT_EQ(xl, 6);
    EXPECT_EQ(yh, 14);
    EXPECT_EQ(poly({}).epsOrigin(), QPointF(0, 0));
    // A polygon's eps origin is the centre of its bounding box, x in 0..4 and y in 0..6, not the
    // mean of its vertices.
    EXPECT_EQ(poly({{0, 0}, {4, 2}, {2, 6}}).epsOrigin(), QPointF(2, 3));
}

TEST(QuzGeometry, AreaAndConvexity)
{
    const QList<QPointF> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The sign of the area tells the orientation: counterclockwise is +4 and clockwise is -4. Two
    // points enclose nothing.
    EXPECT_EQ(signedArea(square), 4);
    EXPECT_EQ(signedArea({{0, 0}, {0, 2}, {2, 2}, {2, 0}}), -4);
    EXPECT_EQ(signedArea({{0, 0}, {1, 1}}), 0);
    EXPECT_TRUE(isConvex(square));
    EXPECT_TRUE(isConvex({{0, 0}, {1, 0}, {2, 0}, {1, 1}}));  // straight run
    // The vertex (1, 1) bends inward, so the shape is not convex.
    EXPECT_FALSE(isConvex({{0, 0}, {4, 0}, {1, 1}, {0, 4}}));
}

TEST(QuzGeometry, CoversPointsOfRingSectorsPolygonsAndLines)
{
    // The quarter ring spans radii 5..10 and angles 0..π/2. The origin lies in the hole, (-7, 1)
    // is outside the angle range, and (7, -0.5) is only reached with a tolerance of 1.
    const Shape quarter = ring(5, 10, 0, kPi / 2);
    EXPECT_FALSE(shapeCovers(quarter, {0, 0}, 0));
    EXPECT_TRUE(shapeCovers(quarter, {7, 1}, 0));
    EXPECT_FALSE(shapeCovers(quarter, {-7, 1}, 0));
    EXPECT_FALSE(shapeCovers(quarter, {7, -0.5}, 0));
    EXPECT_TRUE(shapeCovers(quarter, {7, -0.5}, 1));
    EXPECT_TRUE(shapeCovers(ring(0, 10, 0, 2 * kPi), {-7, -1}, 0));

    // (2.5, 1) is exactly 0.5 from the side x = 2, so it is covered; 2.6 is not.
    EXPECT_TRUE(shapeCovers(rect(0, 0, 2, 2), {2.5, 1}, 0.5));
    EXPECT_FALSE(shapeCovers(rect(0, 0, 2, 2), {2.6, 1}, 0.5));

    const Shape tri = poly({{0, 0}, {4, 0}, {0, 4}});
    EXPECT_TRUE(shapeCovers(tri, {1, 1}, 0));
    // (3, 3) lies beyond the hypotenuse x + y = 4.
    EXPECT_FALSE(shapeCovers(tri, {3, 3}, 0));
    EXPECT_TRUE(shapeCovers(tri, {-0.5, 2}, 0.5));  // near the closing side

    // A two-point polygon acts as a segment: 0.1 away is covered with tolerance 0.2, while 0.3
    // away is not.
    const Shape twoPoint = poly({{0, 0}, {4, 0}});
    EXPECT_TRUE(shapeCovers(twoPoint, {2, 0.1}, 0.2));
    EXPECT_FALSE(shapeCovers(twoPoint, {2, 0.3}, 0.2));
    const Shape line = poly({{0, 0}, {4, 0}, {4, 4}}, Polyline);
    EXPECT_FALSE(shapeCovers(line, {2, 2}, 0.1));  // open: no closing side, no inside
    // A single point covers what lies within the tolerance. An empty polygon covers nothing.
    EXPECT_TRUE(shapeCovers(poly({{1, 1}}), {1, 1.5}, 0.5));
    EXPECT_FALSE(shapeCovers(poly({}), {0, 0}, 10));
}

TEST(QuzGeometry, RotatesShapes)
{
    // Angles are in degrees and turn counterclockwise: (2, 0) about (1, 0) by 90 gives (1, 1).
    const QPointF p = rotatePoint({2, 0}, {1, 0}, 90);
    EXPECT_NEAR(p.x(), 1, 1e-12);
    EXPECT_NEAR(p.y(), 1, 1e-12);

    Shape r = rect(0, 0, 4, 2);
    r.plasmaOwnOrigin = true;
    r.plasmaOrigin = QPointF(4, 1);
    // A rotated rectangle becomes a four-point Polygon. Traced: (0, 0) minus (2, 1) is (-2, -1),
    // turning it gives (1, -2), and adding the pivot gives (3, -1). The plasma origin (4, 1) moves
    // to (2, 3) the same way.
    const Shape turned = rotatedShape(r, {2, 1}, 90);
    EXPECT_EQ(turned.kind, Polygon);
    ASSERT_EQ(turned.points.size(), 4);
    EXPECT_NEAR(turned.points[0].x(), 3, 1e-12);
    EXPECT_NEAR(turned.points[0].y(), -1, 1e-12);
    EXPECT_NEAR(turned.plasmaOrigin.x(), 2, 1e-12);
    EXPECT_NEAR(turned.plasmaOrigin.y(), 3, 1e-12);
    // Even a zero angle converts a Rect to a Polygon.
    EXPECT_EQ(rotatedShape(r, {0, 0}, 0).kind, Polygon);

    // A full circle keeps its 0..2π span while its centre moves from (0, 0) to (10, -10). A half
    // ring instead shifts both angles by π/2.
    const Shape whole = rotatedShape(ring(0, 5, 0, 2 * kPi), {10, 0}, 90);
    EXPECT_EQ(whole.a1, 0);
    EXPECT_EQ(whole.a2, 2 * kPi);
    EXPECT_NEAR(whole.center.x(), 10, 1e-12);
    EXPECT_NEAR(whole.center.y(), -10, 1e-12);
    const Shape half = rotatedShape(ring(0, 5, 0, kPi), {0, 0}, 90);
    EXPECT_NEAR(half.a1, kPi / 2, 1e-15);
    EXPECT_NEAR(half.a2, 1.5 * kPi, 1e-15);
}

TEST(QuzGeometry, EpsSamplePoints)
{
    // The samples form a 25 x 25 grid relative to the eps origin (12, 24). The 48 mm height gives
    // a y step of 2, and y changes fastest.
    EXPECT_EQ(epsSamplePoints(rect(0, 0, 24, 48)).size(), 625);
    const QList<QPointF> onRect = epsSamplePoints(rect(0, 0, 24, 48));
    EXPECT_EQ(onRect.first(), QPointF(-12, -24));
    EXPECT_EQ(onRect[1], QPointF(-12, -22));  // y runs in the inner loop
    // A degenerate two-point polygon still gets the full 625 points, while the triangle keeps only
    // part of its grid.
    EXPECT_EQ(epsSamplePoints(poly({{0, 0}, {4, 0}})).size(), 625);
    const QList<QPointF> tri = epsSamplePoints(poly({{0, 0}, {24, 0}, {0, 24}}));
    EXPECT_GT(tri.size(), 200);
    EXPECT_LT(tri.size(), 400);
    // The sector sample starts at radius r1 with angle a1, giving (1, 0), and ends at radius r2
    // with angle π, giving x = -2.
    const QList<QPointF> circle = epsSamplePoints(ring(1, 2, 0, kPi));
    ASSERT_EQ(circle.size(), 625);
    EXPECT_EQ(circle.first(), QPointF(1, 0));
    EXPECT_NEAR(circle.last().x(), -2, 1e-12);
}

TEST(QuzGeometry, PortPlanesEpsAndWindows)
{
    Box box;
    Port port;
    port.side = Top;
    // On the default box 0..240 by 0..80, the Top plane is 80. An unknown side gives 0, and
    // ownPlane overrides both.
    EXPECT_EQ(portPlane(port, box), 80);
    port.side = PortSide(9);
    EXPECT_EQ(portPlane(port, box), 0);
    port.ownPlane = true;
    port.plane = 33;
    EXPECT_EQ(portPlane(port, box), 33);
    EXPECT_TRUE(portAlongY(Right));
    EXPECT_FALSE(portAlongY(PortSide(-1)));
    // A plane at 120 along x, the middle of 0..240, maps to Left and 121 to Right. Along y, 41 is
    // past the middle (40), so it maps to Top.
    EXPECT_EQ(directionForPlane(true, 120, box), Left);
    EXPECT_EQ(directionForPlane(true, 121, box), Right);
    EXPECT_EQ(directionForPlane(false, 41, box), Top);
    Port nanEps;
    nanEps.eps = std::nan("");
    // A NaN eps counts as set, while the default port has none.
    EXPECT_TRUE(portHasEps(nanEps));
    EXPECT_FALSE(portHasEps(Port()));

    // With time 115, a passive port's window is 230..345, that is 2T..3T, and a CW source's is
    // 0..T. The pulse is center ± dur/2 = 1.5..2.5. The file signal's -5..195 is clipped to
    // 0..115.
    const auto window = [](const Port& p) {
        const WaveSpan w = portWindow(p, 115);
        return std::make_pair(w.begin, w.end);
    };
    Port passive;
    EXPECT_EQ(window(passive), std::make_pair(230.0, 345.0));
    Port cw;
    cw.active = true;
    EXPECT_EQ(window(cw), std::make_pair(0.0, 115.0));
    Port pulse = cw;
    pulse.signal.kind = 2;
    pulse.signal.center = 2;
    pulse.signal.dur = 1;
    EXPECT_EQ(window(pulse), std::make_pair(1.5, 2.5));
    Port file = cw;
    file.signal.source = 1;
    file.wave.start = -5;
    file.wave.dur = 200;
    EXPECT_EQ(window(file), std::make_pair(0.0, 115.0));
}

TEST(QuzGeometry, PortMediumEpsTakesTheLastCoveringDielectric)
{
    Project p;
    Port port;
    port.from = 30;
    port.to = 50;  // probe at (0, 40)
    // With no shapes, the medium is vacuum, 1.0.
    EXPECT_EQ(portMediumEps(p, port, nullptr), 1.0);
    Shape a = rect(0, 0, 20, 80, Dielectric, 1);
    a.eps = 2.2;
    Shape b = rect(0, 30, 10, 50, Dielectric, 2);
    b.eps = 4;
    Shape wall = rect(0, 0, 5, 80, Metal, 3);
    Shape moving = rect(0, 0, 5, 80, Dielectric, 4);
    moving.eps = 9;
    moving.vx = 1;
    p.shapes = {a, b, wall, moving};
    // a and b both cover the probe, and the later one, b, wins with 4. The metal wall and the
    // moving dielectric (vx = 1) are skipped.
    EXPECT_EQ(portMediumEps(p, port, nullptr), 4);
    Variant v;
    v.disabled = {2};
    // Disabling id 2 in the variant leaves a's 2.2.
    EXPECT_EQ(portMediumEps(p, port, &v), 2.2);

    // A formula is evaluated at the probe relative to the shape's eps origin (0, 40) -> (-5, 0).
    p.shapes[1].epsProfile.on = true;
    p.shapes[1].epsProfile.formula = "3 - x";
    // b's origin is its centre (5, 40), so the probe is at x = -5 and 3 - (-5) = 8.
    EXPECT_EQ(portMediumEps(p, port, nullptr), 8);
    p.shapes[1].epsProfile.formula = "1/0";
    // A formula that fails, or a profile read from a file, makes b drop out, and a's 2.2 is used.
    EXPECT_EQ(portMediumEps(p, port, nullptr), 2.2);
    p.shapes[1].epsProfile.fromFile = true;
    p.shapes[1].epsProfile.file = "eps2";
    EXPECT_EQ(portMediumEps(p, port, nullptr), 2.2);

    port.epsAuto = false;
    port.eps = 3;
    // With epsAuto off, the port's own eps is returned.
    EXPECT_EQ(portEps(p, port, nullptr), 3);
}

TEST(QuzGeometry, StepChunkAndIdCounts)
{
    Project p;
    EXPECT_EQ(p.stepCount(), 1);
    EXPECT_EQ(p.nextFreeId(), 1);
    p.freqs = {1, 2, 3};
    p.variants = {Variant(), Variant()};
    p.excitation = {1, 2};
    // Steps multiply: 3 frequencies x 2 variants x 2 excited ports = 12.
    EXPECT_EQ(p.stepCount(), 12);
    p.sweep = true;
    p.sweepShapes = {3};
    p.sweepAngles = {10, 20, 30, 40};
    // While sweeping, the count is the 4 angles plus one reference step, and the frequencies and
    // variants no longer multiply it.
    EXPECT_EQ(p.stepCount(), 5);
    p.sweepReference = false;
    EXPECT_EQ(p.stepCount(), 4);

    Project q;
    for (int i = 0; i < 25; ++i)
        q.freqs << i;
    q.split = true;
    // 25 frequencies at the default 10 per task split into 3 chunks. 10 frequencies, or splitting
    // switched off, give 1.
    EXPECT_EQ(q.chunkCount(), 3);
    q.freqs.resize(10);
    EXPECT_EQ(q.chunkCount(), 1);
    q.freqs.resize(25);
    q.split = false;
    EXPECT_EQ(q.chunkCount(), 1);

    Project ids;
    ids.shapes = {rect(0, 0, 1, 1, Metal, 3), rect(0, 0, 1, 1, Metal, 9)};
    Port port;
    port.id = 5;
    ids.ports = {port};
    // The next free id is one past the largest id over shapes and ports, here 9 + 1. A port's
    // ordinal is its 1-based position, and an unknown id gives 0. Negative ids still leave 1 free.
    EXPECT_EQ(ids.nextFreeId(), 10);
    EXPECT_EQ(ids.portOrdinal(5), 1);
    EXPECT_EQ(ids.portOrdinal(9), 0);
    Project negative;
    negative.shapes = {rect(0, 0, 1, 1, Metal, -4)};
    EXPECT_EQ(negative.nextFreeId(), 1);
}

TEST(QuzGeometry, SweepPivotLabelsAndFileTags)
{
    Project p;
    p.shapes = {rect(0, 0, 10, 10, Metal, 1), rect(20, 20, 30, 40, Metal, 2)};
    p.sweepShapes = {1, 2};
    // The pivot is the centre of the joint bounds, 0..30 by 0..40. When no listed id exists, the
    // stored pivot is used.
    EXPECT_EQ(sweepPivot(p), QPointF(15, 20));
    p.sweepShapes = {7};
    p.pivot = QPointF(3, 4);
    EXPECT_EQ(sweepPivot(p), QPointF(3, 4));

    // Angles fold into (0, 360], so 0 and 720 both read 360.
    const std::pair<double, double> labels[] = {{0, 360}, {360, 360}, {-90, 270}, {450, 90}, {720, 360}};
    for (const auto& c : labels)
        EXPECT_EQ(sweepLabel(c.first), c.second) << c.first;
    // File tags write minus as m and the decimal point as p, and -0.0 gives a0. Frequencies use
    // the shortest general form, hence f1e+06.
    EXPECT_EQ(sweepFileTag(30), "a30");
    EXPECT_EQ(sweepFileTag(-12.5), "am12p5");
    EXPECT_EQ(sweepFileTag(-0.25), "am0p25");
    EXPECT_EQ(sweepFileTag(-0.0), "a0");
    EXPECT_EQ(freqFileTag(3.5), "f3p5");
    EXPECT_EQ(freqFileTag(10), "f10");
    EXPECT_EQ(freqFileTag(1e6), "f1e+06");
}

TEST(QuzGeometry, PlasmaEditTexts)
{
    // Blank text shows the number. Otherwise the trimmed text is shown.
    EXPECT_EQ(plasmaFieldText("", 1e19), "1e+19");
    EXPECT_EQ(plasmaFieldText("  ", 0.5), "0.5");
    EXPECT_EQ(plasmaFieldText(" n.eps ", 0.5), "n.eps");
    double v = 7;
    QString text = "old";
    // Numeric text sets the value and clears the text. Other text is stored trimmed and sets the
    // value to 0.
    setPlasmaField("1e19", &v, &text);
    EXPECT_EQ(v, 1e19);
    EXPECT_TRUE(text.isEmpty());
    setPlasmaField("  n.eps  ", &v, &text);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(text, "n.eps");
}
