// Microstrip samples, first group: line, stub, stepped-impedance low-pass filter,
// branch-line coupler and quarter-wave transformer, all in the planar model.
#include "catalogue.h"
#include "msp.h"
#include "rf.h"

#include <cmath>
#include <algorithm>
#include <complex>

namespace quz::samples {

// Declared here so that addMicrostrip can append the second group of microstrip samples after its
// own five entries.
void addMicrostrip2(QList<Sample>* list);

namespace {

using kit::mm;
using kit::num;
using kit::snap;
using msp::Line;

// Looks up a parameter by its Latin-1 key and passes 0 as the fallback. A key missing from the
// values therefore reads as zero. For example, a missing "order" would give buildLpf an empty
// chain of elements.
double value(const Values& v, const char* key)
{
    return v.value(QString::fromLatin1(key), 0);
}

double round2(double x)
{
    return std::round(x * 100) / 100;
}

// Builds a straight strip of the chosen impedance between two ports on the planar grid. The strip
// runs along x and lies three grid steps in from the bottom and the top of the domain. Its two
// edges are magnetic walls, and the area between them is filled with the line's effective
// permittivity.
Build buildLine(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0");
    const double z0 = value(values, "z0");
    const Line design = msp::line(board, z0);
    kit::Builder b("msline");
    // The guided wavelength is taken from the design line before it is put on the grid. Both the
    // snapped length and the "lambda_g" figure in the datasheet are measured against this value.
    const double lg = msp::lambdaG(design, f0);
    const double d = msp::fittedDelta(design, f0);
    const Line line = msp::onGrid(design, d);
    // The "len" parameter is in guided wavelengths. For example, 2 × lg is snapped to the grid
    // step, so the length is a whole number of cells.
    const double len = snap(lg * value(values, "len"), d);
    const double s = msp::span(line, d);
    b.project.delta = d;
    // The box keeps three steps of empty substrate on each side of the strip. For example, a span
    // of 10 steps gives a height of 16 steps, with the strip from 3d to 13d.
    b.project.box = {0, len, 0, s + 6 * d};
    b.project.description = quz::tr("Микрополосковая линия %1 Ом на %2 (планарная модель).",
                                    "Microstrip line %1 Ohm on %2 (planar model).")
                                .arg(num(z0, 3), board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall,
               msp::seg({0, 3 * d}, {len, 3 * d}));
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall,
               msp::seg({0, s + 3 * d}, {len, s + 3 * d}));
    msp::fill(b, {{quz::tr("линия", "line"), line.epsEff, 0, len, 3 * d, s + 3 * d}});
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, 3 * d, s + 3 * d, true, line);
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, 3 * d, s + 3 * d, false, line);
    // The sweep runs from 0.6 to 1.6 f0 in 21 points. For example, f0 = 3 GHz gives 1.8 to 4.8 GHz
    // in steps of 0.15 GHz.
    b.freqs(round2(0.6 * f0), round2(1.6 * f0), 21);
    b.outputs(true, false);
    // The strip length is scaled by sqrt(epsEff), so that the time estimate gets the free-space
    // path that matches the wave's travel along the line.
    b.time(kit::settleTime(std::sqrt(line.epsEff) * len, f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    // The synthesis check feeds the width of the line as placed on the grid back through rf::msZ0.
    // The datasheet then shows how far snapping moved the impedance from the requested z0.
    rows << msp::lineRow(quz::tr("Линия %1 Ом", "Line %1 Ohm").arg(num(z0, 3)), line, f0)
         << Row{quz::tr("Проверка синтеза", "Synthesis check"),
                quz::tr("Z0(w) = %1 Ом", "Z0(w) = %1 Ohm").arg(num(rf::msZ0(line.w / board.h, board.eps), 4))}
         << Row{quz::tr("Длина", "Length"),
                quz::tr("%1 (%2 λв)", "%1 (%2 lambda_g)").arg(mm(len), num(len / lg, 3))}
         << Row{quz::tr("Ожидаемо", "Expected"),
                quz::tr("|S21| = 0 дБ, |S11| ниже -100 дБ: порты согласованы с каналом",
                        "|S21| = 0 dB, |S11| below -100 dB: the ports are matched to the channel")};
    return b.done(rows);
}

// Builds a straight line with an open stub standing up from its upper edge at the middle of the
// domain. The stub is one more rectangular channel of the same impedance, and its end is a
// magnetic wall. A length correction in percent stretches the stub away from the ideal quarter
// wave.
Build buildStub(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0");
    const double z0 = value(values, "z0");
    const double corr = value(values, "corr");
    const Line design = msp::line(board, z0);
    kit::Builder b("msstub");
    const double lg = msp::lambdaG(design, f0);
    const double d = msp::fittedDelta(design, f0);
    const Line line = msp::onGrid(design, d);
    // The stub is as wide as the line on the grid, so w and s describe both of them.
    const double w = line.wGrid, s = msp::span(line, d);
    // The stub's walls stand on grid lines xa and xa + s; its axis lies between them.
    const double xa = snap(lg, d), xs = xa + s / 2;
    QStringList notes;
    // The quarter wave is counted from the line's axis, so half the line width is subtracted to
    // get the stub's length above the strip edge. For example, lg = 60 mm, w = 3 mm and corr = 17
    // give 1.17 × 15 − 1.5 = 16.05 mm before snapping.
    double ls = snap((1 + corr / 100) * lg / 4 - w / 2, d);
    if (ls < d) {
        // A stub of no length would leave the wall through the line and the domain top inside it.
        notes << quz::tr("Поправленная четверть волны короче половины ширины линии: шлейф удлинён до одного шага "
                         "сетки (%1), провал |S21| сдвинется.",
                         "The corrected quarter wave is shorter than half the line width: the stub is lengthened "
                         "to one grid step (%1), so the |S21| dip moves.")
                      .arg(mm(d));
        ls = d;
    }
    // top is the upper edge of the through line, and the stub starts from here.
    const double top = s + 3 * d;
    b.project.delta = d;
    // The height adds the stub's length ls to the line's own height, so three empty steps remain
    // above the stub's end.
    b.project.box = {0, 2 * xs, 0, s + 6 * d + ls};
    b.project.description = quz::tr("Разомкнутый шлейф lambda/4 на %1 ГГц, линия %2 Ом, %3.",
                                    "Open-circuited stub lambda/4 at %1 GHz, line %2 Ohm, %3.")
                                .arg(num(f0, 3), num(z0, 3), board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall,
               msp::seg({0, 3 * d}, {2 * xs, 3 * d}));
    // This wall runs along the line's top edge and turns up at xa. It crosses the stub's end at
    // top + ls and comes back down at xa + s. One polyline thus bounds both the line and the stub,
    // leaving the tee open between them.
    b.polyline(quz::tr("край полоски и шлейфа", "strip and stub edge"), quz::MagneticWall,
               {{0, top}, {xa, top}, {xa, top + ls}, {xa + s, top + ls}, {xa + s, top}, {2 * xs, top}});
    // The two tiles meet at y = top and do not overlap: the line covers 3d to top, and the stub
    // covers top to top + ls.
    msp::fill(b, {{quz::tr("линия", "line"), line.epsEff, 0, 2 * xs, 3 * d, top},
                  {quz::tr("шлейф", "stub"), line.epsEff, xa, xa + s, top, top + ls}});
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, 3 * d, top, true, line);
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, 3 * d, top, false, line);
    // The sweep uses 41 points over one f0, which is a step of f0/40. For example, f0 = 3 GHz
    // gives 1.5 to 4.5 GHz in steps of 0.075 GHz.
    b.freqs(round2(0.5 * f0), round2(1.5 * f0), 41);
    b.outputs(true, false);
    // The path passed to the time estimate is the full line length plus the stub's length twice,
    // once up the stub and once back. It is scaled to free space by sqrt(epsEff).
    b.time(kit::settleTime(std::sqrt(line.epsEff) * (2 * ls + 2 * xs), f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Линия и шлейф %1 Ом", "Line and stub %1 Ohm").arg(num(z0, 3)), line, f0)
         << Row{quz::tr("Шлейф", "Stub"),
                quz::tr("%1 от края линии (λв/4 от оси, поправка %2 %)",
                        "%1 from the line edge (lambda_g/4 from the axis, correction %2 %)")
                    .arg(mm(ls), num(corr, 3))}
         << Row{quz::tr("Ожидаемо", "Expected"),
                quz::tr("провал |S21| на %1 ГГц: разомкнутая λ/4 даёт короткое замыкание",
                        "|S21| dip at %1 GHz: an open lambda/4 gives a short circuit")
                    .arg(num(f0, 3))};
    // Both notes are prepended, and the later prepend comes out first. The final order is the
    // open-circuit note, then the correction note, then any lengthening note from above.
    notes.prepend(quz::tr("Без поправки (0 %) провал в ядре около 1.2 f0: широкий тройник укорачивает шлейф. "
                          "Поправка 17 % подобрана прогоном ядра для значений по умолчанию.",
                          "Without correction (0 %) the kernel's dip is at about 1.2 f0: the wide tee shortens the "
                          "stub. The 17 % correction was tuned by a kernel run for the defaults."));
    notes.prepend(quz::tr("Конец шлейфа — магнитная стенка: в планарной модели это точно холостой ход.",
                          "The end of the stub is a magnetic wall: in the planar model this is exactly an open "
                          "circuit."));
    return b.done(rows, notes);
}

// One section of the low-pass chain: the line on the grid that gives its width and impedance, its
// length along x, and the name of its filled tile.
struct Part {
    Line line;
    double length = 0;
    QString name;
};

// Builds the stepped-impedance low-pass filter as a chain of sections along a common axis. The
// chain is a feed, then n alternating wide and narrow sections, then another feed. The section
// lengths come from the prototype values g. Each section is converted with the impedances of the
// channels as built and then stretched by the correction. The chain is then walked once to place
// the tiles and both edge polylines.
Build buildLpf(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double fc = value(values, "fc");
    // The order is truncated to an int. The loop below needs a whole count, from 1 to n.
    const int n = int(value(values, "order"));
    const double zh = value(values, "zh");
    const double zl = value(values, "zl");
    const double corr = value(values, "corr") / 100;
    // The choice parameter arrives as a number, and any value above 0.5 selects the Chebyshev
    // prototype.
    const bool chebyshev = value(values, "type") > 0.5;
    const Line feed0 = msp::line(board, 50), high0 = msp::line(board, zh), low0 = msp::line(board, zl);
    // QList::value returns 0 for an index outside the list. An element whose g is missing would
    // therefore get a zero electrical length and fall back to the one-step minimum.
    const QList<double> g = chebyshev ? rf::chebyshev(n, 0.1) : rf::butterworth(n);
    kit::Builder b("mslpf");
    // The reference wavelength is the free-space wavelength at 2 fc, which is the top of the sweep
    // below, divided by sqrt(epsEff) of the low-impedance line. The step must also suit all three
    // lines, including the narrow high-impedance one.
    const double d = msp::stepFor({feed0, high0, low0},
                                  kit::chooseDelta(rf::lambda0(2 * fc) / std::sqrt(low0.epsEff), high0.wEff, 20, 8));
    const Line feed = msp::onGrid(feed0, d), high = msp::onGrid(high0, d), low = msp::onGrid(low0, d);
    b.project.delta = d;
    // The reach collects how far the three lines extend below and above the axis. This places the
    // axis at yc, so the widest line still leaves three empty steps at the bottom. The same figure
    // sizes the top of the box.
    const msp::Reach r = msp::reach({feed, high, low}, d);
    const double yc = 3 * d + r.below;
    // Each feed is half a guided wavelength at fc, counted in the feed line.
    const double lf = snap(0.5 * rf::lambda0(fc) / std::sqrt(feed.epsEff), d);
    QList<Part> chain;
    chain.append({feed, lf, quz::tr("питание 1", "feed 1")});
    QList<Row> elementRows;
    // The element lengths come from the impedances of the channels as built.
    const double r0 = feed.zGrid;
    for (int k = 1; k <= n; ++k) {
        // Odd elements are low-impedance capacitances and even ones are high-impedance
        // inductances. For n = 5 this gives C L C L C, and a wide section sits next to each feed.
        const bool capacitance = k % 2 == 1;
        const Line& l = capacitance ? low : high;
        const double gk = g.value(k);
        // This is the electrical length in radians: g·Zlow/R0 for a capacitance and g·R0/Zhigh for
        // an inductance. For example, g = 0.618, a low channel of 20 Ohm and R0 = 50 give 0.247
        // rad. At a guided wavelength of 75 mm, the length is 0.247/(2π) × 75 × 0.88 ≈ 2.6 mm
        // before snapping.
        const double beta = capacitance ? gk * l.zGrid / r0 : gk * r0 / l.zGrid;
        // std::max keeps every section at least one grid step long, even when the prototype value
        // or the correction would shrink it to nothing.
        const double length =
            std::max(snap(beta / (2 * M_PI) * rf::lambda0(fc) / std::sqrt(l.epsEff) * (1 + corr), d), d);
        const QString word = capacitance ? quz::tr("ёмкость", "capacitance") : quz::tr("индуктивность", "inductance");
        chain.append({l, length, QString("%1 %2").arg(word).arg(k)});
        elementRows << Row{quz::tr("Элемент %1 (%2 Ом)", "Element %1 (%2 Ohm)").arg(k).arg(num(l.z0, 3)),
                           quz::tr("g = %1, длина %2, канал %3, Z0 = %4 Ом",
                                   "g = %1, length %2, channel %3, Z0 = %4 Ohm")
                               .arg(num(gk, 4), mm(length), mm(l.wGrid), num(l.zGrid, 4))};
    }
    chain.append({feed, lf, quz::tr("питание 2", "feed 2")});
    double x = 0;
    QList<QPointF> bottom, top;
    QList<msp::Tile> tiles;
    // Every section's walls are computed across the same axis yc, so sections of different widths
    // stay centred on one line. Each part adds both of its end points to each edge. Where the
    // width changes, two consecutive points share x and differ in y, which draws the step as a
    // vertical jog.
    for (const Part& p : chain) {
        const msp::Walls w = msp::across(p.line, yc, d);
        tiles.append({p.name, p.line.epsEff, x, x + p.length, w.lo, w.hi});
        bottom << QPointF(x, w.lo) << QPointF(x + p.length, w.lo);
        top << QPointF(x, w.hi) << QPointF(x + p.length, w.hi);
        x += p.length;
    }
    // x now holds the total chain length: two feeds plus all the elements.
    b.project.box = {0, x, 0, yc + r.above + 3 * d};
    msp::fill(b, tiles);
    const QString typeText = chebyshev ? quz::tr("Чебышёв 0.1 дБ", "Chebyshev 0.1 dB") : quz::tr("Баттерворт", "Butterworth");
    b.project.description = quz::tr("ФНЧ на ступенях импеданса: %1, n = %2, fc = %3 ГГц, %4.",
                                    "Stepped-impedance LPF: %1, n = %2, fc = %3 GHz, %4.")
                                .arg(typeText)
                                .arg(n)
                                .arg(num(fc, 3), board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, bottom);
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall, top);
    // Both ports use the feed's walls, because the chain begins and ends with the same feed line.
    const msp::Walls fw = msp::across(feed, yc, d);
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, fw.lo, fw.hi, true, feed);
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, fw.lo, fw.hi, false, feed);
    // The sweep runs from 0.2 fc to 2 fc, each rounded to two decimals, in 37 points, which is a
    // step of 0.05 fc. For example, fc = 2 GHz gives 0.4 to 4 GHz in steps of 0.1 GHz.
    b.freqs(std::round(20 * fc) / 100, std::round(200 * fc) / 100, 37);
    b.outputs(true, false);
    // The time estimate starts from 0.2 fc, the bottom of the sweep, and its last argument grows
    // with the order. For example, n = 5 and fc = 2 give 15/(2π) ≈ 2.39.
    b.time(kit::settleTime(std::sqrt(low.epsEff) * x, 0.2 * fc, 0, 3.0 * n / (M_PI * fc)));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Питание 50 Ом", "Feed 50 Ohm"), feed, fc)
         << Row{quz::tr("Прототип", "Prototype"),
                (chebyshev ? quz::tr("Чебышёв, пульсации 0.1 дБ, n = %1", "Chebyshev, ripple 0.1 dB, n = %1")
                           : quz::tr("Баттерворт (максимально плоский), n = %1", "Butterworth (maximally flat), n = %1"))
                    .arg(n)};
    // The element rows go after the prototype row and before the expected response, so the
    // datasheet lists them in chain order.
    rows << elementRows;
    rows << Row{quz::tr("Ожидаемо", "Expected"),
                (chebyshev ? quz::tr("|S21| >= -0.1 дБ до %1 ГГц, дальше быстрый спад",
                                     "|S21| >= -0.1 dB up to %1 GHz, then a fast roll-off")
                           : quz::tr("|S21| = -3 дБ на %1 ГГц", "|S21| = -3 dB at %1 GHz"))
                    .arg(num(fc, 3))}
         << Row{quz::tr("Поправка длин", "Length correction"), QString("%1 %").arg(num(100 * corr, 3))};
    const QStringList notes{
        quz::tr("Высокоомные отрезки работают как индуктивности, низкоомные — как ёмкости (приближение коротких "
                "отрезков, Позар).",
                "High-impedance segments act as inductances, low-impedance ones as capacitances (short-segment "
                "approximation, Pozar)."),
        quz::tr("Ступени ширины добавляют ёмкость, а широкие отрезки не «короткие»: без поправки (0 %) частота среза "
                "в ядре примерно на 11 % ниже расчётной. Поправка -12 % подобрана прогоном ядра.",
                "Width steps add capacitance, and the wide segments are not \"short\": without correction (0 %) the "
                "kernel's cutoff is about 11 % below the design. The -12 % correction was tuned by a kernel run.")};
    return b.done(rows, notes);
}

// Builds a square ring of four arms with four feeds. The horizontal arms are 50/sqrt(2) Ohm lines
// running through the feed axes at yB and yT, and the vertical arms are 50 Ohm lines at xL and xR.
// The distances between the axes are corrected quarter waves. Four polylines bound the outside, a
// magnetic rectangle cuts the window inside the ring, and eight tiles fill the copper.
Build buildBranchline(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0");
    const double corr = value(values, "corr");
    const double c = corr / 100;
    // The second impedance is 50/sqrt(2), the Z0/sqrt(2) named in the datasheet row.
    const Line l50d = msp::line(board, 50), l35d = msp::line(board, 35.35533905932737);
    kit::Builder b("branch");
    const double lg50 = msp::lambdaG(l50d, f0), lg35 = msp::lambdaG(l35d, f0);
    const double d = msp::stepFor({l50d, l35d}, kit::chooseDelta(lg50, l50d.wEff, 20, 10));
    const Line l50 = msp::onGrid(l50d, d), l35 = msp::onGrid(l35d, d);
    const double s50 = msp::span(l50, d), s35 = msp::span(l35, d);
    // a35 is the distance between the axes of the vertical arms, so it is the length of the 35 Ohm
    // arms. a50 is the distance between the axes of the horizontal arms, so it is the length of
    // the 50 Ohm arms. Both are stretched by the same correction c.
    double a35 = snap((1 + c) * lg35 / 4, d);
    double a50 = snap((1 + c) * lg50 / 4, d);
    QStringList fixes;
    // The window inside the ring needs at least one cell, or the arms' walls short the ring.
    const double a35Min = s50 + d, a50Min = s35 + d;
    // The 1e-9 margin keeps snapped values that equal the minimum from tripping the check through
    // rounding. If either length is short, both pass through atLeast.
    if (a35 < a35Min - 1e-9 || a50 < a50Min - 1e-9) {
        a35 = msp::atLeast(a35, a35Min, d);
        a50 = msp::atLeast(a50, a50Min, d);
        fixes << quz::tr("Четвертьволновые плечи при этих данных не шире самих полосок, и окно внутри кольца "
                         "исчезло бы: плечи удлинены до %1 x %2, чтобы окно осталось не уже шага сетки. Рабочая "
                         "частота сдвинется вниз.",
                         "At these values the quarter-wave arms are no longer than the strips are wide, and the "
                         "window inside the ring would vanish: the arms are lengthened to %1 x %2 so that the window "
                         "keeps at least one grid step. The operating frequency moves down.")
                      .arg(mm(a35), mm(a50));
    }
    // Each of the four feeds is half a 50 Ohm guided wavelength long.
    const double feedLen = snap(lg50 / 2, d);
    // The left arm's axis is set back from the feed end by the 50 Ohm line's reach, so its outer
    // wall falls where the feeds end. The right arm's axis follows one a35 later.
    const double xL = feedLen + msp::reach({l50}, d).below, xR = xL + a35;
    // The bottom axis leaves three empty steps below whichever line reaches lower across it.
    const double yB = 3 * d + msp::reach({l50, l35}, d).below, yT = yB + a50;
    // The v walls belong to the vertical 50 Ohm arms, the f walls to the 50 Ohm feeds on the two
    // horizontal axes, and the r walls to the 35 Ohm arms on those same axes.
    const msp::Walls vL = msp::across(l50, xL, d), vR = msp::across(l50, xR, d);
    const msp::Walls fB = msp::across(l50, yB, d), fT = msp::across(l50, yT, d);
    const msp::Walls rB = msp::across(l35, yB, d), rT = msp::across(l35, yT, d);
    // The right feeds start at the right arm's outer wall and run feedLen further, so X is the
    // width of the domain.
    const double X = vR.hi + feedLen;
    b.project.delta = d;
    b.project.box = {0, X, 0, std::max(fT.hi, rT.hi) + 3 * d};
    b.project.description = quz::tr("Шлейфовый направленный ответвитель 3 дБ на %1 ГГц, %2.",
                                    "Branch-line 3 dB directional coupler at %1 GHz, %2.")
                                .arg(num(f0, 3), board.name);
    const auto W = quz::MagneticWall;
    // The bottom edge follows feed 1's lower wall to the left arm's outer wall. It steps to the
    // lower arm's wall, crosses to the right arm's outer wall, returns to the feed's level and
    // runs out to X.
    b.polyline(quz::tr("край, низ", "edge, bottom"), W,
               {{0, fB.lo}, {vL.lo, fB.lo}, {vL.lo, rB.lo}, {vR.hi, rB.lo}, {vR.hi, fB.lo}, {X, fB.lo}});
    // The right edge is the notch between ports 2 and 3. It runs in along feed 2's upper wall, up
    // the right arm's outer wall, and back out along feed 3's lower wall.
    b.polyline(quz::tr("край, справа", "edge, right"), W, {{X, fB.hi}, {vR.hi, fB.hi}, {vR.hi, fT.lo}, {X, fT.lo}});
    b.polyline(quz::tr("край, верх", "edge, top"), W,
               {{X, fT.hi}, {vR.hi, fT.hi}, {vR.hi, rT.hi}, {vL.lo, rT.hi}, {vL.lo, fT.hi}, {0, fT.hi}});
    b.polyline(quz::tr("край, слева", "edge, left"), W, {{0, fT.lo}, {vL.lo, fT.lo}, {vL.lo, fB.hi}, {0, fB.hi}});
    // A magnetic rectangle fills its left, bottom and top lines as a polyline does (and the
    // column right of, the row above them), but its right side fills its own column and the
    // one left of it: the window reaches one step past the right arm's inner wall line.
    b.rect(quz::tr("окно в середине", "window in the middle"), W, vL.hi, vR.lo + d, rB.hi, rT.lo);
    // The lower and upper arm tiles span the full ring width, so they own the four corner squares.
    // The side arm tiles only fill the space between the two horizontal arms, which keeps every
    // tile from overlapping another.
    msp::fill(b, {{quz::tr("питание 1", "feed 1"), l50.epsEff, 0, vL.lo, fB.lo, fB.hi},
                  {quz::tr("питание 4", "feed 4"), l50.epsEff, 0, vL.lo, fT.lo, fT.hi},
                  {quz::tr("питание 2", "feed 2"), l50.epsEff, vR.hi, X, fB.lo, fB.hi},
                  {quz::tr("питание 3", "feed 3"), l50.epsEff, vR.hi, X, fT.lo, fT.hi},
                  {quz::tr("плечо 35 Ом, низ", "arm 35 Ohm, bottom"), l35.epsEff, vL.lo, vR.hi, rB.lo, rB.hi},
                  {quz::tr("плечо 35 Ом, верх", "arm 35 Ohm, top"), l35.epsEff, vL.lo, vR.hi, rT.lo, rT.hi},
                  {quz::tr("плечо 50 Ом, слева", "arm 50 Ohm, left"), l50.epsEff, vL.lo, vL.hi, rB.hi, rT.lo},
                  {quz::tr("плечо 50 Ом, справа", "arm 50 Ohm, right"), l50.epsEff, vR.lo, vR.hi, rB.hi, rT.lo}});
    // Only port 1 gets true. The first note states that port 1 is the excited one.
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, fB.lo, fB.hi, true, l50);
    msp::port(b, quz::tr("вход 2 (прямой)", "port 2 (through)"), quz::Right, fB.lo, fB.hi, false, l50);
    msp::port(b, quz::tr("вход 3 (связанный)", "port 3 (coupled)"), quz::Right, fT.lo, fT.hi, false, l50);
    msp::port(b, quz::tr("вход 4 (развязанный)", "port 4 (isolated)"), quz::Left, fT.lo, fT.hi, false, l50);
    b.freqs(round2(0.6 * f0), round2(1.4 * f0), 21);
    b.outputs(true, false);
    // The path is the ring's height twice plus the full width, scaled to free space with the 35
    // Ohm line's permittivity.
    b.time(kit::settleTime((2 * a50 + X) * std::sqrt(l35.epsEff), f0, 0, 5));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Плечи 50 Ом", "Arms 50 Ohm"), l50, f0)
         << msp::lineRow(quz::tr("Плечи 35.4 Ом (Z0/sqrt(2))", "Arms 35.4 Ohm (Z0/sqrt(2))"), l35, f0)
         << Row{quz::tr("Кольцо между осями", "Ring between axes"), QString("%1 x %2").arg(mm(a35), mm(a50))}
         << Row{quz::tr("Ожидаемо на f0", "Expected at f0"),
                quz::tr("|S21| = |S31| = -3 дБ, сдвиг фаз 90°, |S11| и |S41| в минимуме",
                        "|S21| = |S31| = -3 dB, phase shift 90 deg, |S11| and |S41| at minimum")}
         << Row{quz::tr("Поправка длин", "Length correction"), QString("%1 %").arg(num(corr, 3))};
    QStringList notes{
        quz::tr("Возбуждается вход 1, поэтому файл .s содержит столбец S11, S21, S31, S41: для ответвителя этого "
                "достаточно, остальное даёт симметрия.",
                "Port 1 is excited, so the .s file holds the column S11, S21, S31, S41: this is enough for a "
                "coupler, symmetry gives the rest."),
        quz::tr("При значениях по умолчанию без поправки (0 %) центр рабочей полосы в ядре примерно на 20 % выше "
                "f0: стыки широких плеч электрически короче. Поправка 16 % подобрана прогоном ядра: на f0 он дал "
                "|S21| и |S31| по -3.0 дБ, |S11| и |S41| около -31 дБ.",
                "At the defaults without correction (0 %) the center of the kernel's operating band is about 20 % "
                "above f0: the junctions of the wide arms are electrically shorter. The 16 % correction was tuned by "
                "a kernel run: at f0 it gave |S21| and |S31| of -3.0 dB each, |S11| and |S41| about -31 dB.")};
    // Any lengthening notice follows the two fixed notes.
    return b.done(rows, notes + fixes);
}

// Builds a quarter-wave transformer between a Z1 line and a Z2 line, all centred on one axis. It
// then evaluates the exact transmission-line formula for the circuit as built and reports |S11| at
// three frequencies. It also reports the band around the best match where |S11| stays below −20
// dB.
Build buildQwt(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0");
    const double z1 = value(values, "z1"), z2 = value(values, "z2");
    const double corr = value(values, "corr");
    // The section impedance is the geometric mean of the two. For example, 50 and 100 Ohm give
    // 70.71 Ohm.
    const double zt = std::sqrt(z1 * z2);
    const Line d1 = msp::line(board, z1), d2 = msp::line(board, z2), dt = msp::line(board, zt);
    kit::Builder b("msqwt");
    // The grid step follows the narrower of the two end lines. If their widths are equal, d2 is
    // used.
    const Line& narrow = d2.wEff > d1.wEff ? d1 : d2;
    const double d = msp::stepFor({d1, d2, dt}, kit::chooseDelta(msp::lambdaG(narrow, f0), narrow.wEff, 20, 10));
    const Line l1 = msp::onGrid(d1, d), l2 = msp::onGrid(d2, d), lt = msp::onGrid(dt, d);
    const msp::Reach r = msp::reach({l1, l2, lt}, d);
    const double yc = 3 * d + r.below;
    // Each end line is one guided wavelength of its own channel. Only the middle section is a
    // corrected quarter wave.
    const double len1 = snap(msp::lambdaG(l1, f0), d), len2 = snap(msp::lambdaG(l2, f0), d);
    const double lt4 = snap((1 + corr / 100) * msp::lambdaG(lt, f0) / 4, d);
    const double X = len1 + lt4 + len2;
    b.project.delta = d;
    b.project.box = {0, X, 0, yc + r.above + 3 * d};
    b.project.description = quz::tr("Четвертьволновый трансформатор %1 -> %2 Ом на %3 ГГц, %4.",
                                    "Quarter-wave transformer %1 -> %2 Ohm at %3 GHz, %4.")
                                .arg(num(z1, 3), num(z2, 3), num(f0, 3), board.name);
    const msp::Walls w1 = msp::across(l1, yc, d), wt = msp::across(lt, yc, d), w2 = msp::across(l2, yc, d);
    auto edge = [&](bool top) {
        const double a = top ? w1.hi : w1.lo, t = top ? wt.hi : wt.lo, c = top ? w2.hi : w2.lo;
        return QList<QPointF>{{0, a}, {len1, a}, {len1, t}, {len1 + lt4, t}, {len1 + lt4, c}, {X, c}};
    };
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, edge(false));
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall, edge(true));
    const QString lineName = quz::tr("линия %1 Ом", "line %1 Ohm");
    msp::fill(b, {{lineName.arg(num(z1, 3)), l1.epsEff, 0, len1, w1.lo, w1.hi},
                  {quz::tr("трансформатор", "transformer"), lt.epsEff, len1, len1 + lt4, wt.lo, wt.hi},
                  {lineName.arg(num(z2, 3)), l2.epsEff, len1 + lt4, X, w2.lo, w2.hi}});
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, w1.lo, w1.hi, true, l1);
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, w2.lo, w2.hi, false, l2);
    b.freqs(round2(0.4 * f0), round2(1.6 * f0), 25);
    b.outputs(true, false);
    // The time estimate starts from 0.4 f0, the bottom of the sweep.
    b.time(kit::settleTime(X * std::sqrt(lt.epsEff), 0.4 * f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Линия %1 Ом", "Line %1 Ohm").arg(num(z1, 3)), l1, f0)
         << msp::lineRow(quz::tr("Трансформатор %1 Ом", "Transformer %1 Ohm").arg(num(zt, 3)), lt, f0)
         << msp::lineRow(quz::tr("Линия %1 Ом", "Line %1 Ohm").arg(num(z2, 3)), l2, f0)
         << Row{quz::tr("Длина трансформатора", "Transformer length"),
                quz::tr("%1 (поправка %2 %)", "%1 (correction %2 %)").arg(mm(lt4), num(corr, 3))};
    // The theory of the circuit as built: the channels' own impedances and the section's grid length.
    const double g1 = l1.zGrid, g2 = l2.zGrid, gt = lt.zGrid;
    // This is the section's electrical length at f0, taken from its snapped length. With no
    // correction it comes out close to π/2.
    const double theta0 = 2 * M_PI * lt4 / msp::lambdaG(lt, f0);
    // The electrical length grows linearly with k = f/f0. The input impedance of the section
    // loaded by Z2 is then compared with Z1. For example, g1 = 50, g2 = 100 and gt = 70.71 give
    // zin → 5000/100 = 50 as the tangent grows at θ = π/2, so the reflection tends to 0. Where the
    // tangent is 0, zin = g2 and the reflection is 50/150 = 1/3.
    auto reflection = [&](double k) {
        const double t = std::tan(k * theta0);
        const std::complex<double> j(0, 1);
        const std::complex<double> zin = gt * (g2 + j * gt * t) / (gt + j * g2 * t);
        return std::abs((zin - g1) / (zin + g1));
    };
    // The three rows sit at 0.5, 1 and 1.5 f0, which are the frequencies of k.
    for (double k : {0.5, 1.0, 1.5})
        rows << Row{quz::tr("Теория линий, %1 ГГц", "Transmission-line theory, %1 GHz").arg(num(k * f0, 3)),
                    QString("|S11| = %1").arg(kit::db(reflection(k)))};
    // The matched band: around the best match near f0, where |S11| stays below -20 dB
    // (frequencies in thousandths of f0, up to 2 f0).
    const auto at = [&](int i) { return reflection(i / 1000.0); };
    // The search for the best match starts at f0 and covers 0.5 to 1.5 f0. A point replaces the
    // current best only if it is lower by more than 1e-12, so ties keep the earlier point.
    int best = 1000;
    for (int i = 500; i <= 1500; ++i)
        if (at(i) < at(best) - 1e-12)
            best = i;
    int lo = best, hi = best;
    // A reflection of 0.1 is −20 dB. Both bounds widen one thousandth at a time while the next
    // point is still below it, down to 0 and up to 2 f0.
    while (lo > 0 && at(lo - 1) < 0.1)
        --lo;
    while (hi < 2000 && at(hi + 1) < 0.1)
        ++hi;
    // The band is zero when even the best point fails −20 dB. For example, lo = 930 and hi = 1070
    // give 0.14, shown as 14 %.
    const double band = at(best) < 0.1 ? (hi - lo) / 1000.0 : 0;
    rows << Row{quz::tr("Полоса по |S11| < -20 дБ", "Band for |S11| < -20 dB"),
                quz::tr("%1 % от f0", "%1 % of f0").arg(num(100 * band, 3))}
         << Row{quz::tr("Без трансформатора", "Without transformer"),
                QString("|S11| = %1").arg(kit::db(std::abs(g2 - g1) / (g2 + g1)))};
    return b.done(rows);
}

}  // namespace

// Appends the five samples of this group in a fixed order: line, stub, low-pass filter,
// branch-line coupler and quarter-wave transformer. The second group follows. Each entry pairs an
// id, its titles and text, and its parameters with the build function that reads those parameters
// by key.
void addMicrostrip(QList<Sample>* list)
{
    const QString ohm = quz::tr("Ом", "Ohm");
    const QString ghz = quz::tr("ГГц", "GHz");
    list->append(msp::entry(
        "ms_line", quz::tr("Микрополосковая линия", "Microstrip line"),
        quz::tr("Синтез ширины по волновому сопротивлению", "Width synthesis from the characteristic impedance"),
        quz::tr("Отрезок микрополосковой линии с заданным волновым сопротивлением. Ширина полоски рассчитана по "
                "формулам Хаммерстада, затем полоска заменена планарной моделью. Пример показывает и саму модель, и "
                "то, насколько точно ядро считает порт плоской волны.",
                "A section of microstrip line with a given impedance. The strip width is computed by the Hammerstad "
                "formulas, then the strip is replaced by the planar model. The sample shows both the model itself "
                "and how accurately the kernel computes the plane-wave port."),
        {Param::number("z0", quz::tr("Волновое сопротивление", "Characteristic impedance"), ohm, 50, 20, 120, 5, 1),
         msp::freqParam(3), Param::number("len", quz::tr("Длина", "Length"), quz::tr("λв", "lambda_g"), 2, 0.5, 10, 0.5, 1)},
        buildLine));
    list->append(msp::entry(
        "ms_stub", quz::tr("Режекторный шлейф λ/4", "Band-stop stub lambda/4"),
        quz::tr("Разомкнутый шлейф вырезает частоту из полосы", "An open stub cuts a frequency out of the band"),
        quz::tr("Четвертьволновый шлейф, разомкнутый на конце. На своей частоте он превращает холостой ход в "
                "короткое замыкание в точке подключения, и линия перестаёт пропускать. Простейший режекторный "
                "фильтр.",
                "A quarter-wave stub open at its end. At its frequency it turns the open circuit into a short "
                "circuit at the junction, and the line stops transmitting. The simplest band-stop filter."),
        {Param::number("z0", quz::tr("Сопротивление линии", "Line impedance"), ohm, 50, 20, 120, 5, 1),
         msp::freqParam(3), msp::corrParam(17)},
        buildStub));
    list->append(msp::entry(
        "ms_lpf", quz::tr("ФНЧ на ступенях импеданса", "Stepped-impedance LPF"),
        quz::tr("ФНЧ из чередующихся широких и узких отрезков", "Low-pass filter of alternating wide and narrow segments"),
        quz::tr("ФНЧ из коротких отрезков линии: узкие (высокоомные) работают как последовательные индуктивности, "
                "широкие (низкоомные) — как ёмкости на землю. Длины рассчитаны по прототипу Баттерворта или "
                "Чебышёва.",
                "A low-pass filter of short line segments: the narrow (high-impedance) ones act as series "
                "inductances, the wide (low-impedance) ones as shunt capacitances to ground. The lengths are "
                "computed from a Butterworth or Chebyshev prototype."),
        {Param::number("fc", quz::tr("Частота среза", "Cutoff frequency"), ghz, 2, 0.3, 20, 0.1, 2),
         Param::integer("order", quz::tr("Порядок", "Order"), 5, 1, 9),
         Param::choice("type", quz::tr("Прототип", "Prototype"),
                       {quz::tr("Баттерворт", "Butterworth"), quz::tr("Чебышёв 0.1 дБ", "Chebyshev 0.1 dB")}, 0),
         Param::number("zh", quz::tr("Высокоомный отрезок", "High-impedance segment"), ohm, 100, 70, 150, 5, 1),
         Param::number("zl", quz::tr("Низкоомный отрезок", "Low-impedance segment"), ohm, 20, 10, 35, 1, 1),
         msp::corrParam(-12)},
        buildLpf,
        quz::tr("Д. М. Позар, «Microwave Engineering», гл. 8; ", "D. M. Pozar, Microwave Engineering, ch. 8; ")));
    list->append(msp::entry(
        "ms_branchline", quz::tr("Шлейфовый ответвитель 3 дБ", "Branch-line 3 dB coupler"),
        quz::tr("Квадратурный мост: деление поровну со сдвигом 90°", "Quadrature hybrid: equal split with a 90 deg shift"),
        quz::tr("Кольцо из четырёх четвертьволновых отрезков: два по Z0/sqrt(2) и два по Z0. Мощность со входа 1 "
                "делится поровну между входами 2 и 3 со сдвигом фаз 90°, вход 4 развязан. Рабочая полоса около "
                "10-15%.",
                "A ring of four quarter-wave segments: two of Z0/sqrt(2) and two of Z0. The power from port 1 is "
                "split equally between ports 2 and 3 with a 90 deg phase shift, port 4 is isolated. The operating "
                "bandwidth is about 10-15%."),
        {msp::freqParam(3), msp::corrParam(16)}, buildBranchline));
    list->append(msp::entry(
        "ms_qwt", quz::tr("Четвертьволновый трансформатор", "Quarter-wave transformer"),
        quz::tr("Согласование двух сопротивлений отрезком λ/4", "Matching two impedances with a lambda/4 segment"),
        quz::tr("Четвертьволновый отрезок линии с сопротивлением sqrt(Z1*Z2) согласует на центральной частоте две "
                "линии разного сопротивления. Для этой схемы есть точная формула теории линий: в сводке — |S11| на "
                "трёх частотах и полоса согласования.",
                "A quarter-wave line segment with impedance sqrt(Z1*Z2) matches two lines of different impedance at "
                "the center frequency. There is an exact transmission-line formula for this circuit: the datasheet "
                "gives |S11| at three frequencies and the matching bandwidth."),
        {msp::freqParam(3), Param::number("z1", "Z1", ohm, 50, 20, 150, 5, 1),
         Param::number("z2", "Z2", ohm, 100, 20, 150, 5, 1), msp::corrParam(0)},
        buildQwt));
    addMicrostrip2(list);
}

}  // namespace quz::samples
