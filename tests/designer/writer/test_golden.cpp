// Written task files of small projects, byte for byte (CP1251, CR LF; the Unix script LF).
// QOR_UPDATE_GOLDEN=1 rewrites the expected files from the current writer.
#include "cp1251.h"
#include "fixtures.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>

using namespace fixtures;

namespace {

const double kPi = 3.141592653589793;

class Golden : public WriterTest
{
protected:
    qortest::TempDir tmp;

    void check(const QString& form, const quz::Project& p)
    {
        const QString out = tmp.filePath(form);
        // The Unix script names the kernel by its path: a fixed one, not the test's own folder.
        const quz::WriteResult r = quz::writeTask(out, p, {}, QStringLiteral("/opt/qor/bin"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString dataDir = QStringLiteral(QOR_TEST_DATA_DIR "/") + form;
        const bool update = qEnvironmentVariableIntValue("QOR_UPDATE_GOLDEN") == 1;
        if (update)
            QDir().mkpath(dataDir);
        for (const QString& name : r.files) {
            if (name.endsWith(QStringLiteral(".sig")))
                continue;  // signal files have their own tests
            QFile written(out + QLatin1Char('/') + name);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray bytes = written.readAll();
            QFile expected(dataDir + QLatin1Char('/') + name);
            if (update) {
                ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
                expected.write(bytes);
                continue;
            }
            ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
            EXPECT_EQ(bytes.toStdString(), expected.readAll().toStdString()) << form.toStdString() << "/" << name.toStdString();
        }
    }
};

// Single form, Russian interface: Cyrillic comments in CP1251.
TEST_F(Golden, Single)
{
    quz::setEnglish(false);
    quz::Project p = waveguide();
    p.description = QStringLiteral("Волновод с диэлектрической вставкой");
    p.fields = 1;
    check(QStringLiteral("single"), p);
}

// Macro form: two frequencies, two ports excited in turn, fields of the first step.
TEST_F(Golden, Macro)
{
    quz::Project p = waveguide();
    p.freqs = {3.5, 4.25};
    p.excitation = {4, 5};
    p.fields = 1;
    p.pattern = true;
    p.patternFile = QStringLiteral("dn");
    check(QStringLiteral("macro"), p);
}

// Split grid: a part of two frequencies in macro form, a part of one in single form, scripts.
TEST_F(Golden, Split)
{
    quz::Project p = waveguide();
    p.freqs = {3.0, 3.5, 4.0};
    p.split = true;
    p.freqsPerTask = 2;
    p.kernel = quz::X;
    check(QStringLiteral("split"), p);
}

quz::Project sweep()
{
    quz::Project p = waveguide();
    p.name = QStringLiteral("turn");
    quz::Shape sector;
    sector.id = 6;
    sector.name = QStringLiteral("vane");
    sector.kind = quz::Circle;
    sector.material = quz::Dielectric;
    sector.eps = 2;
    sector.center = {120, 40};
    sector.r1 = 5;
    sector.r2 = 20;
    sector.a1 = kPi / 2;  // rotated by -15 degrees it still starts above zero, as the kernels need
    sector.a2 = 3 * kPi / 4;
    p.shapes << sector;
    p.sweep = true;
    p.sweepShapes = {6};
    p.sweepAngles = {0, 22.5, -15};
    return p;
}

TEST_F(Golden, SweepMacro) { check(QStringLiteral("sweep"), sweep()); }

TEST_F(Golden, SweepSingle)
{
    const QString written = tmp.filePath(QStringLiteral("turn_single.quz"));
    ASSERT_TRUE(quz::writeCp1251File(written, quz::emitMono(sweep())));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QFile expected(QStringLiteral(QOR_TEST_DATA_DIR "/sweep/turn_single.quz"));
    if (qEnvironmentVariableIntValue("QOR_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(bytes);
        return;
    }
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.toStdString(), expected.readAll().toStdString());
}

}  // namespace
