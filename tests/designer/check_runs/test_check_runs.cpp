// The check's port errors against the kernels themselves: tasks written by the task writer and
// run by both kernels as a student runs them ("-Arb"), a step a frequency.
#include "check_fixtures.h"
#include "emit.h"
#include "smatrix_fixture.h"
#include "test_folders.h"
#include "validate.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>

using namespace quz;
using namespace quzcheck;

namespace {

// What becomes of a step: computed, or refused for its port's band, its grid step, its box or its
// run time.
enum class Band { Carried, Below, Above, GridStep, Box, RunTime, SRows, Block, Port };

const char* name(Band b)
{
    return b == Band::Carried    ? "carried"
           : b == Band::Below    ? "below the cutoff"
           : b == Band::Above    ? "above the grid's band"
           : b == Band::GridStep ? "refused for its grid step"
           : b == Band::Box      ? "refused for its box"
           : b == Band::RunTime  ? "refused for its run time"
           : b == Band::SRows    ? "refused for its S-matrix window"
           : b == Band::Block    ? "refused for a block"
                                 : "refused for a port's line";
}

// Writes the task into `dir` and runs the kernel on it; its console output.
QString runKernel(const QString& kernel, const Project& p, const QTemporaryDir& dir)
{
    const WriteResult w = writeTask(dir.path(), p, {});
    if (!w.ok) {
        ADD_FAILURE() << w.error.toStdString();
        return {};
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(QOR_BIN_DIR "/") + kernel, {dir.filePath(p.name + QStringLiteral(".quz")), "-Arb"});
    if (!run.waitForFinished(60000)) {
        ADD_FAILURE() << kernel.toStdString() << " did not finish";
        run.kill();
        run.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(run.readAllStandardOutput()).remove(QLatin1Char('\r'));
}

// What the kernel did with each step of the task it reached, `reached` of them: step number (from
// 1) to its outcome.
std::map<int, Band> kernelSteps(const QString& kernel, const Project& p, int reached = -1)
{
    std::map<int, Band> steps;
    qortest::TempDir dir;
    const QString out = runKernel(kernel, p, dir);
    // Each line comes after the kernel's name in brackets.
    static const QRegularExpression done(QStringLiteral("\\] Step (\\d+) of \\d+: done$"),
                                         QRegularExpression::MultilineOption);
    // Shapes are blocks 5 and up, and the pieces they are written in follow; ports are 1 and 2.
    static const QRegularExpression blockNumber(QStringLiteral(" for block (\\d+)"));
    static const QRegularExpression refused(
        QStringLiteral("\\] ERROR in (?:calculation|\\.quz) \\(step (\\d+) of [^)]*\\): (.*)$"), QRegularExpression::MultilineOption);
    for (auto m = done.globalMatch(out); m.hasNext();)
        steps[m.next().captured(1).toInt()] = Band::Carried;
    for (auto m = refused.globalMatch(out); m.hasNext();) {
        const auto match = m.next();
        const QString why = match.captured(2);
        if (why.contains(QLatin1String("below cutoff of port")))
            steps[match.captured(1).toInt()] = Band::Below;
        else if (why.contains(QLatin1String("above the band the grid carries")))
            steps[match.captured(1).toInt()] = Band::Above;
        else if (why.contains(QLatin1String("> WaveLenght(")))
            steps[match.captured(1).toInt()] = Band::GridStep;
        else if (why.contains(QLatin1String("space discret dDelta(")))
            steps[match.captured(1).toInt()] = Band::Box;
        else if (why.contains(QLatin1String("very long time interval")))
            steps[match.captured(1).toInt()] = Band::RunTime;
        else if (why.contains(QLatin1String("S-matrix: nPoint is")))
            steps[match.captured(1).toInt()] = Band::SRows;
        else if (blockNumber.match(why).hasMatch() && blockNumber.match(why).captured(1).toInt() >= 5)
            steps[match.captured(1).toInt()] = Band::Block;
        else if (why.contains(QLatin1String("nodes, need at least 3")) || why.contains(QLatin1String("min for block 1")) ||
                 why.contains(QLatin1String("min for block 2")))
            steps[match.captured(1).toInt()] = Band::Port;
        else
            ADD_FAILURE() << why.toStdString();
    }
    if (steps.size() != size_t(reached < 0 ? p.freqs.size() : reached))
        ADD_FAILURE() << out.toStdString();
    return steps;
}

// How the kernel ends a run of the task: its RESULT code, and the largest magnitude in the ".s"
// file it leaves (-1 without one).
std::pair<int, double> runEnd(const QString& kernel, const Project& p)
{
    qortest::TempDir dir;
    const QString out = runKernel(kernel, p, dir);
    static const QRegularExpression result(QStringLiteral("\\] RESULT (\\d+):"));
    const QRegularExpressionMatch m = result.match(out);
    const QString s = dir.filePath(writer::sMatrixNames(p).value(0) + QStringLiteral(".s"));
    double largest = -1;
    if (QFileInfo::exists(s)) {
        const SFileContent c = readSFile(s.toStdString());
        largest = c.result ? -2 : 0;
        for (const std::vector<_complex>& matrix : c.matrices)
            for (const _complex& v : matrix)
                largest = std::max(largest, std::hypot(v.x, v.y));
    }
    return {m.hasMatch() ? m.captured(1).toInt() : -1, largest};
}

// S11 and S21 of the one frequency of the task's ".s" file, port 1 excited.
std::pair<std::complex<double>, std::complex<double>> firstColumn(const QString& path)
{
    const SFileContent c = readSFile(path.toStdString());
    if (c.result || c.matrices.empty()) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const std::vector<_complex>& m = c.matrices[0];
    const size_t n = size_t(c.inputs[0].nSize);
    return {{m[0].x, m[0].y}, {m[n].x, m[n].y}};
}

Band checked(Project p, double f)
{
    p.freqs = {f};
    const Diagnostics d = validate(p);
    const bool below = !d.errors.filter("is below the cutoff of its channel").isEmpty();
    const bool above = !d.errors.filter("is above the band the grid carries").isEmpty();
    const bool grid = !d.errors.filter("is more than a fifth of the wavelength").isEmpty();
    const bool box = !d.errors.filter("less than ten grid steps").isEmpty();
    const bool time = !d.errors.filter("time step of the kernel").isEmpty();
    const bool rows = !d.errors.filter("and the kernel needs at least six").isEmpty();
    const bool block = !d.errors.filter("as the grid places it: on such a block").isEmpty() ||
                       !d.errors.filter("falls on one node as the grid places them").isEmpty() ||
                       !d.errors.filter("as the grid places it: its sides fall").isEmpty() ||
                       !d.errors.filter("takes in none of the grid points the kernel tests").isEmpty() ||
                       !d.errors.filter("falls on one node as the grid places it (").isEmpty();
    const bool port = !d.errors.filter("does not reach the port's line").isEmpty() ||
                      !d.errors.filter("and the kernel needs at least three").isEmpty();
    EXPECT_LE(int(below) + int(above) + int(grid) + int(box) + int(time) + int(rows) + int(block) + int(port), 1)
        << dump(d);
    return below ? Band::Below
           : above ? Band::Above
           : grid  ? Band::GridStep
           : box   ? Band::Box
           : time  ? Band::RunTime
           : rows  ? Band::SRows
           : block ? Band::Block
           : port  ? Band::Port
                   : Band::Carried;
}

// A channel `length` mm long between magnetic lines across the box at y = 4 and `top` on a 0.5 mm
// grid, plane-wave ports from..to at both ends, 3 GHz; S over the run's last nanosecond.
Project planeWaveChannel(double length, double height, double top, double from, double to, double time)
{
    Project p = cleanProject();
    p.box = {0, length, 0, height};
    p.delta = 0.5;
    p.freqs = {3};
    p.time = time, p.sTMin = time - 1, p.sTMax = time;
    for (Port& port : p.ports)
        port.mode = PlaneWave, port.from = from, port.to = to;
    p.shapes.append(polygon(5, "bottom", {{0, 4}, {length, 4}}, MagneticWall, Polyline));
    p.shapes.append(polygon(6, "top", {{0, top}, {length, top}}, MagneticWall, Polyline));
    return p;
}

// The small task of the one-step tables: box 0...12 x 0...20 mm, one step at 3 GHz, no S-matrix.
Project oneStepTask()
{
    Project p = cleanProject();
    p.box = {0, 12, 0, 20};
    p.time = 0.02;
    p.sMatrix = false;
    p.freqs = {3};
    return p;
}

// Runs the one step of p in both kernels, each giving `outcome`; each kernel named in `zeros`,
// asked for the S-matrix too, stops the step and goes on: RESULT 2, a ".s" of zeros.
void expectOneStepInBothKernels(Project p, Band outcome, const QStringList& zeros = {})
{
    for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
        SCOPED_TRACE(kernel.toStdString());
        p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
        const std::map<int, Band> steps = kernelSteps(kernel, p);
        ASSERT_EQ(steps.size(), size_t(1));
        EXPECT_STREQ(name(steps.begin()->second), name(outcome));
        if (zeros.contains(kernel)) {
            Project withS = p;
            withS.sMatrix = true;
            EXPECT_EQ(runEnd(kernel, withS), std::make_pair(2, 0.0));
        }
    }
}

class CheckRuns : public EnglishTest {
protected:
    void SetUp() override
    {
        EnglishTest::SetUp();
        for (const char* k : {"lamvex_h", "lamvex_x"})
            if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/") + k).isExecutable())
                GTEST_FAIL() << k << " is not built";
    }
};

}  // namespace

// A 20 mm guide on a 1 mm grid, empty and filled: the kernels refuse a step below the port's
// cutoff and above the top of the band the grid carries there, and the check names exactly those
// steps, each on its side; a plane-wave port has only the top. (In an empty port the top lies
// beyond the grid step's limit of a fifth of the wavelength, which the kernels refuse first.)
TEST_F(CheckRuns, WaveguidePortBandEdgesAsTheKernelsRefuseThem)
{
    const struct {
        double eps;
        PortMode mode;
        QList<std::pair<double, Band>> freqs;  // either side of the edges
    } guides[] = {
        {1, H10, {{7.48, Band::Below}, {7.5, Band::Carried}}},
        {4, H10, {{3.74, Band::Below}, {3.75, Band::Carried}, {48.9, Band::Carried}, {48.95, Band::Above}}},
        {10, H10, {{2.36, Band::Below}, {2.38, Band::Carried}, {30.5, Band::Carried}, {30.56, Band::Above}}},
        {10, PlaneWave, {{1, Band::Carried}, {30.4, Band::Carried}, {30.5, Band::Above}}},
    };
    for (const auto& g : guides) {
        Project p = cleanProject();
        p.box = {0, 12, 0, 24};
        p.delta = 1;
        p.time = 0.02;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = 2, port.to = 22, port.epsAuto = false, port.eps = g.eps, port.mode = g.mode;
        p.freqs.clear();
        for (const auto& f : g.freqs)
            p.freqs.append(f.first);
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            const std::map<int, Band> steps = kernelSteps(kernel, p);
            ASSERT_EQ(steps.size(), size_t(g.freqs.size())) << kernel.toStdString();
            for (int k = 0; k < g.freqs.size(); ++k) {
                const double f = g.freqs[k].first;
                SCOPED_TRACE(kernel.toStdString() + ", eps " + std::to_string(g.eps) + ", " + std::to_string(f) +
                             " GHz");
                EXPECT_STREQ(name(steps.at(k + 1)), name(g.freqs[k].second));
                EXPECT_STREQ(name(checked(p, f)), name(steps.at(k + 1)));
            }
        }
    }
}

// A channel between magnetic lines at y = 4 and 12 mm on a 0.5 mm grid (faces 4.5 and 12), fed by
// plane-wave ports drawn in several ways. Where the check stays silent, the H kernel computes
// what the ports drawn from face to face give; where it warns, the result differs.
TEST_F(CheckRuns, PlaneWavePortWarningsWhereTheKernelsResultDiffersFromTheMatchedPorts)
{
    const auto channel = [](double from, double to) { return planeWaveChannel(30, 16, 12, from, to, 2); };
    const auto compute = [](const Project& p) {
        qortest::TempDir dir;
        runKernel(QStringLiteral("lamvex_h"), p, dir);
        return firstColumn(dir.filePath(writer::sMatrixNames(p).value(0) + QStringLiteral(".s")));
    };
    const auto matched = compute(channel(4.5, 12));
    EXPECT_LT(std::abs(matched.first), 1e-3);  // the empty channel passes the wave whole
    const struct {
        const char* what;
        double from, to;
        const char* warning;  // the start of the port's warning, or nothing
    } cases[] = {
        {"one node into the lower wall", 4, 12, nullptr},
        {"two nodes into it", 3.5, 12, nullptr},
        {"one node into the upper wall", 4.5, 12.5, nullptr},
        {"two nodes into it", 4.5, 13, nullptr},
        {"as wide as the channel, a node low", 4, 11.5, "plane-wave port 'in' (aperture 4...11.5 mm) does not cover"},
        {"a node narrow", 5, 12, "plane-wave port 'in' (aperture 5...12 mm) does not cover"},
        {"through the lower wall", 3, 12, "magnetic wall 'bottom' extends onto the aperture of plane-wave port 'in'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Project p = channel(c.from, c.to);
        Diagnostics d;
        checkPlacement(p, &d);
        const auto s = compute(p);
        const double moved = std::abs(s.first - matched.first) + std::abs(s.second - matched.second);
        if (c.warning) {
            EXPECT_EQ(countStarting(d.warnings, c.warning), 1) << dump(d);
            EXPECT_GT(moved, 1e-3);
        } else {
            EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
            EXPECT_LT(moved, 1e-9);
        }
    }
}

// The kernels refuse every step whose grid step exceeds a fifth of the wavelength in vacuum, at
// DELTA and FREQ as written: the check refuses exactly those steps, one at a time and in a sweep,
// and the largest step it names is taken (the kernel's own "less than" figure is rounded up).
TEST_F(CheckRuns, GridStepAboveAFifthOfTheWavelengthAsTheKernelsRefuseIt)
{
    const Band ok = Band::Carried, no = Band::GridStep;
    const struct {
        double delta, eps;
        QList<std::pair<double, Band>> freqs;
        const char* error;  // the check's error for the whole task, or nothing
    } tasks[] = {
        {1, 1, {{59.9584916, ok}}, nullptr},  // exactly a fifth
        {1, 1, {{59.95849161, no}}, "the grid step 1 mm is more than a fifth of the wavelength in vacuum at "
                                     "59.95849161 GHz (\"Delta > WaveLenght/5\"). The kernel refuses such a step as it "
                                     "reads the task and ends the run there (RESULT 1), at its first step: nothing will "
                                     "be computed. Take a grid step of at most 0.999999 mm"},
        {1, 2.2, {{67.22, no}}, "the grid step 1 mm is more than a fifth of the wavelength in vacuum at 67.22 GHz "
                                "(\"Delta > WaveLenght/5\"). The kernel refuses such a step as it reads the task and "
                                "ends the run there (RESULT 1), at its first step: nothing will be computed. Take a grid "
                                "step of at most 0.891973 mm"},
        {0.891973, 2.2, {{67.22, ok}}, nullptr},
        {0.891974, 2.2, {{67.22, no}}, "the grid step 0.891974 mm is more than a fifth of the wavelength in vacuum at "
                                       "67.22 GHz (\"Delta > WaveLenght/5\"). The kernel refuses such a step as it reads "
                                       "the task and ends the run there (RESULT 1), at its first step: nothing will be "
                                       "computed. Take a grid step of at most 0.891973 mm"},
        {0.5, 1, {{119.9, ok}, {119.92, no}}, "the grid step 0.5 mm is more than a fifth of the wavelength in vacuum "
                                              "at 119.92 GHz (\"Delta > WaveLenght/5\"). The kernel refuses such a step "
                                              "as it reads the task and ends the run there (RESULT 1), at its last step, "
                                              "2 of 2: the steps before it will be computed. Take a grid step of at most "
                                              "0.499987 mm"},
        {1, 2.2, {{59.9, ok}, {59.95, ok}, {59.96, no}, {60, no}, {66, no}}, "the grid step 1 mm is more than a "
         "fifth of the wavelength in vacuum at 59.96, 60, 66 GHz (\"Delta > WaveLenght/5\"). The kernel refuses such "
         "a step as it reads the task and ends the run there (RESULT 1), at step 3 of 5: the steps before it will be "
         "computed, the 2 steps after it will not. Take a grid step of at most 0.908461 mm"},
    };
    for (const auto& t : tasks) {
        Project p = cleanProject();
        p.box = {0, 12, 0, 24};
        p.delta = t.delta;
        p.time = 0.02;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = 2, port.to = 22, port.epsAuto = false, port.eps = t.eps;
        p.freqs.clear();
        for (const auto& f : t.freqs)
            p.freqs.append(f.first);
        const Diagnostics d = validate(p);
        SCOPED_TRACE("DELTA " + std::to_string(t.delta) + ", " + std::to_string(p.freqs.size()) + " steps");
        if (t.error)
            EXPECT_EQ(d.errors, QStringList(t.error)) << dump(d);
        else
            EXPECT_TRUE(d.errors.isEmpty()) << dump(d);
        // The kernel stops the run on the first step it refuses while reading the task; the steps
        // after it are run one at a time.
        int reached = 0;
        while (reached < t.freqs.size() && t.freqs[reached++].second == ok) {
        }
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            std::map<int, Band> steps = kernelSteps(kernel, p, reached);
            ASSERT_EQ(steps.size(), size_t(reached)) << kernel.toStdString();
            if (t.error && reached == 1) {
                // Refused at its first step: the run ends with RESULT 1 and writes no ".s".
                Project withS = p;
                withS.sMatrix = true;
                EXPECT_EQ(runEnd(kernel, withS), std::make_pair(1, -1.0)) << kernel.toStdString();
            }
            for (int k = reached; k < t.freqs.size(); ++k) {
                Project single = p;
                single.freqs = {t.freqs[k].first};
                const std::map<int, Band> one = kernelSteps(kernel, single);
                steps[k + 1] = one.count(1) ? one.at(1) : Band::Carried;
            }
            for (int k = 0; k < t.freqs.size(); ++k) {
                SCOPED_TRACE(kernel.toStdString() + ", " + QString::number(t.freqs[k].first, 'g', 12).toStdString() +
                             " GHz");
                EXPECT_STREQ(name(steps.at(k + 1)), name(t.freqs[k].second));
                EXPECT_STREQ(name(checked(p, t.freqs[k].first)), name(steps.at(k + 1)));
            }
        }
    }
}

// A wall in a channel whose free end stops one node before the far port's inner line is an
// ordinary obstacle: the check is silent and the kernels conserve power, the end's S continuing
// the ends before it. A wall ending on that line covers part of the port: the check warns.
TEST_F(CheckRuns, WallEndBesideAPortsLine)
{
    const auto channel = [](double end) {
        Project p = planeWaveChannel(60, 30, 26, 4.5, 26, 3);
        p.shapes.append(polygon(7, "wall", {{45, 15}, {end, 15}}, MagneticWall, Polyline));
        return p;
    };
    const QString covers = "magnetic wall 'wall' extends onto the aperture of plane-wave port 'out'";
    for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
        SCOPED_TRACE(kernel.toStdString());
        std::vector<std::complex<double>> s11;
        for (const double end : {58.0, 58.5, 59.0, 59.5}) {
            SCOPED_TRACE("the wall ends at " + std::to_string(end));
            Project p = channel(end);
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            Diagnostics d;
            checkPlacement(p, &d);
            qortest::TempDir dir;
            runKernel(kernel, p, dir);
            const auto s = firstColumn(dir.filePath(writer::sMatrixNames(p).value(0) + QStringLiteral(".s")));
            const double power = std::norm(s.first) + std::norm(s.second);
            if (end < 59.25) {
                EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
                EXPECT_NEAR(power, 1, 1e-4);
                s11.push_back(s.first);
            } else {
                EXPECT_EQ(countStarting(d.warnings, covers), 1) << dump(d);
                EXPECT_GT(std::fabs(power - 1), 1e-2);
            }
        }
        // A node longer moves S11 as the node before did.
        ASSERT_EQ(s11.size(), 3u);
        EXPECT_LT(std::abs(s11[2] - 2.0 * s11[1] + s11[0]), 0.25 * std::abs(s11[1] - s11[0]));
    }
}

// The kernels stop every step of a box that the grid places narrower than ten grid steps, and of
// a run time that holds no whole time step of theirs, and go on to the next step: the check
// refuses exactly those tasks, either side of each bound, the box's own rounding included, and
// leaves the port's band unjudged there as the kernels do.
TEST_F(CheckRuns, NarrowBoxAndShortRunAsTheKernelsRefuseThem)
{
    const struct {
        const char* what;
        double delta, xMax, yMin, yMax, time;
        PortMode mode;
        int steps;
        Band outcome;  // of every step
    } tasks[] = {
        {"a 20 x 4 mm channel on a 0.5 mm grid", 0.5, 20, 0, 4, 0.02, H10, 2, Band::Box},
        {"4.5 mm: ten steps as the grid places it", 0.5, 20, 0, 4.5, 0.02, H10, 1, Band::Below},
        {"the same as a plane wave", 0.5, 20, 0, 4.5, 0.02, PlaneWave, 1, Band::Carried},
        {"9.4 steps off the origin, shortened by its rounding", 0.3, 20, 3.7, 6.52, 0.02, PlaneWave, 1, Band::Box},
        {"ten steps there", 0.3, 20, 3.7, 6.7, 0.02, PlaneWave, 1, Band::Carried},
        {"8.9 steps along X", 1, 8.9, 0, 20, 0.02, PlaneWave, 1, Band::Box},
        {"nine along X", 1, 9, 0, 20, 0.02, PlaneWave, 1, Band::Carried},
        {"a run under one time step", 1, 12, 0, 20, 0.002, PlaneWave, 2, Band::RunTime},
        {"one time step", 1, 12, 0, 20, 0.0024, PlaneWave, 1, Band::Carried},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        Project p = cleanProject();
        p.box = {0, t.xMax, t.yMin, t.yMax};
        p.delta = t.delta;
        p.time = t.time;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = t.yMin + 2 * t.delta, port.to = t.yMax - 2 * t.delta, port.mode = t.mode;
        p.freqs = t.steps == 1 ? QList<double>{3} : QList<double>{3, 4};
        const Diagnostics d = validate(p);
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            SCOPED_TRACE(kernel.toStdString());
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            const std::map<int, Band> steps = kernelSteps(kernel, p);
            ASSERT_EQ(steps.size(), size_t(t.steps));
            for (const auto& step : steps) {
                EXPECT_STREQ(name(step.second), name(t.outcome));
                EXPECT_STREQ(name(checked(p, p.freqs[step.first - 1])), name(step.second)) << dump(d);
            }
            if (t.outcome == Band::Box || t.outcome == Band::RunTime) {
                // Every step is stopped and the run goes on: RESULT 2, a ".s" of zeros.
                Project withS = p;
                withS.sMatrix = true;
                EXPECT_EQ(runEnd(kernel, withS), std::make_pair(2, 0.0));
            }
        }
    }
}

// The kernels stop every step of a rectangle that the grid places outside the box, or of an
// absorber or magnetic wall whose sides it places fewer than two steps apart: the check refuses
// exactly those, either side of each bound (box 0...12 x 0...20 mm, its grid reaching 13 mm
// along X and 21 along Y; 1 mm grid; a side goes to the node half a step up, truncated).
TEST_F(CheckRuns, RectangleOutsideTheBoxOrTooNarrowAsTheKernelsRefuseIt)
{
    const struct {
        const char* what;
        Material material;
        double x1, x2, y1, y2;
        Band outcome;
    } tasks[] = {
        {"metal past the grid's last line", Metal, 13.55, 15, 8, 10, Band::Block},
        {"metal rounded onto it", Metal, 13.45, 15, 8, 10, Band::Carried},
        {"metal left of the box by more than 1.5 steps", Metal, -3, -1.6, 8, 10, Band::Block},
        {"by less: truncated onto the first line", Metal, -3, -1.4, 8, 10, Band::Carried},
        {"metal below the box", Metal, 4, 6, -3, -1.6, Band::Block},
        {"dielectric left of the box", Dielectric, -3, -1.6, 8, 10, Band::Block},
        {"dielectric rounded onto the first line", Dielectric, -3, -1.4, 8, 10, Band::Carried},
        {"absorber over the box's top", Absorber, 4, 8, 19.6, 25, Band::Block},
        {"absorber one step wide", Absorber, 5, 6.4, 8, 12, Band::Block},
        {"absorber under a step wide", Absorber, 5, 5.4, 8, 12, Band::Block},
        {"absorber two steps wide", Absorber, 5, 6.6, 8, 12, Band::Carried},
        {"magnetic wall one step wide", MagneticWall, 5, 6.4, 8, 10, Band::Block},
        {"magnetic wall two steps wide", MagneticWall, 5, 6.6, 8, 10, Band::Carried},
        {"a thin magnetic wall: it reaches a step up and down", MagneticWall, 5, 6.6, 8, 8.2, Band::Carried},
        {"magnetic wall within a step of the top", MagneticWall, 4, 8, 19.6, 25, Band::Block},
        {"two steps below the top", MagneticWall, 4, 8, 18.4, 25, Band::Carried},
        {"magnetic wall left of the box's first inner line", MagneticWall, -3, 0.4, 8, 10, Band::Block},
        {"on that line only", MagneticWall, -3, 0.6, 8, 10, Band::Block},
        {"two steps past it", MagneticWall, -3, 2.6, 8, 10, Band::Carried},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        Project p = oneStepTask();
        for (Port& port : p.ports)
            port.from = 2, port.to = 18, port.mode = PlaneWave;
        p.shapes.append(rect(5, "R", t.x1, t.x2, t.y1, t.y2, t.material));
        if (t.material == Dielectric)
            p.shapes.last().eps = 2;
        const Diagnostics d = validate(p);
        EXPECT_STREQ(name(checked(p, 3)), name(t.outcome)) << dump(d);
        expectOneStepInBothKernels(p, t.outcome,
                                   t.outcome == Band::Block ? QStringList{"lamvex_x"} : QStringList{});
    }
}

// Fills the kernels fill point by point from the corner of their box within the domain, and a
// rectangle's sides written as lines of their own: the kernels stop every step of a fill whose box
// the grid turns over or that takes in no point, and of a side whose vertices fall on one node; the
// check refuses exactly those (0...12 x 0...20 mm on a 1 mm grid, nodes on whole millimetres).
TEST_F(CheckRuns, FillsAndRectangleSidesAsTheKernelsRefuseThem)
{
    const auto quad = [](double cx, double cy, double a) {
        return polygon(5, "Q", {{cx - a, cy}, {cx, cy + a}, {cx + a, cy}, {cx, cy - a}}, Dielectric);
    };
    Shape profiled = quad(-2, 8, 0.6);
    profiled.epsProfile.on = true;
    profiled.epsProfile.formula = QStringLiteral("2+x");
    Shape narrow = rect(5, "R", 5.6, 5.9, 8, 12);
    narrow.edges[2].present = false;
    Shape wide = narrow;
    wide.x2 = 6.6;
    const struct {
        const char* what;
        Shape shape;
        Band outcome;
    } tasks[] = {
        {"a quad between four nodes", quad(5.5, 8.5, 0.4), Band::Block},
        {"reaching one", quad(5.5, 8.5, 0.75), Band::Carried},
        {"a sector between nodes", circle(5, "S", 6, 10, 0.3, 0.8, 0.2, 1.3, Dielectric), Band::Block},
        {"a sector across zero whose second piece holds no node",
         circle(5, "S", 6, 10, 0.8, 1.2, -0.3, 0.3, Dielectric), Band::Block},
        {"a ring left of the box", circle(5, "S", -3, 10, 0.5, 1.4, 0, 2 * M_PI, Dielectric), Band::Block},
        {"a ring reaching into it", circle(5, "S", -1, 10, 0.5, 1.4, 0, 2 * M_PI, Dielectric), Band::Carried},
        {"a profiled quad left of the box", profiled, Band::Block},
        {"a metal rectangle without its top, narrower than a node", narrow, Band::Block},
        {"a node wide", wide, Band::Carried},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        Project p = oneStepTask();
        for (Port& port : p.ports)
            port.from = 2, port.to = 18, port.mode = PlaneWave;
        p.shapes.append(t.shape);
        const Diagnostics d = validate(p);
        EXPECT_STREQ(name(checked(p, 3)), name(t.outcome)) << dump(d);
        expectOneStepInBothKernels(p, t.outcome,
                                   t.outcome == Band::Block ? QStringList{"lamvex_x"} : QStringList{});
    }
    // Plasma, which only the X kernel computes, left of the box and reaching into it.
    for (const double right : {-1.6, -1.4}) {
        SCOPED_TRACE(right);
        Project p = oneStepTask();
        p.kernel = X;
        for (Port& port : p.ports)
            port.from = 2, port.to = 18, port.mode = PlaneWave;
        p.shapes.append(plasma(5, "N", -3, right, 8, 10, 1e17, 0.1));
        const Band outcome = right < -1.5 ? Band::Block : Band::Carried;
        EXPECT_STREQ(name(checked(p, 3)), name(outcome)) << dump(validate(p));
        const std::map<int, Band> steps = kernelSteps(QStringLiteral("lamvex_x"), p);
        ASSERT_EQ(steps.size(), size_t(1));
        EXPECT_STREQ(name(steps.begin()->second), name(outcome));
    }
}

// The kernels keep a port's line two grid steps inside the box as the grid places it (0...12 x
// 0...20 mm on a 1 mm grid: lines at y = 2...19 mm), each end on the node half a step up,
// truncated; they stop every step of a line this turns over, and of a plane-wave line of fewer
// than three nodes: the check refuses exactly those, either side of each bound.
TEST_F(CheckRuns, PortLineOfTooFewNodesAsTheKernelsRefuseIt)
{
    const struct {
        const char* what;
        PortMode mode;
        double from, to;
        Band outcome;
    } tasks[] = {
        {"two nodes", PlaneWave, 5, 6.4, Band::Port},
        {"three nodes", PlaneWave, 5, 6.6, Band::Carried},
        {"one node", PlaneWave, 5, 5.4, Band::Port},
        {"within two steps of the bottom", PlaneWave, 0, 1.4, Band::Port},
        {"the same, a waveguide port", H10, 0, 1.4, Band::Port},
        {"a waveguide port of one node, below its cutoff", H10, 5, 5.4, Band::Below},
        {"reaching two nodes past it", PlaneWave, 0, 2.6, Band::Port},
        {"three nodes past it", PlaneWave, 0, 3.6, Band::Carried},
        {"within two steps of the grid's top", PlaneWave, 19.6, 20, Band::Port},
        {"two nodes below it", PlaneWave, 18.4, 20, Band::Port},
        {"three nodes below it", PlaneWave, 17.4, 20, Band::Carried},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        Project p = oneStepTask();
        for (Port& port : p.ports)
            port.from = t.from, port.to = t.to, port.mode = t.mode;
        const Diagnostics d = validate(p);
        EXPECT_STREQ(name(checked(p, 3)), name(t.outcome)) << dump(d);
        expectOneStepInBothKernels(p, t.outcome,
                                   t.outcome == Band::Port ? QStringList{"lamvex_h", "lamvex_x"} : QStringList{});
    }
}

// The kernels walk a wall drawn as a polygon or a line from the node of each vertex to the next,
// each on the node half a step up, truncated, and stop every step of one whose vertices all fall
// on one node: the check refuses exactly those, in each wall kind, either side of the bound.
TEST_F(CheckRuns, WallOfOneNodeAsTheKernelsRefuseIt)
{
    const struct {
        const char* what;
        ShapeKind kind;
        QList<QPointF> points;
        Band outcome;
    } walls[] = {
        {"a line within one node", Polyline, {{4.6, 8}, {5.4, 8}}, Band::Block},
        {"reaching the next", Polyline, {{4.6, 8}, {5.6, 8}}, Band::Carried},
        {"a triangle within one node", Polygon, {{5, 8}, {5.3, 8}, {5.3, 8.4}}, Band::Block},
        {"reaching the node above", Polygon, {{5, 8}, {5.3, 8}, {5.3, 8.6}}, Band::Carried},
    };
    for (const Material material : {Metal, Absorber, MagneticWall})
        for (const auto& t : walls) {
            SCOPED_TRACE(std::string(t.what) + ", material " + std::to_string(int(material)));
            Project p = oneStepTask();
            for (Port& port : p.ports)
                port.from = 2, port.to = 18, port.mode = PlaneWave;
            p.shapes.append(polygon(5, "W", t.points, material, t.kind));
            const Diagnostics d = validate(p);
            EXPECT_STREQ(name(checked(p, 3)), name(t.outcome)) << dump(d);
            expectOneStepInBothKernels(p, t.outcome);
        }
}

// The kernels compute a step's S-matrix from the ".t" rows inside its window, each row's time as
// the file writes it, and stop every step with fewer than six: the check counts the same rows,
// either side of a row written at each end of the window to the file's last digit, in each
// kernel's passes.
TEST_F(CheckRuns, SMatrixWindowOfFewerThanSixRowsAsTheKernelsRefuseIt)
{
    const Band no = Band::SRows, ok = Band::Carried;
    // The run of 21 time steps writes rows 0...23 in the X kernel's passes of four, 0...21 in the
    // H kernel's passes of two.
    const struct {
        double from, to;
        Band x, h;
    } windows[] = {
        {0.04, 0.05, no, no},            // rows 17...21
        {0.04, 0.0518904, ok, no},       // and row 22, written as 5.18904e-11 s, in the X kernel only
        {0.04, 0.05189039, no, no},
        {0.0401, 0.052, no, no},         // row 17 is written as 4.009712e-11 s
        {0.0400971, 0.052, ok, no},
        {0.0377384, 0.05, ok, ok},       // row 16, written as 3.773847e-11 s
        {0.0377385, 0.05, no, no},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.from) + "..." + std::to_string(w.to) + " ns");
        Project p = cleanProject();
        p.box = {0, 12, 0, 20};
        p.time = 0.05;
        p.sTMin = w.from, p.sTMax = w.to;
        p.freqs = {3};
        for (Port& port : p.ports)
            port.from = 2, port.to = 18, port.mode = PlaneWave;
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            SCOPED_TRACE(kernel.toStdString());
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            const std::map<int, Band> steps = kernelSteps(kernel, p);
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_STREQ(name(steps.at(1)), name(p.kernel == H ? w.h : w.x));
            EXPECT_STREQ(name(checked(p, 3)), name(steps.at(1))) << dump(validate(p));
        }
    }
}

// Without an excited port the kernels have no incident wave to compute the S-matrix from: they
// stop the step after the run, and the check refuses the task; a port active or no S-matrix runs.
TEST_F(CheckRuns, SMatrixWithoutAnExcitedPortAsTheKernelsRefuseIt)
{
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "a port active" : "no port active");
        Project p = cleanProject();
        p.box = {0, 12, 0, 20};
        p.time = 0.05, p.sTMin = 0.02, p.sTMax = 0.05;
        p.freqs = {3};
        for (Port& port : p.ports)
            port.from = 2, port.to = 18, port.mode = PlaneWave;
        p.ports[0].active = active;
        const bool refused = validate(p).errors.filter("without an excited port").size() == 1;
        EXPECT_EQ(refused, !active) << dump(validate(p));
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            EXPECT_EQ(runEnd(kernel, p).first, refused ? 2 : 0) << kernel.toStdString();
        }
    }
}
