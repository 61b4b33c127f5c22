/*
 * Tests the signal-file checks of validate. Most cases start from a project whose port 'in' is fed
 * from a signal file, apply one edit, and expect an exact message in the error or warning list,
 * while List::None marks text that should not show up. A few checks are asserted directly: the
 * empty signal stopping later port checks, and the coarsened sample step, whose expected text is
 * built from sigPlan's own step values. The last test switches to Russian to check the port and
 * plural forms.
 */
#include "check_fixtures.h"
#include "validate.h"

#include "numberformat.h"
#include "sigfile.h"
#include "waveform.h"

#include <gtest/gtest.h>

using namespace quz;
using namespace quzcheck;

namespace {

// The clean project whose port 'in' takes a tone comb over the whole run from a
// signal file, run at the comb's matching frequency.
Project signalProject()
{
    Project p = cleanProject();
    useSignalFile(p);
    // Stretching the waveform over the whole run keeps it from ending early or being cut off, so
    // BaseProjectIsClean sees no warnings.
    p.ports[0].wave.dur = p.time;
    p.freqs = {3.9};
    return p;
}

void runSignalCases(const std::vector<Case>& cases)
{
    // Each call builds a fresh base project, so no edit from one case leaks into the next.
    runCases(cases, signalProject(), validate);
}

// Returns a reference, so the case lambdas edit the first port's waveform in place; the messages
// call that port 'in'.
Waveshape& wave(Project& p)
{
    return p.ports[0].wave;
}

using SignalChecks = EnglishTest;

}  // namespace

TEST_F(SignalChecks, BaseProjectIsClean)
{
    const Diagnostics d = validate(signalProject());
    EXPECT_TRUE(d.errors.isEmpty()) << dump(d);
    EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
}

TEST_F(SignalChecks, NamesTonesAndTables)
{
    // For 120 tones the remainder in the text is 120 - 99 = 21.
    runSignalCases({
        {"dot in the file name", [](Project& p) { p.ports[0].sigFile = "a.b"; }, List::Error,
         "the signal file name 'a.b' (port 'in') must not contain a dot: the kernel appends the .sig extension itself"},
        {"120 tones", [](Project& p) { wave(p).toneCount = 120; }, List::Warning,
         "the signal of port 'in' has 120 tones, but the package processes at most 99: the first 99 will go into the "
         "#FREQ line of the .sig file, the remaining 21 will stay in the signal but will enter neither the radiation "
         "pattern nor post-processing"},
        {"one tone", [](Project& p) { wave(p).toneCount = 1; }, List::Warning,
         "the comb of port 'in' has 1 tone - there cannot be fewer than two, two are taken"},
        {"table of one point",
         [](Project& p) {
             wave(p).kind = CustomTable;
             wave(p).table = {{0, 1}};
         },
         List::Error, "the signal table of port 'in' has 1 points - the kernel needs at least two"},
        {"table of one point has no order check",
         [](Project& p) {
             // The same one-point table must raise no order message, so the time-order check only
             // runs once the table is long enough.
             wave(p).kind = CustomTable;
             wave(p).table = {{0, 1}};
         },
         List::None, "in the signal table"},
        {"time that stands still",
         [](Project& p) {
             wave(p).kind = CustomTable;
             // Times run 0, 1, 1, 2: the third point repeats the second's time 1, and the message
             // counts that point from one as point 3.
             wave(p).table = {{0, 0}, {1, 1}, {1, 0}, {2, 1}};
         },
         List::Error,
         "in the signal table of port 'in' the time does not increase (point 3: 1.0 ns after 1.0 ns) - the kernel will "
         "reject the file"},
    });
}

TEST_F(SignalChecks, CustomFormulas)
{
    // Returns a case editor that captures the literal's pointer; string literals live for the
    // whole program, so the capture stays valid.
    const auto formula = [](const char* text) {
        return [text](Project& p) {
            wave(p).kind = CustomFormula;
            wave(p).expr = text;
        };
    };
    // For t of zero or more, -1-t is negative, so sqrt gives no real number at any sample.
    runSignalCases({
        {"unparsable", formula("sin(t"), List::Error, "the signal formula 'sin(t' of port 'in' could not be parsed"},
        {"unknown names", formula("x*sin(t)+y"), List::Error,
         "the signal formula of port 'in' contains an unknown name 'x, y': there is only one variable here, t (ns)"},
        {"no number anywhere", formula("sqrt(-1-t)"), List::Error,
         "the signal formula of port 'in' gives no number at 201 of 201 points - nothing to write to the file"},
        {"a number everywhere", formula("sin(6.283*t)"), List::None, "the signal formula"},
    });
}

TEST_F(SignalChecks, SamplingAgainstTheRun)
{
    // The base run ends at 115 ns: a start at 200 leaves no samples, a 200 ns burst overruns, and
    // start 10 plus duration 40 ends at 50. A sine burst of 4 periods at 0.1 GHz also ends at 50
    // ns, yet it expects no end warning.
    runSignalCases({
        {"start after the run", [](Project& p) { wave(p).start = 200; }, List::Error,
         "the signal of port 'in' is empty: the file got 0 points. Check the duration and the start"},
        {"tail cut off", [](Project& p) { wave(p).dur = 200; }, List::Warning,
         "the signal of port 'in' ends at 200.0 ns, but the run lasts only until 115.0 ns - the tail will be CUT OFF. "
         "Increase the run time or shorten the burst"},
        {"continuous waveform ending early", [](Project& p) { wave(p).start = 10, wave(p).dur = 40; }, List::Warning,
         "the signal of port 'in' ends at 50.0 ns, but the run lasts until 115.0 ns - after that the port is silent and "
         "the window gives ZERO. For a continuous waveform the burst is usually extended over the whole run"},
        {"sine burst ending early",
         [](Project& p) {
             wave(p).kind = SineBurst;
             wave(p).start = 10, wave(p).f1 = 0.1, wave(p).periods = 4;
         },
         List::None, "the signal of port 'in' ends at"},
    });

    // The empty signal ends the checks of the port.
    Project p = cleanProject();
    useSignalFile(p);
    // Start 200 empties the signal. The one-tone setting would warn on its own, so a zero count
    // shows that the port's checks stopped after the empty-signal error.
    wave(p).start = 200;
    wave(p).toneCount = 1;
    const Diagnostics d = validate(p);
    EXPECT_EQ(countStarting(d.warnings, "the comb of port"), 0) << dump(d);

    // A fine grid would need more rows than a .sig file may hold.
    p = cleanProject();
    useSignalFile(p);
    // A 0.001 step over a 1 x 1 box makes the grid fine enough that the plan must coarsen the
    // sample step; the ASSERT stops the test if it does not.
    p.delta = 0.001;
    p.box.xMax = 1, p.box.yMax = 1;
    p.ports[0].from = 0.1, p.ports[0].to = 0.9, p.ports[1].from = 0.1, p.ports[1].to = 0.9;
    const SigPlan plan = sigPlan(p, p.ports[0]);
    ASSERT_TRUE(plan.coarsened);
    // Building the text from plan.sampleStep and plan.kernelStep ties it to sigPlan's output
    // without hard-coding the numbers.
    const QString coarse = "the sample step of the signal of port 'in' is coarsened to " +
                           QString(formatNumber(plan.sampleStep)) + " ns (kernel step " + formatNumber(plan.kernelStep) +
                           " ns): otherwise there would be too many points, and the interpolation will coarsen the "
                           "signal. Shorten the burst or take a coarser grid step";
    EXPECT_TRUE(validate(p).warnings.contains(coarse)) << dump(validate(p));
}

TEST_F(SignalChecks, WaveguideCutoffs)
{
    const auto band = [](Project& p) {
        wave(p).f1 = 3, wave(p).f2 = 12;
        // H10 cutoff is c / (2a) = 299.79 / 46 ≈ 6.517 GHz; H20 is twice that.
        p.ports[0].from = 10, p.ports[0].to = 33;  // 23 mm: H10 at 6.517 GHz, H20 at 13.034 GHz
    };
    // Band 3-12 GHz starts below H10 and stays under H20, so only the H10 warning applies. Raising
    // f2 to 14 passes 13.034, and a plane-wave port gets no cutoff warning.
    runSignalCases({
        {"band below H10", band, List::Warning,
         "the lower part of the signal band of port 'in' (from 3.000 GHz) is below the H10 cutoff (6.517 GHz for a "
         "23.000 mm aperture): at these frequencies the wave will not enter such a port, and those band points will be "
         "empty"},
        {"band below H20", band, List::None, "the signal band of port"},
        {"band above H20", [&](Project& p) { band(p), wave(p).f2 = 14; }, List::Warning,
         "the signal band of port 'in' (up to 14.000 GHz) is above the H20 cutoff (13.034 GHz for a 23.000 mm "
         "aperture): above it more than one mode lives in the aperture, and the scattering matrix reconstructed from "
         "one mode will be wrong. Narrow the band or the aperture"},
        {"plane-wave port", [&](Project& p) { band(p), p.ports[0].mode = PlaneWave; }, List::None,
         "the lower part of the signal band"},
    });
}

TEST_F(SignalChecks, RussianFormsOfThePortAndThePlural)
{
    setEnglish(false);
    Project p = signalProject();
    // 101 tones leave 101 - 99 = 2 in the signal, which checks the Russian plural form for a small
    // remainder.
    p.ports[0].wave.toneCount = 101;
    p.ports[0].sigFile = "a.b";
    const Diagnostics d = validate(p);
    EXPECT_TRUE(d.warnings.contains(QString::fromUtf8(
        "у порта «in» в сигнале 101 тон, а пакет обрабатывает не больше 99: в строку #FREQ файла .sig уйдут первые 99, "
        "остальные 2 останутся в сигнале, но ни в диаграмму, ни в постобработку не попадут")))
        << dump(d);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "имя файла сигнала «a.b» (порт «in») не должно содержать точку: расширение .sig ядро дописывает само")))
        << dump(d);
}
