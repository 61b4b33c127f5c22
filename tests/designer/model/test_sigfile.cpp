/*
 * Tests the signal-file side of the designer. That covers which ports need a sampled incident-wave
 * file and its name, the sampling plan sigPlan derives from the grid and waveshape, and the text
 * sigFileText writes: a comment header, the @QUZD-SIG service line, an optional #FREQ line and
 * time-amplitude rows. It also covers the parsers that read this text back, the CP1251 companions
 * with CRLF line ends, and the RAM estimate for the grid and pattern accumulation. Output language
 * follows the global setEnglish flag, which each test restores to false.
 */
#include "cp1251.h"
#include "ramestimate.h"
#include "sigfile.h"
#include "waveform.h"

#include <cmath>

#include <gtest/gtest.h>

#undef slots  // RamEstimate's member, not Qt's keyword

using namespace quz;

namespace {

// An active port with signal.source 1, the file source, and the default comb waveshape.
Port filePort(int id, const QString& name = QString())
{
    Port p;
    p.id = id;
    p.name = name;
    p.active = true;
    p.signal.source = 1;
    return p;
}

QStringList textLines(const QString& text)
{
    return text.split('\n');
}

// Counts data rows, that is, lines that are neither empty nor start with ! or #.
int rowCount(const QString& text)
{
    int rows = 0;
    for (const QString& line : textLines(text))
        if (!line.isEmpty() && !line.startsWith('!') && !line.startsWith('#'))
            ++rows;
    return rows;
}

}  // namespace

TEST(QuzSigFile, WhichPortsNeedAFileAndTheirNames)
{
    Project p;
    p.name = "t";
    Port idle = filePort(4);
    idle.active = false;
    p.ports = {filePort(1), filePort(2), idle};
    // An active file-source port needs a file. An inactive one needs a file once its id is in
    // excitation, while a formula source never does.
    EXPECT_TRUE(portUsesSignalFile(p, p.ports[0]));
    EXPECT_FALSE(portUsesSignalFile(p, p.ports[2]));
    p.excitation = {4};
    EXPECT_TRUE(portUsesSignalFile(p, p.ports[2]));
    Port formula = filePort(5);
    formula.signal.source = 0;
    EXPECT_FALSE(portUsesSignalFile(p, formula));
    // The name is the task name plus _in and the port's ordinal. An empty task name becomes task,
    // and an own sigFile replaces the whole name.
    EXPECT_EQ(signalFileName(p, p.ports[0]), "t_in1");
    EXPECT_EQ(signalFileName(p, p.ports[1]), "t_in2");
    p.name = "t%1";  // the task's name is text, not a place for the port number
    EXPECT_EQ(signalFileName(p, p.ports[1]), "t%1_in2");
    p.name.clear();
    EXPECT_EQ(signalFileName(p, p.ports[0]), "task_in1");
    p.ports[0].sigFile = "probe";
    EXPECT_EQ(signalFileName(p, p.ports[0]), "probe");
    // A port not in the project has ordinal 0.
    EXPECT_EQ(signalFileName(p, filePort(99)), "task_in0");
    EXPECT_TRUE(hasFileSignal(p));
    EXPECT_FALSE(hasFileSignal(Project()));
}

TEST(QuzSigFile, ProjectBandJoinsValidBands)
{
    Project p;
    EXPECT_FALSE(projectBand(p).valid);
    Port a = filePort(1);  // comb 3..4.8
    Port b = filePort(2);
    b.wave.kind = Chirp;
    b.wave.f1 = 6;
    b.wave.f2 = 5;
    Port c = filePort(3);
    c.wave.kind = CustomFormula;  // no band
    p.ports = {c, a, b};
    // The chirp's reversed 6..5 still counts as 5..6, so the union with the comb's 3..4.8 is 3..6.
    // The CustomFormula port adds nothing.
    const WaveBand band = projectBand(p);
    EXPECT_TRUE(band.valid);
    EXPECT_EQ(band.low, 3);
    EXPECT_EQ(band.high, 6);
}

TEST(QuzSigFile, SamplingPlan)
{
    Project p;
    Port port = filePort(1);
    SigPlan plan = sigPlan(p, port);
    // The kernel step is DELTA/(c*sqrt(2)), 1 / (299.792458 * 1.41421) ≈ 0.0023587 ns, and samples
    // are taken at half of it. 40 ns at 0.0011793 is about 33917.6 steps, which gives 33918 rows.
    EXPECT_DOUBLE_EQ(plan.kernelStep, 0.002358654336749684);
    EXPECT_DOUBLE_EQ(plan.sampleStep, 0.001179327168374842);
    EXPECT_EQ(plan.count, 33918);
    EXPECT_FALSE(plan.coarsened);
    EXPECT_FALSE(plan.clipped);

    p.time = 2000;
    port.wave.dur = 1000;
    // 1000 ns at half the kernel step would be about 848000 rows, so the count is capped at
    // 400000. The step is stretched to 1000/399999 so that the last sample lands on 1000.
    plan = sigPlan(p, port);
    EXPECT_EQ(plan.count, 400000);
    EXPECT_TRUE(plan.coarsened);
    EXPECT_DOUBLE_EQ(plan.sampleStep, 1000.0 / 399999);
    EXPECT_DOUBLE_EQ(plan.t0 + (plan.count - 1) * plan.sampleStep, 1000);

    p.time = 30;
    port.wave.dur = 40;
    port.wave.start = -5;
    // The signal's -5..35 is clipped to the run time 0..30.
    plan = sigPlan(p, port);
    EXPECT_TRUE(plan.clipped);
    EXPECT_EQ(plan.t0, 0);
    EXPECT_EQ(plan.t1, 30);

    // With delta 0, the kernel step is 0 and nothing is sampled.
    p.delta = 0;
    plan = sigPlan(p, port);
    EXPECT_EQ(plan.kernelStep, 0);
    EXPECT_EQ(plan.count, 0);

    Project q;
    Port table = filePort(1);
    table.wave.kind = CustomTable;
    table.wave.table = {{1, 1}};
    // A table with a single point gives no samples. A negative run time marks the plan as clipped.
    EXPECT_EQ(sigPlan(q, table).count, 0);
    q.time = -1;
    EXPECT_TRUE(sigPlan(q, table).clipped);
}

TEST(QuzSigFile, DefaultCombFile)
{
    setEnglish(true);
    Project p;
    p.name = "demo";
    p.ports = {filePort(1, "in")};
    const QString text = sigFileText(p, p.ports[0]);
    const QStringList lines = textLines(text);
    EXPECT_EQ(lines[0], "! Incident-wave file for port \"in\" of task demo.quz");
    EXPECT_EQ(lines[5], "! Waveform: Tone comb -- 10 tones 3...4.8 GHz with a step of 0.2 GHz, 0...40 ns");
    EXPECT_EQ(lines[7], "! Each tone has the full amplitude 1, so the peak of the sum");
    EXPECT_TRUE(lines.contains("! Sample step 0.00117933 ns -- half the kernel step 0.00235865 ns (DELTA/(c*sqrt(2)))."));
    // The service line writes doubles with 17 significant digits, so 4.8 appears as
    // 4.7999999999999998 and reads back to the same double.
    EXPECT_TRUE(lines.contains("! @QUZD-SIG kind=0; amp=1; start=0; dur=40; f1=3; f2=4.7999999999999998; tones=10; "
                               "periods=1; width=0.20000000000000001; rise=0.050000000000000003; "
                               "fall=0.050000000000000003"));
    EXPECT_TRUE(lines.contains("#FREQ 3 3.2 3.4 3.6 3.8 4 4.2 4.4 4.6 4.8"));
    const qsizetype header = lines.indexOf("! t[ns]                a");
    ASSERT_GT(header, 0);
    // The first row is t = 0 with amplitude 0.
    EXPECT_EQ(lines[header + 1], "     0.000000000     0.000000000e+00");
    EXPECT_EQ(rowCount(text), 33918);
    EXPECT_TRUE(text.endsWith('\n'));

    // The kernel reads the rows back as the waveform.
    const QList<QPointF> points = parseSigPoints(text);
    ASSERT_EQ(points.size(), 33918);
    const ExprProgram none;
    // Sampled rows match waveValue at the same time, which is checked at row 20000. An empty
    // ExprProgram serves as the formula for a non-formula wave.
    EXPECT_NEAR(points[20000].y(), waveValue(p.ports[0].wave, points[20000].x(), &none), 1e-8);
    EXPECT_EQ(parseSigTones(text).size(), 10);
    setEnglish(false);
}

TEST(QuzSigFile, SmoothSpectrumCoarseningAndToneCut)
{
    setEnglish(true);
    Project p;
    p.time = 2000;
    Port chirp = filePort(1);
    chirp.wave.kind = Chirp;
    chirp.wave.dur = 1000;
    const QString text = sigFileText(p, chirp);
    EXPECT_TRUE(text.contains("! The spectrum is smooth, so there is no #FREQ line here: post-processing finds the "
                              "band 3...4.8 GHz\n! by itself.\n"));
    EXPECT_TRUE(text.contains("! WARNING: the step is coarsened to 0.00250001 ns so that the file does not swell: there "
                              "are already 400000 points."));
    // The coarsened step is no longer half the kernel's, and the header says what it is.
    EXPECT_TRUE(text.contains("! Sample step 0.00250001 ns -- 1.06 times the kernel step 0.00235865 ns"));
    EXPECT_FALSE(text.contains("half the kernel step"));
    EXPECT_FALSE(text.contains("\n#FREQ"));
    EXPECT_EQ(rowCount(text), 400000);
    const QStringList lines = textLines(text);
    // The text ends with a newline, so the last element of the split is empty, and the final row,
    // t = 1000, is the one before it.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("  1000.000000000  ")) << lines[lines.size() - 2].toStdString();

    Port comb = filePort(2);
    comb.wave.toneCount = 120;
    comb.wave.dur = 1;
    const QString many = sigFileText(p, comb);
    EXPECT_TRUE(many.contains("! WARNING: the signal has 120 tones, but the package takes at most 99. The first 99 "
                              "are written,\n! the remaining 21 stay in the signal but are not processed.\n"));
    // Only the first 99 tones go into #FREQ, while the service line and the description keep all
    // 120.
    EXPECT_EQ(parseSigTones(many).size(), 99);
    EXPECT_TRUE(many.contains("tones=120;"));
    EXPECT_TRUE(many.contains("120 tones"));

    Port formula = filePort(3);
    formula.wave.kind = CustomFormula;
    formula.wave.expr = "sin(t)";
    formula.wave.dur = 1;
    const QString f = sigFileText(p, formula);
    // A formula waveshape puts its expression last on the service line and gets no smooth-spectrum
    // note.
    EXPECT_TRUE(f.contains("; expr=sin(t)\n"));
    EXPECT_FALSE(f.contains("spectrum is smooth"));
    setEnglish(false);
}

// A coarsened step is longer than half the kernel step; from 200000 to 400000 kernel steps of
// signal it is still shorter than the kernel step itself, and the header says so in both languages.
TEST(QuzSigFile, TheStepLineSaysHowACoarsenedStepStandsToTheKernels)
{
    Project p;
    p.time = 2000;
    const struct {
        double duration;
        bool english;
        const char* line;
    } cases[] = {
        {1000, true, "! Sample step 0.00250001 ns -- 1.06 times the kernel step 0.00235865 ns (DELTA/(c*sqrt(2)))."},
        {1000, false, "! Шаг записи 0.00250001 нс — в 1.06 раза длиннее шага ядра 0.00235865 нс (DELTA/(c*sqrt(2)))."},
        {500, true, "! Sample step 0.00125 ns -- shorter than the kernel step 0.00235865 ns (DELTA/(c*sqrt(2))): 0.53 of it."},
        {500, false, "! Шаг записи 0.00125 нс — короче шага ядра 0.00235865 нс (DELTA/(c*sqrt(2))): 0.53 от него."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        setEnglish(c.english);
        Port port = filePort(1);
        port.wave.kind = Chirp;
        port.wave.dur = c.duration;
        const SigPlan plan = sigPlan(p, port);
        ASSERT_TRUE(plan.coarsened);
        // 500 ns stretched to 400000 rows gives 0.00125 ns, which is 0.53 of the kernel step.
        EXPECT_EQ(plan.sampleStep < plan.kernelStep, c.duration == 500);
        const QStringList lines = textLines(sigFileText(p, port));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.line))) << lines.mid(0, 20).join('\n').toStdString();
    }
    setEnglish(false);
}

TEST(QuzSigFile, CompanionsAreCp1251WithCrLf)
{
    Project p;
    p.name = QString::fromUtf8("задача");
    p.ports = {filePort(1, QString::fromUtf8("вход"))};
    p.ports[0].wave.dur = 0.01;
    bool replaced = false;
    // Files are keyed by the signal file name plus .sig, and their bytes are CP1251.
    QMap<QString, QByteArray> files = signalCompanions(p, &replaced);
    ASSERT_EQ(files.keys(), QStringList({QString::fromUtf8("задача_in1.sig")}));
    EXPECT_FALSE(replaced);
    const QByteArray bytes = files.first();
    EXPECT_TRUE(bytes.contains(toCp1251(QString::fromUtf8("«вход» задания задача.quz\r\n"))));
    // Every line feed is preceded by a carriage return, and no blank line appears.
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));

    // A character with no CP1251 code sets replaced.
    p.ports[0].name = QString::fromUtf8("α");
    signalCompanions(p, &replaced);
    EXPECT_TRUE(replaced);
    p.ports[0].name = "plain";
    signalCompanions(p, &replaced);
    EXPECT_TRUE(replaced);  // never cleared
}

TEST(QuzSigFile, ServiceLineRoundTripsTheWaveshape)
{
    Waveshape w;
    w.kind = CustomFormula;
    // 0.1 + 0.2 is not exactly 0.3, so the exact equality below proves the values round-trip at
    // full precision.
    w.amp = 0.1 + 0.2;
    w.start = 1.0 / 3;
    w.dur = 12.5;
    w.f1 = 2.2;
    w.f2 = 7.7;
    w.toneCount = 17;
    w.periods = 3;
    w.width = 0.123456789012345;
    w.rise = 1e-7;
    w.fall = 4;
    w.expr = "sin(t)*exp(-t)";
    Project p;
    Port port = filePort(1);
    port.wave = w;
    port.wave.dur = 0.001;
    const QString text = sigFileText(p, port);
    QString line;
    for (const QString& l : textLines(text))
        if (l.contains("@QUZD-SIG"))
            line = l;
    Waveshape back;
    // The table is filled in advance to show that parsing empties it.
    back.table = {{1, 1}};
    ASSERT_TRUE(parseSigMarker(line, &back));
    EXPECT_EQ(back.kind, CustomFormula);
    EXPECT_EQ(back.amp, w.amp);
    EXPECT_EQ(back.start, w.start);
    EXPECT_EQ(back.dur, 0.001);
    EXPECT_EQ(back.f1, w.f1);
    EXPECT_EQ(back.f2, w.f2);
    EXPECT_EQ(back.toneCount, 17);
    EXPECT_EQ(back.periods, 3);
    EXPECT_EQ(back.width, w.width);
    EXPECT_EQ(back.rise, w.rise);
    EXPECT_EQ(back.fall, w.fall);
    EXPECT_EQ(back.expr, w.expr);
    EXPECT_TRUE(back.table.isEmpty());
}

TEST(QuzSigFile, ServiceLineParserEdgeCases)
{
    Waveshape ws;
    ws.amp = 42;
    // Each of these is refused: no marker, kind 12, kind -1, a missing kind, and a null target. A
    // refusal leaves the target untouched, so amp stays 42.
    EXPECT_FALSE(parseSigMarker("! kind=1", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=12; amp=3", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=-1", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG amp=3; dur=1", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=1", nullptr));
    // Counts beyond what the editors offer would have every use of the line allocate without end.
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=0; tones=2147483647", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=0; tones=100", &ws));
    EXPECT_FALSE(parseSigMarker("! @QUZD-SIG kind=2; periods=100001", &ws));
    EXPECT_EQ(ws.amp, 42);
    // 99 tones and 100000 periods are the largest accepted counts.
    ASSERT_TRUE(parseSigMarker("! @QUZD-SIG kind=0; tones=99; periods=100000", &ws));
    EXPECT_EQ(waveTones(ws).size(), 99);

    // Keys are case-sensitive, so Kind=3 is ignored. Empty and unknown segments are skipped. An
    // unreadable kind gives ToneComb, the first kind.
    ASSERT_TRUE(parseSigMarker("! @QUZD-SIG kind=word; amp=x; f1=5; ; junk; Kind=3", &ws));
    EXPECT_EQ(ws.kind, ToneComb);
    EXPECT_EQ(ws.amp, 0);        // unreadable: 0, not the default
    EXPECT_EQ(ws.f1, 5);
    EXPECT_EQ(ws.dur, 40);       // missing: the default
    // The marker may follow any prefix, and the later kind=2 decides the kind. A value ends at the
    // next semicolon and is trimmed.
    ASSERT_TRUE(parseSigMarker("x @QUZD-SIG kind=10; expr= a;b ; kind=2", &ws));
    EXPECT_EQ(ws.kind, SineBurst);
    EXPECT_EQ(ws.expr, "a");
}

TEST(QuzSigFile, ToneAndPointParsers)
{
    // Tones may be separated by spaces, commas, semicolons or tabs, and reading stops at the first
    // value that is not a number. A later empty #FREQ line leaves no tones, and a line with a
    // leading space does not count as a #FREQ line.
    EXPECT_EQ(parseSigTones("#FREQ 1, 2;3\t4\n"), QList<double>({1, 2, 3, 4}));
    EXPECT_EQ(parseSigTones("#FREQ 3 x 4"), QList<double>({3}));
    EXPECT_EQ(parseSigTones("#FREQ 1 2\r\n! c\r\n#FREQ\r\n"), QList<double>());
    EXPECT_EQ(parseSigTones(" #FREQ 1 2"), QList<double>());
    // Points are taken from the first two numbers of a line, split by spaces or commas. Comment
    // lines, single values and lines whose second field is not a number are skipped.
    EXPECT_EQ(parseSigPoints("  1.5   0.25\n1.5,0.25\n! 1 2\n# 1 2\n7\n1 x\n2 3 4\r\n"),
              QList<QPointF>({{1.5, 0.25}, {1.5, 0.25}, {2, 3}}));
}

TEST(QuzRamEstimate, GridFigures)
{
    Project p;
    RamEstimate r = ramEstimate(p, 0);
    // The default grid has 241 x 81 = 19521 nodes at 52 bytes each, 1015092 in total. Kernel X
    // uses 127 bytes per node, 2479167 in total.
    EXPECT_EQ(r.nodes, 19521);
    EXPECT_EQ(r.gridBytes, 1015092);
    EXPECT_FALSE(r.pattern);
    EXPECT_EQ(r.patternBytes, 0);
    p.kernel = X;
    EXPECT_EQ(ramEstimate(p, 0).gridBytes, 2479167);

    Project w;
    w.box.xMax = 240.4;
    // The node count per axis is (extent / delta) rounded, plus 1: 240.4 gives 241 and 240.5 gives
    // 242.
    EXPECT_EQ(ramEstimate(w, 0).nodes, 241 * 81);
    w.box.xMax = 240.5;
    EXPECT_EQ(ramEstimate(w, 0).nodes, 242 * 81);
    // Delta 0 gives no nodes, and a box of zero width takes no grid memory.
    w.delta = 0;
    EXPECT_EQ(ramEstimate(w, 0).nodes, 0);
    Project empty;
    empty.box.xMax = empty.box.xMin;
    EXPECT_EQ(ramEstimate(empty, 0).gridBytes, 0);
}

TEST(QuzRamEstimate, PatternAccumulation)
{
    Project p;
    p.pattern = true;
    RamEstimate r = ramEstimate(p, 0);
    // Without ports, one slot is counted and no tones. The second argument switches contour on
    // here and shrinks the pattern memory.
    EXPECT_EQ(r.slots, 1);
    EXPECT_EQ(r.tones, 0);
    EXPECT_FALSE(r.contour);
    EXPECT_EQ(r.patternBytes, 624672);
    r = ramEstimate(p, 2000000);
    EXPECT_TRUE(r.contour);
    EXPECT_EQ(r.patternBytes, 54144);

    Port comb = filePort(1);
    comb.wave.toneCount = 150;
    p.ports = {comb};
    r = ramEstimate(p, 0);
    EXPECT_EQ(r.tones, 150);
    // 150 tones fill only 99 slots, and the figure counts 224 plus 58 contour rows.
    EXPECT_EQ(r.slots, 99);
    EXPECT_TRUE(r.contour);
    EXPECT_EQ(r.patternBytes, (224 + 58) * 6 * 8 * 200);

    Project small;
    small.pattern = true;
    small.box.yMax = 20;  // ny = 21: no rows on the contour
    small.ports = {comb};
    EXPECT_EQ(ramEstimate(small, 0).patternBytes, 224 * 6 * 8 * 200);
}

TEST(QuzRamEstimate, FormatsBytes)
{
    setEnglish(true);
    // Sizes divide by 1024. Whole values show no decimals, and 1.5 GB keeps one decimal.
    const std::pair<double, const char*> cases[] = {
        {1023, "1023 B"}, {3072, "3 KB"}, {5 * 1048576.0, "5 MB"}, {1.5 * 1073741824.0, "1.5 GB"},
        {12 * 1073741824.0, "12 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatBytes(c.first), c.second) << c.first;
    setEnglish(false);
    // With English off, the unit symbol is in the other language.
    EXPECT_EQ(formatBytes(3072), QString::fromUtf8("3 КБ"));
}
