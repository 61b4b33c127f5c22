// Microstrip samples, second group: bend, tee, load, open end, pulse reflectometry,
// meander, taper, patch antenna and band-stop stub filter, all in the planar model.
#include "catalogue.h"
#include "msp.h"
#include "rf.h"
#include "sigfile.h"
#include "waveform.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quz::samples {

namespace {

using kit::mm;
using kit::num;
using kit::snap;
using msp::Line;

// Speed of light in mm/ns. Dividing kC by a frequency in GHz gives a free-space wavelength in mm:
// 3 GHz gives about 99.93 mm. A length in mm times sqrt(eps_eff), divided by kC, gives a travel
// time in ns, which is how the pulse samples use it.
const double kC = 299.792458;  // mm/ns

// Reads one numeric parameter by its Latin-1 key, passing 0 as the fallback. The keys must match
// those declared in addMicrostrip2, such as "miter", "cells" or "frame".
double value(const Values& v, const char* key)
{
    return v.value(QString::fromLatin1(key), 0);
}

// Rounds to two decimals for sweep limits. For example, 0.6 * 2.456 = 1.4736 becomes 147.36, which
// rounds to 147 and returns 1.47.
double round2(double x)
{
    return std::round(x * 100) / 100;
}

// Row label for a single line, with its impedance formatted by num with 3 as the second argument.
QString lineLabel(double z)
{
    return quz::tr("Линия %1 Ом", "Line %1 Ohm").arg(num(z, 3));
}

// Builds a datasheet row from a Russian and an English label, passed as C strings and translated
// through quz::tr, plus a value that is already formatted.
Row row(const char* ru, const char* en, const QString& value)
{
    return {quz::tr(ru, en), value};
}

// Builds a 90-degree bend: an arm along X from the left port and an arm along Y to a port on the
// top boundary, both with channel width W. The outer corner can be cut by a mitre. The rows report
// the mitre actually built, which can differ from the requested percentage after snapping.
Build buildBend(const Values& values)
{
    const msp::Board board = msp::board(values);
    // The mitre parameter is a percentage, so dividing by 100 gives the fraction c of the channel
    // width. A value of 57 becomes 0.57.
    const double f0 = value(values, "f0"), z0 = value(values, "z0"), c = value(values, "miter") / 100;
    const Line l0 = msp::line(board, z0);
    kit::Builder b("msbend");
    // The grid step d comes from the line and f0. The margin m, three steps, is kept between the
    // channel and the domain boundary; every coordinate below is built from multiples of d.
    const double d = msp::fittedDelta(l0, f0), m = 3 * d;
    // From here on the gridded line l is used instead of l0. The walls, the fill, the port and the
    // datasheet therefore all describe the geometry the grid actually builds.
    const Line l = msp::onGrid(l0, d);
    // W is the distance of the wall lines: the channel is one step narrower (see msp::span).
    const double W = msp::span(l, d);
    b.project.delta = d;
    const double A = snap(msp::lambdaG(l, f0), d), I = snap(l.wGrid * c, d);
    // The domain is a square of side m + A + W. The horizontal arm runs A + W along X and leaves m
    // to the right of the outer wall; the vertical arm ends on the top boundary at y = m + W + A.
    b.project.box = {0, m + A + W, 0, m + W + A};
    b.project.description = quz::tr("Изгиб микрополосковой линии %1 Ом на 90 градусов, скос %2 процентов ширины, %3.",
                                    "Microstrip line bend %1 Ohm by 90 degrees, mitre %2 percent of width, %3.")
                                .arg(num(z0, 3), num(100 * c, 3), board.name);
    // With I > 0 the outer wall runs along the bottom, cuts from (A + W - I, m) to (A + W, m + I)
    // with two equal legs, so the cut is at 45 degrees, and then rises to the top. With I = 0 it
    // has three points and a square corner.
    const QList<QPointF> outer = I > 0 ? QList<QPointF>{{0, m}, {A + W - I, m}, {A + W, m + I}, {A + W, m + W + A}}
                                       : QList<QPointF>{{0, m}, {A + W, m}, {A + W, m + W + A}};
    b.polyline(quz::tr("внешняя стенка со скосом", "outer wall with mitre"), quz::MagneticWall, outer);
    // The inner wall keeps width W in both arms. It runs at y = m + W up to x = A and then rises
    // at x = A, so the vertical arm spans A to A + W, the same width as the horizontal one.
    b.polyline(quz::tr("внутренняя стенка", "inner wall"), quz::MagneticWall, {{0, m + W}, {A, m + W}, {A, m + W + A}});
    // The corner square from A to A + W belongs to the X arm's rectangle, and the Y arm's
    // rectangle starts above it at m + W. The two fills meet without overlapping.
    msp::fill(b, {{quz::tr("плечо вдоль X", "arm along X"), l.epsEff, 0, A + W, m, m + W},
                  {quz::tr("плечо вдоль Y", "arm along Y"), l.epsEff, A, A + W, m + W, m + W + A}});
    // Port 1 is the only port built with true as the sixth argument, here and in every builder
    // below. Port 1 is also the port whose wave the pulse and comb samples set.
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, m + W, true, l);
    // Port 2 sits on the top boundary, so its aperture is the X range A to A + W of the vertical
    // arm, as the first note explains to the user.
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Top, A, A + W, false, l);
    // A 21-point sweep from 0.6 f0 to 1.6 f0; at f0 = 3 that is 1.8 to 4.8 GHz.
    b.freqs(round2(0.6 * f0), round2(1.6 * f0), 21);
    b.outputs(true, false);
    // The settle time is given the path through both arms, (A + W) along X plus (m + W + A) along
    // Y, scaled by sqrt(eps_eff) into an electrical length.
    b.time(kit::settleTime(((A + W) + (m + W + A)) * std::sqrt(l.epsEff), f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z0), l, f0)
         << row("Скос", "Mitre",
                I > 0 ? quz::tr("%1 % ширины канала, то есть %2", "%1 % of the channel width, i.e. %2")
                            .arg(num(100 * c, 3), mm(I))
                      : quz::tr("нет, прямой угол", "none, square corner"))
         << row("Ожидаемо", "Expected",
                quz::tr("|S21| около 0 дБ; без скоса |S11| заметно хуже: лишняя медь в углу добавляет ёмкость",
                        "|S21| about 0 dB; without the mitre |S11| is noticeably worse: the extra copper in the "
                        "corner adds capacitance"));
    const QStringList notes{
        quz::tr("Выход стоит на ВЕРХНЕЙ границе области: в языке это INPUT_Y, и его апертура задаётся по X, а не по Y.",
                "The output is on the TOP boundary of the domain: in the language this is INPUT_Y, and its aperture "
                "is given along X, not Y."),
        quz::tr("Диэлектрик залит двумя прямоугольниками, поэтому за скосом остаётся треугольник заполнения. Поле "
                "туда не доходит: магнитная стенка идёт по скосу.",
                "The dielectric is filled with two rectangles, so a triangle of filling remains behind the mitre. The "
                "field does not reach it: the magnetic wall runs along the mitre.")};
    return b.done(rows, notes);
}

// Builds a T-junction divider. An input channel of impedance z0 enters from the left; one arm
// turns up to a port on the top boundary and one continues right to a port on the right boundary,
// both arms at impedance z2. The datasheet compares the two gridded arm impedances in parallel
// with the gridded input.
Build buildTee(const Values& values)
{
    const msp::Board board = msp::board(values);
    // The arm impedance is twice the input but capped at 120 Ohm. An input of 50 gives 100, while
    // 70 gives 120 instead of 140, the case the expected-result text treats separately.
    const double f0 = value(values, "f0"), z0 = value(values, "z0"), z2 = std::min(2 * z0, 120.0);
    const Line d1 = msp::line(board, z0), d2 = msp::line(board, z2);
    kit::Builder b("mstee");
    // The step is chosen from the arm line, then passed to stepFor together with both lines, so
    // both channels are gridded with one d.
    const double d = msp::stepFor({d1, d2}, kit::chooseDelta(msp::lambdaG(d2, f0), d2.wEff, 20, 10)), m = 3 * d;
    const Line l1 = msp::onGrid(d1, d), l2 = msp::onGrid(d2, d);
    const double W1 = msp::span(l1, d), W2 = msp::span(l2, d);
    b.project.delta = d;
    // A2 is the length of each arm: one guided wavelength of the gridded arm line, snapped to d.
    const double A2 = snap(msp::lambdaG(l2, f0), d);
    // The upper arm stands left of x = A1: the input keeps half a wavelength of its own before it.
    const double lg1 = msp::lambdaG(l1, f0), A1wanted = snap(lg1, d), A1 = std::max(A1wanted, W2 + snap(lg1 / 2, d));
    // The right arm ends at x = A1 + A2 and the upper arm ends at y = m + W1 + A2; these set the
    // two sizes of the domain.
    b.project.box = {0, A1 + A2, 0, m + W1 + A2};
    b.project.description = quz::tr("Т-делитель мощности: %1 Ом -> два плеча по %2 Ом, %3 ГГц, %4.",
                                    "T-junction power divider: %1 Ohm -> two arms of %2 Ohm, %3 GHz, %4.")
                                .arg(num(z0, 3), num(z2, 3), num(f0, 3), board.name);
    const auto MW = quz::MagneticWall;
    // A single bottom wall at y = m serves both the input and the right arm, because both channels
    // start at the same bottom edge.
    b.polyline(quz::tr("нижняя стенка", "bottom wall"), MW, msp::seg({0, m}, {A1 + A2, m}));
    // This wall closes the top of the input up to x = A1 - W2 and then rises along the left side
    // of the upper arm to the top boundary.
    b.polyline(quz::tr("стенка сверху и слева от плеча", "wall top and left of the arm"), MW,
               {{0, m + W1}, {A1 - W2, m + W1}, {A1 - W2, m + W1 + A2}});
    // This wall comes down the right side of the upper arm at x = A1 to y = m + W2, then runs
    // right as the top of the right arm. When W2 is less than W1, the step down from m + W1 to m +
    // W2 happens on this vertical segment.
    b.polyline(quz::tr("стенка справа от плеча и сверху", "wall right of the arm and top"), MW,
               {{A1, m + W1 + A2}, {A1, m + W2}, {A1 + A2, m + W2}});
    // The input rectangle reaches x = A1 and so contains the junction square under the upper arm.
    // The upper arm starts above it at m + W1 and the right arm starts at x = A1, so the three
    // fills do not overlap.
    msp::fill(b, {{quz::tr("вход %1 Ом", "input %1 Ohm").arg(num(z0, 3)), l1.epsEff, 0, A1, m, m + W1},
                  {quz::tr("плечо вверх", "arm up"), l2.epsEff, A1 - W2, A1, m + W1, m + W1 + A2},
                  {quz::tr("плечо вправо", "arm right"), l2.epsEff, A1, A1 + A2, m, m + W2}});
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, m + W1, true, l1);
    msp::port(b, quz::tr("вход 2 (вправо)", "port 2 (right)"), quz::Right, m, m + W2, false, l2);
    // Port 3 is on the top boundary with its aperture along X, over the upper arm's span from A1 -
    // W2 to A1.
    msp::port(b, quz::tr("вход 3 (вверх)", "port 3 (up)"), quz::Top, A1 - W2, A1, false, l2);
    b.freqs(round2(0.6 * f0), round2(1.4 * f0), 21);
    b.outputs(true, false);
    // The settle path adds the straight route (A1 + A2) to the upper route (m + W1 + A2), scaled
    // by the arm line's sqrt(eps_eff). The last argument is 5 here, where the bend passes 0.
    b.time(kit::settleTime((A1 + A2 + m + W1 + A2) * std::sqrt(l2.epsEff), f0, 0, 5));
    // Above 60 Ohm the arms stay at 120 Ohm: their parallel impedance no longer matches the input.
    QString expected = quz::tr("|S21| = |S31| = -3 дБ, |S11| мал на f0", "|S21| = |S31| = -3 dB, |S11| small at f0");
    // True only when the 120 Ohm cap changed z2. The 1e-9 tolerance keeps an exact doubling from
    // counting as capped.
    if (z2 < 2 * z0 - 1e-9) {
        // This is the DC mismatch of the input against the two arms in parallel, on the gridded
        // impedances. With nominal values at an input of 70, the arms are 120 and their parallel
        // value is 60, so gamma = 10 / 130 = 0.077. Each arm then carries sqrt((1 - 0.0059) / 2) =
        // 0.705 of the amplitude; both numbers are printed through kit::db.
        const double gamma = std::abs(l2.zGrid / 2 - l1.zGrid) / (l2.zGrid / 2 + l1.zGrid);
        expected = quz::tr("плечи ограничены 120 Ом, и уже по постоянному току |S11| = %1, |S21| = |S31| = %2; "
                           "стык добавляет своё",
                           "the arms are capped at 120 Ohm, so already at DC |S11| = %1 and |S21| = |S31| = %2; the "
                           "junction adds its own")
                       .arg(kit::db(gamma), kit::db(std::sqrt((1 - gamma * gamma) / 2)));
    }
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Вход %1 Ом", "Input %1 Ohm").arg(num(z0, 3)), l1, f0)
         << msp::lineRow(quz::tr("Плечи %1 Ом", "Arms %1 Ohm").arg(num(z2, 3)), l2, f0)
         << row("Согласование по постоянному току", "DC matching",
                quz::tr("два плеча по %1 Ом параллельно = %2 Ом (вход %3 Ом)",
                        "two arms of %1 Ohm in parallel = %2 Ohm (input %3 Ohm)")
                    .arg(num(l2.zGrid, 3), num(l2.zGrid / 2, 3), num(l1.zGrid, 3)))
         << row("Ожидаемо", "Expected", expected);
    QStringList notes{
        quz::tr("У этого делителя НЕТ развязки между плечами, это не Уилкинсон: поглощающий резистор между плечами "
                "в планарной модели не выразить.",
                "This divider has NO isolation between the arms; it is not a Wilkinson: the absorbing resistor "
                "between the arms cannot be expressed in the planar model."),
        quz::tr("Реактивность самого стыка учебной формулой не описывается; её показывает |S11| ядра.",
                "The reactance of the junction itself is not described by a textbook formula; it is what the "
                "kernel's |S11| shows.")};
    // The lengthening note is added only when the max above chose W2 plus half a wavelength over
    // one wavelength.
    if (A1 > A1wanted + 1e-9)
        notes << quz::tr("Плечо вверх шире длины волны входной линии: вход удлинён до %1, чтобы перед плечом "
                         "оставалось полволны линии и плечо не выходило за край области.",
                         "The upper arm is wider than the input line's wavelength: the input is lengthened to %1 so "
                         "that half a wavelength of line stays before the arm and the arm stays inside the domain.")
                     .arg(mm(A1));
    return b.done(rows, notes);
}

// Builds a one-port line two guided wavelengths long whose right end carries n absorber contours
// across the channel. |S11| then measures how much that termination reflects.
Build buildMsLoad(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z0 = value(values, "z0");
    // The layer count from "cells" is truncated to int. The loop below adds no layer when it is
    // below 1.
    const int n = int(value(values, "cells"));
    const Line l0 = msp::line(board, z0);
    kit::Builder b("msload");
    const double d = msp::fittedDelta(l0, f0), m = 3 * d;
    const Line l = msp::onGrid(l0, d);
    const double W = msp::span(l, d);
    b.project.delta = d;
    // Two guided wavelengths of line separate the port from the absorber.
    const double L = snap(2 * msp::lambdaG(l, f0), d);
    // The height W + 6d is the channel plus the margin m = 3d on each side.
    b.project.box = {0, L, 0, W + 6 * d};
    b.project.description = quz::tr("Нагрузка линии %1 Ом на поглотитель: %2 слоёв поперёк канала на краю области, %3.",
                                    "Load of a %1 Ohm line on an absorber: %2 layers across the channel at the domain "
                                    "edge, %3.")
                                .arg(num(z0, 3))
                                .arg(n)
                                .arg(board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, msp::seg({0, m}, {L, m}));
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall, msp::seg({0, m + W}, {L, m + W}));
    msp::fill(b, {{quz::tr("линия", "line"), l.epsEff, 0, L, m, m + W}});
    // Layer k stands at x = L - (k - 1) d, so layer 1 lies on the right boundary and the others
    // step left. For n = 3 the layers are at L, L - d and L - 2d, the span the absorber row
    // reports.
    for (int k = 1; k <= n; ++k) {
        const double x = L - (k - 1) * d;
        // The middle vertex (W + 6d) / 2 equals m + W / 2, the centre of the channel. Each layer
        // is therefore a vertical contour from one wall to the other through the channel's
        // midpoint.
        b.polyline(quz::tr("поглотитель, слой %1", "absorber, layer %1").arg(k), quz::Absorber,
                   {{x, m}, {x, (W + 6 * d) / 2}, {x, m + W}});
    }
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, m + W, true, l);
    b.freqs(round2(0.5 * f0), round2(1.5 * f0), 21);
    b.outputs(true, false);
    // The time is set from the round trip 2L to the absorber and back, scaled by sqrt(eps_eff).
    b.time(kit::settleTime(2 * L * std::sqrt(l.epsEff), f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z0), l, f0)
         << row("Поглотитель", "Absorber",
                quz::tr("%1 слоёв по %2 на краю области (x от %3 до %4)",
                        "%1 layers of %2 at the domain edge (x from %3 to %4)")
                    .arg(n)
                    .arg(mm(d), mm(L - (n - 1) * d), mm(L)))
         << row("Измерено ядром (по умолчанию)", "Measured by the kernel (defaults)",
                quz::tr("|S11| от -4 до -12 дБ по полосе: столько отражает ABSORBER в планарном канале",
                        "|S11| from -4 to -12 dB over the band: this is how much ABSORBER reflects in a planar channel"))
         << row("Для сравнения", "For comparison",
                quz::tr("тот же плоский поглотитель в МЕТАЛЛИЧЕСКОМ волноводе (пример «Нагрузка волновода») даёт "
                        "-12...-22 дБ",
                        "the same flat absorber in a METAL waveguide (sample \"Waveguide termination\") gives "
                        "-12...-22 dB"))
         << row("Разомкнутый конец", "Open end",
                quz::tr("около 0 дБ, отражается всё (пример «Разомкнутый конец линии»)",
                        "about 0 dB, everything is reflected (sample \"Open end of a line\")"));
    const QStringList notes{
        quz::tr("ОДИН порт: матрица вырождается в одно число S11, его здесь и измеряют.",
                "ONE port: the matrix degenerates into a single number S11, and that is what is measured here."),
        quz::tr("Задание не рекламирует поглотитель, а ИЗМЕРЯЕТ его. Вывод из прогонов: в канале с магнитными "
                "стенками ABSORBER отражает заметно больше, чем в металлическом волноводе. Это свойство граничного "
                "условия ядра, и его должен знать каждый, кто ставит рамку поглотителя вокруг планарной структуры.",
                "The task does not advertise the absorber, it MEASURES it. Conclusion from the runs: in a channel "
                "with magnetic walls ABSORBER reflects noticeably more than in a metal waveguide. This is a property "
                "of the kernel's boundary condition, and anyone who puts an absorber frame around a planar structure "
                "should know it."),
        quz::tr("Число слоёв проверено: один и пять дают одинаковый результат. ABSORBER — условие на контуре, а не "
                "толщина поглощающей среды, и стопка контуров не становится толстым поглотителем.",
                "The number of layers has been checked: one and five give the same result. ABSORBER is a condition "
                "on a contour, not the thickness of an absorbing medium, and a stack of contours does not become a "
                "thick absorber.")};
    return b.done(rows, notes);
}

// Builds a one-port line q guided wavelengths long, closed by a magnetic wall across the channel.
// The datasheet gives the ideal open-circuit phase and the Hammerstad end extension for
// comparison.
Build buildOpenEnd(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z0 = value(values, "z0"), q = value(values, "len");
    const Line l0 = msp::line(board, z0);
    kit::Builder b("msopen");
    // lg is taken from l0, the line before gridding. Both L and the printed phase use this value.
    const double d = msp::fittedDelta(l0, f0), m = 3 * d, lg = msp::lambdaG(l0, f0);
    const Line l = msp::onGrid(l0, d);
    const double W = msp::span(l, d);
    b.project.delta = d;
    // At the default length of 1, the line is one guided wavelength snapped to d.
    const double L = snap(q * lg, d);
    // The domain extends a margin m past the end wall at x = L.
    b.project.box = {0, L + m, 0, W + 6 * d};
    b.project.description = quz::tr("Разомкнутый конец линии %1 Ом: магнитная стенка поперёк канала, %2.",
                                    "Open end of a %1 Ohm line: a magnetic wall across the channel, %2.")
                                .arg(num(z0, 3), board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, msp::seg({0, m}, {L, m}));
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall, msp::seg({0, m + W}, {L, m + W}));
    b.polyline(quz::tr("разомкнутый конец", "open end"), quz::MagneticWall, msp::seg({L, m}, {L, m + W}));
    msp::fill(b, {{quz::tr("линия", "line"), l.epsEff, 0, L, m, m + W}});
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, m + W, true, l);
    b.freqs(round2(0.5 * f0), round2(1.5 * f0), 21);
    b.outputs(true, false);
    b.time(kit::settleTime(2 * L * std::sqrt(l.epsEff), f0, 0, 0));
    // u is the ratio fed into the Hammerstad open-end formula on the next line. That formula is
    // 0.412 board.h (eps_eff + 0.3) / (eps_eff - 0.258) (u + 0.262) / (u + 0.813).
    const double u = l.w / board.h;
    const double ext = board.h * 0.412 * (l.epsEff + 0.3) / (l.epsEff - 0.258) * (u + 0.262) / (u + 0.813);
    // An ideal open end returns with a phase of minus twice the electrical length. L = lg / 4
    // gives -180 degrees and L = 3 lg / 4 gives fmod(-540, 360) = -180. L = lg gives fmod(-720,
    // 360), a negative zero, which the phase == 0 test below prints as 0.
    const double phase = std::fmod(-720 * L / lg, 360.0);
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z0), l, f0)
         << row("Длина до конца", "Length to the end",
                quz::tr("%1 (%2 длин волн в линии)", "%1 (%2 wavelengths in the line)").arg(mm(L), num(L / lg, 3)))
         << row("Фаза S11 по теории линий", "S11 phase by transmission-line theory",
                quz::tr("%1 град. на f0 (идеальный холостой ход)", "%1 deg. at f0 (ideal open circuit)")
                    .arg(num(phase == 0 ? 0.0 : phase, 4)))
         << row("Удлинение края (Хаммерстад)", "Edge extension (Hammerstad)",
                quz::tr("%1: этого планарная модель НЕ учитывает", "%1: this is what the planar model does NOT take "
                                                                   "into account")
                    .arg(mm(ext)))
         << row("Ожидаемо", "Expected",
                quz::tr("|S11| около 0 дБ на всех частотах: магнитная стенка отражает полностью, излучения с края в "
                        "2D-модели нет",
                        "|S11| about 0 dB at all frequencies: the magnetic wall reflects completely, there is no "
                        "radiation from the edge in the 2D model"));
    const QStringList notes{
        quz::tr("Это ЭТАЛОННЫЙ пример. Отражение здесь должно быть точно единичным, поэтому всё, чего |S11| не "
                "добирает до нуля дБ, — остаток самого порта плоской волны.",
                "This is a REFERENCE sample. The reflection here must be exactly unity, so whatever |S11| falls "
                "short of zero dB is the residual of the plane-wave port itself."),
        quz::tr("Реальный разомкнутый конец излучает и «удлиняется» на величину из сводки. При сравнении фазы с "
                "теорией линий эту поправку надо добавить вручную.",
                "A real open end radiates and \"lengthens\" by the amount given in the datasheet. When comparing "
                "the phase with transmission-line theory, this correction has to be added by hand.")};
    return b.done(rows, notes);
}

// Both pulse samples read their incident wave from a signal file that the task writer makes.
void pulseFromFile(quz::Port& port, quz::Waveform kind, double width)
{
    // Switches the port to the signal-file source and sets a wave of the given kind with amplitude
    // 1, starting at 0, with the caller's width. buildTdr passes a monocycle and buildDelay a
    // video pulse.
    port.signal.source = 1;
    port.wave.kind = kind;
    port.wave.amp = 1;
    port.wave.start = 0;
    port.wave.width = width;
}

// Builds two sections of different impedance joined at x = L1 and driven by a monocycle, so the
// reflection from the step can be read in time from the .t file. No scattering matrix is
// requested.
Build buildTdr(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z1 = value(values, "z1"), z2 = value(values, "z2");
    const Line d1 = msp::line(board, z1), d2 = msp::line(board, z2);
    kit::Builder b("mstdr");
    // The step is chosen from the line with the smaller wEff; when they are equal, d2 is used.
    const Line& narrow = d2.wEff > d1.wEff ? d1 : d2;
    const double d = msp::stepFor({d1, d2}, kit::chooseDelta(msp::lambdaG(narrow, f0), narrow.wEff, 20, 10));
    const Line l1 = msp::onGrid(d1, d), l2 = msp::onGrid(d2, d);
    b.project.delta = d;
    // Both sections are centred on one axis yc. The reach over both lines gives how far the walls
    // extend below and above that axis. yc leaves three steps below the lower reach, and the box
    // height leaves three steps above the upper reach.
    const msp::Reach r = msp::reach({l1, l2}, d);
    const double yc = 3 * d + r.below;
    // Each section length is its parameter in guided wavelengths of its own gridded line, snapped
    // to d.
    const double L1 = snap(value(values, "len1") * msp::lambdaG(l1, f0), d);
    const double L2 = snap(value(values, "len2") * msp::lambdaG(l2, f0), d);
    b.project.description = quz::tr("Импульсная рефлектометрия ступеньки импеданса %1 -> %2 Ом: падающая волна из "
                                    "файла, %3.",
                                    "Pulse reflectometry of an impedance step %1 -> %2 Ohm: incident wave from a "
                                    "file, %3.")
                                .arg(num(z1, 3), num(z2, 3), board.name);
    b.project.box = {0, L1 + L2, 0, yc + r.above + 3 * d};
    // across gives the lower and upper wall rows of each section around the shared centre yc.
    const msp::Walls w1 = msp::across(l1, yc, d), w2 = msp::across(l2, yc, d);
    // Each edge is one polyline: along section 1 at row a, a vertical jog at x = L1 to row c, then
    // along section 2 to the right boundary.
    auto edge = [&](bool top) {
        const double a = top ? w1.hi : w1.lo, c = top ? w2.hi : w2.lo;
        return QList<QPointF>{{0, a}, {L1, a}, {L1, c}, {L1 + L2, c}};
    };
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, edge(false));
    b.polyline(quz::tr("край полоски, верх", "strip edge, top"), quz::MagneticWall, edge(true));
    const QString lineName = quz::tr("линия %1 Ом", "line %1 Ohm");
    msp::fill(b, {{lineName.arg(num(z1, 3)), l1.epsEff, 0, L1, w1.lo, w1.hi},
                  {lineName.arg(num(z2, 3)), l2.epsEff, L1, L1 + L2, w2.lo, w2.hi}});
    // One-way travel times, in ns, through each section.
    const double t1 = std::sqrt(l1.epsEff) * L1 / kC, t2 = std::sqrt(l2.epsEff) * L2 / kC;
    // The pulse width is a quarter of the trip through section 1, but never less than the
    // free-space time across two grid steps. A shorter section 1 therefore gives a shorter pulse.
    const double tau = std::max(t1 / 4, 2 * d / kC);
    quz::Port& in = msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, w1.lo, w1.hi, true, l1);
    pulseFromFile(in, quz::Monocycle, tau);
    // The wave is copied here. The frequency choice and the datasheet below read this copy, not
    // the port reference.
    const quz::Waveshape wave = in.wave;
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, w2.lo, w2.hi, false, l2);
    // A single frequency derived from the wave replaces a sweep, since the band is built later
    // from the time record.
    b.freq(quz::suggestedFreq(wave));
    // Both output flags are off. The first flag is true in every sample that sweeps and false in
    // each sample whose notes say the scattering matrix is not taken.
    b.outputs(false, false);
    // The run lasts six trips through section 1, plus four through section 2, plus 1 ns. The
    // reflected pulse, due at 2 t1, falls inside that window.
    b.time(6 * t1 + 4 * t2 + 1);
    // The step as built: the impedances of the two channels the grid makes.
    const double gamma = (l2.zGrid - l1.zGrid) / (l2.zGrid + l1.zGrid);
    // For 50 into 100 Ohm, gamma is +1/3, about -9.5 dB. It is positive for a step up and negative
    // for a step down, matching the polarity note.
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(quz::tr("Участок 1, %1 Ом", "Section 1, %1 Ohm").arg(num(z1, 3)), l1, f0)
         << msp::lineRow(quz::tr("Участок 2, %1 Ом", "Section 2, %1 Ohm").arg(num(z2, 3)), l2, f0)
         << row("Отражение от ступеньки", "Reflection from the step",
                QString("Gamma = %1 (%2)").arg(num(gamma, 4), kit::db(std::abs(gamma))))
         << row("Время до ступеньки и обратно", "Round-trip time to the step",
                quz::tr("%1 нс (участок %2, eps_eff = %3)", "%1 ns (section %2, eps_eff = %3)")
                    .arg(num(2 * t1, 4), mm(L1), num(l1.epsEff, 3)))
         << row("Длительность импульса", "Pulse duration",
                quz::tr("tau = %1 нс, полоса примерно до %2 ГГц", "tau = %1 ns, band up to about %2 GHz")
                    .arg(num(tau, 4), num(quz::waveBand(wave).high, 4)))
         << row("Что смотреть", "What to look at",
                quz::tr("в файле %1.t: падающий импульс, затем отражённый через %2 нс",
                        "in the file %1.t: the incident pulse, then the reflected one after %2 ns")
                    .arg(b.project.outFile, num(2 * t1, 4)));
    const QStringList notes{
        quz::tr("Падающую волну генератор сам пишет в файл %1.sig рядом с заданием; править его вручную не нужно.",
                "The generator itself writes the incident wave to the file %1.sig next to the task; there is no need "
                "to edit it by hand.")
            .arg(quz::signalFileName(b.project, b.project.ports.first())),
        quz::tr("Матрица рассеяния здесь не снимается: встроенное преобразование SMATRIX рассчитано на одну частоту, "
                "а импульс широкополосный. Полосу строит постобработка из того же файла .t.",
                "The scattering matrix is not taken here: the built-in SMATRIX conversion is designed for a single "
                "frequency, while the pulse is broadband. Post-processing builds the band from the same .t file."),
        quz::tr("Знак отражения виден прямо на графике: при ступеньке к БОЛЬШЕМУ сопротивлению отражённый импульс той "
                "же полярности, к меньшему — противоположной.",
                "The sign of the reflection is seen directly on the plot: for a step to a HIGHER impedance the "
                "reflected pulse has the same polarity, to a lower one the opposite polarity.")};
    return b.done(rows, notes);
}

// Builds a meander of n horizontal runs joined by bends that alternate right and left, driven by a
// video pulse at port 1. Port 2 is on the right for odd n and on the left for even n. The
// datasheet gives the delay along the centre line.
Build buildDelay(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z0 = value(values, "z0");
    const int n = int(value(values, "runs"));
    const Line l0 = msp::line(board, z0);
    kit::Builder b("msdelay");
    const double d = msp::fittedDelta(l0, f0), m = 3 * d, lg = msp::lambdaG(l0, f0);
    const Line l = msp::onGrid(l0, d);
    const double W = msp::span(l, d);
    b.project.delta = d;
    // The bends at both ends of a run need a run at least as long as the two channels and a gap.
    const double Lwanted = snap(value(values, "run") * lg, d), L = std::max(Lwanted, 2 * W + 2 * d);
    // xr and xl are the inner wall positions of the right and left bends, one channel width in
    // from each end. The minimum run of 2W + 2d above keeps them at least 2d apart.
    const double xr = snap(L - W, d), xl = snap(W, d);
    // Run i starts at y = m + 2(i - 1) W, so runs are W wide with gaps of W between them. For n =
    // 3 they start at m, m + 2W and m + 4W.
    auto y = [&](int i) { return 2 * (i - 1) * W + m; };
    // The last run ends at m + (2n - 1) W, and a margin m is added above it; n = 3 gives 5W + 2m.
    const double height = (2 * n - 1) * W + 2 * m;
    b.project.box = {0, L, 0, height};
    b.project.description = quz::tr("Линия задержки «змейкой»: %1 прогонов по %2, линия %3 Ом, %4. Падающая волна — "
                                    "видеоимпульс из файла.",
                                    "Meander delay line: %1 runs of %2, line %3 Ohm, %4. The incident wave is a "
                                    "video pulse from a file.")
                                .arg(n)
                                .arg(mm(L), num(z0, 3), board.name);
    QList<msp::Tile> tiles;
    // One rectangle per run, over the full length from 0 to L.
    for (int i = 1; i <= n; ++i)
        tiles.append({quz::tr("прогон %1", "run %1").arg(i), l.epsEff, 0, L, y(i), y(i) + W});
    // Bend i fills the gap between run i and run i + 1: on the right from xr to L for odd i, and
    // on the left from 0 to xl for even i. Its rectangle spans only the gap rows, because the run
    // rectangles already cover the corners.
    for (int i = 1; i < n; ++i) {
        const bool right = i % 2 == 1;
        tiles.append({quz::tr("поворот %1", "bend %1").arg(i), l.epsEff, right ? xr : 0, right ? L : xl, y(i) + W,
                      y(i + 1)});
    }
    msp::fill(b, tiles);
    // The two edges of the meander, each one polyline from port 1 to port 2 through its corners.
    QList<QPointF> lower{{0, y(1)}}, upper{{0, y(1) + W}};
    for (int j = 1; j < n; ++j) {
        if (j % 2 == 1) {  // a bend on the right: the lower edge runs round its outside
            lower << QPointF(L, y(j)) << QPointF(L, y(j + 1) + W);
            // The upper edge turns round the inside of the right bend at x = xr, from the top of
            // run j to the bottom of run j + 1.
            upper << QPointF(xr, y(j) + W) << QPointF(xr, y(j + 1));
        } else {
            // On a left bend the roles swap. The lower edge, which now runs along the top of run
            // j, turns round the inside at x = xl, while the upper edge goes round the outside at
            // x = 0.
            lower << QPointF(xl, y(j) + W) << QPointF(xl, y(j + 1));
            upper << QPointF(0, y(j)) << QPointF(0, y(j + 1) + W);
        }
    }
    // After n - 1 alternating bends, the lower edge is back on the bottom of run n for odd n and
    // on its top for even n. Each edge therefore ends on the boundary where port 2 sits.
    if (n % 2 == 1)
        lower << QPointF(L, y(n)), upper << QPointF(L, y(n) + W);
    else
        lower << QPointF(0, y(n) + W), upper << QPointF(0, y(n));
    b.polyline(quz::tr("край меандра, от низа входа 1", "meander edge from the bottom of port 1"), quz::MagneticWall,
               lower);
    b.polyline(quz::tr("край меандра, от верха входа 1", "meander edge from the top of port 1"), quz::MagneticWall,
               upper);
    // The unfolded length along the centre is n runs of L plus n - 1 bends of W; three runs give
    // 3L + 2W.
    const double lu = n * L + (n - 1) * W;
    // The theoretical delay in ns along that unfolded length.
    const double T = std::sqrt(l.epsEff) * lu / kC;
    // The pulse lasts an eighth of the delay, but never less than the free-space time across the
    // margin m.
    const double tau = std::max(T / 8, m / kC);
    quz::Port& in = msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, m + W, true, l);
    pulseFromFile(in, quz::VideoPulse, tau);
    const quz::Waveshape wave = in.wave;
    // Port 2 covers run n's rows. It is on the right for odd n, where the meander ends heading
    // right, and on the left for even n.
    msp::port(b, quz::tr("вход 2", "port 2"), n % 2 == 1 ? quz::Right : quz::Left, y(n), y(n) + W, false, l);
    b.freq(quz::suggestedFreq(wave));
    b.outputs(false, false);
    // The run lasts three theoretical delays plus 1 ns.
    b.time(3 * T + 1);
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z0), l, f0)
         << row("Развёрнутая длина", "Unfolded length",
                quz::tr("%1 при габарите %2 x %3", "%1 with overall size %2 x %3").arg(mm(lu), mm(L), mm(height)))
         << row("Теоретическая задержка", "Theoretical delay",
                quz::tr("%1 нс (eps_eff = %2)", "%1 ns (eps_eff = %2)").arg(num(T, 4), num(l.epsEff, 3)))
         << row("Длительность импульса", "Pulse duration", quz::tr("tau = %1 нс", "tau = %1 ns").arg(num(tau, 4)))
         << row("Что смотреть", "What to look at",
                quz::tr("в файле %1.t импульс на входе 2 приходит на %2 нс позже, чем на входе 1",
                        "in the file %1.t the pulse at port 2 arrives %2 ns later than at port 1")
                    .arg(b.project.outFile, num(T, 4)));
    QStringList notes{
        quz::tr("Смысл задания — картина во ВРЕМЕНИ, поэтому матрица рассеяния не снимается. Результат читается из "
                "файла сигналов .t.",
                "The point of the task is the TIME picture, so the scattering matrix is not taken. The result is "
                "read from the signal file .t."),
        quz::tr("Повороты срезают углы: по умолчанию ядро привело импульс на вход 2 через 2.04 нс, на 2 % раньше "
                "теоретической задержки по осевой линии, почти без потери амплитуды; у восьми прогонов по полволны "
                "разница около 9 %. Сравните приход с задержкой из сводки.",
                "The bends cut the corners: at the defaults the kernel brought the pulse to port 2 after 2.04 ns, 2 % "
                "earlier than the theoretical delay along the centre line, with almost none of its amplitude lost; "
                "with eight runs of half a wavelength the difference is about 9 %. Compare the arrival with the "
                "delay in the datasheet."),
        quz::tr("Соседние прогоны НЕ связаны друг с другом: стенки каналов магнитные, и поле из них не выходит. У "
                "реального меандра связь между витками есть, 2D-модель её не воспроизводит.",
                "Adjacent runs are NOT coupled to each other: the channel walls are magnetic, and the field does not "
                "leave them. A real meander has coupling between turns, and the 2D model does not reproduce it.")};
    // This note is added only when the minimum run of 2W + 2d overrode the requested length.
    if (L > Lwanted + 1e-9)
        notes << quz::tr("Прогон длиной %1 короче двух поворотов: он удлинён до %2, чтобы повороты на его концах не "
                         "налегали друг на друга.",
                         "A run of %1 is shorter than its two bends: it is lengthened to %2 so that the bends at its "
                         "ends stay apart.")
                     .arg(mm(Lwanted), mm(L));
    return b.done(rows, notes);
}

// Builds an exponential taper from z1 to z2 as a staircase of sections, each a separately gridded
// channel, between two half-wavelength feeds. The cascade as built is compared with the ideal
// smooth taper at 0.5, 1 and 2 times f0.
Build buildTaper(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z1 = value(values, "z1"), z2 = value(values, "z2");
    const int steps = int(value(values, "steps"));
    const Line d1 = msp::line(board, z1), d2 = msp::line(board, z2);
    kit::Builder b("mstaper");
    const Line& narrow = d2.wEff > d1.wEff ? d1 : d2;
    const double d = msp::stepFor({d1, d2}, kit::chooseDelta(msp::lambdaG(narrow, f0), narrow.wEff, 20, 10));
    const Line l1 = msp::onGrid(d1, d), l2 = msp::onGrid(d2, d);
    b.project.delta = d;
    const double lg1 = msp::lambdaG(l1, f0);
    const msp::Reach r = msp::reach({l1, l2}, d);
    const double yc = 3 * d + r.below;
    const double lf = snap(lg1 / 2, d), lt = snap(value(values, "len") * lg1, d);
    // The domain length is two feeds plus the taper; the height uses the reach of both end lines
    // around yc.
    b.project.box = {0, 2 * lf + lt, 0, yc + r.above + 3 * d};
    b.project.description = quz::tr("Экспоненциальный переход %1 -> %2 Ом, длина %3, %4.",
                                    "Exponential taper %1 -> %2 Ohm, length %3, %4.")
                                .arg(num(z1, 3), num(z2, 3), mm(lt), board.name);
    const QString feedName = quz::tr("питание %1 Ом", "feed %1 Ohm");
    const msp::Walls w1 = msp::across(l1, yc, d), w2 = msp::across(l2, yc, d);
    // The tiles, the wall x positions and the wall pairs grow together. Every section adds one
    // tile and two entries to each of xs and ws, one for its start and one for its end.
    QList<msp::Tile> tiles{{feedName.arg(num(z1, 3)), l1.epsEff, 0, lf, w1.lo, w1.hi}};
    QList<double> xs{0, lf};
    QList<msp::Walls> ws{w1, w1};
    QList<QPair<Line, double>> built;  // each step as built and its length
    for (int i = 1; i <= steps; ++i) {
        const double a = double(i - 1) / steps, bb = double(i) / steps;
        // Each step takes the exponential profile at the middle of its span. For 50 to 100 Ohm in
        // 12 steps, step 1 covers fractions 0 to 1/12 and gets 50 * 2^(1/24), about 51.5 Ohm.
        const double zi = z1 * std::exp(std::log(z2 / z1) * (a + bb) / 2);
        // Step ends are snapped separately, so consecutive steps share an x and together cover lf
        // to lf + lt.
        const double xa = snap(lf + a * lt, d), xb = snap(lf + bb * lt, d);
        if (!(xa < xb - 1e-9))
            continue;  // a step narrower than the grid has no cell of its own
        // Each step gets its own line from the board at zi, put on the grid and centred on yc like
        // the feeds.
        const Line li = msp::onGrid(msp::line(board, zi), d);
        const msp::Walls wi = msp::across(li, yc, d);
        tiles.append({quz::tr("ступень %1 (%2 Ом)", "step %1 (%2 Ohm)").arg(i).arg(num(zi, 3)), li.epsEff, xa, xb,
                      wi.lo, wi.hi});
        xs << xa << xb;
        ws << wi << wi;
        // built keeps the gridded line and the actual length of each surviving step; these are the
        // input to the cascade theory below.
        built.append({li, xb - xa});
    }
    tiles.append({feedName.arg(num(z2, 3)), l2.epsEff, lf + lt, 2 * lf + lt, w2.lo, w2.hi});
    msp::fill(b, tiles);
    xs << lf + lt << 2 * lf + lt;
    ws << w2 << w2;
    // Each edge polyline visits the xs in order, at the lower or upper row of the matching ws
    // entry. Two points at the same x with different rows form the vertical jog between sections.
    for (bool top : {false, true}) {
        QList<QPointF> pts;
        for (int k = 0; k < xs.size(); ++k)
            pts << QPointF(xs[k], top ? ws[k].hi : ws[k].lo);
        b.polyline(top ? quz::tr("край полоски, верх", "strip edge, top") : quz::tr("край полоски, низ", "strip edge, bottom"),
                   quz::MagneticWall, pts);
    }
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, w1.lo, w1.hi, true, l1);
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, w2.lo, w2.hi, false, l2);
    // 35 points from 0.3 f0 to 2 f0.
    b.freqs(round2(0.3 * f0), round2(2 * f0), 35);
    b.outputs(true, false);
    b.time(kit::settleTime(std::sqrt(l1.epsEff) * (2 * lf + lt), 0.3 * f0, 0, 0));
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z1), l1, f0) << msp::lineRow(lineLabel(z2), l2, f0)
         << row("Длина перехода", "Taper length",
                quz::tr("%1 (%2 длин волн), %3 ступеней", "%1 (%2 wavelengths), %3 steps")
                    .arg(mm(lt), num(lt / lg1, 3))
                    .arg(steps));
    // Theory rows are produced at half, once and twice f0.
    for (double k : {0.5, 1.0, 2.0}) {
        // The steps as built, each a line of its own channel, from the far feed back to port 1.
        const std::complex<double> j(0, 1);
        // The cascade starts from the far feed as the load and walks the built steps from last to
        // first. Each step applies the lossless line formula Zin = Zi (Z + j Zi tan bl) / (Zi + j
        // Z tan bl), using that step's own guided wavelength at k f0.
        std::complex<double> z = l2.zGrid;
        for (int i = built.size() - 1; i >= 0; --i) {
            const double zi = built[i].first.zGrid;
            const double t = std::tan(2 * M_PI * built[i].second / msp::lambdaG(built[i].first, k * f0));
            z = zi * (z + j * zi * t) / (zi + j * z * t);
        }
        // Reflection of the cascade as seen from the port 1 feed.
        const double stepped = std::abs((z - l1.zGrid) / (z + l1.zGrid));
        const double bl = 2 * M_PI * lt / (rf::lambda0(k * f0) / std::sqrt(l1.epsEff));
        // The smooth-taper estimate is 0.5 ln(Z2 / Z1) times sin(bl) / bl, and the guard returns 1
        // at zero length. For 50 to 100 Ohm this gives 0.347 at zero length and 0 where bl = pi.
        const double sinc = bl <= 1e-9 ? 1 : std::sin(bl) / bl;
        rows << Row{quz::tr("Теория перехода, %1 ГГц", "Taper theory, %1 GHz").arg(num(k * f0, 3)),
                    quz::tr("|S11| = %1 (ступени как построены; плавный экспоненциальный переход %2)",
                            "|S11| = %1 (the steps as built; a smooth exponential taper %2)")
                        .arg(kit::db(stepped), kit::db(std::abs(0.5 * std::log(l2.zGrid / l1.zGrid) * sinc)))};
    }
    // The abrupt step with no taper; 50 to 100 Ohm gives 50 / 150 = 1/3.
    rows << row("Без перехода", "Without taper",
                QString("|S11| = %1").arg(kit::db(std::abs(l2.zGrid - l1.zGrid) / (l2.zGrid + l1.zGrid))));
    const QStringList notes{
        quz::tr("Экспоненциальный переход шире по полосе, чем четвертьволновый трансформатор: отражение спадает как "
                "sin(bL)/(bL), то есть монотонно с длиной.",
                "An exponential taper is more broadband than a quarter-wave transformer: the reflection falls as "
                "sin(bL)/(bL), i.e. monotonically with length."),
        quz::tr("Переход собран из ступеней: в планарной модели с ростом Z0 меняются и ширина канала, и eps_eff, "
                "поэтому каждая ступень — отдельная линия со своим заполнением.",
                "The taper is built of steps: in the planar model both the channel width and eps_eff change as Z0 "
                "grows, so each step is a separate line with its own filling.")};
    return b.done(rows, notes);
}

// Builds an end-fed rectangular patch: a feed from the left boundary into a patch inside a frame
// of absorber layers. The patch edges are either one closed magnetic-wall contour shared with the
// feed or open slots. Sizes come from the formulas at fr and are snapped to the grid; the reported
// resonance is recomputed from the snapped length.
Build buildPatch(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double eps = board.eps, h = board.h;
    const double fr = value(values, "fr"), z0 = value(values, "z0");
    // Choice index 0 (magnetic walls) gives true and index 1 (open) gives false.
    const bool walls = value(values, "edges") < 0.5;
    const Line feed0 = msp::line(board, z0);
    // The patch width is c / (2 fr) sqrt(2 / (eps + 1)), using the board's eps.
    const double wp = kC / (2 * fr) * std::sqrt(2 / (eps + 1));
    const double epsP = rf::msEpsEff(wp / h, eps);
    // lp is half a wavelength at fr in the patch's eps_eff, with no edge correction. lgp on the
    // next line is the full guided wavelength and sets the step.
    const double lp = kC / (2 * fr * std::sqrt(epsP));
    const double lgp = kC / (fr * std::sqrt(epsP));
    const double lambda0 = rf::lambda0(fr);
    kit::Builder b("mspatch");
    // The step resolves the patch wavelength and the smaller of the patch length and the feed
    // width. Unlike the other builders, this step is not passed through stepFor.
    const double d = kit::chooseDelta(lgp, std::min(lp, feed0.wEff), 24, 12);
    const Line feed = msp::onGrid(feed0, d);
    const msp::Reach feedReach = msp::reach({feed}, d);
    b.project.delta = d;
    auto sn = [d](double v) { return snap(v, d); };
    const int nf = int(value(values, "frame"));
    // ft is the frame thickness in steps, g is the air gap in free-space wavelengths, and lf is
    // the feed length, half a wavelength in the feed line; all are on the grid.
    const double ft = nf * d, g = sn(value(values, "air") * lambda0), lf = sn(lambda0 / (2 * std::sqrt(feed.epsEff)));
    // A wall fills the grid column right of (row above) its line too: the walls of the cavity
    // stand one step further apart than the cavity the grid builds between them.
    const double x1 = sn(lf + g + ft), lg = sn(lp + x1) - x1, x2 = x1 + lg + d, X = sn(g + x2 + ft);
    // A feed wider than the patch (thick boards at high frequencies) widens the domain: its walls
    // keep two steps from the innermost absorber layer.
    const double yc = std::max(sn((2 * g + 2 * ft + wp / 2) / 2), ft + 2 * d + feedReach.below);
    // The height is twice yc plus one extra row, or more if the feed's upper reach, the frame and
    // two steps need it.
    const double Y = std::max(sn(2 * yc) + d, yc + feedReach.above + ft + 2 * d);
    // The patch spans wg rows around yc. As along x, its top wall stands one step above ypb + wg.
    const double ypb = sn(yc - wp / 2), wg = sn(yc + wp / 2) - ypb, ypt = ypb + wg + d;
    // The feed's wall rows come from its reach around yc, the same as the port aperture.
    const double yfb = yc - feedReach.below, yft = yc + feedReach.above;
    b.project.box = {0, X, 0, Y};
    b.project.description = quz::tr("Патч-антенна %1 x %2 на %3 ГГц, модель полости с излучающими щелями, %4.",
                                    "Patch antenna %1 x %2 at %3 GHz, cavity model with radiating slots, %4.")
                                .arg(mm(lg), mm(wg), num(fr, 3), board.name);
    const auto MW = quz::MagneticWall;
    // The closed contour has eight points: along the feed's bottom to x1, down to the patch
    // bottom, across to x2, up, back to x1, down to the feed's top, and back to the left boundary.
    if (walls) {
        // The closed cavity and its feed are one contour, closed at every corner.
        b.polyline(quz::tr("край патча и линии питания", "patch and feed line edge"), MW,
                   {{0, yfb}, {x1, yfb}, {x1, ypb}, {x2, ypb}, {x2, ypt}, {x1, ypt}, {x1, yft}, {0, yft}});
    } else {
        // In open mode only the four long edges are walls. No wall stands across either end of the
        // patch.
        b.polyline(quz::tr("край патча, низ", "patch edge, bottom"), MW, msp::seg({x1, ypb}, {x2, ypb}));
        b.polyline(quz::tr("край патча, верх", "patch edge, top"), MW, msp::seg({x1, ypt}, {x2, ypt}));
        b.polyline(quz::tr("край линии, низ", "line edge, bottom"), MW, msp::seg({0, yfb}, {x1, yfb}));
        b.polyline(quz::tr("край линии, верх", "line edge, top"), MW, msp::seg({0, yft}, {x1, yft}));
    }
    msp::Tile patch{quz::tr("патч", "patch"), epsP, x1, x2, ypb, ypt};
    patch.openRight = !walls;  // a radiating slot: the air beyond it stays air
    msp::fill(b, {patch, {quz::tr("линия питания", "feed line"), feed.epsEff, 0, x1, yfb, yft}});
    // The left layers leave the rows of the feed's walls free: an absorber on a wall's row
    // draws power out of the channel.
    for (int i = 1; i <= nf; ++i) {
        const double t = (i - 1) * d;
        const auto A = quz::Absorber;
        b.polyline(quz::tr("поглотитель справа, слой %1", "absorber right, layer %1").arg(i), A, msp::seg({X - t, 0}, {X - t, Y}));
        b.polyline(quz::tr("поглотитель снизу, слой %1", "absorber bottom, layer %1").arg(i), A, msp::seg({0, t}, {X, t}));
        b.polyline(quz::tr("поглотитель сверху, слой %1", "absorber top, layer %1").arg(i), A, msp::seg({0, Y - t}, {X, Y - t}));
        // The left pieces stop one step below yfb and start two steps above yft. The extra step on
        // top matches the wall at yft taking the row above its line.
        b.polyline(quz::tr("поглотитель слева снизу, слой %1", "absorber left bottom, layer %1").arg(i), A,
                   msp::seg({t, 0}, {t, yfb - d}));
        b.polyline(quz::tr("поглотитель слева сверху, слой %1", "absorber left top, layer %1").arg(i), A,
                   msp::seg({t, yft + 2 * d}, {t, Y}));
    }
    msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, yfb, yft, true, feed);
    // 25 points from 0.7 fr to 1.3 fr, rounded to two decimals; fr = 3 gives 2.1 to 3.9 GHz.
    b.freqs(std::round(70 * fr) / 100, std::round(130 * fr) / 100, 25);
    b.outputs(true, false);
    // The settle time uses four domain lengths in the patch's eps_eff.
    b.time(kit::settleTime(4 * X * std::sqrt(epsP), fr, 0, 5));
    // The half-wave resonance is recomputed from the snapped length lg as c / (2 lg
    // sqrt(eps_eff)). This is the %1 in the expected-result text.
    const double frg = kC / (2 * lg * std::sqrt(epsP));
    QList<Row> rows = msp::boardRows(board);
    rows << row("Ширина патча", "Patch width",
                quz::tr("%1 (по формуле c/(2*fr)*sqrt(2/(eps+1)))", "%1 (by the formula c/(2*fr)*sqrt(2/(eps+1)))").arg(mm(wp)))
         << row("Проницаемость патча", "Patch permittivity",
                quz::tr("eps_eff = %1 при W/h = %2", "eps_eff = %1 at W/h = %2").arg(num(epsP, 3), num(wp / h, 3)))
         << row("Длина патча", "Patch length",
                quz::tr("%1 = c/(2*fr*sqrt(eps_eff)), БЕЗ поправки на край",
                        "%1 = c/(2*fr*sqrt(eps_eff)), WITHOUT the edge correction")
                    .arg(mm(lp)))
         << row("По сетке", "Snapped to the grid",
                quz::tr("%1 x %2 при шаге %3: резонанс считается по ЭТИМ размерам",
                        "%1 x %2 with step %3: the resonance is computed from THESE dimensions")
                    .arg(mm(lg), mm(wg), mm(d)))
         << row("Резонанс по размерам сетки", "Resonance from the grid dimensions",
                quz::tr("%1 ГГц", "%1 GHz").arg(num(frg, 4)))
         << msp::lineRow(quz::tr("Линия питания %1 Ом", "Feed line %1 Ohm").arg(num(z0, 3)), feed, fr)
         << row("Края патча", "Patch edges",
                walls ? quz::tr("магнитные стенки: закрытая полость, резонатор", "magnetic walls: a closed cavity, a resonator")
                      : quz::tr("открыты в воздух: излучающие щели", "open to the air: radiating slots"))
         << row("Ожидаемо", "Expected",
                (walls ? quz::tr("|S11| = 0 дБ на всех частотах: из закрытой полости ничего не уходит. Полуволновый "
                                 "резонанс полости виден по фазе S11, которая проворачивается около него на полный "
                                 "круг. Формула по размерам сетки даёт %1 ГГц; по умолчанию (3 ГГц) фаза в ядре "
                                 "быстрее всего шла около 3.04 ГГц при формуле 2.98 ГГц, на 2 процента выше: щель "
                                 "питания в торцевой стенке не закрывает полость полностью",
                                 "|S11| = 0 dB at every frequency: nothing leaves the closed cavity. The half-wave "
                                 "resonance of the cavity shows in the phase of S11, which turns through a full circle "
                                 "around it. The formula from the grid dimensions gives %1 GHz; at the defaults (3 GHz) "
                                 "the kernel's phase turned fastest near 3.04 GHz against a formula of 2.98 GHz, 2 "
                                 "percent higher: the feed slot in the end wall does not close the cavity completely")
                       : quz::tr("провалы |S11| задаёт линия питания со щелью, а НЕ полость: при открытых краях "
                                 "резонатора вдоль патча нет (расчётный резонанс здесь %1 ГГц). Проверено прогоном по "
                                 "умолчанию (3 ГГц): единственный провал в полосе вышел на 3.525 ГГц (-6.4 дБ) при "
                                 "расчётном резонансе 2.98 ГГц",
                                 "the |S11| dips are set by the feed line with the slot, NOT by the cavity: with open "
                                 "edges there is no resonator along the patch (the calculated resonance here is %1 "
                                 "GHz). Checked by a run at the defaults (3 GHz): the only dip of the band came out at "
                                 "3.525 GHz (-6.4 dB) with the calculated resonance at 2.98 GHz"))
                    .arg(num(frg, 4)));
    // The first two notes depend on the edge mode; the two notes after the branch are added in
    // both modes.
    QStringList notes;
    if (walls)
        notes << quz::tr("Все четыре края патча — магнитные стенки, в левой оставлена щель для линии питания. Так "
                         "считается частота патч-резонатора (Балэнис): излучение добавляется потом как поправка, а "
                         "саму частоту даёт 2D-модель.",
                         "All four edges of the patch are magnetic walls, with a slot left in the left one for the "
                         "feed line. This is how the patch resonator frequency is computed (Balanis): radiation is "
                         "added later as a correction, and the 2D model gives the frequency itself.")
              << quz::tr("Рамка поглотителя вокруг области здесь — страховка: из закрытой полости ничего не уходит. "
                         "Рамка не заходит на стенки линии питания: поглотитель на строке стенки вытягивал бы мощность "
                         "из канала. Переключите края в открытые, и рамка станет свободным пространством, в которое "
                         "излучает патч.",
                         "The absorber frame around the domain is a safeguard here: nothing leaves the closed cavity. "
                         "The frame keeps off the feed line's walls: an absorber on a wall's row would draw power out "
                         "of the channel. Switch the edges to open, and the frame becomes the free space into which the "
                         "patch radiates.");
    else
        notes << quz::tr("Края патча открыты: это излучающие щели, а рамка поглотителя вокруг области играет роль "
                         "свободного пространства. ⚠ Неточно: в канале с магнитными стенками ABSORBER отражает около "
                         "-4...-12 дБ (измерено примером «Поглотитель в канале»), так что часть излучённой мощности "
                         "возвращается эхом.",
                         "The patch edges are open: they are radiating slots, and the absorber frame around the domain "
                         "plays the role of free space. (!) It does so imprecisely: in a channel with magnetic walls "
                         "ABSORBER reflects about -4...-12 dB (measured by the sample \"Absorber in the channel\"), so "
                         "part of the radiated power returns as an echo.")
              << quz::tr("Резонанса вдоль патча здесь НЕТ: полость открыта. Провалы |S11| — согласование линии "
                         "питания с излучающей щелью, и их положение зависит от длины линии. Чтобы увидеть сам "
                         "резонанс, переключите края в магнитные стенки.",
                         "There is NO resonance along the patch here: the cavity is open. The |S11| dips are the "
                         "matching of the feed line to the radiating slot, and their position depends on the line "
                         "length. To see the resonance itself, switch the edges to magnetic walls.");
    notes << quz::tr("⚠ Есть два разных сдвига частоты, и их нельзя путать. В РЕАЛЬНОМ патче края «удлиняют» "
                     "резонатор (примерно на 2 x 0.4 h), и его резонанс ниже формулы идеальной полости; 2D-модель об "
                     "этом ничего не знает. В самой модели резонанс вышел ВЫШЕ формулы (3.04 против 2.98 ГГц по "
                     "умолчанию, по фазе S11 закрытой полости): это действие щели питания. Оба числа измерены, а не "
                     "выведены.",
                     "(!) There are two different frequency shifts, and they must not be confused. In a REAL patch "
                     "the edges \"lengthen\" the resonator (by about 2 x 0.4 h), and its resonance is below the "
                     "ideal-cavity formula; the 2D model knows nothing about this. In the model itself the resonance "
                     "came out ABOVE the formula (3.04 versus 2.98 GHz at the defaults, from the phase of S11 of the "
                     "closed cavity): this is the effect of the feed slot. Both numbers were measured, not derived.")
          << quz::tr("Питание с торца, а не со вставкой: согласование не идеальное, и глубина провала здесь не "
                     "показатель.",
                     "End feed rather than inset feed: the matching is not ideal, and the dip depth is not an "
                     "indicator here.");
    return b.done(rows, notes);
}

// Builds a main line with n open stubs rising from its top edge at spacing p. It is computed
// either by a 41-point sweep or, in comb mode, in one pass with a 41-tone incident wave. Geometry
// corrections are collected in fixes and appended after the notes.
Build buildBsf(const Values& values)
{
    const msp::Board board = msp::board(values);
    const double f0 = value(values, "f0"), z0 = value(values, "z0"), zs = value(values, "zs");
    const int n = int(value(values, "stubs"));
    // Choice index 1, the tone comb, gives true.
    const bool comb = value(values, "mode") > 0.5;
    // corr is a percentage, so a value of 17 becomes 0.17.
    const double corr = value(values, "corr") / 100;
    const Line d0 = msp::line(board, z0), ds = msp::line(board, zs);
    kit::Builder b("msbsf");
    // The step is the finer of the two lines' choices, then passed to stepFor together with both
    // lines.
    const double d = msp::stepFor({d0, ds}, std::min(kit::chooseDelta(msp::lambdaG(ds, f0), ds.wEff, 20, 10),
                                                     kit::chooseDelta(msp::lambdaG(d0, f0), d0.wEff, 20, 10)));
    const double m = 3 * d;
    const Line l0 = msp::onGrid(d0, d), ls = msp::onGrid(ds, d);
    const double W0 = msp::span(l0, d), Ws = msp::span(ls, d);
    b.project.delta = d;
    // q is the corrected quarter wavelength of the main line, (1 + corr) lg0 / 4; with corr = 0.17
    // it is 1.17 quarter waves. It is used as the wanted stub spacing and, less half the line
    // width, as the stub length.
    const double lg0 = msp::lambdaG(l0, f0), q = (1 + corr) * lg0 / 4;
    QStringList fixes;
    // Neighbouring stubs keep one free column between their walls.
    const double pWanted = snap(q, d), p = std::max(pWanted, Ws + 3 * d);
    if (p > pWanted + 1e-9)
        fixes << quz::tr("Шлейфы шире четверти волны в линии: их оси разнесены на %1 вместо %2, чтобы шлейфы не "
                         "налегали друг на друга; полоса заграждения сдвинется вниз.",
                         "The stubs are wider than a quarter wave in the line: their axes are set %1 apart instead "
                         "of %2 so that the stubs do not overlap; the stopband moves down.")
                      .arg(mm(p), mm(pWanted));
    // The first stub's left wall stands 3/4 of a wavelength from the port, less half the stub,
    // but never closer than half a wavelength.
    const double x0 = std::max(snap(0.75 * lg0 - Ws / 2, d), snap(lg0 / 2, d));
    // The stub length is counted from the line's top edge, so half the gridded width is subtracted
    // from the quarter wave measured from the line's centre.
    const double stubWanted = q - l0.wGrid / 2;
    double stub = snap(stubWanted, d);
    // A snapped stub shorter than one step is replaced by d, and a note says so.
    if (stub < d) {
        // A stub of no length would turn its open end into a wall across the main line.
        fixes << quz::tr("Поправленная четверть волны короче половины ширины линии: шлейфы удлинены до одного шага "
                         "сетки (%1), полоса заграждения сдвинется.",
                         "The corrected quarter wave is shorter than half the line width: the stubs are lengthened "
                         "to one grid step (%1), so the stopband moves.")
                      .arg(mm(d));
        stub = d;
    } else if (stub < 1.5 * d) {
        // A stub of one step is as far from its design as the rounding makes it.
        fixes << quz::tr("Шлейфы за краем линии должны быть длиной %1, а сетка делает их в один шаг (%2): полоса "
                         "заграждения сдвинется.",
                         "The stubs should reach %1 beyond the line edge, and the grid makes them one step long "
                         "(%2), so the stopband moves.")
                      .arg(mm(stubWanted), mm(stub));
    }
    // yT is the main line's top edge and yE is the stubs' open ends.
    const double yT = m + W0, yE = yT + stub;
    QList<double> lefts;
    // The stubs' left walls stand at x0 + (i - 1) p; n = 3 gives x0, x0 + p and x0 + 2p.
    for (int i = 1; i <= n; ++i)
        lefts << x0 + (i - 1) * p;
    // The margin after the last stub equals x0, so the right port sits as far from the stubs as
    // the left one.
    const double X = lefts.last() + Ws + x0;
    b.project.box = {0, X, 0, yE + m};
    b.project.description = quz::tr("ПЗФ на %1 разомкнутых шлейфах lambda/4, %2 ГГц, линия %3 Ом, шлейфы %4 Ом, %5.",
                                    "Band-stop filter on %1 open stubs lambda/4, %2 GHz, line %3 Ohm, stubs %4 Ohm, %5.")
                                .arg(n)
                                .arg(num(f0, 3), num(z0, 3), num(zs, 3), board.name);
    b.polyline(quz::tr("край полоски, низ", "strip edge, bottom"), quz::MagneticWall, msp::seg({0, m}, {X, m}));
    // The top edge runs along yT. At each stub it goes up the left wall to yE, across the open end
    // and down the right wall, so each stub's end is a magnetic wall.
    QList<QPointF> edge{{0, yT}};
    for (double x : lefts)
        edge << QPointF(x, yT) << QPointF(x, yE) << QPointF(x + Ws, yE) << QPointF(x + Ws, yT);
    edge << QPointF(X, yT);
    b.polyline(quz::tr("край полоски и шлейфов", "strip and stub edge"), quz::MagneticWall, edge);
    // The main line's tile spans the whole length up to yT; each stub tile stands above it, from
    // yT to yE.
    QList<msp::Tile> tiles{{quz::tr("линия", "line"), l0.epsEff, 0, X, m, yT}};
    for (int i = 1; i <= n; ++i)
        tiles.append({quz::tr("шлейф %1", "stub %1").arg(i), ls.epsEff, lefts[i - 1], lefts[i - 1] + Ws, yT, yE});
    msp::fill(b, tiles);
    quz::Port& in = msp::port(b, quz::tr("вход 1", "port 1"), quz::Left, m, yT, true, l0);
    const double fa = round2(0.5 * f0), fb = round2(1.5 * f0);
    // Comb mode turns port 1 into a file-driven comb of 41 tones from fa to fb, the same count and
    // band as the sweep. Its duration is set after the run time is known.
    if (comb) {
        in.signal.source = 1;
        in.wave.kind = quz::ToneComb;
        in.wave.f1 = fa;
        in.wave.f2 = fb;
        in.wave.toneCount = 41;
        in.wave.amp = 1;
        in.wave.start = 0;
    }
    const quz::Waveshape wave = in.wave;
    msp::port(b, quz::tr("вход 2", "port 2"), quz::Right, m, yT, false, l0);
    // The comb uses one frequency from the wave and no matrix; the sweep uses 41 frequencies and
    // requests the matrix.
    if (comb) {
        b.freq(quz::suggestedFreq(wave));
        b.outputs(false, false);
    } else {
        b.freqs(fa, fb, 41);
        b.outputs(true, false);
    }
    // The settle path is the line length plus two stub lengths, at the band's lowest frequency,
    // 0.5 f0.
    b.time(kit::settleTime((X + 2 * stub) * std::sqrt(l0.epsEff), 0.5 * f0, 0, 5));
    if (comb)
        b.project.ports.first().wave.dur = b.project.time;
    QList<Row> rows = msp::boardRows(board);
    rows << msp::lineRow(lineLabel(z0), l0, f0)
         << msp::lineRow(quz::tr("Шлейфы %1 Ом", "Stubs %1 Ohm").arg(num(zs, 3)), ls, f0)
         << row("Шлейфы", "Stubs",
                quz::tr("%1, шаг между осями %2, длина от края линии %3",
                        "%1, spacing between axes %2, length from the line edge %3")
                    .arg(n)
                    .arg(mm(p), mm(stub)))
         << row("Ожидаемо", "Expected",
                n > 1 ? quz::tr("провал |S21| около %1 ГГц тем глубже и шире, чем больше шлейфов; при %2 шлейфах "
                                "полоса заграждения заметно шире, чем при одном",
                                "the |S21| dip near %1 GHz is deeper and wider the more stubs there are; with %2 "
                                "stubs the stopband is noticeably wider than with one")
                            .arg(num(f0, 3))
                            .arg(n)
                      : quz::tr("один шлейф даёт узкий провал |S21| около %1 ГГц; с каждым новым шлейфом полоса "
                                "заграждения шире и глубже",
                                "one stub gives a narrow |S21| dip near %1 GHz; each further stub makes the stopband "
                                "wider and deeper")
                            .arg(num(f0, 3)))
         << row("Метод расчёта", "Calculation method",
                comb ? quz::tr("ОДИН проход: гребёнка из %1 тонов %2...%3 ГГц в файле падающей волны",
                               "ONE pass: a comb of %1 tones %2...%3 GHz in the incident-wave file")
                           .arg(41)
                           .arg(num(fa, 3), num(fb, 3))
                     : quz::tr("свип: 41 шаг, у каждого своя FREQ", "sweep: 41 steps, each with its own FREQ"))
         << row("Время расчёта (измерено)", "Run time (measured)",
                comb ? quz::tr("13.6 с за один проход; свип по тем же 41 точкам занял 393 с, то есть в 29 раз дольше",
                               "13.6 s for one pass; a sweep over the same 41 points took 393 s, i.e. 29 times longer")
                     : quz::tr("393 с за 41 шаг; то же задание с гребёнкой тонов заняло 13.6 с, то есть в 29 раз быстрее",
                               "393 s for 41 steps; the same task with a tone comb took 13.6 s, i.e. 29 times faster"))
         << row("Поправка длин", "Length correction", QString("%1 %").arg(num(100 * corr, 3)));
    QStringList notes{quz::tr("Шлейфы действуют через сам канал, а не через поле рассеяния, поэтому планарная модель "
                              "их выражает. Фильтр на СВЯЗАННЫХ резонаторах в ней не построить: магнитные стенки не "
                              "пропускают поле между полосками.",
                              "The stubs act through the channel itself, not through the fringing field, so the "
                              "planar model can express them. A filter on COUPLED resonators cannot be built in it: "
                              "the magnetic walls do not let the field pass between the strips.")};
    if (comb)
        notes << quz::tr("Широкополосный проход идёт столько же, сколько один шаг свипа, поэтому выигрыш равен числу "
                         "точек свипа. Матрица рассеяния не снимается: встроенный SMATRIX одночастотный; полосу "
                         "строит постобработка из файла .t.",
                         "A broadband pass takes as long as one sweep step, so the gain equals the number of points "
                         "in the sweep. The scattering matrix is not taken: the built-in SMATRIX is single-frequency; "
                         "post-processing builds the band from the .t file.")
              << quz::tr("FREQ стоит в ЦЕНТРЕ полосы: на этой частоте ядро согласует порт.",
                         "FREQ is at the CENTER of the band: the kernel matches the port at this frequency.");
    else
        notes << quz::tr("Тот же диапазон можно посчитать за ОДИН проход: переключите метод расчёта на гребёнку тонов.",
                         "The same range can be computed in ONE pass: switch the calculation method to the tone comb.");
    // The geometry corrections follow the explanatory notes.
    return b.done(rows, notes + fixes);
}

}  // namespace

// Appends this group's nine samples to list in a fixed order. Each entry pairs an id, titles, a
// description, a parameter list and its builder; two entries add a reference string last.
void addMicrostrip2(QList<Sample>* list)
{
    // Unit labels shared by several parameters below.
    const QString ohm = quz::tr("Ом", "Ohm");
    const QString waves = quz::tr("λв", "lambda_g");
    // The "miter" key must match what buildBend reads; its default of 57 matches the value the
    // hint calls optimal.
    list->append(msp::entry(
        "ms_bend", quz::tr("Изгиб 90° со скосом", "90 deg bend with mitre"),
        quz::tr("Изгиб линии: прямой угол против скошенного", "Line bend: square corner versus mitred"),
        quz::tr("Изгиб микрополосковой линии под прямым углом. В углу собирается лишняя медь и работает как ёмкость, "
                "поэтому отражение растёт. Лечится скосом: внешний угол срезается под 45°. Поставьте скос 0 и "
                "сравните |S11|.",
                "A right-angle bend of a microstrip line. Extra copper gathers in the corner and acts as a "
                "capacitance, so the reflection grows. The cure is a mitre: the outer corner is cut at 45 deg. Set "
                "the mitre to 0 and compare |S11|."),
        {msp::z0Param(quz::tr("Сопротивление линии", "Line impedance"), 50), msp::freqParam(3),
         Param::number("miter", quz::tr("Скос", "Mitre"), quz::tr("% ширины", "% of width"), 57, 0, 90, 1, 0,
                       quz::tr("Доля ширины канала, срезаемая во внешнем углу. 0 = прямой угол; оптимальным "
                               "считается около 57 %",
                               "Fraction of the channel width cut off at the outer corner. 0 = square corner; "
                               "about 57 % is considered optimal"))},
        buildBend));
    list->append(msp::entry(
        "ms_tee", quz::tr("Т-образный делитель мощности", "T-junction power divider"),
        quz::tr("Поровну в два плеча двойного сопротивления", "Equal split into two arms of double impedance"),
        quz::tr("Простейший делитель: линия Z0 разветвляется на два плеча по 2*Z0, которые параллельно снова дают "
                "Z0. Мощность делится поровну, но развязки между плечами нет; это не Уилкинсон. Хорошая задача, "
                "чтобы увидеть, насколько портит дело сам стык. Плечи не бывают выше 120 Ом, поэтому при входе выше "
                "60 Ом делитель уже не согласован.",
                "The simplest divider: a Z0 line branches into two arms of 2*Z0 each, which in parallel again give "
                "Z0. The power is split equally, but there is no isolation between the arms; it is not a Wilkinson. "
                "A good task to see how much the junction itself spoils. The arms go no higher than 120 Ohm, so with "
                "an input above 60 Ohm the divider is no longer matched."),
        {msp::z0Param(quz::tr("Входное сопротивление", "Input impedance"), 50), msp::freqParam(3)}, buildTee));
    // The "cells" key feeds the layer loop in buildMsLoad.
    list->append(msp::entry(
        "ms_load", quz::tr("Поглотитель в канале: сколько отражает", "Absorber in the channel: how much it reflects"),
        quz::tr("ABSORBER измеряем, а не принимаем на веру", "Measuring ABSORBER instead of trusting it"),
        quz::tr("Планарная линия, закрытая поглотителем на краю области. ABSORBER задаёт неотражающее условие на узлах "
                "контура: так в 2D-модели делают согласованную нагрузку и рамку вокруг излучающей структуры.\n\n"
                "Задание его ИЗМЕРЯЕТ. Прогон по умолчанию дал |S11| от -4 до -12 дБ: в канале с магнитными стенками "
                "поглотитель отражает заметно больше, чем в металлическом волноводе, где тот же контур даёт "
                "-12...-22 дБ. Это надо знать каждому, кто ставит рамку поглотителя вокруг планарной структуры.\n\n"
                "⚠ ABSORBER — это КОНТУР, а не заливка: поглощающего объёма не существует. Число слоёв проверено "
                "прогоном и почти не влияет на отражение: стопка контуров не становится толстым поглотителем.",
                "A planar line closed by an absorber at the domain edge. ABSORBER imposes a non-reflecting condition "
                "on the contour nodes: this is how a matched load and a frame around a radiating structure are made "
                "in a 2D model.\n\nThe task MEASURES it. A run at the defaults gave |S11| from -4 to -12 dB: in a "
                "channel with magnetic walls the absorber reflects noticeably more than in a metal waveguide, where "
                "the same contour gives -12...-22 dB. Anyone who puts an absorber frame around a planar structure "
                "should know this.\n\n(!) ABSORBER is a CONTOUR, not a fill: an absorbing volume does not exist. The "
                "number of layers has been checked by a run and has almost no effect on the reflection: a stack of "
                "contours does not become a thick absorber."),
        {msp::z0Param(quz::tr("Сопротивление линии", "Line impedance"), 50), msp::freqParam(3),
         Param::integer("cells", quz::tr("Слоёв поглотителя", "Absorber layers"), 1, 1, 20,
                        quz::tr("Проверено прогоном: на отражение почти не влияет. ABSORBER — одно граничное условие "
                                "на контуре, а не слой поглощающей среды",
                                "Checked by a run: it has almost no effect on the reflection. ABSORBER is one "
                                "boundary condition on a contour, not a layer of absorbing medium"))},
        buildMsLoad));
    list->append(msp::entry(
        "ms_openend", quz::tr("Разомкнутый конец линии", "Open end of a line"),
        quz::tr("Магнитная стенка как холостой ход; эталон для порта",
                "A magnetic wall as an open circuit; a reference for the port"),
        quz::tr("Линия, закрытая магнитной стенкой. В планарной модели это точно холостой ход: отражается всё, а фазу "
                "задаёт длина линии. Задание полезно дважды: как эталон (|S11| должен быть 0 дБ, и отклонение "
                "показывает остаток самого порта) и как напоминание, что реальный разомкнутый конец излучает и "
                "«удлиняет» линию.",
                "A line terminated by a magnetic wall. In the planar model this is exactly an open circuit: "
                "everything is reflected, and the phase is set by the line length. The task is useful twice: as a "
                "reference (|S11| must be 0 dB, and the deviation shows the residual of the port itself) and as a "
                "reminder that a real open end radiates and \"lengthens\" the line."),
        {msp::z0Param(quz::tr("Сопротивление линии", "Line impedance"), 50), msp::freqParam(3),
         Param::number("len", quz::tr("Длина", "Length"), waves, 1, 0.25, 5, 0.25, 2)},
        buildOpenEnd));
    // The keys z1, z2, len1 and len2 are read by buildTdr; the two lengths are in guided
    // wavelengths of their own sections.
    list->append(msp::entry(
        "ms_tdr", quz::tr("Импульсная рефлектометрия ступеньки", "Pulse reflectometry of a step"),
        quz::tr("Моноцикл из файла: отражение видно во времени", "Monocycle from a file: the reflection is seen in time"),
        quz::tr("Две линии разного сопротивления, соединённые встык. На вход подаётся короткий импульс-моноцикл, и в "
                "файле сигналов сначала виден падающий импульс, затем отражённый от ступеньки через время пробега "
                "туда и обратно. Так работает импульсная рефлектометрия: задержка говорит, ГДЕ неоднородность, "
                "амплитуда — какая она.\n\nФорму такой волны нельзя задать выражением: ядро знает только несущую "
                "под огибающей, а у моноцикла несущей нет. Поэтому генератор пишет падающую волну в файл .sig рядом "
                "с заданием.",
                "Two lines of different impedance joined end to end. A short monocycle pulse is applied to the "
                "input, and the signal file first shows the incident pulse, then the one reflected from the step "
                "after the round-trip time. This is how pulse reflectometry works: the delay tells WHERE the "
                "discontinuity is, the amplitude tells what it is.\n\nThe shape of such a wave cannot be given by an "
                "expression: the kernel only knows a carrier under an envelope, and a monocycle has no carrier. "
                "Therefore the generator writes the incident wave to a .sig file next to the task."),
        {msp::freqParam(3), Param::number("z1", "Z1", ohm, 50, 20, 120, 5, 1),
         Param::number("z2", "Z2", ohm, 100, 20, 120, 5, 1),
         Param::number("len1", quz::tr("Длина участка 1", "Length of section 1"), waves, 3, 1, 10, 0.5, 1),
         Param::number("len2", quz::tr("Длина участка 2", "Length of section 2"), waves, 3, 1, 10, 0.5, 1)},
        buildTdr));
    // "runs" and "run" are read by buildDelay; a short run is lengthened there and reported in a
    // note.
    list->append(msp::entry(
        "ms_delay", quz::tr("Линия задержки «змейкой»", "Meander delay line"),
        quz::tr("Видеоимпульс приходит позже: задержка во времени", "The video pulse arrives later: a delay in time"),
        quz::tr("Линия, сложенная змейкой, чтобы уместить большую длину в малый размер. На вход подаётся "
                "видеоимпульс, и на второй вход он приходит позже ровно на время пробега. Задание показывает и саму "
                "задержку, и то, как повороты искажают форму импульса.\n\nВидеоимпульс (гауссов горб без несущей) "
                "тоже нельзя задать выражением: в формуле ядра всегда есть множитель sin(2*pi*FREQ*t). Файл пишет "
                "генератор.",
                "A line folded into a meander to fit a long length into a small size. A video pulse is applied to "
                "the input, and it arrives at the second port later by exactly the propagation time. The task shows "
                "both the delay itself and how the bends distort the pulse shape.\n\nA video pulse (a Gaussian bump "
                "without a carrier) cannot be given by an expression either: the kernel formula always contains the "
                "factor sin(2*pi*FREQ*t). The generator writes the file."),
        {msp::z0Param(quz::tr("Сопротивление линии", "Line impedance"), 50), msp::freqParam(3),
         Param::integer("runs", quz::tr("Прогонов", "Runs"), 3, 2, 8),
         Param::number("run", quz::tr("Длина прогона", "Run length"), waves, 2, 0.5, 8, 0.5, 1)},
        buildDelay));
    list->append(msp::entry(
        "ms_taper", quz::tr("Плавный переход (тейпер)", "Smooth transition (taper)"),
        quz::tr("Экспоненциальный переход шире по полосе, чем λ/4",
                "An exponential taper is more broadband than lambda/4"),
        quz::tr("Согласование двух сопротивлений плавным переходом: Z(x) растёт по длине экспоненциально. Отражение "
                "такого перехода спадает как sin(beta L)/(beta L), монотонно с длиной и без резонансов, в отличие от "
                "четвертьволнового трансформатора. Сравните с ним при тех же Z1 и Z2.",
                "Matching two impedances with a smooth transition: Z(x) grows exponentially along the length. The "
                "reflection of such a taper falls as sin(beta L)/(beta L), monotonically with length and without "
                "resonances, unlike a quarter-wave transformer. Compare it with one at the same Z1 and Z2."),
        {msp::freqParam(3), Param::number("z1", "Z1", ohm, 50, 20, 120, 5, 1),
         Param::number("z2", "Z2", ohm, 100, 20, 120, 5, 1),
         Param::number("len", quz::tr("Длина перехода", "Taper length"), waves, 1, 0.25, 4, 0.25, 2),
         Param::integer("steps", quz::tr("Ступеней", "Steps"), 12, 4, 40)},
        buildTaper, quz::tr("Д. М. Позар, «Microwave Engineering», гл. 5; ", "D. M. Pozar, Microwave Engineering, ch. 5; ")));
    // The order of the edge choices matters: buildPatch treats index 0 as magnetic walls.
    list->append(msp::entry(
        "ms_patch", quz::tr("Патч-антенна: полость и излучение", "Patch antenna: cavity and radiation"),
        quz::tr("Магнитные стенки или открытые щели; рамка поглотителя", "Magnetic walls or open slots; absorber frame"),
        quz::tr("Прямоугольная патч-антенна в 2D-модели с питанием с торца. Переключатель краёв даёт ДВЕ разные "
                "задачи, и обе честные.\n\n«Магнитные стенки» — закрытая полость: вдоль патча стоит полуволновый "
                "резонанс, и его частоту даёт формула. Так её и считают (модель полости патча), а излучение "
                "добавляют потом как поправку.\n\n«Открытые края»: щели излучают в воздух, а рамка поглотителя вокруг "
                "области играет роль свободного пространства. ⚠ Резонатора вдоль патча в этом случае НЕТ: провалы "
                "|S11| задаёт линия питания со щелью. Проверено прогоном по умолчанию: единственный провал в полосе "
                "вышел на 3.525 ГГц при расчётном резонансе 2.98 ГГц.\n\nВ закрытой полости резонанс есть, но |S11| "
                "везде 0 дБ: из полости ничего не уходит, и резонанс виден по фазе S11, которая около него "
                "проворачивается на полный круг. По умолчанию фаза быстрее всего шла около 3.04 ГГц против расчётных "
                "2.98, то есть на 2 % ВЫШЕ формулы. Разница — от щели питания в торцевой стенке: полость закрыта не "
                "полностью.\n\n⚠ Длина патча взята по формуле БЕЗ "
                "поправки на краевое удлинение. В реальном патче эта поправка понижает резонанс, но в 2D-модели её "
                "нет: её числа нельзя прямо сравнивать с реальной антенной.",
                "A rectangular patch antenna in a 2D model, end-fed. The edge switch gives TWO different tasks, and "
                "both are honest.\n\n\"Magnetic walls\" is a closed cavity: a half-wave resonance stands along the "
                "patch, and its frequency is given by a formula. That is how it is computed (the patch cavity "
                "model), and radiation is added later as a correction.\n\n\"Open edges\": the slots radiate into the "
                "air, and the absorber frame around the domain plays the role of free space. (!) There is NO "
                "resonator along the patch in this case: the |S11| dips are set by the feed line with the slot. "
                "Checked by a run at the defaults: the only dip of the band came out at 3.525 GHz with the calculated "
                "resonance at 2.98 GHz.\n\nIn the closed cavity the resonance exists, but |S11| is 0 dB everywhere: "
                "nothing leaves the cavity, so the resonance shows in the phase of S11, which turns through a full "
                "circle around it. At the defaults the phase turned fastest near 3.04 GHz versus the calculated 2.98, "
                "i.e. 2 % ABOVE the formula. The difference comes from the feed slot in the end wall: the cavity is not "
                "completely closed.\n\n(!) The patch length is "
                "taken from the formula WITHOUT the edge-extension correction. In a real patch this correction "
                "lowers the resonance, but the 2D model does not contain it: its numbers cannot be compared directly "
                "with a real antenna."),
        {Param::number("fr", quz::tr("Резонансная частота", "Resonant frequency"), quz::tr("ГГц", "GHz"), 3, 0.5, 15,
                       0.1, 2),
         Param::choice("edges", quz::tr("Края патча", "Patch edges"),
                       {quz::tr("Магнитные стенки (резонатор)", "Magnetic walls (resonator)"),
                        quz::tr("Открытые (излучение)", "Open (radiation)")},
                       0),
         msp::z0Param(quz::tr("Сопротивление линии питания", "Feed line impedance"), 50),
         Param::number("air", quz::tr("Воздух вокруг", "Air around"), waves, 0.3, 0.1, 1, 0.05, 2),
         Param::integer("frame", quz::tr("Слоёв поглотителя в рамке", "Absorber layers in the frame"), 5, 1, 20)},
        buildPatch, quz::tr("Баланис, модель полости патча; ", "Balanis, patch cavity model; ")));
    // The order of the method choices matters: buildBsf treats index 1 as the tone comb. The 41 in
    // the labels matches both the sweep count and the tone count.
    list->append(msp::entry(
        "ms_bsf", quz::tr("ПЗФ на разомкнутых шлейфах", "Band-stop filter on open stubs"),
        quz::tr("Полоса заграждения; расчёт свипом или за один проход", "Stopband; computed by a sweep or in one pass"),
        quz::tr("Несколько разомкнутых шлейфов λ/4 на расстоянии λ/4 друг от друга вдоль линии. Каждый "
                "в одиночку даёт узкий провал (см. «Режекторный шлейф»), а вместе они образуют полосу заграждения: "
                "чем больше шлейфов, тем она шире и глубже.\n\nТа же задача удобна для сравнения двух методов "
                "расчёта. Свип считает 41 шаг, по одному на частоту. Гребёнка тонов кладёт все 41 частоту в один "
                "файл падающей волны и считается ОДИН раз, ровно столько же, сколько один шаг свипа.",
                "Several open lambda/4 stubs placed lambda/4 apart along the line. Each one alone gives a narrow dip "
                "(see \"Band-stop stub\"), and together they form a stopband: the more stubs, the wider and deeper "
                "it is.\n\nThe same task is convenient for comparing two calculation methods. The sweep computes 41 "
                "steps, one per frequency. The tone comb puts all 41 frequencies into one incident-wave file and is "
                "computed ONCE, taking exactly as long as one sweep step."),
        {msp::z0Param(quz::tr("Сопротивление линии", "Line impedance"), 50), msp::freqParam(3),
         Param::integer("stubs", quz::tr("Шлейфов", "Stubs"), 3, 1, 7),
         Param::number("zs", quz::tr("Сопротивление шлейфов", "Stub impedance"), ohm, 70, 20, 120, 5, 1),
         Param::choice("mode", quz::tr("Метод расчёта", "Calculation method"),
                       {quz::tr("Свип по частоте (41 шаг)", "Frequency sweep (41 steps)"),
                        quz::tr("Один проход: гребёнка тонов", "One pass: tone comb")},
                       0),
         msp::corrParam(17)},
        buildBsf));
}

}  // namespace quz::samples
