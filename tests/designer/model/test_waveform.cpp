/*
 * Tests the waveform model. Per-kind checks cover sample values, time support, frequency band,
 * peak, suggested frequency, tone lists, summaries and names; Russian and English plural choice
 * and the notice when a tone list is cut are tested too. Sample values are computed through an
 * expression program compiled from the shape, so the value helper compiles one for each call. A
 * formula shape evaluated without its program yields zero. Tests that switch to English switch
 * back to Russian afterwards.
 */
#include "waveform.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {
const double kPi = 3.14159265358979323846;

// Returns a default shape with only the kind changed, so each test sets just the fields it
// examines.
Waveshape shape(Waveform kind)
{
    Waveshape w;
    w.kind = kind;
    return w;
}

// Keeps the compiled program in a local so it outlives the waveValue call that reads it through a
// pointer.
double value(const Waveshape& w, double t)
{
    const ExprProgram p = waveProgram(w);
    return waveValue(w, t, &p);
}
}  // namespace

// A non-positive argument yields 0 rather than a step.
TEST(QuzWaveform, KernelTimeStep)
{
    EXPECT_DOUBLE_EQ(kernelTimeStep(1), 0.002358654336749684);
    EXPECT_EQ(kernelTimeStep(0), 0);
    EXPECT_EQ(kernelTimeStep(-1), 0);
}

TEST(QuzWaveform, CombTonesRampAndPeak)
{
    Waveshape comb;  // default: 10 tones over 3..4.8 GHz, 40 ns
    const QList<double> tones = waveTones(comb);
    ASSERT_EQ(tones.size(), 10);
    EXPECT_EQ(tones.first(), 3);
    EXPECT_DOUBLE_EQ(tones.last(), 4.8);
    EXPECT_DOUBLE_EQ(tones[1], 3.2);

    // The comb is sin(2πft) summed over its tones, times a start ramp. At 0.8 ns the ramp factor
    // is 0.5(1 − cos(0.4π)), so the signal is already zero at t = 0.
    EXPECT_EQ(value(comb, 0), 0);
    double sum = 0;
    for (double f : tones)
        sum += std::sin(2 * kPi * f * 0.8);
    EXPECT_NEAR(value(comb, 0.8), sum * 0.5 * (1 - std::cos(0.4 * kPi)), 1e-12);  // 2 % of 40 ns
    sum = 0;
    for (double f : tones)
        sum += std::sin(2 * kPi * f * 40);
    EXPECT_NEAR(value(comb, 40), sum, 1e-9);  // the end keeps full amplitude
    // Past the 40 ns duration the value drops to zero at once.
    EXPECT_EQ(value(comb, 40.0001), 0);
    EXPECT_NEAR(wavePeak(comb), 9.74, 0.01);

    // With one tone and reversed bounds, the list still comes out as two tones with the low bound
    // first. The summary reports the step between them as 3 GHz.
    Waveshape one = comb;
    one.toneCount = 1;
    one.f1 = 5;
    one.f2 = 2;
    EXPECT_EQ(waveTones(one), QList<double>({2, 5}));
    setEnglish(true);
    EXPECT_EQ(waveshapeSummary(one), "2 tones 2...5 GHz with a step of 3 GHz, 0...40 ns");
    EXPECT_EQ(waveshapeSummary(comb), "10 tones 3...4.8 GHz with a step of 0.2 GHz, 0...40 ns");
    setEnglish(false);
    EXPECT_EQ(waveshapeSummary(comb), QString::fromUtf8("10 тонов 3...4.8 ГГц с шагом 0.2 ГГц, 0...40 нс"));
}

TEST(QuzWaveform, ChirpGlidesFromLowToHigh)
{
    // The frequency glides from the lower to the higher of f1 and f2 whatever their order. The
    // band spans both, and the suggested frequency is its middle, 3.
    Waveshape w = shape(Chirp);
    w.f1 = 4;
    w.f2 = 2;
    w.dur = 10;
    // Phase 2π(lo·τ + (hi − lo)·τ²/(2T)); at τ = 5: 2π(10 + 2.5) -> sin = 0 region; test at τ = 5.05.
    const double tau = 5.05;
    EXPECT_NEAR(value(w, tau), std::sin(2 * kPi * (2 * tau + 2 * tau * tau / 20)), 1e-12);
    EXPECT_EQ(value(w, 0), 0);
    const WaveBand b = waveBand(w);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.low, 2);
    EXPECT_EQ(b.high, 4);
    EXPECT_EQ(suggestedFreq(w), 3);
}

// With zero width the Gaussian family falls back to a minimum width. The support is 6e-9 long from
// start, and the peak of 1 sits at its middle, 1 + 3e-9. The suggested frequency is exactly half
// the band's upper edge.
TEST(QuzWaveform, GaussianFamilyWithZeroWidthUsesTheFloor)
{
    Waveshape w = shape(VideoPulse);
    w.width = 0;
    w.start = 1;
    const WaveSpan s = waveSupport(w);
    EXPECT_EQ(s.begin, 1);
    EXPECT_NEAR(s.end - s.begin, 6e-9, 1e-15);
    EXPECT_DOUBLE_EQ(value(w, 1 + 3e-9), 1);
    EXPECT_EQ(waveBand(w).high, 483831026.9993618);
    EXPECT_EQ(suggestedFreq(w), 241915513.4996809);

    Waveshape mono = shape(Monocycle);
    mono.amp = 2;
    // The pulse centre sits three widths after a start of zero.
    const double tc = 3 * mono.width;
    // Extremes of the monocycle are ±A at s = ∓1/√2.
    EXPECT_NEAR(value(mono, tc - mono.width / std::sqrt(2.0)), 2, 1e-12);
    EXPECT_NEAR(value(mono, tc + mono.width / std::sqrt(2.0)), -2, 1e-12);

    Waveshape rf = shape(RfPulse);
    rf.f1 = 10;
    EXPECT_NEAR(value(rf, 3 * rf.width), 0, 1e-12);  // carrier phase zero at the centre
    const WaveBand b = waveBand(rf);
    // The RF pulse band reaches 1.52/(π·width) above the carrier; 0.2 is the default width, since
    // the test does not set it.
    EXPECT_NEAR(b.high - rf.f1, 1.52 / (kPi * 0.2), 1e-12);
}

TEST(QuzWaveform, PeriodicWaveformsAndTrapezoid)
{
    // At a quarter period the sawtooth is −0.5, so it rises from −1 to 1 over one period. The
    // triangle peaks at 1/4 and reaches −1 at 3/4.
    Waveshape saw = shape(Sawtooth);
    saw.f1 = 1;
    EXPECT_NEAR(value(saw, 0.25), -0.5, 1e-12);
    Waveshape tri = shape(Triangle);
    tri.f1 = 1;
    EXPECT_NEAR(value(tri, 0.25), 1, 1e-12);
    EXPECT_NEAR(value(tri, 0.75), -1, 1e-12);
    EXPECT_NEAR(value(tri, 0.125), 0.5, 1e-12);
    Waveshape sq = shape(SquareWave);
    sq.f1 = 1;
    EXPECT_EQ(value(sq, 0.25), 1);
    EXPECT_EQ(value(sq, 0.75), -1);
    // At zero frequency each periodic shape holds one level (−1, 0 and 1), and the square wave's
    // band has a zero upper edge.
    saw.f1 = tri.f1 = sq.f1 = 0;
    EXPECT_EQ(value(saw, 3), -1);
    EXPECT_EQ(value(tri, 3), 0);
    EXPECT_EQ(value(sq, 3), 1);
    EXPECT_EQ(waveBand(sq).high, 0);

    // Rise 1, top 2, fall 4. The value is half height at 0.5, full on the top, half again at 1 + 2
    // + 2 = 5, and the support ends at 7.
    Waveshape trap = shape(Trapezoid);
    trap.rise = 1;
    trap.dur = 2;
    trap.fall = 4;
    EXPECT_EQ(value(trap, 0.5), 0.5);
    EXPECT_EQ(value(trap, 2), 1);
    EXPECT_EQ(value(trap, 5), 0.5);
    EXPECT_EQ(waveSupport(trap).end, 7);
    // A negative rise gives a vertical leading edge, and a zero fall ends the pulse right after
    // the top.
    trap.rise = -1;
    trap.fall = 0;
    EXPECT_EQ(value(trap, 0), 1);  // vertical leading edge
    EXPECT_EQ(value(trap, 2), 0);  // drops right after the top
}

TEST(QuzWaveform, BurstSupportAndBand)
{
    // Zero periods still gives one period: with f1 = 2 the support ends at 1/2. The band runs from
    // 0 to twice f1, and a zero frequency leaves the support empty.
    Waveshape w = shape(SineBurst);
    w.f1 = 2;
    w.periods = 0;
    EXPECT_EQ(waveSupport(w).end, 0.5);
    EXPECT_NEAR(value(w, 0.125), 1, 1e-12);
    const WaveBand b = waveBand(w);
    EXPECT_EQ(b.low, 0);
    EXPECT_EQ(b.high, 4);
    w.f1 = 0;
    EXPECT_EQ(waveSupport(w).end, 0);
}

TEST(QuzWaveform, CustomTableAndFormula)
{
    // Points are joined linearly, and amp is not applied: the value at 1 between (0,1) and (2,3)
    // is 2. The value is zero past the last point.
    Waveshape table = shape(CustomTable);
    table.amp = 7;
    table.table = {{0, 1}, {2, 3}};
    EXPECT_EQ(value(table, 1), 2);
    EXPECT_EQ(value(table, 2.5), 0);
    EXPECT_EQ(wavePeak(table), 3);
    // The band becomes valid only once tones are listed. The suggested frequency is then the
    // middle of the lowest and highest tone, (2 + 9)/2 = 5.5.
    EXPECT_FALSE(waveBand(table).valid);
    table.tones = {5, 2, 9};
    EXPECT_EQ(waveBand(table).low, 2);
    EXPECT_EQ(suggestedFreq(table), 5.5);
    table.table = {{0, 1}, {1, 4}, {1, 8}, {2, 0}};
    EXPECT_EQ(value(table, 1), 8);  // coinciding times: the pair around t starts at the later point
    // A single point is not a table: the value is 0 and the support is empty.
    table.table = {{1, 5}};
    EXPECT_EQ(value(table, 1), 0);
    EXPECT_EQ(waveSupport(table).end, 0);
    setEnglish(true);
    EXPECT_EQ(waveshapeSummary(table), "the table is empty - at least two points are needed");
    setEnglish(false);

    Waveshape f = shape(CustomFormula);
    f.expr = "sin(t)";
    f.start = 10;
    f.amp = 2;
    // The formula's t is absolute time, since the value at start = 10 is amp·sin(10).
    EXPECT_DOUBLE_EQ(value(f, 10), 2 * std::sin(10.0));
    EXPECT_EQ(waveValue(f, 10, nullptr), 0);
    EXPECT_FALSE(waveBand(f).valid);
    // For a constant-zero formula and for an unparsable one alike, the peak falls back to amp.
    f.expr = "0*t";
    EXPECT_EQ(wavePeak(f), 2);
    f.expr = "2x";
    EXPECT_EQ(wavePeak(f), 2);
    EXPECT_FALSE(waveProgram(shape(ToneComb)).valid);
}

TEST(QuzWaveform, UnknownKindIsNeutral)
{
    // Kind 12 lies outside the named kinds. Every query then gives a neutral result: a generic
    // name, empty texts, an invalid band, a zero value and no fields.
    const Waveshape w = shape(Waveform(12));
    setEnglish(true);
    EXPECT_EQ(waveformName(w.kind), "Signal");
    setEnglish(false);
    EXPECT_TRUE(waveformHint(w.kind).isEmpty());
    EXPECT_TRUE(waveshapeSummary(w).isEmpty());
    EXPECT_FALSE(waveBand(w).valid);
    EXPECT_EQ(waveValue(w, 1, nullptr), 0);
    const WaveFields none = waveFields(w.kind);
    EXPECT_FALSE(none.usesBand || none.usesDuration || none.usesTable);
    EXPECT_TRUE(waveFields(Trapezoid).usesEdges);
}

// In Russian the form follows the last digit, with 11–14 taking the "many" form, and a negative
// count uses its absolute value. English uses "one" only for ±1.
TEST(QuzWaveform, PluralForms)
{
    const QString one = "a", few = "b", many = "c";
    struct Case {
        int n;
        const char* ru;
        const char* en;
    };
    const Case cases[] = {{1, "1 a", "1 a"},     {21, "21 a", "21 c"},  {12, "12 c", "12 c"},  {3, "3 b", "3 c"},
                          {111, "111 c", "111 c"}, {-1, "-1 a", "-1 a"}, {0, "0 c", "0 c"},     {104, "104 b", "104 c"}};
    for (const Case& c : cases) {
        setEnglish(false);
        EXPECT_EQ(plural(c.n, one, few, many), c.ru) << c.n;
        setEnglish(true);
        EXPECT_EQ(plural(c.n, one, few, many), c.en) << c.n;
    }
    setEnglish(false);
}

TEST(QuzWaveform, ToneCutNotice)
{
    QList<double> tones;
    for (int i = 0; i < 99; ++i)
        tones << 1 + i * 0.5;
    // Up to 99 tones gives a null notice. The hundredth tone triggers the notice naming the range
    // kept and the count discarded.
    EXPECT_TRUE(toneCutNotice(tones).isNull());
    tones << 100;
    setEnglish(true);
    EXPECT_EQ(toneCutNotice(tones),
              "The #FREQ line in the file names 100 tones, but the package takes at most 99 - neither the radiation "
              "pattern nor post-processing can handle more.\n\nThe first 99 (1...50 GHz) will go into the task, the "
              "remaining 1 are discarded. The signal itself is untouched: all points are taken.");
    setEnglish(false);
    EXPECT_TRUE(toneCutNotice(tones).startsWith(QString::fromUtf8("Строка #FREQ в файле называет 100 тонов, а пакет берёт не больше 99")));
}
