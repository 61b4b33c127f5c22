/*
 * Turns sample parameter values into a substrate (`board`), then into a strip line and its planar
 * channel (`line`). It snaps that channel to whole grid steps (`onGrid`, `stepFor`), places its
 * wall lines about an axis (`across`, `reach`), and adds matched ports and dielectric fillings to
 * a `kit::Builder`. `fill` carries each tile's filling one step past its top and right walls
 * without overlapping other fillings. `entry` packages a sample with the board parameters and
 * family notes.
 */
#include "msp.h"

#include "rf.h"
#include "standards.h"

#include <algorithm>
#include <cmath>

namespace quz::samples::msp {

QList<Param> boardParams()
{
    return {Param::choice("sub", quz::tr("Подложка", "Substrate"), substrateChoices(), 0),
            Param::number("h", quz::tr("Толщина h (0 = из таблицы)", "Thickness h (0 = from table)"),
                          quz::tr("мм", "mm"), 0, 0, 5, 0.1, 3)};
}

Board board(const Values& values)
{
    Board b;
    const QList<Substrate>& table = substrates();
    if (!table.isEmpty()) {
        const double v = values.value("sub", 0);
        // The choice value becomes a table index. Zero, negative or missing values give 0,
        // fractions truncate, and indices past the end clamp to the last row. For example, v = 2.7
        // gives row 2.
        int i = v > 0 ? int(v) : 0;
        if (i > table.size() - 1)
            i = table.size() - 1;
        b.name = table[i].name;
        b.eps = table[i].eps;
        b.hTable = table[i].h;
        b.note = table[i].note;
    }
    const double h = values.value("h", 0);
    // A thickness of 0 means the table's thickness is used. The result stays 1 when the table is
    // empty.
    b.h = h > 0 ? h : b.hTable;
    return b;
}

QList<Row> boardRows(const Board& board)
{
    return {{quz::tr("Подложка", "Substrate"),
             quz::tr("%1: eps = %2, h = %3 мм", "%1: eps = %2, h = %3 mm")
                 .arg(board.name, kit::num(board.eps, 3), kit::num(board.h, 3))}};
}

Row lineRow(const QString& label, const Line& line, double f)
{
    QString value = quz::tr("w = %1 мм, eps_eff = %2, W_eff = %3 мм, λв = %4 мм на %5 ГГц",
                            "w = %1 mm, eps_eff = %2, W_eff = %3 mm, lambda_g = %4 mm at %5 GHz")
                        .arg(kit::num(line.w, 3), kit::num(line.epsEff, 3), kit::num(line.wEff, 3),
                             kit::num(lambdaG(line, f), 4), kit::num(f, 3));
    // The grid part is added only after `onGrid` has set `cells`; a plain `line` result has cells
    // = 0.
    if (line.cells > 0)
        value += quz::tr("; построен канал %1 × шаг = %2 мм, Z0 = %3 Ом",
                         "; built channel %1 steps = %2 mm, Z0 = %3 Ohm")
                     .arg(line.cells)
                     .arg(kit::num(line.wGrid, 4), kit::num(line.zGrid, 4));
    return {label, value};
}

Param z0Param(const QString& label, double def)
{
    return Param::number("z0", label, quz::tr("Ом", "Ohm"), def, 20, 120, 5, 1);
}

Param corrParam(double def)
{
    return Param::number("corr", quz::tr("Поправка на стыки", "Junction correction"), "%", def, -40, 40, 1, 0,
                         quz::tr("Масштаб длин отрезков. Подобран прогоном ядра для значений по умолчанию; "
                                 "0 = расчёт по учебнику вдоль осей",
                                 "Scale of segment lengths. Tuned by a kernel run for the defaults; 0 = textbook "
                                 "calculation along the axes"));
}

Param freqParam(double def)
{
    return Param::number("f0", quz::tr("Частота f0", "Frequency f0"), quz::tr("ГГц", "GHz"), def, 0.3, 30, 0.1, 2);
}

QList<QPointF> seg(QPointF a, QPointF b)
{
    return {a, (a + b) / 2, b};
}

Line line(const Board& board, double z0)
{
    Line l;
    l.z0 = z0;
    // u is w/h from the Hammerstad synthesis. eps_eff follows from u, and W_eff = h·376.73 /
    // (z0·sqrt(eps_eff)).
    const double u = rf::msWidthRatio(z0, board.eps);
    l.w = u * board.h;
    l.epsEff = rf::msEpsEff(u, board.eps);
    l.wEff = rf::msPlanarWidth(z0, l.epsEff, board.h);
    return l;
}

Line onGrid(const Line& line, double d)
{
    Line l = line;
    // Never fewer than two cells. For example, wEff = 3.3 and d = 1 give 3 cells and wGrid = 3, so
    // zGrid = 1.1·z0.
    l.cells = std::max(2, int(std::lround(line.wEff / d)));
    l.wGrid = l.cells * d;
    // The channel keeps the strip's filling, so its impedance goes as 1 / width.
    l.zGrid = line.z0 * line.wEff / l.wGrid;
    return l;
}

double span(const Line& line, double d)
{
    // The walls of a channel `cells` steps wide stand cells + 1 steps apart.
    return (line.cells + 1) * d;
}

double stepFor(const QList<Line>& lines, double dMax)
{
    // With an empty list, narrowest is dMax, so n0 = 2 and the first candidate dMax/2 is returned
    // with zero error.
    double narrowest = lines.isEmpty() ? dMax : lines.first().wEff;
    for (const Line& l : lines)
        narrowest = std::min(narrowest, l.wEff);
    // n0 is the fewest steps across the narrowest channel, at least 2, whose step does not exceed
    // dMax. The 1e-9 keeps an exact ratio from rounding up one more step. For example, narrowest =
    // 2.5 and dMax = 1 give n0 = 3.
    const int n0 = std::max(2, int(std::ceil(narrowest / dMax - 1e-9)));
    double best = dMax, bestError = INFINITY;
    for (int n = n0; n <= n0 + 6; ++n) {
        // Candidates shrink as n grows, and each is rounded to 1e-6 mm. For example, 2.5/3 gives
        // 0.833333.
        const double d = std::round(narrowest / n * 1000000) / 1000000;
        double error = 0;
        for (const Line& l : lines)
            error = std::max(error, std::abs(onGrid(l, d).wGrid - l.wEff) / l.wEff);
        // The first candidate within 2 % for every line is the coarsest acceptable step.
        if (error <= 0.02)
            return d;
        // Only a strict improvement replaces the best candidate, so on ties the coarser step
        // stays.
        if (error < bestError - 1e-12) {
            best = d;
            bestError = error;
        }
    }
    return best;
}

Walls across(const Line& line, double axis, double d)
{
    Walls w;
    // The integer division puts half the wall span below the axis. For example, cells = 3 gives lo
    // = axis − 2d and hi = axis + 2d. With cells = 4, lo = axis − 2d and hi = axis + 3d, which is
    // centred to half a step.
    w.lo = axis - std::floor((line.cells + 1) / 2) * d;
    w.hi = w.lo + span(line, d);
    return w;
}

Reach reach(const QList<Line>& lines, double d)
{
    Reach r;
    for (const Line& l : lines) {
        const Walls w = across(l, 0, d);
        // Both reaches start at 0, so neither is ever negative.
        r.below = std::max(r.below, -w.lo);
        r.above = std::max(r.above, w.hi);
    }
    return r;
}

double lambdaG(const Line& line, double f)
{
    return rf::lambda0(f) / std::sqrt(line.epsEff);
}

double fittedDelta(const Line& line, double f0)
{
    // The grid step for a single-width circuit comes from the kit helpers, fed with the guide
    // wavelength at f0 and the channel width.
    return kit::deltaFitting(line.wEff, kit::chooseDelta(lambdaG(line, f0), line.wEff, 20, 10));
}

quz::Port& port(kit::Builder& b, const QString& name, quz::PortSide side, double from, double to, bool active,
                const Line& line)
{
    // A wall also fills the grid row above (column right of) its line: the channel starts one step past `from`.
    quz::Port& p = b.port(name, side, from + b.project.delta, to, active, quz::PlaneWave);
    // The port's permittivity is pinned to the line's eps_eff, and epsAuto is cleared.
    p.eps = line.epsEff;
    p.epsAuto = false;
    return p;
}

namespace {

struct Span {
    double a, b;
};

struct Piece {
    double x1, x2, y1, y2;
};

// The stretches of [a, b] that none of `cover` overlaps.
QList<Span> uncovered(Span side, QList<Span> cover, double tol)
{
    // The sweep below needs the cover sorted by start.
    std::sort(cover.begin(), cover.end(), [](const Span& l, const Span& r) { return l.a < r.a; });
    QList<Span> out;
    double at = side.a;
    for (const Span& c : cover) {
        // Spans lying wholly before the cursor or past the side's end are skipped; gaps under tol
        // count as touching. For example, side [0, 10] with cover [2, 4] and [3, 6] gives [0, 2]
        // and [6, 10].
        if (c.b <= at + tol || c.a >= side.b - tol)
            continue;
        if (c.a > at + tol)
            out.append({at, c.a});
        // The max keeps a nested span from moving the cursor back.
        at = std::max(at, c.b);
    }
    if (at < side.b - tol)
        out.append({at, side.b});
    return out;
}

bool meet(const Piece& p, const Piece& q, double tol)
{
    // Both axes need an overlap longer than tol, so pieces that only share an edge do not meet.
    return std::min(p.x2, q.x2) > std::max(p.x1, q.x1) + tol && std::min(p.y2, q.y2) > std::max(p.y1, q.y1) + tol;
}

}  // namespace

void fill(kit::Builder& b, const QList<Tile>& tiles)
{
    // The tolerance scales with the step, so comparisons hold at any grid size.
    const double d = b.project.delta, tol = 1e-6 * d;
    const quz::Box& box = b.project.box;
    auto same = [tol](double u, double v) { return std::abs(u - v) <= tol; };
    // A tile whose whole top is wall reaches one step higher itself.
    QList<Piece> grown;
    QList<bool> raised;
    for (const Tile& t : tiles) {
        // The band is the one-step row directly above the tile's top.
        const Piece above{t.x1, t.x2, t.y2, t.y2 + d};
        bool free = !same(t.y2, box.yMax);
        for (const Tile& o : tiles)
            free = free && (&o == &t || !meet(above, {o.x1, o.x2, o.y1, o.y2}, tol));
        raised << free;
        // A raised tile grows upward, but never past the box's top.
        grown << Piece{t.x1, t.x2, t.y1, free ? std::min(box.yMax, t.y2 + d) : t.y2};
    }
    // Strips of a tile's filling one step wide along the stretches of a side that no filling
    // (another channel continuing the tile, or its own strips) covers yet.
    QList<Piece> pieces = grown;
    QList<QList<Piece>> strips;
    auto open = [&](const Piece& band, bool alongY) {
        QList<Span> cover;
        for (const Piece& p : pieces)
            if (meet(band, p, tol))
                cover << (alongY ? Span{p.y1, p.y2} : Span{p.x1, p.x2});
        return uncovered(alongY ? Span{band.y1, band.y2} : Span{band.x1, band.x2}, cover, tol);
    };
    for (int i = 0; i < tiles.size(); ++i) {
        const Piece& g = grown[i];
        QList<Piece> own;
        // No right strip is made where the tile opens to the right or already ends on the box's
        // right edge.
        if (!tiles[i].openRight && !same(g.x2, box.xMax)) {
            const double x3 = std::min(box.xMax, g.x2 + d);
            for (const Span& s : open({g.x2, x3, g.y1, g.y2}, true))
                own << Piece{g.x2, x3, s.a, s.b};
            // Each tile's strips join `pieces` at once, so the next tile's right strip does not
            // overlap them.
            pieces << own;
        }
        strips << own;
    }
    for (int i = 0; i < tiles.size(); ++i) {
        const Piece& g = grown[i];
        // Raised tiles already cover the step above, and tiles on the box top need nothing there.
        if (raised[i] || same(g.y2, box.yMax))
            continue;
        // Up to the corner beyond the right wall when the tile's strip there reaches its top.
        double x2 = g.x2;
        // If a right strip reaches the tile's top, the top strip runs on to that strip's end to
        // cover the corner cell.
        for (const Piece& s : strips[i])
            if (same(s.y2, g.y2))
                x2 = s.x2;
        const double y3 = std::min(box.yMax, g.y2 + d);
        QList<Piece> own;
        for (const Span& s : open({g.x1, x2, g.y2, y3}, false))
            own << Piece{s.a, s.b, g.y2, y3};
        pieces << own;
        strips[i] << own;
    }
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        // Each tile is drawn at its grown size; its strips are added as separate fillings with the
        // same eps under an "edge" name.
        b.dielectric(t.name, t.eps, grown[i].x1, grown[i].x2, grown[i].y1, grown[i].y2);
        const QString edge = quz::tr("%1, край", "%1, edge").arg(t.name);
        for (const Piece& s : strips[i])
            b.dielectric(edge, t.eps, s.x1, s.x2, s.y1, s.y2);
    }
}

}  // namespace quz::samples::msp

namespace quz::samples::msp {

QString planarNote()
{
    return quz::tr(
        "\n\nПланарная модель: полоска заменена плоским волноводом ширины W_eff с магнитными стенками и заполнением "
        "eps_eff (квазистатика Хаммерстада). Так микрополоска считается в 2D-постановке; дисперсию eps_eff модель "
        "не учитывает. Стенка-ломаная занимает строку сетки своей линии и строку над ней (столбец своей линии и "
        "столбец справа), поэтому между линиями стенок на расстоянии n + 1 шагов канал шириной n шагов; магнитный "
        "прямоугольник следует тому же правилу слева, снизу и сверху, а справа занимает свой столбец и столбец "
        "слева от него. Заполнение каждого канала заходит на шаг за его стенки, чтобы узлы стенок несли его целиком. "
        "Порты плоской волны согласованы с каналом: однородная линия между ними отражает ниже -100 дБ.",
        "\n\nPlanar model: the strip is replaced by a parallel-plate waveguide of width W_eff with magnetic walls "
        "and eps_eff filling (Hammerstad quasi-statics). This is how a microstrip is computed in a 2D "
        "formulation; the model ignores the dispersion of eps_eff. A polyline wall fills the grid row of its line "
        "and the row above it (the column of its line and the column to its right), so between wall lines n + 1 "
        "steps apart the channel is n steps wide; a magnetic rectangle follows the same rule on its left, bottom "
        "and top sides, while its right side fills its own column and the column to its left. The filling of each "
        "channel reaches one step past its walls, so that the wall nodes carry all of it. The plane-wave ports are "
        "matched to the channel: a uniform line between them reflects below -100 dB.");
}

QString source()
{
    return quz::tr("Хаммерстад-Йенсен; планарная модель Весселя-Кольхоффа",
                   "Hammerstad-Jensen; Wessel-Kohlhoff planar model");
}

double atLeast(double length, double minimum, double step)
{
    // The result is a multiple of step, not length plus padding. For example, length 4.9, minimum
    // 5 and step 0.6 give ceil(8.33) = 9 steps, so 5.4.
    if (length >= minimum - 1e-9)
        return length;
    return std::ceil(minimum / step - 1e-9) * step;
}

}  // namespace quz::samples::msp

namespace quz::samples::msp {

Sample entry(const QString& id, const QString& title, const QString& summary, const QString& description,
             const QList<Param>& own, BuildFn build, const QString& sourcePrefix)
{
    Sample s;
    s.id = id;
    s.section = "microstrip";
    s.title = title;
    s.summary = summary;
    // With the default empty prefix, only the family source remains.
    s.source = sourcePrefix + source();
    s.description = description + planarNote();
    s.kernel = 0;
    // The board parameters always come before the sample's own parameters.
    s.params = boardParams() + own;
    s.build = std::move(build);
    return s;
}

}  // namespace quz::samples::msp
