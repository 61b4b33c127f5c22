/*
 * Tests how reading a multi-step task folds its steps into one project. Steps that differ only in
 * frequency become a frequency list, steps that compute different shapes become variants named
 * from their output files, and steps that each excite a different port become an excitation queue.
 * It also checks renumbering of clashing block numbers, how outputs and port media are merged
 * across steps, and the warnings given whenever the model cannot express a difference. The fixture
 * reads in English so warnings can be compared word for word, and each test builds its text with
 * the reader fixtures.
 */
#include "read_quz.h"
#include "reader_fixtures.h"
#include "emit.h"

#include <QRegularExpression>
#include <QSet>

using namespace quz;
using namespace readertest;

namespace {

// Collects shape ids in project order, so one comparison checks both numbering and ordering.
QList<int> ids(const QList<Shape>& shapes)
{
    QList<int> out;
    for (const Shape& s : shapes)
        out.append(s.id);
    return out;
}

class Fold : public English {
protected:
    // Wraps the steps in the task frame and reads the text with an empty path.
    ReadResult read(const QString& steps) { return readQuzText(task(steps), QString()); }
};

const QString kMetal = QStringLiteral("METAL");

// Identical geometry at 3 and 4.5 GHz gives two frequencies and no variants. The per-step files
// t_f3 and t_f4p5 fold to the output name 't'.
TEST_F(Fold, FrequenciesWithinATolerance)
{
    const QString blocks = rect(1, kMetal, 0, 10, 0, 10);
    ReadResult r = read(step(3.0, blocks, link(1), out("t_f3")) + step(4.5, blocks, link(1), out("t_f4p5")));
    EXPECT_EQ(r.project.freqs, (QList<double>{3.0, 4.5}));
    EXPECT_EQ(r.project.shapes.size(), 1);
    EXPECT_TRUE(r.project.variants.isEmpty());
    EXPECT_EQ(r.project.outFile, QStringLiteral("t"));
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();

    // A step only 5e-10 above another counts as the same frequency, so three steps fold to two,
    // and the warning reports the lost step.
    r = read(step(3.0, blocks, link(1), out("t")) + step(3.0 + 5e-10, blocks, link(1), out("t"))
             + step(3.1, blocks, link(1), out("t")));
    EXPECT_EQ(r.project.freqs, (QList<double>{3.0, 3.1}));
    EXPECT_TRUE(r.warnings.contains(QStringLiteral("the file has 3 steps, but the parsed model will give 2 - the model "
                                                   "cannot express some of the differences between the steps")));
}

// Block 5 is a different rectangle in each step, and block 7 is a shape in one step and a port in
// the other. The clashing ones get numbers above the highest used: 8 for the second shape 5 and 9
// for the port.
TEST_F(Fold, BlockNumbersStayUnique)
{
    const QString a = rect(5, kMetal, 0, 10, 0, 10) + rect(7, kMetal, 20, 30, 0, 10);
    const QString b = rect(5, kMetal, 40, 50, 0, 10) + leftPort(7);
    const ReadResult r = read(step(3, a, link(5) + link(7), out("t")) + step(3, b, link(5) + link(7), out("t")));
    // The second step's shape has no predecessor there, so it goes first.
    EXPECT_EQ(ids(r.project.shapes), (QList<int>{8, 5, 7}));
    ASSERT_EQ(r.project.ports.size(), 1);
    EXPECT_EQ(r.project.ports[0].id, 9);
    EXPECT_EQ(r.project.shapes[0].name, QStringLiteral("shape 8"));
    EXPECT_TRUE(r.warnings.contains(QStringLiteral("block number 5 is used by 2 different shapes - all but the first "
                                                   "were given free numbers. This does not affect the computation: the "
                                                   "block number is arbitrary, only uniqueness matters")));
    EXPECT_TRUE(r.warnings.contains(QStringLiteral("block number 7 is used both by a shape and by a port (1 times) - "
                                                   "the port was given a free number")));
}

// The task language allows any 32-bit block number: handing out a free number must never wrap
// around to a negative one, neither when reading nor when saving.
TEST_F(Fold, GreatestBlockNumberNeverWrapsOnReadOrSave)
{
    const QString top = QStringLiteral("2147483647");
    const QString a = QStringLiteral(" BLOCK %1;\n RECT_STAT METAL; 0; 10; 0; 10;\n END_B\n").arg(top);
    const QString b = QStringLiteral(" BLOCK %1;\n RECT_STAT METAL; 40; 50; 0; 10;\n END_B\n").arg(top);
    const QString l = QStringLiteral(" T %1; 0; 0;\n").arg(top);
    const ReadResult r = read(step(3, a, l, out("t")) + step(3, b, l, out("t")));
    EXPECT_EQ(ids(r.project.shapes), (QList<int>{1, 2147483647}));

    Project p = r.project;
    p.shapes[1].edges[1].present = false;  // a wall rectangle with a missing side: one block per side
    const QString text = emitMono(p);
    QSet<int> numbers;
    // Captures the sign too, so a number that wrapped negative would fail the check against 1.
    static const QRegularExpression blockLine(QStringLiteral("^\\s*BLOCK\\s+(-?\\d+)"),
                                              QRegularExpression::MultilineOption);
    for (auto it = blockLine.globalMatch(text); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        EXPECT_GE(n, 1);
        EXPECT_FALSE(numbers.contains(n)) << n;
        numbers.insert(n);
    }
    // Four distinct positive block numbers, and a text that reads back without errors, show that
    // saving also avoids wrapping.
    EXPECT_EQ(numbers.size(), 4);
    EXPECT_TRUE(readQuzText(text, QString()).errors.isEmpty());
}

TEST_F(Fold, RepeatedBlocksOfOneStepStayTwoShapes)
{
    // The kernels add both increments; folding them into one shape would halve the permittivity.
    const QString blocks = rect(1, QStringLiteral("1.5"), 0, 10, 0, 10) + rect(2, QStringLiteral("1.5"), 0, 10, 0, 10);
    const ReadResult r = read(step(3, blocks, link(1) + link(2), out("t_f3"))
                              + step(4, blocks, link(1) + link(2), out("t_f4")));
    EXPECT_EQ(ids(r.project.shapes), (QList<int>{1, 2}));
    EXPECT_TRUE(r.project.variants.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
}

TEST_F(Fold, ExcitationQueue)
{
    // Builds three bottom-wall ports; only the port numbered `active` gets amplitude 1.
    const auto ports = [](int active) {
        QString s;
        for (int n = 1; n <= 3; ++n)
            s += QStringLiteral(" BLOCK %1; INPUT_Y ; %2; %3; 0; 115; %4; 0;\n END_B\n")
                     .arg(n)
                     .arg(n * 50)
                     .arg(n * 50 + 20)
                     .arg(n == active ? 1 : 0);
        return s;
    };
    const QString links = link(1) + link(2) + link(3);
    ReadResult r = read(step(3, ports(1), links, out("t_p1")) + step(3, ports(2), links, out("t_p2"))
                        + step(3, ports(3), links, out("t_p3")));
    // One active port per step, each a different one, restores the queue 1, 2, 3. The ports keep
    // the first step's active state.
    EXPECT_EQ(r.project.excitation, (QList<int>{1, 2, 3}));
    ASSERT_EQ(r.project.ports.size(), 3);
    EXPECT_TRUE(r.project.ports[0].active);
    EXPECT_FALSE(r.project.ports[1].active);
    EXPECT_EQ(r.project.ports[0].side, Bottom);
    EXPECT_EQ(r.project.outFile, QStringLiteral("t"));
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();

    QString both = ports(1);
    // Port 2's line ends "120; 0; 115; 0;". Turning its amplitude to 1 leaves two ports active in
    // one step, so no queue can be built and the first step is used.
    both.replace(QStringLiteral("120; 0; 115; 0;"), QStringLiteral("120; 0; 115; 1;"));
    r = read(step(3, ports(1), links, out("t")) + step(3, both, links, out("t")));
    EXPECT_TRUE(r.project.excitation.isEmpty());
    EXPECT_EQ(r.warnings.value(0), QStringLiteral("the steps differ in the set of active ports, but not one port per step "
                                                 "- the excitation queue is not restored, the first step is taken"));
}

TEST_F(Fold, QueuedPortTakesItsSignalFromTheStepThatExcitesIt)
{
    // Each step writes only the excited port's signal; the others stand passive there.
    const auto ports = [](bool first) {
        return QStringLiteral(" BLOCK 1; INPUT_X ; 5; 75; %1;\n END_B\n"
                              " BLOCK 2; INPUT_X ; 5; 75; %2;\n END_B\n")
            .arg(first ? QStringLiteral("0; 115; 1.5; 0.2") : QStringLiteral("230; 345; 0; 0"))
            .arg(first ? QStringLiteral("230; 345; 0; 0") : QStringLiteral("30; 50; 2.5; 0.3"));
    };
    const QString links = link(1) + link(2, 240);
    // Each port's signal is taken from the step where it is excited. Port 2's window of 30..50
    // gives centre 40 and duration 20.
    const ReadResult r = read(step(3, ports(true), links, out("t_p1")) + step(3, ports(false), links, out("t_p2")));
    EXPECT_EQ(r.project.excitation, (QList<int>{1, 2}));
    ASSERT_EQ(r.project.ports.size(), 2);
    EXPECT_EQ(r.project.ports[0].signal.amp, 1.5);
    EXPECT_EQ(r.project.ports[0].signal.phase, 0.2);
    const Signal& second = r.project.ports[1].signal;
    EXPECT_FALSE(r.project.ports[1].active);
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(second.amp, 2.5);
    EXPECT_EQ(second.phase, 0.3);
    EXPECT_EQ(second.center, 40);
    EXPECT_EQ(second.dur, 20);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
}

TEST_F(Fold, VariantNamesFromFileNames)
{
    // The shapes differ in the second block (2 or 3), so the steps become two variants.
    const QString wide = rect(1, kMetal, 0, 10, 0, 10) + rect(2, kMetal, 20, 30, 0, 10);
    const QString narrow = rect(1, kMetal, 0, 10, 0, 10) + rect(3, kMetal, 20, 25, 0, 10);
    ReadResult r = read(step(3, wide, link(1) + link(2), out("horn_wide_f3"))
                        + step(3, narrow, link(1) + link(3), out("horn_narrow_f3")));
    // A variant's name is the part between the common prefix and the frequency suffix, so
    // 'horn_wide_f3' gives 'wide'. The second variant disables block 2, which it lacks.
    ASSERT_EQ(r.project.variants.size(), 2);
    EXPECT_EQ(r.project.outFile, QStringLiteral("horn"));
    EXPECT_EQ(r.project.variants[0].suffix, QStringLiteral("wide"));
    EXPECT_EQ(r.project.variants[0].title, QStringLiteral("wide"));
    EXPECT_EQ(r.project.variants[1].suffix, QStringLiteral("narrow"));
    EXPECT_EQ(r.project.variants[1].disabled, QList<int>{2});

    // When the file names share no usable pattern, the variants get the labels v1, v2 and the
    // first step's file name becomes the output name.
    r = read(step(3, wide, link(1) + link(2), out("a")) + step(3, narrow, link(1) + link(3), out("b")));
    ASSERT_EQ(r.project.variants.size(), 2);
    EXPECT_EQ(r.project.variants[0].suffix, QStringLiteral("v1"));
    EXPECT_EQ(r.project.variants[1].suffix, QStringLiteral("v2"));
    EXPECT_EQ(r.project.outFile, QStringLiteral("a"));
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("the steps compute different sets of shapes; the file names do not "
                                                     "tell what the variants are called - they were given the labels "
                                                     "v1, v2, ...")});
}

TEST_F(Fold, OutputsAcrossSteps)
{
    const QString blocks = rect(1, kMetal, 0, 10, 0, 10);
    // Builds a step whose output writes a pattern and, if asked, also FIELDS.
    const auto stepWith = [&blocks](double f, bool fields, const QString& file) {
        return step(f, blocks, link(1),
                    QStringLiteral(" FILE %1;\n%2 FIELD_DISTRIBUTION_M %1_pat; 1; 90; 100;\n")
                        .arg(file, fields ? QStringLiteral(" FIELDS;\n") : QString()));
    };
    ReadResult r = read(stepWith(3, true, "t_f3") + stepWith(4, false, "t_f4") + stepWith(5, false, "t_f5"));
    // Fields exported only at the first step gives 1. A pattern line without SMATRIX or TOPOLOGY
    // leaves those two off.
    EXPECT_EQ(r.project.fields, 1);
    EXPECT_FALSE(r.project.sMatrix);
    EXPECT_FALSE(r.project.topology);
    EXPECT_TRUE(r.project.pattern);
    EXPECT_EQ(r.project.patternTMin, 90);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();

    r = read(stepWith(3, false, "t_f3") + stepWith(4, true, "t_f4") + stepWith(5, false, "t_f5"));
    // Fields exported only at a later step cannot be expressed, so 2, "at every step", is chosen
    // and a warning explains this.
    EXPECT_EQ(r.project.fields, 2);
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("fields are exported at 1 of 3 steps - the model knows only "
                                                     "\"nowhere\", \"only at the first step\" and \"at every step\"; "
                                                     "\"at every step\" is selected")});

    // Without a FILE line the project name falls back to 'task' and a warning is given.
    r = read(step(3, blocks, link(1), QStringLiteral(" TOPOLOGY;\n")));
    EXPECT_EQ(r.project.name, QStringLiteral("task"));
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("#OUTPUT has no FILE line - the signal file name is empty")});
}

TEST_F(Fold, PortWithoutWIsMatchedToItsMedium)
{
    // The filling of eps 3 adds to 1, giving eps 4. The port has an empty W, so it is matched to
    // vacuum and marked automatic, and a warning names the increment that saving will write.
    ReadResult r = read(step(3, rect(1, QStringLiteral("3"), 0, 10, 0, 80) + leftPort(2), link(1) + link(2), out("t")));
    ASSERT_EQ(r.project.ports.size(), 1);
    EXPECT_EQ(r.project.ports[0].eps, 1);
    EXPECT_TRUE(r.project.ports[0].epsAuto);
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("port 'port 1' is in a medium with eps = 4, but the W parameter "
                                                     "(eps-1 increment) in the file is empty - the port is matched to "
                                                     "vacuum. When saving, the increment 3 will be written")});
    // Without a surrounding medium, an empty W is expected and raises no warning.
    r = read(step(3, leftPort(2), link(2), out("t")));
    EXPECT_TRUE(r.warnings.isEmpty());
    // A W equal to the medium keeps the port automatic; another W makes it the port's own.
    r = read(step(3, rect(1, QStringLiteral("3"), 0, 10, 0, 80) + leftPort(2, QStringLiteral("1"), QStringLiteral("3"))
                         + leftPort(3, QStringLiteral("1"), QStringLiteral("1")),
                  link(1) + link(2) + link(3, 0, 0.5), out("t")));
    // Port 3's W of 1 differs from the medium's 3, so it becomes the port's own eps, W plus 1 = 2.
    ASSERT_EQ(r.project.ports.size(), 2);
    EXPECT_TRUE(r.project.ports[0].epsAuto);
    EXPECT_FALSE(r.project.ports[1].epsAuto);
    EXPECT_EQ(r.project.ports[1].eps, 2);
}

TEST_F(Fold, PortMediumIsTakenInTheVariantOfItsFirstStep)
{
    // The first variant has no filling at the port, so its steps write no W.
    const QString filling = rect(1, QStringLiteral("3"), 0, 10, 0, 80);
    const QString wall = rect(5, kMetal, 100, 110, 0, 10);
    // The port's medium is judged in its first step, which has no filling. So eps stays 1 and
    // automatic, and the later W of 3 raises no warning.
    ReadResult r = read(step(3, wall + leftPort(2), link(5) + link(2), out("t_empty"))
                        + step(3, wall + filling + leftPort(2, QStringLiteral("1"), QStringLiteral("3")),
                               link(5) + link(1) + link(2), out("t_filled")));
    ASSERT_EQ(r.project.variants.size(), 2);
    ASSERT_EQ(r.project.ports.size(), 1);
    EXPECT_EQ(r.project.ports[0].eps, 1);
    EXPECT_TRUE(r.project.ports[0].epsAuto);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
}

TEST_F(Fold, SMatrixWindowOfALaterStepIsKept)
{
    // The first step excites a port fed from a signal file and has no window; the second
    // step excites a kernel-formula port and carries the task's window.
    const QString ports = QStringLiteral(" BLOCK 1; INPUT_X ; 5; 75; %1;\n END_B\n BLOCK 2; INPUT_X ; 5; 75; %2;\n END_B\n");
    const QString links = link(1) + link(2, 240);
    ReadResult r = read(step(3, ports.arg(QStringLiteral("0; 115; [missing]; 0"), QStringLiteral("230; 345; 0; 0")),
                             links, QStringLiteral(" FILE t_p1;\n SMATRIX s; 3;\n"))
                        + step(3, ports.arg(QStringLiteral("230; 345; 0; 0"), QStringLiteral("0; 115; 1; 0")), links,
                               QStringLiteral(" FILE t_p2;\n SMATRIX s; 3; 80; 95;\n")));
    // The first step's SMATRIX line has no window, so the window 80..95 comes from the second step
    // and is not applied in every case.
    EXPECT_FALSE(r.project.sWindowAlways);
    EXPECT_EQ(r.project.sTMin, 80);
    EXPECT_EQ(r.project.sTMax, 95);
}

}  // namespace
