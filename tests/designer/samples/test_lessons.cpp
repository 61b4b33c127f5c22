/*
 * Checks the lesson samples, which are built from author task files stored under :/lessons. The
 * first test reads each file's raw bytes for the header, CR LF line endings and encoding, parses
 * them with the task reader, and compares the resulting Build's counts, rows and first note. Later
 * tests cover one lab's geometry, the moving of a pattern window that the run cannot close, a
 * language switch, and how headerDescription extracts the leading comment. The last two run the
 * lamvex_h kernel on a saved demo and compare the stored reference results of the first lab with
 * rf::slabReflection. On a missing lesson or file, the helpers lesson and resource report a
 * failure and return an empty value, so the test fails without stopping.
 */
#include "catalogue.h"
#include "lessons.h"
#include "rf.h"
#include "test_folders.h"

#include "cp1251.h"
#include "emit.h"
#include "read_quz.h"
#include "samples_fixtures.h"
#include "timing.h"
#include "validate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>


using namespace quz::samples;
using samplestest::Language;

namespace {

Build lesson(const char* id)
{
    const Sample* s = find(QString::fromLatin1(id));
    if (!s) {
        ADD_FAILURE() << "no lesson " << id;
        return {};
    }
    return make(*s, {});
}

QByteArray resource(const QString& file)
{
    QFile f(":/lessons/" + file);
    // readAll on a file that failed to open gives empty bytes, which then also fail the header
    // check.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

}  // namespace

TEST(Lessons, EveryTaskFileReadsCleanlyAndValidates)
{
    const Language en(true);
    struct Case {
        const char* id;
        const char* file;
        // kernel is the expected kernel number and steps the number of calculation steps. cp1251
        // says whether the file holds any byte at or above 0x80.
        int kernel, steps, shapes, ports;
        bool cp1251;
    };
    const Case cases[] = {
        {"les_lr1_wg", "LR1_wg.quz", 0, 17, 3, 2, true},
        {"les_lr1_horn", "LR1_rupor.quz", 0, 1, 7, 1, true},
        {"les_lr2_plasma", "LR2_plasma.quz", 1, 31, 3, 2, true},
        {"les_lr2_horn", "LR2_rupor.quz", 1, 1, 7, 1, true},
        {"les_demo_h", "demo_h.quz", 0, 1, 7, 1, false},
        {"les_demo_x", "demo_x.quz", 1, 1, 7, 1, false},
        {"les_horn_demo", "horn_demo.quz", 0, 1, 7, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QByteArray bytes = resource(c.file);
        EXPECT_TRUE(bytes.startsWith("#QOR_KV_H\r\n"));
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));  // CR LF throughout
        bool utf8 = true;
        // The flag reports whether the bytes were read as UTF-8, and no lesson file may be.
        quz::decodeQuzBytes(bytes, &utf8);
        EXPECT_FALSE(utf8);
        bool high = false;
        for (char ch : bytes)
            high = high || (static_cast<unsigned char>(ch) >= 0x80);
        EXPECT_EQ(high, c.cp1251);

        // The file is read with an empty path and the last flag false. A clean read has neither
        // errors nor warnings.
        const quz::ReadResult r = quz::readQuzText(quz::decodeQuzBytes(bytes), QString(), false);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();

        const Build b = lesson(c.id);
        // The project takes the file name without its extension, for example LR1_wg.
        EXPECT_EQ(b.project.name, QString::fromLatin1(c.file).section('.', 0, 0));
        EXPECT_EQ(int(b.project.kernel), c.kernel);
        EXPECT_EQ(b.project.stepCount(), c.steps);
        EXPECT_EQ(b.project.shapes.size(), c.shapes);
        EXPECT_EQ(b.project.ports.size(), c.ports);
        EXPECT_FALSE(b.project.description.isEmpty());
        EXPECT_TRUE(b.files.isEmpty());
        // The two rows are the step count and the "shapes / ports" pair, for example "3 / 2" for
        // the waveguide lab.
        ASSERT_EQ(b.rows.size(), 2);
        EXPECT_EQ(b.rows[0].label, "Calculation steps");
        EXPECT_EQ(b.rows[0].value, QString::number(c.steps));
        EXPECT_EQ(b.rows[1].value, QStringLiteral("%1 / %2").arg(c.shapes).arg(c.ports));
        EXPECT_TRUE(b.notes.first().startsWith("The author's task was read the same way"));
        const quz::Diagnostics d = quz::validate(b.project);
        EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();
    }
}

TEST(Lessons, WaveguideLabIsTheWr229SweepWithItsInsert)
{
    const Language en(true);
    const Build b = lesson("les_lr1_wg");
    const quz::Project& p = b.project;
    // a = 58.17 mm is the WR-229 width. The box is a·(1 + 2/3 + 1) long and 4a/3 high.
    EXPECT_NEAR(p.box.xMax, 58.17 * (1 + 2.0 / 3 + 1), 0.01);
    EXPECT_NEAR(p.box.yMax, 58.17 * 4 / 3, 0.01);
    // 17 frequencies run from 3.3 to 4.9.
    ASSERT_EQ(p.freqs.size(), 17);
    EXPECT_DOUBLE_EQ(p.freqs.first(), 3.3);
    EXPECT_DOUBLE_EQ(p.freqs.last(), 4.9);
    EXPECT_EQ(p.time, 115);
    EXPECT_EQ(p.sTMin, 100);
    EXPECT_EQ(p.sTMax, 110);
    EXPECT_TRUE(p.topology);
    EXPECT_EQ(p.fields, 1);  // the first step only
    int inserts = 0;
    // Exactly one shape is dielectric: the eps = 2 insert, 2a/3 long and a tall.
    for (const quz::Shape& s : p.shapes)
        if (s.material == quz::Dielectric) {
            ++inserts;
            EXPECT_EQ(s.eps, 2);
            EXPECT_NEAR(s.x2 - s.x1, 2 * 58.17 / 3, 0.01);
            EXPECT_NEAR(s.y2 - s.y1, 58.17, 1e-9);
        }
    EXPECT_EQ(inserts, 1);
    EXPECT_TRUE(p.ports[0].active);
    EXPECT_FALSE(p.ports[1].active);
    // The description is the file's leading comment, without its rules.
    EXPECT_TRUE(p.description.startsWith(QString::fromUtf8("Лабораторная работа 1.")));
    EXPECT_FALSE(p.description.contains("===="));
    EXPECT_FALSE(p.description.contains("----"));
    EXPECT_FALSE(p.description.contains(QString::fromUtf8("Проницаемость вставки")));  // after #define
}

TEST(Lessons, APatternWindowBeyondTheRunIsMovedWithANote)
{
    const Language en(true);
    // Both demos run only to 3 ns, but the author's window is 7..8 ns. It is moved to start at
    // 2.25 ns, three quarters of the way into the run, and to end by 3 ns, and a second note says
    // so.
    for (const char* id : {"les_demo_h", "les_demo_x"}) {
        SCOPED_TRACE(id);
        const Build b = lesson(id);
        const quz::Project& p = b.project;
        ASSERT_TRUE(p.pattern);
        EXPECT_EQ(p.time, 3);
        EXPECT_DOUBLE_EQ(p.patternTMin, 2.25);
        EXPECT_LE(p.patternTMax, 3);
        EXPECT_TRUE(quz::patternWindowCloses(p, p.patternTMin, p.patternTMax));
        ASSERT_EQ(b.notes.size(), 2);
        EXPECT_TRUE(b.notes[1].startsWith("The kernel would not close the author's radiation pattern window "
                                          "(7...8 ns): the run lasts until 3 ns. The window has been moved to 2.25..."))
            << b.notes[1].toStdString();
    }
    // A window that closes stays as the author wrote it.
    const Build horn = lesson("les_horn_demo");
    EXPECT_EQ(horn.notes.size(), 1);
    EXPECT_EQ(horn.project.patternTMin, 1.5);
    EXPECT_EQ(horn.project.patternTMax, 2.5);
}

TEST(Lessons, LanguageChangesTheTextsNotTheTask)
{
    // With Russian first, the row label, the first note and the catalogue title come back in
    // Russian. setEnglish(true) then switches the language within the same scope.
    const Language outer(false);
    const Build ru = lesson("les_lr2_plasma");
    EXPECT_EQ(ru.rows[0].label, QString::fromUtf8("Шагов расчёта"));
    EXPECT_TRUE(ru.notes[0].startsWith(QString::fromUtf8("Авторское задание")));
    EXPECT_EQ(find("les_lr2_plasma")->title, QString::fromUtf8("ЛР2: замагниченная плазма"));
    quz::setEnglish(true);
    const Build en = lesson("les_lr2_plasma");
    EXPECT_EQ(en.rows[0].label, "Calculation steps");
    EXPECT_EQ(find("les_lr2_plasma")->title, "Lab 2: magnetized plasma");
    // Only the texts differ. The shapes, the frequencies and the plasma density of 3.1e17 match
    // between the two builds.
    ASSERT_EQ(en.project.shapes.size(), ru.project.shapes.size());
    EXPECT_EQ(en.project.freqs, ru.project.freqs);
    EXPECT_EQ(en.project.shapes[2].plasma.n, ru.project.shapes[2].plasma.n);
    EXPECT_DOUBLE_EQ(en.project.shapes[2].plasma.n, 3.1e17);
}

TEST(Lessons, DescriptionIsTheLeadingCommentUpToTheFirstTaskLine)
{
    using lessons::headerDescription;
    // The header line is skipped and the rules "! ====" and "! ---- x" are dropped. "!  One  " is
    // trimmed, while the bare "!", the blank line and "stray" add nothing. "! Two" is kept, and
    // "#define" ends the description, so "! Three" is left out.
    EXPECT_EQ(headerDescription("#QOR_KV_H\n! ====\n!  One  \n!\n! ---- x\n\nstray\n! Two\n#define A @ 1\n! Three\n"),
              "One\nTwo");
    // A task line before any comment gives an empty description.
    EXPECT_EQ(headerDescription("#QOR_KV_H\n#STEP\n! late\n"), "");
    QString many = "#QOR_KV_H\n";
    for (int i = 0; i < 20; ++i)
        many += QStringLiteral("! line %1\n").arg(i);
    // Twenty comment lines are cut down to 12.
    EXPECT_EQ(headerDescription(many).split('\n').size(), 12);
    // Without comment lines the sample title takes the description's place.
    Sample s;
    s.title = "Title";
    s.build = [](const Values&) { return Build{}; };
    EXPECT_EQ(make(s, {}).project.description, "Title");
}

// A lesson as the user saves it from the library, computed by the kernel as a student runs it:
// the repaired radiation-pattern window closes inside the run, so the pattern files appear.
TEST(Lessons, KernelComputesTheSavedDemo)
{
    // QOR_BIN_DIR is set at build time. A missing kernel fails the test instead of skipping it.
    const QString kernel = QStringLiteral(QOR_BIN_DIR "/lamvex_h");
    if (!QFileInfo(kernel).isExecutable())
        GTEST_FAIL() << "lamvex_h is not built";
    const Language en(true);
    const Build b = lesson("les_demo_h");
    qortest::TempDir dir;
    // writeTask writes the task and the Build's side files into the temporary folder, and the
    // kernel runs there.
    const quz::WriteResult w = quz::writeTask(dir.path(), b.project, b.files);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(kernel, {dir.filePath("demo_h.quz"), "-Arb"});
    // The run gets up to 60 s. Its exit code must be 0, its log must contain RESULT 0, and the
    // .AMP, .DAT and .FAZ files named after patternFile must be non-empty.
    ASSERT_TRUE(run.waitForFinished(60000));
    const QByteArray log = run.readAllStandardOutput() + run.readAllStandardError();
    EXPECT_EQ(run.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("RESULT 0")) << log.toStdString();
    for (const char* ext : {".AMP", ".DAT", ".FAZ"})
        EXPECT_GT(QFileInfo(dir.filePath(b.project.patternFile + ext)).size(), 0) << ext;
}

// The kernel's reference numbers for the first lab against the slab formula: an insert of
// eps = 2 and length 2a/3 filling WR-229 reflects as a two-interface slab, and the lossless
// guide passes what it does not reflect.
TEST(Lessons, ReferenceResultOfTheWaveguideLabFollowsTheSlabFormula)
{
    const Language en(true);
    // baked gives the stored rows of a kernel run. Each label starts with the frequency, and each
    // value holds two terms whose second word is a level in dB.
    const Baked* b = baked("les_lr1_wg");
    ASSERT_NE(b, nullptr);
    const double a = 58.17;
    for (const Row& r : b->rows) {
        const double f = r.label.section(' ', 0, 0).toDouble();
        const QStringList terms = r.value.split(", ");
        ASSERT_EQ(terms.size(), 2) << r.value.toStdString();
        const double s11 = terms[0].section(' ', 1, 1).toDouble();
        const double s21 = terms[1].section(' ', 1, 1).toDouble();
        // The theory value is the reflection in dB of an eps 2 slab, 2a/3 long, in a guide of
        // width a, at frequency f.
        const double theory = rf::dB(std::abs(rf::slabReflection(a, 2.0, 2 * a / 3, f)));
        if (theory > -20) {
            EXPECT_NEAR(s11, theory, 1.0) << f;
        } else {
            EXPECT_LT(s11, -20) << f;  // near the half-wave thickness the level is grid-sensitive
        }
        // 10^(dB/10) turns each level into a power fraction, and since the guide has no loss the
        // two must sum to 1 within 0.05.
        EXPECT_NEAR(std::pow(10, s11 / 10) + std::pow(10, s21 / 10), 1, 0.05) << f;
    }
}
