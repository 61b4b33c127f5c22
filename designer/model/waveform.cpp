/*
 * Describes the excitation waveforms of a task: which fields each kind reads, its name, hint and
 * one-line summary, the time span it fills, its frequency band and a suggested frequency, its
 * value at a time, and its peak. A Waveshape flows through them. waveSupport gives the span that
 * waveValue tests before anything else and that wavePeak samples across. waveTones feeds both the
 * comb sum in waveValue and the count that toneCutNotice judges. waveProgram compiles a formula
 * once, so that waveValue only evaluates it per sample. Times are in ns and frequencies in GHz,
 * and texts follow the interface language through tr and english().
 */
#include "waveform.h"

#include "numberformat.h"

#include <algorithm>
#include <cmath>

namespace quz {

namespace {

const double kPi = 3.14159265358979323846;
// Dividing a grid step in mm by this gives the kernels' time step in ns.
const double kLightTimesSqrt2 = 423.9705600007665;  // mm/ns
const double kMonocyclePeak = 0.8577638849607068;    // √2·e^(-1/2)
// The most tones the package takes; toneCutNotice speaks only when the list is longer.
const int kMaxTones = 99;

// Widths below 1e-9 ns are raised to that floor, so the Gaussian's s = (t - tc) / width never
// divides by zero and the support keeps a nonzero length.
double effectiveWidth(const Waveshape& w)
{
    return w.width < 1e-9 ? 1e-9 : w.width;
}

// Smooth start over the first 5 % of a comb or chirp; the end is cut hard.
double startRamp(double x)
{
    // Zero outside (0, 1]: silent before the start, and cut hard once tau passes the duration.
    // Over the first 5 % the ramp is a raised cosine; for example x = 0.025 gives 0.5 -
    // 0.5·cos(π/2) = 0.5.
    if (x <= 0 || x > 1)
        return 0;
    if (x < 0.05)
        return 0.5 - 0.5 * std::cos(kPi * x / 0.05);
    return 1;
}

// Returns the fraction of the current period, in [0, 1). fmod keeps the sign of tau, so a negative
// remainder is lifted by one. For f1 = 2 GHz and tau = 0.6 ns: the period is 0.5, the remainder
// 0.1 and the phase 0.2. Callers check that f1 > 0 before calling.
double periodicPhase(double tau, double f1)
{
    const double period = 1 / f1;
    double p = std::fmod(tau, period) / period;
    if (p < 0)
        p += 1;
    return p;
}

QString g4(double v)
{
    return QString::asprintf("%.4g", v);
}

QString g3(double v)
{
    return QString::asprintf("%.3g", v);
}

}  // namespace

// For example, delta = 1 mm gives about 0.00236 ns. A delta of zero or less gives 0.
double kernelTimeStep(double delta)
{
    return delta > 0 ? delta / kLightTimesSqrt2 : 0;
}

// VideoPulse falls through to Monocycle, and Sawtooth and Triangle fall through to SquareWave, so
// each group shares the same flags.
WaveFields waveFields(Waveform kind)
{
    WaveFields f;
    switch (kind) {
    case ToneComb: f.usesBand = f.usesToneCount = f.usesDuration = true; break;
    case Chirp: f.usesBand = f.usesDuration = true; break;
    case SineBurst: f.usesCarrier = f.usesPeriods = true; break;
    case RfPulse: f.usesCarrier = f.usesWidth = true; break;
    case VideoPulse:
    case Monocycle: f.usesWidth = true; break;
    case Trapezoid: f.usesDuration = f.usesEdges = true; break;
    case Sawtooth:
    case Triangle:
    case SquareWave: f.usesRepetition = f.usesDuration = true; break;
    case CustomFormula: f.usesDuration = f.usesFormula = true; break;
    case CustomTable: f.usesTable = true; break;
    }
    return f;
}

QString waveformName(Waveform kind)
{
    switch (kind) {
    case ToneComb: return tr("Гребёнка тонов", "Tone comb");
    case Chirp: return tr("ЛЧМ (чирп)", "LFM (chirp)");
    case SineBurst: return tr("Посылка синуса", "Sine burst");
    case RfPulse: return tr("Радиоимпульс", "RF pulse");
    case VideoPulse: return tr("Видеоимпульс", "Video pulse");
    case Monocycle: return tr("Моноцикл", "Monocycle");
    case Trapezoid: return tr("Трапеция", "Trapezoid");
    case Sawtooth: return tr("Пила", "Sawtooth");
    case Triangle: return tr("Треугольник", "Triangle");
    case SquareWave: return tr("Меандр", "Square wave");
    case CustomFormula: return tr("Своя формула", "Custom formula");
    case CustomTable: return tr("Своя таблица", "Custom table");
    }
    // Reached only for a value outside the listed kinds.
    return tr("Сигнал", "Signal");
}

QString waveformHint(Waveform kind)
{
    switch (kind) {
    case ToneComb:
        return tr("Все частоты полосы сразу, за ОДИН проход вместо свипа. Список тонов уходит в файл строкой "
                  "#FREQ, и постобработка берёт их точными.",
                  "All frequencies of the band at once, in ONE run instead of a sweep. The tone list goes into "
                  "the file as the #FREQ line, and post-processing takes the tones exactly.");
    case Chirp:
        return tr("Несущая плавно едет от нижней частоты к верхней. Спектр гладкий, полосу постобработка "
                  "находит сама.",
                  "The carrier glides smoothly from the lower frequency to the upper one. The spectrum is smooth; "
                  "post-processing finds the band by itself.");
    case SineBurst:
        return tr("Несколько периодов синуса. Один период — «моноимпульс»: самый короткий широкополосный "
                  "сигнал с несущей.",
                  "Several periods of a sine. One period is a \"monopulse\": the shortest wideband signal with "
                  "a carrier.");
    case RfPulse:
        return tr("Несущая под гауссовой огибающей. Гладкие края, спектр — колокол вокруг несущей.",
                  "A carrier under a Gaussian envelope. Smooth edges; the spectrum is a bell around the "
                  "carrier.");
    case VideoPulse:
        return tr("Гауссова шапка без несущей. Спектр от нуля: годится, чтобы посмотреть отклик во времени, "
                  "а не на частоте.",
                  "A Gaussian bump without a carrier. The spectrum starts at zero: suitable for looking at the "
                  "response in time rather than in frequency.");
    case Monocycle:
        return tr("Производная гаусса: нулевое среднее и спектр без постоянной составляющей. Классика "
                  "импульсной рефлектометрии.",
                  "Derivative of a Gaussian: zero mean and a spectrum without a DC component. A classic of "
                  "time-domain reflectometry.");
    case Trapezoid:
        return tr("Видеоимпульс с заданными фронтом и спадом. Чем круче фронт, тем шире спектр.",
                  "A video pulse with given rise and fall times. The steeper the rise, the wider the "
                  "spectrum.");
    case Sawtooth:
        return tr("Пила. Все гармоники частоты повторения сразу, амплитуда падает как 1/n.",
                  "Sawtooth. All harmonics of the repetition frequency at once; the amplitude falls as 1/n.");
    case Triangle:
        return tr("Треугольник. Только нечётные гармоники, спад как 1/n^2 — спектр уже, чем у пилы.",
                  "Triangle. Only odd harmonics, falling as 1/n^2: the spectrum is narrower than that of the "
                  "sawtooth.");
    case SquareWave:
        return tr("Меандр. Нечётные гармоники, спад как 1/n; фронты отвесные, так что спектр самый широкий "
                  "из периодических.",
                  "Square wave. Odd harmonics falling as 1/n; the edges are vertical, so the spectrum is the "
                  "widest of the periodic ones.");
    case CustomFormula:
        return tr("Формула a(t) — любая, какую вздумается. Переменная одна: t в нс. Считаем её мы, в файл "
                  "уходят числа.",
                  "Formula a(t): any you like. There is one variable: t in ns. We evaluate it, and numbers go "
                  "into the file.");
    case CustomTable:
        return tr("Готовые точки: две колонки «время, значение». Так вкладывают измеренный или посчитанный "
                  "на стороне сигнал.",
                  "Ready-made points: two columns \"time, value\". This is how a measured signal or one "
                  "computed elsewhere is supplied.");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

// Both ends are in ns and begin at start, except for a table, which spans its first to its last
// time. A sine burst lasts at least one period: f1 = 2 and 3 periods give 1.5 ns. An f1 of zero or
// less gives a span of zero length. The Gaussian kinds take six widths, and waveValue centres them
// at the third. Negative rise, top or fall times count as zero.
WaveSpan waveSupport(const Waveshape& w)
{
    WaveSpan s;
    s.begin = w.start;
    switch (w.kind) {
    case SineBurst:
        s.end = w.f1 <= 0 ? w.start : w.start + std::max(1, w.periods) / w.f1;
        break;
    case RfPulse:
    case VideoPulse:
    case Monocycle:
        s.end = w.start + 6 * effectiveWidth(w);
        break;
    case Trapezoid:
        s.end = w.start + std::max(0.0, w.rise) + std::max(0.0, w.dur) + std::max(0.0, w.fall);
        break;
    case CustomTable:
        if (w.table.size() < 2)
            return WaveSpan{};
        s.begin = w.table.first().x();
        s.end = w.table.last().x();
        break;
    default:
        s.end = w.start + std::max(0.0, w.dur);
        break;
    }
    return s;
}

namespace {

// Half-width of the spectrum of a Gaussian of width tau (ns), in GHz.
double gaussianBandEdge(double width)
{
    // 1.52 / (π·width): a width of 1 ns gives about 0.484 GHz.
    return width < 1e-9 ? 483831026.9993618 : 1.52 / (kPi * width);
}

}  // namespace

// Returns a default WaveBand for a formula, for a table without tones and for any unlisted kind. A
// sine burst spreads f1/periods to either side, with the low edge clamped at zero: f1 = 2 and 4
// periods give 1.5…2.5. The periodic kinds run from f1 to its tenth harmonic. A trapezoid's top
// edge comes from its slower edge time.
WaveBand waveBand(const Waveshape& w)
{
    const double lo = std::min(w.f1, w.f2);
    const double hi = std::max(w.f1, w.f2);
    WaveBand b;
    b.valid = true;
    switch (w.kind) {
    case ToneComb:
    case Chirp:
        b.low = lo;
        b.high = hi;
        break;
    case SineBurst: {
        const double d = w.f1 / std::max(1, w.periods);
        b.low = std::max(0.0, w.f1 - d);
        b.high = w.f1 + d;
        break;
    }
    case RfPulse: {
        const double d = gaussianBandEdge(w.width);
        b.low = std::max(0.0, w.f1 - d);
        b.high = w.f1 + d;
        break;
    }
    case VideoPulse:
    case Monocycle:
        b.low = 0;
        b.high = gaussianBandEdge(w.width);
        break;
    case Trapezoid: {
        const double m = std::max(w.rise, w.fall);
        b.low = 0;
        b.high = m < 1e-9 ? 318309886.1837907 : 1 / (kPi * m);
        break;
    }
    case Sawtooth:
    case Triangle:
    case SquareWave:
        b.low = w.f1;
        b.high = 10 * w.f1;
        break;
    case CustomTable:
        if (w.tones.isEmpty())
            return WaveBand{};
        b.low = *std::min_element(w.tones.begin(), w.tones.end());
        b.high = *std::max_element(w.tones.begin(), w.tones.end());
        break;
    default:
        return WaveBand{};
    }
    return b;
}

// Gives the middle of the band for a comb, chirp or table. For the Gaussian pulses and the
// trapezoid it gives half of the band's upper edge. A formula gives 0.
double suggestedFreq(const Waveshape& w)
{
    switch (w.kind) {
    case ToneComb:
    case Chirp:
        return (std::min(w.f1, w.f2) + std::max(w.f1, w.f2)) / 2;
    case SineBurst:
    case RfPulse:
    case Sawtooth:
    case Triangle:
    case SquareWave:
        return w.f1;
    case VideoPulse:
    case Monocycle:
        return w.width < 1e-9 ? 241915513.4996809 : 1.52 / (kPi * w.width) / 2;
    case Trapezoid: {
        const double m = std::max(w.rise, w.fall);
        return m < 1e-9 ? 159154943.09189534 : 1 / (kPi * m) / 2;
    }
    case CustomTable:
        if (w.tones.isEmpty())
            return 0;
        return (*std::min_element(w.tones.begin(), w.tones.end()) + *std::max_element(w.tones.begin(), w.tones.end()))
               / 2;
    default:
        return 0;
    }
}

ExprProgram waveProgram(const Waveshape& w)
{
    if (w.kind != CustomFormula)
        return ExprProgram();
    // Compiled with trigonometric arguments taken in radians; any other kind gets an empty
    // program.
    return ExprProgram::compile(w.expr, Radian);
}

// A table returns its own tone list unchanged. A comb spreads at least two tones evenly, both ends
// included: lo = 1, hi = 2 and toneCount = 3 give 1, 1.5, 2. Every other kind gets an empty list.
QList<double> waveTones(const Waveshape& w)
{
    if (w.kind == CustomTable)
        return w.tones;
    QList<double> tones;
    if (w.kind != ToneComb)
        return tones;
    const double lo = std::min(w.f1, w.f2);
    const double hi = std::max(w.f1, w.f2);
    const int n = std::max(2, w.toneCount);
    tones.reserve(n);
    for (int i = 0; i < n; ++i)
        tones.append(lo + i * (hi - lo) / (n - 1));
    return tones;
}

double waveValue(const Waveshape& w, double t, const ExprProgram* program)
{
    // A table is read by time with linear interpolation and needs its times in ascending order.
    // Before and after the table the value is 0.
    if (w.kind == CustomTable) {
        const QList<QPointF>& pts = w.table;
        if (pts.size() < 2 || t < pts.first().x() || t > pts.last().x())
            return 0;
        qsizetype lo = 0, hi = pts.size() - 1;
        // The search keeps pts[lo].x() <= t and hi > lo until the two are neighbours. With (0, 0),
        // (2, 4) and t = 0.5 the result is 1.
        while (hi - lo > 1) {
            const qsizetype mid = (lo + hi) / 2;
            if (pts[mid].x() <= t)
                lo = mid;
            else
                hi = mid;
        }
        const QPointF& a = pts[lo];
        const QPointF& b = pts[hi];
        // Equal times would divide by zero, so the left point's value is taken.
        if (b.x() == a.x())
            return a.y();
        return a.y() + (b.y() - a.y()) * (t - a.x()) / (b.x() - a.x());
    }
    const WaveSpan span = waveSupport(w);
    // Every other kind is zero outside its support; tau counts from the start.
    if (t < span.begin || t > span.end)
        return 0;
    const double A = w.amp;
    const double tau = t - w.start;
    switch (w.kind) {
    case ToneComb: {
        if (w.dur <= 0)
            return 0;
        double sum = 0;
        // Unit sines are summed, so the comb's peak can reach the tone count times A; wavePeak
        // therefore samples it.
        for (double f : waveTones(w))
            sum += std::sin(2 * kPi * f * tau);
        return A * sum * startRamp(tau / w.dur);
    }
    case Chirp: {
        const double lo = std::min(w.f1, w.f2);
        const double hi = std::max(w.f1, w.f2);
        const double T = w.dur < 1e-9 ? 1e-9 : w.dur;
        // The phase is the integral of a frequency that rises linearly from lo at tau = 0 to hi at
        // tau = T.
        return A * std::sin(2 * kPi * (lo * tau + (hi - lo) * tau * tau / (2 * T))) * startRamp(tau / T);
    }
    case SineBurst:
        return A * std::sin(2 * kPi * w.f1 * tau);
    case RfPulse:
    case VideoPulse:
    case Monocycle: {
        const double width = effectiveWidth(w);
        // The centre sits three widths after the start, the middle of the six-width support, so
        // the envelope is exp(-9) at both edges.
        const double tc = w.start + 3 * width;
        const double s = (t - tc) / width;
        const double envelope = std::exp(-s * s);
        if (w.kind == RfPulse)
            return A * envelope * std::sin(2 * kPi * w.f1 * (t - tc));
        if (w.kind == VideoPulse)
            return A * envelope;
        // The derivative shape -2·s·e^(-s²) peaks at |s| = 1/√2 with √2·e^(-1/2); dividing by that
        // makes the extremes ±A.
        return A * (-2 * s * envelope) / kMonocyclePeak;
    }
    case Trapezoid: {
        const double R = std::max(0.0, w.rise);
        const double F = std::max(0.0, w.dur);
        // With a rise of zero this branch is never taken, because tau ≥ 0 inside the support, so
        // it cannot divide by zero.
        if (tau < R)
            return A * tau / R;
        if (tau < R + F)
            return A;
        // The fall reaches zero at tau = R + F + fall, which is the support's end.
        return w.fall > 0 ? A * (1 - (tau - R - F) / w.fall) : 0;
    }
    case Sawtooth:
        // Rises linearly from -A to A in each period. An f1 of zero or less holds -A.
        return w.f1 <= 0 ? -A : A * (2 * periodicPhase(tau, w.f1) - 1);
    case Triangle: {
        if (w.f1 <= 0)
            return 0;
        const double p = periodicPhase(tau, w.f1);
        // The wave is 0 at phase 0, A at 0.25, -A at 0.75 and 0 again at 1.
        if (p < 0.25)
            return 4 * A * p;
        if (p < 0.75)
            return A * (2 - 4 * p);
        return A * (4 * p - 4);
    }
    case SquareWave:
        if (w.f1 <= 0)
            return A;
        return periodicPhase(tau, w.f1) < 0.5 ? A : -A;
    // The formula gets the absolute time t, not tau. A failed evaluation gives 0.
    case CustomFormula: {
        if (!program || !program->valid)
            return 0;
        QHash<QString, double> vars;
        vars.insert(QStringLiteral("t"), t);
        const std::optional<double> v = program->eval(vars);
        return v ? A * *v : 0;
    }
    default:
        return 0;
    }
}

// A table's peak is its largest |y|. Only a comb and a valid formula are sampled, at 40001 even
// points across the span. Every other kind, and a sampled peak at or below 1e-12, gives |amp|.
double wavePeak(const Waveshape& w)
{
    const double fallback = std::fabs(w.amp);
    if (w.kind == CustomTable) {
        double peak = 0;
        for (const QPointF& p : w.table)
            peak = std::max(peak, std::fabs(p.y()));
        return peak;
    }
    ExprProgram program;
    if (w.kind == CustomFormula) {
        program = waveProgram(w);
        if (!program.valid)
            return fallback;
    } else if (w.kind != ToneComb) {
        return fallback;
    }
    const WaveSpan span = waveSupport(w);
    double peak = 0;
    for (int i = 0; i <= 40000; ++i) {
        const double t = span.begin + i * (span.end - span.begin) / 40000;
        peak = std::max(peak, std::fabs(waveValue(w, t, &program)));
    }
    return peak <= 1e-12 ? fallback : peak;
}

// The Russian forms follow the last two digits: 11…14 take many, an ending of 1 takes one, and 2…4
// take few. For example, 21 gives one, 12 gives many and 23 gives few. English takes one only for
// ±1, and the number is printed with its sign.
QString plural(int n, const QString& one, const QString& few, const QString& many)
{
    // 64-bit magnitude: |INT_MIN| does not fit an int.
    const long long a = n < 0 ? -static_cast<long long>(n) : n;
    QString form;
    if (english()) {
        form = a == 1 ? one : many;
    } else {
        const long long m = a % 100;
        if (m >= 11 && m <= 14)
            form = many;
        else if (m % 10 == 1)
            form = one;
        else if (m % 10 >= 2 && m % 10 <= 4)
            form = few;
        else
            form = many;
    }
    return QStringLiteral("%1 %2").arg(n).arg(form);
}

namespace {

QString toneCount(int n)
{
    return english() ? plural(n, QStringLiteral("tone"), QStringLiteral("tones"), QStringLiteral("tones"))
                     : plural(n, QString::fromUtf8("тон"), QString::fromUtf8("тона"), QString::fromUtf8("тонов"));
}

}  // namespace

// Returns an empty string up to 99 tones. Otherwise it gives two paragraphs: the count against the
// limit, then the range kept, from the first to the 99th tone, and how many tones are dropped.
QString toneCutNotice(const QList<double>& tones)
{
    const int count = int(tones.size());
    if (count <= kMaxTones)
        return QString();
    const QString first = tr("Строка #FREQ в файле называет %1, а пакет берёт не больше %2 — больше не умеют ни "
                             "диаграмма направленности, ни постобработка.",
                             "The #FREQ line in the file names %1, but the package takes at most %2 - neither the "
                             "radiation pattern nor post-processing can handle more.")
                              .arg(toneCount(count))
                              .arg(kMaxTones);
    const QString second = tr("В задание пойдут первые %1 (%2…%3 ГГц), остальные %4 отброшены. Сам сигнал не "
                              "тронут: точки взяты все.",
                              "The first %1 (%2...%3 GHz) will go into the task, the remaining %4 are discarded. "
                              "The signal itself is untouched: all points are taken.")
                               .arg(kMaxTones)
                               .arg(formatCompact(tones.first()), formatCompact(tones.at(kMaxTones - 1)))
                               .arg(count - kMaxTones);
    return first + QStringLiteral("\n\n") + second;
}

QString waveshapeSummary(const Waveshape& w)
{
    const WaveSpan span = waveSupport(w);
    const QString S = tr("%1...%2 нс", "%1...%2 ns").arg(g4(span.begin), g4(span.end));
    const double lo = std::min(w.f1, w.f2);
    const double hi = std::max(w.f1, w.f2);
    switch (w.kind) {
    case ToneComb: {
        // A count below two divides by one, matching the two tones that waveTones and the label
        // use. For example, toneCount = 1 over 1…2 GHz gives a step of 1.
        const double step = std::fabs(w.f2 - w.f1) / (w.toneCount < 2 ? 1 : w.toneCount - 1);
        return tr("%1 %2...%3 ГГц с шагом %4 ГГц, %5", "%1 %2...%3 GHz with a step of %4 GHz, %5")
            .arg(toneCount(std::max(2, w.toneCount)), g4(lo), g4(hi), g3(step), S);
    }
    case Chirp:
        return tr("несущая от %1 до %2 ГГц за %3 нс, %4", "carrier from %1 to %2 GHz over %3 ns, %4")
            .arg(g4(lo), g4(hi), g4(w.dur), S);
    case SineBurst: {
        const int n = std::max(1, w.periods);
        const QString periods =
            english() ? plural(n, QStringLiteral("period"), QStringLiteral("periods"), QStringLiteral("periods"))
                      : plural(n, QString::fromUtf8("период"), QString::fromUtf8("периода"),
                               QString::fromUtf8("периодов"));
        return tr("%1 на %2 ГГц, %3", "%1 at %2 GHz, %3").arg(periods, g4(w.f1), S);
    }
    case RfPulse:
        return tr("несущая %1 ГГц, огибающая tau = %2 нс, %3", "carrier %1 GHz, envelope tau = %2 ns, %3")
            .arg(g4(w.f1), g4(w.width), S);
    case VideoPulse:
        return tr("шапка tau = %1 нс, %2", "bump tau = %1 ns, %2").arg(g4(w.width), S);
    case Monocycle:
        return tr("моноцикл tau = %1 нс, %2", "monocycle tau = %1 ns, %2").arg(g4(w.width), S);
    case Trapezoid:
        return tr("фронт %1 / полка %2 / спад %3 нс, %4", "rise %1 / flat top %2 / fall %3 ns, %4")
            .arg(g3(w.rise), g3(w.dur), g3(w.fall), S);
    case Sawtooth:
    case Triangle:
    case SquareWave:
        return tr("частота повторения %1 ГГц (период %2 нс), посылка %3",
                  "repetition frequency %1 GHz (period %2 ns), burst %3")
            .arg(g4(w.f1), g4(w.f1 > 0 ? 1 / w.f1 : 0), S);
    case CustomFormula:
        // The formula text is shown as written, in either language.
        return QStringLiteral("a(t) = %1, %2").arg(w.expr, S);
    case CustomTable: {
        if (w.table.size() < 2)
            return tr("таблица пуста — нужно не меньше двух точек",
                      "the table is empty - at least two points are needed");
        const int n = int(w.table.size());
        const QString points =
            english() ? plural(n, QStringLiteral("point"), QStringLiteral("points"), QStringLiteral("points"))
                      : plural(n, QString::fromUtf8("точка"), QString::fromUtf8("точки"), QString::fromUtf8("точек"));
        return QStringLiteral("%1, %2").arg(points, S);
    }
    }
    return QString();
}

}  // namespace quz
