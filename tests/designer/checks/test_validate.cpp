/*
 * Exercises validate(), which reads a Project and returns Diagnostics holding a list of error
 * texts and a list of warning texts. Nearly every test starts from cleanProject(), which the first
 * test shows to give no findings, changes a few fields in a lambda, and lets runCases look for one
 * expected text in the named list; judging by the paired cases, List::None marks a text that must
 * appear in neither list. After setEnglish(false) the same checks run on the Russian texts. Where
 * a message offers a corrected number, several tests read it back with a regular expression and
 * validate again to show that the offer clears the finding.
 */
#include "check_fixtures.h"
#include "validate.h"

#include "project.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace quz;
using namespace quzcheck;

namespace {

// Hands a table of cases to runCases with cleanProject() as the starting project and validate as
// the function under test, so each case's lambda only has to make the change it is about.
void runValidateCases(const std::vector<Case>& cases)
{
    runCases(cases, cleanProject(), validate);
}

// Builds n frequencies in GHz from 1.00 upwards in steps of 0.01: n = 99 gives 1...1.98, n = 61
// gives 1...1.6 and n = 21 gives 1...1.2. All of them lie below the band of the clean project's 60
// mm aperture of port 'in' (2.498...4.997 GHz), which the cutoff tests rely on. An n of zero or
// less gives an empty list.
QList<double> frequencies(int n)
{
    QList<double> f;
    // Each value is computed from its own index rather than by adding 0.01 to the one before, so
    // no rounding error builds up along a long list.
    for (int i = 0; i < n; ++i)
        f.append(1.0 + 0.01 * i);
    return f;
}

using Validate = EnglishTest;

}  // namespace

// The baseline every table relies on: with no error and no warning here, any finding a case meets
// comes from that case's change alone.
TEST_F(Validate, CleanProjectHasNoFindings)
{
    const Diagnostics d = validate(cleanProject());
    EXPECT_TRUE(d.errors.isEmpty()) << dump(d);
    EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
}

// A default Project fails the starting checks. EXPECT_EQ on the whole QStringList pins both the
// set of texts and their order, so changing the order of the checks inside validate breaks this
// test.
TEST_F(Validate, EmptyProjectGivesTheStartingErrorsInOrder)
{
    const Diagnostics d = validate(Project());
    EXPECT_EQ(d.errors, QStringList({"the task name is not set", "no frequency is set", "file name is not set: signals",
                                     "file name is not set: S-matrix", "no port is set - nothing to excite"}));
    // Having no port also means no active port, which is only a warning and so lands in the other
    // list.
    EXPECT_EQ(d.warnings, QStringList({"no port is active - there will be no excitation"}));

    // From here on the texts come in Russian; the same five errors must follow the switch in the
    // same order.
    setEnglish(false);
    const Diagnostics ru = validate(Project());
    EXPECT_EQ(ru.errors, QStringList({QString::fromUtf8("не задано имя задания"),
                                      QString::fromUtf8("не задано ни одной частоты"),
                                      QString::fromUtf8("не задано имя файла: сигналы"),
                                      QString::fromUtf8("не задано имя файла: S-матрица"),
                                      QString::fromUtf8("не задано ни одного порта — возбуждать нечем")}));
    EXPECT_EQ(ru.warnings, QStringList({QString::fromUtf8("ни один порт не активен — возбуждения не будет")}));
}

// Task-level and output-file checks, mostly given in pairs across a boundary: 99 frequencies pass
// while 100 fail unless the grid is split; a dotted S-matrix name is refused even with the
// S-matrix off, yet a missing name is excused then; a Cyrillic description passes the CP1251 check
// while Greek letters and arrows do not.
TEST_F(Validate, TaskAndOutputStages)
{
    // The clean project's port 'out' holds block number 2, so a shape numbered 2 collides with it
    // and the message names the port 'out'; a shape numbered 0 is refused before any clash is
    // looked for.
    runValidateCases({
        {"dot in the task name", [](Project& p) { p.name = "my.task"; }, List::Error,
         "the task name must not contain a dot: my.task"},
        {"grid step 0", [](Project& p) { p.delta = 0; }, List::Error, "the grid step must be greater than zero"},
        {"run time 0", [](Project& p) { p.time = 0; }, List::Error, "the run time must be greater than zero"},
        {"empty domain", [](Project& p) { p.box.yMax = p.box.yMin; }, List::Error, "the computational domain is empty"},
        {"99 frequencies in one task", [](Project& p) { p.freqs = frequencies(99); }, List::None, "99 frequencies"},
        {"100 frequencies without a split", [](Project& p) { p.freqs = frequencies(100); }, List::Error,
         "100 frequencies, but the package takes at most 99 per task. Increase the frequency step or enable \"Split "
         "into several tasks\" - the grid will be spread over files, each with its own .s"},
        {"100 frequencies split by 10", [](Project& p) { p.freqs = frequencies(100), p.split = true; }, List::None,
         "100 frequencies, but"},
        {"dot in the signal file name", [](Project& p) { p.outFile = "a.b"; }, List::Error,
         "the file name (signals) must not contain a dot: a.b"},
        {"dot in an unused S-matrix name", [](Project& p) { p.sMatrix = false, p.sFile = "s.x"; }, List::Error,
         "the file name (S-matrix) must not contain a dot: s.x"},
        {"no S-matrix name", [](Project& p) { p.sFile.clear(); }, List::Error, "file name is not set: S-matrix"},
        {"S-matrix off, no name", [](Project& p) { p.sMatrix = false, p.sFile.clear(); }, List::None,
         "file name is not set"},
        {"pattern without a name", [](Project& p) { p.pattern = true; }, List::Error,
         "file name is not set: radiation pattern"},
        {"no ports", [](Project& p) { p.ports.clear(); }, List::Error, "no port is set - nothing to excite"},
        {"block number 0", [](Project& p) { p.shapes.append(rect(0, "", 100, 110, 10, 20)); }, List::Error,
         "the block number must be at least 1 (shape)"},
        {"block number used twice", [](Project& p) { p.shapes.append(rect(2, "wall", 100, 110, 10, 20)); },
         List::Error, "block number 2 is used twice (out)"},
        {"nameless port repeats a number",
         [](Project& p) {
             // The shape takes number 5, and port 'out' is renumbered to 5 with its name cleared,
             // so the clash text falls back to the word 'port' for it.
             p.shapes.append(rect(5, "wall", 100, 110, 10, 20));
             p.ports[1].id = 5, p.ports[1].name.clear();
         },
         List::Error, "block number 5 is used twice (port)"},
        {"description outside CP1251", [](Project& p) { p.description = QString::fromUtf8("ε → 1"); }, List::Error,
         "the description contains characters that are not in CP1251 (Greek letters, arrows): write 'eps', '->'"},
        {"Cyrillic description", [](Project& p) { p.description = QString::fromUtf8("описание"); }, List::None,
         "the description"},
    });
}

// Checks the stated limit of 20 ports: exactly twenty give no warning about the count, and a
// twenty-first gives the warning naming 21.
TEST_F(Validate, PortCountLimit)
{
    Project p = cleanProject();
    // The clean project has two ports numbered 1 and 2, so this loop appends 18 copies of port
    // 'out'; setting the id to size + 1 numbers them 3...20, each with its own block number.
    while (p.ports.size() < 20) {
        Port extra = p.ports[1];
        extra.id = int(p.ports.size()) + 1;
        p.ports.append(extra);
    }
    // At exactly 20 ports no warning starting with '20 ports' may appear.
    EXPECT_EQ(countStarting(validate(p).warnings, "20 ports"), 0);
    // A twenty-first copy, numbered 21, crosses the limit.
    Port extra = p.ports[1];
    extra.id = 21;
    p.ports.append(extra);
    EXPECT_TRUE(validate(p).warnings.contains(
        "21 ports, but the package is designed for at most 20 - the kernel may fail to place the extra ones"));
}

// Port checks on the clean project, whose texts show a 1 mm grid step, a domain 0...240 along the
// port planes' axis and 0...80 along the apertures, and port 'in' at 3 GHz. A plane at 300 lies
// outside 0...240, and a plane at 200 lies past the middle, 120, in the half the port does not
// face.
TEST_F(Validate, PortStage)
{
    // The grid places each aperture end on the nearest node of the 1 mm grid: 5...6.4 becomes
    // 5...6, two nodes, and 5...5.4 a single node, both refused for a plane wave, while 5...6.6
    // becomes 5...7, three nodes, and passes. Near the edges the kernel keeps apertures within
    // 2...79 mm: 0...1.4 rounds to 0...1 and 79.6...80 to 80...80, neither reaching that line, so
    // they get the error and not the shrinking warning; 79.4...80 rounds to 79...80, reaches it,
    // and gets only the warning.
    runValidateCases({
        {"zero aperture", [](Project& p) { p.ports[0].to = p.ports[0].from; }, List::Error,
         "port 'in' has a zero aperture"},
        {"negative port permittivity",
         [](Project& p) { p.ports[0].epsAuto = false, p.ports[0].eps = -1; }, List::Error,
         "port 'in' has the port permittivity -1 - the kernel will reject the file. It must be greater than zero "
         "(vacuum is 1)"},
        {"plane outside the domain", [](Project& p) { p.ports[0].ownPlane = true, p.ports[0].plane = 300; },
         List::Error,
         "port 'in' lies outside the computational domain (300.0 outside 0.0...240.0) - the kernel will refuse to "
         "place it"},
        {"plane in the other half", [](Project& p) { p.ports[0].ownPlane = true, p.ports[0].plane = 200; },
         List::Error,
         "port 'in' lies in the other half of the domain than its direction: the kernel will reverse the incident "
         "wave. Move the port or change the direction"},
        {"aperture at the domain edge", [](Project& p) { p.ports[0].from = 1; }, List::Warning,
         "the aperture of port 'in' is closer than 2*DELTA (2.0 mm) to the domain edge - the kernel will silently "
         "shrink it"},
        {"aperture exactly 2*DELTA from the edge", [](Project& p) { p.ports[0].from = 2, p.ports[0].to = 78; },
         List::None, "the aperture of port"},
        {"plane-wave line of two nodes",
         [](Project& p) { p.ports[0].mode = PlaneWave, p.ports[0].from = 5, p.ports[0].to = 6.4; }, List::Error,
         "plane-wave port 'in' as the grid places it spans 2 grid nodes (5...6 mm), and the kernel needs at least "
         "three: it stops every step (\"Port block 1 has 2 nodes, need at least 3\") and computes nothing (RESULT 2, "
         "zeros in the .s). Widen the aperture to at least two grid steps (2 mm)"},
        {"of one node",
         [](Project& p) { p.ports[0].mode = PlaneWave, p.ports[0].from = 5, p.ports[0].to = 5.4; }, List::Error,
         "plane-wave port 'in' as the grid places it spans 1 grid node (5...5 mm), and the kernel needs at least "
         "three: it stops every step (\"Port block 1 has 1 nodes, need at least 3\") and computes nothing (RESULT 2, "
         "zeros in the .s). Widen the aperture to at least two grid steps (2 mm)"},
        {"of three nodes", [](Project& p) { p.ports[0].mode = PlaneWave, p.ports[0].from = 5, p.ports[0].to = 6.6; },
         List::None, "plane-wave port 'in' as the grid places it"},
        {"a waveguide port of one node has no band", [](Project& p) { p.ports[0].from = 5, p.ports[0].to = 5.4; },
         List::Error,
         "port 'in' at 3 GHz is below the cutoff of its channel: the aperture as the grid places it is a single node "
         "(5 mm; drawn: 0.4 mm), a channel of no width, and the kernel will stop the step (\"below cutoff of "
         "port\"). Widen the aperture to at least two grid steps (2 mm)"},
        {"a waveguide port of two nodes is left to its cutoff",
         [](Project& p) { p.ports[0].from = 5, p.ports[0].to = 6.4; }, List::None, "plane-wave port 'in'"},
        {"aperture within two steps of the edge", [](Project& p) { p.ports[0].from = 0, p.ports[0].to = 1.4; },
         List::Error,
         "the aperture 0...1.4 mm of port 'in' as the grid places it does not reach the port's line: the kernel keeps "
         "it two grid steps (2 mm) inside the domain's edges, 2...79 mm, and stops every step (\"Ymax < Ymin for block "
         "1\") and computes nothing (RESULT 2, zeros in the .s). Move the aperture away from the edge"},
        {"within two steps of the grid's top, the box's own 80 mm rounded up to 81",
         [](Project& p) { p.ports[1].from = 79.6, p.ports[1].to = 80; }, List::Error,
         "the aperture 79.6...80 mm of port 'out' as the grid places it does not reach the port's line: the kernel "
         "keeps it two grid steps (2 mm) inside the domain's edges, 2...79 mm, and stops every step (\"Ymax < Ymin for "
         "block 2\") and computes nothing (RESULT 2, zeros in the .s). Move the aperture away from the edge"},
        {"reaching the line", [](Project& p) { p.ports[1].from = 79.4, p.ports[1].to = 80; }, List::None,
         "the aperture 79.4...80 mm of port 'out' as the grid places it"},
        // Beside the error, the warning that the kernel shrinks the aperture would contradict it.
        {"no shrinking beside the error", [](Project& p) { p.ports[0].from = 0, p.ports[0].to = 1.4; }, List::None,
         "the aperture of port 'in' is closer than 2*DELTA"},
        {"nor at the grid's top", [](Project& p) { p.ports[1].from = 79.6, p.ports[1].to = 80; }, List::None,
         "the aperture of port 'out' is closer than 2*DELTA"},
        {"reaching the line, it is shrunk", [](Project& p) { p.ports[1].from = 79.4, p.ports[1].to = 80; },
         List::Warning,
         "the aperture of port 'out' is closer than 2*DELTA (2.0 mm) to the domain edge - the kernel will silently "
         "shrink it"},
        {"active Gaussian of zero duration",
         [](Project& p) { p.ports[0].signal.kind = 1, p.ports[0].signal.dur = 0; }, List::Error,
         "port 'in' has a zero pulse duration"},
        {"queued passive Gaussian of zero duration",
         [](Project& p) {
             // Port 'out' is not active, but the excitation queue {1, 2} excites it in turn, so
             // its zero pulse duration now counts; without the queue the same change gives no
             // error, as a later case shows.
             p.ports[1].signal.kind = 1, p.ports[1].signal.dur = 0;
             p.excitation = {1, 2};
         },
         List::Error, "port 'out' has a zero pulse duration"},
        {"active cut pulse of zero duration",
         [](Project& p) { p.ports[0].signal.kind = 2, p.ports[0].signal.dur = 0; }, List::Error,
         "port 'in' has a zero pulse duration"},
        {"Gaussian of zero duration on a port never excited",
         [](Project& p) { p.ports[1].signal.kind = 1, p.ports[1].signal.dur = 0; }, List::None,
         "port 'out' has a zero pulse duration"},
        {"run time 0 excites the passive port", [](Project& p) { p.time = 0; }, List::Error,
         "passive port 'out' will be excited: the window starts at 0.0 ns, and the run lasts until 0.0 ns"},
    });
}

// The kernels refuse a waveguide port whose grid wave has no real propagation constant over
// the cells between its end nodes. For 20 cells of 1 mm in vacuum that is below 7.49095 GHz,
// a little under the continuous H10 cutoff of 7.49481 GHz that the port panel shows, and above
// 106.408 GHz, where the grid's wave stops; but from 59.9585 GHz on a 1 mm step is more than a
// fifth of the wavelength, which the kernels refuse first. The texts name the aperture the grid
// places, beside the one drawn.
TEST_F(Validate, WaveguidePortOutsideTheBandItsGridCarries)
{
    // Arguments in order: port name, frequency, aperture as the grid places it, aperture as drawn,
    // and the low and high ends of the single-mode band. The top of that band is twice its bottom:
    // 7.495...14.990 GHz for a 20 mm aperture.
    const QString below = "port '%1' at %2 GHz is below the cutoff of its channel. The aperture as the grid places it: "
                          "%3 mm (drawn: %4 mm); it carries a single mode in the band %5...%6 GHz, and the kernel will "
                          "stop the step (\"below cutoff of port\"). Raise the frequency or widen the aperture";
    // Arguments in order: port name, frequency, grid step, port permittivity, the frequency at
    // which the grid's wave stops, then the placed and the drawn aperture.
    const QString above = "port '%1' at %2 GHz is above the band the grid carries: with a %3 mm step and the port "
                          "permittivity %4 the grid's wave stops at %5 GHz in the aperture as the grid places it: %6 mm "
                          "(drawn: %7 mm), and the kernel will stop the step (\"above the band the grid carries\"). "
                          "Lower the frequency or refine the grid step";
    // Returns a change that sets the aperture of port 'in' and the frequency list, so each case
    // states only its numbers.
    const auto guide = [](double from, double to, QList<double> freqs) {
        return [=](Project& p) { p.ports[0].from = from, p.ports[0].to = to, p.freqs = freqs; };
    };
    // Wraps another change and then gives port 'in' a fixed permittivity in place of the automatic
    // one. A filling of eps 4 divides the band by sqrt(4): 7.495...14.990 becomes 3.747...7.495
    // GHz, so 3.8 GHz passes and 3.7 GHz fails.
    const auto filled = [](double eps, std::function<void(Project&)> then) {
        return [=](Project& p) { then(p), p.ports[0].epsAuto = false, p.ports[0].eps = eps; };
    };
    // Worked cases: a drawn 0...20 is kept two steps inside the domain, 2...20, so the grid's
    // aperture is 18 mm and the band rises to 8.328...16.655 GHz (7.495 × 20/18); a drawn
    // 1.6...21.6 rounds to 2...22, a full 20 mm, so 7.6 GHz passes. At 106.42 GHz the grid-step
    // refusal comes first and no port text is added, leaving a single error to explain the step.
    runValidateCases({
        {"a new task's 20 mm guide at 4 GHz", guide(30, 50, {4}), List::Error,
         below.arg("in", "4", "20.0", "20.0", "7.495", "14.990")},
        {"just under the grid's cutoff", guide(30, 50, {7.49}), List::Error,
         below.arg("in", "7.49", "20.0", "20.0", "7.495", "14.990")},
        {"between the grid's cutoff and the continuous one", guide(30, 50, {7.492}), List::None, "port 'in' at"},
        {"the passive port too",
         [](Project& p) { p.ports[1].from = 30, p.ports[1].to = 50, p.freqs = {4}; }, List::Error,
         below.arg("out", "4", "20.0", "20.0", "7.495", "14.990")},
        {"aperture kept two steps inside the domain", guide(0, 20, {8}), List::Error,
         below.arg("in", "8", "18.0", "20.0", "8.328", "16.655")},
        {"ends rounded to the nearest node: 2...22", guide(1.6, 21.6, {7.6}), List::None, "port 'in' at"},
        {"a plane-wave port has no cutoff", [guide](Project& p) { guide(30, 50, {4})(p), p.ports[0].mode = PlaneWave; },
         List::None, "port 'in' at"},
        {"a filling lowers the cutoff", filled(4, guide(30, 50, {3.8})), List::None, "port 'in' at"},
        {"filled, still below", filled(4, guide(30, 50, {3.7})), List::Error,
         below.arg("in", "3.7", "20.0", "20.0", "3.747", "7.495")},
        {"just under the top of the grid's band", guide(30, 50, {106.4}), List::None, "port 'in' at"},
        {"just over it: the grid step is refused first", guide(30, 50, {106.42}), List::Error,
         "the grid step 1 mm is more than a fifth of the wavelength in vacuum at 106.42 GHz (\"Delta > WaveLenght/5\"). "
         "The kernel refuses such a step as it reads the task and ends the run there (RESULT 1), at its first step: "
         "nothing will be computed and no .s written. Take a grid step of at most 0.563413 mm"},
        {"and not for the port", guide(30, 50, {106.42}), List::None, "port 'in' at"},
        {"a filling lowers the top: 20 mm, eps 10", filled(10, guide(30, 50, {30.56})), List::Error,
         above.arg("in", "30.56", "1", "10", "30.529", "20.0", "20.0")},
        {"filled, just under the top", filled(10, guide(30, 50, {30.52})), List::None, "port 'in' at"},
        {"a plane wave stops a little lower",
         [filled, guide](Project& p) { filled(10, guide(30, 50, {30.5}))(p), p.ports[0].mode = PlaneWave; },
         List::Error, above.arg("in", "30.5", "1", "10", "30.434", "20.0", "20.0")},
        {"a plane wave just under its top",
         [filled, guide](Project& p) { filled(10, guide(30, 50, {30.4}))(p), p.ports[0].mode = PlaneWave; },
         List::None, "port 'in' at"},
    });
}

// A sweep's error names every frequency the kernels refuse, each side of the band once a port;
// a long list gives its count and range.
TEST_F(Validate, CutoffErrorNamesEveryRefusedFrequency)
{
    // Arguments: the refused frequencies, as a short list or as a count and range, and the words
    // naming the steps the kernel will stop.
    const QString below = "port 'in' at %1 is below the cutoff of its channel. The aperture as the grid places it: 60.0 "
                          "mm (drawn: 60.0 mm); it carries a single mode in the band 2.498...4.997 GHz, and the kernel "
                          "will stop %2 (\"below cutoff of port\"). Raise the frequency or widen the aperture";
    // The clean aperture of port 'in' is 60 mm, so its band is 2.498...4.997 GHz: of 3, 2 and 2.2
    // GHz the last two lie below it and go into a single error.
    Project p = cleanProject();
    p.freqs = {3, 2, 2.2};
    Diagnostics d = validate(p);
    // One error for this port below its band, however many frequencies fall there.
    EXPECT_EQ(countStarting(d.errors, "port 'in' at"), 1) << dump(d);
    EXPECT_TRUE(d.errors.contains(below.arg("2, 2.2 GHz", "these steps"))) << dump(d);

    // 99 frequencies below the band, then 3 GHz inside it and 110 GHz above the grid-step limit:
    // 101 steps in all, with 110 GHz the last.
    p.freqs = frequencies(99);  // 1.00 ... 1.98 GHz, all below
    p.freqs.append({3, 110});
    d = validate(p);
    EXPECT_TRUE(d.errors.contains(below.arg("99 frequencies (1...1.98 GHz)", "these steps"))) << dump(d);
    // 110 GHz is refused for the grid step before the port's band.
    EXPECT_EQ(countStarting(d.errors, "port 'in' at"), 1) << dump(d);
    // The refusal at step 101 of 101 lets the first 100 steps run; the step offered is c/(5 × 110
    // GHz), 299.792458/550 = 0.545077 mm.
    EXPECT_TRUE(d.errors.contains("the grid step 1 mm is more than a fifth of the wavelength in vacuum at 110 GHz "
                                  "(\"Delta > WaveLenght/5\"). The kernel refuses such a step as it reads the task and "
                                  "ends the run there (RESULT 1), at its last step, 101 of 101: the steps before it will "
                                  "be computed. Take a grid step of at most 0.545077 mm"))
        << dump(d);

    // In Russian, the same two errors: 21 low frequencies plus 110 GHz make 22 steps, so the
    // refusal comes at step 22 of 22.
    setEnglish(false);
    p.freqs = frequencies(21);
    p.freqs.append(110);
    d = validate(p);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "порт «in» на 21 частоте (1...1.2 ГГц) ниже отсечки своего канала. Апертура, как её ставит сетка: 60.0 мм "
        "(нарисована: 60.0 мм); она пропускает одну моду в диапазоне 2.498...4.997 ГГц, и ядро остановит эти шаги "
        "(«below cutoff of port»). Поднимите частоту или расширьте апертуру")))
        << dump(d);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "шаг сетки 1 мм больше пятой части длины волны в вакууме на 110 ГГц («Delta > WaveLenght/5»). Такой шаг ядро "
        "отвергает, ещё читая задание, и на нём заканчивает счёт (RESULT 1), на последнем шаге, 22 из 22: шаги до него "
        "посчитаются. Возьмите шаг сетки не больше 0.545077 мм")))
        << dump(d);
    // A filling of eps 10 and a drawn aperture 30...50.2 that the grid rounds to 30...50, 20 mm;
    // 30.56 GHz lies above the 30.529 GHz at which the grid's wave stops there.
    p.ports[0].epsAuto = false, p.ports[0].eps = 10, p.ports[0].from = 30, p.ports[0].to = 50.2;
    p.freqs = {30.56};
    d = validate(p);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "порт «in» на 30.56 ГГц выше полосы, которую несёт сетка: при шаге 1 мм и проницаемости входа 10 волна сетки "
        "обрывается на 30.529 ГГц в апертуре, как её ставит сетка: 20.0 мм (нарисована: 20.2 мм), и ядро остановит "
        "шаг («above the band the grid carries»). Понизьте частоту или уменьшите шаг сетки")))
        << dump(d);
}

// The kernels refuse a step whose grid step is more than a fifth of the wavelength in vacuum, as
// they read the task, and end the run there: the error names every such frequency (beyond six
// their count and range), where each task's run ends and what is then not computed, and the
// largest step taken at the highest of them.
TEST_F(Validate, GridStepAboveAFifthOfTheWavelength)
{
    // Arguments: grid step, the refused frequencies, where the run ends and what is then lost, and
    // the largest grid step accepted.
    const QString text = "the grid step %1 mm is more than a fifth of the wavelength in vacuum at %2 (\"Delta > "
                         "WaveLenght/5\"). The kernel refuses such a step as it reads the task and ends the run there "
                         "(RESULT 1), %3. Take a grid step of at most %4 mm";
    // Ending used when the refusal comes at the first step of a run that writes a .s; without an
    // S-matrix the clause about the .s is dropped, as the second case shows.
    const QString first = "at its first step: nothing will be computed and no .s written";
    // Change setting the grid step and the frequency list.
    const auto at = [](double delta, QList<double> freqs) {
        return [=](Project& p) { p.delta = delta, p.freqs = freqs; };
    };
    // Frequencies with both ports excited in turn, so each frequency runs once for each port: two
    // frequencies make four steps, and 61 GHz in {50, 61} is reached at step 2 of 4.
    const auto twoPorts = [](QList<double> freqs) {
        return [=](Project& p) { p.freqs = freqs, p.excitation = {1, 2}; };
    };
    // Frequencies split into tasks of perTask each. {50, 55, 59, 61} by 2 makes two tasks and only
    // the one holding 59 and 61 ends, at its last step; five frequencies by 2 make three tasks, of
    // which the two holding 60 and 61 end, one of them at its first step.
    const auto split = [](QList<double> freqs, int perTask) {
        return [=](Project& p) { p.freqs = freqs, p.split = true, p.freqsPerTask = perTask; };
    };
    // A fifth of the wavelength equals the step at c/(5 × DELTA): for 1 mm that is 299.792458/5 =
    // 59.9584916 GHz, accepted exactly and refused just above. The step offered is c/(5f) for the
    // highest refused f, kept from exceeding the limit: 0.999999 rather than 1 at 59.95849161 GHz,
    // 299.792458/305 = 0.982926 mm at 61 GHz. The run ends at the first refused step: in {59, 61,
    // 60} that is 61, step 2 of 3; eight frequencies with seven refused, more than six, are given
    // as count and range.
    runValidateCases({
        {"a fifth exactly", at(1, {59.9584916}), List::None, "the grid step"},
        {"just over", at(1, {59.95849161}), List::Error, text.arg("1", "59.95849161 GHz", first, "0.999999")},
        {"without an S-matrix",
         [at](Project& p) { at(1, {59.95849161})(p), p.sMatrix = false; }, List::Error,
         text.arg("1", "59.95849161 GHz", "at its first step: nothing will be computed", "0.999999")},
        {"a finer step, the last step refused", at(0.5, {59.95849161, 119.92}), List::Error,
         text.arg("0.5", "119.92 GHz", "at its last step, 2 of 2: the steps before it will be computed", "0.499987")},
        {"a sweep", at(1, {59, 61, 60}), List::Error,
         text.arg("1", "60, 61 GHz",
                  "at step 2 of 3: the steps before it will be computed, the step after it will not", "0.982926")},
        {"a long sweep", at(1, {59.9, 59.96, 60, 61, 62, 63, 64, 67.22}), List::Error,
         text.arg("1", "7 frequencies (59.96...67.22 GHz)",
                  "at step 2 of 8: the steps before it will be computed, the 6 steps after it will not", "0.891973")},
        {"one frequency, two variants",
         [](Project& p) {
             // Two variants with the single frequency 61 GHz: the refusal still comes at the run's
             // first step, so nothing is computed.
             p.freqs = {61};
             p.variants = {Variant{"a", "_a", {}}, Variant{"b", "_b", {5}}};
             p.shapes.append(rect(5, "post", 100, 110, 30, 40));
         },
         List::Error, text.arg("1", "61 GHz", first, "0.982926")},
        {"two ports in turn: the second port's steps are never run", twoPorts({50, 61}), List::Error,
         text.arg("1", "61 GHz",
                  "at step 2 of 4: the steps before it will be computed, the 2 steps after it will not", "0.982926")},
        {"split: one task ends", split({50, 55, 59, 61}, 2), List::Error,
         text.arg("1", "61 GHz", "in task 2 of 2 at its last step, 2 of 2: the steps before it will be computed",
                  "0.982926")},
        {"split: two tasks end, one at its first step", split({50, 59, 58, 60, 61}, 2), List::Error,
         text.arg("1", "60, 61 GHz",
                  "in 2 of the 3 tasks, each at its first such step; at the first step in 1 of them: nothing "
                  "computed there and no .s written",
                  "0.982926")},
        {"a rotation sweep writes only the first frequency",
         [](Project& p) {
             // A rotation sweep is computed at the first frequency only, 3 GHz here, so 61 GHz is
             // never run and no grid-step error may appear.
             p.shapes.append(rect(5, "post", 100, 110, 30, 40));
             p.sweep = true, p.sweepShapes = {5}, p.sweepAngles = {0, 90};
             p.freqs = {3, 61};
         },
         List::None, "the grid step"},
    });
    // In Russian: with a 2 mm step the limit is 29.979 GHz, so all seven of 30...36 GHz are
    // refused and given as count and range, and the step offered is 299.792458/(5 × 36) = 1.66551
    // mm.
    setEnglish(false);
    Project p = cleanProject();
    p.delta = 2;
    p.freqs = {30, 31, 32, 33, 34, 35, 36};
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "шаг сетки 2 мм больше пятой части длины волны в вакууме на 7 частотах (30...36 ГГц) («Delta > WaveLenght/5»). "
        "Такой шаг ядро отвергает, ещё читая задание, и на нём заканчивает счёт (RESULT 1), на первом же шаге: ничего не "
        "будет посчитано и .s не запишется. Возьмите шаг сетки не больше 1.66551 мм")))
        << dump(validate(p));
    // {50, 55, 60, 61, 62} at 1 mm: three refused, the run ends at 60 GHz, step 3 of 5, with two
    // steps after it lost, and 299.792458/310 = 0.967072 mm is offered.
    p.delta = 1, p.freqs = {50, 55, 60, 61, 62};
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "шаг сетки 1 мм больше пятой части длины волны в вакууме на 60, 61, 62 ГГц («Delta > WaveLenght/5»). Такой "
        "шаг ядро отвергает, ещё читая задание, и на нём заканчивает счёт (RESULT 1), на шаге 3 из 5: шаги до него "
        "посчитаются, а 2 шага после него — нет. Возьмите шаг сетки не больше 0.967072 мм")))
        << dump(validate(p));
    // Two frequencies with two ports in turn make four steps; 60 GHz is first reached at step 2,
    // and exactly one error must say so.
    p.freqs = {50, 60}, p.excitation = {1, 2};
    EXPECT_TRUE(validate(p).errors.filter(QString::fromUtf8("на шаге 2 из 4: шаги до него посчитаются, а 2 шага после "
                                                            "него — нет")).size() == 1)
        << dump(validate(p));
}

// The kernels stop every step of a box that the grid places narrower than ten grid steps on an
// axis (each axis gets the whole steps of its drawn extent and one more) and go on to the next:
// the error reads the kernel's inequality the right way round and names the least extent and the
// largest grid step that are taken; following either clears it, on every grid of the table.
TEST_F(Validate, BoxNarrowerThanTenGridSteps)
{
    // Arguments: axis, extent as the grid places it, extent as drawn, ten grid steps, the grid
    // step in metres as the kernel prints it (0.0005 for 0.5 mm), the result clause, the least
    // extent and the largest grid step accepted.
    const QString text = "the computational domain along %1 as the grid places it is %2 mm (drawn: %3 mm): less than "
                         "ten grid steps (%4 mm). On such a domain the kernel stops every step (\"space discret "
                         "dDelta(%5) < 10*(%1_max-%1_min)\", meaning 10*DELTA > %1_MAX - %1_MIN) and computes "
                         "nothing%6. Make the domain at least %7 mm along %1 or take a grid step of at most %8 mm";
    // Result clause when an S-matrix is written; without one only ' (RESULT 2)' is given, as the X
    // case shows.
    const QString zeros = " (RESULT 2, zeros in the .s)";
    // Sets the grid step and the box, and places each port's aperture two steps inside the box's Y
    // edges so that no aperture finding joins the box error.
    const auto box = [](double delta, Box b) {
        return [=](Project& p) {
            p.delta = delta, p.box = b;
            for (Port& port : p.ports)
                port.from = b.yMin + 2 * delta, port.to = b.yMax - 2 * delta;
        };
    };
    // The placed extent is the whole steps of the drawn one plus one more: 4 mm at 0.5 mm is 8
    // whole steps, so 9 steps, 4.5 mm, one short of ten. The offered step 4/9 = 0.444444 mm gives
    // 9 whole steps and so 10; the offered extent 4.5 mm gives 9 whole steps and so 10. Along X,
    // 8.9 mm at 1 mm is 8 whole steps, 9 mm placed, and 8.9/9 = 0.988888 mm is offered.
    runValidateCases({
        {"a 20 x 4 mm channel on a 0.5 mm grid", box(0.5, {0, 20, 0, 4}), List::Error,
         text.arg("Y", "4.5", "4", "5", "0.0005", zeros, "4.5", "0.444444")},
        {"4.5 mm: ten steps as the grid places it", box(0.5, {0, 20, 0, 4.5}), List::None, "the computational domain"},
        {"off the origin", box(0.5, {0, 20, 7.3, 11.3}), List::Error,
         text.arg("Y", "4.5", "4", "5", "0.0005", zeros, "4.5", "0.444444")},
        {"along X, without an S-matrix",
         [box](Project& p) { box(1, {10, 18.9, 0, 40})(p), p.sMatrix = false; }, List::Error,
         text.arg("X", "9", "8.9", "10", "0.001", " (RESULT 2)", "9", "0.988888")},
    });
    // Both axes: each is named, and the grid step offered is taken by both.
    Project both = cleanProject();
    // An 8 × 6 mm box at 1 mm: X places 9 steps and Y 7, both short. One step serves both: 6/9 =
    // 0.666666 mm gives Y 9 whole steps, ten in all, and X more than that.
    both.delta = 1, both.box = {0, 8, 0, 6};
    const Diagnostics d = validate(both);
    EXPECT_EQ(countStarting(d.errors, "the computational domain along X"), 1) << dump(d);
    EXPECT_EQ(countStarting(d.errors, "the computational domain along Y"), 1) << dump(d);
    // The offered step must appear in both errors, the X one and the Y one.
    EXPECT_EQ(d.errors.filter("take a grid step of at most 0.666666 mm").size(), 2) << dump(d);

    // Captures the least Y extent and the largest grid step from the end of the Y error.
    const QRegularExpression offer("at least ([0-9.]+) mm along Y or take a grid step of at most ([0-9.]+) mm");
    int refused = 0;
    // 8 grid steps × 4 origins × 6 multiples × 5 shifts make 960 boxes whose Y height is (k +
    // shift) grid steps; the shifts of ±1e-9 probe the rounding at each whole count.
    for (const double delta : {0.1, 0.25, 0.3, 0.5, 0.7, 1.0, 1.3, 2.0})
        for (const double lo : {0.0, 3.7, -12.3, 101.1})
            for (int k = 6; k <= 11; ++k)
                for (const double shift : {-0.4, -1e-9, 0.0, 1e-9, 0.4}) {
                    Project p = cleanProject();
                    p.delta = delta;
                    // lo is the box's Y bottom, so the offered extent below is added to it.
                    p.box = {0, 240, lo, lo + (k + shift) * delta};
                    const QStringList errors = validate(p).errors.filter("the computational domain along Y");
                    SCOPED_TRACE("DELTA " + std::to_string(delta) + ", Y " + std::to_string(p.box.yMin) + "..." +
                                 std::to_string(p.box.yMax));
                    // Less than nine whole steps drawn is always refused, ten or more never; in between
                    // the box's own rounding decides, as in the kernel.
                    if (k + shift < 9 - 1e-6)
                        EXPECT_EQ(errors.size(), 1);
                    if (k + shift > 10 - 1e-6)
                        EXPECT_EQ(errors.size(), 0);
                    // Only refused boxes have offers to test.
                    if (errors.isEmpty())
                        continue;
                    ++refused;
                    const QRegularExpressionMatch m = offer.match(errors.first());
                    ASSERT_TRUE(m.hasMatch()) << errors.first().toStdString();
                    // Each remedy is checked on its own: widening the box from the same origin,
                    // then refining the step on the drawn box.
                    Project wider = p;
                    wider.box.yMax = lo + m.captured(1).toDouble();
                    EXPECT_TRUE(validate(wider).errors.filter("the computational domain").isEmpty()) << dump(validate(wider));
                    Project finer = p;
                    finer.delta = m.captured(2).toDouble();
                    EXPECT_TRUE(validate(finer).errors.filter("the computational domain").isEmpty());
                }
    // k of 6, 7 and 8 are refused for every shift, 480 boxes across the table, so this bound shows
    // the offers were tested at scale.
    EXPECT_GT(refused, 400);

    // In Russian, the same 20 × 4 mm box at 0.5 mm.
    setEnglish(false);
    Project p = cleanProject();
    box(0.5, {0, 20, 0, 4})(p);
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "счётная область по Y, как её ставит сетка, — 4.5 мм (нарисована: 4 мм): меньше десяти шагов сетки (5 мм). На "
        "такой области ядро останавливает каждый шаг («space discret dDelta(0.0005) < 10*(Y_max-Y_min)», то есть "
        "10*DELTA > Y_MAX - Y_MIN) и ничего не посчитает (RESULT 2, в .s нули). Сделайте область по Y не меньше 4.5 мм "
        "или возьмите шаг сетки не больше 0.444444 мм")))
        << dump(validate(p));
}

// The kernels run the whole number of their time steps that fits the run time, DELTA/(c*sqrt 2)
// each, and stop every step that has none or more than an int holds.
TEST_F(Validate, RunTimeOfNoWholeKernelTimeStep)
{
    // Arguments: run time, the kernel's time step, grid step, result clause and least run time.
    // The time step is DELTA/(c × sqrt 2): for 1 mm, 0.001/(299792458 × 1.414214) s = 0.00235865
    // ns.
    const QString shorter = "the run time %1 ns is shorter than one time step of the kernel (%2 ns at a %3 mm grid "
                            "step): the kernel stops every step (\"very long time interval ( Tmax-Tmin ) in #PARM "
                            "section\", meaning less than one time step) and computes nothing%4. Take a run time of at "
                            "least %5 ns";
    // Sets the grid step and run time and stretches the S-matrix window over the whole run, so no
    // window finding joins the time one.
    const auto run = [](double delta, double time) {
        return [=](Project& p) { p.delta = delta, p.time = time, p.sTMin = 0, p.sTMax = time; };
    };
    // 0.002 ns is under one 1 mm time step and 0.0024 ns is over it; at 0.5 mm the time step
    // halves to about 0.00118 ns, so 0.002 ns holds one. At 0.001 mm, 6000 ns is about 2.54e9 time
    // steps, more than 2147483647. The offer 0.00235866 ns lies just above the time step, so
    // taking it is accepted.
    runValidateCases({
        {"under one step", run(1, 0.002), List::Error,
         shorter.arg("0.002", "0.00235865", "1", " (RESULT 2, zeros in the .s)", "0.00235866")},
        {"one step and a little", run(1, 0.0024), List::None, "time step of the kernel"},
        {"a finer grid takes it", run(0.5, 0.002), List::None, "time step of the kernel"},
        {"more than an int holds", run(0.001, 6000), List::Error,
         "the run time 6000 ns is more than 2147483647 time steps of the kernel (2.35865e-06 ns at a 0.001 mm grid "
         "step): the kernel stops every step (\"very long time interval ( Tmax-Tmin ) in #PARM section\") and computes "
         "nothing (RESULT 2, zeros in the .s). Shorten the run time or coarsen the grid step"},
    });
    // The run time offered is taken, on every grid of the table.
    const QRegularExpression offer("at least ([0-9.e-]+) ns$");
    // A run of 0.002 × DELTA ns stays under one time step, DELTA × 0.00235865 ns, on each grid, so
    // exactly one error is expected; the pattern admits 'e' and '-' in case the offer is printed
    // in exponent form.
    for (const double delta : {0.01, 0.1, 0.3, 0.5, 0.7, 1.0, 1.3, 2.0, 3.3}) {
        Project p = cleanProject();
        run(delta, delta * 0.002)(p);
        const QStringList errors = validate(p).errors.filter("time step of the kernel");
        ASSERT_EQ(errors.size(), 1) << delta;
        const QRegularExpressionMatch m = offer.match(errors.first());
        ASSERT_TRUE(m.hasMatch()) << errors.first().toStdString();
        run(delta, m.captured(1).toDouble())(p);
        EXPECT_TRUE(validate(p).errors.filter("time step of the kernel").isEmpty()) << delta;
    }
    setEnglish(false);
    Project p = cleanProject();
    run(1, 0.002)(p);
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "время счёта 0.002 нс короче одного шага ядра по времени (0.00235865 нс при шаге сетки 1 мм): ядро "
        "останавливает каждый шаг («very long time interval ( Tmax-Tmin ) in #PARM section», то есть шагов по времени "
        "меньше одного) и ничего не посчитает (RESULT 2, в .s нули). Возьмите время счёта не меньше 0.00235866 нс")))
        << dump(validate(p));
}

// The kernels compute a step's S-matrix from the ".t" rows inside its window and stop every step
// with fewer than six; the X kernel writes its rows in passes of four time steps, the H kernel in
// passes of two. A window of the length offered holds six rows wherever it lies in the run.
TEST_F(Validate, SMatrixWindowOfFewerThanSixRows)
{
    // Sets a 0.05 ns run, the S-matrix window and the kernel.
    const auto window = [](double from, double to, Kernel kernel) {
        return [=](Project& p) { p.time = 0.05, p.sTMin = from, p.sTMax = to, p.kernel = kernel; };
    };
    // Arguments: the window's ends, the row count as words, and the count as the kernel prints it.
    // The window offered, 0.014152 ns, is six time steps (6 × 0.00235865 = 0.0141519) rounded up.
    const QString text = "the S-matrix window %1...%2 ns holds %3 of the .t file (the kernel's time step is 0.00235865 "
                         "ns), and the kernel needs at least six: after the run it stops every step (\"nPoint is %4 ( "
                         "<=5 )\"), zeros in the .s (RESULT 2). Take a window of at least 0.014152 ns within the run "
                         "0...0.05 ns";
    // 0.04...0.05 ns holds 5 rows for the X kernel. Extending it to 0.0518904 ns, 22 time steps,
    // past the 0.05 ns end of the run, reaches a sixth row that the X kernel's last pass of four
    // steps writes beyond the end, but the H kernel with its passes of two does not. A signal from
    // a file takes the whole run, so the window's rows are not counted.
    runValidateCases({
        {"five rows", window(0.04, 0.05, X), List::Error, text.arg("0.04", "0.05", "5 rows", "5")},
        {"six rows in the X kernel's last pass, past the run's end", window(0.04, 0.0518904, X), List::None,
         "the S-matrix window 0.04...0.0518904 ns holds"},
        {"which the H kernel does not make", window(0.04, 0.0518904, H), List::Error,
         text.arg("0.04", "0.0518904", "5 rows", "5")},
        {"one row", window(0.049, 0.05, H), List::Error, text.arg("0.049", "0.05", "1 row", "1")},
        {"a signal from a file takes the whole run",
         [window](Project& p) {
             window(0.049, 0.05, H)(p);
             p.ports[0].signal.source = 1;
         },
         List::None, "the S-matrix window 0.049"},
    });
    // On each kernel, grid and start, a 1e-4 ns window is shorter than six time steps of even the
    // 0.1 mm grid (about 0.00142 ns), so one error is expected; widening the window to the offer
    // must clear it.
    for (const Kernel kernel : {X, H})
        for (const double delta : {0.1, 0.5, 1.0, 1.7})
            for (const double from : {0.0, 0.01, 0.0333, 0.07}) {
                Project p = cleanProject();
                p.kernel = kernel, p.delta = delta, p.time = 0.2;
                p.sTMin = from, p.sTMax = from + 1e-4;
                const QStringList errors = validate(p).errors.filter("and the kernel needs at least six");
                ASSERT_EQ(errors.size(), 1) << delta << " " << from;
                const QRegularExpressionMatch m =
                    QRegularExpression("a window of at least ([0-9.]+) ns").match(errors.first());
                ASSERT_TRUE(m.hasMatch());
                p.sTMax = from + m.captured(1).toDouble();
                EXPECT_TRUE(validate(p).errors.filter("and the kernel needs at least six").isEmpty()) << delta << " " << from;
            }
    setEnglish(false);
    Project p = cleanProject();
    window(0.04, 0.05, X)(p);
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "в окне S-матрицы 0.04...0.05 нс 5 строк файла .t (шаг ядра по времени 0.00235865 нс), а ядру нужно не меньше "
        "шести: после счёта оно останавливает каждый шаг («nPoint is 5 ( <=5 )»), в .s нули (RESULT 2). Возьмите окно "
        "не короче 0.014152 нс внутри счёта 0...0.05 нс")))
        << dump(validate(p));
}

// The kernels compute the S-matrix from the excited ports' waves: without one they stop every
// step after the run.
TEST_F(Validate, SMatrixWithoutAnExcitedPort)
{
    // The same text is searched for in each case below; where it is not expected, either the
    // S-matrix is off or the ports are excited in turn.
    const QString text = "the S-matrix cannot be computed without an excited port: after the run the kernel stops "
                         "every step (\"There are no exited inputs\"), zeros in the .s (RESULT 2). Make a port active "
                         "or switch the S-matrix off";
    runValidateCases({
        {"no active port", [](Project& p) { p.ports[0].active = false; }, List::Error, text},
        {"without an S-matrix", [](Project& p) { p.ports[0].active = false, p.sMatrix = false; }, List::None, text},
        {"the ports in turn", [](Project& p) { p.ports[0].active = false, p.excitation = {1, 2}; }, List::None, text},
    });
    setEnglish(false);
    Project p = cleanProject();
    p.ports[0].active = false;
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "S-матрицу без возбуждённого порта не посчитать: после счёта ядро останавливает каждый шаг («There are no "
        "exited inputs»), в .s нули (RESULT 2). Сделайте порт активным или выключите S-матрицу")))
        << dump(validate(p));
}

TEST_F(Validate, SignalFileStage)
{
    // The clash cases show .sig names compared without regard to case, the message using the later
    // port's spelling: 'Wave' and 'wave' clash as wave.sig, 'a' and 'A' as A.sig.
    runValidateCases({
        {"two ports write one .sig file",
         [](Project& p) {
             useSignalFile(p);
             p.ports[1].signal.source = 1;
             p.ports[1].active = true;
             p.ports[0].sigFile = "Wave";
             p.ports[1].sigFile = "wave";
         },
         List::Error,
         "ports 'in' and 'out' write the incident wave to the same file wave.sig - the second will overwrite the "
         "first. Give them different names"},
        {"the file port of the queue only",
         [](Project& p) {
             // Port 'out' is not made active here; being in the excitation queue is enough for its
             // file name to count.
             useSignalFile(p);
             p.ports[0].sigFile = "a";
             p.ports[1].signal.source = 1;
             p.ports[1].sigFile = "A";
             p.excitation = {1, 2};
         },
         List::Error,
         "ports 'in' and 'out' write the incident wave to the same file A.sig - the second will overwrite the first. "
         "Give them different names"},
        {"frequency far from the matching one",
         [](Project& p) {
             // 10 GHz is far from the 3.9 GHz matching frequency the message names, while 4.0 GHz
             // in the next case, about 2.6 % away, is within the 5 % its name gives.
             useSignalFile(p);
             p.freqs = {10};
         },
         List::Warning,
         "frequency 10.0000 GHz is far from the matching frequency of the signal (3.9000 GHz). With a signal from a "
         "file, FREQ is the frequency at which the kernel matches the port: moving away from it spoils the matching, "
         "and hence the matrix"},
        {"frequency within 5 % of the matching one",
         [](Project& p) {
             useSignalFile(p);
             p.freqs = {4.0};
         },
         List::None, "frequency 4.0000 GHz"},
        {"several frequencies with a file signal",
         [](Project& p) {
             useSignalFile(p);
             p.freqs = {3, 3.5, 4};
         },
         List::Warning,
         "a signal from a file covers the whole band in ONE run, but the task has 3 frequencies: a sweep is not needed "
         "with it and will simply repeat the same computation 3 times"},
        {"plasma with a wideband signal",
         [](Project& p) {
             // The X kernel computes the plasma increment once, from FREQ, so a wideband file
             // signal with a plasma shape is warned about.
             useSignalFile(p);
             p.kernel = X;
             p.shapes.append(plasma(5, "P", 100, 120, 30, 50, 1e16));
         },
         List::Warning,
         "the task contains plasma, and the signal is wideband: the X kernel computes the plasma increment once, from "
         "FREQ, i.e. the medium is \"frozen\" at the matching frequency. Over a wide band such a computation is wrong "
         "- compute in sub-bands (task pipeline) or in a narrow band around FREQ"},
    });
}

TEST_F(Validate, SplitStage)
{
    // Forty frequencies at 50 a task fit in a single task, so splitting them is only warned about,
    // while 0 or 100 a task are errors.
    runValidateCases({
        {"no frequency per task", [](Project& p) { p.split = true, p.freqsPerTask = 0; }, List::Error,
         "a task must have at least one frequency"},
        {"too many per task", [](Project& p) { p.split = true, p.freqsPerTask = 100; }, List::Error,
         "100 frequencies per task, but the package takes at most 99. Take at most 99"},
        {"split with a sweep",
         [](Project& p) {
             p.split = true;
             p.shapes.append(rect(5, "obj", 100, 110, 30, 40));
             p.sweep = true, p.sweepShapes = {5}, p.sweepAngles = {10};
         },
         List::Error,
         "the pipeline splits the frequency grid, but with object rotation there is a single frequency: nothing to "
         "split. Turn off one of the two"},
        {"nothing to split", [](Project& p) { p.freqs = frequencies(40), p.split = true, p.freqsPerTask = 50; },
         List::Warning, "there are only 40 frequencies, and 50 go into a task - nothing to split, there will be one file"},
    });
}

// A Variant's braced fields are a name, a file suffix and the shapes it disables, as the
// stale-shape message shows.
TEST_F(Validate, VariantStages)
{
    // Replaces the shapes with 5 and 6 so that variants can disable either or both.
    const auto withVariants = [](Project& p, QList<Variant> v) {
        p.shapes = {rect(5, "a", 100, 110, 30, 40), rect(6, "b", 120, 130, 30, 40)};
        p.variants = v;
    };
    // Suffixes are compared with case: 'v' and 'V' do not clash. V1 disabling {5} and V3 disabling
    // {5, 99} leave the same shapes, since 99 does not exist; disabling {6, 5} leaves none. With
    // no shapes at all, two variants disabling nothing are also the same.
    runValidateCases({
        {"no suffix", [&](Project& p) { withVariants(p, {{"V1", "", {5}}}); }, List::Error,
         "variant 'V1' has no file name suffix - otherwise the results of the variants will be mixed in the same "
         "files"},
        {"dot in a suffix", [&](Project& p) { withVariants(p, {{"V1", "v.1", {5}}}); }, List::Error,
         "suffix 'v.1' must not contain a dot"},
        {"repeated suffix", [&](Project& p) { withVariants(p, {{"V1", "v", {5}}, {"V2", "v", {6}}}); }, List::Error,
         "suffix 'v' is repeated in two variants"},
        {"suffixes differing in case", [&](Project& p) { withVariants(p, {{"V1", "v", {5}}, {"V2", "V", {6}}}); },
         List::None, "suffix 'V' is repeated"},
        {"stale shape in a variant", [&](Project& p) { withVariants(p, {{"V1", "v", {5, 99}}}); }, List::Error,
         "variant 'V1' disables non-existent shape 99"},
        {"variant without shapes", [&](Project& p) { withVariants(p, {{"V1", "v", {6, 5}}}); }, List::Warning,
         "variant 'V1' has no shapes left - an empty box will be computed"},
        {"two variants of the same shapes",
         [&](Project& p) { withVariants(p, {{"V1", "v1", {5}}, {"V2", "v2", {6}}, {"V3", "v3", {5, 99}}}); },
         List::Warning, "variants 'V1' and 'V3' consist of the same shapes - the computation will be doubled for nothing"},
        {"no shapes at all",
         [](Project& p) {
             p.variants = {{"V1", "v1", {}}, {"V2", "v2", {}}};
         },
         List::Warning, "variants 'V1' and 'V2' consist of the same shapes - the computation will be doubled for nothing"},
    });
}

TEST_F(Validate, EpsFileQueueAndWindowStages)
{
    // Builds a dielectric numbered id with an eps profile switched on, a constant formula '2' and
    // the given output file.
    const auto profile = [](int id, const char* name, const char* file) {
        Shape s = dielectric(id, name, 100, 110, 30, 40, 2);
        s.epsProfile.on = true;
        s.epsProfile.formula = "2";
        s.epsProfile.file = file;
        return s;
    };
    // Eps file names clash regardless of case, named by the later one as PROF.eps. The clean run
    // ends at 115 ns, so a window to 120 ns is past it; with a file signal that window is not
    // checked unless sWindowAlways is set or the queue holds a port without a file signal.
    runValidateCases({
        {"two profiles into one file", [&](Project& p) { p.shapes = {profile(5, "A", "prof"), profile(6, "B", "PROF")}; },
         List::Error,
         "'A' and 'B' write the eps profile to the same file PROF.eps - the second will overwrite the first. Give them "
         "different names"},
        {"stale port in the queue", [](Project& p) { p.excitation = {7}; }, List::Error,
         "the excitation list contains non-existent port 7"},
        {"stale port listed twice", [](Project& p) { p.excitation = {7, 7}; }, List::Error,
         "port 0 is listed twice in the excitation list"},
        {"port listed twice", [](Project& p) { p.excitation = {2, 2}; }, List::Error,
         "port 2 is listed twice in the excitation list"},
        {"S-matrix window past the run", [](Project& p) { p.sTMax = 120; }, List::Error,
         "the S-matrix window (up to 120.0 ns) is beyond the end of the run (115.0 ns) - the file will be empty"},
        {"no window with a file signal", [](Project& p) { useSignalFile(p), p.sTMax = 120; }, List::None,
         "the S-matrix window (up to"},
        {"window kept for a file signal", [](Project& p) { useSignalFile(p), p.sTMax = 120, p.sWindowAlways = true; },
         List::Error,
         "the S-matrix window (up to 120.0 ns) is beyond the end of the run (115.0 ns) - the file will be empty"},
        {"queue entry without a file signal", [](Project& p) { useSignalFile(p), p.sTMax = 120, p.excitation = {1, 2}; },
         List::Error,
         "the S-matrix window (up to 120.0 ns) is beyond the end of the run (115.0 ns) - the file will be empty"},
    });
}

TEST_F(Validate, SweepStage)
{
    // Replaces the shapes with one dielectric of eps 3, numbered 5, and rotates it through the
    // given angles.
    const auto sweep = [](Project& p, QList<double> angles) {
        p.shapes = {rect(5, "obj", 100, 110, 30, 40, Dielectric)};
        p.shapes[0].eps = 3;
        p.sweep = true;
        p.sweepShapes = {5};
        p.sweepAngles = angles;
    };
    // Angles 30 and 30 share a tag and are an error; 30 and 390 have different tags but give one
    // scene, only a warning, and 0 and 360 are warned about the same way. The rotated shape must
    // have constant eps, plasma given only as a numeric density, and no velocity.
    runValidateCases({
        {"no shape chosen", [](Project& p) { p.sweep = true, p.sweepAngles = {10}; }, List::Error,
         "object rotation is enabled, but no shape to rotate is selected"},
        {"no angle", [&](Project& p) { sweep(p, {}); }, List::Error, "object rotation is enabled, but no angle is set"},
        {"several frequencies", [&](Project& p) { sweep(p, {10}), p.freqs = {3, 4}; }, List::Error,
         "object rotation is computed at a single frequency: the .s point is labelled with the angle, and points of "
         "different frequencies would get mixed. Leave one frequency"},
        {"with variants", [&](Project& p) { sweep(p, {10}), p.variants = {{"V", "v", {}}}; }, List::Error,
         "object rotation and geometry variants cannot be combined in one task: the results of the variants would go "
         "into one .s under the same labels. Disable the variants - the sweep makes the reference step without the "
         "object itself"},
        {"with a queue", [&](Project& p) { sweep(p, {10}), p.excitation = {1, 2}; }, List::Error,
         "object rotation and exciting several ports in turn cannot be combined in one task: the .s point is labelled "
         "with the angle, and the matrix columns would get mixed. On the \"What to compute\" page leave one port in "
         "the queue"},
        {"angle twice", [&](Project& p) { sweep(p, {30, 30}); }, List::Error,
         "rotation angle 30 deg. is set twice - both steps write to the same files"},
        {"30 and 390 degrees", [&](Project& p) { sweep(p, {30, 390}); }, List::Warning,
         "rotation angles coincide modulo 360 (30 deg.) - the same scene will be computed twice"},
        {"30 and 390 have different tags", [&](Project& p) { sweep(p, {30, 390}); }, List::None, "rotation angle 390"},
        {"0 and 360 degrees", [&](Project& p) { sweep(p, {0, 360}); }, List::Warning,
         "rotation angles coincide modulo 360 (360 deg.) - the same scene will be computed twice"},
        {"stale shape in the rotation list", [&](Project& p) { sweep(p, {10}), p.sweepShapes = {5, 42}; }, List::Error,
         "non-existent shape 42 is rotated"},
        {"rotated eps profile",
         [&](Project& p) {
             sweep(p, {10});
             p.shapes[0].epsProfile.on = true, p.shapes[0].epsProfile.formula = "2";
         },
         List::Error,
         "'obj' with an eps profile cannot be rotated: the formula coordinates would have to be rotated inside the "
         "formula itself. Give the object a constant eps"},
        {"rotated plasma formula",
         [&](Project& p) {
             sweep(p, {10});
             p.shapes[0].plasma.nOn = true, p.shapes[0].nText = "1e16*x";
         },
         List::Error, "'obj': plasma given by a formula cannot be rotated - set the density as a number"},
        {"rotated magnetisation",
         [&](Project& p) {
             sweep(p, {10});
             p.shapes[0].plasma.nOn = true, p.shapes[0].plasma.n = 1e16, p.shapes[0].plasma.bOn = true;
         },
         List::Error,
         "'obj': for a rotated shape plasma is set only by the density N as a number - magnetization B, losses Y and "
         "sigma and quantities from files cannot be rotated. Remove them from this shape"},
        {"rotated moving shape", [&](Project& p) { sweep(p, {10}), p.shapes[0].vx = 1; }, List::Error,
         "'obj' is moving - a moving block cannot be rotated"},
        {"rotation out of the domain",
         [&](Project& p) {
             // Widened to 60...180 the shape is 120 mm long, more than the 80 mm the domain spans
             // across, so turned by 90 degrees it sticks out; the message names 90 and not 180.
             sweep(p, {0, 90, 180});
             p.shapes[0].x1 = 60, p.shapes[0].x2 = 180;
         },
         List::Warning,
         "'obj' at a rotation by 90 deg. goes beyond the computational domain - the kernel will cut off the protruding "
         "part"},
        {"rotated sector leaves 0...2pi",
         [&](Project& p) {
             // The sector spans 0...pi; turned by 300 degrees (5.235987756 rad) it covers
             // 5.236...8.378 rad, past 2pi, while turned by 30 degrees it stays within. A full
             // ring, 0...2pi, draws no such error, as the next case shows.
             sweep(p, {30, 300});
             p.shapes[0] = circle(5, "arc", 120, 40, 5, 10, 0, M_PI);
         },
         List::Error,
         "sector 'arc' at a rotation by 300 deg. gets the angles 5.235987756...8.37758041 rad outside 0...2*pi - the "
         "kernel will reject the block. Set the sector angles so that they stay within these limits at every rotation "
         "angle"},
        {"rotated full ring", [&](Project& p) { sweep(p, {300}), p.shapes[0] = circle(5, "ring", 120, 40, 5, 10, 0, 2 * M_PI); },
         List::None, "sector 'ring'"},
    });
}

TEST_F(Validate, ExcitationRunLengthAndFieldStages)
{
    // Run length is estimated at 14 s a step on the clean 240 × 80 grid at 1 mm: 60 steps pass, 61
    // × 14 s = 854 s, about 14 min, is warned about. Field export at every step is warned about
    // only when there is more than one step.
    runValidateCases({
        {"incomplete matrix",
         [](Project& p) {
             // A third port copied from 'out' and numbered 3; with only port 2 queued, ports 1 and
             // 3 stay unexcited.
             Port third = p.ports[1];
             third.id = 3, third.name = "third";
             p.ports.append(third);
             p.excitation = {2};
         },
         List::Warning, "the matrix will be incomplete: ports 1, 3 are not excited - their S columns will stay empty"},
        {"no active port", [](Project& p) { p.ports[0].active = false; }, List::Warning,
         "no port is active - there will be no excitation"},
        {"two active ports", [](Project& p) { p.ports[1].active = true; }, List::Warning,
         "2 active ports: .s will not be a scattering matrix - each port will receive the sum of responses. Look at the "
         "fields and the radiation pattern; for a full matrix enable exciting the ports in turn"},
        {"60 steps", [](Project& p) { p.freqs = frequencies(60); }, List::None, "60 computation steps"},
        {"61 steps", [](Project& p) { p.freqs = frequencies(61); }, List::Warning,
         "61 computation steps - for a 240x80 grid with a 1 mm step this is about 14 min of run time (14 s a step at a "
         "240x80 grid and a 1 mm step)"},
        {"fields at every step", [](Project& p) { p.fields = 2, p.freqs = {3, 4}; }, List::Warning,
         "field export at each of 2 steps - the run will be very long: the kernel rewrites the whole grid at every "
         "time step"},
        {"fields at every step of one", [](Project& p) { p.fields = 2; }, List::None, "field export"},
    });
}

TEST_F(Validate, RadiationPatternStage)
{
    // Gives port 'in' a file signal whose 10 tones run from 3.0 to 3.9 GHz, 0.1 GHz apart, so the
    // pattern window must be a multiple of 1/df = 10 ns.
    const auto comb = [](Project& p, double tMin, double tMax) {
        useSignalFile(p);
        Waveshape& w = p.ports[0].wave;
        w.f1 = 3.0, w.f2 = 3.9, w.toneCount = 10, w.dur = 115;
        p.pattern = true;
        p.patternFile = "pat";
        p.patternTMin = tMin, p.patternTMax = tMax;
    };
    // 100...110 is 10 ns, one period; 95...110 is 15 ns and the offer names the neighbouring
    // multiples 10 and 20; 105...110 is 5 ns, less than one period, so only 10 is offered.
    runValidateCases({
        {"window of one period", [&](Project& p) { comb(p, 100, 110); }, List::None, "the radiation pattern window"},
        {"window of 1.5 periods", [&](Project& p) { comb(p, 95, 110); }, List::Warning,
         "the radiation pattern window 15 ns is not a multiple of 1/df = 10 ns (df = 0.1 GHz between the tones of "
         "'in'): the tones will leak into each other and the pattern will shift by percents. Take a window of 10 or 20 "
         "ns"},
        {"window of half a period", [&](Project& p) { comb(p, 105, 110); }, List::Warning,
         "the radiation pattern window 5 ns is shorter than 1/df = 10 ns (df = 0.1 GHz between the tones of 'in'): the "
         "tones will leak into each other and the pattern will shift by percents. Take a window of 10 ns"},
    });

    // A 20000 × 20000 mm box at the clean 1 mm step, with both apertures widened to 19000 mm,
    // draws one cost warning for a pattern at the 10 tones; the clean project draws none.
    Project big = cleanProject();
    comb(big, 100, 110);
    big.box.xMax = 20000, big.box.yMax = 20000;
    big.ports[0].to = 19000, big.ports[1].to = 19000;
    const Diagnostics d = validate(big);
    EXPECT_EQ(countStarting(d.warnings, "radiation pattern at 10 frequencies: the kernel will need about "), 1)
        << dump(d);
    EXPECT_EQ(countStarting(validate(cleanProject()).warnings, "radiation pattern at"), 0);
}

TEST_F(Validate, UnsafeAndUnencodableNames)
{
    // The forbidden character is named in the message, a control character by its code (tab as
    // U+0009). The same check covers the task name, output file names, variant suffixes and signal
    // file names; a Cyrillic task name passes, while one outside CP1251 gets its own error.
    runValidateCases({
        {"blank in the task name", [](Project& p) { p.name = "my task"; }, List::Error,
         "the task name 'my task' contains the character ' ', which is not allowed in file names: it would break the "
         "task file or the run scripts. Use letters, digits, '_' and '-'"},
        {"command in the task name", [](Project& p) { p.name = "a&del"; }, List::Error,
         "the task name 'a&del' contains the character '&', which is not allowed in file names: it would break the "
         "task file or the run scripts. Use letters, digits, '_' and '-'"},
        {"path in the task name", [](Project& p) { p.name = "../x"; }, List::Error,
         "the task name '../x' contains the character '/', which is not allowed in file names: it would break the task "
         "file or the run scripts. Use letters, digits, '_' and '-'"},
        {"tab in the task name", [](Project& p) { p.name = "a\tb"; }, List::Error,
         "the task name 'a\tb' contains the character 'U+0009', which is not allowed in file names: it would break the "
         "task file or the run scripts. Use letters, digits, '_' and '-'"},
        {"task name outside CP1251", [](Project& p) { p.name = QString::fromUtf8("λ4"); }, List::Error,
         "the task name '" + QString::fromUtf8("λ4") +
             "' has characters that are not in CP1251: the file names and the task text would get '?' in their place. "
             "Write it in Latin or Cyrillic letters"},
        {"Cyrillic task name", [](Project& p) { p.name = QString::fromUtf8("фильтр_1"); }, List::None, "the task name"},
        {"shell variable in an output name", [](Project& p) { p.sFile = "s$HOME"; }, List::Error,
         "the file name (S-matrix) 's$HOME' contains the character '$', which is not allowed in file names: it would "
         "break the task file or the run scripts. Use letters, digits, '_' and '-'"},
        {"percent in a variant suffix",
         [](Project& p) {
             p.shapes = {rect(5, "a", 100, 110, 30, 40)};
             p.variants = {{"V1", "%PATH%", {}}, {"V2", "b", {5}}};
         },
         List::Error,
         "the suffix of variant 'V1' '%PATH%' contains the character '%', which is not allowed in file names: it would "
         "break the task file or the run scripts. Use letters, digits, '_' and '-'"},
        {"path in a signal file name", [](Project& p) { useSignalFile(p), p.ports[0].sigFile = "x/y"; }, List::Error,
         "the signal file name (port 'in') 'x/y' contains the character '/', which is not allowed in file names: it "
         "would break the task file or the run scripts. Use letters, digits, '_' and '-'"},
    });
}

// Russian texts after the switch. d is computed before port 'out' is narrowed, so the run-length
// warning is checked on that first result and the cutoff error on a second validation.
TEST_F(Validate, RussianTextsFollowTheLanguageSwitch)
{
    setEnglish(false);
    Project p = cleanProject();
    p.name = "a.b";
    p.ports[0].to = p.ports[0].from;
    p.freqs = frequencies(61);
    const Diagnostics d = validate(p);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8("имя задания не должно содержать точку: a.b"))) << dump(d);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8("у порта «in» нулевая апертура"))) << dump(d);
    // Narrowing port 'out' gives it a 20 mm aperture with a band of 7.495...14.990 GHz, above all
    // 61 frequencies, 1...1.6 GHz.
    p.ports[1].to = 30;
    EXPECT_TRUE(validate(p).errors.contains(QString::fromUtf8(
        "порт «out» на 61 частоте (1...1.6 ГГц) ниже отсечки своего канала. Апертура, как её ставит сетка: 20.0 мм "
        "(нарисована: 20.0 мм); она пропускает одну моду в диапазоне 7.495...14.990 ГГц, и ядро остановит эти шаги "
        "(«below cutoff of port»). Поднимите частоту или расширьте апертуру")))
        << dump(validate(p));
    EXPECT_TRUE(d.warnings.contains(
        QString::fromUtf8("шагов расчёта 61 — для сетки 240x80 с шагом 1 мм это примерно 14 мин счёта (14 с на шаг при "
                          "сетке 240x80 и шаге 1 мм)")))
        << dump(d);
}

TEST_F(Validate, KernelRefusalsInRussian)
{
    setEnglish(false);
    Project p = cleanProject();
    // A space in the task name is a forbidden character.
    p.name = QString::fromUtf8("мой фильтр");
    Shape wall = rect(5, "W", 100, 110, 30, 40);
    // A nonzero vy on this rect, which the message calls a wall, is refused: the kernels move only
    // dielectric.
    wall.vy = 2;
    p.shapes.append(wall);
    // A circle with inner radius -1 and sector angles 0...7 rad, past 2pi (about 6.283), draws two
    // separate errors.
    p.shapes.append(circle(6, "C", 120, 40, -1, 10, 0, 7));
    const Diagnostics d = validate(p);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "имя задания «мой фильтр» содержит символ « », недопустимый в именах файлов: он сломает файл задания или "
        "сценарий запуска. Пишите буквами, цифрами, «_» и «-»")))
        << dump(d);
    EXPECT_TRUE(d.errors.contains(QString::fromUtf8(
        "«W» — движущаяся стенка: ядра двигают только диэлектрик, а движущийся металл, магнитную стенку или "
        "поглотитель отвергают. Обнулите скорость блока")))
        << dump(d);
    EXPECT_TRUE(d.errors.contains(
        QString::fromUtf8("у окружности «C» внутренний радиус -1.0 мм отрицательный — ядро отвергнет блок")))
        << dump(d);
    EXPECT_TRUE(d.errors.contains(
        QString::fromUtf8("у сектора «C» углы 0...7 рад выходят за пределы 0...2*pi — ядро отвергнет блок")))
        << dump(d);
}

// Feeds NaN, both infinities, zero, a negative value and a huge one into frequencies, windows,
// shape geometry, plasma, polygon vertices, eps, an aperture and a port's wave. validate must
// return with at least one error for every value.
TEST_F(Validate, NeverFailsOnDegenerateNumbers)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // The first pass leaves the grid step, run time and domain at their clean values; the second
    // gives them the bad value too.
    for (int gridToo = 0; gridToo < 2; ++gridToo)
    for (double bad : {nan, inf, -inf, 0.0, -1.0, 1e300}) {
        Project p = cleanProject();
        p.kernel = X;
        p.pattern = true, p.patternFile = "pat";
        p.freqs = {bad, 3.0};
        p.patternTMax = bad;
        p.sTMin = bad;
        if (gridToo) {
            p.delta = bad;
            p.time = bad;
            p.box.xMax = bad;
        }
        // One shape of each kind with the bad value in its geometry: an absorber, a plasma, a
        // magnetic-wall circle, a polygon and a dielectric whose profile formula 1/x has a pole at
        // zero.
        Shape wall = rect(5, "W", 0, bad, 0, 10, Absorber);
        Shape pl = plasma(6, "P", bad, 20, 0, bad, bad, bad);
        Shape c = circle(7, "C", bad, 40, 0, bad, 0, bad, MagneticWall);
        Shape g = polygon(8, "G", {{0, 0}, {bad, 1}, {1, bad}, {2, 2}}, Dielectric);
        Shape e = dielectric(9, "E", 0, bad, 0, 10, bad);
        e.epsProfile.on = true, e.epsProfile.formula = "1/x";
        p.shapes = {wall, pl, c, g, e};
        p.ports[0].from = bad, p.ports[0].to = bad;
        // Port 'out' is made active with a file signal, so the bad wave duration and upper
        // frequency sit on an excited port.
        p.ports[1].signal.source = 1, p.ports[1].active = true;
        p.ports[1].wave.dur = bad, p.ports[1].wave.f2 = bad;
        const Diagnostics d = validate(p);
        EXPECT_FALSE(d.errors.isEmpty());
    }
}
