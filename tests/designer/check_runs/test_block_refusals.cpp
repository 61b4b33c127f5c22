// The check's block refusals against the kernel's own block model: fills and rectangle sides of
// every kind moved across the nodes, the box's edges and past them, each written by the task
// writer and placed by the kernel in this process.
#include "check_fixtures.h"
#include "checks_common.h"
#include "kernel_blocks.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

using namespace quz;
using namespace quzcheck;

namespace {

// A 10 x 10 mm box on a 1 mm grid (the kernels' grid reaches 11 mm) holding one shape.
Project oneShape(const Shape& s, Kernel kernel = H)
{
    Project p = cleanProject();
    p.box = {0, 10, 0, 10};
    p.delta = 1;
    p.kernel = kernel;
    p.ports.clear();
    p.shapes = {s};
    return p;
}

// The first block the kernel refuses as "<what> for block N", or empty; any other refusal whole.
std::string kernelRefusal(const Project& p)
{
    static const QRegularExpression placement(
        QStringLiteral("(Xmax < Xmin|Ymax < Ymin|nNumNode <= 0) for block \\d+"));
    const KernelBlocks k(p);
    for (const std::string& refusal : k.refusals) {
        if (refusal.empty())
            continue;
        const QRegularExpressionMatch m = placement.match(QString::fromStdString(refusal));
        return m.hasMatch() ? m.captured(0).toStdString() : refusal;
    }
    return {};
}

std::string checkRefusal(const Project& p)
{
    const checks::BlockRefusal r = checks::blockRefusal(
        p, p.shapes.first(), writer::buildBlocks(p, false, nullptr, -1, {}, QString(), false));
    return r.kind == checks::BlockRefusal::None ? std::string() : r.kernel.toStdString();
}

// Compares the check with the kernel over every case; each outcome in `expected` must occur.
void expectSameRefusals(const std::vector<std::pair<std::string, Project>>& cases,
                        const std::vector<std::string>& expected)
{
    std::map<std::string, int> seen;
    int differ = 0;
    for (const auto& [what, p] : cases) {
        const std::string kernel = kernelRefusal(p), check = checkRefusal(p);
        ++seen[kernel.substr(0, kernel.find(" for block"))];
        if (kernel != check && ++differ <= 10)
            ADD_FAILURE() << what << ": the kernel \"" << kernel << "\", the check \"" << check << "\"";
    }
    EXPECT_EQ(differ, 0) << "of " << cases.size() << " cases";
    for (const std::string& outcome : expected)
        EXPECT_GT(seen[outcome], 0) << "no case gives \"" << outcome << "\"";
}

std::string at(double x, double y)
{
    return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

// Dielectric, permittivity-profile, moving and plasma rectangles, sectors and polygons, small and thin,
// moved across the nodes, the box's edges and past them: the check refuses exactly the blocks the
// kernel refuses, the grid turning their box over or their box holding no point inside them.
TEST(BlockRefusals, FillsOfEveryKindAsTheKernelPlacesThem)
{
    const auto quad = [](double cx, double cy, double a) {
        return polygon(5, "q", {{cx - a, cy}, {cx, cy + a}, {cx + a, cy}, {cx, cy - a}}, Dielectric);
    };
    const auto profiled = [](Shape s) {
        s.epsProfile.on = true;
        s.epsProfile.formula = QStringLiteral("2+x");
        return s;
    };
    const auto plasmaCircle = [](double cx, double cy) {
        Shape s = circle(5, "pc", cx, cy, 0, 0.45, 0, 2 * M_PI, Dielectric);
        s.plasma.nOn = true;
        s.plasma.n = 1e17;
        return s;
    };
    const struct {
        const char* what;
        Kernel kernel;
        std::function<Shape(double, double)> shape;
    } kinds[] = {
        {"a small quad", H, [&](double x, double y) { return quad(x, y, 0.3); }},
        {"a quad", H, [&](double x, double y) { return quad(x, y, 0.8); }},
        {"a thin slanting quad", H,
         [](double x, double y) {
             return polygon(5, "s", {{x - 2, y}, {x + 2, y + 0.9}, {x + 2, y + 1.0}, {x - 2, y + 0.1}}, Dielectric);
         }},
        {"a thin ring", H, [](double x, double y) { return circle(5, "r", x, y, 0.2, 0.45, 0, 2 * M_PI, Dielectric); }},
        {"a pie", H, [](double x, double y) { return circle(5, "p", x, y, 0, 0.6, 0.3, 1.2, Dielectric); }},
        {"a sector across zero", H,
         [](double x, double y) { return circle(5, "z", x, y, 0.5, 0.9, -0.4, 0.4, Dielectric); }},
        {"a profiled quad", H, [&](double x, double y) { return profiled(quad(x, y, 0.6)); }},
        {"a profiled rectangle", H,
         [&](double x, double y) { return profiled(dielectric(5, "pr", x - 0.2, x + 0.2, y - 0.2, y + 0.2, 2)); }},
        {"a moving quad", H,
         [&](double x, double y) {
             Shape s = quad(x, y, 0.6);
             s.vx = 0.5;
             return s;
         }},
        {"a moving ring", H,
         [](double x, double y) {
             Shape s = circle(5, "m", x, y, 0.3, 0.7, 0, 2 * M_PI, Dielectric);
             s.vy = -0.5;
             return s;
         }},
        {"a plasma circle", X, plasmaCircle},
        {"a plasma rectangle with B", X,
         [](double x, double y) { return plasma(5, "pb", x - 0.2, x + 0.2, y - 0.2, y + 0.2, 1e17, 0.1); }},
    };
    std::vector<std::pair<std::string, Project>> cases;
    for (const auto& kind : kinds)
        for (double x = -1.9; x < 12.6; x += 0.37)
            for (const double y : {-1.5, -0.7, -0.2, 0.3, 4.25, 4.5, 4.75, 5.1, 10.3, 10.8, 11.2, 11.7, 12.3})
                cases.emplace_back(kind.what + at(x, y), oneShape(kind.shape(x, y), kind.kernel));
    expectSameRefusals(cases, {"", "Xmax < Xmin", "Ymax < Ymin", "nNumNode <= 0"});
}

// A wall rectangle with its top removed is written side by side, each side a line of its own:
// rectangles of every wall kind, narrow and low, moved across the nodes; the check refuses
// exactly the sides whose vertices the kernel puts on one node.
TEST(BlockRefusals, RectangleSidesOfEveryKindAsTheKernelPlacesThem)
{
    std::vector<std::pair<std::string, Project>> cases;
    for (const Material material : {Metal, Absorber, MagneticWall})
        for (const double thin : {0.15, 0.35, 0.55, 0.8, 1.1})
            for (double x = 2; x < 3.01; x += 0.07)
                for (const bool low : {false, true}) {
                    Shape s = low ? rect(5, "r", x, x + 3, x + 1, x + 1 + thin, material)
                                  : rect(5, "r", x, x + thin, x + 1, x + 4, material);
                    s.edges[2].present = false;
                    cases.emplace_back(std::to_string(int(material)) + (low ? " low " : " narrow ") +
                                           std::to_string(thin) + at(x, x + 1),
                                       oneShape(s));
                }
    expectSameRefusals(cases, {"", "nNumNode <= 0"});
}

// Ring sectors of the wall kinds: the kernels walk their outline, which always holds its four
// corners and at least ten points an arc, so no sector is refused for holding no node, however
// small, wherever it lies; the check refuses none of them either.
TEST(BlockRefusals, WallSectorsAsTheKernelPlacesThem)
{
    std::vector<std::pair<std::string, Project>> cases;
    for (const Material material : {Metal, Absorber, MagneticWall})
        for (const auto& [r1, r2, a1, a2] : {std::tuple{0.0, 0.3, 0.2, 0.5}, {0.1, 0.2, 0.0, 2 * M_PI},
                                              {0.3, 0.4, 5.0, 5.1}, {0.0, 1.5, 1.0, 2.0}})
            for (double x = -1.9; x < 12.6; x += 0.53)
                for (const double y : {-1.5, -0.2, 0.3, 4.75, 10.3, 11.2, 12.3})
                    cases.emplace_back(std::to_string(int(material)) + " r " + std::to_string(r1) + "..." +
                                           std::to_string(r2) + at(x, y),
                                       oneShape(circle(5, "w", x, y, r1, r2, a1, a2, material)));
    expectSameRefusals(cases, {""});
}
