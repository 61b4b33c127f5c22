// The waveguide family of the catalogue: nine components of a standard rectangular guide,
// all for the H-polarisation kernel. The guide is the strip between two metal walls along x;
// only the broad wall a enters the two-dimensional calculation.
#include "catalogue.h"
#include "emit.h"
#include "kit.h"
#include "rf.h"
#include "standards.h"

#include <algorithm>
#include <cmath>

namespace quz::samples {

namespace {

// Speed of light in mm/ns. With frequencies in GHz, kC / f is a free-space wavelength in mm and kC
// / (2a) is the H10 cutoff. For a = 22.86 mm that cutoff is 299.792458 / 45.72 ≈ 6.557 GHz.
constexpr double kC = 299.792458;  // mm/ns
// Pi to double precision, used for the filter's electrical lengths, its phase angles and its extra
// settle time.
constexpr double kPi = 3.14159265358979323846;

using quz::tr;
using kit::mm;
using kit::num;
using kit::snap;

// The chosen standard guide on its grid: interior bottom .. top with three steps below and
// above it, of which the step next to the interior holds the wall.
struct Guide {
    // The table entry chosen by the index. Its name, source, b, band and standard flag feed the
    // summary rows, and its band bounds most sweeps.
    WaveguideStd std;
    // Broad wall in mm, copied from std.a. Every length in the family is a multiple or a fraction
    // of it.
    double a = 0;
    // Grid step in mm: a divided by the cell count the builder asks for, rounded to 1e-6 mm.
    double delta = 0;
    // Lower edge of the interior, three steps above y = 0. Ports and guide walls start here.
    double bottom = 0;
    // Upper edge of the interior, so top - bottom is exactly a. The box height a + 6·delta used by
    // the builders leaves three steps above it.
    double top = 0;
    // H10 cutoff of the empty guide in GHz.
    double fc = 0;
    // Middle of the standard band, rounded to 0.01 GHz. Most samples size their lengths by the
    // guide wavelength at this frequency.
    double f0 = 0;
};

// Reads one parameter by its Latin-1 key and passes 0.0 as the fallback, so a key that v lacks
// reads as zero.
double value(const Values& v, const char* key)
{
    return v.value(QString::fromLatin1(key), 0.0);
}

// Truncates toward zero through static_cast, so 2.9 becomes 2 and -0.5 becomes 0. Used for the
// choice index, the point count and the filter order.
int whole(const Values& v, const char* key)
{
    return static_cast<int>(value(v, key));
}

// Fixes a sample's grid from the chosen standard and the number of cells across a. An empty table
// gives a default Guide with every length zero. Example with a = 22.86 mm and 40 cells: delta =
// 0.5715, bottom = 1.7145, top = 24.5745, fc ≈ 6.557 GHz.
Guide layout(int stdIndex, int cells)
{
    Guide g;
    const QList<WaveguideStd>& table = waveguides();
    if (table.isEmpty())
        return g;
    // An out-of-range index is clamped to the table: -1 picks the first entry and any index past
    // the end picks the last.
    g.std = table[std::clamp(stdIndex, 0, static_cast<int>(table.size()) - 1)];
    g.a = g.std.a;
    // Rounding to 1e-6 mm keeps the step a short decimal; a / delta is then only close to cells,
    // not always equal to it.
    g.delta = std::round(g.a / cells * 1e6) / 1e6;
    g.bottom = 3 * g.delta;
    // Derived from a rather than from cells·delta, so the interior width is exactly the standard
    // broad wall.
    g.top = g.a + 3 * g.delta;
    g.fc = kC / (2 * g.a);
    // Example: a band of 8.2 to 12.4 GHz gives f0 = (20.6 · 0.5 · 100 rounded) / 100 = 10.3 GHz.
    g.f0 = std::round((g.std.fmin + g.std.fmax) * 0.5 * 100) / 100;
    return g;
}

// One choice shared by all nine samples under the key "std". The index it stores is what whole(v,
// "std") hands to layout, and its default comes from defaultWaveguide().
Param stdParam()
{
    return Param::choice(QStringLiteral("std"), tr("Сечение волновода", "Waveguide cross-section"), waveguideChoices(),
                         defaultWaveguide(),
                         tr("EIA/IEC: размеры и полоса по стандарту; ГОСТ 20900-75: сечение по стандарту, полоса "
                            "рассчитана как 1.25-1.9 fc. Ядро двумерное: в расчёт входит только широкая стенка a.",
                            "EIA/IEC: dimensions and band from the standard; GOST 20900-75: cross-section from the "
                            "standard, band calculated as 1.25-1.9 fc. The kernel is two-dimensional: only the broad "
                            "wall a enters the calculation."));
}

// Sweep point count under the key "n", from 2 to 99, with a default set per sample. The builders
// read it with whole(v, "n"); the step sample has no such parameter.
Param pointsParam(int defaultCount)
{
    return Param::integer(QStringLiteral("n"), tr("Частот в свипе", "Frequencies in the sweep"), defaultCount, 2, 99,
                          tr("Больше 99 точек не помещается в один файл .s: ограничение пакета",
                             "More than 99 points do not fit into one .s file: a package limit"));
}

// One-line project description: the sample title, the standard's name, and the broad wall
// formatted by num with 5.
QString describe(const QString& title, const Guide& g)
{
    return tr("%1. Волновод %2, a = %3 мм, H10.", "%1. Waveguide %2, a = %3 mm, H10.")
        .arg(title, g.std.name, num(g.a, 5));
}

// The four rows that open every datasheet in the family. The band row is marked as calculated when
// the entry's standard flag is false. H20 is shown as 2·fc because that mode needs a full
// free-space wavelength across a.
QList<Row> guideRows(const Guide& g)
{
    return {
        {tr("Стандарт", "Standard"), QStringLiteral("%1 (%2)").arg(g.std.name, g.std.source)},
        {tr("Сечение a x b", "Cross-section a x b"),
         tr("%1 x %2 мм", "%1 x %2 mm").arg(num(g.a, 5), num(g.std.b, 5))},
        {tr("Рабочая полоса", "Operating band"),
         tr("%1 - %2 ГГц%3", "%1 - %2 GHz%3")
             .arg(num(g.std.fmin, 4), num(g.std.fmax, 4),
                  g.std.standard ? QString() : tr(" (расчётная)", " (calculated)"))},
        {tr("Отсечка H10 / H20", "Cutoff H10 / H20"),
         tr("%1 / %2 ГГц", "%1 / %2 GHz").arg(num(g.fc, 4), num(2 * g.fc, 4))},
    };
}

// A task of the family started on the guide's grid, domain from the origin.
kit::Builder start(const char* name, const Guide& g, double xMax, double yMax)
{
    // Only the name, step and box are set here; each build adds geometry, ports, sweep and time
    // afterwards.
    kit::Builder b(QString::fromLatin1(name));
    b.project.delta = g.delta;
    // The domain starts at the origin and runs to xMax along x and to yMax along y, in mm.
    b.project.box = {0, xMax, 0, yMax};
    return b;
}

void twoPorts(kit::Builder& b, const Guide& g)
{
    // Both ports span bottom..top, the full interior. Only port 1 gets true as the last argument.
    b.port(tr("вход 1", "port 1"), quz::Left, g.bottom, g.top, true);
    b.port(tr("вход 2", "port 2"), quz::Right, g.bottom, g.top, false);
}

// The standard band of the guide with n points, S-matrix output, and the run time of a
// wave path `length`.
void sweepBand(kit::Builder& b, const Guide& g, int n, double length)
{
    // Always sweeps the standard band. Samples that need another band (the filled section, the
    // step, the filter) call freqs themselves instead of sweepBand.
    b.freqs(g.std.fmin, g.std.fmax, n);
    b.outputs(true, false);
    // The settle time is taken from the wave path, the lowest swept frequency and the empty
    // guide's cutoff, with the last term zero. Only the filter passes a non-zero value there.
    b.time(kit::settleTime(length, g.std.fmin, g.fc, 0));
}

QString waveguideName()
{
    return tr("волновод", "waveguide");
}

// "a, b and c" in the interface language.
QString listing(const QStringList& items)
{
    // Fewer than two items are joined with nothing between them: an empty list gives an empty
    // string and one item gives itself. Two items give "a and b"; three give "a, b and c".
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + tr(" и ", " and ") + items.last();
}

// Straight guide, len guide wavelengths long at the middle of the swept band, optionally filled.
// Example with eps = 4 and fc = 6.557 GHz: fce ≈ 3.279 GHz, and the band becomes 1.25·fce ..
// 1.9·fce = 4.10 .. 6.23 GHz. With eps = 1 the standard band and fc are kept.
Build buildSection(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double eps = value(v, "eps");
    const double len = value(v, "len");
    const int n = whole(v, "n");
    const double fce = g.fc / std::sqrt(eps);
    // Only eps strictly above 1 counts as a filling. At eps = 1 no dielectric is drawn, the ports
    // stay at eps 1 and the standard band is swept.
    const bool filled = eps > 1;
    const double f1 = filled ? std::round(1.25 * fce * 100) / 100 : g.std.fmin;
    const double f2 = filled ? std::round(1.9 * fce * 100) / 100 : g.std.fmax;
    const double fm = (f1 + f2) / 2;
    const double lgm = rf::lambdaGuide(g.a, fm, eps);
    // The length is snapped to the grid, so the section-length row reports the drawn number of
    // wavelengths (L / lgm), which can differ slightly from len.
    const double L = snap(len * lgm, g.delta);

    kit::Builder b = start("wg", g, L, g.a + 6 * g.delta);
    b.project.description = describe(tr("Отрезок волновода", "Waveguide section"), g);
    b.guideX(waveguideName(), 0, L, g.bottom, g.top);
    if (filled)
        b.dielectric(tr("заполнение", "filling"), eps, 0, L, g.bottom, g.top);
    twoPorts(b, g);
    // Runs after twoPorts and changes every port it added. With the automatic choice off, each
    // port uses the filling's eps, so the port mode matches the filled guide.
    for (quz::Port& p : b.project.ports) {
        p.eps = eps;
        p.epsAuto = false;
    }
    // Sets the band and time directly rather than through sweepBand. sweepBand would use the
    // standard band and the empty guide's cutoff, which are both wrong for a filled guide.
    b.freqs(f1, f2, n);
    b.outputs(true, false);
    b.time(kit::settleTime(L, f1, fce, 0));

    QList<Row> rows = guideRows(g);
    if (filled)
        rows.append({tr("Заполнение eps = %1", "Filled with eps = %1").arg(num(eps, 3)),
                     tr("отсечка %1 ГГц, полоса %2 - %3 ГГц", "cutoff %1 GHz, band %2 - %3 GHz")
                         .arg(num(fce, 4), num(f1, 4), num(f2, 4))});
    QStringList waves;
    // Guide wavelength at the lower edge, the middle and the upper edge of the band. A
    // non-positive lambdaGuide result is shown as below cutoff instead of as a length.
    for (double f : {f1, fm, f2}) {
        const double lg = rf::lambdaGuide(g.a, f, eps);
        waves.append(lg > 0 ? mm(lg) : tr("ниже отсечки", "below cutoff"));
    }
    rows.append({tr("λв на %1 / %2 / %3 ГГц", "lambda_g at %1 / %2 / %3 GHz").arg(num(f1, 4), num(fm, 4), num(f2, 4)),
                 QStringLiteral("%1 / %2 / %3").arg(waves[0], waves[1], waves[2])});
    rows.append({tr("Длина отрезка", "Section length"),
                 tr("%1 (%2 λв на %3 ГГц)", "%1 (%2 lambda_g at %3 GHz)").arg(mm(L), num(L / lgm, 3), num(fm, 4))});
    rows.append({tr("Ожидается", "Expected"),
                 tr("|S11| = 0, |S21| = 1 во всей полосе", "|S11| = 0, |S21| = 1 over the whole band")});
    const QStringList notes = {tr("Стенки металлические толщиной в один шаг сетки, как в авторских заданиях. Шаг "
                                  "сетки a/40 = %1 мм.",
                                  "The walls are metal one grid step thick, as in the author's tasks. Grid step a/40 "
                                  "= %1 mm.")
                                   .arg(num(g.delta, 4))};
    return b.done(rows, notes);
}

// Guide four wavelengths long at f0, with a metal iris in its middle. A symmetric iris has two
// jaws of (1 - d)·a/2 each; an asymmetric one has a single jaw of (1 - d)·a. Each jaw is snapped
// to the grid. Example: a = 22.86, delta = 0.5715, d = 0.5, symmetric: jaws of 5.715 mm (10 steps)
// and a window of 11.43 mm.
Build buildIris(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double d = value(v, "d");
    // The flag arrives as a number, and anything above 0.5 counts as set.
    const bool sym = value(v, "sym") > 0.5;
    const double t = value(v, "t");
    const int n = whole(v, "n");
    const double lg0 = rf::lambdaGuide(g.a, g.f0, 1);
    const double L = snap(4 * lg0, g.delta);
    const double xm = snap(L / 2, g.delta);
    // Thickness is snapped and kept at two steps or more. With a = 22.86 and t = 0.05 it comes to
    // exactly 1.143 mm, which is two steps.
    const double T = std::max(snap(g.a * t, g.delta), 2 * g.delta);
    const double h = sym ? snap((1 - d) * g.a / 2, g.delta) : snap((1 - d) * g.a, g.delta);
    // The window is what the snapped jaws leave, so the window row and the thin-iris rows describe
    // the drawn iris, not d·a.
    const double w = sym ? g.a - 2 * h : g.a - h;
    const QString title = sym ? tr("Симметричная индуктивная диафрагма", "Symmetric inductive iris")
                              : tr("Несимметричная индуктивная диафрагма", "Asymmetric inductive iris");

    kit::Builder b = start("iris", g, L, g.a + 6 * g.delta);
    b.project.description = describe(title, g);
    b.guideX(waveguideName(), 0, L, g.bottom, g.top);
    // The lower jaw is centred on xm and rises h from the bottom wall. Only the symmetric case
    // adds the matching upper jaw.
    b.rect(tr("диафрагма, нижняя щека", "iris, lower jaw"), quz::Metal, xm - T / 2, xm + T / 2, g.bottom, g.bottom + h);
    if (sym)
        b.rect(tr("диафрагма, верхняя щека", "iris, upper jaw"), quz::Metal, xm - T / 2, xm + T / 2, g.top - h, g.top);
    twoPorts(b, g);
    sweepBand(b, g, n, L);

    QList<Row> rows = guideRows(g);
    rows.append({tr("Окно d (по сетке)", "Window d (on the grid)"),
                 QStringLiteral("%1 (d/a = %2)").arg(mm(w), num(w / g.a, 3))});
    rows.append({tr("Толщина", "Thickness"), mm(T)});
    // Theory rows are given only for the symmetric iris, at both band edges and at f0, using the
    // drawn window w.
    if (sym) {
        for (double f : {g.std.fmin, g.f0, g.std.fmax}) {
            const double B = rf::irisSusceptance(g.a, w, f);
            rows.append({tr("Тонкая диафрагма, %1 ГГц", "Thin iris, %1 GHz").arg(num(f, 4)),
                         QStringLiteral("B/Y0 = %1, |S11| = %2").arg(num(B, 3), kit::db(rf::shuntReflection(B)))});
        }
    }
    QStringList notes = {tr("Теория: приближение бесконечно тонкой диафрагмы (Маркувиц); толщина делает диафрагму "
                            "«сильнее», поэтому |S11| ядра будет выше.",
                            "Theory: approximation of an infinitely thin iris (Marcuvitz); the thickness makes the iris "
                            "\"stronger\", so the kernel's |S11| will be higher.")};
    if (!sym)
        notes.append(tr("Для несимметричной диафрагмы простой формулы нет — смотрите результат ядра.",
                        "There is no simple formula for an asymmetric iris; see the kernel result."));
    return b.done(rows, notes);
}

// Round metal post at the middle of a guide four wavelengths long, on a finer a/60 grid. The
// diameter is not snapped but is never less than two steps. The centre lies on a grid line in x
// and sits off·a from the axis in y; a positive off moves it up.
Build buildPost(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 60);
    const double dia = value(v, "dia");
    const double off = value(v, "off");
    const int n = whole(v, "n");
    const double lg0 = rf::lambdaGuide(g.a, g.f0, 1);
    const double L = snap(4 * lg0, g.delta);
    const double D = std::max(dia * g.a, 2 * g.delta);
    const QPointF centre(snap(L / 2, g.delta), (g.bottom + g.top) / 2 + off * g.a);

    kit::Builder b = start("post", g, L, g.a + 6 * g.delta);
    b.project.description = describe(tr("Индуктивный штырь", "Inductive post"), g);
    b.guideX(waveguideName(), 0, L, g.bottom, g.top);
    b.circle(tr("штырь", "post"), quz::Metal, centre, D / 2);
    twoPorts(b, g);
    sweepBand(b, g, n, L);

    QList<Row> rows = guideRows(g);
    rows.append({tr("Диаметр штыря", "Post diameter"), QStringLiteral("%1 (d/a = %2)").arg(mm(D), num(D / g.a, 3))});
    rows.append({tr("Смещение от оси", "Offset from the axis"), mm(g.a * off)});
    // Theory rows only for a post on the axis. 1/sqrt(1 + 4X²) is the reflection magnitude of a
    // shunt reactance X: for example, X = 1 gives 1/sqrt(5) ≈ 0.447.
    if (std::fabs(off) < 1e-9) {
        for (double f : {g.std.fmin, g.f0, g.std.fmax}) {
            const double X = rf::postReactance(g.a, D, f);
            rows.append({tr("Тонкий штырь, %1 ГГц", "Thin post, %1 GHz").arg(num(f, 4)),
                         QStringLiteral("X/Z0 = %1, |S11| = %2").arg(num(X, 3), kit::db(1 / std::sqrt(1 + 4 * X * X)))});
        }
    }
    const QStringList notes = {
        tr("Теория: тонкий штырь на оси (Маркувиц); толстый или смещённый штырь отражает иначе, и это показывает ядро.",
           "Theory: a thin post on the axis (Marcuvitz); a thick or offset post reflects differently, and that is what "
           "the kernel shows."),
        tr("Шаг сетки мельче обычного, a/60: окружность на сетке — «лесенка».",
           "The grid step is finer than usual, a/60: a circle on the grid is a \"staircase\".")};
    return b.done(rows, notes);
}

// Symmetric junction of the guide of width a1 with one of width a2, each half L long. Both sides
// move in by s = (a1 - ratio·a1)/2, snapped, so a ratio above 1 gives a negative s and a wider
// second half. Example: a1 = 22.86, delta = 0.5715, ratio 0.85: s = 1.7145 (3 steps), a2 = 19.431,
// fc2 ≈ 7.714 GHz.
Build buildStep(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double r = value(v, "ratio");
    const double a1 = g.a;
    const double s = snap((a1 - r * a1) / 2, g.delta);
    const double a2 = a1 - 2 * s;
    const double fc2 = kC / (2 * a2);
    constexpr double kUpper = 0.95 * 3;  // below the H20 cut-off of the second half with a margin
    // The band starts 10 % above the second half's cutoff and ends at kUpper·fc2. Both ends are
    // rounded to 0.01 GHz and clamped into the standard band. In the example, f1 = max(8.49,
    // fmin).
    const double f1 = std::max(std::round(1.1 * fc2 * 100) / 100, g.std.fmin);
    const double f2 = std::min(std::round(kUpper * fc2 * 100) / 100, g.std.fmax);
    // Each half is two guide wavelengths long in the first half at the middle of the computed
    // band. The domain is 2L long.
    const double L = snap(2 * rf::lambdaGuide(a1, (f1 + f2) / 2, 1.0), g.delta);
    const double amax = std::max(a1, a2);
    // Centre line shared by both halves, three steps plus half the wider width above y = 0, so the
    // wider half keeps three steps on each side.
    const double yc = 3 * g.delta + amax / 2;

    kit::Builder b = start("step", g, 2 * L, amax + 6 * g.delta);
    b.project.description = describe(tr("Ступенька по ширине волновода", "Step in waveguide width"), g);
    // Draws one wall from x = 0 to x = 2L with a vertical jog at x = L. A sign of -1 gives the
    // lower wall and +1 the upper; the wall sits a1/2 from yc, then a2/2.
    const auto wall = [&](const QString& name, double sign) {
        const double y1 = yc + sign * a1 / 2;
        const double y2 = yc + sign * a2 / 2;
        b.polyline(name, quz::Metal, {{0, y1}, {L, y1}, {L, y2}, {2 * L, y2}});
    };
    wall(tr("нижняя стенка", "bottom wall"), -1);
    wall(tr("верхняя стенка", "top wall"), 1);
    // Each port spans its own half's width. Both ids are kept so that both ports are excited in
    // turn.
    const int p1 = b.port(tr("вход 1 (a1)", "port 1 (a1)"), quz::Left, yc - a1 / 2, yc + a1 / 2, true).id;
    const int p2 = b.port(tr("вход 2 (a2)", "port 2 (a2)"), quz::Right, yc - a2 / 2, yc + a2 / 2, false).id;
    b.project.excitation = {p1, p2};
    // Fixed at 21 points, because the step sample offers no point-count parameter.
    b.freqs(f1, f2, 21);
    b.outputs(true, false);
    // The settle time uses the higher of the two cutoffs, which belongs to the narrower half.
    b.time(kit::settleTime(2 * L, f1, std::max(fc2, g.fc), 0));

    QList<Row> rows = guideRows(g);
    rows.append({tr("Ширины a1 -> a2", "Widths a1 -> a2"), tr("%1 -> %2 мм", "%1 -> %2 mm").arg(num(a1, 5), num(a2, 5))});
    rows.append({tr("Отсечки H10", "Cutoffs H10"), tr("%1 / %2 ГГц", "%1 / %2 GHz").arg(num(g.fc, 4), num(fc2, 4))});
    rows.append({tr("Полоса расчёта", "Calculation band"),
                 tr("%1 - %2 ГГц (обе половины одномодовые)", "%1 - %2 GHz (both halves single-mode)")
                     .arg(num(f1, 4), num(f2, 4))});
    const QStringList notes = {tr("Оба входа возбуждаются по очереди, поэтому в файле .s полная матрица 2x2. Ширины "
                                  "входов разные, поэтому S11 и S22 различаются.",
                                  "Both ports are excited in turn, so the .s file holds the full 2x2 matrix. The ports "
                                  "have different widths, so S11 and S22 differ.")};
    return b.done(rows, notes);
}

// 90-degree bend. The input arm runs along x from the left boundary. The output arm rises to the
// top boundary between x = L and x = xr. Each arm is about two wavelengths at f0. The outer wall
// cuts the corner by o along each wall, and o = 0 gives a square corner. Example: cut 0.6 with a =
// 22.86 gives o = 13.716 mm, exactly 24 steps.
Build buildBend(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double cut = value(v, "cut");
    const double L = snap(2 * rf::lambdaGuide(g.a, g.f0, 1.0), g.delta);
    const double o = snap(cut * g.a, g.delta);
    const double xr = g.a + L;  // the outer wall of the output arm

    kit::Builder b = start("bend", g, xr + 3 * g.delta, g.top + L);
    b.project.description = describe(tr("H-изгиб 90 град. со срезанным углом", "H-bend 90 deg. with a mitred corner"), g);
    // The outer wall starts at the lower edge of the input arm. It passes either through both ends
    // of the 45-degree face or through the square corner, then climbs the right side of the output
    // arm to the top boundary.
    QList<QPointF> outer = {{0, g.bottom}};
    if (o > 0)
        outer << QPointF(xr - o, g.bottom) << QPointF(xr, g.bottom + o);
    else
        outer << QPointF(xr, g.bottom);
    outer << QPointF(xr, g.top + L);
    b.polyline(tr("наружная стенка", "outer wall"), quz::Metal, outer);
    // Upper edge of the input arm as far as x = L, then up along the left side of the output arm.
    b.polyline(tr("внутренняя стенка", "inner wall"), quz::Metal, {{0, g.top}, {L, g.top}, {L, g.top + L}});
    b.port(tr("вход 1", "port 1"), quz::Left, g.bottom, g.top, true);
    // The second port lies on the top boundary and spans the output arm from L to xr, a width of
    // a.
    b.port(tr("вход 2", "port 2"), quz::Top, L, xr, false);
    // The wave path for the settle time is both arms plus a for the corner.
    sweepBand(b, g, whole(v, "n"), 2 * L + g.a);

    QList<Row> rows = guideRows(g);
    rows.append({tr("Срез угла", "Corner mitre"),
                 o > 0 ? tr("%1 по каждой стенке (%2 a)", "%1 along each wall (%2 a)").arg(mm(o), num(o / g.a, 3))
                       : tr("нет — прямой угол", "none, square corner")});
    rows.append({tr("Плечи", "Arms"), tr("по %1 (2 λв)", "%1 each (2 lambda_g)").arg(mm(L))});
    const QStringList notes = {
        tr("Формулы для изгиба со срезом нет — его настраивают. Меняйте долю среза и сравнивайте "
           "|S11|: прямой угол отражает заметно сильнее.",
           "There is no formula for a mitred bend; it is tuned. Change the mitre fraction and "
           "compare |S11|: a square corner reflects noticeably more."),
        // A 45-degree face a few dozen steps long is a staircase: the deep minimum of the computed
        // rows is the staircase's, and it moves when the grid is refined.
        tr("Ядро считает срез таким, каким его рисует сетка: с шагом a/40 грань 45° — «лесенка», и числа ядра "
           "относятся к ней. Для среза по умолчанию лучшее согласование на этой сетке — около 10.5 ГГц; при вдвое "
           "меньшем шаге минимум уходит примерно к 10.9 ГГц, а |S11| на 10.5 ГГц поднимается примерно до -35 дБ. "
           "Сравнивайте срезы на одной сетке.",
           "The kernel computes the mitre as the grid draws it: with a step of a/40 the 45-degree face is a "
           "\"staircase\", and the kernel's numbers belong to it. For the default mitre the best match on this grid "
           "lies near 10.5 GHz; at half the step the minimum moves to about 10.9 GHz and |S11| at 10.5 GHz rises to "
           "about -35 dB. Compare mitres on the same grid.")};
    return b.done(rows, notes);
}

// Straight guide of length W = 2L + a. A branch of width a leaves its middle, between x = L and x
// = L + a, and runs up to the top boundary. The upper wall is split into two polylines that turn
// up along the branch. All three ports are excited.
Build buildTee(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double L = snap(2 * rf::lambdaGuide(g.a, g.f0, 1.0), g.delta);
    const double W = 2 * L + g.a;

    kit::Builder b = start("tee", g, W, g.top + L);
    b.project.description = describe(tr("H-плоскостной тройник", "H-plane tee"), g);
    // The middle point at W/2 does not bend the wall; the bottom wall stays a straight line.
    b.polyline(tr("нижняя стенка", "bottom wall"), quz::Metal, {{0, g.bottom}, {W / 2, g.bottom}, {W, g.bottom}});
    b.polyline(tr("стенка слева от ответвления", "wall left of the branch"), quz::Metal,
               {{0, g.top}, {L, g.top}, {L, g.top + L}});
    b.polyline(tr("стенка справа от ответвления", "wall right of the branch"), quz::Metal,
               {{g.a + L, g.top + L}, {g.a + L, g.top}, {W, g.top}});
    const int p1 = b.port(tr("вход 1", "port 1"), quz::Left, g.bottom, g.top, true).id;
    const int p2 = b.port(tr("вход 2", "port 2"), quz::Right, g.bottom, g.top, false).id;
    const int p3 = b.port(tr("вход 3 (ответвление)", "port 3 (branch)"), quz::Top, L, g.a + L, false).id;
    b.project.excitation = {p1, p2, p3};
    // The settle time's wave path is a + 3L, which is longer than the straight run W = 2L + a.
    sweepBand(b, g, whole(v, "n"), g.a + 3 * L);

    QList<Row> rows = guideRows(g);
    rows.append({tr("Плечи", "Arms"), tr("по %1", "%1 each").arg(mm(L))});
    // Built after sweepBand and the excitation list, so both numbers come from the finished
    // project.
    rows.append({tr("Шагов расчёта", "Calculation steps"),
                 tr("%1 = 3 возбуждения x %2 частот", "%1 = 3 excitations x %2 frequencies")
                     .arg(b.project.stepCount())
                     .arg(b.project.freqs.size())});
    const QStringList notes = {tr("Все три входа возбуждаются по очереди, поэтому в файле .s полная матрица 3x3. Три "
                                  "плеча тройника без потерь нельзя согласовать одновременно; это видно по S11, S22, "
                                  "S33.",
                                  "All three ports are excited in turn, so the .s file holds the full 3x3 matrix. All "
                                  "three arms of a lossless tee cannot be matched at once; this shows in S11, S22, "
                                  "S33.")};
    return b.done(rows, notes);
}

// Impedance inverter K/Z0 of a thin inductive iris with reactance x.
double inverterOf(double x)
{
    return (std::sqrt(1 + 4 * x * x) - 1) / (2 * x);
}

// Chebyshev bandpass of order n. It computes the prototype values, then n + 1 inverters K, the
// iris reactances X and windows d, and finally n resonator lengths l, all on an a/48 grid. The
// resonators place the irises at positions p, and every datasheet row shows the values as drawn.
Build buildFilter(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 48);
    const int n = whole(v, "order");
    const double w = value(v, "fbw") / 100;
    const double ripple = value(v, "ripple");
    const double f0req = value(v, "f0");
    const double a = g.a;
    const double delta = g.delta;
    QStringList notes;

    // f0 is kept within lo..hi so that f0·(1 - w) ≥ fmin and f0·(1 + w) ≤ fmax. Example: fmin 8.2,
    // fmax 12.4, w = 0.05 gives 8.63 .. 11.81 GHz.
    const double lo = g.std.fmin / (1 - w);
    const double hi = g.std.fmax / (1 + w);
    double f0 = f0req;
    if (f0req < lo || f0req > hi) {
        // Below lo, lo is taken, or hi when w is too wide for the band (lo > hi). Above hi, hi is
        // taken. The result is rounded to 0.01 GHz and reported in a note.
        const double f = f0req < lo ? std::min(hi, lo) : hi;
        f0 = std::round(f * 100) / 100;
        notes.append(tr("Частота %1 ГГц вне полосы сечения — взята %2 ГГц.",
                        "Frequency %1 GHz is outside the band of the cross-section; %2 GHz is used.")
                         .arg(num(f0req, 4), num(f0, 4)));
    }
    // Passband edges at f0·(1 ∓ w/2). With f0 = 10 and w = 0.05 they are 9.75 and 10.25 GHz.
    const double f1 = f0 * (1 - w / 2);
    const double f2 = f0 * (1 + w / 2);
    const double lg0 = rf::lambdaGuide(a, f0, 1.0);
    const double lg1 = rf::lambdaGuide(a, f1, 1.0);
    const double lg2 = rf::lambdaGuide(a, f2, 1.0);
    // gk is read at indices 0 to n + 1, so it must hold n + 2 values: g1..gn plus the terms on
    // either side.
    const QList<double> gk = rf::chebyshev(n, ripple);
    // Pi times the fractional bandwidth in guide wavelength. lg1 is the longer of the two because
    // lambda_g falls as the frequency rises, so wl is positive.
    const double wl = kPi * (lg1 - lg2) / lg0;

    // A thin inductive iris realises only inverters below 1 (positive reactance); a larger
    // one is replaced by the inverter of the widest window the grid can draw, one step
    // per jaw, instead of closing the guide.
    const double widest = a - 2 * delta;
    // Thin-iris reactance of the widest drawable window, from a/lambda_g0 · tan²(π·widest/(2a)).
    // kWidest is its inverter and replaces any K that is not below 1.
    const double xWidest = a / lg0 * std::pow(std::tan(kPi * widest / (2 * a)), 2);
    const double kWidest = inverterOf(xWidest);
    // K, X and d are indexed 0..n, one per iris. l uses 1..n, one per resonator, and l[0] stays
    // zero.
    QList<double> K(n + 1, 0.0), X(n + 1, 0.0), d(n + 1, 0.0), l(n + 1, 0.0);
    for (int j = 0; j <= n; ++j) {
        // The two end inverters, j = 0 and j = n, take a square root; the inner ones do not. For
        // order 1 both inverters are end inverters and there are no inner ones.
        if (j == 0)
            K[j] = std::sqrt(wl / (2 * gk[0] * gk[1]));
        if (j == n)
            K[j] = std::sqrt(wl / (2 * gk[n] * gk[n + 1]));
        if (j > 0 && j < n)
            K[j] = wl / (2 * std::sqrt(gk[j] * gk[j + 1]));
        // The negated test also sends a NaN to the replacement. The note numbers irises from 1, as
        // the datasheet rows do.
        if (!(K[j] < 1)) {
            notes.append(tr("Инвертор %1 (K/Z0 = %2) не ниже 1: индуктивная диафрагма его не даёт — окно закрылось бы. "
                            "Взято самое широкое окно, которое рисует сетка (%3, K/Z0 = %4). Уменьшите полосу или "
                            "увеличьте пульсации.",
                            "Inverter %1 (K/Z0 = %2) is not below 1: no inductive iris realises it, the window would "
                            "close. The widest window the grid can draw is used (%3, K/Z0 = %4). Reduce the bandwidth "
                            "or increase the ripple.")
                             .arg(QString::number(j + 1), num(K[j], 3), mm(widest), num(kWidest, 4)));
            K[j] = kWidest;
        }
        // Reactance from the inverter, the inverse of inverterOf. K = 0.618 gives X = 1, and as K
        // approaches 1 the reactance grows without bound.
        X[j] = K[j] / (1 - K[j] * K[j]);
        // The kernel puts every face on a grid line: each jaw is a whole number of steps (at
        // least one, and the window at least two), and the window and its reactance are those
        // of the iris so drawn.
        const double designed = rf::irisWindowForReactance(a, X[j], f0);
        // The upper clamp keeps the window at about two steps or more. The lower clamp of one step
        // keeps it at a - 2·delta or less.
        const double jaw = std::clamp(snap((a - designed) / 2, delta), delta, snap((a - 2 * delta) / 2, delta));
        d[j] = a - 2 * jaw;
        // X is recomputed for the drawn window while K[j] keeps its designed value, so only the
        // resonator lengths and the rows see the drawn reactance.
        X[j] = -1 / rf::irisSusceptance(a, d[j], f0);
    }
    // Resonators tuned to f0 between the irises as drawn, each a whole number of steps.
    for (int j = 1; j <= n; ++j) {
        // Phase length of the resonator between irises j-1 and j. Example: with both X = 0.5 each
        // arctangent is π/4, so theta = 3π/4 and l = 3/8 of lambda_g0 before snapping.
        const double theta = kPi - 0.5 * (std::atan(2 * X[j - 1]) + std::atan(2 * X[j]));
        l[j] = snap(theta * lg0 / (2 * kPi), delta);
    }

    // Built directly rather than through start, because the box length is known only after the
    // resonator lengths fix the iris positions.
    kit::Builder b("filter");
    b.project.delta = delta;
    // The first iris sits 1.5 guide wavelengths from the left boundary, and each next iris one
    // resonator further. xMax leaves the same 1.5-wavelength lead after the last iris.
    QList<double> p = {snap(1.5 * lg0, delta)};
    for (int j = 1; j <= n; ++j)
        p.append(p[j - 1] + l[j]);
    const double xMax = snap(p[n] + p[0], delta);
    b.project.box = {0, xMax, 0, a + 6 * delta};
    b.project.description = tr("Фильтр Чебышёва %1-го порядка на индуктивных диафрагмах: f0 = %2 ГГц, полоса %3 %. "
                               "Волновод %4.",
                               "Chebyshev filter of order %1 on inductive irises: f0 = %2 GHz, bandwidth %3 %. "
                               "Waveguide %4.")
                                .arg(QString::number(n), num(f0, 4), num(100 * w, 3), g.std.name);
    b.guideX(waveguideName(), 0, xMax, g.bottom, g.top);
    for (int j = 0; j <= n; ++j) {
        const QString k = QString::number(j + 1);
        const double jaw = (a - d[j]) / 2;
        // Each iris is two steps thick, centred on p[j], with a jaw of (a - d[j])/2 against each
        // wall.
        b.rect(tr("диафрагма %1, низ", "iris %1, bottom").arg(k), quz::Metal, p[j] - delta, p[j] + delta, g.bottom,
               g.bottom + jaw);
        b.rect(tr("диафрагма %1, верх", "iris %1, top").arg(k), quz::Metal, p[j] - delta, p[j] + delta, g.top - jaw,
               g.top);
    }
    twoPorts(b, g);
    // The sweep reaches two bandwidths either side of f0, clamped into the standard band. With f0
    // = 10 and w = 0.05 it runs from 9 to 11 GHz.
    const double fs = std::max(f0 - 2 * w * f0, g.std.fmin);
    b.freqs(fs, std::min(f0 + 2 * w * f0, g.std.fmax), whole(v, "n"));
    b.outputs(true, false);
    // The extra settle term 5n/(π·w·f0) grows with the order and with narrower bands. For n = 3, w
    // = 0.05 and f0 = 10 it is about 9.55.
    b.time(kit::settleTime(xMax, fs, g.fc, 5 * n / (kPi * w * f0)));

    QList<Row> rows = guideRows(g);
    rows.append({tr("Полоса пропускания", "Passband"),
                 tr("%1 - %2 ГГц, пульсации %3 дБ", "%1 - %2 GHz, ripple %3 dB")
                     .arg(num(f1, 4), num(f2, 4), num(ripple, 3))});
    QStringList proto;
    for (int k = 1; k <= n; ++k)
        proto.append(num(gk[k], 4));
    rows.append({tr("Прототип g1...g%1", "Prototype g1...g%1").arg(n), proto.join(QStringLiteral(", "))});
    for (int j = 0; j <= n; ++j)
        rows.append({tr("Окно %1", "Window %1").arg(j + 1), QStringLiteral("%1 (X/Z0 = %2)").arg(mm(d[j]), num(X[j], 3))});
    for (int j = 1; j <= n; ++j)
        rows.append({tr("Резонатор %1", "Resonator %1").arg(j), mm(l[j])});
    notes.append(tr("Расчёт по Маттею в приближении бесконечно тонких диафрагм, перенесённый на сетку: щёки и резонаторы — "
                    "целое число шагов, окна, реактансы и резонаторы выше — те, что нарисованы (резонаторы рассчитаны "
                    "под нарисованные окна). С диафрагмами толщиной %1 полоса пропускания ядра сдвигается ВВЕРХ "
                    "примерно на 4 % и сужается (проверено прогоном: для значений по умолчанию полоса по уровню "
                    "пульсаций 10.21-10.57 ГГц вместо 9.75-10.25, согласование в полосе лучше -20 дБ). Дальше фильтр "
                    "настраивают: удлиняют резонаторы и подбирают окна — это и есть учебная задача.",
                    "Design after Matthaei in the approximation of infinitely thin irises, carried onto the grid: the "
                    "jaws and resonators are whole numbers of steps, and the windows, reactances and resonators above "
                    "are those drawn (the resonators are computed for the drawn windows). With irises %1 thick on the "
                    "grid, the kernel's passband shifts UP by about 4 % and narrows (checked by a run: for the defaults "
                    "the band at the ripple level is 10.21-10.57 GHz instead of 9.75-10.25, matched in the band better "
                    "than -20 dB). Then the filter is tuned: the resonators are lengthened and the windows adjusted; "
                    "that is the training task.")
                     .arg(mm(2 * delta)));
    return b.done(rows, notes);
}

// Dielectric plate across the middle of a guide section. thick is measured in half guide
// wavelengths inside the dielectric at f0, so thick = 1 is the half-wave plate, transparent at f0.
// The thickness is snapped and is at least one step.
Build buildWindow(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double eps = value(v, "eps");
    const double thick = value(v, "thick");
    const int n = whole(v, "n");
    const double lgd = rf::lambdaGuide(g.a, g.f0, eps);
    const double T = std::max(snap(thick * lgd / 2, g.delta), g.delta);
    const double lg0 = rf::lambdaGuide(g.a, g.f0, 1);
    // T is added so that four empty-guide wavelengths remain around the plate. x1 then centres the
    // plate on the grid.
    const double L = snap(4 * lg0 + T, g.delta);
    const double x1 = snap((L - T) / 2, g.delta);

    kit::Builder b = start("window", g, L, g.a + 6 * g.delta);
    b.project.description = describe(
        tr("Диэлектрическое окно (полуволновая пластина)", "Dielectric window (half-wave plate)"), g);
    b.guideX(waveguideName(), 0, L, g.bottom, g.top);
    b.dielectric(tr("пластина", "plate"), eps, x1, x1 + T, g.bottom, g.top);
    twoPorts(b, g);
    sweepBand(b, g, n, L);

    QList<Row> rows = guideRows(g);
    // The row shows the drawn thickness as 2T/lgd, which can differ slightly from thick after
    // snapping.
    rows.append({tr("Пластина", "Plate"),
                 tr("eps = %1, толщина %2 (%3 λв/2 в диэлектрике на %4 ГГц)",
                    "eps = %1, thickness %2 (%3 lambda_g/2 in the dielectric at %4 GHz)")
                     .arg(num(eps, 3), mm(T), num(2 * T / lgd, 3), num(g.f0, 4))});
    for (double f : {g.std.fmin, g.f0, g.std.fmax}) {
        // Exact reflection of a lossless slab, with a zero imaginary part of eps, at both band
        // edges and at f0. Only its magnitude is shown.
        const double r = std::abs(rf::slabReflection(g.a, std::complex<double>(eps, 0), T, f));
        rows.append({tr("Точно, %1 ГГц", "Exact, %1 GHz").arg(num(f, 4)),
                     QStringLiteral("|S11| = %1 (%2)").arg(num(r, 3), kit::db(r))});
    }
    const QStringList notes = {tr("Слой толщиной в половину длины волны прозрачен: отражения от двух его граней гасят "
                                  "друг друга. Формула точная — хорошая проверка ядра.",
                                  "A layer half a wavelength thick is transparent: reflections from its two faces "
                                  "cancel each other. The formula is exact, a good check of the kernel.")};
    return b.done(rows, notes);
}

// One-port termination. A feed of two guide wavelengths at f0 leads into a region of length W that
// ends at xe. A metal short and a flat absorber share the same end line. A triangular absorber
// wedge has its base on that line and its tip at (Lf, ym). The variants decide which pieces take
// part.
Build buildLoad(const Values& v)
{
    const Guide g = layout(whole(v, "std"), 40);
    const double wedge = value(v, "wedge");
    const int n = whole(v, "n");
    const double lg0 = rf::lambdaGuide(g.a, g.f0, 1);
    const double Lf = snap(2 * lg0, g.delta);
    const double W = snap(wedge * lg0, g.delta);
    const double xe = Lf + W;
    const double ym = (g.bottom + g.top) / 2;

    kit::Builder b = start("load", g, xe + 3 * g.delta, g.a + 6 * g.delta);
    b.project.description = describe(tr("Нагрузка волновода: короткое замыкание, плоский поглотитель и клин",
                                        "Waveguide termination: short circuit, flat absorber and wedge"),
                                     g);
    b.guideX(waveguideName(), 0, xe, g.bottom, g.top);
    // Three points on the line x = xe, with a midpoint. The same list is used for the short and
    // the flat absorber, so both lie exactly on the end line.
    const QList<QPointF> end = {{xe, g.bottom}, {xe, ym}, {xe, g.top}};
    const int shortId = b.polyline(tr("короткозамыкатель", "short"), quz::Metal, end).id;
    const int flatId = b.polyline(tr("поглотитель в торце", "end absorber"), quz::Absorber, end).id;
    const int wedgeId =
        b.polygon(tr("клин поглотителя", "absorber wedge"), quz::Absorber, {{xe, g.bottom}, {xe, g.top}, {Lf, ym}}).id;
    b.port(tr("вход", "port"), quz::Left, g.bottom, g.top, true);
    // Each variant's list names the end pieces other than its own, by the ids returned above. The
    // wedge variant lists only the flat absorber, which matches the description's wedge in front
    // of the short.
    b.project.variants = {
        {tr("короткое замыкание", "short circuit"), QStringLiteral("short"), {flatId, wedgeId}},
        {tr("плоский поглотитель", "flat absorber"), QStringLiteral("flat"), {shortId, wedgeId}},
        {tr("клин", "wedge"), QStringLiteral("wedge"), {flatId}},
    };
    // The wave path for the settle time is the whole domain length, xe + 3·delta.
    sweepBand(b, g, n, xe + 3 * g.delta);

    QList<Row> rows = guideRows(g);
    rows.append({tr("Клин", "Wedge"), tr("длина %1 (%2 λв)", "length %1 (%2 lambda_g)").arg(mm(W), num(W / lg0, 3))});
    for (double f : {g.std.fmin, g.f0, g.std.fmax}) {
        // r is lambda_0 / lambda_g. Near cutoff lambda_g grows, so r falls toward 0 and |S11|
        // rises toward 1. Example: r = 0.866 gives 0.134/1.866 ≈ 0.072, about -22.9 dB.
        const double r = rf::lambda0(f) / rf::lambdaGuide(g.a, f, 1);
        rows.append({tr("Плоский поглотитель, %1 ГГц", "Flat absorber, %1 GHz").arg(num(f, 4)),
                     tr("|S11| = (1 - λ/λв)/(1 + λ/λв) = %1", "|S11| = (1 - lambda/lambda_g)/(1 + lambda/lambda_g) = %1")
                         .arg(kit::db((1 - r) / (1 + r)))});
    }
    rows.append({tr("Короткое замыкание", "Short circuit"), tr("|S11| = 1 (0 дБ)", "|S11| = 1 (0 dB)")});
    // The note names the S-matrix files exactly as the task writer names them.
    QStringList files;
    // The names come from the writer's own function, so the note lists the files the written task
    // produces. listing joins them with commas and "and".
    for (const QString& name : quz::writer::sMatrixNames(b.project))
        files.append(name + QStringLiteral(".s"));
    const QStringList notes = {tr("Варианты считаются одним заданием: %1. Поглотитель ядра согласован для нормального "
                                  "падения, а волна H10 приходит к торцу косыми плоскими волнами — отсюда формула для "
                                  "плоского поглотителя. Для клина формулы нет.",
                                  "The variants are computed as one task: %1. The kernel's absorber is matched for "
                                  "normal incidence, while the H10 wave travels to the end as oblique plane waves; hence "
                                  "the formula for the flat absorber. There is no formula for the wedge.")
                                   .arg(listing(files))};
    return b.done(rows, notes);
}

// Common source line for every entry in the family. The filter puts its book in front of it.
QString sourceNote()
{
    return tr("EIA RS-261, IEC 60153-2, ГОСТ 20900-75", "EIA RS-261, IEC 60153-2, GOST 20900-75");
}

// Appends a blank line and the how-to-run paragraph to every description passed to entry.
QString withTail(const QString& text)
{
    return text + QStringLiteral("\n\n") +
           tr("Как считать: сохраните задание и запустите ядро lamvex_h. Перед повторным прогоном удалите старый файл "
              ".s: ядро дописывает в него, а не перезаписывает. Частотные характеристики открываются в QORMARVO, "
              "сигналы — в QORZEB.",
              "How to compute: save the task and run the lamvex_h kernel. Delete the old .s file before a repeated run: "
              "the kernel appends to it rather than overwriting it. Frequency responses open in QORMARVO, signals in "
              "QORZEB.");
}

// Assembles one catalogue Sample for this family. Every entry gets section "waveguide", kernel 0,
// the common source and the run-instructions tail. The build function is moved in.
Sample entry(const char* id, const QString& title, const QString& summary, const QString& description,
             const QList<Param>& params, BuildFn build)
{
    Sample s;
    s.id = QString::fromLatin1(id);
    s.section = QStringLiteral("waveguide");
    s.title = title;
    s.summary = summary;
    s.source = sourceNote();
    s.description = withTail(description);
    s.kernel = 0;
    s.params = params;
    s.build = std::move(build);
    return s;
}

}  // namespace

// Appends the nine samples in a fixed order. The same std parameter is copied into every list, so
// all nine share its key, choices and default.
void addWaveguides(QList<Sample>* list)
{
    const Param std = stdParam();
    // The section reads "len" as a length in guide wavelengths and "eps" as the filling. Its eps
    // parameter starts at 1, so the filled branch applies only to values above 1.
    list->append(entry(
        "wg_section", tr("Отрезок прямоугольного волновода", "Rectangular waveguide section"),
        tr("Стандартное сечение, свип по рабочей полосе", "Standard cross-section, sweep over the operating band"),
        tr("Отрезок регулярного волновода с волной H10 на входе и выходе. Это «нулевой» пример для проверки постановки: "
           "|S11| должен быть близок к нулю, а |S21| — к единице во всей полосе. Фаза S21 показывает длину волны в "
           "волноводе: чем ближе к отсечке, тем длиннее λв.\n\nДиэлектрическое заполнение снижает отсечку в sqrt(eps) "
           "раз, и программа сама сдвигает полосу свипа. Проницаемость в сечении входов задаётся такой же, иначе вход "
           "был бы рассогласован.",
           "A section of a regular waveguide with the H10 wave at the input and output. This is the \"zero\" sample "
           "used to check the setup: |S11| must be close to zero and |S21| close to one over the whole band. The phase "
           "of S21 shows the guide wavelength: the closer to cutoff, the longer lambda_g.\n\nA dielectric filling "
           "lowers the cutoff by a factor of sqrt(eps), and the program shifts the sweep band itself. The permittivity "
           "in the port cross-section is set to the same value; otherwise the port would be mismatched."),
        {std,
         Param::number(QStringLiteral("len"), tr("Длина", "Length"), tr("λв", "lambda_g"), 3, 0.5, 20, 0.5, 1,
                       tr("В длинах волн в волноводе на середине полосы", "In guide wavelengths at the middle of the band")),
         Param::number(QStringLiteral("eps"), tr("Заполнение, eps", "Filling, eps"), QString(), 1, 1, 12, 0.1, 2,
                       tr("1 = пустой волновод", "1 = empty waveguide")),
         pointsParam(21)},
        buildSection));

    // The iris stores "sym" as a flag that buildIris reads as a number above 0.5. The "d" and "t"
    // parameters are fractions of a.
    list->append(entry(
        "wg_iris", tr("Индуктивная диафрагма", "Inductive iris"),
        tr("Окно в поперечной стенке: параллельная индуктивность", "A window in a transverse wall: a shunt inductance"),
        tr("Тонкая металлическая стенка поперёк волновода с окном по ширине. Для волны H10 это параллельная "
           "индуктивность: чем уже окно, тем сильнее отражение. Диафрагмы — основной элемент волноводных фильтров и "
           "согласующих устройств.\n\nВ паспорте дана нормированная проводимость B/Y0 по формуле Маркувица для "
           "бесконечно тонкой диафрагмы. Ядро считает диафрагму реальной толщины, поэтому отражение будет несколько "
           "сильнее.",
           "A thin metal wall across the waveguide with a window along the width. For the H10 wave it is a shunt "
           "inductance: the narrower the window, the stronger the reflection. Irises are the main element of waveguide "
           "filters and matching devices.\n\nThe datasheet gives the normalized susceptance B/Y0 by the Marcuvitz "
           "formula for an infinitely thin iris. The kernel computes an iris of real thickness, so the reflection will "
           "be somewhat stronger."),
        {std,
         Param::number(QStringLiteral("d"), tr("Окно, доля a", "Window, fraction of a"), QString(), 0.5, 0.2, 0.95, 0.05, 2),
         Param::flag(QStringLiteral("sym"), tr("Симметричная", "Symmetric"), true),
         Param::number(QStringLiteral("t"), tr("Толщина, доля a", "Thickness, fraction of a"), QString(), 0.05, 0.05, 0.5,
                       0.01, 2),
         pointsParam(21)},
        buildIris));

    // The post's offset may be negative or positive. Only an offset of zero produces the thin-post
    // theory rows.
    list->append(entry(
        "wg_post", tr("Индуктивный штырь", "Inductive post"),
        tr("Металлический стержень поперёк волновода", "A metal rod across the waveguide"),
        tr("Металлический штырь на всю высоту волновода. В H-плоскости это круг. Он действует как параллельная "
           "индуктивность; смещение от оси ослабляет связь с волной H10. Штыри применяют в фильтрах и для "
           "настройки.\n\nТеория: формула Маркувица для тонкого штыря на оси.",
           "A metal post spanning the full height of the waveguide. In the H-plane it is a circle. It acts as a shunt "
           "inductance; an offset from the axis weakens the coupling to the H10 wave. Posts are used in filters and for "
           "tuning.\n\nTheory: the Marcuvitz formula for a thin post on the axis."),
        {std,
         Param::number(QStringLiteral("dia"), tr("Диаметр, доля a", "Diameter, fraction of a"), QString(), 0.1, 0.04, 0.4,
                       0.01, 2),
         Param::number(QStringLiteral("off"), tr("Смещение от оси, доля a", "Offset from the axis, fraction of a"),
                       QString(), 0, -0.3, 0.3, 0.05, 2),
         pointsParam(21)},
        buildPost));

    // The step's list has no pointsParam, which is why buildStep uses a fixed 21 points.
    list->append(entry(
        "wg_step", tr("Ступенька по ширине", "Step in width"),
        tr("Стык двух волноводов разной ширины", "Junction of two waveguides of different width"),
        tr("Симметричный стык двух волноводов разной ширины. Отсечки половин различаются, поэтому свип охватывает "
           "только полосу, где обе половины одномодовые; программа вычисляет её сама. Оба входа возбуждаются по "
           "очереди, что даёт полную матрицу 2x2.",
           "A symmetric junction of two waveguides of different width. The halves have different cutoffs, so the "
           "sweep covers only the band where both halves are single-mode; the program computes this band itself. Both "
           "ports are excited in turn, giving the full 2x2 matrix."),
        {std, Param::number(QStringLiteral("ratio"), tr("Отношение a2/a1", "Ratio a2/a1"), QString(), 0.85, 0.7, 1.4,
                            0.05, 2)},
        buildStep));

    // The bend reads "cut" as a fraction of a; a value of 0 gives the square corner.
    list->append(entry(
        "wg_bend", tr("H-изгиб 90°", "H-bend 90 deg."),
        tr("Изгиб волновода со срезанным наружным углом", "Waveguide bend with a mitred outer corner"),
        tr("Изгиб волновода на 90 градусов в H-плоскости. Прямой угол заметно отражает; срез наружного угла уменьшает "
           "отражение. Оптимальный срез находят настройкой: меняйте долю среза и сравнивайте |S11|.\n\nВторой вход "
           "стоит на верхней границе области: программа сама выбирает вход вдоль оси X (INPUT_Y).",
           "A 90-degree bend of the waveguide in the H-plane. A square corner reflects noticeably; mitring the outer "
           "corner reduces the reflection. The optimal mitre is found by tuning: change the mitre fraction and compare "
           "|S11|.\n\nThe second port is on the top boundary of the domain: the program chooses the port along the X "
           "axis (INPUT_Y) itself."),
        {std,
         Param::number(QStringLiteral("cut"), tr("Срез угла, доля a", "Corner mitre, fraction of a"), QString(), 0.6, 0,
                       0.95, 0.05, 2),
         pointsParam(21)},
        buildBend));

    // The tee uses 11 points by default. All three ports are excited, so the number of calculation
    // steps is three times that.
    list->append(entry("wg_tee", tr("H-плоскостной тройник", "H-plane tee"),
                       tr("Разветвление на три плеча, матрица 3x3", "Three-arm junction, 3x3 matrix"),
                       tr("Ответвление в H-плоскости. Все три входа возбуждаются по очереди в ОДНОМ задании, и ядро "
                          "заполняет полную матрицу рассеяния 3x3. Без согласующих элементов тройник отражает: три "
                          "плеча без потерь нельзя согласовать одновременно.",
                          "A branch in the H-plane. All three ports are excited in turn in ONE task, and the kernel "
                          "fills the full 3x3 scattering matrix. Without matching elements the tee reflects: three "
                          "lossless arms cannot be matched simultaneously."),
                       {std, pointsParam(11)}, buildTee));

    // Kept in a local variable so that its source can be changed before it is appended.
    Sample filter = entry(
        "wg_filter", tr("Фильтр на индуктивных диафрагмах", "Inductive iris filter"),
        tr("Полосовой фильтр Чебышёва, расчёт по Маттею", "Chebyshev bandpass filter, Matthaei design"),
        tr("Полосовой фильтр из цепочки полуволновых резонаторов, связанных индуктивными диафрагмами. Размеры "
           "рассчитаны классическим методом Маттея: прототип Чебышёва -> инверторы сопротивления -> реактивности "
           "диафрагм -> ширины окон и длины резонаторов. Весь расчёт — в паспорте.\n\nМетод предполагает бесконечно "
           "тонкие диафрагмы; ядро считает реальные, поэтому полоса немного сдвинется. Именно так и выглядит настройка "
           "реального фильтра.",
           "A bandpass filter made of a chain of half-wave resonators coupled by inductive irises. The dimensions are "
           "computed by the classical Matthaei method: Chebyshev prototype -> impedance inverters -> iris reactances -> "
           "window widths and resonator lengths. The whole calculation is in the datasheet.\n\nThe method assumes "
           "infinitely thin irises; the kernel computes real ones, so the band will shift slightly. This is exactly "
           "what tuning a real filter looks like."),
        {std,
         Param::number(QStringLiteral("f0"), tr("Центральная частота", "Center frequency"), tr("ГГц", "GHz"), 10, 0.5, 110,
                       0.1, 3),
         Param::number(QStringLiteral("fbw"), tr("Полоса пропускания", "Passband"), QStringLiteral("%"), 5, 1, 15, 0.5, 1),
         Param::integer(QStringLiteral("order"), tr("Порядок", "Order"), 3, 1, 7),
         Param::number(QStringLiteral("ripple"), tr("Пульсации", "Ripple"), tr("дБ", "dB"), 0.1, 0.01, 1, 0.05, 2),
         pointsParam(31)},
        buildFilter);
    // The book reference goes first, followed by the common standards note; the translated prefix
    // ends with "; " to separate the two.
    filter.source = tr("Маттей Д. Л., Янг Л., Джонс Е. М. Т. Фильтры СВЧ, согласующие цепи и цепи связи; ",
                       "Matthaei G. L., Young L., Jones E. M. T. Microwave Filters, Impedance-Matching Networks, and "
                       "Coupling Structures; ") +
                    filter.source;
    list->append(filter);

    // The window's "thick" parameter is a fraction of half a guide wavelength inside the
    // dielectric, so its default of 1 is the half-wave plate.
    list->append(entry(
        "wg_window", tr("Диэлектрическое окно λ/2", "Dielectric window lambda/2"),
        tr("Полуволновая пластина: точная формула для проверки ядра",
           "Half-wave plate: an exact formula to check the kernel"),
        tr("Диэлектрическая пластина поперёк волновода: так делают герметичные окна. Когда её толщина равна половине "
           "длины волны (в диэлектрике, с учётом волновода), отражения от двух граней гасятся, и окно прозрачно на "
           "центральной частоте.\n\nФормула для однородного слоя точная, поэтому в паспорте дан |S11| на трёх частотах: "
           "сравните их с тем, что посчитает ядро.",
           "A dielectric plate across the waveguide: this is how hermetic windows are made. When its thickness is half "
           "a wavelength (in the dielectric, taking the waveguide into account), reflections from the two faces cancel, "
           "and the window is transparent at the center frequency.\n\nThe formula for a homogeneous layer is exact, so "
           "the datasheet gives |S11| at three frequencies: compare them with what the kernel computes."),
        {std,
         Param::number(QStringLiteral("eps"), tr("Проницаемость eps", "Permittivity eps"), QString(), 2.1, 1.1, 20, 0.1, 2,
                       tr("2.1 = фторопласт, 4 = кварц, 9.8 = поликор", "2.1 = PTFE, 4 = quartz, 9.8 = polycor")),
         Param::number(QStringLiteral("thick"), tr("Толщина, доля λв/2", "Thickness, fraction of lambda_g/2"), QString(),
                       1, 0.1, 3, 0.1, 2),
         pointsParam(21)},
        buildWindow));

    // The load uses 11 points by default. Its "wedge" parameter is the wedge length in guide
    // wavelengths at f0.
    list->append(entry(
        "wg_load", tr("Нагрузка волновода", "Waveguide termination"),
        tr("Короткое замыкание, плоский поглотитель и клин: три варианта",
           "Short circuit, flat absorber and wedge: three variants"),
        tr("Как нагрузить волновод. Задание считает сразу три варианта: короткое замыкание (полное отражение, "
           "|S11| = 1, проверка постановки), плоский поглотитель в торце и клин поглотителя перед замыкателем.\n\n"
           "Поглотитель ядра согласован для нормального падения. Волна H10 — это две плоские волны, идущие под углом к "
           "оси, поэтому плоский поглотитель частично отражает: |S11| = (1 - λ/λв)/(1 + λ/λв), тем сильнее, чем ближе "
           "частота к отсечке. Эту формулу ядро и проверяет.",
           "How to terminate a waveguide. The task computes three variants at once: a short circuit (total reflection, "
           "|S11| = 1, a check of the setup), a flat absorber at the end and an absorber wedge in front of the "
           "short.\n\nThe kernel's absorber is matched for normal incidence. The H10 wave is two plane waves travelling "
           "at an angle to the axis, so a flat absorber partially reflects: |S11| = (1 - lambda/lambda_g)/(1 + "
           "lambda/lambda_g), the more strongly the closer the frequency is to cutoff. This is the formula the kernel "
           "checks."),
        {std,
         Param::number(QStringLiteral("wedge"), tr("Длина клина", "Wedge length"), tr("λв", "lambda_g"), 3, 0.3, 8, 0.1,
                       1),
         pointsParam(11)},
        buildLoad));
}

}  // namespace quz::samples
