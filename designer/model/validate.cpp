// Validation of a whole task: the stages run in a fixed order and only append.
#include "validate.h"

#include "checks_common.h"
#include "cp1251.h"
#include "emit.h"
#include "geometry.h"
#include "numberformat.h"
#include "ramestimate.h"
#include "sigfile.h"
#include "waveform.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#undef slots  // the estimate's member name, not Qt's keyword

namespace quz {

namespace {

using checks::shapeLabel;

// The largest number of frequencies one task file takes. It is checked against an unsplit task in
// checkTask and against the chunk size in checkSplit.
constexpr int kMaxFreqsPerTask = 99;
constexpr double kDegree = 0.0174532925199433;  // as the sweep writes it

// Four significant digits, used for the numbers in the pattern-window warnings.
QString g4(double v)
{
    return QString::number(v, 'g', 4);
}

// A rotation sweep counts only when it is on and both the shape list and the angle list are
// non-empty. The step layout and the grid-step check branch on this, not on the flag alone.
bool sweepActive(const Project& p)
{
    return p.sweep && !p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty();
}

// A port that the task excites: active, or standing in the excitation queue.
bool excited(const Project& p, const Port& port)
{
    return port.active || p.excitation.contains(port.id);
}

// The refused frequencies, ascending, with their unit: each one while they are few,
// else their count and range.
QString refusedFreqs(QList<double> freqs)
{
    // Sorted and deduplicated first, so the same frequency in several chunks or combinations is
    // named once. The distinct count decides between the list and the range. Example: seven
    // distinct values 1 to 7 give "7 frequencies (1...7 GHz)".
    std::sort(freqs.begin(), freqs.end());
    freqs.erase(std::unique(freqs.begin(), freqs.end()), freqs.end());
    if (freqs.size() > 6)
        return tr("%1 (%2...%3 ГГц)", "%1 (%2...%3 GHz)")
            .arg(plural(int(freqs.size()), tr("частоте", "frequency"), tr("частотах", "frequencies"),
                        tr("частотах", "frequencies")),
                 formatCompact(freqs.first()), formatCompact(freqs.last()));
    QStringList shown;
    for (double f : freqs)
        shown.append(formatCompact(f));
    // Six or fewer distinct values are listed one by one, comma-separated.
    return tr("%1 ГГц", "%1 GHz").arg(shown.join(QStringLiteral(", ")));
}

QString refusedSteps(int count)
{
    // The phrase follows the number of refused frequencies: one value is singular, any more are
    // plural.
    return count == 1 ? tr("шаг", "the step") : tr("эти шаги", "these steps");
}

// The kernels refuse a step whose grid step exceeds a fifth of the wavelength in vacuum, judged on
// DELTA and FREQ as the step writes them, in metres and hertz.
constexpr double kLightSpeed = 299792458.0;  // m/s

double writtenHz(double ghz)
{
    // Goes through formatFreq and back, so the judgement uses the frequency as the task file
    // carries it rather than the full double, then converts GHz to Hz.
    return formatFreq(ghz).toDouble() * 1e9;
}

bool deltaRefused(const Project& p, double ghz)
{
    const double hz = writtenHz(ghz);
    // The grid step goes from mm to m and is compared with a fifth of the wavelength. The negated
    // <= makes a comparison involving NaN count as refused. Example: 10 mm at 10 GHz is 0.01 m
    // against 0.03 / 5 = 0.006 m, so it is refused.
    return p.delta > 0 && hz > 0 && !(checks::asWritten(p.delta) * 0.001 <= kLightSpeed / (5 * hz));
}

// The largest grid step (mm) the kernels take at `ghz`, to six digits, rounded down so that the
// step named passes.
double largestDelta(double ghz)
{
    // The bound is in metres and mm is the same bound in millimetres.
    const double bound = kLightSpeed / (5 * writtenHz(ghz));
    const double mm = bound / 0.001;
    // Rounding to six digits can land just above the bound; one unit of the sixth digit is then
    // taken off so the named step passes. Example: at 10 GHz the bound is 5.99585 mm, which
    // already passes.
    double shown = QString::number(mm, 'g', 6).toDouble();
    if (!(checks::asWritten(shown) * 0.001 <= bound))
        shown = QString::number(shown - std::pow(10, std::floor(std::log10(mm)) - 5), 'g', 6).toDouble();
    return shown;
}

// The frequency of every step of each task file, in the order the kernel runs them: a rotation
// sweep writes all its steps at the first frequency, otherwise every variant and excited port
// runs the task's frequencies in turn.
QList<QList<double>> taskSteps(const Project& p)
{
    // A sweep makes one task of stepCount steps, all at the first frequency. value(0) yields 0
    // when the list is empty.
    if (sweepActive(p))
        return {QList<double>(p.stepCount(), p.freqs.value(0))};
    // Each variant and each queued port repeats the task's frequency list. An empty list of either
    // counts as one.
    const int combos = std::max(1, int(p.variants.size())) * std::max(1, int(p.excitation.size()));
    const int parts = p.chunkCount();
    QList<QList<double>> tasks;
    for (int i = 0; i < parts; ++i) {
        // Chunks take consecutive slices of freqsPerTask frequencies, and the last slice may be
        // shorter. Example: 10 frequencies in chunks of 4 give 4, 4 and 2.
        const QList<double> freqs = parts == 1 ? p.freqs : p.freqs.mid(i * p.freqsPerTask, p.freqsPerTask);
        QList<double> steps;
        for (int c = 0; c < combos; ++c)
            steps += freqs;
        tasks.append(steps);
    }
    return tasks;
}

// Where the kernel ends a task's run on the first step it refuses while reading the task: step
// `step` of `steps`, the steps after it not computed.
QString runEndAt(const Project& p, int step, int steps)
{
    // step is 1-based, so 1 means the refused step is the very first of the task.
    if (step == 1)
        return p.sMatrix ? tr("на первом же шаге: ничего не будет посчитано и .s не запишется",
                              "at its first step: nothing will be computed and no .s written")
                         : tr("на первом же шаге: ничего не будет посчитано", "at its first step: nothing will be computed");
    if (step == steps)
        return tr("на последнем шаге, %1 из %2: шаги до него посчитаются",
                  "at its last step, %1 of %2: the steps before it will be computed")
            .arg(step)
            .arg(steps);
    // The number of steps left uncomputed after the refused one.
    const int after = steps - step;
    return tr("на шаге %1 из %2: шаги до него посчитаются, а %3", "at step %1 of %2: the steps before it will be "
              "computed, %3")
        .arg(step)
        .arg(steps)
        .arg(after == 1 ? tr("шаг после него — нет", "the step after it will not")
                        : tr("%1 после него — нет", "the %1 after it will not")
                              .arg(plural(after, tr("шаг", "step"), tr("шага", "steps"), tr("шагов", "steps"))));
}

// The same over the task files of the project, each run on its own.
QString runEnd(const Project& p, const std::function<bool(double)>& refused)
{
    const QList<QList<double>> tasks = taskSteps(p);
    // ended counts tasks that hold a refused step. task, step and steps keep the position in the
    // first such task only.
    int ended = 0, atFirst = 0, task = 0, step = 0, steps = 0;
    for (int i = 0; i < tasks.size(); ++i) {
        const QList<double>& t = tasks[i];
        // Only the earliest refused step of a task matters, since the kernel ends that task's run
        // there.
        const auto it = std::find_if(t.begin(), t.end(), refused);
        if (it == t.end())
            continue;
        if (++ended == 1)
            task = i + 1, step = int(it - t.begin()) + 1, steps = int(t.size());
        // Counts the tasks refused at their very first step, for the note that nothing is computed
        // there.
        atFirst += it == t.begin();
    }
    // A single task file is described by its step position alone, with no task number.
    if (tasks.size() == 1)
        return runEndAt(p, step, steps);
    // Exactly one of several tasks is hit: its number is named along with the step position.
    if (ended == 1)
        return tr("в задании %1 из %2 %3", "in task %1 of %2 %3").arg(task).arg(tasks.size()).arg(runEndAt(p, step, steps));
    // Several tasks are hit: only the counts are given, not each position.
    QString text = tr("в %1 из %2 заданий, в каждом на первом таком шаге",
                      "in %1 of the %2 tasks, each at its first such step")
                       .arg(ended)
                       .arg(tasks.size());
    if (atFirst > 0)
        text += p.sMatrix ? tr("; в %1 из них — на первом же шаге: там ничего не посчитается и .s не запишется",
                               "; at the first step in %1 of them: nothing computed there and no .s written")
                                .arg(atFirst)
                          : tr("; в %1 из них — на первом же шаге: там ничего не посчитается",
                               "; at the first step in %1 of them: nothing computed there")
                                .arg(atFirst);
    return text;
}

// Every step at a refused frequency is refused, and the first of them ends the run.
void checkGridStep(const Project& p, Diagnostics* d)
{
    const bool sweep = sweepActive(p);
    // A sweep writes only the first frequency, so only that one is judged.
    const QList<double> written = sweep ? p.freqs.mid(0, 1) : p.freqs;
    QList<double> refused;
    for (double f : written)
        if (deltaRefused(p, f))
            refused.append(f);
    if (refused.isEmpty())
        return;
    // The suggested step is computed at the highest refused frequency. The bound shrinks as
    // frequency rises, so that step also passes at every lower refused frequency.
    d->errors.append(tr("шаг сетки %1 мм больше пятой части длины волны в вакууме на %2 («Delta > WaveLenght/5»). "
                        "Такой шаг ядро отвергает, ещё читая задание, и на нём заканчивает счёт (RESULT 1), %3. "
                        "Возьмите шаг сетки не больше %4 мм",
                        "the grid step %1 mm is more than a fifth of the wavelength in vacuum at %2 (\"Delta > "
                        "WaveLenght/5\"). The kernel refuses such a step as it reads the task and ends the run there "
                        "(RESULT 1), %3. Take a grid step of at most %4 mm")
                         .arg(formatCompact(p.delta), refusedFreqs(refused),
                              runEnd(p, [&](double f) { return deltaRefused(p, f); }),
                              formatCompact(largestDelta(*std::max_element(refused.begin(), refused.end())))));
}

// The kernels build a step's grid only when the box, as the grid places it, spans more than ten
// grid steps each way: each axis gets the whole steps of its drawn extent and one more. Judged in
// metres on the values as written, as the kernel compares them.
struct AxisSpan {
    // Extent of the axis as the grid places it, from its minimum to the placed maximum, in metres.
    double placed;  // m
    bool refused;
};

AxisSpan axisSpan(double lo, double hi, double delta)
{
    // Box edges and the step are taken as written and converted from mm to m, matching the
    // kernel's comparison.
    const double min = checks::asWritten(lo) * 0.001, max = checks::asWritten(hi) * 0.001;
    const double step = checks::asWritten(delta) * 0.001;
    // An empty box or a step of zero or less is not flagged here, because checkTask reports those.
    if (!(min < max) || !(step > 0))
        return {max - min, false};  // refused while the task is read, an error of its own
    // Whole grid steps in the drawn extent. The 1e-7 tolerance keeps an extent that is a decimal
    // multiple of the step from losing a step to binary rounding.
    const double whole = std::trunc((max - min) / step + 1e-7);
    // Adding and then subtracting min reproduces the rounding of the placed maximum. Example: 0 to
    // 8 mm at a 1 mm step gives 8 whole steps and a placed span of 9 mm. Ten steps are 10 mm, so
    // the axis is refused.
    const double placed = min + (whole + 1) * step - min;
    return {placed, 10 * step > placed};
}

bool domainRefused(const Project& p)
{
    // The box is refused when either axis is refused.
    return axisSpan(p.box.xMin, p.box.xMax, p.delta).refused || axisSpan(p.box.yMin, p.box.yMax, p.delta).refused;
}

// One unit of the sixth digit of `v`.
double sixthDigit(double v)
{
    // Example: v = 5.99585 gives 10^(0 - 5) = 0.00001.
    return std::pow(10, std::floor(std::log10(std::fabs(v))) - 5);
}

// The kernel stops every step of such a box before it places a block: the run goes on to the end
// and computes nothing, each step's S-matrix column being zeros.
void checkDomainSpan(const Project& p, Diagnostics* d)
{
    const Box& b = p.box;
    const AxisSpan x = axisSpan(b.xMin, b.xMax, p.delta), y = axisSpan(b.yMin, b.yMax, p.delta);
    if (!x.refused && !y.refused)
        return;
    // The largest grid step both axes take, to six digits: nine whole steps of the narrower axis,
    // or ten where the box's own rounding shortens the ninth.
    const double narrowest = std::min(b.xMax - b.xMin, b.yMax - b.yMin);
    // A candidate step passes only if it is positive and both axes accept it.
    const auto takes = [&](double step) {
        return step > 0 && !axisSpan(b.xMin, b.xMax, step).refused && !axisSpan(b.yMin, b.yMax, step).refused;
    };
    double largest = 0;
    // largest starts at 0, which fails, so the loop tries narrowest/9, then /10, then /11, each
    // with up to three decrements of its sixth digit. It stops at the first candidate both axes
    // take. Example: 8 mm / 9 rounds to 0.888889, a hair over a ninth, which leaves eight whole
    // steps. One decrement to 0.888888 leaves nine.
    for (int whole = 9; whole <= 11 && !takes(largest); ++whole) {
        largest = QString::number(narrowest / whole, 'g', 6).toDouble();
        for (int i = 0; i < 3 && largest > 0 && !takes(largest); ++i)
            largest = QString::number(largest - sixthDigit(largest), 'g', 6).toDouble();
    }
    // Each refused axis gets its own error. An axis the grid accepts is skipped.
    const auto report = [&](const AxisSpan& span, const QString& axis, double lo, double hi) {
        if (!span.refused)
            return;
        // The smallest drawn extent the kernel takes at this grid step: nine whole steps, or ten
        // where the box's own rounding shortens the ninth.
        double least = 0;
        // least starts at 0, so the first pass always runs. Extents of 9, 10 and then 11 written
        // grid steps are tried from lo until the kernel's placement accepts one.
        for (int whole = 9; whole <= 11 && (least == 0 || axisSpan(lo, lo + least, p.delta).refused); ++whole)
            least = QString::number(whole * checks::asWritten(p.delta), 'g', 6).toDouble();
        // The kernel's own message, with the grid step in metres to six digits and the axis letter
        // filled in.
        const QString kernel =
            QStringLiteral("space discret dDelta(%1) < 10*(%2_max-%2_min)")
                .arg(QString::number(checks::asWritten(p.delta) * 0.001, 'g', 6), axis);
        d->errors.append(
            tr("счётная область по %1, как её ставит сетка, — %2 мм (нарисована: %3 мм): меньше десяти шагов сетки "
               "(%4 мм). На такой области ядро останавливает каждый шаг («%5», то есть 10*DELTA > %1_MAX - %1_MIN) и "
               "ничего не посчитает%6. Сделайте область по %1 не меньше %7 мм или возьмите шаг сетки не больше %8 мм",
               "the computational domain along %1 as the grid places it is %2 mm (drawn: %3 mm): less than ten grid "
               "steps (%4 mm). On such a domain the kernel stops every step (\"%5\", meaning 10*DELTA > %1_MAX - "
               "%1_MIN) and computes nothing%6. Make the domain at least %7 mm along %1 or take a grid step of at "
               "most %8 mm")
                .arg(axis, formatCompact(span.placed / 0.001), formatCompact(hi - lo),
                     formatCompact(10 * checks::asWritten(p.delta)), kernel,
                     checks::stoppedSteps(p),
                     formatCompact(least), formatCompact(largest)));
    };
    // Both axes can be reported at once, each with its own placed extent.
    report(x, QStringLiteral("X"), b.xMin, b.xMax);
    report(y, QStringLiteral("Y"), b.yMin, b.yMax);
}

// The kernels run the whole number of their time steps, DELTA/(c*sqrt 2) each, that fits the
// run time as written, and stop every step when that is none or more than an int holds.
constexpr double kTimeStepPerMetre = 2.358654336633344e-9;  // s per metre of grid step

double kernelTimeSteps(const Project& p)
{
    // Run time from ns to s, divided by one time step, truncated to a whole count. Example: 10 ns
    // at a 1 mm step gives 10e-9 / 2.3587e-12, about 4239 steps.
    return std::trunc(checks::asWritten(p.time) * 1e-9 / (checks::asWritten(p.delta) * 0.001 * kTimeStepPerMetre));
}

void checkTimeSteps(const Project& p, Diagnostics* d)
{
    const double tmax = checks::asWritten(p.time) * 1e-9;
    const double dt = checks::asWritten(p.delta) * 0.001 * kTimeStepPerMetre;
    // A run time or grid step of zero or less, or NaN, is reported by checkTask instead.
    if (!(tmax > 0) || !(dt > 0))
        return;  // errors of their own
    const double steps = kernelTimeSteps(p);
    // The kernel accepts at least one whole time step and at most the largest int.
    if (steps >= 1 && steps <= 2147483647.0)
        return;
    // The shortest run time the kernel takes, to six digits.
    double least = QString::number(dt / 1e-9, 'g', 6).toDouble();
    for (int i = 0; i < 50 && std::trunc(checks::asWritten(least) * 1e-9 / dt) < 1; ++i)
        least = QString::number(least + sixthDigit(least), 'g', 6).toDouble();
    const QString kernel = QStringLiteral("very long time interval ( Tmax-Tmin ) in #PARM section");
    const QString result = checks::stoppedSteps(p);
    // Too few steps gets a suggested run time. Too many gets only advice, since any of several
    // changes will do.
    if (steps < 1)
        d->errors.append(tr("время счёта %1 нс короче одного шага ядра по времени (%2 нс при шаге сетки %3 мм): ядро "
                            "останавливает каждый шаг («%4», то есть шагов по времени меньше одного) и ничего не "
                            "посчитает%5. Возьмите время счёта не меньше %6 нс",
                            "the run time %1 ns is shorter than one time step of the kernel (%2 ns at a %3 mm grid "
                            "step): the kernel stops every step (\"%4\", meaning less than one time step) and computes "
                            "nothing%5. Take a run time of at least %6 ns")
                             .arg(formatCompact(p.time), QString::number(dt / 1e-9, 'g', 6), formatCompact(p.delta),
                                  kernel, result, formatCompact(least)));
    else
        d->errors.append(tr("время счёта %1 нс — это больше 2147483647 шагов ядра по времени (%2 нс при шаге сетки %3 "
                            "мм): ядро останавливает каждый шаг («%4») и ничего не посчитает%5. Сократите время счёта "
                            "или укрупните шаг сетки",
                            "the run time %1 ns is more than 2147483647 time steps of the kernel (%2 ns at a %3 mm "
                            "grid step): the kernel stops every step (\"%4\") and computes nothing%5. Shorten the run "
                            "time or coarsen the grid step")
                             .arg(formatCompact(p.time), QString::number(dt / 1e-9, 'g', 6), formatCompact(p.delta),
                                  kernel, result));
}

// The kernels stop a step on its time steps and on its box before they place a block: a port's
// band is never judged then.
bool refusedBeforePorts(const Project& p)
{
    // Mirrors checkTimeSteps and checkDomainSpan. With a run time or grid step of zero or less it
    // yields false, leaving the port checks to their own guards.
    const double steps = kernelTimeSteps(p);
    return p.time > 0 && p.delta > 0 && (!(steps >= 1 && steps <= 2147483647.0) || domainRefused(p));
}

void checkTask(const Project& p, Diagnostics* d)
{
    if (p.name.isEmpty())
        d->errors.append(tr("не задано имя задания", "the task name is not set"));
    // A dot in the name is an error on its own, separate from the file-name part check below.
    if (p.name.contains(QLatin1Char('.')))
        d->errors.append(tr("имя задания не должно содержать точку: %1", "the task name must not contain a dot: %1")
                             .arg(p.name));
    // The file-name part check runs only on a non-empty name, since an empty one is already an
    // error above.
    if (!p.name.isEmpty())
        checks::checkFileNamePart(p.name, tr("имя задания", "the task name"), d);
    if (p.freqs.isEmpty())
        d->errors.append(tr("не задано ни одной частоты", "no frequency is set"));
    if (!(p.delta > 0))
        d->errors.append(tr("шаг сетки должен быть больше нуля", "the grid step must be greater than zero"));
    if (!(p.time > 0))
        d->errors.append(tr("время счёта должно быть больше нуля", "the run time must be greater than zero"));
    // Negated comparisons make a NaN extent count as empty too.
    if (!(p.box.xMax - p.box.xMin > 0) || !(p.box.yMax - p.box.yMin > 0))
        d->errors.append(tr("счётная область пуста", "the computational domain is empty"));
    // These three checks each append on their own. A task can be refused for its grid step, its
    // time steps and its box all at once.
    checkGridStep(p, d);
    checkTimeSteps(p, d);
    checkDomainSpan(p, d);
    // Only an unsplit task is limited here; a split one is checked per chunk in checkSplit.
    if (p.freqs.size() > kMaxFreqsPerTask && p.chunkCount() == 1)
        d->errors.append(tr("частот %1, а в одно задание пакет берёт не больше %2. Увеличьте шаг по частоте или включите "
                            "«Разложить по нескольким заданиям» — сетка разойдётся по файлам, у каждого будет свой .s",
                            "%1 frequencies, but the package takes at most %2 per task. Increase the frequency step or "
                            "enable \"Split into several tasks\" - the grid will be spread over files, each with its own "
                            ".s")
                             .arg(QString::number(p.freqs.size()), QString::number(kMaxFreqsPerTask)));
    // More than 20 ports gives a warning, not an error, because the kernel only may fail.
    if (p.ports.size() > 20)
        d->warnings.append(tr("входов %1, а пакет рассчитан не более чем на 20 — лишние ядро может не разместить",
                              "%1 ports, but the package is designed for at most 20 - the kernel may fail to place the "
                              "extra ones")
                               .arg(p.ports.size()));
}

void checkPattern(const Project& p, Diagnostics* d)
{
    if (!p.pattern)
        return;
    const double window = p.patternTMax - p.patternTMin;
    // Tone spacing is judged only for a window of positive length.
    if (window > 0) {
        for (const Port& port : p.ports) {
            const Waveshape& w = port.wave;
            // Only ports whose signal source is 1 and whose wave is a ToneComb of two or more
            // tones are considered.
            if (port.signal.source != 1 || w.kind != ToneComb || w.toneCount <= 1)
                continue;
            // Spacing of equally spaced tones from f1 to f2. Example: 1 to 2 GHz with 11 tones
            // gives df = 0.1 GHz and a period of 10 ns.
            const double df = (w.f2 - w.f1) / (w.toneCount - 1);
            if (!(df > 1e-9))
                continue;
            const double period = 1 / df;
            const double k = window / period;
            // The window passes when it is within 0.01 periods of a whole number of periods.
            // Example: 25 ns against a 10 ns period gives k = 2.5, and 20 or 30 ns is suggested.
            if (std::fabs(k - std::floor(k + 0.5)) > 0.01) {
                if (k < 1)
                    d->warnings.append(tr("окно диаграммы %1 нс короче 1/df = %2 нс (df = %3 ГГц между тонами у «%4»): "
                                          "тоны подмешаются друг в друга и диаграмма сдвинется на проценты. Возьмите окно "
                                          "%2 нс",
                                          "the radiation pattern window %1 ns is shorter than 1/df = %2 ns (df = %3 GHz "
                                          "between the tones of '%4'): the tones will leak into each other and the "
                                          "pattern will shift by percents. Take a window of %2 ns")
                                           .arg(g4(window), g4(period), g4(df), port.name));
                else
                    d->warnings.append(tr("окно диаграммы %1 нс не кратно 1/df = %2 нс (df = %3 ГГц между тонами у «%4»): "
                                          "тоны подмешаются друг в друга и диаграмма сдвинется на проценты. Возьмите окно "
                                          "%5 или %6 нс",
                                          "the radiation pattern window %1 ns is not a multiple of 1/df = %2 ns (df = %3 "
                                          "GHz between the tones of '%4'): the tones will leak into each other and the "
                                          "pattern will shift by percents. Take a window of %5 or %6 ns")
                                           .arg(g4(window), g4(period), g4(df), port.name, g4(std::floor(k) * period),
                                                g4(std::ceil(k) * period)));
            }
            // The loop ends at the first qualifying port whether it warned or not, so only one
            // tone-comb port is judged.
            break;
        }
    }
    const RamEstimate ram = ramEstimate(p, 0);
    const double total = ram.gridBytes + ram.patternBytes;
    // Warns only with more than one slot and at least 2^31 bytes in total for the grid and the
    // pattern accumulation together.
    if (ram.slots > 1 && total >= 2147483648.0)
        d->warnings.append(tr("диаграмма направленности на %1: ядру понадобится около %2 оперативной памяти (сетка %3, "
                              "накопление ДН %4). Если на машине столько свободной нет, ядро остановится с ошибкой "
                              "выделения памяти, а 32-разрядное ядро больше 2 ГБ не возьмёт вовсе. Уменьшите число тонов, "
                              "укрупните шаг сетки или считайте на машине с запасом памяти",
                              "radiation pattern at %1: the kernel will need about %2 of RAM (grid %3, pattern "
                              "accumulation %4). If the machine does not have that much free memory, the kernel will stop "
                              "with a memory allocation error, and a 32-bit kernel will not take more than 2 GB at all. "
                              "Reduce the number of tones, coarsen the grid step or run on a machine with spare memory")
                               .arg(english() ? plural(ram.slots, QStringLiteral("frequency"),
                                                       QStringLiteral("frequencies"), QStringLiteral("frequencies"))
                                              : plural(ram.slots, QString::fromUtf8("частоте"),
                                                       QString::fromUtf8("частотах"), QString::fromUtf8("частотах")),
                                    formatBytes(total), formatBytes(ram.gridBytes), formatBytes(ram.patternBytes)));
}

void checkOutputName(const QString& name, bool required, const QString& label, Diagnostics* d)
{
    // A dot is an error even when the file is not required, as long as a name is given.
    if (!name.isEmpty() && name.contains(QLatin1Char('.')))
        d->errors.append(tr("имя файла (%1) не должно содержать точку: %2", "the file name (%1) must not contain a dot: %2")
                             .arg(label, name));
    if (name.isEmpty() && required)
        d->errors.append(tr("не задано имя файла: %1", "file name is not set: %1").arg(label));
    // The file-name part check runs only for a file that will be written.
    if (!name.isEmpty() && required)
        checks::checkFileNamePart(name, tr("имя файла (%1)", "the file name (%1)").arg(label), d);
}

void checkBlockNumbers(const Project& p, Diagnostics* d)
{
    // One set serves shapes and ports together, so a shape and a port with the same number
    // collide.
    QSet<int> seen;
    auto check = [&](int id, const QString& label) {
        if (id < 1)
            d->errors.append(tr("номер блока должен быть не меньше 1 (%1)", "the block number must be at least 1 (%1)")
                                 .arg(label));
        else if (seen.contains(id))
            d->errors.append(tr("номер блока %1 занят дважды (%2)", "block number %1 is used twice (%2)")
                                 .arg(QString::number(id), label));
        // Every id is inserted, the invalid ones too. A repeated id below 1 is therefore reported
        // as too small each time, never as used twice.
        seen.insert(id);
    };
    for (const Shape& s : p.shapes)
        check(s.id, s.name.isEmpty() ? tr("фигура", "shape") : s.name);
    for (const Port& port : p.ports)
        check(port.id, port.name.isEmpty() ? tr("порт", "port") : port.name);
}

// The kernels load every waveguide port with the admittance of the grid's own half-sine
// wave, cos(beta*DELTA) = (Y/2 + 2) cos(theta) - Y/2 - cos(pi/n) over the n cells between the
// port's end nodes, and stop the step when that has no real beta: above 1 below the channel's
// cutoff, below -1 above the band the grid carries. A plane-wave port takes 1 for cos(pi/n):
// it has no cutoff, only the top of the band.
// Y is the stub term of the port's eps-1 as the kernels take it, theta = omega*DELTA/(c*sqrt 2).
enum class PortBand { Carried, BelowCutoff, AboveGrid };

struct PortLine {
    static constexpr double kKernelPi = 3.141592653589;  // the kernels' own constant
    static constexpr double kLight = 299792458;          // m/s
    double delta;                                        // mm
    double eps;
    // The term subtracted in the dispersion relation. It is 1 for a plane wave, so such a port
    // never reads as below cutoff.
    double across;  // cos(pi/n), 1 for a plane wave

    double theta(double freq) const
    {
        // The grid step goes from mm to m and the frequency from GHz to Hz. theta grows in
        // proportion to frequency.
        return 4.442882938157244 * checks::asWritten(delta) * 1e-3 * freq * 1e9 / kLight;
    }
    double cosine(double freq) const  // GHz
    {
        // The port's eps minus one, as written.
        const double w = checks::asWritten(eps - 1);
        // For eps at or above 1 the stub term is 4w. Below 1 it depends on frequency. Within 0.004
        // of w = 4 it takes fixed values just below or above 16.
        double y = 4 * w;
        if (w < 0) {
            const double k = 2 * kKernelPi * freq * 1e9 * checks::asWritten(delta) * 1e-3 / kLight;
            y = w * 0.5 * k * k;
        } else if (std::fabs(w - 4) < 0.004) {
            y = w < 4 ? 15.984 : 16.016;
        }
        // The first factor uses |y|, so a negative stub term raises it the same way a positive one
        // does.
        return (std::fabs(y) / 2 + 2) * std::cos(theta(freq)) - y / 2 - across;
    }
    PortBand band(double freq) const
    {
        const double a = cosine(freq);
        // A cosine within [-1, 1] gives a real beta, so the port carries the wave.
        if (a >= -1 && a <= 1)
            return PortBand::Carried;
        // Below -1 is always above the grid's band, and so is any result for a plane wave. For a
        // waveguide, above 1 means below cutoff.
        return a < -1 || across == 1 ? PortBand::AboveGrid : PortBand::BelowCutoff;
    }
    // The frequency (GHz) where the grid's wave in the port stops, its cosine reaching -1: the
    // cosine falls from above 1 at 0 to below -1 at theta = pi.
    double top() const
    {
        // theta is proportional to frequency, so kKernelPi / theta(1) is the frequency where theta
        // reaches pi. Bisection runs between 0 and that frequency.
        double lo = 0, hi = kKernelPi / theta(1);
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (cosine(mid) < -1 ? hi : lo) = mid;
        }
        // Sixty halvings leave lo as the highest frequency tried whose cosine was not below -1.
        return lo;
    }
};

// Every port of every step gets that load, the passive ones too.
void checkCutoff(const Project& p, const Port& port, Diagnostics* d)
{
    // Skipped when the kernel stops every step earlier on its time steps or its box, since then no
    // port band is judged.
    if (!(p.delta > 0) || !(port.from < port.to) || refusedBeforePorts(p))
        return;
    const checks::NodeSpan nodes = checks::portNodes(p, port);
    // The number of grid cells between the port's end nodes, rounded to the nearest whole.
    const int cells = int(std::lround((nodes.last - nodes.first) / checks::asWritten(p.delta)));
    // Only an H10 port on a single node gets this error. A plane-wave port that short is handled
    // by checkPortNodes.
    if (cells == 0 && port.mode == H10) {
        // A line of one node has no width: the kernel's channel has no band at all.
        QList<double> below;
        // Frequencies refused for the grid step are left out, since the kernel stops those steps
        // there first.
        for (double f : p.freqs)
            if (!deltaRefused(p, f))
                below.append(f);
        if (!below.isEmpty())
            d->errors.append(tr("порт «%1» на %2 ниже отсечки своего канала: апертура, как её ставит сетка, — один узел "
                                "(%3 мм; нарисована: %4 мм), канал без ширины, и ядро остановит %5 («below cutoff of "
                                "port»). Расширьте апертуру хотя бы до двух шагов сетки (%6 мм)",
                                "port '%1' at %2 is below the cutoff of its channel: the aperture as the grid places it "
                                "is a single node (%3 mm; drawn: %4 mm), a channel of no width, and the kernel will stop "
                                "%5 (\"below cutoff of port\"). Widen the aperture to at least two grid steps (%6 mm)")
                                 .arg(port.name, refusedFreqs(below), formatCompact(nodes.first),
                                      formatCompact(port.to - port.from), refusedSteps(int(below.size())),
                                      formatCompact(2 * checks::asWritten(p.delta))));
        return;
    }
    // A negative count, or zero cells outside H10, gives nothing to judge.
    if (cells < 1)
        return;
    QList<const Variant*> variants;
    for (const Variant& v : p.variants)
        variants.append(&v);
    // Without variants, one pass with a null variant judges the base geometry through portEps.
    if (variants.isEmpty())
        variants.append(nullptr);
    const double width = nodes.last - nodes.first;
    const double drawn = port.to - port.from;
    QStringList reported;
    // Identical texts from several variants are appended once. Variants that leave the port's eps
    // unchanged therefore give a single error.
    const auto report = [&](const QString& text) {
        if (!reported.contains(text))
            d->errors.append(text), reported.append(text);
    };
    for (const Variant* variant : variants) {
        const double eps = portEps(p, port, variant);
        if (!(eps > 0))
            continue;  // an error of its own
        // A waveguide uses cos(pi/n) over its cells. A plane wave uses 1, so it has no cutoff.
        const PortLine line{p.delta, eps, port.mode == PlaneWave ? 1 : std::cos(PortLine::kKernelPi / cells)};
        QList<double> below, above;
        for (double f : p.freqs) {
            if (deltaRefused(p, f))
                continue;  // the kernels stop that step on the grid step first
            const PortBand band = line.band(f);
            if (band == PortBand::BelowCutoff)
                below.append(f);
            else if (band == PortBand::AboveGrid)
                above.append(f);
        }
        if (!below.isEmpty()) {
            // The TE10 cutoff c/(2 a sqrt(eps)) with the width in mm gives GHz. Example: 22.86 mm
            // in vacuum gives 6.557 GHz, and a single-mode band up to 13.114 GHz.
            const double fc10 = 299.792458 / (2 * width * std::sqrt(eps));
            report(tr("порт «%1» на %2 ниже отсечки своего канала. Апертура, как её ставит сетка: %3 мм (нарисована: "
                      "%4 мм); она пропускает одну моду в диапазоне %5...%6 ГГц, и ядро остановит %7 («below cutoff of "
                      "port»). Поднимите частоту или расширьте апертуру",
                      "port '%1' at %2 is below the cutoff of its channel. The aperture as the grid places it: %3 mm "
                      "(drawn: %4 mm); it carries a single mode in the band %5...%6 GHz, and the kernel will stop %7 "
                      "(\"below cutoff of port\"). Raise the frequency or widen the aperture")
                       .arg(port.name, refusedFreqs(below), formatNumber(width), formatNumber(drawn),
                            QString::number(fc10, 'f', 3), QString::number(2 * fc10, 'f', 3),
                            refusedSteps(int(below.size()))));
        }
        if (!above.isEmpty())
            report(tr("порт «%1» на %2 выше полосы, которую несёт сетка: при шаге %3 мм и проницаемости входа %4 волна "
                      "сетки обрывается на %5 ГГц в апертуре, как её ставит сетка: %6 мм (нарисована: %7 мм), и ядро "
                      "остановит %8 («above the band the grid carries»). Понизьте частоту или уменьшите шаг сетки",
                      "port '%1' at %2 is above the band the grid carries: with a %3 mm step and the port permittivity "
                      "%4 the grid's wave stops at %5 GHz in the aperture as the grid places it: %6 mm (drawn: %7 mm), "
                      "and the kernel will stop %8 (\"above the band the grid carries\"). Lower the frequency or refine "
                      "the grid step")
                       .arg(port.name, refusedFreqs(above), formatCompact(p.delta), formatCompact(eps),
                            QString::number(line.top(), 'f', 3), formatNumber(width), formatNumber(drawn),
                            refusedSteps(int(above.size()))));
    }
}

// The kernels place a port's line two grid steps inside the box, as the grid places the box,
// each end on the node half a step up and truncated; in metres on the values as written. They
// stop every step of a line that this turns over, and of a plane-wave line of fewer than three
// nodes once it is driven (a waveguide port that short is below its cutoff first). True when
// the aperture does not reach the line at all.
bool checkPortNodes(const Project& p, const Port& port, Diagnostics* d)
{
    const bool alongY = portAlongY(port.side);
    // Everything here is in metres on the values as written, as the kernel places them.
    const double step = checks::asWritten(p.delta) * 0.001;
    const double lo = checks::asWritten(alongY ? p.box.yMin : p.box.xMin) * 0.001;
    const double written = checks::asWritten(alongY ? p.box.yMax : p.box.xMax) * 0.001;
    const double from = checks::asWritten(port.from) * 0.001, to = checks::asWritten(port.to) * 0.001;
    if (!(step > 0) || !(lo < written) || !(from < to) || refusedBeforePorts(p))
        return false;
    // The placed box maximum, built the same way axisSpan builds it: whole steps of the drawn
    // extent plus one.
    const double hi = lo + (std::trunc((written - lo) / step + 1e-7) + 1) * step;
    // The line is clipped to lie at least two grid steps inside the placed edges.
    const double start = std::max(lo + 2 * step, from), end = std::min(hi - 2 * step, to);
    // Half a step is added here, and the int conversion below truncates, giving each end's node
    // index.
    const double v0 = (start - lo) / step + 0.5, v1 = (end - lo) / step + 0.5;
    // Indices too large for an int are not judged, to keep the conversion in range.
    if (!(std::fabs(v0) < 2147483647.0) || !(std::fabs(v1) < 2147483647.0))
        return false;
    // Example: a box from 0 to 100 mm, a 1 mm step and an aperture of 0.5 to 3 mm give start 2 mm
    // and end 3 mm. v0 = 2.5 and v1 = 3.5 truncate to nodes 2 and 3, two nodes in all.
    const int i0 = int(v0), i1 = int(v1), nodes = i1 - i0 + 1;
    const QString axis = alongY ? QStringLiteral("Y") : QStringLiteral("X");
    // An inverted line means the clipped aperture falls outside the two-step margin entirely.
    if (i1 < i0) {
        d->errors.append(tr("апертура порта «%1» %2...%3 мм, как её ставит сетка, не доходит до линии порта: ядро держит "
                            "её на два шага сетки (%4 мм) внутри краёв области, %5...%6 мм, и останавливает каждый шаг "
                            "(«%7») и ничего не посчитает%8. Отодвиньте апертуру от края",
                            "the aperture %2...%3 mm of port '%1' as the grid places it does not reach the port's line: "
                            "the kernel keeps it two grid steps (%4 mm) inside the domain's edges, %5...%6 mm, and stops "
                            "every step (\"%7\") and computes nothing%8. Move the aperture away from the edge")
                             .arg(port.name, formatCompact(port.from), formatCompact(port.to),
                                  formatCompact(2 * checks::asWritten(p.delta)), formatCompact((lo + 2 * step) / 0.001),
                                  formatCompact((hi - 2 * step) / 0.001),
                                  QStringLiteral("%1max < %1min for block %2").arg(axis).arg(port.id),
                                  checks::stoppedSteps(p)));
        // Returning true tells checkPort to skip its near-edge warning, because the error already
        // covers this port.
        return true;
    }
    // Only plane-wave ports need three nodes. A waveguide port that narrow is reported by
    // checkCutoff as below cutoff.
    if (nodes < 3 && port.mode == PlaneWave)
        d->errors.append(tr("порт плоской волны «%1», как его ставит сетка, занимает %2 (%3...%4 мм), а ядру нужно не "
                            "меньше трёх: оно останавливает каждый шаг («Port block %5 has %6 nodes, need at least 3») и "
                            "ничего не посчитает%7. Расширьте апертуру хотя бы до двух шагов сетки (%8 мм)",
                            "plane-wave port '%1' as the grid places it spans %2 (%3...%4 mm), and the kernel needs at "
                            "least three: it stops every step (\"Port block %5 has %6 nodes, need at least 3\") and "
                            "computes nothing%7. Widen the aperture to at least two grid steps (%8 mm)")
                             .arg(port.name,
                                  plural(nodes, tr("узел сетки", "grid node"), tr("узла сетки", "grid nodes"),
                                         tr("узлов сетки", "grid nodes")),
                                  formatCompact((lo + i0 * step) / 0.001), formatCompact((lo + i1 * step) / 0.001),
                                  QString::number(port.id), QString::number(nodes), checks::stoppedSteps(p),
                                  formatCompact(2 * checks::asWritten(p.delta))));
    return false;
}

void checkPort(const Project& p, const Port& port, Diagnostics* d)
{
    const QString& name = port.name;
    if (!(port.from < port.to))
        d->errors.append(tr("у порта «%1» нулевая апертура", "port '%1' has a zero aperture").arg(name));
    // The base geometry's eps. Variants are judged later in checkCutoff.
    const double eps = portEps(p, port, nullptr);
    if (!(eps > 0))
        d->errors.append(tr("у порта «%1» диэлектрическая проницаемость входа %2 — ядро отвергнет файл. Она должна быть "
                            "больше нуля (вакуум — это 1)",
                            "port '%1' has the port permittivity %2 - the kernel will reject the file. It must be greater "
                            "than zero (vacuum is 1)")
                             .arg(name, formatCompact(eps)));
    const Box& b = p.box;
    const bool alongY = portAlongY(port.side);
    // The port's plane must lie within the box across the port's own axis.
    const double plane = portPlane(port, b);
    const double lo = alongY ? b.xMin : b.yMin;
    const double hi = alongY ? b.xMax : b.yMax;
    if (!(plane >= lo && plane <= hi))
        d->errors.append(tr("порт «%1» стоит за пределами счётной области (%2 вне %3...%4) — ядро откажется его разместить",
                            "port '%1' lies outside the computational domain (%2 outside %3...%4) - the kernel will "
                            "refuse to place it")
                             .arg(name, formatNumber(plane), formatNumber(lo), formatNumber(hi)));
    else if (directionForPlane(alongY, plane, b) != port.side)
        d->errors.append(tr("порт «%1» стоит в другой половине области, чем его направление: ядро развернёт падающую "
                            "волну. Сдвиньте порт или смените направление",
                            "port '%1' lies in the other half of the domain than its direction: the kernel will reverse "
                            "the incident wave. Move the port or change the direction")
                             .arg(name));
    // An aperture that does not reach the port's line at all is an error, not one the kernel shrinks.
    if (!checkPortNodes(p, port, d) && p.delta > 0) {
        const double edgeLo = alongY ? b.yMin : b.xMin;
        const double edgeHi = alongY ? b.yMax : b.xMax;
        if (port.from < edgeLo + 2 * p.delta || port.to > edgeHi - 2 * p.delta)
            d->warnings.append(tr("апертура порта «%1» ближе 2*DELTA (%2 мм) к краю области — ядро молча её подожмёт",
                                  "the aperture of port '%1' is closer than 2*DELTA (%2 mm) to the domain edge - the "
                                  "kernel will silently shrink it")
                                   .arg(name, formatNumber(2 * p.delta)));
    }
    // Every excited port counts, also one excited only through the queue: a Gaussian of
    // zero duration divides by zero in the kernel, a cut pulse of zero duration has an
    // empty window, and the kernel refuses both.
    const bool pulse = port.signal.kind == 1 || port.signal.kind == 2;
    // Signal source 1 is excluded. Kinds 1 and 2 are the pulses that need a duration above zero.
    if (excited(p, port) && port.signal.source != 1 && pulse && !(port.signal.dur > 0))
        d->errors.append(tr("у порта «%1» нулевая длительность импульса", "port '%1' has a zero pulse duration").arg(name));
    // Only a passive port is checked. Its window, as it stands, must start after the run ends, or
    // it gets excited anyway.
    if (!port.active) {
        const double start = portWindow(port, p.time).begin;
        if (!(start > p.time))
            d->errors.append(tr("пассивный порт «%1» возбудится: окно с %2 нс, а счёт до %3 нс",
                                "passive port '%1' will be excited: the window starts at %2 ns, and the run lasts until "
                                "%3 ns")
                                 .arg(name, formatNumber(start), formatNumber(p.time)));
    }
    // Every port also gets the band check, and a file-signal check when it uses a signal file.
    checkCutoff(p, port, d);
    if (portUsesSignalFile(p, port))
        checks::checkFileSignal(p, port, d);
}

void checkSignalFiles(const Project& p, Diagnostics* d)
{
    if (!hasFileSignal(p))
        return;
    QHash<QString, QString> owners;  // lower-case file name -> port name
    double matched = 0;
    for (const Port& port : p.ports) {
        if (!portUsesSignalFile(p, port))
            continue;
        // The matching frequency compared below is the largest suggestedFreq among ports with file
        // signals.
        matched = std::max(matched, suggestedFreq(port.wave));
        const QString file = signalFileName(p, port);
        const QString key = file.toLower();
        // Names are compared in lower case, so files differing only in case collide.
        const auto it = owners.constFind(key);
        if (it != owners.constEnd())
            d->errors.append(tr("порты «%1» и «%2» пишут падающую волну в один файл %3.sig — второй затрёт первый. Дайте им "
                                "разные имена",
                                "ports '%1' and '%2' write the incident wave to the same file %3.sig - the second will "
                                "overwrite the first. Give them different names")
                                 .arg(it.value(), port.name, file));
        else
            owners.insert(key, port.name);
    }
    if (p.freqs.size() == 1) {
        const double f = p.freqs.first();
        // Warns when the single frequency differs from it by more than 5%. Example: matched 10 GHz
        // and FREQ 10.6 GHz differ by 0.6, more than 0.5, so it warns.
        if (matched > 0 && std::fabs(f - matched) > 0.05 * matched)
            d->warnings.append(tr("частота %1 ГГц далеко от частоты согласования сигнала (%2 ГГц). При сигнале из файла FREQ "
                                  "— это частота, на которой ядро согласует порт: уехав от неё, она портит согласование, а "
                                  "значит и матрицу",
                                  "frequency %1 GHz is far from the matching frequency of the signal (%2 GHz). With a "
                                  "signal from a file, FREQ is the frequency at which the kernel matches the port: moving "
                                  "away from it spoils the matching, and hence the matrix")
                                   .arg(QString::number(f, 'f', 4), QString::number(matched, 'f', 4)));
    }
    if (p.freqs.size() > 1)
        d->warnings.append(tr("сигнал из файла покрывает всю полосу за ОДИН проход, а в задании задано %1 частот: свип с "
                              "ним не нужен и просто повторит один и тот же расчёт %1 раз",
                              "a signal from a file covers the whole band in ONE run, but the task has %1 frequencies: a "
                              "sweep is not needed with it and will simply repeat the same computation %1 times")
                               .arg(p.freqs.size()));
    // Any shape with plasma on makes the wideband warning apply.
    if (std::any_of(p.shapes.begin(), p.shapes.end(), checks::plasmaOn))
        d->warnings.append(tr("в задании есть плазма, а сигнал широкополосный: X-ядро считает плазменную добавку один раз, "
                              "из FREQ, то есть среда «заморожена» на частоте согласования. В широкой полосе такой расчёт "
                              "неверен — считайте поддиапазонами (конвейер заданий) или узкой полосой вокруг FREQ",
                              "the task contains plasma, and the signal is wideband: the X kernel computes the plasma "
                              "increment once, from FREQ, i.e. the medium is \"frozen\" at the matching frequency. Over a "
                              "wide band such a computation is wrong - compute in sub-bands (task pipeline) or in a "
                              "narrow band around FREQ"));
}

void checkSplit(const Project& p, Diagnostics* d)
{
    if (!p.split)
        return;
    // A chunk size under 1 and one above the per-task limit are exclusive errors.
    if (p.freqsPerTask < 1)
        d->errors.append(tr("в одном задании должна быть хотя бы одна частота", "a task must have at least one frequency"));
    else if (p.freqsPerTask > kMaxFreqsPerTask)
        d->errors.append(tr("частот в одном задании %1, а пакет берёт не больше %2. Возьмите не больше %2",
                            "%1 frequencies per task, but the package takes at most %2. Take at most %2")
                             .arg(QString::number(p.freqsPerTask), QString::number(kMaxFreqsPerTask)));
    if (sweepActive(p))
        d->errors.append(tr("конвейер делит сетку частот, а при повороте объекта частота одна: делить нечего. Выключите "
                            "одно из двух",
                            "the pipeline splits the frequency grid, but with object rotation there is a single "
                            "frequency: nothing to split. Turn off one of the two"));
    // Chunks at least as long as the frequency list leave a single file, so splitting achieves
    // nothing.
    if (p.freqsPerTask >= p.freqs.size())
        d->warnings.append(tr("частот всего %1, а в задание кладётся %2 — делить не на что, выйдет один файл",
                              "there are only %1 frequencies, and %2 go into a task - nothing to split, there will be "
                              "one file")
                               .arg(QString::number(p.freqs.size()), QString::number(p.freqsPerTask)));
}

bool hasShape(const Project& p, int id)
{
    return std::any_of(p.shapes.begin(), p.shapes.end(), [id](const Shape& s) { return s.id == id; });
}

void checkVariants(const Project& p, Diagnostics* d)
{
    QSet<QString> suffixes;
    for (const Variant& v : p.variants) {
        // The chain reports at most one problem per suffix. Only a suffix that is non-empty,
        // dot-free and unused so far goes on to the file-name part check.
        if (v.suffix.isEmpty())
            d->errors.append(tr("у варианта «%1» не задана добавка к именам файлов — иначе результаты вариантов "
                                "перемешаются в одних файлах",
                                "variant '%1' has no file name suffix - otherwise the results of the variants will be "
                                "mixed in the same files")
                                 .arg(v.title));
        else if (v.suffix.contains(QLatin1Char('.')))
            d->errors.append(tr("добавка «%1» не должна содержать точку", "suffix '%1' must not contain a dot").arg(v.suffix));
        else if (suffixes.contains(v.suffix))
            d->errors.append(tr("добавка «%1» повторяется у двух вариантов", "suffix '%1' is repeated in two variants")
                                 .arg(v.suffix));
        else
            checks::checkFileNamePart(v.suffix, tr("добавка варианта «%1»", "the suffix of variant '%1'").arg(v.title), d);
        // Inserted whatever its state, so a third use of a suffix is reported again.
        suffixes.insert(v.suffix);
        for (int id : v.disabled)
            if (!hasShape(p, id))
                d->errors.append(tr("вариант «%1» выключает несуществующую фигуру %2",
                                    "variant '%1' disables non-existent shape %2")
                                     .arg(v.title, QString::number(id)));
        const bool allOff = std::all_of(p.shapes.begin(), p.shapes.end(),
                                        [&](const Shape& s) { return v.disabled.contains(s.id); });
        // all_of holds on an empty shape list, so the warning needs at least one shape.
        if (!p.shapes.isEmpty() && allOff)
            d->warnings.append(tr("в варианте «%1» не осталось ни одной фигуры — посчитается пустая коробка",
                                  "variant '%1' has no shapes left - an empty box will be computed")
                                   .arg(v.title));
    }
    // Every pair of variants is compared. Two variants are the same when each shape is enabled or
    // disabled alike in both.
    for (int i = 0; i < p.variants.size(); ++i)
        for (int j = i + 1; j < p.variants.size(); ++j) {
            const Variant& a = p.variants[i];
            const Variant& b = p.variants[j];
            const bool same = std::all_of(p.shapes.begin(), p.shapes.end(), [&](const Shape& s) {
                return a.disabled.contains(s.id) == b.disabled.contains(s.id);
            });
            if (same)
                d->warnings.append(tr("варианты «%1» и «%2» состоят из одних и тех же фигур — расчёт удвоится впустую",
                                      "variants '%1' and '%2' consist of the same shapes - the computation will be "
                                      "doubled for nothing")
                                       .arg(a.title, b.title));
        }
}

void checkEpsFiles(const Project& p, Diagnostics* d)
{
    QHash<QString, QString> owners;  // lower-case file name -> shape label
    for (const Shape& s : p.shapes) {
        const EpsProfile& prof = s.epsProfile;
        const QString file = epsProfileFile(s);
        // Only rectangle shapes with an active eps profile given by a non-empty formula write a
        // profile file, and only those are compared.
        if (!prof.on || prof.fromFile || prof.formula.trimmed().isEmpty() || file.isEmpty() || s.kind != Rect)
            continue;
        const auto it = owners.constFind(file.toLower());
        if (it != owners.constEnd())
            d->errors.append(tr("«%1» и «%2» пишут профиль eps в один файл %3.eps — второй затрёт первый. Дайте им разные "
                                "имена",
                                "'%1' and '%2' write the eps profile to the same file %3.eps - the second will overwrite "
                                "the first. Give them different names")
                                 .arg(it.value(), shapeLabel(s), file));
        else
            owners.insert(file.toLower(), shapeLabel(s));
    }
}

void checkQueue(const Project& p, Diagnostics* d)
{
    QSet<int> seen;
    for (int entry : p.excitation) {
        // portOrdinal yields 0 for an id matching no port.
        if (p.portOrdinal(entry) == 0)
            d->errors.append(tr("в списке возбуждений есть несуществующий порт %1",
                                "the excitation list contains non-existent port %1")
                                 .arg(entry));
        // The duplicate message names the port by its ordinal, while the unknown-port message
        // names the raw entry.
        if (seen.contains(entry))
            d->errors.append(tr("порт %1 указан в списке возбуждений дважды", "port %1 is listed twice in the excitation "
                                                                           "list")
                                 .arg(p.portOrdinal(entry)));
        seen.insert(entry);
    }
}

// The S-matrix line has no window when every excitation comes from a signal file.
bool everyExcitationFromFile(const Project& p)
{
    const auto activeFile = [&]() {
        return std::any_of(p.ports.begin(), p.ports.end(),
                           [](const Port& port) { return port.active && port.signal.source == 1; });
    };
    // An empty queue depends only on the active ports: any one of them with signal source 1 will
    // do.
    if (p.excitation.isEmpty())
        return activeFile();
    for (int entry : p.excitation) {
        // A negative entry stands for the active ports and is satisfied when any active port uses
        // a signal file.
        if (entry < 0) {
            if (!activeFile())
                return false;
            continue;
        }
        const auto it = std::find_if(p.ports.begin(), p.ports.end(), [entry](const Port& port) { return port.id == entry; });
        // An unknown id, or a port whose signal source is not 1, means some excitation does not
        // come from a file.
        if (it == p.ports.end() || it->signal.source != 1)
            return false;
    }
    return true;
}

// The kernels compute a step's S-matrix from the ".t" rows inside its window and stop the step
// with fewer than six. A row is written at the start of every time step of the whole passes the
// run makes (four time steps a pass in the X kernel, two in the H kernel), its time the running
// sum of the time steps written as "%15.7g" s.
int sMatrixRows(const Project& p, double tmin, double tmax)
{
    const double dt = checks::asWritten(p.delta) * 0.001 * kTimeStepPerMetre;
    const double steps = kernelTimeSteps(p);
    // Rows come in whole passes of two time steps for the H kernel and four otherwise.
    const double pass = p.kernel == H ? 2 : 4;
    // Row count rounded up to whole passes. Example: 4239 time steps in the X kernel give 4 * 1060
    // = 4240 rows.
    const double rows = pass * std::ceil(steps / pass);
    // Candidate rows are widened by two indices on each side of the window, so printed rounding
    // can move a time across an edge. They are then clipped to the rows that exist.
    const double first = std::max(0.0, std::floor(tmin / dt) - 2), last = std::min(rows - 1, std::ceil(tmax / dt) + 2);
    // 64 or more candidates would hold more than the six needed, so they are not counted. An empty
    // range yields 0.
    if (!(last - first < 64))
        return last >= first ? 64 : 0;  // many rows, or none: no need to count them one by one
    // The running sum is followed from the start while that is short, as the kernel adds it up.
    const bool summed = last < 1e7;
    double t = 0;
    for (double k = 0; summed && k < first; ++k)
        t += dt;
    int count = 0;
    for (double k = first; k <= last; ++k, t += dt) {
        char text[64];
        // Printed to seven significant digits and read back, so the window test sees the time the
        // .t file holds.
        std::snprintf(text, sizeof text, "%.7g", summed ? t : k * dt);
        const double v = std::strtod(text, nullptr);
        if (tmin <= v && v <= tmax)
            ++count;
    }
    return count;
}

void checkSMatrixRows(const Project& p, Diagnostics* d)
{
    const double tmin = checks::asWritten(p.sTMin) * 1e-9, tmax = checks::asWritten(p.sTMax) * 1e-9;
    const double steps = kernelTimeSteps(p);
    // An empty window, a grid step of zero or less, or a time-step count the kernel refuses is
    // reported by other checks.
    if (!(tmin < tmax) || !(p.delta > 0) || !(steps >= 1 && steps <= 2147483647.0))
        return;  // errors of their own
    const int rows = sMatrixRows(p, tmin, tmax);
    // Six rows or more pass.
    if (rows > 5)
        return;
    const double dt = checks::asWritten(p.delta) * 0.001 * kTimeStepPerMetre / 1e-9;
    // Six time steps, to six digits, rounded up.
    double least = QString::number(6 * dt, 'g', 6).toDouble();
    // Rounding to six digits may fall below six time steps; one unit of the sixth digit is then
    // added.
    if (least < 6 * dt)
        least = QString::number(least + sixthDigit(least), 'g', 6).toDouble();
    d->errors.append(tr("в окне S-матрицы %1...%2 нс %3 файла .t (шаг ядра по времени %4 нс), а ядру нужно не меньше "
                        "шести: после счёта оно останавливает каждый шаг («nPoint is %7 ( <=5 )»), в .s нули (RESULT 2). "
                        "Возьмите окно не короче %5 нс внутри счёта 0...%6 нс",
                        "the S-matrix window %1...%2 ns holds %3 of the .t file (the kernel's time step is %4 ns), and "
                        "the kernel needs at least six: after the run it stops every step (\"nPoint is %7 ( <=5 )\"), "
                        "zeros in the .s (RESULT 2). Take a window of at least %5 ns within the run 0...%6 ns")
                         .arg(formatCompact(p.sTMin), formatCompact(p.sTMax),
                              plural(rows, tr("строка", "row"), tr("строки", "rows"), tr("строк", "rows")),
                              QString::number(dt, 'g', 6), formatCompact(least), formatCompact(p.time),
                              QString::number(rows)));
}

void checkSMatrixWindow(const Project& p, Diagnostics* d)
{
    if (!p.sMatrix)
        return;
    // A task excited only from signal files has no S-matrix window to check, unless sWindowAlways
    // forces the check.
    if (!p.sWindowAlways && !p.ports.isEmpty() && everyExcitationFromFile(p))
        return;
    if (p.sTMax > p.time)
        d->errors.append(tr("окно S-матрицы (до %1 нс) за концом счёта (%2 нс) — файл будет пуст",
                            "the S-matrix window (up to %1 ns) is beyond the end of the run (%2 ns) - the file will be "
                            "empty")
                             .arg(formatNumber(p.sTMax), formatNumber(p.time)));
    // The row count is checked even when the window runs past the run's end.
    checkSMatrixRows(p, d);
}

void checkRotatedShape(const Project& p, const Shape& s, Diagnostics* d)
{
    const QString label = shapeLabel(s);
    const Plasma& pl = s.plasma;
    if (s.hasEpsProfile())
        d->errors.append(tr("«%1» с профилем eps не поворачивается: координаты формулы пришлось бы поворачивать внутри самой "
                            "формулы. Задайте объекту постоянную eps",
                            "'%1' with an eps profile cannot be rotated: the formula coordinates would have to be rotated "
                            "inside the formula itself. Give the object a constant eps")
                             .arg(label));
    if (!s.nText.trimmed().isEmpty() || !s.bText.trimmed().isEmpty() || !s.yText.trimmed().isEmpty() ||
        !s.sigmaText.trimmed().isEmpty())
        d->errors.append(tr("«%1»: плазма формулой не поворачивается — задайте концентрацию числом",
                            "'%1': plasma given by a formula cannot be rotated - set the density as a number")
                             .arg(label));
    if (pl.bOn || pl.yOn || pl.sigmaOn || pl.hasFile())
        d->errors.append(tr("«%1»: у поворачиваемой фигуры плазма задаётся только концентрацией N числом — подмагничивание "
                            "B, потери Y и sigma и величины из файла повернуть нечем. Уберите их у этой фигуры",
                            "'%1': for a rotated shape plasma is set only by the density N as a number - magnetization "
                            "B, losses Y and sigma and quantities from files cannot be rotated. Remove them from this "
                            "shape")
                             .arg(label));
    if (checks::moves(s))
        d->errors.append(tr("«%1» движется — движущийся блок поворачивать нельзя",
                            "'%1' is moving - a moving block cannot be rotated")
                             .arg(label));
    const QPointF pivot = sweepPivot(p);
    const Box& b = p.box;
    // Each sweep angle's rotated bounds are tested against the box. Only the first angle that
    // overflows is reported.
    for (double angle : p.sweepAngles) {
        double x0, x1, y0, y1;
        rotatedShape(s, pivot, angle).bounds(&x0, &x1, &y0, &y1);
        if (x0 < b.xMin || x1 > b.xMax || y0 < b.yMin || y1 > b.yMax) {
            d->warnings.append(tr("«%1» при повороте на %2 град. выходит за счётную область — ядро отрежет вылезшую часть",
                                  "'%1' at a rotation by %2 deg. goes beyond the computational domain - the kernel will "
                                  "cut off the protruding part")
                                   .arg(label, formatCompact(angle)));
            break;
        }
    }
    // A rotated sector is written with its angles shifted by the sweep angle; the
    // kernels refuse sector angles outside 0...2 pi.
    if (s.kind == Circle && s.a2 - s.a1 < 6.283185306179586) {
        const double a1 = checks::asWritten(s.a1);
        const double a2 = checks::asWritten(s.a2);
        for (double angle : p.sweepAngles) {
            // The sector's angles as written, shifted by the sweep angle converted to radians.
            const double from = a1 + angle * kDegree;
            const double to = a2 + angle * kDegree;
            // The first angle that pushes either end outside the range is reported, then the loop
            // stops.
            if (from < 0 || to > checks::kMaxSectorAngle) {
                d->errors.append(tr("сектор «%1» при повороте на %2 град. получает углы %3...%4 рад вне 0...2*pi — ядро "
                                    "отвергнет блок. Задайте углы сектора так, чтобы при всех углах поворота они оставались "
                                    "в этих пределах",
                                    "sector '%1' at a rotation by %2 deg. gets the angles %3...%4 rad outside 0...2*pi - "
                                    "the kernel will reject the block. Set the sector angles so that they stay within "
                                    "these limits at every rotation angle")
                                     .arg(label, formatCompact(angle), formatCompact(from), formatCompact(to)));
                break;
            }
        }
    }
}

void checkSweep(const Project& p, Diagnostics* d)
{
    if (!p.sweep)
        return;
    if (p.sweepShapes.isEmpty())
        d->errors.append(tr("поворот объекта включён, но не выбрано ни одной фигуры, которую поворачивать",
                            "object rotation is enabled, but no shape to rotate is selected"));
    if (p.sweepAngles.isEmpty())
        d->errors.append(tr("поворот объекта включён, но не задано ни одного угла",
                            "object rotation is enabled, but no angle is set"));
    if (p.freqs.size() > 1)
        d->errors.append(tr("поворот объекта считается на одной частоте: точка .s подписывается углом, и точки разных частот "
                            "смешались бы. Оставьте одну частоту",
                            "object rotation is computed at a single frequency: the .s point is labelled with the angle, "
                            "and points of different frequencies would get mixed. Leave one frequency"));
    if (!p.variants.isEmpty())
        d->errors.append(tr("поворот объекта и варианты геометрии в одном задании не сочетаются: результаты вариантов легли "
                            "бы в один .s под одними подписями. Отключите варианты — опорный шаг без объекта свип делает "
                            "сам",
                            "object rotation and geometry variants cannot be combined in one task: the results of the "
                            "variants would go into one .s under the same labels. Disable the variants - the sweep makes "
                            "the reference step without the object itself"));
    if (p.excitation.size() > 1)
        d->errors.append(tr("поворот объекта и возбуждение нескольких входов по очереди в одном задании не сочетаются: точка "
                            ".s подписана углом, и столбцы матрицы смешались бы. На странице «Что считать» оставьте в "
                            "очереди один вход",
                            "object rotation and exciting several ports in turn cannot be combined in one task: the .s "
                            "point is labelled with the angle, and the matrix columns would get mixed. On the \"What to "
                            "compute\" page leave one port in the queue"));
    QSet<QString> tags;
    for (double angle : p.sweepAngles) {
        // Two angles with the same file tag write the same files. Only the first such repeat is
        // reported.
        const QString tag = sweepFileTag(angle);
        if (tags.contains(tag)) {
            d->errors.append(tr("угол поворота %1 град. задан дважды — оба шага пишут в одни и те же файлы",
                                "rotation angle %1 deg. is set twice - both steps write to the same files")
                                 .arg(formatCompact(angle)));
            break;
        }
        tags.insert(tag);
    }
    QSet<QString> labels;
    for (double angle : p.sweepAngles) {
        // Angles are compared through their formatted sweep labels, which catches angles equal
        // modulo 360 even when their file tags differ.
        const QString label = formatCompact(sweepLabel(angle));
        if (labels.contains(label)) {
            d->warnings.append(tr("углы поворота совпадают по модулю 360 (%1 град.) — одна и та же сцена посчитается дважды",
                                  "rotation angles coincide modulo 360 (%1 deg.) - the same scene will be computed twice")
                                   .arg(label));
            break;
        }
        labels.insert(label);
    }
    // Each rotated id must name a shape. When several shapes share an id, the last one found is
    // checked.
    for (int id : p.sweepShapes) {
        const Shape* shape = nullptr;
        for (const Shape& s : p.shapes)
            if (s.id == id)
                shape = &s;
        if (!shape)
            d->errors.append(tr("поворачивается несуществующая фигура %1", "non-existent shape %1 is rotated").arg(id));
        else
            checkRotatedShape(p, *shape, d);
    }
}

void checkExcitation(const Project& p, Diagnostics* d)
{
    // Only with an S-matrix and a queue shorter than the port list. The missing ports are named by
    // their 1-based position in the list, not by id.
    if (!p.excitation.isEmpty() && p.excitation.size() < p.ports.size() && p.sMatrix) {
        QStringList missing;
        for (int i = 0; i < p.ports.size(); ++i)
            if (!p.excitation.contains(p.ports[i].id))
                missing.append(QString::number(i + 1));
        if (!missing.isEmpty())
            d->warnings.append(tr("матрица будет неполной: не возбуждаются порты %1 — их столбцы S останутся пустыми",
                                  "the matrix will be incomplete: ports %1 are not excited - their S columns will stay "
                                  "empty")
                                   .arg(missing.join(QStringLiteral(", "))));
    }
    // The active-port checks below apply only when the queue is empty; a non-empty queue decides
    // the excitation instead.
    if (!p.excitation.isEmpty())
        return;
    const int active = int(p.activePorts().size());
    if (active == 0) {
        d->warnings.append(tr("ни один порт не активен — возбуждения не будет", "no port is active - there will be no "
                                                                              "excitation"));
        // The S-matrix is computed from the excited ports' waves after the run.
        if (p.sMatrix && !p.ports.isEmpty())
            d->errors.append(tr("S-матрицу без возбуждённого порта не посчитать: после счёта ядро останавливает каждый "
                                "шаг («There are no exited inputs»), в .s нули (RESULT 2). Сделайте порт активным или "
                                "выключите S-матрицу",
                                "the S-matrix cannot be computed without an excited port: after the run the kernel stops "
                                "every step (\"There are no exited inputs\"), zeros in the .s (RESULT 2). Make a port "
                                "active or switch the S-matrix off"));
    }
    else if (active > 1 && p.sMatrix)
        d->warnings.append(tr("активных портов %1: .s не будет матрицей рассеяния — на каждом порту придёт сумма откликов. "
                              "Смотрите поля и ДН; для полной матрицы включите возбуждение портов по очереди",
                              "%1 active ports: .s will not be a scattering matrix - each port will receive the sum of "
                              "responses. Look at the fields and the radiation pattern; for a full matrix enable exciting "
                              "the ports in turn")
                               .arg(active));
}

}  // namespace

Diagnostics validate(const Project& p)
{
    // Stages only append, in a fixed order, so the order of errors and warnings follows the order
    // of calls.
    Diagnostics d;
    checkTask(p, &d);
    checkPattern(p, &d);
    // The signals file is always required. The S-matrix and pattern files are required only when
    // those outputs are on.
    checkOutputName(p.outFile, true, tr("сигналы", "signals"), &d);
    checkOutputName(p.sFile, p.sMatrix, tr("S-матрица", "S-matrix"), &d);
    checkOutputName(p.patternFile, p.pattern, tr("диаграмма направленности", "radiation pattern"), &d);
    if (p.ports.isEmpty())
        d.errors.append(tr("не задано ни одного порта — возбуждать нечем", "no port is set - nothing to excite"));
    checkBlockNumbers(p, &d);
    // Blocks are numbered across the whole task: written once, handed to each shape.
    QHash<int, QList<writer::EmittedBlock>> blocks;
    // Blocks built for the whole task, with blocks of shape number 0 dropped, grouped by the shape
    // number they belong to.
    for (const writer::EmittedBlock& b : writer::buildBlocks(p, false, nullptr, -1, {}, QString(), false))
        if (b.shape != 0)
            blocks[b.shape].append(b);
    for (const Shape& s : p.shapes)
        checks::checkShape(p, s, blocks.value(s.id), &d);
    for (const Port& port : p.ports)
        checkPort(p, port, &d);
    checkSignalFiles(p, &d);
    checkSplit(p, &d);
    checkVariants(p, &d);
    checkEpsFiles(p, &d);
    checkQueue(p, &d);
    checkSMatrixWindow(p, &d);
    checkSweep(p, &d);
    checkPlacement(p, &d);
    bool lossy = false;
    // Only the lossy flag is used here; the converted text is dropped.
    toCp1251(p.description, &lossy);
    if (lossy)
        d.errors.append(tr("в описании есть символы, которых нет в CP1251 (греческие буквы, стрелки): пишите 'eps', '->'",
                           "the description contains characters that are not in CP1251 (Greek letters, arrows): write "
                           "'eps', '->'"));
    checkExcitation(p, &d);
    const int steps = p.stepCount();
    if (steps > 60) {
        // About 14 s a step for a 240x80 grid at a 1 mm step, growing with the nodes and with the
        // time steps a finer grid needs for the same run time.
        const double mm = toMillimeters(p.delta, p.lengthUnit);
        // Node counts from the box extent and the grid step in the project's own length unit. The
        // step for the rate comes from toMillimeters.
        const double nx = std::round((p.box.xMax - p.box.xMin) / p.delta), ny = std::round((p.box.yMax - p.box.yMin) / p.delta);
        // Scales 14 s a step by the node count relative to 240 x 80 and divides by the step in mm.
        // Example: 120 steps on a 240 x 80 grid at 1 mm give 28 min. A step that converts to zero
        // mm gives 0.
        const double minutes = mm > 0 ? steps * 14.0 / 60 * (nx * ny / (240.0 * 80)) / mm : 0;
        d.warnings.append(tr("шагов расчёта %1 — для сетки %2x%3 с шагом %4 мм это примерно %5 мин счёта (14 с на шаг "
                             "при сетке 240x80 и шаге 1 мм)",
                             "%1 computation steps - for a %2x%3 grid with a %4 mm step this is about %5 min of run "
                             "time (14 s a step at a 240x80 grid and a 1 mm step)")
                              .arg(QString::number(steps), QString::number(nx), QString::number(ny),
                                   QString::number(mm, 'g', 4), QString::number(minutes, 'g', 2)));
    }
    // Warns only when fields is 2 and there are several steps, from several frequencies or a
    // sweep.
    if (p.fields == 2 && (p.freqs.size() > 1 || sweepActive(p)))
        d.warnings.append(tr("выгрузка полей на каждом из %1 шагов — счёт будет очень долгим: ядро переписывает всю сетку на "
                             "каждом такте",
                             "field export at each of %1 steps - the run will be very long: the kernel rewrites the whole "
                             "grid at every time step")
                              .arg(steps));
    return d;
}

}  // namespace quz
