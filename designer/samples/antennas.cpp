// The antenna family of the catalogue: five radiators in a domain lined with absorber that
// stands in for open space, all for the H-polarisation kernel with the radiation-pattern
// output on. All but the array are fed by the standard guide for the design frequency.
#include "catalogue.h"
#include "emit.h"
#include "kit.h"
#include "rf.h"
#include "standards.h"

#include <cmath>

namespace quz::samples {

namespace {

// Speed of light in mm/ns, so kC / f with f in GHz gives the free-space wavelength in mm; for
// example, 10 GHz gives 29.98 mm.
constexpr double kC = 299.792458;  // mm/ns
constexpr double kPi = 3.14159265358979323846;

using quz::tr;
using kit::mm;
using kit::num;

// The feed guide of a scene: it runs along x from the left edge, interior bottom .. top.
struct Feed {
    // Standard the feed is cut to; its name and broad wall a are reported in the datasheet rows.
    WaveguideStd std;
    double a = 0;
    // Lower and upper wall y of the feed, after snapping; bottom lies on the grid, and top =
    // bottom + a.
    double bottom = 0;
    double top = 0;
    // Cutoff frequency shown in the feed row, taken from the standard's fc10().
    double fc = 0;
};

// Reads a sample parameter by its Latin-1 key; a key absent from the values reads as 0.
double value(const Values& v, const char* key)
{
    return v.value(QString::fromLatin1(key), 0.0);
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

// Returns a reference into the standard waveguide table, at the index waveguideForFreq picks for
// f.
const WaveguideStd& guideFor(double f)
{
    return waveguides()[waveguideForFreq(f)];
}

// A grid on which the feed's broad wall is a whole number of cells: at least 16 across it
// and 20 per free-space wavelength.
double feedDelta(double a, double lambda)
{
    // The cell bound is the smaller of a/16 and λ/20; deltaFitting then sets the step against a.
    // For instance, a = 20 mm and λ = 30 mm give the bounds 1.25 and 1.5, so 1.25 mm governs.
    return kit::deltaFitting(a, std::min(a / 16, lambda / 20));
}

Param freqParam(double def)
{
    // Frequency parameter under the key "f0": range 1..100 GHz, step 0.5, two decimals. entry puts
    // it first in every antenna sample with a default of 10, which is why each build can read
    // "f0".
    return Param::number(QStringLiteral("f0"), tr("Частота", "Frequency"), tr("ГГц", "GHz"), def, 1, 100, 0.5, 2,
                         tr("Стандартный питающий волновод программа подбирает сама: тот, в рабочую полосу которого "
                            "попадает частота",
                            "The program picks the standard feed waveguide itself: the one whose operating band "
                            "contains the frequency"));
}

// Absorber `t` thick along the right, top and bottom edges, made in this order; the top and
// bottom strips stop short of both side edges.
void lineRightTopBottom(kit::Builder& b, double X, double Y, double t)
{
    // The right strip runs the full height, and the top and bottom strips span t..X-t. The strips
    // do not overlap, and the column 0..t on the left is left for the caller to fill.
    b.rect(tr("поглотитель справа", "absorber right"), quz::Absorber, X - t, X, 0, Y);
    b.rect(tr("поглотитель сверху", "absorber top"), quz::Absorber, t, X - t, Y - t, Y);
    b.rect(tr("поглотитель снизу", "absorber bottom"), quz::Absorber, t, X - t, 0, t);
}

// The absorber-lined domain with the feed guide along x from the left edge and its port;
// the left edge stays free of absorber three steps around the guide's mouth.
Feed openScene(kit::Builder& b, double f, double X, double Y, double yc, double L, const QString& name)
{
    const double d = b.project.delta;
    Feed feed;
    // Every value below comes from the standard for f, not from the caller's grid. Only yc and L
    // position the guide.
    feed.std = guideFor(f);
    feed.a = feed.std.a;
    feed.fc = feed.std.fc10();
    // Snapping puts the lower wall on a grid line. The upper wall lands on one as well when a is a
    // whole number of cells, which feedDelta arranges.
    feed.bottom = kit::snap(yc - feed.a / 2, d);
    feed.top = feed.bottom + feed.a;
    b.project.box = {0, X, 0, Y};
    // Absorber thickness is five cells on every lined edge.
    const double t = 5 * d;
    lineRightTopBottom(b, X, Y, t);
    // The lower-left strip stops three cells below the guide. It is drawn only if more than three
    // cells would remain: with d = 1 and bottom = 40 it spans 0..37, and with bottom ≤ 6 it is
    // left out.
    if (feed.bottom - 3 * d > 3 * d)
        b.rect(tr("поглотитель слева, снизу", "absorber left, bottom"), quz::Absorber, 0, t, 0, feed.bottom - 3 * d);
    // This is the mirror rule above the guide: a gap of three cells, and the strip only when more
    // than three cells would be left.
    if (Y - (feed.top + 3 * d) > 3 * d)
        b.rect(tr("поглотитель слева, сверху", "absorber left, top"), quz::Absorber, 0, t, feed.top + 3 * d, Y);
    // The guide begins on the left edge, so the port on quz::Left opens straight into it.
    b.guideX(name, 0, L, feed.bottom, feed.top);
    b.port(tr("вход", "port"), quz::Left, feed.bottom, feed.top, true);
    return feed;
}

// Datasheet rows shared by the fed samples: the feed standard with its a and cutoff, and the
// free-space wavelength kC / f.
QList<Row> feedRows(const Feed& feed, double f)
{
    return {
        {tr("Питание", "Feed"),
         tr("%1, a = %2 мм, отсечка %3 ГГц", "%1, a = %2 mm, cutoff %3 GHz").arg(feed.std.name, num(feed.a, 5), num(feed.fc, 4))},
        {tr("Длина волны λ", "Wavelength lambda"), mm(kC / f)},
    };
}

// Two straight flared walls from the guide's wall ends at x1 to the aperture edges at x2,
// each drawn through its midpoint.
void hornWalls(kit::Builder& b, const Feed& feed, double x1, double x2, double A)
{
    // The aperture edges lie at yc ± A/2 around the feed's centre line.
    const double yc = (feed.bottom + feed.top) / 2;
    const double xm = (x1 + x2) / 2;
    // The middle point is the average of the two ends, so each wall stays a straight line from
    // (x1, wall) to (x2, yc ∓ A/2).
    b.polyline(tr("рупор, нижняя стенка", "horn, bottom wall"), quz::Metal,
               {{x1, feed.bottom}, {xm, (feed.bottom + yc - A / 2) / 2}, {x2, yc - A / 2}});
    b.polyline(tr("рупор, верхняя стенка", "horn, top wall"), quz::Metal,
               {{x1, feed.top}, {xm, (feed.top + yc + A / 2) / 2}, {x2, yc + A / 2}});
}

QString feedName()
{
    return tr("питающий волновод", "feed waveguide");
}

// One frequency, both outputs, and a run time for the wave to cross `path` six times.
void single(kit::Builder& b, double f0, bool sMatrix, double path)
{
    // Each sample runs at a single frequency.
    b.freq(f0);
    // Callers pass sMatrix as false only for the array, whose ports all fire at once.
    b.outputs(sMatrix, true);
    // Callers pass 1.5·X as the path, or 2·X for the reflector, so the run time grows with the
    // domain length.
    b.time(kit::settleTime(path, f0, 0, 0));
}

QString apertureValue(double A, double lambda)
{
    // Gives the aperture in mm followed by A/λ to three digits; for example, A = 120 mm and λ = 30
    // mm give a ratio of 4.
    return tr("%1 (%2 λ)", "%1 (%2 lambda)").arg(mm(A), num(A / lambda, 3));
}

Build buildOpenWg(const Values& v)
{
    const double f0 = value(v, "f0");
    const double lambda = kC / f0;
    const double a = guideFor(f0).a;
    kit::Builder b(QStringLiteral("openwg"));
    // The grid step comes from the feed's broad wall, so the guide walls fall on grid lines.
    b.project.delta = feedDelta(a, lambda);
    const double d = b.project.delta;
    // The feed is 1.5 guide wavelengths long, as rf::lambdaGuide gives for this a and f0, snapped
    // to the grid.
    const double L = kit::snap(1.5 * rf::lambdaGuide(a, f0, 1), d);
    // The domain leaves 5λ of free space beyond the guide mouth, and the height is 8λ, with the
    // guide centred at Y/2.
    const double X = kit::snap(5 * lambda + L, d);
    const double Y = kit::snap(8 * lambda, d);
    b.project.description = tr("Излучение открытого конца волновода %1 на %2 ГГц.",
                               "Radiation from the open end of waveguide %1 at %2 GHz.")
                                .arg(guideFor(f0).name, num(f0, 4));
    const Feed feed = openScene(b, f0, X, Y, Y / 2, L, feedName());
    // The S-matrix is written here because there is a single feed port whose |S11| the description
    // points to.
    single(b, f0, true, 1.5 * X);

    QList<Row> rows = feedRows(feed, f0);
    // Showing a/λ below 1 backs the expected broad pattern stated in the next row.
    rows.append({tr("Апертура a/λ", "Aperture a/lambda"), num(a / lambda, 3)});
    rows.append({tr("Ожидается", "Expected"),
                 tr("широкая диаграмма без выраженного лепестка: апертура меньше длины волны",
                    "a broad pattern without a pronounced lobe: the aperture is smaller than the wavelength")});
    return b.done(rows);
}

Build buildHorn(const Values& v)
{
    const double f0 = value(v, "f0");
    const double lambda = kC / f0;
    // The aperture parameter is in wavelengths. For example, ap = 4 at λ = 30 mm gives A = 120 mm.
    const double A = value(v, "ap") * lambda;
    const double a = guideFor(f0).a;
    // The optimum relation A = √(3λR) is solved for R, the apex-to-aperture distance: 120²/(3·30)
    // = 160 mm.
    const double R = A * A / (3 * lambda);
    // By similar triangles, the width grows from 0 at the apex to A at distance R, so the flare
    // from a to A takes R(A−a)/A. With a = 20 that is 160·100/120 ≈ 133.3 mm.
    const double t = (A - a) * R / A;
    kit::Builder b(QStringLiteral("horn"));
    b.project.delta = feedDelta(a, lambda);
    const double d = b.project.delta;
    const double L = kit::snap(rf::lambdaGuide(a, f0, 1), d);
    // The aperture plane sits at x = feed length + flare length, snapped, so it differs slightly
    // from the ideal t + L.
    const double xh = kit::snap(t + L, d);
    // The domain leaves 4λ beyond the aperture along x and 2λ above and below the aperture height.
    const double X = kit::snap(4 * lambda + xh, d);
    const double Y = kit::snap(4 * lambda + A, d);
    b.project.description = tr("Оптимальный H-секторальный рупор: апертура %1 мм на %2 ГГц.",
                               "Optimum H-plane sectoral horn: aperture %1 mm at %2 GHz.")
                                .arg(num(A, 4), num(f0, 4));
    const Feed feed = openScene(b, f0, X, Y, Y / 2, L, feedName());
    hornWalls(b, feed, L, xh, A);
    single(b, f0, true, 1.5 * X);

    QList<Row> rows = feedRows(feed, f0);
    rows.append({tr("Апертура A", "Aperture A"), apertureValue(A, lambda)});
    rows.append({tr("Оптимальная длина R = A^2/3λ", "Optimum length R = A^2/3lambda"), mm(R)});
    rows.append({tr("Длина раскрыва", "Flare length"), mm(xh - L)});
    // The flare angle is the full angle 2·atan(((A−a)/2)/t), computed from the unsnapped flare
    // length t.
    rows.append({tr("Угол раскрыва", "Flare angle"),
                 tr("%1 град.", "%1 deg").arg(num(2 * degrees(std::atan(((A - a) / 2) / t)), 3))});
    // The horn as built: its apex lies where the snapped walls meet.
    const double apex = (xh - L) * A / (A - a);
    // The edge lag is the extra path from the apex to an aperture edge compared with the axis, in
    // wavelengths. With apex 160 mm and A = 120 mm it is (170.88 − 160)/30 ≈ 0.36λ, close to the
    // 3/8λ the note cites.
    const double edgeLag = (std::sqrt(apex * apex + A * A / 4) - apex) / lambda;
    // rf::hornBeamWidth takes the aperture and apex distance in wavelengths. The in-phase figure
    // beside it is 68λ/A, so A = 4λ gives 17°.
    rows.append({tr("Ширина ДН по -3 дБ", "Pattern width at -3 dB"),
                 tr("около %1 град. (интеграл по косинусной апертуре с фазовой ошибкой %2 λ на краю; синфазная "
                    "апертура дала бы 68 λ/A = %3 град.)",
                    "approx. %1 deg (integral over the cosine aperture with a phase error of %2 lambda at the edge; "
                    "an in-phase aperture would give 68 lambda/A = %3 deg)")
                     .arg(num(rf::hornBeamWidth(A / lambda, apex / lambda), 3), num(edgeLag, 2),
                          num(68 * lambda / A, 3))});
    const QStringList notes = {tr("«Оптимальный» — наибольший КНД при заданной апертуре: фазовая ошибка на краю "
                                  "апертуры около 3/8 λ, и луч шире, чем у синфазной апертуры.",
                                  "\"Optimum\" means the highest directivity for a given aperture: the phase error at "
                                  "the aperture edge is about 3/8 lambda, and the beam is wider than that of an "
                                  "in-phase aperture.")};
    return b.done(rows, notes);
}

Build buildLensHorn(const Values& v)
{
    const double f0 = value(v, "f0");
    const double lambda = kC / f0;
    const double A = value(v, "ap") * lambda;
    const double eps = value(v, "eps");
    const double n = std::sqrt(eps);
    const double a = guideFor(f0).a;
    // The apex distance is half the optimum R. With ap = 5 at λ = 30 mm, A = 150 mm, the optimum
    // is 250 mm, and Rs = 125 mm.
    const double Rs = A * A / (3 * lambda) / 2;
    const double t = (A - a) * Rs / A;
    kit::Builder b(QStringLiteral("lenshorn"));
    b.project.delta = feedDelta(a, lambda);
    const double d = b.project.delta;
    const double L = kit::snap(rf::lambdaGuide(a, f0, 1), d);
    const double xh = kit::snap(t + L, d);
    // xap is the apex x, Rs behind the snapped aperture plane, so F = xh − xap comes out equal to
    // Rs. The lens focus sits at the apex.
    const double xap = xh - Rs;
    const double F = xh - xap;

    // The face's edge angle: where the hyperbola's half-height reaches A/2, found below the
    // asymptote angle acos(1/n) at which the face runs off to infinity.
    const auto radius = [&](double theta) { return (n - 1) * F / (n * std::cos(theta) - 1); };
    // The upper bound is kept at 0.999 of the asymptote angle so that n·cosθ − 1 stays positive.
    double lo = 0, hi = 0.999 * std::acos(1 / n);
    // Sixty halvings narrow the bracket by 2^60. lo always stays where the half-height r·sinθ is
    // below A/2, and if A/2 is out of reach below hi, lo converges to hi.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (radius(mid) * std::sin(mid) < A / 2)
            lo = mid;
        else
            hi = mid;
    }
    const double thetaE = lo;
    QList<QPointF> face;
    // The loop traces 49 points from −thetaE to +thetaE, with y relative to the apex; they are
    // shifted by yc when the polygon is built.
    for (int k = -24; k <= 24; ++k) {
        const double theta = k * thetaE / 24;
        const double r = radius(theta);
        face.append({xap + r * std::cos(theta), r * std::sin(theta)});
    }
    // face.first() is an edge point, which lies farthest along x because r·cosθ grows with |θ|.
    // The flat back therefore sits at least two cells beyond the face edge.
    const double xl = kit::snap(face.first().x() + 2 * d, d);
    const double X = kit::snap(4 * lambda + xl, d);
    const double Y = kit::snap(4 * lambda + A, d);
    b.project.description = tr("Укороченный H-рупор с гиперболической линзой eps = %1 на %2 ГГц; варианты без линзы и "
                               "с линзой.",
                               "Shortened H-horn with a hyperbolic lens eps = %1 at %2 GHz; variants without and with "
                               "the lens.")
                                .arg(num(eps, 3), num(f0, 4));
    const Feed feed = openScene(b, f0, X, Y, Y / 2, L, feedName());
    hornWalls(b, feed, L, xh, A);
    const double yc = (feed.bottom + feed.top) / 2;
    QList<QPointF> lens;
    for (const QPointF& p : face)
        lens.append({p.x(), p.y() + yc});
    // The face runs from the bottom edge (k = −24) to the top edge; the two back corners, top
    // first, close the polygon without crossing itself.
    lens << QPointF(xl, yc + A / 2) << QPointF(xl, yc - A / 2);
    // Permittivity and id are set on the shape that polygon returns. The id is needed below to
    // tell the two variants apart.
    quz::Shape& lensShape = b.polygon(tr("линза", "lens"), quz::Dielectric, lens);
    lensShape.eps = eps;
    const int lensId = lensShape.id;
    // The variant labelled without lens lists the lens id, and the one with lens lists none. Both
    // share every other shape in one task.
    b.project.variants = {
        {tr("без линзы", "without lens"), QStringLiteral("bare"), {lensId}},
        {tr("с линзой", "with lens"), QStringLiteral("lens"), {}},
    };
    single(b, f0, true, 1.5 * X);

    // The edge phase error uses the quadratic estimate A²/(8·Rs·λ). With A = 150, Rs = 125 and λ =
    // 30 it gives 0.75λ, or 270°.
    const double pe = A * A / (8 * Rs * lambda);
    QList<Row> rows = feedRows(feed, f0);
    rows.append({tr("Апертура A", "Aperture A"), apertureValue(A, lambda)});
    rows.append({tr("Длина до вершины R", "Length to the apex R"),
                 tr("%1 (половина оптимальной)", "%1 (half the optimum)").arg(mm(Rs))});
    rows.append({tr("Фазовая ошибка без линзы", "Phase error without the lens"),
                 tr("%1 λ на краю (%2 град.)", "%1 lambda at the edge (%2 deg)").arg(num(pe, 3), num(360 * pe, 3))});
    rows.append({tr("Линза", "Lens"),
                 tr("eps = %1 (n = %2), фокус %3, толщина в центре %4", "eps = %1 (n = %2), focus %3, center thickness %4")
                     .arg(num(eps, 3), num(n, 3), mm(F), mm(xl - xh))});
    // The note names the result files as the task writer names them.
    const quz::Project& p = b.project;
    // Indices 0 and 1 follow the order of the variants list above, so the note names the bare
    // result first.
    const QString bare = quz::writer::patternFileFor(p, &p.variants[0], -1, 0);
    const QString withLens = quz::writer::patternFileFor(p, &p.variants[1], -1, 0);
    const QStringList notes = {tr("Одно задание, два варианта: %1 и %2. Сравните диаграммы в QOR_WQ: линза выравнивает "
                                  "фазу в апертуре, поэтому лепесток сужается и растёт.",
                                  "One task, two variants: %1 and %2. Compare the patterns in QOR_WQ: the lens "
                                  "equalizes the phase in the aperture, so the lobe narrows and grows.")
                                   .arg(bare, withLens)};
    return b.done(rows, notes);
}

Build buildReflector(const Values& v)
{
    const double f0 = value(v, "f0");
    const double lambda = kC / f0;
    // D is given in wavelengths and F as a fraction of D. For example, dia = 10 and fd = 0.4 at λ
    // = 30 mm give D = 300 mm and F = 120 mm.
    const double D = value(v, "dia") * lambda;
    const double F = value(v, "fd") * D;
    const double a = guideFor(f0).a;
    kit::Builder b(QStringLiteral("reflector"));
    b.project.delta = feedDelta(a, lambda);
    const double d = b.project.delta;
    // The feed is 4λ long, so its mouth at x = Lf is where the focus F ahead of the vertex is
    // placed.
    const double Lf = kit::snap(4 * lambda, d);
    const double xv = kit::snap(F + Lf, d);
    // The domain keeps 2λ behind the vertex along x and 2λ above and below the dish.
    const double X = kit::snap(2 * lambda + xv, d);
    const double Y = kit::snap(4 * lambda + D, d);
    b.project.description = tr("Параболический цилиндрический отражатель: D = %1 мм, F = %2 мм, %3 ГГц.",
                               "Parabolic cylindrical reflector: D = %1 mm, F = %2 mm, %3 GHz.")
                                .arg(num(D, 4), num(F, 4), num(f0, 4));
    const Feed feed = openScene(b, f0, X, Y, Y / 2, Lf, tr("облучатель", "feed"));
    const double yc = (feed.bottom + feed.top) / 2;
    QList<QPointF> mirror;
    // Forty-one points trace x = xv − s²/(4F) for s from −D/2 to D/2. Its focus lies at xv − F;
    // the rim is s²/(4F) = 46.9 mm ahead of the vertex for the example values.
    for (int m = 0; m <= 40; ++m) {
        const double s = m * D / 40 - D / 2;
        mirror.append({xv - s * s / (4 * F), yc + s});
    }
    b.polyline(tr("отражатель", "reflector"), quz::Metal, mirror);
    single(b, f0, true, 2 * X);

    // This is the half angle from the focus to the rim: the rim is D/2 off axis and F − D²/(16F)
    // ahead of the focus. For the example, atan2(150, 73.1) ≈ 64°, and the row reports 128°.
    const double alpha = degrees(std::atan2(D / 2, F - D * D / (16 * F)));
    QList<Row> rows = feedRows(feed, f0);
    rows.append({tr("Апертура D", "Aperture D"), apertureValue(D, lambda)});
    rows.append({tr("Фокус F (F/D)", "Focus F (F/D)"), QStringLiteral("%1 (%2)").arg(mm(F), num(F / D, 3))});
    rows.append({tr("Угол облучения краёв", "Edge illumination angle"), tr("%1 град.", "%1 deg").arg(num(2 * alpha, 3))});
    rows.append({tr("Ширина ДН по -3 дБ", "Pattern width at -3 dB"),
                 tr("около %1 град. (70 λ/D)", "approx. %1 deg (70 lambda/D)").arg(num(70 * lambda / D, 3))});
    const QStringList notes = {tr("Облучатель — открытый волновод в фокусе; его стенки затеняют часть апертуры, как в "
                                  "настоящей антенне с передним облучателем.",
                                  "The feed is an open waveguide at the focus; its walls shadow part of the aperture, "
                                  "as in a real front-fed antenna.")};
    return b.done(rows, notes);
}

Build buildArray(const Values& v)
{
    const double f0 = value(v, "f0");
    const double lambda = kC / f0;
    // The radiator count arrives as a double and is truncated to int.
    const int N = static_cast<int>(value(v, "count"));
    const double theta = value(v, "scan");
    double pitch = value(v, "pitch");
    // Each radiator's opening is 0.6λ, and the grid is fitted to that width at up to λ/20 per
    // cell.
    const double w = 0.6 * lambda;
    kit::Builder b(QStringLiteral("array"));
    b.project.delta = kit::deltaFitting(w, lambda / 20);
    const double dl = b.project.delta;
    QStringList notes;
    // The smallest pitch leaves three cells of free space between neighbouring radiators. If dl
    // were 1.5 mm at λ = 30, pmin = (18 + 4.5)/30 = 0.75, so the default 0.7 would be raised and a
    // note added.
    const double pmin = (w + 3 * dl) / lambda;
    if (pmin > pitch) {
        notes.append(tr("Шаг %1 λ меньше ширины излучателя; взят %2 λ.",
                        "Spacing %1 lambda is smaller than the radiator width; %2 lambda is used.")
                         .arg(num(pitch, 3), num(pmin, 3)));
        pitch = pmin;
    }
    // In this function d is the snapped element spacing in mm; dl is the grid step.
    const double d = kit::snap(pitch * lambda, dl);
    const double L = kit::snap(0.75 * lambda, dl);
    const double X = kit::snap(6 * lambda + L, dl);
    // The height holds the array span (N−1)·d + w plus 3λ of clearance on each side.
    const double Y = kit::snap(6 * lambda + (N - 1) * d + w, dl);
    b.project.box = {0, X, 0, Y};
    b.project.description = tr("Решётка из %1 излучателей, шаг %2 мм, сканирование на %3 град., %4 ГГц.",
                               "Array of %1 radiators, spacing %2 mm, scan to %3 deg., %4 GHz.")
                                .arg(QString::number(N), num(d, 4), num(theta, 3), num(f0, 4));
    // Only the right, top and bottom edges are lined. The left edge stays open because every
    // radiator mouth and port sits on it.
    lineRightTopBottom(b, X, Y, 5 * dl);
    const double sinT = std::sin(theta * kPi / 180);
    // The progressive phase −k·d·sinθ steers the beam to θ. For d = 22.5 mm, λ = 30 mm and θ =
    // 20°, dphi ≈ −1.61 rad, or about −92°.
    const double dphi = -(2 * kPi / lambda) * d * sinT;
    // The starting y centres the block of N radiators, snapped so that each yb is a whole number
    // of cells.
    const double y0 = kit::snap((Y - (N - 1) * d - w) / 2, dl);
    // Snapping the width keeps each top wall on the grid as well.
    const double ws = kit::snap(w, dl);
    for (int i = 1; i <= N; ++i) {
        const QString k = QString::number(i);
        const double yb = y0 + (i - 1) * d;
        const double yt = yb + ws;
        b.polyline(tr("излучатель %1, низ", "radiator %1, bottom").arg(k), quz::Metal, {{0, yb}, {L / 2, yb}, {L, yb}});
        b.polyline(tr("излучатель %1, верх", "radiator %1, top").arg(k), quz::Metal, {{0, yt}, {L / 2, yt}, {L, yt}});
        // Port i gets (i−1)·dphi, which std::remainder folds into [−π, π] before it is written as
        // the port phase.
        b.port(tr("излучатель %1", "radiator %1").arg(k), quz::Left, yb, yt, true).signal.phase =
            std::remainder((i - 1) * dphi, 2 * kPi);
    }
    single(b, f0, false, 1.5 * X);

    // The beam is free of grating lobes while d/λ < 1/(1 + |sinθ|). At θ = 20° the limit is 0.745,
    // so a pitch of 0.75λ would report NO.
    const double lim = 1 / (1 + std::fabs(sinT));
    const double ratio = d / lambda;
    QList<Row> rows = {
        {tr("Длина волны λ", "Wavelength lambda"), mm(lambda)},
        {tr("Излучатели", "Radiators"),
         tr("%1 шт., ширина %2, шаг %3 (%4 λ)", "%1 pcs., width %2, spacing %3 (%4 lambda)")
             .arg(QString::number(N), mm(ws), mm(d), num(ratio, 3))},
        {tr("Сдвиг фазы между соседями", "Phase shift between neighbours"),
         tr("%1 град.", "%1 deg").arg(num(degrees(dphi), 3))},
        {tr("Ширина луча по -3 дБ", "Beam width at -3 dB"),
         tr("около %1 град. (50.8 λ / N d cos)", "approx. %1 deg (50.8 lambda / N d cos)")
             .arg(num(50.8 * lambda / (N * d * std::cos(theta * kPi / 180)), 3))},
        {tr("Нет дифракционных лепестков", "No grating lobes"),
         lim > ratio ? tr("да: d/λ = %1 < %2", "yes: d/lambda = %1 < %2").arg(num(ratio, 3), num(lim, 3))
                     : tr("НЕТ: d/λ = %1 >= %2, появится второй луч", "NO: d/lambda = %1 >= %2, a second beam will appear")
                           .arg(num(ratio, 3), num(lim, 3))},
    };
    notes.append(tr("Все излучатели активны одновременно, каждый со своей фазой, поэтому S-матрица не пишется: результат "
                    "виден в диаграмме направленности и в поле.",
                    "All radiators are active at once, each with its own phase, so the S-matrix is not written: the "
                    "result is seen in the radiation pattern and in the field."));
    return b.done(rows, notes);
}

Sample entry(const char* id, const QString& title, const QString& summary, const QString& source,
             const QString& description, const QList<Param>& own, BuildFn build)
{
    // entry builds a catalogue Sample that every antenna shares: section "antenna", the common
    // viewing notes appended to its description, and the frequency parameter placed before the
    // sample's own.
    Sample s;
    s.id = QString::fromLatin1(id);
    s.section = QStringLiteral("antenna");
    s.title = title;
    s.summary = summary;
    s.source = source;
    s.description = description + QStringLiteral("\n\n") +
                    tr("Что смотреть: |S11| питания — в QORMARVO; диаграмму направленности (файлы .DAT/.AMP/.FAZ) — "
                       "в QOR_WQ. Картину поля для Halvix пример не пишет: она замедляет счёт в несколько раз; "
                       "включите её в мастере на странице «Вывод». Поглотитель по краям области изображает открытое "
                       "пространство.",
                       "What to look at: |S11| of the feed in QORMARVO; the radiation pattern (.DAT/.AMP/.FAZ files) in "
                       "QOR_WQ. The sample does not write the field picture for Halvix: it slows the run down several "
                       "times; enable it in the wizard on the \"Output\" page. The absorber along the edges of the "
                       "domain represents open space.");
    // The same kernel index is used for all five antenna samples.
    s.kernel = 0;
    // The own parameters follow f0, and their keys must match the ones the build function reads.
    s.params = QList<Param>{freqParam(10)} + own;
    s.build = std::move(build);
    return s;
}

// These parameters are entered in wavelengths; each build multiplies them by λ = kC/f0.
Param wavelengths(const char* key, const QString& label, double def, double minimum, double maximum, double step,
                  int decimals)
{
    return Param::number(QString::fromLatin1(key), label, tr("λ", "lambda"), def, minimum, maximum, step, decimals);
}

}  // namespace

// Appends the five antenna samples in this order. Each one's own keys ("ap", "eps", "dia", "fd",
// "count", "pitch", "scan") match what its build reads.
void addAntennas(QList<Sample>* list)
{
    list->append(entry("ant_open_wg", tr("Открытый конец волновода", "Open-ended waveguide"),
                       tr("Простейший излучатель: волновод, обрывающийся в свободное пространство",
                          "The simplest radiator: a waveguide ending in open space"),
                       tr("питание по EIA RS-261 / IEC 60153-2", "feed per EIA RS-261 / IEC 60153-2"),
                       tr("Волновод, открытый в свободное пространство. Апертура меньше длины волны, поэтому излучение "
                          "широкое, а часть мощности отражается обратно — это видно по |S11|. Пример — удобное начало "
                          "для антенн: дальше апертуру расширяют рупором.",
                          "A waveguide open to free space. The aperture is smaller than the wavelength, so the "
                          "radiation is broad and part of the power is reflected back, as |S11| shows. This sample is a "
                          "convenient start for antennas: next the aperture is widened by a horn."),
                       {}, buildOpenWg));

    // The aperture is 1.5..10λ with a default of 4, feeding the R = A²/(3λ) sizing in buildHorn.
    list->append(entry("ant_horn", tr("H-секторальный рупор", "H-plane sectoral horn"),
                       tr("Оптимальный рупор: длина под заданную апертуру", "Optimum horn: length for a given aperture"),
                       tr("оптимальный рупор, A = sqrt(3 λ R)", "optimum horn, A = sqrt(3 lambda R)"),
                       tr("Рупор, расширяющий волновод в H-плоскости. Длина выбрана так, чтобы при заданной апертуре "
                          "КНД был наибольшим: длиннее — лучше фаза, но больше размер; короче — фаза на краю апертуры "
                          "«разъезжается», и лепесток расплывается. В паспорте — оптимальная длина и оценка ширины "
                          "диаграммы.",
                          "A horn flaring the waveguide in the H-plane. The length is chosen to give the highest "
                          "directivity for the given aperture: longer means better phase but a larger size; shorter "
                          "means the phase at the aperture edge \"drifts apart\" and the lobe spreads. The datasheet "
                          "gives the optimum length and an estimate of the pattern width."),
                       {wavelengths("ap", tr("Апертура", "Aperture"), 4, 1.5, 10, 0.5, 1)}, buildHorn));

    // Aperture is 2..10λ with a default of 5, and lens eps is 1.5..10 with a default of 2.5. A
    // larger eps gives a larger n and a narrower asymptote angle for the face.
    list->append(entry(
        "ant_lens_horn", tr("Рупор с диэлектрической линзой", "Horn with a dielectric lens"),
        tr("Короткий рупор и гиперболическая линза: два варианта", "Short horn and a hyperbolic lens: two variants"),
        tr("гиперболическая линза, фокус в вершине рупора", "hyperbolic lens, focus at the horn apex"),
        tr("Короткий рупор с большой фазовой ошибкой в апертуре и гиперболическая диэлектрическая линза, которая эту "
           "ошибку исправляет. Задание считает сразу оба варианта, без линзы и с линзой, в отдельные файлы. Сравнение "
           "диаграмм показывает, зачем нужна линза.",
           "A short horn with a large phase error in the aperture and a hyperbolic dielectric lens that corrects this "
           "error. The task computes both variants at once, without and with the lens, into separate files. Comparing "
           "the patterns shows why the lens is needed."),
        {wavelengths("ap", tr("Апертура", "Aperture"), 5, 2, 10, 0.5, 1),
         Param::number(QStringLiteral("eps"), tr("eps линзы", "Lens eps"), QString(), 2.5, 1.5, 10, 0.1, 2,
                       tr("2.1 = фторопласт, 2.5 = полистирол", "2.1 = PTFE, 2.5 = polystyrene"))},
        buildLensHorn));

    // F/D ranges from 0.25 to 1. A smaller ratio puts the feed closer and widens the edge
    // illumination angle.
    list->append(entry("ant_reflector", tr("Параболический отражатель", "Parabolic reflector"),
                       tr("Параболический цилиндр с облучателем в фокусе", "Cylindrical parabola with a feed at the focus"),
                       tr("зеркальная антенна с передним облучателем", "front-fed reflector antenna"),
                       tr("Параболический цилиндр с открытым волноводом в фокусе. Отражатель превращает расходящуюся "
                          "волну облучателя в плоскую, поэтому луч узкий, около 70 λ/D. Облучатель стоит перед зеркалом "
                          "и затеняет его середину: это видно по боковым лепесткам.",
                          "A parabolic cylinder with an open waveguide at its focus. The reflector turns the diverging "
                          "wave of the feed into a plane one, so the beam is narrow, about 70 lambda/D. The feed stands "
                          "in front of the mirror and shadows its middle: this shows in the side lobes."),
                       {wavelengths("dia", tr("Апертура D", "Aperture D"), 10, 4, 20, 1, 1),
                        Param::number(QStringLiteral("fd"), tr("Отношение F/D", "Ratio F/D"), QString(), 0.4, 0.25, 1,
                                      0.05, 2)},
                       buildReflector));

    // Count is an integer from 2 to 16, pitch is 0.5..2λ, and scan is −60..60°. buildArray raises
    // a pitch that leaves too little gap between radiators.
    list->append(entry(
        "ant_array", tr("Фазированная решётка", "Phased array"),
        tr("Линейная решётка волноводных излучателей со сканированием луча",
           "Linear array of waveguide radiators with beam scanning"),
        tr("линейная фазированная решётка, равномерное возбуждение", "linear phased array, uniform excitation"),
        tr("Линейка открытых волноводов, возбуждаемых одновременно с линейным набегом фазы. Набег поворачивает луч на "
           "заданный угол. Если шаг решётки велик, появляется второй (дифракционный) луч: паспорт предупреждает об этом "
           "заранее.\n\nФазы входов программа вычисляет сама и записывает их седьмым параметром каждого входа.",
           "A line of open waveguides excited simultaneously with a linear phase progression. The progression steers "
           "the beam to the given angle. If the array spacing is large, a second (grating) beam appears: the datasheet "
           "warns about it in advance.\n\nThe program computes the port phases itself and writes them as the seventh "
           "parameter of each port."),
        {Param::integer(QStringLiteral("count"), tr("Излучателей", "Radiators"), 6, 2, 16),
         Param::number(QStringLiteral("pitch"), tr("Шаг решётки", "Array spacing"), tr("λ", "lambda"), 0.7, 0.5, 2, 0.05,
                       2),
         Param::number(QStringLiteral("scan"), tr("Угол сканирования", "Scan angle"), tr("град.", "deg."), 20, -60, 60, 5,
                       1)},
        buildArray));
}

}  // namespace quz::samples
