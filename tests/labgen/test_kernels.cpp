// The generated tasks computed by the kernels, as a student runs them ("-Arb"), with the physics of
// the result checked. The kernels are separate programs: a test whose kernel is not built fails.
#include "labgen_fixtures.h"
#include "test_folders.h"

#include "generator.h"
#include "sfile.h"

#include <QFileInfo>

#include <cmath>

using namespace labtest;

namespace {

struct SResult {
    int read = -1;
    std::vector<double> freqs;  // Hz
    std::vector<int> order;
    std::vector<std::vector<_complex>> matrices;  // row-major, element (row, column)
};

SResult readS(const QString& path)
{
    SResult s;
    S_INDEX* index = nullptr;
    _complex** mat = nullptr;
    FREQUENCY frq{};
    INPUT_DATA* input = nullptr;
    int k = 0;
    s.read = read_S_matrix(path.toLocal8Bit().constData(), &index, &k, &mat, &frq, &input);
    if (s.read)
        return s;
    for (int f = 0; f < frq.nf; ++f) {
        s.freqs.push_back(frq.frq_list[f]);
        s.order.push_back(input[f].nSize);
        s.matrices.emplace_back(mat[f], mat[f] + (size_t)input[f].nSize * input[f].nSize);
    }
    Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
    return s;
}

double magnitude(const _complex& c) { return std::hypot(c.x, c.y); }

// Writes the task set, runs `kernel` on one task in its folder and reads the S-matrix file back.
SResult compute(const char* kernel, const QString& taskName, const QString& sFile)
{
    const QString program = QStringLiteral(QOR_BIN_DIR "/") + QString::fromUtf8(kernel);
    qortest::TempDir dir;
    if (runLabgen({}, dir.path()).exitCode != labgen::Done) {
        ADD_FAILURE() << "labgen failed";
        return {};
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(program, {dir.filePath(taskName + QStringLiteral(".quz")), QStringLiteral("-Arb")});
    if (!run.waitForFinished(300000)) {
        ADD_FAILURE() << kernel << " did not finish";
        return {};
    }
    const QByteArray out = run.readAllStandardOutput() + run.readAllStandardError();
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    return readS(dir.filePath(sFile + QStringLiteral(".s")));
}

// The first column (port 1 excited) of a two-port matrix at 4 GHz.
void expectFirstColumnAt4GHz(const SResult& s, double* s11, double* s21)
{
    ASSERT_EQ(s.read, 0);
    ASSERT_EQ(s.freqs.size(), 1u);
    EXPECT_NEAR(s.freqs[0], 4e9, 1e3);
    ASSERT_EQ(s.order[0], 2);
    const _complex& a = s.matrices[0][0];
    const _complex& b = s.matrices[0][2];
    ASSERT_LT(std::fabs(a.x), S_NOT_COMPUTED);
    ASSERT_LT(std::fabs(b.x), S_NOT_COMPUTED);
    *s11 = magnitude(a);
    *s21 = magnitude(b);
    ASSERT_TRUE(std::isfinite(*s11) && std::isfinite(*s21));
}

// An empty guide 60 mm wide between matched ports passes 4 GHz without reflection: no mode of
// such a guide has its cut-off above 2.5 GHz.
TEST(Kernels, XKernelPassesTheEmptyGuideOfTheFirstLabTask)
{
    if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_x")).isExecutable())
        GTEST_FAIL() << "lamvex_x is not built";
    double s11 = 0, s21 = 0;
    expectFirstColumnAt4GHz(compute("lamvex_x", "wg_p1", "wg"), &s11, &s21);
    EXPECT_LT(s11, 0.2);
    EXPECT_NEAR(s21, 1.0, 0.15);
}

// The magnetised plasma block is lossless and its edge nodes resonate off the band: the kernel
// conserves power to its rounding (the empty guide gives 1.0004), where a resonance at 4.06 GHz
// beside the band gave 1.018. At 4 GHz the X-wave is evanescent in the block (eps_X about -0.09),
// so most of the power comes back.
TEST(Kernels, XKernelComputesThePlasmaLabTaskWithoutGainingPower)
{
    if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_x")).isExecutable())
        GTEST_FAIL() << "lamvex_x is not built";
    double s11 = 0, s21 = 0;
    expectFirstColumnAt4GHz(compute("lamvex_x", "pl_p1", "pl"), &s11, &s21);
    EXPECT_NEAR(s11 * s11 + s21 * s21, 1.0, 0.005);
    EXPECT_GT(s11, 0.9);
}

// Whatever the iris reflects, a passive structure never gives back more power than it gets.
TEST(Kernels, HKernelComputesTheIrisTaskPassively)
{
    if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_h")).isExecutable())
        GTEST_FAIL() << "lamvex_h is not built";
    double s11 = 0, s21 = 0;
    expectFirstColumnAt4GHz(compute("lamvex_h", "edges", "edg"), &s11, &s21);
    EXPECT_LE(s11 * s11 + s21 * s21, 1.05);
}

}  // namespace
