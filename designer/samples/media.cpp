// The media family of the catalogue: plane waves on dielectric layers and profiles,
// permittivity files, plasma in a waveguide and scattering by bodies in open space.
#include "catalogue.h"
#include "kit.h"
#include "rf.h"
#include "standards.h"

#include "epsfile.h"
#include "geometry.h"
#include "numberformat.h"

#include <algorithm>
#include <cmath>

namespace quz::samples {

namespace {

using kit::Builder;
using kit::db;
using kit::ghz;
using kit::mm;
using kit::num;
using kit::snap;

// Used for the wave number in ka and for the cosine spacing of the airfoil stations.
constexpr double kPi = 3.141592653589793;

// Geometry that plasmaGuide lays out and the three plasma builders read back: the chosen standard,
// the grid step, the y of the two guide walls, the full box length and the x span of the object.
struct PlasmaGuide {
    WaveguideStd std;
    double delta = 0;
    double bottom = 0;
    double top = 0;
    double length = 0;
    double objectStart = 0;
    double objectEnd = 0;
};

// A key absent from v reads as 0, so an incomplete value set gives zeros rather than a failure.
// The "std" choice index also arrives here as a double.
double val(const Values& v, const char* key)
{
    return v.value(QString::fromLatin1(key), 0.0);
}

// Shorthand for rf::lambda0, used for every wavelength below. Its result is mixed with millimetre
// sizes, as in ka = 2π r/λ with r in mm.
double lambda(double f)
{
    return rf::lambda0(f);
}

// Electron density (m^-3) of plasma frequency fp (GHz); the kernel takes N in SI.
double density(double fp)
{
    // The inverse of fp = 8.9788·√N Hz, the conversion buildMagnetized uses to read fp back.
    // Example: fp = 3 GHz gives (3e9 / 8.9788)² ≈ 1.12e17. A zero or negative fp gives density 0.
    const double hz = fp * 1e9;
    return hz > 0 ? (hz / 8.9788) * (hz / 8.9788) : 0.0;
}

// The kinds of scene a description tail explains.
enum class Tail { None, Channel, OpenVariants, OpenSweep, OpenPlain };

// Builds the paragraph appended to a sample description. None adds nothing; the other kinds add
// two line breaks and then their text. OpenVariants and OpenSweep share the open-space sentence
// and differ only in calling the reference a variant or a step.
QString tail(Tail kind)
{
    const QString open = quz::tr("Открытое пространство — коробка с поглотителем по краям, плоская волна приходит слева.",
                                 "Open space is a box with an absorber along the edges; the plane wave comes from the left.");
    QString t;
    // Every enumerator is handled, so t is filled before the final concatenation.
    switch (kind) {
    case Tail::None:
        return {};
    case Tail::Channel:
        t = quz::tr("Плоская волна при нормальном падении задана каналом с магнитными стенками: в нём однородное поле "
                    "распространяется ровно так, как плоская волна в свободном пространстве. Входы плоской волны занимают "
                    "строки поля канала, и пустой канал ничего заметного не отражает (ниже -100 дБ).",
                    "A plane wave at normal incidence is modelled by a channel with magnetic walls: a uniform field "
                    "propagates in it exactly as a plane wave in free space. The plane-wave ports span the channel's "
                    "field rows, and the empty channel reflects nothing measurable (below -100 dB).");
        break;
    case Tail::OpenVariants:
        t = open + quz::tr(" Первый вариант считает ту же сцену без объекта: его отклик вычитают, чтобы отделить рассеяние "
                           "от отражений самой области.",
                           " The first variant computes the same scene without the object: its response is subtracted to "
                           "separate the scattering from the reflections of the domain itself.");
        break;
    case Tail::OpenSweep:
        t = open + quz::tr(" Первый шаг считает ту же сцену без объекта: его отклик вычитают, чтобы отделить рассеяние "
                           "от отражений самой области.",
                           " The first step computes the same scene without the object: its response is subtracted to "
                           "separate the scattering from the reflections of the domain itself.");
        break;
    case Tail::OpenPlain:
        t = open;
        break;
    }
    return QStringLiteral("\n\n") + t;
}

// Adapts the bilingual C-string pairs used in addMedia to Param::number. The key is read as
// Latin-1, and the label and unit go through quz::tr.
Param number(const char* key, const char* ru, const char* en, const char* unitRu, const char* unitEn, double def,
             double minimum, double maximum, double step, int decimals)
{
    return Param::number(QString::fromLatin1(key), quz::tr(ru, en), quz::tr(unitRu, unitEn), def, minimum, maximum,
                         step, decimals);
}

// Russian unit labels shared by the parameter tables. Each call site pairs one with its English
// literal ("mm", "GHz", "lambda").
const char* const kMmRu = "мм";
const char* const kGhzRu = "ГГц";
const char* const kLambdaRu = "λ";

// Returns the position of the first waveguide, in table order, whose name begins with prefix. If
// none matches, the index from defaultWaveguide() is used, so the choice still gets a default.
int stdIndex(const char* prefix)
{
    const QList<WaveguideStd>& table = waveguides();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].name.startsWith(QLatin1String(prefix)))
            return i;
    return defaultWaveguide();
}

// A choice keyed "std" over waveguideChoices(). Builders read the selected index through val, and
// plasmaGuide clamps it into the table.
Param stdParam(int defaultIndex)
{
    return Param::choice(QStringLiteral("std"), quz::tr("Сечение волновода", "Waveguide cross-section"),
                         waveguideChoices(), defaultIndex);
}

// Open-space scene for the scattering samples: a box from the origin, the absorber frame drawn
// with its first flag off, and a plane-wave port on the left from 6 cells above the bottom to 6
// cells below the top. The grid step is read on entry, so b.project.delta must be set before the
// call, as all three callers do.
void scatterScene(Builder& b, double width, double height)
{
    const double d = b.project.delta;
    b.project.box = {0, width, 0, height};
    b.absorberFrame(false, true, true, true, 5);
    b.port(quz::tr("плоская волна", "plane wave"), quz::Left, 6 * d, height - 6 * d, true, quz::PlaneWave);
}

// Lays out a horizontal waveguide of the chosen standard for the X kernel. Example with a = 72:
// delta = 1.8, walls at y = 5.4 and 77.4, box height 82.8. The object starts at twice
// rf::lambdaGuide at fmin, snapped. Its length is snapped but never under two cells.
PlasmaGuide plasmaGuide(Builder& b, int index, double objectLength)
{
    PlasmaGuide g;
    // An out-of-range index from the choice parameter lands on the first or last standard instead
    // of failing in at().
    g.std = waveguides().at(std::clamp(index, 0, int(waveguides().size()) - 1));
    const double a = g.std.a;
    b.project.kernel = quz::X;
    // Forty cells across the broad wall, rounded to six decimals: a = 72.136 gives 1.8034.
    g.delta = std::round(a / 40 * 1e6) / 1e6;
    b.project.delta = g.delta;
    g.bottom = 3 * g.delta;
    g.top = 3 * g.delta + a;
    g.objectStart = snap(2 * rf::lambdaGuide(a, g.std.fmin, 1), g.delta);
    g.objectEnd = g.objectStart + std::max(snap(objectLength, g.delta), 2 * g.delta);
    // The box length is objectStart + object + objectStart, so the empty stretch behind the object
    // equals the one ahead of it.
    g.length = g.objectEnd + g.objectStart;
    b.project.box = {0, g.length, 0, 6 * g.delta + a};
    b.guideX(quz::tr("волновод", "waveguide"), 0, g.length, g.bottom, g.top);
    return g;
}

// Bounds the plane-wave channel with two horizontal magnetic-wall polylines at yBottom and yTop.
// Each runs from x = 0 through the midpoint to the full length.
void temChannel(Builder& b, double length, double yBottom, double yTop)
{
    const auto wall = [&](const QString& name, double y) {
        b.polyline(name, quz::MagneticWall, {{0, y}, {length / 2, y}, {length, y}});
    };
    wall(quz::tr("канал, низ", "channel, bottom"), yBottom);
    wall(quz::tr("канал, верх", "channel, top"), yTop);
}

// Turns the project into a rotation sweep of the given shapes about pivot, with sweepReference on.
// Angles run 0, step, 2·step and so on up to 180 inclusive, each rounded to 0.001°. Step 5 gives
// 37 angles; step 7 stops at 175 with 26. The list is cleared first, so a second call replaces the
// angles rather than appending to them.
void rotateObject(Builder& b, const QList<int>& shapeIds, const QPointF& pivot, double angleStep)
{
    quz::Project& p = b.project;
    p.sweep = true;
    p.sweepShapes = shapeIds;
    p.pivot = pivot;
    p.sweepAngles.clear();
    // The bound sits just above 180 so that a sum built from a step that is not exactly
    // representable still includes the final 180 despite rounding error in s.
    for (double s = 0; s <= 180.000000001; s += angleStep)
        p.sweepAngles.append(std::round(s * 1000) / 1000);
    p.sweepReference = true;
}

// ---- dielectric slab and gradient ----

Build buildSlab(const Values& v)
{
    const double eps = val(v, "eps"), t = val(v, "t"), flo = val(v, "flo"), fhi = val(v, "fhi");
    Builder b(QStringLiteral("slab"));
    // With "from" not below "to" the band is the single frequency flo: the grid serves it.
    const double top = std::max(flo, fhi);
    // The grid comes from the shortest wavelength inside the layer (top frequency, divided by
    // √eps) and from the layer thickness, with the counts 20 and 6 passed to kit::chooseDelta.
    const double d = kit::chooseDelta(lambda(top) / std::sqrt(eps), t, 20, 6);
    b.project.delta = d;
    // The channel height is half a free-space wavelength at the top frequency. One free-space
    // wavelength at the lowest frequency sits on each side of the layer, so x = 2·lf + ts. The box
    // adds three cells beyond the walls at 3d and a + 3d.
    const double a = snap(lambda(top) / 2, d);
    const double lf = snap(lambda(flo), d);
    const double ts = snap(t, d);
    const double x = 2 * lf + ts;
    b.project.box = {0, x, 0, a + 6 * d};
    b.project.description = quz::tr("Плоская волна на диэлектрическом слое: eps = %1, толщина %2 мм.",
                                     "Plane wave on a dielectric layer: eps = %1, thickness %2 mm.")
                                .arg(num(eps, 3), num(ts, 3));
    temChannel(b, x, 3 * d, a + 3 * d);
    // The layer covers the wall rows and one row beyond: a medium whose edge lies on a magnetic
    // wall's row leaks power through the wall.
    b.dielectric(quz::tr("слой", "layer"), eps, lf, lf + ts, 2 * d, a + 4 * d);
    // The wall's own row carries no channel field: the apertures start on the first row inside.
    b.port(quz::tr("вход 1", "port 1"), quz::Left, 4 * d, a + 3 * d, true, quz::PlaneWave);
    b.port(quz::tr("вход 2", "port 2"), quz::Right, 4 * d, a + 3 * d, false, quz::PlaneWave);
    b.freqs(flo, fhi, 33);
    b.outputs(true, false);
    // The run time covers the box length plus four optical thicknesses of the layer (ts·√eps), at
    // the lowest frequency.
    b.time(kit::settleTime(x + 4 * ts * std::sqrt(eps), flo, 0, 0));

    QList<Row> rows;
    rows << Row{quz::tr("Слой", "Layer"), quz::tr("eps = %1, толщина %2", "eps = %1, thickness %2").arg(num(eps, 3), mm(ts))};
    // This is the frequency at which the thickness is half a wavelength in the layer, with c =
    // 299.792458 mm·GHz: f1 = c / (2·ts·√eps).
    const double f1 = 299.792458 / (2 * ts * std::sqrt(eps));
    rows << Row{quz::tr("Слой прозрачен на", "Layer is transparent at"),
                quz::tr("%1 ГГц и кратных (толщина = k λ/2 в слое)",
                        "%1 GHz and multiples (thickness = k lambda/2 in the layer)")
                    .arg(num(f1, 4))};
    for (double f : {flo, (flo + fhi) / 2, fhi}) {
        // Exact check at the band edges and middle. The first argument is 0 here, while the plasma
        // sample passes the guide width a. The layer has zero imaginary eps, so |S21| follows from
        // |S11| by power balance; the max with 0 stops rounding from taking a root of a negative.
        const double g = std::abs(rf::slabReflection(0, {eps, 0}, ts, f));
        rows << Row{quz::tr("Точно, %1 ГГц", "Exact, %1 GHz").arg(num(f, 4)),
                    QStringLiteral("|S11| = %1, |S21| = %2").arg(db(g), db(std::sqrt(std::max(0.0, 1 - g * g))))};
    }
    const double root = std::sqrt(eps);
    // Reflection of a single vacuum–dielectric boundary, for comparison: eps = 4 gives (2 − 1)/(2
    // + 1) ≈ 0.333.
    rows << Row{quz::tr("Одна граница (полупространство)", "Single boundary (half-space)"),
                quz::tr("|Г| = %1", "|Gamma| = %1").arg(num((root - 1) / (root + 1), 3))};
    return b.done(rows);
}

Build buildGrad(const Values& v)
{
    const double eps = val(v, "eps"), len = val(v, "len"), f0 = val(v, "f0");
    const double l = lambda(f0);
    Builder b(QStringLiteral("grad"));
    // The grid comes from the wavelength in the dielectric at f0 and from one free-space
    // wavelength, with the counts 20 and 4.
    const double d = kit::chooseDelta(l / std::sqrt(eps), l, 20, 4);
    b.project.delta = d;
    // The channel height is λ/2. Along x come one wavelength of vacuum, the transition of len
    // wavelengths and one wavelength of dielectric, each snapped to the grid.
    const double a = snap(l / 2, d), lf = snap(l, d), lt = snap(len * l, d), lb = snap(l, d);
    const double x = lf + lt + lb;
    b.project.box = {0, x, 0, a + 6 * d};
    b.project.description =
        quz::tr("Плавный переход из вакуума в диэлектрик eps = %1: профиль eps формулой против резкой границы.",
                "Smooth transition from vacuum to dielectric eps = %1: an eps profile given by a formula versus a sharp "
                "boundary.")
            .arg(num(eps, 3));
    temChannel(b, x, 3 * d, a + 3 * d);
    // The media cover the wall rows and one row beyond, as the slab's layer does.
    const double y1 = 2 * d, y2 = a + 4 * d;
    // The sharp block and the profiled one fill the same rectangle from lf to lf + lt. Each
    // variant below leaves one of them out, so a single task compares the two transitions.
    const int sharp = b.dielectric(quz::tr("резкая граница", "sharp boundary"), eps, lf, lf + lt, y1, y2).id;
    quz::Shape& smooth = b.dielectric(quz::tr("плавный профиль", "smooth profile"), eps, lf, lf + lt, y1, y2);
    smooth.epsProfile.on = true;
    // The formula gives 1 at x = −lt/2 and eps at x = lt/2. For example, eps = 6 and lt = 60 give
    // 1+(5)*(x+30)/60.
    smooth.epsProfile.formula = QStringLiteral("1+(%1)*(x+%2)/%3")
                                    .arg(quz::formatNumber(eps - 1), quz::formatNumber(lt / 2), quz::formatNumber(lt));
    // Names the file the kernel writes the computed profile into; the rows call it grad.eps.
    smooth.epsProfile.file = QStringLiteral("grad");
    const int smoothId = smooth.id;
    // Dielectric from the end of the transition to the right edge. No variant leaves it out, so
    // port 2 sits in eps in both.
    b.dielectric(quz::tr("диэлектрик за переходом", "dielectric beyond the transition"), eps, lf + lt, x, y1, y2);
    // Apertures from the first row inside the channel, as in the slab sample.
    b.port(quz::tr("вход 1 (вакуум)", "port 1 (vacuum)"), quz::Left, 4 * d, a + 3 * d, true, quz::PlaneWave);
    quz::Port& out = b.port(quz::tr("вход 2 (в диэлектрике)", "port 2 (in the dielectric)"), quz::Right, 4 * d,
                            a + 3 * d, false, quz::PlaneWave);
    // Port 2 lies in the dielectric, so its eps is set to the sample's value with epsAuto cleared.
    out.eps = eps;
    out.epsAuto = false;
    // The third field of a variant lists the shapes it leaves out: "step" drops the smooth profile
    // and "taper" drops the sharp block.
    b.project.variants = {{quz::tr("резкая граница", "sharp boundary"), QStringLiteral("step"), {smoothId}},
                          {quz::tr("плавный профиль", "smooth profile"), QStringLiteral("taper"), {sharp}}};
    // The band runs from f0/2 to 2·f0, rounded to 0.01 GHz, with 16 points: f0 = 5 gives 2.5 to
    // 10.
    b.freqs(std::round(f0 / 2 * 100) / 100, std::round(2 * f0 * 100) / 100, 16);
    b.outputs(true, false);
    // The run time is taken for twice the box at the optical length √eps, at the lowest frequency
    // f0/2.
    b.time(kit::settleTime(2 * x * std::sqrt(eps), f0 / 2, 0, 0));

    const double root = std::sqrt(eps);
    const QList<Row> rows = {
        {quz::tr("Переход", "Transition"),
         quz::tr("eps от 1 до %1 на длине %2 (%3 λ на %4 ГГц)", "eps from 1 to %1 over a length of %2 (%3 lambda at %4 GHz)")
             .arg(num(eps, 3), mm(lt), num(lt / l, 3), num(f0, 3))},
        {quz::tr("Резкая граница, точно", "Sharp boundary, exact"),
         quz::tr("|S11| = %1 на всех частотах", "|S11| = %1 at all frequencies").arg(db((root - 1) / (root + 1)))},
        {quz::tr("Плавный профиль", "Smooth profile"),
         quz::tr("отражение падает с ростом частоты: переход длиннее волны",
                 "the reflection falls as the frequency grows: the transition is longer than the wavelength")},
        // The first variant has the profile switched off, so the file appears with the second.
        {quz::tr("Файл профиля", "Profile file"),
         quz::tr("grad.eps пишется ядром на первом шаге варианта «плавный профиль»; готовый файл подключают блоком "
                 "FILE — см. образец «Среда из готового файла .eps»",
                 "the kernel writes grad.eps at the first step of the \"smooth profile\" variant; a ready file is "
                 "connected by a FILE block, see the sample \"Medium from an .eps file\"")},
    };
    return b.done(rows, {quz::tr("Один профиль задан формулой от x: так в ядро уходит любая неоднородная eps. Градиент "
                                 "виден и на холсте.",
                                 "One profile is given by a formula of x: this is how any inhomogeneous eps is passed to "
                                 "the kernel. The gradient is also visible on the canvas.")});
}

// ---- permittivity file and Luneburg lens ----

Build buildEpsFile(const Values& v)
{
    const double epsC = val(v, "eps"), f0 = val(v, "f0");
    const double l = lambda(f0);
    Builder b(QStringLiteral("epsfile"));
    // The grid comes from the wavelength at the bump's peak eps and from the free-space
    // wavelength.
    const double d = kit::chooseDelta(l / std::sqrt(epsC), l, 20, 4);
    b.project.delta = d;
    // w is half the side of the square block, 1.5 λ. The box leaves 2.5 λ left and right of the
    // block and 2 λ above and below it.
    const double w = snap(1.5 * l, d);
    const double width = snap(5 * l + 2 * w, d), height = snap(4 * l + 2 * w, d);
    b.project.box = {0, width, 0, height};
    b.project.description = quz::tr("Среда из готового файла lens.eps: гауссов бугор eps до %1.",
                                    "Medium from the ready file lens.eps: a Gaussian bump of eps up to %1.")
                                .arg(num(epsC, 3));
    b.absorberFrame(false, true, true, true, 5);
    const double cx = snap(width / 2, d), cy = snap(height / 2, d);
    quz::Shape& body = b.rect(quz::tr("распределение из файла", "distribution from file"), quz::Dielectric, cx - w,
                              cx + w, cy - w, cy + w);
    body.epsProfile.on = true;
    // fromFile makes the profile come from the file named lens rather than a formula. The file
    // itself is attached to the Build after done().
    body.epsProfile.fromFile = true;
    body.epsProfile.file = QStringLiteral("lens");
    b.port(quz::tr("плоская волна", "plane wave"), quz::Left, 6 * d, height - 6 * d, true, quz::PlaneWave);
    b.freq(f0);
    b.outputs(true, false);
    b.time(kit::settleTime(2 * width, f0, 0, 0));

    // The Gaussian width is w/1.5, about one wavelength. At the middle of a block edge (x = w) the
    // increment has fallen to exp(−2.25) ≈ 0.105 of its peak.
    const double s = w / 1.5;
    const QStringList notes = {
        quz::tr("Файл программа пишет сама в формате ядра; координаты блока ядро не читает — распределение ставится на "
                "место анкером.",
                "The program writes the file itself in the kernel format; the kernel does not read the block "
                "coordinates: the distribution is put in place by the anchor."),
        quz::tr("Блок FILE читается только ядром, собранным после 6 сентября 2026 (исправление бага #19). Старые сборки "
                "останавливаются на «Missing separator ;».",
                "The FILE block is read only by a kernel built after 6 September 2026 (fix of bug #19). Older builds "
                "stop at \"Missing separator ;\"."),
    };
    const QList<Row> rows = {
        {quz::tr("Файл", "File"), quz::tr("lens.eps рядом с заданием, сетка %1 мм", "lens.eps next to the task, grid %1 mm")
                                      .arg(num(d, 3))},
        {quz::tr("Распределение", "Distribution"),
         quz::tr("eps = 1 + %1 exp(-(x²+y²)/%2²), квадрат %3", "eps = 1 + %1 exp(-(x^2+y^2)/%2^2), square %3")
             .arg(num(epsC - 1, 3), mm(s), mm(2 * w))},
    };
    // done() comes first. The file bytes are then added to the returned Build's files under the
    // name the text uses, sampled at grid step d over the 2w by 2w block.
    Build out = b.done(rows, notes);
    // Increments over vacuum: the kernel adds the file's values to the medium.
    out.files.insert(QStringLiteral("lens.eps"), quz::epsFileBytes(d, 2 * w, 2 * w, [epsC, s](double x, double y) {
                         return (epsC - 1) * std::exp(-(x * x + y * y) / (s * s));
                     }));
    return out;
}

Build buildLuneburg(const Values& v)
{
    const double f0 = val(v, "f0");
    const double l = lambda(f0);
    // The radius parameter is in wavelengths and is turned into millimetres here.
    const double r = val(v, "r") * l;
    Builder b(QStringLiteral("luneburg"));
    // The grid comes from the wavelength at the lens centre, where eps = 2, hence λ/√2.
    const double d = kit::chooseDelta(l / 1.4142135623730951, l, 20, 4);
    b.project.delta = d;
    const double width = snap(5 * l + 2 * r, d), height = snap(4 * l + 2 * r, d);
    b.project.box = {0, width, 0, height};
    b.project.description = quz::tr("Линза Люнеберга радиусом %1 мм: eps = 2 - (r/R)^2.",
                                    "Luneburg lens of radius %1 mm: eps = 2 - (r/R)^2.")
                                .arg(num(r, 4));
    b.absorberFrame(false, true, true, true, 5);
    // The lens's left edge is 2 λ from the box edge, leaving 3 λ behind it on the right, where the
    // focus lies; vertically the lens is centred.
    const double cx = snap(2 * l + r, d), cy = snap(height / 2, d);
    quz::Shape& lens = b.circle(quz::tr("линза", "lens"), quz::Dielectric, {cx, cy}, r);
    lens.epsProfile.on = true;
    // The profile is 2 at the centre and falls to 1 at r = R. R enters as a formatted number, so R
    // = 75 gives 2-(r/75)*(r/75).
    lens.epsProfile.formula = QStringLiteral("2-(r/%1)*(r/%1)").arg(quz::formatNumber(r));
    b.port(quz::tr("плоская волна", "plane wave"), quz::Left, 6 * d, height - 6 * d, true, quz::PlaneWave);
    b.freq(f0);
    b.outputs(true, true);
    b.time(kit::settleTime(2 * width, f0, 0, 0));

    // The focus row names the lens's right edge at the centre height, opposite the side the wave
    // arrives from.
    const QList<Row> rows = {
        {quz::tr("Радиус", "Radius"), quz::tr("%1 (%2 λ)", "%1 (%2 lambda)").arg(mm(r), num(r / l, 3))},
        {quz::tr("Профиль", "Profile"), quz::tr("eps = 2 в центре, 1 на краю", "eps = 2 at the center, 1 at the edge")},
        {quz::tr("Фокус", "Focus"), quz::tr("на противоположном краю: x = %1 мм, y = %2 мм",
                                            "on the opposite edge: x = %1 mm, y = %2 mm")
                                        .arg(num(cx + r, 4), num(cy, 4))},
    };
    return b.done(rows, {quz::tr("Чтобы увидеть фокусировку, включите выгрузку поля на первом шаге (мастер, «Вывод "
                                 "данных») и откройте его в Halvix: плоская волна собирается в точку на тыльной стороне "
                                 "линзы.",
                                 "To see the focusing, enable the field export at the first step (wizard, \"Output\") "
                                 "and open it in Halvix: the plane wave converges to a point on the back side of the "
                                 "lens.")});
}

// ---- plasma in a waveguide ----

// Ports, band, outputs and run time shared by the three plasma samples.
void plasmaFrame(Builder& b, const PlasmaGuide& g, double extra)
{
    // The ports span the guide between its walls and take no port type, unlike the plane-wave
    // samples. There are 21 points over the standard's band. extra (0 for the slab, 5 for the
    // other two) goes to kit::settleTime with the H10 cutoff.
    b.port(quz::tr("вход 1", "port 1"), quz::Left, g.bottom, g.top, true);
    b.port(quz::tr("вход 2", "port 2"), quz::Right, g.bottom, g.top, false);
    b.freqs(g.std.fmin, g.std.fmax, 21);
    b.outputs(true, false);
    b.time(kit::settleTime(g.length, g.std.fmin, g.std.fc10(), extra));
}

quz::Shape& plasmaLayer(Builder& b, const PlasmaGuide& g, double fp)
{
    // A dielectric rectangle filling the guide height over the object span, carrying density only.
    // The returned reference lets buildMagnetized add the field to the same shape.
    quz::Shape& s = b.rect(quz::tr("плазма", "plasma"), quz::Dielectric, g.objectStart, g.objectEnd, g.bottom, g.top);
    s.plasma.nOn = true;
    s.plasma.n = density(fp);
    return s;
}

QString guideName(const PlasmaGuide& g)
{
    return g.std.name;
}

Build buildPlasmaSlab(const Values& v)
{
    const double fp = val(v, "fp"), t = val(v, "t");
    Builder b(QStringLiteral("plslab"));
    // The layer thickness t is passed as the object length, so d below is the snapped thickness,
    // at least two cells.
    const PlasmaGuide g = plasmaGuide(b, int(val(v, "std")), t);
    const double d = g.objectEnd - g.objectStart;
    const double a = g.std.a, fc = g.std.fc10();
    b.project.description = quz::tr("Плазменный слой в волноводе %1: fp = %2 ГГц (X-мода, ядро lamvex_x).",
                                    "Plasma layer in waveguide %1: fp = %2 GHz (X-mode, lamvex_x kernel).")
                                .arg(guideName(g), num(fp, 4));
    // The density is read back from the shape, so the row shows the value the project holds.
    const double n = plasmaLayer(b, g, fp).plasma.n;
    plasmaFrame(b, g, 0);

    // The cutoff row uses √(fp² + fc²): fp = 3 and fc = 2 give √13 ≈ 3.61 GHz.
    QList<Row> rows = {
        {quz::tr("Волновод", "Waveguide"), quz::tr("%1, a = %2 мм, отсечка H10 %3 ГГц", "%1, a = %2 mm, H10 cutoff %3 GHz")
                                               .arg(guideName(g), num(a, 5), num(fc, 4))},
        {quz::tr("Плазма", "Plasma"), quz::tr("fp = %1 ГГц, N = %2 м⁻³, слой %3", "fp = %1 GHz, N = %2 m^-3, layer %3")
                                          .arg(num(fp, 4), num(n, 4), mm(d))},
        {quz::tr("Отсечка волновода с плазмой", "Cutoff of the waveguide with plasma"),
         quz::tr("√(fp² + fc²) = %1 ГГц", "sqrt(fp^2 + fc^2) = %1 GHz").arg(num(std::hypot(fp, fc), 4))},
    };
    const double fmin = g.std.fmin, fmax = g.std.fmax;
    for (double f : {fmin, (fmin + fmax) / 2, fmax}) {
        // Cold-plasma eps at each check frequency: fp = 3, f = 4 gives 1 − 9/16 = 0.4375. Below fp
        // the value turns negative. Unlike the open-space slab, the guide width a goes to
        // rf::slabReflection.
        const double eps = 1 - fp * fp / (f * f);
        const double s = std::abs(rf::slabReflection(a, {eps, 0}, d, f));
        rows << Row{quz::tr("Теория, %1 ГГц", "Theory, %1 GHz").arg(num(f, 4)),
                    QStringLiteral("eps = %1, |S11| = %2").arg(num(eps, 3), db(s))};
    }
    return b.done(rows, {quz::tr("Плотность записана в СИ один раз: ядро само пересчитывает её в частоту на каждом шаге.",
                                 "The density is written in SI once: the kernel itself converts it to the frequency at "
                                 "each step.")});
}

Build buildMagnetized(const Values& v)
{
    const double fp = val(v, "fp"), fce = val(v, "fce"), t = val(v, "t");
    Builder b(QStringLiteral("plmag"));
    const PlasmaGuide g = plasmaGuide(b, int(val(v, "std")), t);
    const double d = g.objectEnd - g.objectStart;
    b.project.description = quz::tr("Замагниченный плазменный слой в волноводе %1: fp = %2 ГГц, fce = %3 ГГц.",
                                    "Magnetized plasma layer in waveguide %1: fp = %2 GHz, fce = %3 GHz.")
                                .arg(guideName(g), num(fp, 4), num(fce, 4));
    quz::Shape& s = plasmaLayer(b, g, fp);
    s.plasma.bOn = true;
    // The field in tesla from fce in GHz, the inverse of the fceBack conversion below: fce = 1.5
    // gives 1.5e9 / 2.79925e10 ≈ 0.0536 T.
    s.plasma.b = fce * 1e9 / 27992500000.0;
    // An edge layer of half the density in the full field would resonate inside the band; laying
    // B exactly over the plasma removes that edge, unless the half-field edge resonates there too.
    const double fmin = g.std.fmin, fmax = g.std.fmax;
    // The band widened by 2 % at each end.
    const auto inBand = [&](double f) { return f >= 0.98 * fmin && f <= 1.02 * fmax; };
    // f1 is the half-density edge in the full field, f2 the same edge in half the field. With fp =
    // 3 and fce = 1.5, f1 = √(4.5 + 2.25) ≈ 2.60 and f2 = √(4.5 + 0.5625) ≈ 2.25. bExact is set
    // only when f1 falls in the widened band and f2 does not.
    const double f1 = std::sqrt(fp * fp / 2 + fce * fce), f2 = std::sqrt(fp * fp / 2 + fce * fce / 4);
    s.plasma.bExact = inBand(f1) && !inBand(f2);
    const bool exact = s.plasma.bExact;
    const double n = s.plasma.n, bField = s.plasma.b;
    plasmaFrame(b, g, 5);

    // fp and fce are recomputed from the stored N and B, so the rows show what the project's
    // values mean rather than echo the inputs; N = 0 gives fp = 0.
    const double fpBack = n > 0 ? 8.9788 * std::sqrt(n) / 1e9 : 0.0;
    const double fceBack = 27992500000.0 * std::fabs(bField) / 1e9;
    const double root = std::sqrt(fceBack * fceBack / 4 + fpBack * fpBack);
    // The X-mode cutoffs and the upper hybrid come from those values. For fp = 3 and fce = 1.5:
    // root ≈ 3.092, fL ≈ 2.34, fR ≈ 3.84, fUH ≈ 3.35, so the opaque bands are f < 2.34 and 3.35 <
    // f < 3.84 GHz.
    const double fL = root - fceBack / 2, fR = root + fceBack / 2, fUH = std::hypot(fpBack, fceBack);
    const QList<Row> rows = {
        {quz::tr("Волновод", "Waveguide"), quz::tr("%1, a = %2 мм", "%1, a = %2 mm").arg(guideName(g), num(g.std.a, 5))},
        {quz::tr("Плазма", "Plasma"), quz::tr("N = %1 м⁻³, B = %2 Тл, слой %3", "N = %1 m^-3, B = %2 T, layer %3")
                                          .arg(num(n, 4), num(bField, 4), mm(d))},
        {QStringLiteral("fp / fce"), quz::tr("%1 / %2 ГГц", "%1 / %2 GHz").arg(num(fpBack, 4), num(fceBack, 4))},
        {quz::tr("Отсечки X-моды fL / fR", "X-mode cutoffs fL / fR"),
         quz::tr("%1 / %2 ГГц", "%1 / %2 GHz").arg(num(fL, 4), num(fR, 4))},
        {quz::tr("Верхний гибридный fUH", "Upper hybrid fUH"), ghz(fUH)},
        {quz::tr("Непрозрачно для X-моды", "Opaque for the X-mode"),
         quz::tr("f < %1 ГГц и %2 < f < %3 ГГц", "f < %1 GHz and %2 < f < %3 GHz").arg(num(fL, 4), num(fUH, 4), num(fR, 4))},
    };
    QStringList notes = {quz::tr("Замагниченность действует только там, где есть плотность: поэтому N и B заданы одной "
                                 "фигуре.",
                                 "Magnetization acts only where there is density: therefore N and B are assigned to one "
                                 "shape.")};
    // The extra note appears only when bExact was set, and it quotes f1.
    if (exact)
        notes << quz::tr("Блок B здесь лежит точно на плазме, а не шире: краевой слой N/2 с полным B резонировал бы на "
                         "%1 ГГц, внутри полосы.",
                         "The B block here matches the plasma exactly rather than being wider: an edge layer N/2 with "
                         "full B would resonate at %1 GHz, inside the band.")
                     .arg(num(f1, 4));
    return b.done(rows, notes);
}

Build buildColumn(const Values& v)
{
    const double fp = val(v, "fp");
    Builder b(QStringLiteral("plcol"));
    // An object length of 0 gives the two-cell minimum span. The column is centred on that span
    // and on the guide axis.
    const PlasmaGuide g = plasmaGuide(b, int(val(v, "std")), 0);
    const double a = g.std.a;
    // The radius is a fraction of a, never below two cells.
    const double r = std::max(val(v, "r") * a, 2 * g.delta);
    const QPointF c((g.objectStart + g.objectEnd) / 2, (g.bottom + g.top) / 2);
    b.project.description = quz::tr("Плазменный столб с параболическим профилем в волноводе %1: fp в центре %2 ГГц.",
                                    "Plasma column with a parabolic profile in waveguide %1: fp at the center %2 GHz.")
                                .arg(guideName(g), num(fp, 4));
    quz::Shape& col = b.circle(quz::tr("плазменный столб", "plasma column"), quz::Dielectric, c, r);
    const double n0 = density(fp);
    col.plasma.nOn = true;
    col.plasma.n = n0;
    // The parabola reaches zero at 1.1 r rather than r: at the column edge N = N0·(1 − 1/1.21) ≈
    // 0.17 N0. plasma.n keeps the peak N0 beside the formula.
    col.nText = QStringLiteral("%1*(1-(r/%2)*(r/%2))").arg(quz::formatNumber(n0), quz::formatNumber(1.1 * r));
    plasmaFrame(b, g, 5);

    const QList<Row> rows = {
        {quz::tr("Столб", "Column"), quz::tr("радиус %1 (%2 a)", "radius %1 (%2 a)").arg(mm(r), num(r / a, 3))},
        {quz::tr("Профиль", "Profile"),
         quz::tr("N = N0 (1 - (r/1,1R)²), N0 = %1 м⁻³; на краю N = 0,17 N0: нулевую плотность ядро не принимает",
                 "N = N0 (1 - (r/1.1R)^2), N0 = %1 m^-3; at the edge N = 0.17 N0: the kernel does not accept zero "
                 "density")
             .arg(num(n0, 4))},
        {quz::tr("fp в центре", "fp at the center"), ghz(fp)},
        {quz::tr("Ожидаемо", "Expected"),
         quz::tr("столб сильнее отражает на частотах ниже fp: там его середина непрозрачна",
                 "the column reflects more strongly at frequencies below fp: there its middle is opaque")},
    };
    return b.done(rows, {quz::tr("Плотность задана формулой от координат: ядро вычисляет её в каждом узле. Так же заданы "
                                 "профили плотности в авторских задачах по токамаку.",
                                 "The density is given by a formula of the coordinates: the kernel computes it at each "
                                 "node. Density profiles in the author's tokamak tasks are given the same way.")});
}

// ---- scattering ----

QString level(double sigma)
{
    // Converts echo width σ in mm to dB relative to one metre: σ = 100 mm gives 10·log10(0.1) =
    // −10. Values below 1e-9 show as −120 instead of taking the log of zero or a negative.
    return num(sigma >= 1e-9 ? 10 * std::log10(sigma / 1000) : -120.0, 3);
}

QPointF centre(double side, double d)
{
    // The middle of a square box of that side, snapped to the grid and used for both coordinates.
    return {snap(side / 2, d), snap(side / 2, d)};
}

Build buildCylinder(const Values& v)
{
    const double r = val(v, "r"), flo = val(v, "flo"), fhi = val(v, "fhi");
    Builder b(QStringLiteral("cyl"));
    // With "from" not below "to" the band is the single frequency flo: the grid serves it.
    const double d = kit::chooseDelta(lambda(std::max(flo, fhi)), r, 20, 8);
    b.project.delta = d;
    // The square side is the diameter plus three wavelengths at the lowest frequency: 1.5 λ of
    // clearance on each side at flo, and more in wavelengths at higher frequencies.
    const double side = snap(2 * r + 3 * lambda(flo), d);
    b.project.description = quz::tr("Рассеяние плоской волны на металлическом цилиндре радиусом %1 мм.",
                                    "Scattering of a plane wave by a metal cylinder of radius %1 mm.")
                                .arg(num(r, 4));
    scatterScene(b, side, side);
    const int body = b.circle(quz::tr("цилиндр", "cylinder"), quz::Metal, centre(side, d), r).id;
    // The reference variant leaves the cylinder out; its S11 is the reference in the estimate row.
    b.project.variants = {{quz::tr("без объекта", "no object"), QStringLiteral("ref"), {body}},
                          {quz::tr("цилиндр", "cylinder"), QStringLiteral("body"), {}}};
    b.freqs(flo, fhi, 13);
    b.outputs(true, false);
    b.time(kit::settleTime(2 * side, flo, 0, 0));

    // Size parameter ka = 2π r/λ: r = 20 mm at 2 GHz (λ ≈ 150 mm) gives about 0.84.
    const auto ka = [r](double f) { return 2 * kPi / lambda(f) * r; };
    QList<Row> rows = {{quz::tr("Цилиндр", "Cylinder"), quz::tr("радиус %1, ka = %2 ... %3", "radius %1, ka = %2 ... %3")
                                                            .arg(mm(r), num(ka(flo), 3), num(ka(fhi), 3))}};
    for (double f : {flo, (flo + fhi) / 2, fhi}) {
        // The true flag is the case the rows label as E along the axis.
        const double sigma = rf::cylinderEchoWidth(r, f, true);
        rows << Row{quz::tr("Ряд Ми (E вдоль оси), %1 ГГц", "Mie series (E along the axis), %1 GHz").arg(num(f, 4)),
                    quz::tr("σ = %1 мм (%2 дБ·м)", "sigma = %1 mm (%2 dB*m)").arg(num(sigma, 4), level(sigma))};
    }
    rows << Row{quz::tr("Оценка по S11", "Estimate from S11"),
                quz::tr("σ ≈ 2π W² |S11 - S11 опоры|² / λ, W — раскрыв входа",
                        "sigma approx. 2 pi W^2 |S11 - S11 ref|^2 / lambda, W = port aperture")};
    return b.done(rows, {quz::tr("Эхо-ширина на единицу длины: рассеяние бесконечно длинным цилиндром (задача двумерная). "
                                 "Оценка по S11 даёт порядок величины, а не калибровку: область конечна, поглотитель "
                                 "отражает около -30 дБ.",
                                 "Echo width per unit length: scattering by an infinitely long cylinder (the problem is "
                                 "two-dimensional). The estimate from S11 gives the order of magnitude, not a "
                                 "calibration: the domain is finite, and the absorber reflects at about -30 dB.")});
}

Build buildCoated(const Values& v)
{
    const double r = val(v, "r"), t = val(v, "t"), fp = val(v, "fp"), flo = val(v, "flo"), fhi = val(v, "fhi");
    Builder b(QStringLiteral("coated"));
    // Plasma needs the X kernel; the sample's record also names quz::X.
    b.project.kernel = quz::X;
    // The grid comes from the shortest wavelength and the sheath thickness, with the counts 20 and
    // 4.
    const double d = kit::chooseDelta(lambda(std::max(flo, fhi)), t, 20, 4);
    b.project.delta = d;
    const double side = snap(3 * lambda(flo) + 2 * (r + t), d);
    b.project.description = quz::tr("Металлический цилиндр в плазменной оболочке: радиус %1 мм, оболочка %2 мм, fp = %3 "
                                    "ГГц (X-мода).",
                                    "Metal cylinder in a plasma sheath: radius %1 mm, sheath %2 mm, fp = %3 GHz (X-mode).")
                                .arg(num(r, 4), num(t, 4), num(fp, 4));
    scatterScene(b, side, side);
    const QPointF c = centre(side, d);
    const int metal = b.circle(quz::tr("цилиндр", "cylinder"), quz::Metal, c, r).id;
    quz::Shape& sheath = b.circle(quz::tr("плазменная оболочка", "plasma sheath"), quz::Dielectric, c, r + t);
    // The sheath circle of radius r + t gets r1 equal to the metal radius; its id is kept as ring.
    sheath.r1 = r;
    sheath.plasma.nOn = true;
    sheath.plasma.n = density(fp);
    const int ring = sheath.id;
    const double n = sheath.plasma.n;
    // The three variants leave out both shapes, then the sheath only, then nothing.
    b.project.variants = {{quz::tr("без объекта", "no object"), QStringLiteral("ref"), {metal, ring}},
                          {quz::tr("металл", "metal"), QStringLiteral("metal"), {ring}},
                          {quz::tr("металл + плазма", "metal + plasma"), QStringLiteral("plasma"), {}}};
    b.freqs(flo, fhi, 9);
    b.outputs(true, false);
    b.time(kit::settleTime(2 * side, flo, 0, 0));

    QList<Row> rows = {
        {quz::tr("Цилиндр / оболочка", "Cylinder / sheath"),
         quz::tr("радиус %1, оболочка %2", "radius %1, sheath %2").arg(mm(r), mm(t))},
        {quz::tr("Плазма", "Plasma"), quz::tr("fp = %1 ГГц, N = %2 м⁻³", "fp = %1 GHz, N = %2 m^-3").arg(num(fp, 4), num(n, 4))},
    };
    // The kernels' shunt nodes hold the field along the axis, as for the bare cylinder sample.
    for (double f : {flo, fhi}) {
        // Only the band edges are listed for the bare cylinder.
        const double sigma = rf::cylinderEchoWidth(r, f, true);
        rows << Row{quz::tr("Голый цилиндр, ряд Ми (E вдоль оси), %1 ГГц",
                            "Bare cylinder, Mie series (E along the axis), %1 GHz")
                        .arg(num(f, 4)),
                    quz::tr("σ = %1 мм", "sigma = %1 mm").arg(num(sigma, 4))};
    }
    rows << Row{quz::tr("Ожидаемо", "Expected"),
                quz::tr("разница вариантов «металл» и «металл + плазма» — вклад оболочки. Для тонкой оболочки он мал: "
                        "расчёт ядром при параметрах по умолчанию даёт разницу меньше 1 дБ; сделайте оболочку толще или "
                        "поднимите fp",
                        "the difference between the \"metal\" and \"metal + plasma\" variants is the contribution of the "
                        "sheath. For a thin sheath it is small: a kernel run at the defaults gives a difference below 1 "
                        "dB; make the sheath thicker or raise fp")};
    return b.done(rows, {quz::tr("Три варианта в одном задании: без объекта (опора), голый металл и металл в плазме; так "
                                 "видно, что меняет оболочка. Узлы ядра держат поле E вдоль оси цилиндра, поэтому голый "
                                 "металл сравнивается с рядом Ми для E вдоль оси; металл в вакууме ядра H и X считают "
                                 "одинаково, различаются они там, где действует плазма. При параметрах по умолчанию "
                                 "оценка по S11, σ ≈ 2π W² |S11 - S11 опоры|² / λ, для голого металла отходит от ряда "
                                 "на -4.8...+3.3 дБ по полосе: это верхний и нижний поглотители (если отодвинуть их на "
                                 "150 мм, остаётся -1.0...+2.2 дБ).",
                                 "Three variants in one task: no object (reference), bare metal and metal in plasma; this "
                                 "shows what the sheath changes. The kernel's nodes hold the E field along the cylinder's "
                                 "axis, so the bare metal is compared with the Mie series for E along the axis; the H and X "
                                 "kernels compute metal in vacuum alike and differ where the plasma acts. At the defaults "
                                 "the estimate from S11, sigma approx. 2 pi W^2 |S11 - S11 ref|^2 / lambda, for the bare "
                                 "metal departs from the series by -4.8...+3.3 dB over the band: that is the top and "
                                 "bottom absorbers (moved 150 mm out, -1.0...+2.2 dB remain).")});
}

// Centred box, rotation sweep, frequency, outputs and run time shared by the two swept bodies.
struct SweptScene {
    double delta = 0;
    double side = 0;
    QPointF centre;
};

// The grid comes from the wavelength and the body's smallest feature with 30 as the first count,
// matching the λ/30 that the airfoil note states. The square side adds four wavelengths to the
// body length. The step is set before scatterScene reads it, and the body must be added afterwards
// so it can use the centre.
SweptScene sweptScene(Builder& b, double l, double feature, double cells, double bodyLength)
{
    SweptScene s;
    s.delta = kit::chooseDelta(l, feature, 30, cells);
    b.project.delta = s.delta;
    s.side = snap(4 * l + bodyLength, s.delta);
    scatterScene(b, s.side, s.side);
    s.centre = centre(s.side, s.delta);
    return s;
}

// Call this after the body exists: it makes the body the single rotated shape about the box
// centre, then sets one frequency, the outputs and a run time of two box sides at f0.
void finishSweep(Builder& b, const SweptScene& s, int body, double f0, double step)
{
    rotateObject(b, {body}, s.centre, step);
    b.freq(f0);
    b.outputs(true, false);
    b.time(kit::settleTime(2 * s.side, f0, 0, 0));
}

// Reads stepCount() of the project, so it belongs after finishSweep has filled the angle list.
Row anglesRow(const Builder& b, double step)
{
    return {quz::tr("Углы", "Angles"), quz::tr("0...180° с шагом %1°, шагов %2", "0...180 deg in steps of %1 deg, %2 steps")
                                           .arg(num(step, 3), QString::number(b.project.stepCount()))};
}

// What the writer makes of a rotation sweep: one S-matrix file per angle and one for the reference.
QString sweepFilesText(const quz::Project& p)
{
    // Tags of the first two angles for the example file names. With a single angle the second
    // falls back to the tag of 0, and an empty list also gives the tag of 0 for the first.
    const QString second = p.sweepAngles.size() > 1 ? quz::sweepFileTag(p.sweepAngles[1]) : quz::sweepFileTag(0);
    return quz::tr("Каждый угол пишет свой файл S-матрицы (%1_%2.s, %1_%3.s, ...), шаг без объекта — %1_ref.s.",
                   "Each angle writes its own S-matrix file (%1_%2.s, %1_%3.s, ...), the step without the object "
                   "%1_ref.s.")
        .arg(p.sFile, quz::sweepFileTag(p.sweepAngles.value(0)), second);
}

Build buildStrip(const Values& v)
{
    const double f0 = val(v, "f0"), step = val(v, "step");
    const double l = lambda(f0);
    // The width parameter is in wavelengths and is turned into millimetres. It also serves as both
    // the feature size and the body length for the grid.
    const double w = val(v, "w") * l;
    Builder b(QStringLiteral("strip"));
    const SweptScene s = sweptScene(b, l, w, 8, w);
    b.project.description = quz::tr("ЭПР металлической полосы шириной %1 мм на %2 ГГц: поворот по шагам.",
                                    "RCS of a metal strip of width %1 mm at %2 GHz: rotation by steps.")
                                .arg(num(w, 4), num(f0, 4));
    const QPointF c = s.centre;
    // A vertical segment through the centre: at rotation 0 it lies across the wave arriving from
    // the left.
    const int body = b.polyline(quz::tr("полоса", "strip"), quz::Metal, {{c.x(), c.y() - w / 2}, {c.x(), c.y() + w / 2}}).id;
    finishSweep(b, s, body, f0, step);

    QList<Row> rows = {{quz::tr("Полоса", "Strip"), quz::tr("ширина %1 (%2 λ)", "width %1 (%2 lambda)").arg(mm(w), num(w / l, 3))},
                       anglesRow(b, step)};
    for (double psi : {0.0, 10.0, 30.0, 60.0}) {
        // Rotation psi is passed as 90 − psi, so 0° rotation becomes 90° for rf::stripEchoWidth.
        const double sigma = rf::stripEchoWidth(w, f0, 90 - psi);
        rows << Row{quz::tr("Физ. оптика, поворот %1°", "Phys. optics, rotation %1 deg").arg(num(psi, 3)),
                    quz::tr("σ = %1 мм (%2 дБ·м)", "sigma = %1 mm (%2 dB*m)").arg(num(sigma, 4), level(sigma))};
    }
    return b.done(rows, {quz::tr("При повороте 0° полоса стоит поперёк волны: зеркальное отражение, максимум ЭПР k w². ",
                                 "At 0 deg rotation the strip stands across the wave: specular reflection, maximum RCS "
                                 "k w^2. ") +
                             sweepFilesText(b.project)});
}

Build buildAirfoil(const Values& v)
{
    const double f0 = val(v, "f0"), step = val(v, "step");
    const double l = lambda(f0);
    const double chord = val(v, "c") * l;
    // The thickness is a percentage of the chord, turned into a fraction: 12 gives 0.12.
    const double tau = val(v, "t") / 100;
    Builder b(QStringLiteral("airfoil"));
    // The grid feature is the maximum thickness tau·chord, with 6 cells.
    const SweptScene s = sweptScene(b, l, tau * chord, 6, chord);
    // The two-digit thickness for the NACA name, zero-padded: 0.12 gives "12" and 0.06 gives "06".
    const QString naca = QStringLiteral("%1").arg(int(std::round(100 * tau)), 2, 10, QLatin1Char('0'));
    b.project.description = quz::tr("ЭПР профиля NACA 00%1 с хордой %2 мм на %3 ГГц: поворот по шагам.",
                                    "RCS of airfoil NACA 00%1 with chord %2 mm at %3 GHz: rotation by steps.")
                                .arg(naca, num(chord, 4), num(f0, 4));
    const QPointF c = s.centre;
    QList<QPointF> upper, lower;
    for (int i = 0; i <= 24; ++i) {
        // Cosine spacing of the 25 stations crowds them near the nose and the trailing edge: i = 1
        // sits at x ≈ 0.0043 and i = 12 at 0.5.
        const double x = (1 - std::cos(kPi * i / 24)) / 2;
        // The symmetric 4-digit half-thickness. At x = 1 the coefficients sum to 0.2969 − 0.126 −
        // 0.3516 + 0.2843 − 0.1036 = 0, so the trailing edge closes, as the nose does at x = 0.
        const double yt = 5 * tau * chord *
                          (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x - 0.1036 * x * x * x * x);
        const double px = c.x() - chord / 2 + x * chord;
        upper << QPointF(px, c.y() + yt);
        lower << QPointF(px, c.y() - yt);
    }
    // The upper surface runs from nose to tail, then the lower surface runs back from station 23
    // to 1. Stations 0 and 24 are shared by both sides and are not repeated, leaving 48 vertices.
    QList<QPointF> outline = upper;
    for (int i = 23; i >= 1; --i)
        outline << lower[i];
    const int body = b.polygon(quz::tr("профиль", "airfoil"), quz::Metal, outline).id;
    finishSweep(b, s, body, f0, step);

    const QList<Row> rows = {
        {quz::tr("Профиль", "Airfoil"), quz::tr("NACA 00%1, хорда %2 (%3 λ)", "NACA 00%1, chord %2 (%3 lambda)")
                                            .arg(naca, mm(chord), num(chord / l, 3))},
        anglesRow(b, step),
        {quz::tr("Ожидаемо", "Expected"),
         quz::tr("максимум ЭПР при 90° (волна на плоскую сторону), минимум — с носка и с задней кромки",
                 "maximum RCS at 90 deg (wave onto the flat side), minimum from the nose and from the trailing edge")},
    };
    return b.done(rows, {quz::tr("Точной формулы для профиля нет — результат даёт ядро. На сетке повёрнутый профиль — "
                                 "«лесенка», поэтому шаг сетки λ/30. ",
                                 "There is no exact formula for an airfoil; the kernel gives the result. On the grid a "
                                 "rotated airfoil is a \"staircase\", so the grid step is lambda/30. ") +
                             sweepFilesText(b.project)});
}

// Each media sample gets section "media". The id is read as Latin-1, the three text pairs go
// through quz::tr, and the description arrives already translated.
Sample record(const char* id, int kernel, const char* titleRu, const char* titleEn, const char* summaryRu,
              const char* summaryEn, const char* sourceRu, const char* sourceEn, const QString& description,
              const QList<Param>& params, Build (*build)(const Values&))
{
    Sample s;
    s.id = QString::fromLatin1(id);
    s.section = QStringLiteral("media");
    s.title = quz::tr(titleRu, titleEn);
    s.summary = quz::tr(summaryRu, summaryEn);
    s.source = quz::tr(sourceRu, sourceEn);
    s.description = description;
    s.kernel = kernel;
    s.params = params;
    s.build = build;
    return s;
}

// The translated description followed by the scene paragraph that tail() makes for kind.
QString text(const char* ru, const char* en, Tail kind)
{
    return quz::tr(ru, en) + tail(kind);
}

}  // namespace

// Appends the eleven samples of this family, each with its parameter list and builder.
void addMedia(QList<Sample>* list)
{
    // Factories for parameters repeated across samples. The ranges of freqFrom (0.3–50) and freqTo
    // (0.5–100) overlap, so fhi may be set below flo.
    const auto freqFrom = [](double def) {
        return number("flo", "Частота от", "Frequency from", kGhzRu, "GHz", def, 0.3, 50, 0.5, 2);
    };
    const auto freqTo = [](double def) {
        return number("fhi", "Частота до", "Frequency to", kGhzRu, "GHz", def, 0.5, 100, 0.5, 2);
    };
    const auto freq = [](const char* labelRu, const char* labelEn, double def, double minimum) {
        return number("f0", labelRu, labelEn, kGhzRu, "GHz", def, minimum, 50, 0.5, 2);
    };
    const auto angleStep = [] { return number("step", "Шаг по углу", "Angle step", "град.", "deg.", 5, 2, 45, 1, 0); };
    const auto fpParam = [](const char* ru, const char* en, double def) {
        return number("fp", ru, en, kGhzRu, "GHz", def, 0.1, 100, 0.1, 2);
    };
    const auto layer = [] { return number("t", "Толщина слоя", "Layer thickness", kMmRu, "mm", 20, 1, 500, 1, 1); };
    // Built once and shared by the three plasma samples. Its default is the first standard whose
    // name starts with WR-284.
    const Param wr284 = stdParam(stdIndex("WR-284"));

    // The defaults eps 4 and 10 mm put the first transparency frequency, 299.79 / 40 ≈ 7.49 GHz,
    // inside the default 2–12 GHz band.
    list->append(record(
        "med_slab", quz::H, "Плоская волна на диэлектрическом слое", "Plane wave on a dielectric layer",
        "Нормальное падение: точная формула Френеля для проверки", "Normal incidence: the exact Fresnel formula for checking",
        "формулы Френеля, слой в однородной среде", "Fresnel formulas, layer in a homogeneous medium",
        text("Плоская волна падает по нормали на диэлектрический слой. Отражения от двух граней интерферируют: на "
             "частотах, где толщина кратна половине длины волны в слое, слой становится прозрачным. Формула точная; в "
             "паспорте — |S11| и |S21| на трёх частотах.",
             "A plane wave is normally incident on a dielectric layer. Reflections from the two faces interfere: at "
             "frequencies where the thickness is a multiple of half the wavelength in the layer, the layer becomes "
             "transparent. The formula is exact; the datasheet gives |S11| and |S21| at three frequencies.",
             Tail::Channel),
        {number("eps", "Проницаемость eps", "Permittivity eps", "", "", 4, 1.1, 30, 0.1, 2),
         number("t", "Толщина", "Thickness", kMmRu, "mm", 10, 0.5, 200, 0.5, 2), freqFrom(2), freqTo(12)},
        &buildSlab));
    // The transition length is given in wavelengths at f0: the default of 1 λ at 5 GHz is about 60
    // mm.
    list->append(record(
        "med_grad", quz::H, "Плавный переход: eps формулой", "Smooth transition: eps by formula",
        "Профиль eps от координат против резкой границы", "An eps profile of the coordinates versus a sharp boundary",
        "неоднородная среда, профиль формулой", "inhomogeneous medium, profile by formula",
        text("Переход из вакуума в плотный диэлектрик. Резкая граница отражает одинаково на всех частотах, а плавный, "
             "линейный по длине профиль тем лучше, чем длиннее переход по сравнению с длиной волны. Профиль задан "
             "формулой от x: так в ядро передаётся любая неоднородная eps, а на холсте она показана градиентом.\n\n"
             "На первом шаге варианта «плавный профиль» ядро сохраняет вычисленный профиль в файл grad.eps; тот же файл "
             "потом можно подключить блоком FILE.",
             "A transition from vacuum to a dense dielectric. A sharp boundary reflects equally at all frequencies, while "
             "a smooth profile, linear along the length, is the better the longer the transition is compared with the "
             "wavelength. The profile is given by a formula of x: this is how any inhomogeneous eps is passed to the "
             "kernel, and on the canvas it is shown as a gradient.\n\n"
             "At the first step of the \"smooth profile\" variant the kernel saves the computed profile to the file "
             "grad.eps; the same file can later be connected by a FILE block.",
             Tail::Channel),
        {number("eps", "eps за переходом", "eps beyond the transition", "", "", 6, 1.5, 20, 0.5, 1),
         number("len", "Длина перехода", "Transition length", kLambdaRu, "lambda", 1, 0.2, 5, 0.1, 1),
         freq("Частота f0", "Frequency f0", 5, 0.5)},
        &buildGrad));
    list->append(record(
        "med_eps_file", quz::H, "Среда из готового файла .eps", "Medium from an .eps file",
        "Заранее посчитанное распределение eps подключается блоком FILE",
        "A precomputed eps distribution is connected by a FILE block", "формат распределения eps ядра QOR (V2.00)",
        "eps distribution format of the QOR kernel (V2.00)",
        text("Распределение eps не обязательно задавать формулой: его можно посчитать заранее — своей программой или "
             "самим ядром — и подключить готовым файлом. Здесь программа сама пишет рядом с заданием файл lens.eps "
             "(гауссов бугор проницаемости), а задание читает его блоком FILE.\n\n"
             "Координаты блока ядро не читает: сетка хранится в самом файле, а на место распределение ставит анкер. Шаг "
             "сетки в файле должен совпадать с DELTA задания.\n\n"
             "Внимание: блок FILE читает только ядро, собранное после 6 сентября 2026 (исправление бага #19).",
             "An eps distribution does not have to be given by a formula: it can be computed in advance, by your own "
             "program or by the kernel itself, and connected as a ready file. Here the program itself writes the file "
             "lens.eps (a Gaussian bump of permittivity) next to the task, and the task reads it with a FILE block.\n\n"
             "The kernel does not read the block coordinates: the grid is stored in the file itself, and the anchor puts "
             "the distribution in place. The grid step in the file must match the DELTA of the task.\n\n"
             "Note: the FILE block is read only by a kernel built after 6 September 2026 (fix of bug #19).",
             Tail::OpenPlain),
        {number("eps", "eps в центре", "eps at the center", "", "", 3, 1.2, 10, 0.1, 2), freq("Частота", "Frequency", 10, 1)},
        &buildEpsFile));
    list->append(record(
        "med_luneburg", quz::H, "Линза Люнеберга", "Luneburg lens",
        "Градиентная линза: eps = 2 - (r/R)^2 фокусирует плоскую волну",
        "Gradient lens: eps = 2 - (r/R)^2 focuses a plane wave", "линза Люнеберга", "Luneburg lens",
        text("Круглая линза с проницаемостью, плавно спадающей от 2 в центре до 1 на краю. Плоская волна с любого "
             "направления сходится в точку на противоположном краю линзы. Профиль задан формулой от расстояния r до "
             "центра: на холсте он показан градиентом, а поле первого шага в Halvix (включите выгрузку поля на странице "
             "«Вывод данных») показывает фокусировку.",
             "A round lens with permittivity smoothly falling from 2 at the center to 1 at the edge. A plane wave from "
             "any direction converges to a point on the opposite edge of the lens. The profile is given by a formula of "
             "the distance r to the center: on the canvas it is shown as a gradient, and the first-step field in Halvix "
             "(enable the field export on the \"Output\" page) shows the focusing.",
             Tail::OpenPlain),
        {number("r", "Радиус", "Radius", kLambdaRu, "lambda", 2.5, 1, 6, 0.5, 1), freq("Частота", "Frequency", 10, 1)},
        &buildLuneburg));
    // The plasma samples name quz::X here, matching the kernel that plasmaGuide sets on the
    // project.
    list->append(record(
        "pl_slab", quz::X, "Плазменный слой в волноводе", "Plasma layer in a waveguide",
        "Изотропная плазма: отсечка √(fp² + fc²), точная теория", "Isotropic plasma: cutoff sqrt(fp^2 + fc^2), exact theory",
        "холодная бесстолкновительная плазма", "cold collisionless plasma",
        text("Плазменный слой поперёк волновода (ядро lamvex_x, X-мода). Проницаемость плазмы eps = 1 - fp²/f² "
             "отрицательна ниже плазменной частоты, там слой отражает. Волновод с плазмой пропускает волну выше "
             "√(fp² + fc²). Плотность N вычислена из fp и записана в СИ; ядро само пересчитывает её на каждой частоте.",
             "A plasma layer across the waveguide (lamvex_x kernel, X-mode). The plasma permittivity eps = 1 - fp^2/f^2 "
             "is negative below the plasma frequency, where the layer reflects. A waveguide with plasma passes the wave "
             "above sqrt(fp^2 + fc^2). The density N is computed from fp and written in SI; the kernel itself converts "
             "it for each frequency.",
             Tail::None),
        {wr284, fpParam("Плазменная частота fp", "Plasma frequency fp", 3), layer()}, &buildPlasmaSlab));
    // The defaults fp = 3 and fce = 1.5 are the case worked through in buildMagnetized's comments.
    list->append(record(
        "pl_magnetized", quz::X, "Замагниченная плазма", "Magnetized plasma", "Слой с N и B: полосы непрозрачности X-моды",
        "Layer with N and B: X-mode opacity bands", "холодная замагниченная плазма, X-мода",
        "cold magnetized plasma, X-mode",
        text("Та же постановка, что в лабораторной работе ЛР2: плазменный слой в волноводе, замагниченный полем B, "
             "перпендикулярным плоскости. У X-моды две полосы непрозрачности: ниже fL и между fUH и fR. Все "
             "характерные частоты — в паспорте.\n\n"
             "Замагниченность действует только в области с плотностью, поэтому N и B заданы одной фигуре.",
             "The same setup as in laboratory work Lab 2: a plasma layer in a waveguide, magnetized by a field B "
             "perpendicular to the plane. The X-mode has two opacity bands: below fL and between fUH and fR. All "
             "characteristic frequencies are in the datasheet.\n\n"
             "Magnetization acts only in the region with density, so N and B are assigned to the same shape.",
             Tail::None),
        {wr284, fpParam("Плазменная частота fp", "Plasma frequency fp", 3),
         number("fce", "Циклотронная частота fce", "Cyclotron frequency fce", kGhzRu, "GHz", 1.5, 0.1, 100, 0.1, 2),
         layer()},
        &buildMagnetized));
    // The radius runs from 0.05 to 0.45 of a, so even the largest column, 0.9 a across, fits
    // inside the guide.
    list->append(record(
        "pl_column", quz::X, "Плазменный столб с профилем", "Plasma column with a profile",
        "Плотность задана формулой от координат", "Density given by a formula of the coordinates",
        "параболический профиль плотности", "parabolic density profile",
        text("Плазменный столб в волноводе с плотностью, параболически спадающей к краю. Плотность задана не числом, а "
             "формулой от расстояния до центра: ядро вычисляет её в каждом узле. Так задаются профили плотности в "
             "авторских задачах по токамаку.",
             "A plasma column in a waveguide with density falling parabolically towards the edge. The density is given "
             "not by a number but by a formula of the distance to the center: the kernel computes it at each node. "
             "Density profiles in the author's tokamak tasks are given this way.",
             Tail::None),
        {wr284, fpParam("fp в центре", "fp at the center", 4),
         number("r", "Радиус, доля a", "Radius, fraction of a", "", "", 0.2, 0.05, 0.45, 0.05, 2)},
        &buildColumn));
    // The cylinder radius is in millimetres, unlike the strip and airfoil sizes, which are in
    // wavelengths.
    list->append(record(
        "rcs_cylinder", quz::H, "ЭПР металлического цилиндра", "RCS of a metal cylinder",
        "Эталон: точное решение рядом Ми", "Reference: exact Mie series solution",
        "ряд Ми для идеально проводящего цилиндра", "Mie series for a perfectly conducting cylinder",
        text("Плоская волна рассеивается на металлическом цилиндре. У цилиндра есть точное решение — ряд Ми, поэтому это "
             "эталон для проверки самой постановки ЭПР. Вращать круглое тело бессмысленно, поэтому здесь развёртка по "
             "частоте: вариант без объекта (опора) и с цилиндром.\n\n"
             "ЭПР двумерная: на единицу длины, в дБ относительно одного метра.",
             "A plane wave is scattered by a metal cylinder. The cylinder has an exact solution, the Mie series, so this "
             "is the reference used to check the RCS setup itself. Rotating a round body makes no sense, so here a "
             "frequency sweep is used: a variant without the object (reference) and with the cylinder.\n\n"
             "The RCS is two-dimensional: per unit length, in dB relative to one metre.",
             Tail::OpenVariants),
        {number("r", "Радиус", "Radius", kMmRu, "mm", 20, 2, 500, 1, 1), freqFrom(2), freqTo(8)}, &buildCylinder));
    // The default step of 5° gives 37 angles from 0 to 180.
    list->append(record(
        "rcs_strip", quz::H, "ЭПР полосы: поворот по шагам", "RCS of a strip: rotation by steps",
        "Развёртка по углу: поворачивается объект, источник стоит", "Angle sweep: the object rotates, the source stays",
        "физическая оптика", "physical optics",
        text("Моностатическая ЭПР металлической полосы в зависимости от угла. Плоская волна всегда приходит слева, а на "
             "каждом шаге полоса повёрнута на следующий угол: язык не позволяет поворачивать сам источник, а для "
             "рассеяния важен только угол между волной и телом.\n\n"
             "Шаг описан ОДИН раз макросом с углом в параметре; первый шаг — без объекта (опора). Каждый угол пишет "
             "свой файл S-матрицы с углом в имени (strip_a0.s, strip_a5.s, ... при шаге 5°), опора — strip_ref.s.",
             "Monostatic RCS of a metal strip versus angle. The plane wave always comes from the left, and at each step "
             "the strip is rotated to the next angle: the language does not allow rotating the source itself, and for "
             "scattering only the angle between the wave and the body matters.\n\n"
             "The step is described ONCE by a macro with the angle as a parameter; the first step is without the object "
             "(reference). Each angle writes its own S-matrix file named by the angle (strip_a0.s, strip_a5.s, ... for "
             "a step of 5 deg), the reference strip_ref.s.",
             Tail::OpenSweep),
        {number("w", "Ширина полосы", "Strip width", kLambdaRu, "lambda", 2, 0.5, 10, 0.5, 1),
         freq("Частота", "Frequency", 5, 0.5), angleStep()},
        &buildStrip));
    // The default thickness of 12 % gives NACA 0012; the range 6–24 keeps the name at two digits.
    list->append(record(
        "rcs_airfoil", quz::H, "ЭПР профиля крыла", "RCS of a wing airfoil", "Профиль NACA, развёртка по углу 0...180°",
        "NACA airfoil, angle sweep 0...180 deg", "NACA 4-digit (симметричный профиль)", "NACA 4-digit (symmetric airfoil)",
        text("Металлическое сечение крыла (профиль NACA 00xx), повёрнутое по шагам относительно падающей волны. Точной "
             "формулы нет: именно для таких задач ЭПР и считают численно. Профиль задан многоугольником вершин и "
             "поворачивается целиком.",
             "A metal wing section (NACA 00xx airfoil) rotated by steps relative to the incident wave. There is no exact "
             "formula: this is exactly the kind of problem for which RCS is computed numerically. The airfoil is given "
             "by a polygon of vertices and rotates as a whole.",
             Tail::OpenSweep),
        {number("c", "Хорда", "Chord", kLambdaRu, "lambda", 3, 1, 10, 0.5, 1),
         number("t", "Толщина", "Thickness", "% хорды", "% of chord", 12, 6, 24, 1, 0), freq("Частота", "Frequency", 5, 0.5),
         angleStep()},
        &buildAirfoil));
    // The sheath thickness is also the feature size passed to kit::chooseDelta in buildCoated.
    list->append(record(
        "rcs_coated", quz::X, "Цилиндр в плазменной оболочке", "Cylinder in a plasma sheath",
        "Как плазма меняет рассеяние: три варианта сразу", "How plasma changes scattering: three variants at once",
        "X-мода, холодная плазма", "X-mode, cold plasma",
        text("Металлический цилиндр, окружённый слоем плазмы: упрощённая модель тела в плазменной оболочке (как у "
             "гиперзвукового аппарата). Одно задание считает три варианта: пустую область (опора), голый металл и "
             "металл в плазме.",
             "A metal cylinder surrounded by a plasma layer: a simplified model of a body in a plasma sheath (as for a "
             "hypersonic vehicle). One task computes three variants: an empty domain (reference), bare metal and metal "
             "in plasma.",
             Tail::OpenVariants),
        {number("r", "Радиус цилиндра", "Cylinder radius", kMmRu, "mm", 20, 2, 500, 1, 1),
         number("t", "Толщина оболочки", "Sheath thickness", kMmRu, "mm", 10, 1, 200, 1, 1),
         fpParam("fp оболочки", "Sheath fp", 4), freqFrom(2), freqTo(8)},
        &buildCoated));
}

}  // namespace quz::samples
