// Every form the writer produces is computed by the kernels without error. The kernels are
// separate programs; the test is skipped where they have not been built.
#include "fixtures.h"
#include "test_folders.h"

#include <QFileInfo>
#include <QProcess>

using namespace fixtures;

namespace {

const double kPi = 3.141592653589793;

// A small guide, so that a whole task runs in a moment.
quz::Project tiny(quz::Kernel kernel)
{
    // The project is built field by field rather than from waveguide(), so the kernels see only
    // what is set here: a 40 by 20 box and two ports spanning 2 to 18 on the left and right edges.
    quz::Project p;
    p.name = QStringLiteral("tiny");
    p.kernel = kernel;
    p.box = {0, 40, 0, 20};
    p.time = 3;
    p.sTMin = 1;
    p.sTMax = 3;
    p.outFile = QStringLiteral("out");
    p.sFile = QStringLiteral("sm");
    // Above the 9.4 GHz cut-off of the 16 mm ports.
    p.freqs = {12.0};
    p.shapes << dielectric(1, 2.2, 15, 25, 4, 16);
    // A second dielectric with a velocity vx, so a moving shape is written and computed as well.
    quz::Shape moving = dielectric(2, 3, 5, 8, 4, 8);
    moving.vx = 0.1;
    quz::Shape sector;
    sector.id = 3;
    sector.kind = quz::Circle;
    sector.material = quz::Dielectric;
    sector.eps = 2;
    sector.center = {30, 10};
    sector.r2 = 4;
    // This sector spans the zero angle, from -pi/4 to pi/4.
    sector.a1 = -kPi / 4;
    sector.a2 = kPi / 4;
    quz::Shape vane = sector;  // turned by the sweep
    vane.id = 6;
    vane.center = {10, 14};
    vane.r2 = 3;
    vane.a1 = kPi / 2;
    vane.a2 = 3 * kPi / 4;
    p.shapes << moving << sector << vane;
    p.ports << port(4, quz::Left, 2, 18, true) << port(5, quz::Right, 2, 18, false);
    return p;
}

void runAll(const QString& kernelName, const QList<quz::Project>& projects)
{
    const QString kernel = QStringLiteral(QOR_BIN_DIR "/") + kernelName;
    // GTEST_FAIL returns from this function, so a missing or non-executable kernel fails the test
    // before any project is written.
    if (!QFileInfo(kernel).isExecutable())
        GTEST_FAIL() << kernelName.toStdString() << " is not built";
    for (const quz::Project& p : projects) {
        // Each project gets its own temporary folder, so the files of one form are never read by
        // the next.
        qortest::TempDir tmp;
        const quz::WriteResult r = quz::writeTask(tmp.path(), p, {});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // A split project yields several chunks, each written as its own .quz file in the same
        // folder, and every chunk is run as a separate process.
        for (const quz::TaskChunk& c : quz::emitChunks(p)) {
            QProcess run;
            run.setWorkingDirectory(tmp.path());
            // The working directory is the task folder, so output named relatively by the task
            // file lands beside it.
            run.start(kernel, {tmp.filePath(c.name + QStringLiteral(".quz")), QStringLiteral("-Arb")});
            // Each chunk gets up to 60 seconds; a timeout ends this test at once through ASSERT.
            ASSERT_TRUE(run.waitForFinished(60000)) << c.name.toStdString();
            // Both streams are joined so that a non-zero exit code is reported with everything the
            // kernel printed.
            const QByteArray out = run.readAllStandardOutput() + run.readAllStandardError();
            EXPECT_EQ(run.exitCode(), 0) << c.name.toStdString() << "\n" << out.toStdString();
        }
    }
}

QList<quz::Project> forms(quz::Kernel kernel)
{
    // The four forms are copies of one another. Macro adds a second frequency and excites ports 4
    // and 5 in turn. Split drops the excitation and spreads three frequencies at two per task,
    // giving chunks of two and one. Sweep turns shapes 1 and 6 through three angles.
    quz::Project single = tiny(kernel);
    quz::Project macro = single;
    macro.freqs = {12.0, 13.0};
    macro.excitation = {4, 5};
    quz::Project split = macro;
    split.excitation.clear();
    split.freqs = {12.0, 12.5, 13.0};
    split.split = true;
    split.freqsPerTask = 2;
    quz::Project sweep = single;
    sweep.sweep = true;
    sweep.sweepShapes = {1, 6};
    sweep.sweepAngles = {0, 30, -15};
    return {single, macro, split, sweep};
}

TEST(Kernels, HKernelComputesEveryForm) { runAll(QStringLiteral("lamvex_h"), forms(quz::H)); }

TEST(Kernels, XKernelComputesEveryFormAndPlasma)
{
    QList<quz::Project> projects = forms(quz::X);
    quz::Project plasma = tiny(quz::X);
    // The rect with id 7 takes the place of shapes[0], the first dielectric, at the same extents,
    // and carries a density and a magnetic field. Only the X kernel run gets this project.
    quz::Shape s = rect(7, 15, 25, 4, 16, quz::Dielectric);
    s.plasma.nOn = true;
    s.plasma.n = 1e17;
    s.plasma.bOn = true;
    s.plasma.b = 0.1;
    plasma.shapes[0] = s;
    projects << plasma;
    runAll(QStringLiteral("lamvex_x"), projects);
}

}  // namespace
