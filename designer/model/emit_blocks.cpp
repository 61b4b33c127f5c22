// Block and port lines of one task step.
#include "emit.h"

#include "numberformat.h"
#include "plasma_rect.h"
#include "geometry.h"
#include "sigfile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quz {
namespace writer {
namespace {

// One full turn in radians; sector limits and the whole-turn shifts of sweepTurn and sectorPieces
// are measured against it.
const double kTwoPi = 6.283185307179586;
// Degrees-to-radians factor, kept as text because it is pasted into formulas (cosOf, sinOf,
// rotated sector angles) that the kernels evaluate for each sweep angle.
const char* const kDegree = "0.0174532925199433";

QString num(double v) { return formatNumber(v); }

// An unnamed shape is labelled by its id; a given name goes through oneLine so that a line break
// in it cannot end the comment line.
QString label(const Shape& s)
{
    return s.name.isEmpty() ? tr("фигура %1", "shape %1").arg(s.id) : oneLine(s.name);
}

// "   ! label -- text" with the dash of the interface language.
QString dashComment(const QString& first, const QString& second)
{
    return tr("   ! %1 — %2", "   ! %1 -- %2").arg(first, second);
}

// Either velocity component nonzero, or NaN, makes the shape count as moving.
bool moves(const Shape& s) { return s.vx != 0 || s.vy != 0 || std::isnan(s.vx) || std::isnan(s.vy); }

// Any of the four plasma quantities switched on sends the shape to Builder::plasma in buildBlocks,
// unless it has an eps profile or is rotated in a sweep.
bool anyPlasma(const Shape& s)
{
    return s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn;
}

// Only the three wall materials have keywords; any other material, Dielectric included, gives an
// empty string, so callers use it for wall materials only.
QString materialKeyword(int material)
{
    switch (material) {
    case Metal: return QStringLiteral("METAL");
    case MagneticWall: return QStringLiteral("MAGNETIC");
    case Absorber: return QStringLiteral("ABSORBER");
    default: return QString();
    }
}

// A dielectric is written as eps minus one, e.g. eps 2.5 gives 1.5. Port lines and eps formulas
// keep the same minus-one convention.
QString materialToken(const Shape& s)
{
    return s.material == Dielectric ? num(s.eps - 1) : materialKeyword(s.material);
}

// Polygon, Polyline and any other kind all share the POLYGON word and are written with point
// lines.
QString kindWord(const Shape& s)
{
    switch (s.kind) {
    case Rect: return QStringLiteral("RECT");
    case Circle: return QStringLiteral("CIRCLE");
    default: return QStringLiteral("POLYGON");
    }
}

// The kernels take a moving block only with a permittivity expression: a wall keyword
// under RECT_MOVE is refused, and there are no moving plasma kinds. Such shapes stay fixed.
bool writtenMoving(const Shape& s)
{
    // A moving shape is still written fixed when it carries plasma or is a wall without an eps
    // profile.
    return moves(s) && !anyPlasma(s) && (s.material == Dielectric || s.hasEpsProfile());
}

// E.g. a moving dielectric circle gives "CIRCLE_MOVE", while a moving metal rectangle gives
// "RECT_STAT".
QString shapeKeyword(const Shape& s)
{
    return kindWord(s) + (writtenMoving(s) ? QStringLiteral("_MOVE") : QStringLiteral("_STAT"));
}

// Relative tolerance of 1e-12 of the larger magnitude; when either value is zero an absolute 1e-12
// is used, since a relative bound would then demand exact equality. E.g. 1000 and 1000+1e-10
// differ by 1e-10 <= 1e-9 and count as equal.
bool sameCoord(double a, double b)
{
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Only a two-point list changes: its midpoint goes between the ends, e.g. (0,0),(2,4) becomes
// (0,0),(1,2),(2,4).
void padToThreePoints(QList<QPointF>& pts)
{
    if (pts.size() == 2)
        pts.insert(1, (pts[0] + pts[1]) / 2);
}

}  // namespace

QList<QPointF> polygonPoints(const Shape& s)
{
    // Polylines are only padded, contours are closed and then padded, and filled polygons keep
    // their point order unless signedArea is positive.
    QList<QPointF> pts = s.points;
    if (s.kind == Polyline) {
        padToThreePoints(pts);
    } else if (s.isContour()) {
        // A contour is closed only when it has at least three points and its last point differs
        // from the first beyond sameCoord, e.g. a four-point square becomes five points ending on
        // the first.
        if (pts.size() >= 3
            && !(sameCoord(pts.last().x(), pts.first().x())
                 && sameCoord(pts.last().y(), pts.first().y())))
            pts.append(pts.first());
        // After closing, only a two-point contour still has two points, so padding touches just
        // that case.
        padToThreePoints(pts);
    } else if (signedArea(pts) > 0) {
        std::reverse(pts.begin(), pts.end());  // filled polygons go clockwise
    }
    return pts;
}

// Sector angles brought into the range the kernels take (0 <= start < end <= 2 pi) by whole
// turns; pieces of a sector that crosses the zero direction come back separately.
QList<QPair<double, double>> sectorPieces(double a1, double a2)
{
    // The 1e-12 slack lets an end that rounds to a hair above 2 pi stay one piece.
    const double limit = kTwoPi + 1e-12;
    if (a1 >= 0 && a2 <= limit)
        return {{a1, a2}};
    // A span of a full turn or more (within 1e-9) becomes the whole ring 0..2 pi, e.g. (-1, 5.3)
    // spans 6.3 and is written as (0, 2 pi).
    if (a2 - a1 >= kTwoPi - 1e-9)
        return {{0.0, kTwoPi}};
    // NaN, infinite, empty or reversed sectors come back unchanged as one piece.
    if (!std::isfinite(a1) || !std::isfinite(a2) || a2 <= a1)
        return {{a1, a2}};  // nothing sensible to do; the checks report it
    // Whole turns at or below a1, so the shifted start lies in 0..2 pi. E.g. a1 = -1, a2 = 1:
    // shift = -2 pi, s = 5.283, e = 7.283, which is past the limit and splits into (5.283, 2 pi)
    // and (0, 1).
    const double shift = std::floor(a1 / kTwoPi) * kTwoPi;
    const double s = a1 - shift;
    const double e = a2 - shift;
    // E.g. a1 = 7, a2 = 8: shift is one turn, giving (0.717, 1.717) as one piece.
    if (e <= limit)
        return {{s, e}};
    return {{s, kTwoPi}, {0.0, e - kTwoPi}};
}

namespace {

// Whole turns added to the angles of a rotated sector so that it stays within 0..2 pi, where
// the kernels take it, at every angle of the sweep; none when no such number exists.
double sweepTurn(const Project& p, const Shape& s)
{
    // Shifts are tried in the order 0, +1, -1, +2, -2 turns and must fit at every sweep angle.
    // E.g. a1 = -1, a2 = -0.5 with angles 0 and 20 degrees: k = 0 fails on the negative start, k =
    // 1 gives 5.283..5.783 and 5.632..6.132, both within 0..2 pi, so one turn is returned.
    for (int k : {0, 1, -1, 2, -2}) {
        bool fits = true;
        for (double deg : p.sweepAngles) {
            const double turn = deg * 0.0174532925199433;
            fits = fits && s.a1 + k * kTwoPi + turn >= 0 && s.a2 + k * kTwoPi + turn <= kTwoPi + 1e-12;
        }
        if (fits)
            return k * kTwoPi;
    }
    // With no fitting shift the angles stay as given.
    return 0;
}

// The keyword decides motion: only a "_MOVE" keyword adds velocity, so a FILE or plasma keyword
// never does. The angles are passed in so that Builder::plain can write each sector piece
// separately.
QStringList geometryLines(const Shape& s, const QString& keyword, const QString& material,
                          double a1, double a2)
{
    const bool moving = keyword.endsWith(QLatin1String("_MOVE"));
    const QString head = QStringLiteral("%1 %2;").arg(keyword, material);
    // Moving blocks carry their velocity where the kernels read it: after mu, dz, hx and hy
    // for rectangles and circles, right after the type for polygons (then the angular speed).
    const QString tail = QStringLiteral("   1.0; 0.0; 0.0; 0.0; %1; %2;").arg(num(s.vx), num(s.vy));
    QStringList out;
    switch (s.kind) {
    // Rectangles are written as x1; x2; y1; y2 on the head line, with the velocity line after it
    // when moving.
    case Rect:
        out << QStringLiteral("  %1 %2; %3; %4; %5;").arg(head, num(s.x1), num(s.x2), num(s.y1), num(s.y2));
        if (moving)
            out << tail;
        break;
    case Circle:
        // Circles are written as inner and outer radius, then the given sector angles, not the
        // shape's own.
        out << QStringLiteral("  %1 %2; %3; %4; %5;").arg(head, num(s.r1), num(s.r2), num(a1), num(a2));
        if (moving)
            out << tail;
        break;
    default:
        // For a moving polygon the velocity and a zero angular speed follow the head; one "L x;
        // y;" line per point from polygonPoints comes after it.
        if (moving)
            out << QStringLiteral("  %1 %2; %3; 0.0;").arg(head, num(s.vx), num(s.vy));
        else
            out << QStringLiteral("  %1").arg(head);
        for (const QPointF& pt : polygonPoints(s))
            out << QStringLiteral("   L %1; %2;").arg(num(pt.x()), num(pt.y()));
        break;
    }
    return out;
}

QStringList geometryLines(const Shape& s, const QString& keyword, const QString& material)
{
    // Only the first sector piece is used, so a profile or plasma circle crossing the zero
    // direction keeps just that piece; Builder::plain uses the other overload to write both.
    double a1 = s.a1, a2 = s.a2;
    if (s.kind == Circle) {
        const auto pieces = sectorPieces(s.a1, s.a2);
        a1 = pieces.first().first;
        a2 = pieces.first().second;
    }
    return geometryLines(s, keyword, material, a1, a2);
}

// One-line rectangle block with a value, for plasma quantities read from files and for the B
// block, whose rectangle need not match the shape.
QStringList rectBlockLines(const QString& keyword, const QString& value, double x1, double x2,
                           double y1, double y2)
{
    return {QStringLiteral("  %1 %2; %3; %4; %5; %6;").arg(keyword, value, num(x1), num(x2), num(y1), num(y2))};
}

// The angle text is parenthesised before scaling, so an expression or a negative value like "-30"
// is multiplied as a whole.
QString cosOf(const QString& angle) { return QStringLiteral("cos((%1)*%2)").arg(angle, kDegree); }
QString sinOf(const QString& angle) { return QStringLiteral("sin((%1)*%2)").arg(angle, kDegree); }

// A zero coefficient drops its term, so an offset along one axis gives a shorter formula. The
// parentheses keep a negative coefficient valid, e.g. "+(-2)*sin(...)".
QString term(double f, const QString& fn)
{
    if (f == 0)
        return QString();
    return QStringLiteral("+(%1)*%2").arg(num(f), fn);
}

// Rotation about c: x' = cx + dx*cos - dy*sin. For a point straight above the pivot only the sine
// term remains.
QString rotX(const QPointF& pt, const QPointF& c, const QString& angle)
{
    const double dx = pt.x() - c.x(), dy = pt.y() - c.y();
    return num(c.x()) + term(dx, cosOf(angle)) + term(-dy, sinOf(angle));
}

// Rotation about c: y' = cy + dx*sin + dy*cos, matching rotX.
QString rotY(const QPointF& pt, const QPointF& c, const QString& angle)
{
    const double dx = pt.x() - c.x(), dy = pt.y() - c.y();
    return num(c.y()) + term(dx, sinOf(angle)) + term(dy, cosOf(angle));
}

// Each point becomes a pair of formulas, so the kernel computes the rotated outline for whatever
// angle the step passes in.
QStringList rotatedPolygonLines(const QList<QPointF>& pts, const QString& head, const QPointF& pivot,
                                const QString& angle)
{
    QStringList out{QStringLiteral("  %1").arg(head)};
    for (const QPointF& pt : pts)
        out << QStringLiteral("   L %1; %2;").arg(rotX(pt, pivot, angle), rotY(pt, pivot, angle));
    return out;
}

// Only rectangle corners and outline points are moved by -o; the other fields of the copy stay as
// they were.
Shape shifted(const Shape& s, const QPointF& o)
{
    Shape c = s;
    c.x1 -= o.x();
    c.x2 -= o.x();
    c.y1 -= o.y();
    c.y2 -= o.y();
    for (QPointF& pt : c.points)
        pt -= o;
    return c;
}

// Profile blocks are written relative to epsOrigin, and Builder::eps sets the block link to that
// origin to place them back.
QStringList epsProfileLines(const Shape& s, bool saveFile)
{
    const QPointF o = s.epsOrigin();
    const QString file = epsProfileFile(s);
    // A profile read from a file becomes a FILE rectangle over the shape's bounds. Its velocity is
    // cleared, and the keyword is not "_MOVE" in any case.
    if (s.epsProfile.fromFile) {
        Shape c = s;
        double x0, x1, y0, y1;
        s.bounds(&x0, &x1, &y0, &y1);
        c.kind = Rect;
        c.x1 = x0 - o.x();
        c.x2 = x1 - o.x();
        c.y1 = y0 - o.y();
        c.y2 = y1 - o.y();
        c.vx = c.vy = 0;
        return geometryLines(c, QStringLiteral("FILE"), file);
    }
    // Formula profiles keep the shape's own keyword, so a moving shape stays moving. When the file
    // is to be saved, "[file]" prefixes the value; the value is the formula minus one, as for
    // materialToken.
    const QString formula = plainLiterals(s.epsProfile.formula.trimmed());
    const QString value = saveFile ? QStringLiteral("[%1](%2)-1").arg(file, formula)
                                   : QStringLiteral("(%1)-1").arg(formula);
    return geometryLines(shifted(s, o), shapeKeyword(s), value);
}

// Formula text wins over the number; an empty text writes the number, e.g. "1e18" becomes its
// plain decimal form.
QString quantityValue(const QString& text, double number)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? num(number) : plainLiterals(t);
}

// Amplitude: an inactive port gets 0 and phase 0, signal source 1 names the signal file in
// brackets, and any other source uses ampExpression. Ports on sides along Y get INPUT_X. MAGNETIC
// appears only for PlaneWave, otherwise the slot is empty. eps - 1 is appended only when eps
// differs from 1.
QString portLine(const Project& p, const Port& port, double runTime, double eps)
{
    const auto window = portWindow(port, runTime);
    QString amp;
    if (!port.active)
        amp = QStringLiteral("0");
    else if (port.signal.source == 1)
        amp = QStringLiteral("[%1]").arg(signalFileName(p, port));
    else
        amp = ampExpression(port.signal);
    QString line = QStringLiteral("  %1 %2; %3; %4; %5; %6; %7; %8;")
                       .arg(portAlongY(port.side) ? QStringLiteral("INPUT_X") : QStringLiteral("INPUT_Y"),
                            port.mode == PlaneWave ? QStringLiteral("MAGNETIC") : QString(),
                            num(port.from), num(port.to), formatCompact(window.begin),
                            formatCompact(window.end), amp,
                            port.active ? formatCompact(port.signal.phase) : QStringLiteral("0"));
    if (eps != 1)
        line += QStringLiteral(" %1;").arg(num(eps - 1));
    return line;
}

// Collects the blocks of one step in writing order. The first block of a shape keeps the shape's
// id; extra blocks (sector pieces, plasma quantities, rectangle sides) get numbers from fresh().
class Builder
{
public:
    // Every shape and port id counts as taken, including shapes a variant disables, so fresh
    // numbers never clash with any of them.
    Builder(const Project& p, bool comments, const QSet<int>& newEps)
        : p_(p), comments_(comments), newEps_(newEps)
    {
        for (const Shape& s : p.shapes) {
            largest_ = std::max(largest_, s.id);
            taken_.insert(s.id);
        }
        for (const Port& port : p.ports) {
            largest_ = std::max(largest_, port.id);
            taken_.insert(port.id);
        }
    }

    QList<EmittedBlock> out;

    void eps(const Shape& s)
    {
        EmittedBlock b = block(s.id);
        const QString file = epsProfileFile(s);
        // Only shapes in newEps_ carry the "[file]" prefix; the others only name the file written
        // at an earlier step in their comment.
        const bool save = newEps_.contains(s.id);
        b.lines = epsProfileLines(s, save);
        const QPointF o = s.epsOrigin();
        b.linkX = o.x();
        b.linkY = o.y();
        if (comments_) {
            const QString l = label(s);
            if (s.epsProfile.fromFile)
                b.head = tr("   ! %1 — распределение eps читается из %2.eps",
                            "   ! %1 -- eps distribution is read from %2.eps").arg(l, file);
            else if (save)
                b.head = tr("   ! %1 — профиль eps по формуле; результат сохраняется в %2.eps",
                            "   ! %1 -- eps profile by formula; the result is saved to %2.eps").arg(l, file);
            else if (s.epsProfile.savesFile())
                b.head = tr("   ! %1 — тот же профиль eps; файл уже записан на первом шаге",
                            "   ! %1 -- the same eps profile; the file was already written at the first step").arg(l);
            else
                b.head = tr("   ! %1 — профиль eps по формуле", "   ! %1 -- eps profile by formula").arg(l);
        }
        out << b;
    }

    void plain(const Shape& s)
    {
        // A rectangle with a missing side or a side of its own material is written side by side
        // through sides().
        if (s.kind == Rect && !s.hasUniformEdges()) {
            sides(s);
            return;
        }
        QString head;
        if (comments_) {
            // The note replaces the name comment when a moving shape has to be written fixed.
            if (moves(s) && !writtenMoving(s))
                head = dashComment(label(s), tr("стенку ядра движущимся блоком не принимают, записана неподвижной",
                                               "the kernels take no wall as a moving block, written fixed"));
            else if (!s.name.isEmpty())
                head = QStringLiteral("   ! %1").arg(oneLine(s.name));
        }
        const QString keyword = shapeKeyword(s);
        const QString token = materialToken(s);
        // A circle crossing the zero direction gives two blocks with the same head comment: the
        // first keeps the shape's id, the second gets a fresh number. Both link to the centre.
        if (s.kind == Circle) {
            bool first = true;
            for (const auto& piece : sectorPieces(s.a1, s.a2)) {
                EmittedBlock b = block(first ? s.id : fresh());
                first = false;
                b.head = head;
                b.lines = geometryLines(s, keyword, token, piece.first, piece.second);
                b.linkX = s.center.x();
                b.linkY = s.center.y();
                out << b;
            }
            return;
        }
        EmittedBlock b = block(s.id);
        b.head = head;
        b.lines = geometryLines(s, keyword, token);
        out << b;
    }

    void plasma(const Shape& s)
    {
        // Circles never use the plasma origin. Their value blocks link to the centre with
        // unshifted geometry; other shapes link to the own origin, or to (0, 0) without one.
        const bool own = s.plasmaOwnOrigin && s.kind != Circle;
        const QPointF origin = own ? s.plasmaOrigin : QPointF(0, 0);
        const Shape copy = own ? shifted(s, origin) : s;
        const QPointF valueLink = own ? origin : (s.kind == Circle ? s.center : QPointF(0, 0));
        const QString base = kindWord(s) + QStringLiteral("_STAT");
        const QString l = label(s);
        double bx0, bx1, by0, by1;
        // File blocks cover the shape's bounding rectangle, measured from the origin.
        s.bounds(&bx0, &bx1, &by0, &by1);
        bool first = true;
        // The first of the up to four blocks (N, B, Y, sigma, in that order) takes the shape's id;
        // the rest take fresh numbers.
        auto next = [&]() {
            EmittedBlock b = block(first ? s.id : fresh());
            first = false;
            return b;
        };
        auto fileBlock = [&](const QString& keyword, const QString& file, const QString& what) {
            EmittedBlock b = next();
            b.lines = rectBlockLines(keyword, file, bx0 - origin.x(), bx1 - origin.x(), by0 - origin.y(),
                                     by1 - origin.y());
            b.linkX = origin.x();
            b.linkY = origin.y();
            if (comments_)
                b.head = dashComment(l, tr("%1 читается из файла %2.eps", "%1 is read from file %2.eps").arg(what, file));
            out << b;
        };
        // Value blocks reuse the shape's geometry with a suffixed keyword, e.g. "RECT_STAT_N".
        auto valueBlock = [&](const QString& suffix, const QString& value, const QString& note) {
            EmittedBlock b = next();
            b.lines = geometryLines(copy, base + suffix, value);
            b.linkX = valueLink.x();
            b.linkY = valueLink.y();
            if (comments_)
                b.head = dashComment(l, note);
            out << b;
        };
        const Plasma& pl = s.plasma;
        if (pl.nOn) {
            const QString file = pl.nFile.trimmed();
            if (!file.isEmpty())
                fileBlock(QStringLiteral("FILE_N"), file, tr("концентрация N", "density N"));
            else
                valueBlock(QStringLiteral("_N"), quantityValue(s.nText, pl.n),
                           s.nText.trimmed().isEmpty()
                               ? tr("концентрация N = %1 м^-3", "density N = %1 m^-3").arg(formatCompact(pl.n))
                               : tr("концентрация N задана формулой от координат",
                                    "density N is given by a formula of the coordinates"));
        }
        // Unless read from a file, B is always a rectangle from plasmaBRect, which may be wider
        // than the plasma; the comment then says by how many steps.
        if (pl.bOn) {
            const QString file = pl.bFile.trimmed();
            if (!file.isEmpty()) {
                fileBlock(QStringLiteral("FILE_B"), file, tr("подмагничивание B", "magnetization B"));
            } else {
                bool widened = false;
                const RectMm r = plasmaBRect(p_, s, &widened);
                EmittedBlock b = next();
                b.lines = rectBlockLines(QStringLiteral("RECT_STAT_B"), quantityValue(s.bText, pl.b),
                                         r.x0 - origin.x(), r.x1 - origin.x(), r.y0 - origin.y(),
                                         r.y1 - origin.y());
                b.linkX = origin.x();
                b.linkY = origin.y();
                if (comments_) {
                    QString note = s.bText.trimmed().isEmpty()
                                       ? tr("подмагничивание B = %1 Тл", "magnetization B = %1 T").arg(formatCompact(pl.b))
                                       : tr("подмагничивание B задано формулой от координат",
                                            "magnetization B is given by a formula of the coordinates");
                    if (widened)
                        note += tr(", блок шире плазмы на %1 шага", ", block wider than the plasma by %1 steps").arg(2);
                    else if (pl.bExact)
                        note += tr(", блок ровно по плазме", ", block exactly over the plasma");
                    b.head = dashComment(l, note);
                }
                out << b;
            }
        }
        if (pl.yOn) {
            const QString file = pl.yFile.trimmed();
            if (!file.isEmpty())
                fileBlock(QStringLiteral("FILE_Y"), file, tr("параметр Y", "parameter Y"));
            else
                valueBlock(QStringLiteral("_Y"), quantityValue(s.yText, pl.y),
                           s.yText.trimmed().isEmpty()
                               ? tr("параметр Y = %1 (сеточные потери)", "parameter Y = %1 (grid losses)").arg(formatCompact(pl.y))
                               : tr("параметр Y задан формулой от координат",
                                    "parameter Y is given by a formula of the coordinates"));
        }
        // Sigma has no file form; it is always a value block.
        if (pl.sigmaOn)
            valueBlock(QStringLiteral("_S"), quantityValue(s.sigmaText, pl.sigma),
                       s.sigmaText.trimmed().isEmpty()
                           ? tr("проводимость sigma = %1 См/м", "conductivity sigma = %1 S/m").arg(formatCompact(pl.sigma))
                           : tr("проводимость sigma задана формулой от координат",
                                "conductivity sigma is given by a formula of the coordinates"));
    }

    void rotated(const Shape& s, const QPointF& pivot, const QString& angle)
    {
        const QString r = tr("поворачивается вместе с объектом", "rotates together with the object");
        const QString l = label(s);
        const bool plasmaOn = anyPlasma(s);
        // A rotated plasma shape is written as a density block with the number n; its other
        // quantities are not written here.
        const QString keyword = (s.kind == Circle ? QStringLiteral("CIRCLE") : QStringLiteral("POLYGON"))
                                + (plasmaOn ? QStringLiteral("_STAT_N") : QStringLiteral("_STAT"));
        const QString head = QStringLiteral("%1 %2;").arg(keyword, plasmaOn ? num(s.plasma.n) : materialToken(s));
        if (s.kind == Circle) {
            EmittedBlock b = block(s.id);
            b.rotates = true;
            if (comments_)
                b.head = dashComment(l, r);
            // The link point is the centre rotated about the pivot, as formula text in place of
            // numbers.
            b.linkXText = rotX(s.center, pivot, angle);
            b.linkYText = rotY(s.center, pivot, angle);
            const auto ring = sectorPieces(s.a1, s.a2).first();
            QString a1 = num(ring.first), a2 = num(ring.second);
            // Narrower than a full turn, the angles become formulas: base angle plus sweepTurn's
            // shift plus the sweep angle in radians. A full ring keeps constant limits.
            if (s.a2 - s.a1 < 6.283185306179586) {
                const double turn = sweepTurn(p_, s);
                a1 = QStringLiteral("%1+(%2)*%3").arg(num(s.a1 + turn), angle, kDegree);
                a2 = QStringLiteral("%1+(%2)*%3").arg(num(s.a2 + turn), angle, kDegree);
            }
            b.lines << QStringLiteral("  %1 %2; %3; %4; %5;").arg(head, num(s.r1), num(s.r2), a1, a2);
            out << b;
            return;
        }
        // Each present wall side becomes a rotated three-point polygon of its ends and midpoint,
        // like sides() but turning with the sweep.
        if (s.kind == Rect && !s.hasUniformEdges()) {
            bool first = true;
            for (int side = 0; side < 4; ++side) {
                const Edge& e = s.edges[side];
                if (!e.present || !isContourMaterial(s.edgeMaterial(side)))
                    continue;
                EmittedBlock b = block(first ? s.id : fresh());
                first = false;
                b.rotates = true;
                const Material m = s.edgeMaterial(side);
                if (comments_)
                    b.head = dashComment(l, QStringLiteral("%1, %2; %3").arg(edgeName(side), materialName(m), r));
                const QPointF a = s.edgeFrom(side), z = s.edgeTo(side);
                b.lines = rotatedPolygonLines({a, (a + z) / 2, z},
                                              QStringLiteral("POLYGON_STAT %1;").arg(materialKeyword(m)), pivot,
                                              angle);
                out << b;
            }
            return;
        }
        Shape c = s;
        // A rectangle becomes its four-corner polygon so that its points can be rotated;
        // polygonPoints then fixes the order.
        if (c.kind == Rect) {
            c.kind = Polygon;
            c.points = {{s.x1, s.y1}, {s.x2, s.y1}, {s.x2, s.y2}, {s.x1, s.y2}};
        }
        EmittedBlock b = block(s.id);
        b.rotates = true;
        if (comments_)
            b.head = dashComment(l, r);
        b.lines = rotatedPolygonLines(polygonPoints(c), head, pivot, angle);
        out << b;
    }

    void port(const Port& port, int excitedPort, const Variant* variant)
    {
        Port q = port;
        // A negative excitedPort keeps each port's own active flag; otherwise only that port is
        // active.
        q.active = excitedPort < 0 ? port.active : port.id == excitedPort;
        EmittedBlock b = block(port.id);
        if (comments_)
            b.head = dashComment(port.name.isEmpty() ? tr("порт", "port") : oneLine(port.name),
                                 q.active ? tr("АКТИВНЫЙ", "ACTIVE") : tr("пассивный", "passive"));
        b.lines << portLine(p_, q, p_.time, portEps(p_, port, variant));
        // The link holds the port plane on the axis across the port; the other link coordinate
        // stays 0.
        const double plane = portPlane(port, p_.box);
        if (portAlongY(port.side))
            b.linkX = plane;
        else
            b.linkY = plane;
        out << b;
    }

private:
    // A wall rectangle with a missing side or a side of its own material: one block per side.
    void sides(const Shape& s)
    {
        bool first = true;
        // Same splitting as plain's rectangle case; the first written side keeps the shape's id.
        for (int side = 0; side < 4; ++side) {
            const Edge& e = s.edges[side];
            const Material m = s.edgeMaterial(side);
            // A side of a non-wall material has no block keyword the kernels would take.
            if (!e.present || !isContourMaterial(m))
                continue;
            EmittedBlock b = block(first ? s.id : fresh());
            first = false;
            if (comments_)
                b.head = tr("   ! %1 — %2, %3", "   ! %1 -- %2, %3").arg(label(s), edgeName(side), materialName(m));
            const QPointF a = s.edgeFrom(side), z = s.edgeTo(side);
            b.lines << QStringLiteral("  POLYGON_STAT %1;").arg(materialKeyword(m));
            for (const QPointF& pt : {a, (a + z) / 2, z})
                b.lines << QStringLiteral("   L %1; %2;").arg(num(pt.x()), num(pt.y()));
            out << b;
        }
    }

    EmittedBlock block(int number)
    {
        EmittedBlock b;
        b.number = number;
        return b;
    }

    int fresh()
    {
        // The new number is recorded as taken and as the largest so far, so the next call yields a
        // different one.
        const int n = freeBlockNumber(largest_, taken_);
        largest_ = std::max(largest_, n);
        taken_.insert(n);
        return n;
    }

    const Project& p_;
    bool comments_;
    const QSet<int>& newEps_;
    int largest_ = 0;
    QSet<int> taken_;
};

}  // namespace

QString edgeName(int side)
{
    switch (side) {
    case 0: return tr("низ", "bottom");
    case 1: return tr("право", "right");
    case 2: return tr("верх", "top");
    case 3: return tr("лево", "left");
    // An index outside 0..3 gives an empty name.
    default: return QString();
    }
}

QString oneLine(const QString& text)
{
    QString out = text;
    // Control characters and DEL become spaces, keeping the length, e.g. "a\nb" becomes "a b".
    for (QChar& ch : out)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            ch = QLatin1Char(' ');
    return out;
}

bool sweepActive(const Project& p)
{
    // A sweep needs the flag, at least one swept shape and at least one angle.
    return p.sweep && !p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty();
}

QList<EmittedBlock> buildBlocks(const Project& p, bool comments, const Variant* variant, int excitedPort,
                                const QSet<int>& newEpsShapes, const QString& angle, bool reference)
{
    Builder b(p, comments, newEpsShapes);
    const bool sweep = sweepActive(p);
    QPointF pivot;
    bool pivotKnown = false;
    // Shapes are written in project order, then every port. Disabled shapes are skipped, and a
    // reference step drops swept shapes.
    for (const Shape& s : p.shapes) {
        if (variant && variant->disabled.contains(s.id))
            continue;
        const bool rotated = sweep && p.sweepShapes.contains(s.id);
        if (rotated && reference)
            continue;
        const int before = int(b.out.size());
        // Without an angle a swept shape is written like any other; the pivot is computed once, on
        // the first rotated shape.
        if (rotated && !angle.isEmpty()) {
            if (!pivotKnown) {
                pivot = sweepPivot(p);
                pivotKnown = true;
            }
            b.rotated(s, pivot, angle);
        } else if (s.hasEpsProfile()) {
            b.eps(s);
        } else if (anyPlasma(s)) {
            b.plasma(s);
        } else {
            b.plain(s);
        }
        // Every block made for this shape, fresh-numbered pieces included, is tagged with its id;
        // port blocks keep shape 0.
        for (int i = before; i < int(b.out.size()); ++i)
            b.out[i].shape = s.id;
    }
    for (const Port& port : p.ports)
        b.port(port, excitedPort, variant);
    return b.out;
}

QSet<int> epsProfileShapes(const Project& p, const Variant* variant)
{
    QSet<int> ids;
    for (const Shape& s : p.shapes) {
        // Only enabled rectangles whose profile saves a file qualify.
        if (s.kind != Rect || (variant && variant->disabled.contains(s.id)))
            continue;
        if (s.epsProfile.savesFile())
            ids.insert(s.id);
    }
    return ids;
}

}  // namespace writer

QString ampExpression(const Signal& s)
{
    switch (s.kind) {
    // Kind 1 gives amp*exp(-t*t) with t = ((t-center)/dur). Kinds 0 and 2 give the bare amplitude;
    // any other kind gives 1.
    case 1: {
        const QString t = QStringLiteral("((t-%1)/%2)").arg(formatCompact(s.center), formatCompact(s.dur));
        return QStringLiteral("%1*exp(-%2*%3)").arg(formatCompact(s.amp), t, t);
    }
    case 0:
    case 2:
        return formatCompact(s.amp);
    default:
        return QStringLiteral("1");
    }
}

QString plainLiterals(const QString& text)
{
    // A literal counts only when no letter, digit, underscore or dot touches it, so "x1e5" or a
    // name ending in digits is left alone.
    static const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z_0-9.])((?:\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+)(?![A-Za-z_0-9.])"));
    QList<QRegularExpressionMatch> matches;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        matches << it.next();
    QString out = text;
    // Replacing from the last match backwards keeps the offsets of earlier matches valid as
    // lengths change.
    for (int i = matches.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch& m = matches[i];
        QString lit = m.captured(1);
        if (lit.startsWith(QLatin1Char('.')))
            lit.prepend(QLatin1Char('0'));
        QString plain = plainDecimal(lit);
        // A result without a decimal point gets ".0", e.g. "1e3" becomes "1000.0" when
        // plainDecimal returns "1000".
        if (plain.isEmpty() || !plain.contains(QLatin1Char('.')))
            plain += QStringLiteral(".0");
        out.replace(m.capturedStart(1), m.capturedLength(1), plain);
    }
    return out;
}

}  // namespace quz
