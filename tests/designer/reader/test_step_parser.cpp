/*
 * Checks parseSteps, which reads the #STEP sections of a task text into RawStep records and
 * reports each problem as a "line N: ..." warning, along with the smaller text helpers the reader
 * uses. The StepParser fixture wraps parseSteps so that one test can parse several texts in a row.
 * Each parse call builds a fresh Ctx that points at the fixture's lists and flags, and the
 * assertions then read the warnings, unit lines, header flag and end flag it left behind. The
 * cases cover parameters carried from step to step, where units are written and how they are
 * named, bad #PARM lines, topology blocks, link lists, output requests and the Russian warning
 * prefix.
 */
#include "reader_fixtures.h"
#include "step_parser.h"

using namespace quz;
using namespace quz::reader;

namespace {

class StepParser : public readertest::English {
protected:
    // Builds a new Ctx for each call and passes unitsFirst through; parseSteps writes m_header and
    // m_eof through the pointers, and the second parse in the first test shows they are set afresh
    // on each call.
    QList<RawStep> parse(const QString& text, bool unitsFirst = false)
    {
        // Warnings and unit lines start empty on every call so that each assertion sees only the
        // last parse; m_errors is not cleared here and accumulates.
        m_warnings.clear();
        m_unitLines.clear();
        Ctx ctx;
        ctx.warnings = &m_warnings;
        ctx.errors = &m_errors;
        ctx.unitsFirst = unitsFirst;
        ctx.unitLines = &m_unitLines;
        return parseSteps(ctx, text, &m_header, &m_eof);
    }

    QStringList m_warnings;
    QStringList m_errors;
    QList<int> m_unitLines;
    bool m_header = false;
    bool m_eof = false;
};

TEST_F(StepParser, SectionsFlagsAndCarriedParameters)
{
    const QString text = QStringLiteral(
        "#QOR_KV_H\n#JUNK\n#STEP 1 title\n#PARM\n LONG_UNIT cm;\n TIME_UNIT ns;\n DELTA 0.1;\n TIME 0; 50;\n"
        " X_MIN 0;\n X_MAX 24;\n Y_MIN 0;\n Y_MAX 8;\n FREQ 3;\n#END_PARM\n#END_STEP\n"
        "#STEP\n#PARM\n FREQ 4.5;\n#END_PARM\n#FOO\n#END_STEP\n#EOF\n#STEP\n");
    const QList<RawStep> steps = parse(text);
    EXPECT_TRUE(m_header);
    EXPECT_TRUE(m_eof);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].line, 16);
    // The second step declares only FREQ, so every other value is carried over from the first
    // step, already converted from cm: DELTA 0.1 becomes 1.0 mm, X_MAX 24 becomes 240 and Y_MAX 8
    // becomes 80.
    const RawParams& p = steps[1].params;
    EXPECT_EQ(p.lengthUnit, Cm);
    EXPECT_DOUBLE_EQ(p.delta, 1.0);
    EXPECT_DOUBLE_EQ(p.xMax, 240.0);
    EXPECT_DOUBLE_EQ(p.yMax, 80.0);
    EXPECT_DOUBLE_EQ(p.timeEnd, 50.0);
    EXPECT_TRUE(p.timeUnitGiven);
    EXPECT_DOUBLE_EQ(steps[0].params.freq, 3.0);
    EXPECT_DOUBLE_EQ(p.freq, 4.5);
    // Unknown sections are reported but do not stop reading: #JUNK before any step and #FOO inside
    // the second step. The #STEP after #EOF makes no step and no warning.
    EXPECT_EQ(m_warnings, (QStringList{QStringLiteral("line 2: section outside a step skipped: '#JUNK'"),
                                       QStringLiteral("line 20: unknown section '#FOO' skipped")}));

    // Neither header nor end: steps are still read; "#EOF" inside a step ends everything.
    EXPECT_EQ(parse(QStringLiteral("#STEP\n#END_STEP\n")).size(), 1);
    // Neither flag keeps its value from the previous parse.
    EXPECT_FALSE(m_header);
    EXPECT_FALSE(m_eof);
    // An #EOF before #END_STEP still yields the open step and drops the step that follows.
    EXPECT_EQ(parse(QStringLiteral("#STEP\n#EOF\n#STEP\n")).size(), 1);
    EXPECT_TRUE(m_eof);
}

TEST_F(StepParser, UnitLinesBelowTheirValues)
{
    const QString below = QStringLiteral("#STEP\n#PARM\n DELTA 0.5;\n LONG_UNIT cm;\n#END_PARM\n#END_STEP\n");
    QList<RawStep> s = parse(below);
    EXPECT_DOUBLE_EQ(s[0].params.delta, 0.5);
    EXPECT_EQ(m_unitLines, QList<int>{4});
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_EQ(m_warnings[0], QStringLiteral("line 4: unit 'LONG_UNIT cm;' is written below its value. The value above "
                                            "was read in the previous unit; kernels since 29.10.2026 reject such a "
                                            "task. On saving the units will go first"));
    // With unitsFirst the step's units apply to every value whatever their order, so 0.5 cm gives
    // 5.0 mm. The unit line is still recorded, but no warning is issued.
    s = parse(below, true);
    EXPECT_DOUBLE_EQ(s[0].params.delta, 5.0);
    EXPECT_EQ(m_unitLines, QList<int>{4});
    EXPECT_TRUE(m_warnings.isEmpty());
    // A unit written above its value is not recorded, and an ANGLE_UNIT placed after DELTA does
    // not enter unitLines either.
    s = parse(QStringLiteral("#STEP\n#PARM\n LONG_UNIT cm;\n DELTA 0.5;\n ANGLE_UNIT gradus;\n#END_PARM\n#END_STEP\n"));
    EXPECT_DOUBLE_EQ(s[0].params.delta, 5.0);
    EXPECT_EQ(s[0].params.angleUnit, Degree);
    EXPECT_TRUE(m_unitLines.isEmpty());
}

TEST_F(StepParser, UnitNames)
{
    struct Case {
        const char* line;
        double length, time, freq;
        const char* warning;
    };
    // Each row gives the factors that turn a value into mm, ns and GHz: 1 m is 1000 mm, 1 mks is
    // 1000 ns, 1 ps is 0.001 ns, 1 s is 1e9 ns, 1 Hz is 1e-9 GHz. Names are case-sensitive, so
    // 'CM' is not 'cm', and an unknown name warns and keeps the default unit with factor 1.
    const Case cases[] = {
        {"LONG_UNIT m;", 1000, 1, 1, ""},
        {"LONG_UNIT CM;", 1, 1, 1, "LONG_UNIT: unknown unit 'CM' - mm assumed"},
        {"TIME_UNIT mks;", 1, 1000, 1, ""},
        {"TIME_UNIT ps;", 1, 0.001, 1, ""},
        {"TIME_UNIT s;", 1, 1e9, 1, ""},
        {"TIME_UNIT us;", 1, 1, 1, "TIME_UNIT: unknown unit 'us' - ns assumed"},
        {"FREQ_UNIT MHz;", 1, 1, 0.001, ""},
        {"FREQ_UNIT Hz;", 1, 1, 1e-9, ""},
        {"FREQ_UNIT THz;", 1, 1, 1, "FREQ_UNIT: unknown unit 'THz' - GHz assumed"},
        {"ANGLE_UNIT degree;", 1, 1, 1, "ANGLE_UNIT: unknown unit 'degree' - radian assumed"},
    };
    for (const Case& c : cases) {
        const QList<RawStep> s =
            parse(QStringLiteral("#STEP\n#PARM\n%1\n#END_PARM\n#END_STEP\n").arg(QString::fromUtf8(c.line)));
        EXPECT_DOUBLE_EQ(s[0].params.lengthFactor, c.length) << c.line;
        EXPECT_DOUBLE_EQ(s[0].params.timeFactor, c.time) << c.line;
        EXPECT_DOUBLE_EQ(s[0].params.freqFactor, c.freq) << c.line;
        const QStringList expected =
            *c.warning ? QStringList{QStringLiteral("line 3: ") + QString::fromUtf8(c.warning)} : QStringList();
        EXPECT_EQ(m_warnings, expected) << c.line;
    }
}

TEST_F(StepParser, ParmProblems)
{
    QList<RawStep> s = parse(QStringLiteral(
        "#STEP\n#PARM\n LONG_UNIT cm;\n DELTA 0.2;\n#END_PARM\n#END_STEP\n#STEP\n#PARM\n DELTA 2*q;\n HEIGHT 3;\n"
        " WHAT 1;\n TIME 5;\n#END_PARM\n#END_STEP\n"));
    // The second step's DELTA expression fails, so the value carried from the first step, 0.2, is
    // taken and read in cm again, giving 2.0 mm.
    EXPECT_DOUBLE_EQ(s[1].params.delta, 2.0);
    // 'TIME 5;' has no second number, so the end is evaluated from '' and 0 is used in its place.
    EXPECT_EQ(m_warnings,
              (QStringList{QStringLiteral("line 9: could not evaluate DELTA: '2*q' - 0.2 taken"),
                           QStringLiteral("line 10: parameter 'HEIGHT 3;' does not affect the computation and is not "
                                          "carried into the model"),
                           QStringLiteral("line 11: unclear line in #PARM: 'WHAT 1;'"),
                           QStringLiteral("line 12: could not evaluate the end of TIME: '' - 0 taken")}));
    // A "#PARM" without its end runs to "#END_STEP" and swallows the topology.
    s = parse(QStringLiteral("#STEP\n#PARM\n FREQ 1;\n#TOPOLOGY\n BLOCK 1;\n RECT_STAT METAL; 0; 1; 0; 1;\n"
                             "#END_STEP\n"));
    // Without #END_PARM, the #TOPOLOGY line and its block lines are read as parameter lines, so no
    // block is built.
    EXPECT_TRUE(s[0].blocks.isEmpty());
    EXPECT_EQ(m_warnings.size(), 3);
}

TEST_F(StepParser, Blocks)
{
    const QString text = QStringLiteral(
        "#STEP\n#TOPOLOGY\n stray\n BLOCK 0; RECT_STAT METAL; 0; 1; 0; 1;\n END_B\n BLOCK x;\n END_B\n"
        " BLOCK 3\n RECT_MOVE 1.5; 0; 1;\n 2; 3; 0.1; 0.2;\n END_B\n"
        " BLOCK 4; POLYGON_STAT ABSORBER;\n L 0; 0; L 5; 5;\n L1; 2;\n L 1;\n L 3; 4;\n END_B\n"
        " BLOCK 5; SPHERE 1;\n END_B\n"
        " BLOCK 6; CIRCLE_STAT_N 1e17; 0; 5; 0; 6.283;\n#END_TOPOLOGY\n#END_STEP\n");
    const QList<RawStep> s = parse(text);
    // Blocks numbered below 1 or with a number that is not numeric are skipped with a warning, and
    // so are blocks with an unknown primitive. A block still open at #END_TOPOLOGY is kept.
    ASSERT_EQ(s[0].blocks.size(), 4);
    const RawBlock& moving = s[0].blocks[0];
    EXPECT_EQ(moving.number, 3);
    EXPECT_EQ(moving.kind, 0);
    EXPECT_TRUE(moving.moving);
    // BLOCK 3 has no semicolon and its parameters run over two lines; they are joined into one
    // list after RECT_MOVE, which also sets moving.
    EXPECT_EQ(moving.params, (QStringList{"1.5", "0", "1", "2", "3", "0.1", "0.2"}));
    const RawBlock& poly = s[0].blocks[1];
    EXPECT_EQ(poly.params, QStringList{"ABSORBER"});
    ASSERT_EQ(poly.vertices.size(), 2);
    EXPECT_EQ(poly.vertices[0], qMakePair(QStringLiteral("0"), QStringLiteral("0")));
    EXPECT_EQ(poly.vertices[1], qMakePair(QStringLiteral("3"), QStringLiteral("4")));
    // 'L1' has no space after L, so it is not read as a vertex key and the line's items go to
    // extra.
    EXPECT_EQ(poly.extra, (QStringList{"L1", "2"}));
    EXPECT_EQ(s[0].blocks[2].kind, 6);
    const RawBlock& plasma = s[0].blocks[3];
    EXPECT_EQ(plasma.kind, 1);
    // The _N after CIRCLE_STAT is kept apart in suffix, and kind is set from the primitive alone.
    EXPECT_EQ(plasma.suffix, QStringLiteral("_N"));
    EXPECT_EQ(m_warnings,
              (QStringList{QStringLiteral("line 3: line in #TOPOLOGY outside a block: 'stray'"),
                           QStringLiteral("line 4: the block number must be >= 1 - block skipped"),
                           QStringLiteral("line 6: the block number must be >= 1 - block skipped"),
                           QStringLiteral("line 12: BLOCK 4: line 'L 1;' does not look like a vertex L x; y;"),
                           QStringLiteral("line 18: BLOCK 5: unknown primitive - block skipped: SPHERE 1;")}));
}

TEST_F(StepParser, LinkListAndOutput)
{
    const QString text = QStringLiteral(
        "#STEP\n#PARM\n LONG_UNIT cm;\n TIME_UNIT ps;\n#END_PARM\n#LINK_LIST\n T a; 1; 2;\n T 4; 1;\n T 4; 1; 2;\n"
        " T 4; 3; 5;\n X 1; 2; 3;\n\n#END_LINK_LIST\n#OUTPUT\n FILE horn; x;\n SMATRIX s; 3.5;\n"
        " FIELD_DISTRIBUTION_M p; 3.5;\n FIELDS;\n TOPOLOGY;\n SOUND;\n#END_OUTPUT\n#END_STEP\n");
    const QList<RawStep> s = parse(text);
    const RawStep& st = s[0];
    EXPECT_EQ(st.anchors.value(0), QPointF(10, 20));
    EXPECT_EQ(st.anchors.value(4), QPointF(30, 50));
    EXPECT_EQ(st.anchors.size(), 2);
    const RawOutput& o = st.output;
    EXPECT_EQ(o.file, QStringLiteral("horn"));
    // SMATRIX with only a file and one number sets smatrixNoWindow, and FIELD_DISTRIBUTION_M sets
    // both pattern and patternM.
    EXPECT_TRUE(o.smatrix && o.smatrixNoWindow && o.fields && o.topology && o.pattern && o.patternM);
    EXPECT_EQ(o.smatrixFile, QStringLiteral("s"));
    // Each missing pattern time warns on its own and falls back to 0.
    EXPECT_EQ(o.patternTmax, 0);
    EXPECT_EQ(m_warnings,
              (QStringList{QStringLiteral("line 8: #LINK_LIST line not parsed: 'T 4; 1;'"),
                           QStringLiteral("line 11: line in #LINK_LIST does not look like T n; x; y;: 'X 1; 2; 3;'"),
                           QStringLiteral("line 17: could not evaluate pattern T_min: '' - 0 taken"),
                           QStringLiteral("line 17: could not evaluate pattern T_max: '' - 0 taken"),
                           QStringLiteral("line 20: unclear line in #OUTPUT: 'SOUND;'")}));
    const QList<RawStep> w = parse(QStringLiteral("#STEP\n#OUTPUT\n SMATRIX s; 1; 2000; 3000;\n"
                                                  " FIELD_DISTRIBUTION p; 1; 1; 2;\n#END_OUTPUT\n#END_STEP\n"));
    // With three numbers after the file name, the second is taken as T_min.
    EXPECT_DOUBLE_EQ(w[0].output.smatrixTmin, 2000);
    // Without the _M suffix, patternM stays false.
    EXPECT_FALSE(w[0].output.patternM);
    EXPECT_EQ(m_warnings.size(), 1);
}

TEST_F(StepParser, MatchKeyAndSplitParams)
{
    QString rest;
    // The key must be followed by a space or by the end of the line. rest receives what follows
    // the key, leading space included.
    EXPECT_TRUE(matchKey(QStringLiteral("TIME 0; 1;"), QLatin1String("TIME"), &rest));
    EXPECT_EQ(rest, QStringLiteral(" 0; 1;"));
    EXPECT_FALSE(matchKey(QStringLiteral("TIME_UNIT ns;"), QLatin1String("TIME"), &rest));
    // 'T1' does not match key T because a character follows it directly.
    EXPECT_FALSE(matchKey(QStringLiteral("T1; 2;"), QLatin1String("T"), &rest));
    EXPECT_TRUE(matchKey(QStringLiteral("T"), QLatin1String("T"), &rest));
    // Items are trimmed and inner empty items are kept, while trailing empty items are dropped.
    EXPECT_EQ(splitParams(QStringLiteral(" a ; ; b ; ; ")), (QStringList{"a", "", "b"}));
}

TEST_F(StepParser, LabelsAndVariantTitles)
{
    const QString text = QString::fromUtf8(
        " BLOCK 1;   ! Horn — metal, fixed\n BLOCK 2; \\\\   ! Lens -- dielectric\\\\\n"
        " BLOCK 3; !— dash first\n BLOCK 4;\n ! BLOCK 5; ! not a block line\n BLOCK 1; ! Horn 2\n"
        "! ===== variant: wide, excited port 1, FREQ = 3 GHz =====\n"
        "! ===== variant: wide, FREQ = 4.5 GHz =====\n"
        "! ===== вариант: узкий, возбуждён вход 2, FREQ = 3 ГГц =====\n"
        "! ===== excited port 1, FREQ = 3 GHz =====\n");
    // A label is the text after '!' on a BLOCK line, cut at a dash that follows the name ('—' or
    // '--'); a leading dash is kept. A line starting with '!' is not a block line, a later label
    // for the same number wins, and a block without a comment gets no label.
    const QHash<int, QString> labels = collectBlockLabels(text);
    EXPECT_EQ(labels.size(), 3);
    EXPECT_EQ(labels.value(1), QStringLiteral("Horn 2"));
    EXPECT_EQ(labels.value(2), QStringLiteral("Lens"));
    EXPECT_EQ(labels.value(3), QString::fromUtf8("— dash first"));
    // Only separator lines with a 'variant:' marker, in English or Russian, give a title, which is
    // the text up to the first comma. The repeated 'wide' appears once, and the line without a
    // marker adds nothing.
    EXPECT_EQ(collectVariantTitles(text), (QStringList{QStringLiteral("wide"), QString::fromUtf8("узкий")}));
}

TEST_F(StepParser, RussianWarningPrefix)
{
    // The Russian prefix and guillemet quotes replace the English ones once setEnglish(false) is
    // in force.
    setEnglish(false);
    parse(QStringLiteral("#JUNK\n"));
    EXPECT_EQ(m_warnings, QStringList{QString::fromUtf8("строка 1: секция вне шага пропущена: «#JUNK»")});
}

}  // namespace
