// Checks of a port whose incident wave comes from a signal file: the file name,
// the samples its waveform gives, the run time and the port's waveguide band.
#include "checks_common.h"

#include "geometry.h"
#include "numberformat.h"
#include "sigfile.h"
#include "waveform.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <limits>

namespace quz::checks {

namespace {

// Speed of light in vacuum in millimetres per nanosecond, so dividing it by a length in mm gives a
// frequency in GHz, the unit that the band checks below compare against.
constexpr double kLightMmPerNs = 299.792458;

// The kinds counted as continuous; only for them does a burst that ends well before the run end
// get the silent-port warning in checkFileSignal.
bool continuousWaveform(Waveform kind)
{
    return kind == ToneComb || kind == Chirp || kind == Sawtooth || kind == Triangle || kind == SquareWave;
}

// Cutoff, band and aperture figures always show three decimals, e.g. 6.5 becomes "6.500" and
// 14.98962 becomes "14.990".
QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// Only table and formula signals are checked here; any other kind falls through with nothing
// reported. Each branch stops at its first problem, so at most one error is appended per call.
void checkCustomSignal(const Port& port, const QString& possessive, Diagnostics* d)
{
    const Waveshape& w = port.wave;
    if (w.kind == CustomTable) {
        // Fewer than two points leaves nothing to interpolate, and the ordering loop below would
        // have no pair to compare.
        if (w.table.size() < 2) {
            d->errors.append(tr("у %1 в таблице сигнала %2 точек — ядру нужно не меньше двух",
                                "the signal table of %1 has %2 points - the kernel needs at least two")
                                 .arg(possessive, QString::number(w.table.size())));
            return;
        }
        // Times must rise strictly: equal times fail too, because the loop skips only when the
        // later x is greater. Example: x = 0, 1, 1 reports point 3, since the message numbers
        // points from one (i + 1).
        for (int i = 1; i < w.table.size(); ++i) {
            if (w.table[i].x() > w.table[i - 1].x())
                continue;
            d->errors.append(tr("у %1 в таблице сигнала время не возрастает (точка %2: %3 нс после %4 нс) — ядро отвергнет "
                                "файл",
                                "in the signal table of %1 the time does not increase (point %2: %3 ns after %4 ns) - the "
                                "kernel will reject the file")
                                 .arg(possessive, QString::number(i + 1), formatNumber(w.table[i].x()),
                                      formatNumber(w.table[i - 1].x())));
            return;
        }
    } else if (w.kind == CustomFormula) {
        // The formula is compiled once and reused for the 201 samples below; a parse failure ends
        // the check.
        const ExprProgram program = waveProgram(w);
        if (!program.valid) {
            d->errors.append(tr("у %1 формулу сигнала «%2» разобрать не удалось", "the signal formula '%2' of %1 could "
                                                                               "not be parsed")
                                 .arg(possessive, w.expr));
            return;
        }
        // The value 0 here does not matter: the map only tells unknown() that t is the one known
        // name.
        const QHash<QString, double> onlyT{{QStringLiteral("t"), 0.0}};
        const QStringList unknown = program.unknown(onlyT);
        if (!unknown.isEmpty()) {
            d->errors.append(tr("в формуле сигнала %1 есть неизвестное имя «%2»: переменная здесь только одна — t (нс)",
                                "the signal formula of %1 contains an unknown name '%2': there is only one variable "
                                "here, t (ns)")
                                 .arg(possessive, unknown.join(QStringLiteral(", "))));
            return;
        }
        // Samples the formula at 201 evenly spaced times over its support, both ends included; a
        // 0..10 ns support gives a step of 0.05 ns.
        const WaveSpan span = waveSupport(w);
        int bad = 0;
        for (int i = 0; i <= 200; ++i) {
            const double t = span.begin + i * (span.end - span.begin) / 200;
            const std::optional<double> v = program.eval({{QStringLiteral("t"), t}});
            // A missing result counts as bad, and so does a non-finite one: NaN and both
            // infinities fail the comparison with the largest double.
            if (!v || !(std::fabs(*v) <= std::numeric_limits<double>::max()))
                ++bad;
        }
        if (bad > 0)
            d->errors.append(tr("формула сигнала %1 не даёт числа в %2 точках из 201 — в файл писать нечего",
                                "the signal formula of %1 gives no number at %2 of 201 points - nothing to write to the "
                                "file")
                                 .arg(possessive, QString::number(bad)));
    }
}

}  // namespace

// The plan from sigPlan drives most of the warnings here. When it has fewer than two points, the
// function returns before the timing, band and comb checks, because they all rest on a usable
// plan.
void checkFileSignal(const Project& project, const Port& port, Diagnostics* d)
{
    const QString plain = tr("порт «%1»", "port '%1'").arg(port.name);
    const QString possessive = tr("порта «%1»", "port '%1'").arg(port.name);
    const Waveshape& w = port.wave;

    // A dot is an error on its own. The general file-name check still runs on any non-empty name,
    // so one name can yield both messages.
    if (port.sigFile.contains(QLatin1Char('.')))
        d->errors.append(tr("имя файла сигнала «%1» (%2) не должно содержать точку: расширение .sig ядро дописывает само",
                            "the signal file name '%1' (%2) must not contain a dot: the kernel appends the .sig "
                            "extension itself")
                             .arg(port.sigFile, plain));
    if (!port.sigFile.isEmpty())
        checkFileNamePart(port.sigFile, tr("имя файла сигнала (%1)", "the signal file name (%1)").arg(plain), d);

    // More than 99 tones is only a warning. The message counts the tones past the 99th: 120 tones
    // reports 21.
    const int tones = int(waveTones(w).size());
    if (tones > 99)
        d->warnings.append(tr("у %1 в сигнале %2, а пакет обрабатывает не больше %3: в строку #FREQ файла .sig уйдут "
                              "первые %3, остальные %4 останутся в сигнале, но ни в диаграмму, ни в постобработку не "
                              "попадут",
                              "the signal of %1 has %2, but the package processes at most %3: the first %3 will go into "
                              "the #FREQ line of the .sig file, the remaining %4 will stay in the signal but will enter "
                              "neither the radiation pattern nor post-processing")
                               .arg(possessive,
                                    english() ? plural(tones, QStringLiteral("tone"), QStringLiteral("tones"),
                                                       QStringLiteral("tones"))
                                              : plural(tones, QString::fromUtf8("тон"), QString::fromUtf8("тона"),
                                                       QString::fromUtf8("тонов")),
                                    QStringLiteral("99"), QString::number(tones - 99)));

    // Errors in a custom table or formula do not stop the checks that follow.
    checkCustomSignal(port, possessive, d);

    const SigPlan plan = sigPlan(project, port);
    if (plan.count < 2) {
        d->errors.append(tr("сигнал %1 пуст: точек в файле получилось %2. Проверьте длительность и начало",
                            "the signal of %1 is empty: the file got %2 points. Check the duration and the start")
                             .arg(possessive, QString::number(plan.count)));
        return;
    }
    // Clipping and a short continuous burst are exclusive: only one of the two is reported. The
    // short case needs the plan to end before 90% of the run, e.g. before 9 ns of a 10 ns run.
    if (plan.clipped)
        d->warnings.append(tr("сигнал %1 кончается на %2 нс, а счёт идёт до %3 нс — хвост будет ОБРЕЗАН. Увеличьте время "
                              "счёта или укоротите посылку",
                              "the signal of %1 ends at %2 ns, but the run lasts only until %3 ns - the tail will be CUT "
                              "OFF. Increase the run time or shorten the burst")
                               .arg(possessive, formatNumber(waveSupport(w).end), formatNumber(project.time)));
    else if (plan.t1 < 0.9 * project.time && continuousWaveform(w.kind))
        d->warnings.append(tr("сигнал %1 кончается на %2 нс, а счёт идёт до %3 нс — дальше порт молчит и окно даёт НОЛЬ. "
                              "Для непрерывной формы посылку обычно тянут на весь счёт",
                              "the signal of %1 ends at %2 ns, but the run lasts until %3 ns - after that the port is "
                              "silent and the window gives ZERO. For a continuous waveform the burst is usually extended "
                              "over the whole run")
                               .arg(possessive, formatNumber(plan.t1), formatNumber(project.time)));
    if (plan.coarsened)
        d->warnings.append(tr("шаг записи сигнала %1 укрупнён до %2 нс (шаг ядра %3 нс): точек иначе выходит слишком "
                              "много, и интерполяция огрубит сигнал. Укоротите посылку или возьмите шаг сетки крупнее",
                              "the sample step of the signal of %1 is coarsened to %2 ns (kernel step %3 ns): otherwise "
                              "there would be too many points, and the interpolation will coarsen the signal. Shorten "
                              "the burst or take a coarser grid step")
                               .arg(possessive, formatNumber(plan.sampleStep), formatNumber(plan.kernelStep)));

    // For an aperture of width a in mm filled with relative permittivity eps, n = sqrt(eps), H10
    // cuts off at c/(2an) and H20 at c/(an). With a = 20 and eps = 1 that gives 7.495 and 14.990
    // GHz. Plane-wave ports and non-positive widths skip both checks.
    const WaveBand band = waveBand(w);
    const double a = port.to - port.from;
    if (band.valid && a > 0 && port.mode != PlaneWave) {
        const double eps = portEps(project, port, nullptr);
        // A non-positive permittivity gives n = 0.001 instead of a square root, which makes both
        // cutoffs a thousand times their vacuum values.
        const double n = eps > 0 ? std::sqrt(eps) : 0.001;
        const double fc10 = kLightMmPerNs / (2 * a * n);
        const double fc20 = kLightMmPerNs / (a * n);
        if (band.high > fc20)
            d->warnings.append(tr("полоса сигнала %1 (до %2 ГГц) выше отсечки H20 (%3 ГГц при апертуре %4 мм): выше неё в "
                                  "апертуре живёт не одна мода, и матрица рассеяния, восстановленная по одной, будет "
                                  "неверной. Сузьте полосу или апертуру",
                                  "the signal band of %1 (up to %2 GHz) is above the H20 cutoff (%3 GHz for a %4 mm "
                                  "aperture): above it more than one mode lives in the aperture, and the scattering "
                                  "matrix reconstructed from one mode will be wrong. Narrow the band or the aperture")
                                   .arg(possessive, fixed3(band.high), fixed3(fc20), fixed3(a)));
        if (band.low < fc10)
            d->warnings.append(tr("нижняя часть полосы сигнала %1 (с %2 ГГц) ниже отсечки H10 (%3 ГГц при апертуре %4 мм): "
                                  "на этих частотах волна в такой вход не пойдёт, и точки полосы окажутся пустыми",
                                  "the lower part of the signal band of %1 (from %2 GHz) is below the H10 cutoff (%3 GHz "
                                  "for a %4 mm aperture): at these frequencies the wave will not enter such a port, and "
                                  "those band points will be empty")
                                   .arg(possessive, fixed3(band.low), fixed3(fc10), fixed3(a)));
    }

    // A comb with fewer than two tones is only warned about; the message states that two are
    // taken.
    if (w.kind == ToneComb && w.toneCount < 2)
        d->warnings.append(tr("у %1 в гребёнке задан %2 тон — меньше двух не бывает, взято два",
                              "the comb of %1 has %2 tone - there cannot be fewer than two, two are taken")
                               .arg(possessive, QString::number(w.toneCount)));
}

}  // namespace quz::checks
