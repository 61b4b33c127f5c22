/*
 * Turns one raw step of a parsed task into the designer's step model: each block becomes a shape,
 * a plasma quantity folded into an earlier shape, or a port, placed at its anchor from the link
 * list. buildStep walks the blocks in order and dispatches them to the block builders. Each
 * builder reads its parameters through a BlockReader and reports anything it cannot express as a
 * warning on the block's line instead of failing. Plasma blocks share a PlasmaIndex for the whole
 * step, so mergePlasmaInto scans each shape once as the list grows. Port signal files are read
 * once per task through the cache held in the context.
 */
#include "reconstruct.h"

#include "cp1251.h"
#include "geometry.h"
#include "reader_preprocess.h"
#include "sigfile.h"
#include "waveform.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace quz {
namespace reader {

namespace {

const double kPi = 3.14159265358979323846;

QString num(double v)
{
    // Twelve significant digits, so geometry keys built from these texts treat values that differ
    // only in rounding noise as equal.
    return QString::number(v, 'g', 12);
}

bool plasmaOn(const Shape& s)
{
    return s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn;
}

bool farFrom(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) > 1e-6;
}

// A relative comparison for nonzero values: 1000 and 1000.0000000005 differ by 5e-10, which times
// 1e12 gives 500, within 1000, so they count as equal. When either value is zero, an absolute
// bound of 1e-12 is used instead.
bool sameCoordinate(double a, double b)
{
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool near(const QPointF& a, const QPointF& b)
{
    return std::fabs(a.x() - b.x()) <= 1e-6 && std::fabs(a.y() - b.y()) <= 1e-6;
}

// "(inner)-1" as the writer puts a profile formula, with the parentheses of `inner` balanced.
bool unwrapProfile(const QString& f, QString* inner)
{
    // The size check catches "()-1"-like texts too short to hold the three-character tail and the
    // opening parenthesis without overlap.
    if (!f.startsWith(QLatin1Char('(')) || !f.endsWith(QLatin1String(")-1")) || f.size() < 4)
        return false;
    const QString body = f.mid(1, f.size() - 4);
    // The depth check rejects texts whose outer parentheses do not pair with each other. For
    // "(a)*(b)-1" the body "a)*(b" drops below zero and stays a plain formula, while "(2+x)-1"
    // unwraps to "2+x".
    int depth = 0;
    for (QChar c : body) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    if (depth != 0)
        return false;
    *inner = body;
    return true;
}

// Points of a polygon block: repeated points dropped, a straight middle point of three dropped.
void cleanPoints(QList<QPointF>* points)
{
    // Walks backwards so removals do not shift the indices still to be visited. Each point within
    // 1e-6 of its predecessor is dropped.
    for (qsizetype i = points->size() - 1; i >= 1; --i)
        if (near(points->at(i), points->at(i - 1)))
            points->removeAt(i);
    // The middle-point test runs only on exactly three points. For (0,0), (1,1), (2,2) the middle
    // equals the midpoint of its neighbours and is removed, leaving a two-point segment.
    if (points->size() == 3) {
        const QPointF mid = (points->at(0) + points->at(2)) / 2;
        if (near(points->at(1), mid))
            points->removeAt(1);
    }
}

// Holds references to the context, the step's parameters and the block, so one reader must not
// outlive the step it was built from. buildStep makes a fresh one for each block.
class BlockReader {
public:
    BlockReader(const Ctx& ctx, const RawStep& step, const RawBlock& block)
        : m_ctx(ctx), m_p(step.params), m_block(block)
    {
    }

    // A missing index yields an empty string, since QList::value returns a default value past the
    // end.
    QString param(int i) const { return m_block.params.value(i); }
    double eval(const QString& label, const QString& text, double fallback = 0, bool* valid = nullptr) const
    {
        // Every evaluation is reported against the block's source line and uses the step's angle
        // unit. The fallback and the validity flag let callers tell a failed expression from a
        // real zero.
        return evalOr(m_ctx, m_block.line, label, text, m_p.angleUnit, fallback, valid);
    }
    // Converts an evaluated length into model units through the step's length factor.
    double length(const QString& label, int i) const { return eval(label, param(i)) * m_p.lengthFactor; }
    void warn(const QString& message) const { m_ctx.warn(m_block.line, message); }

    const Ctx& m_ctx;
    const RawParams& m_p;
    const RawBlock& m_block;
};

void readBox(const BlockReader& r, const QPointF& pos, Shape* s, bool fileLabels)
{
    // The four bounds need parameters 1 to 4. With fewer, the box collapses to the anchor point
    // instead of reading empty texts.
    if (r.m_block.params.size() > 4) {
        // Bounds are block-relative, so the anchor position is added after scaling. For example,
        // X_min 2 with length factor 0.001 and anchor x 0.5 gives 0.502.
        s->x1 = r.length(fileLabels ? tr("X_min блока FILE", "FILE block X_min") : tr("X_min блока", "block X_min"), 1)
                + pos.x();
        s->x2 = r.length(fileLabels ? tr("X_max блока FILE", "FILE block X_max") : tr("X_max блока", "block X_max"), 2)
                + pos.x();
        s->y1 = r.length(fileLabels ? tr("Y_min блока FILE", "FILE block Y_min") : tr("Y_min блока", "block Y_min"), 3)
                + pos.y();
        s->y2 = r.length(fileLabels ? tr("Y_max блока FILE", "FILE block Y_max") : tr("Y_max блока", "block Y_max"), 4)
                + pos.y();
    } else {
        s->x1 = s->x2 = pos.x();
        s->y1 = s->y2 = pos.y();
    }
}

// RECT_MOVE and CIRCLE_MOVE carry mu, dz, hx and hy after the geometry, then Vx and Vy
// (the kernels keep the velocity texts as written; the model keeps their values).
void readVelocity(const BlockReader& r, Shape* s)
{
    // Parameters 9 and 10 are read as plain values with no length or time factor applied.
    s->vx = r.eval(QStringLiteral("Vx"), r.param(9));
    s->vy = r.eval(QStringLiteral("Vy"), r.param(10));
}

void buildFileBlock(const BlockReader& r, const QPointF& pos, StepModel* model, PlasmaIndex* plasmaIndex)
{
    // A FILE block with a plasma suffix feeds one plasma quantity from a file. Without a suffix it
    // becomes a dielectric whose eps profile comes from a file.
    const RawBlock& b = r.m_block;
    Shape s;
    s.id = b.number;
    s.material = Dielectric;
    // An extension ".eps" in any letter case is dropped, so the model stores the bare name.
    const QString name = stripEpsExtension(r.param(0).trimmed());
    if (!b.suffix.isEmpty()) {
        if (name.isEmpty())
            r.warn(tr("BLOCK %1: у блока FILE%2 не указано имя файла", "BLOCK %1: the FILE%2 block has no file name")
                       .arg(b.number)
                       .arg(b.suffix));
        // Any suffix other than _N and _B is taken as the _Y quantity here; _S gets no branch of
        // its own.
        if (b.suffix == QLatin1String("_N")) {
            s.plasma.nOn = true;
            s.plasma.nFile = name;
        } else if (b.suffix == QLatin1String("_B")) {
            s.plasma.bOn = true;
            s.plasma.bFile = name;
        } else {
            s.plasma.yOn = true;
            s.plasma.yFile = name;
        }
        readBox(r, pos, &s, true);
        // The plasma origin is recorded only when the anchor is off (0;0), so blocks at the origin
        // keep the default.
        if (farFrom(pos, QPointF(0, 0))) {
            s.plasmaOwnOrigin = true;
            s.plasmaOrigin = pos;
        }
        // A plasma FILE block first tries to join an existing shape. Only when no shape takes it
        // does it stay as a shape of its own.
        if (!mergePlasmaInto(&model->shapes, s, r.m_p.delta, plasmaIndex))
            model->shapes.append(s);
        return;
    }
    s.epsProfile.on = true;
    s.epsProfile.fromFile = true;
    s.epsProfile.file = name;
    if (name.isEmpty())
        r.warn(tr("BLOCK %1: у блока FILE не указано имя файла распределения",
                  "BLOCK %1: the FILE block has no distribution file name")
                   .arg(b.number));
    readBox(r, pos, &s, true);
    // The profile gets its own origin only when the anchor differs from the origin the shape would
    // otherwise use.
    if (farFrom(s.epsOrigin(), pos)) {
        s.epsProfile.ownOrigin = true;
        s.epsProfile.origin = pos;
    }
    model->shapes.append(s);
}

void buildShapeBlock(const BlockReader& r, const QPointF& pos, StepModel* model, PlasmaIndex* plasmaIndex)
{
    const RawBlock& b = r.m_block;
    const RawParams& p = r.m_p;
    Shape s;
    s.id = b.number;
    QString material = r.param(0);
    QString bracket;
    // A leading "[name]" is split off the material text. The name becomes the profile or plasma
    // file, and the rest is read as the value or formula.
    const qsizetype close = material.indexOf(QLatin1Char(']'));
    if (material.startsWith(QLatin1Char('[')) && close > 0) {
        bracket = material.mid(1, close - 1).trimmed();
        material = material.mid(close + 1);
    }
    // Formula texts are rescaled with the inverse of the length factor. A zero factor falls back
    // to 1 instead of dividing by zero.
    const double k = p.lengthFactor == 0 ? 1 : 1 / p.lengthFactor;
    if (!b.suffix.isEmpty()) {
        const std::optional<double> v = evalExpression(material, p.angleUnit);
        // A plain number with no bracket becomes the quantity's value. Anything else is kept as
        // text, with its coordinates rescaled and the bracket put back in front.
        if (v && bracket.isEmpty()) {
            applyPlasma(&s, b.suffix, *v, QString());
        } else {
            QString t = scaleCoordinates(material.trimmed(), k);
            if (!bracket.isEmpty())
                t = QStringLiteral("[%1]%2").arg(bracket, t);
            applyPlasma(&s, b.suffix, 0, t);
        }
    } else if (material == QLatin1String("METAL")) {
        s.material = Metal;
    } else if (material == QLatin1String("MAGNETIC")) {
        s.material = MagneticWall;
    } else if (material == QLatin1String("ABSORBER")) {
        s.material = Absorber;
    } else {
        s.material = Dielectric;  // the text is the increment eps - 1
        // A number n gives eps = n + 1. With a bracket the shape also gets a profile whose formula
        // is that constant eps, so the file name is kept.
        const std::optional<double> v = evalExpression(material, p.angleUnit);
        if (v) {
            s.eps = *v + 1;
            if (!bracket.isEmpty()) {
                s.epsProfile.on = true;
                s.epsProfile.file = bracket;
                s.epsProfile.formula = QString::number(s.eps, 'g', 12);
            }
        } else {
            const QString f = material.trimmed();
            QString formula;
            // The writer stores profiles as "(inner)-1", so that form unwraps back to inner. Any
            // other formula f becomes "(f)+1"; for example "0.5*x" becomes "(0.5*x)+1".
            if (!unwrapProfile(f, &formula))
                formula = QStringLiteral("(%1)+1").arg(f);
            s.epsProfile.on = true;
            s.epsProfile.formula = scaleCoordinates(formula, k);
            s.epsProfile.file = bracket;
            s.eps = 1;
        }
    }

    s.kind = ShapeKind(b.kind);
    // Kind 0 reads an axis-aligned box, kind 1 reads a ring sector around the anchor, and the
    // remaining shape kinds read vertex lines.
    if (b.kind == 0) {
        readBox(r, pos, &s, false);
        if (b.moving)
            readVelocity(r, &s);
    } else if (b.kind == 1) {
        // Angles are stored in radians. With degrees, F_min 90 becomes pi/2.
        const double angle = p.angleUnit == Degree ? kPi / 180 : 1;
        s.center = pos;
        s.r1 = r.length(QStringLiteral("R_min"), 1);
        s.r2 = r.length(QStringLiteral("R_max"), 2);
        s.a1 = r.eval(QStringLiteral("F_min"), r.param(3)) * angle;
        s.a2 = r.eval(QStringLiteral("F_max"), r.param(4)) * angle;
        if (b.moving)
            readVelocity(r, &s);
    } else {
        for (const auto& v : b.vertices)
            s.points.append(QPointF(r.eval(tr("X вершины", "vertex X"), v.first) * p.lengthFactor + pos.x(),
                                    r.eval(tr("Y вершины", "vertex Y"), v.second) * p.lengthFactor + pos.y()));
        // POLYGON_MOVE carries Vx, Vy and W on its kind line, before the vertex lines.
        if (b.moving && b.extra.size() > 1) {
            s.vx = r.eval(QStringLiteral("Vx"), b.extra.at(0));
            s.vy = r.eval(QStringLiteral("Vy"), b.extra.at(1));
        }
        cleanPoints(&s.points);
        const qsizetype n = s.points.size();
        // A contour of more than three points whose last point repeats the first is closed. It
        // becomes a polygon without the duplicate point. Otherwise an open contour stays a
        // polyline.
        const bool closed = n > 3 && sameCoordinate(s.points.last().x(), s.points.first().x())
                            && sameCoordinate(s.points.last().y(), s.points.first().y());
        if (closed && s.isContour()) {
            s.kind = Polygon;
            s.points.removeLast();
        } else {
            s.kind = s.isContour() ? Polyline : Polygon;
        }
        // The warning still keeps the degenerate shape in the model.
        if (s.points.size() < 2)
            r.warn(tr("BLOCK %1: у полигона меньше двух вершин", "BLOCK %1: the polygon has fewer than two vertices")
                       .arg(b.number));
    }

    // Circles are skipped here because their centre already sits on the anchor.
    if (s.hasEpsProfile() && s.kind != Circle && farFrom(s.epsOrigin(), pos)) {
        s.epsProfile.ownOrigin = true;
        s.epsProfile.origin = pos;
    }
    // Only plasma quantities given as formula texts depend on position, so only they record the
    // anchor as their origin.
    const bool texts = !s.nText.trimmed().isEmpty() || !s.bText.trimmed().isEmpty() || !s.yText.trimmed().isEmpty()
                       || !s.sigmaText.trimmed().isEmpty();
    if (texts && s.kind != Circle && farFrom(pos, QPointF(0, 0))) {
        s.plasmaOwnOrigin = true;
        s.plasmaOrigin = pos;
    }
    // A shape carrying plasma that merges into an earlier shape is not added a second time.
    if (plasmaOn(s) && mergePlasmaInto(&model->shapes, s, p.delta, plasmaIndex))
        return;
    model->shapes.append(s);
}

void buildPort(const BlockReader& r, const QPointF& pos, StepModel* model)
{
    // Matches "A*exp(-((t-c)/d)*((t-c)/d))". Captures 1 to 3 give the amplitude, centre and
    // duration, and the repeated centre and duration in captures 4 and 5 are not checked. For
    // example, "2*exp(-((t-5)/3)*((t-5)/3))" gives amplitude 2, centre 5 and duration 3 before the
    // time factor.
    static const QRegularExpression gaussian(
        QStringLiteral("^\\s*(.+?)\\*exp\\(\\s*-\\s*\\(\\(t-(.+?)\\)/(.+?)\\)\\*\\(\\(t-(.+?)\\)/(.+?)\\)\\s*\\)\\s*$"));
    // Finds a standalone t or f that is not part of a longer name and not a function call.
    static const QRegularExpression timeOrFreq(QStringLiteral("(?<![A-Za-z_0-9])[tf](?![A-Za-z_0-9(])"));
    const RawBlock& b = r.m_block;
    const RawParams& p = r.m_p;
    // Kind 3 is the port whose extent runs along Y. Its span is measured from the anchor's y, and
    // its plane lies at the anchor's x.
    const bool alongY = b.kind == 3;
    Port port;
    port.id = b.number;

    const QString profile = r.param(0);
    port.mode = profile == QLatin1String("MAGNETIC") ? PlaneWave : H10;
    if (!profile.isEmpty() && profile != QLatin1String("MAGNETIC") && profile != QLatin1String("METAL"))
        r.warn(tr("BLOCK %1: профиль входа выражением («%2») нынешнее ядро не принимает — оно ждёт METAL, MAGNETIC или "
                  "пусто; принята волна H10",
                  "BLOCK %1: the current kernel does not accept a port profile given by an expression ('%2') - it "
                  "expects METAL, MAGNETIC or empty; the H10 wave is assumed")
                   .arg(b.number)
                   .arg(profile));

    const double base = alongY ? pos.y() : pos.x();
    port.from = r.length(tr("нижнюю границу входа", "the lower port boundary"), 1) + base;
    port.to = r.length(tr("верхнюю границу входа", "the upper port boundary"), 2) + base;
    const double tMin = r.eval(tr("T_min входа", "port T_min"), r.param(3)) * p.timeFactor;
    const double tMax = r.eval(tr("T_max входа", "port T_max"), r.param(4)) * p.timeFactor;

    const double plane = alongY ? pos.x() : pos.y();
    const Box box{p.xMin, p.xMax, p.yMin, p.yMax};
    port.side = directionForPlane(alongY, plane, box);
    // The plane is stored explicitly only when it differs from where the port's side would place
    // it by more than 1e-9.
    if (std::fabs(plane - portPlane(port, box)) > 1e-9) {
        port.ownPlane = true;
        port.plane = plane;
    }

    const QString phase = r.param(6);
    port.signal.phase = phase.trimmed().isEmpty() ? 0 : r.eval(tr("фазу входа", "the port phase"), phase);
    if (p.angleUnit == Degree)
        port.signal.phase *= kPi / 180;

    const QString amp = r.param(5);
    if (restoreFileSignal(r.m_ctx, b.line, amp, &port)) {
        port.signal.source = 1;
    } else if (amp.trimmed().startsWith(QLatin1Char('['))) {
        port.signal.kind = 0;
        port.signal.amp = 1;
    } else if (const QRegularExpressionMatch m = gaussian.match(amp); m.hasMatch()) {
        port.signal.kind = 1;
        port.signal.amp = r.eval(tr("амплитуду", "the amplitude"), m.captured(1), 1);
        port.signal.center = r.eval(tr("центр импульса", "the pulse centre"), m.captured(2)) * p.timeFactor;
        port.signal.dur = r.eval(tr("длительность импульса", "the pulse duration"), m.captured(3), 1) * p.timeFactor;
    } else {
        bool valid = true;
        port.signal.amp = amp.isEmpty() ? 1 : r.eval(tr("амплитуду входа", "the port amplitude"), amp, 1, &valid);
        if (valid) {
            // A constant amplitude over the whole run is continuous. Over a narrower window it
            // becomes a windowed pulse: T_min 2 and T_max 6 give centre 4 and duration 4.
            if (tMin <= p.timeStart + 1e-9 && tMax >= p.timeEnd - 1e-9) {
                port.signal.kind = 0;
            } else {
                port.signal.kind = 2;
                port.signal.center = (tMin + tMax) / 2;
                port.signal.dur = tMax - tMin;
            }
        } else {
            r.warn(tr("выражение амплитуды «%1» модель не выражает — взята постоянная амплитуда 1",
                      "the model cannot express the amplitude expression '%1' - a constant amplitude 1 is taken")
                       .arg(amp.trimmed()));
            port.signal.kind = 0;
            port.signal.amp = 1;
        }
    }

    // A port counts as exciting when it has a file signal, a Gaussian, or an amplitude of at least
    // 1e-12. It is active only if it also starts no later than the run's end. Inactive ports lose
    // every signal setting.
    const bool excites = port.signal.source == 1 || port.signal.kind == 1 || std::fabs(port.signal.amp) >= 1e-12;
    port.active = excites && tMin <= p.timeEnd + 1e-9;
    if (!port.active) {
        port.signal = Signal();
        port.wave = Waveshape();
        port.sigFile.clear();
    }

    // NaN marks "no W given". It stays NaN unless parameter 7 is present and non-blank.
    port.eps = std::numeric_limits<double>::quiet_NaN();  // W not given: the fold matches the port to its medium
    const QString w = r.param(7);
    if (b.params.size() > 7 && !w.trimmed().isEmpty()) {
        if (timeOrFreq.match(w).hasMatch())
            r.warn(tr("BLOCK %1: в параметре W входа («%2») есть t или f — ядро такой файл отвергнет. При сохранении W "
                      "будет записан числом",
                      "BLOCK %1: the port W parameter ('%2') contains t or f - the kernel will reject such a file. W "
                      "will be written as a number when saving")
                       .arg(b.number)
                       .arg(w.trimmed()));
        bool valid = false;
        const double increment = r.eval(tr("eps в сечении входа", "eps in the port cross-section"), w, 0, &valid);
        if (valid) {
            // W is an increment, so W = 0 gives eps 1.
            port.eps = increment + 1;
            if (port.eps <= 0)
                r.warn(tr("BLOCK %1: eps в сечении входа = %2 — ядро такой файл не примет",
                          "BLOCK %1: eps in the port cross-section = %2 - the kernel will not accept such a file")
                           .arg(b.number)
                           .arg(port.eps));
        } else {
            // When W cannot be evaluated, the port gets eps 1 instead of NaN.
            port.eps = 1;
            r.warn(tr("BLOCK %1: добавку eps «%2» вычислить не удалось — вход оставлен в вакууме",
                      "BLOCK %1: the eps increment '%2' could not be evaluated - the port is left in vacuum")
                       .arg(b.number)
                       .arg(w.trimmed()));
        }
    }
    if (b.params.size() > 8)
        r.warn(tr("BLOCK %1: у входа больше восьми параметров — лишние отброшены",
                  "BLOCK %1: the port has more than eight parameters - the extra ones are discarded")
                   .arg(b.number));
    model->ports.append(port);
}

}  // namespace

StepModel buildStep(const Ctx& ctx, const RawStep& step)
{
    // The plasma index lives for one step only, since each step's shape list starts empty.
    StepModel model;
    PlasmaIndex plasmaIndex;
    model.freq = step.params.freq;
    model.output = step.output;
    for (const RawBlock& block : step.blocks) {
        // Blocks of kind 6 produce nothing in the model.
        if (block.kind == 6)
            continue;
        QPointF pos(0, 0);
        // An unanchored block is still built, at (0;0), with a warning instead of being dropped.
        if (step.anchors.contains(block.number)) {
            pos = step.anchors.value(block.number);
        } else {
            ctx.warn(block.line, tr("BLOCK %1 не упомянут в #LINK_LIST — ядро такой файл не примет; принято положение "
                                    "(0;0)",
                                    "BLOCK %1 is not mentioned in #LINK_LIST - the kernel will not accept such a file; "
                                    "position (0;0) assumed")
                                     .arg(block.number));
        }
        // Any suffixed block marks the step as a plasma step, even one that later merges into an
        // existing shape.
        if (!block.suffix.isEmpty())
            model.plasma = true;
        const BlockReader reader(ctx, step, block);
        // Kind 5 is a FILE block, kinds 0 to 2 are shapes, and every other kind is read as a port.
        if (block.kind == 5)
            buildFileBlock(reader, pos, &model, &plasmaIndex);
        else if (block.kind <= 2)
            buildShapeBlock(reader, pos, &model, &plasmaIndex);
        else
            buildPort(reader, pos, &model);
    }
    countShapes(ShapeStage::Built, model.shapes.size());
    return model;
}

QString shapeGeometryKey(const Shape& s)
{
    // The key joins kind, velocity and the kind's geometry, so shapes of equal outline but
    // different velocity never match. For other kinds only the kind and velocity take part.
    QStringList f{QString::number(int(s.kind)), num(s.vx), num(s.vy)};
    if (s.kind == Rect) {
        f << num(s.x1) << num(s.x2) << num(s.y1) << num(s.y2);
    } else if (s.kind == Circle) {
        f << num(s.center.x()) << num(s.center.y()) << num(s.r1) << num(s.r2) << num(s.a1) << num(s.a2);
    } else if (s.kind == Polygon || s.kind == Polyline) {
        for (const QPointF& pt : s.points)
            f << num(pt.x()) << num(pt.y());
    }
    return f.join(QLatin1Char('|'));
}

namespace {

bool quantitiesClash(const Plasma& a, const Plasma& b)
{
    // Two plasmas clash when both switch on the same quantity, so merging would overwrite one of
    // them.
    return (a.nOn && b.nOn) || (a.bOn && b.bOn) || (a.yOn && b.yOn) || (a.sigmaOn && b.sigmaOn);
}

void takeIn(const Shape& s, bool exact, Shape* into)
{
    const Plasma& sp = s.plasma;
    Plasma& cp = into->plasma;
    if (sp.nOn) {
        cp.nOn = true;
        cp.n = sp.n;
        cp.nFile = sp.nFile;
        into->nText = s.nText;
    }
    if (sp.bOn) {
        cp.bOn = true;
        cp.b = sp.b;
        cp.bFile = sp.bFile;
        into->bText = s.bText;
        // A magnetic value counts as exact only for a value given directly, never for one taken
        // from a file.
        cp.bExact = exact && sp.bFile.isEmpty();
    }
    if (sp.yOn) {
        cp.yOn = true;
        cp.y = sp.y;
        cp.yFile = sp.yFile;
        into->yText = s.yText;
    }
    if (sp.sigmaOn) {
        cp.sigmaOn = true;
        cp.sigma = sp.sigma;
        into->sigmaText = s.sigmaText;
    }
    // The first origin recorded on the target is kept; later blocks do not move it.
    if (s.plasmaOwnOrigin && !into->plasmaOwnOrigin) {
        into->plasmaOwnOrigin = true;
        into->plasmaOrigin = s.plasmaOrigin;
    }
}

// A rectangle B or Y block fits a shape it encloses within the tolerance; exact when it
// lies on the shape's bounds.
bool fitsAround(const Shape& s, double xl, double xh, double yl, double yh, double delta, bool* exact)
{
    const Plasma& sp = s.plasma;
    // Each margin is how far the block reaches past the shape on one side. All four must lie
    // between -1e-9 and the tolerance. With delta 0.1, a block from -0.1 to 1.1 around a shape
    // from 0 to 1 has margins of 0.1, within 0.200001, so it fits but is not exact.
    const double margins[4] = {xl - s.x1, s.x2 - xh, yl - s.y1, s.y2 - yh};
    // A magnetic field block is drawn a grid step or two around its plasma.
    const double tolerance = sp.bOn && sp.bFile.isEmpty() ? 2 * delta + 1e-6 : 1e-9;
    bool fits = true;
    *exact = true;
    for (double m : margins) {
        fits = fits && m > -1e-9 && m < tolerance;
        *exact = *exact && m < 1e-9;
    }
    return fits;
}

}  // namespace

bool mergePlasmaInto(QList<Shape>* shapes, const Shape& s, double delta, PlasmaIndex* index)
{
    // Without a caller's index, a throwaway one rebuilds the scan for this single call.
    PlasmaIndex local;
    PlasmaIndex& ix = index ? *index : local;
    // Picks up only shapes appended since the last call, registering those that carry plasma. The
    // index stores positions in the list, so the list may only grow between calls that share one
    // index.
    for (; ix.seen < shapes->size(); ++ix.seen) {
        const Shape& c = shapes->at(ix.seen);
        if (!plasmaOn(c))
            continue;
        PlasmaIndex::Entry e;
        e.shape = ix.seen;
        e.key = shapeGeometryKey(c);
        c.bounds(&e.xl, &e.xh, &e.yl, &e.yh);
        ix.byKey[e.key].append(ix.entries.size());
        ix.entries.append(e);
    }
    const QString key = shapeGeometryKey(s);
    // The latest shape of the same outline that does not hold the quantities yet.
    qsizetype best = -1;
    const QList<qsizetype> same = ix.byKey.value(key);
    // Searches from the latest entry of the same outline down to the first one that does not
    // clash.
    for (qsizetype k = same.size() - 1; k >= 0; --k) {
        ++ix.comparisons;
        if (!quantitiesClash(s.plasma, shapes->at(ix.entries[same[k]].shape).plasma)) {
            best = same[k];
            break;
        }
    }
    // A match of identical outline counts as exact.
    bool exact = best >= 0;
    // A later shape that a B or Y rectangle encloses closely wins over an earlier one of the same
    // outline, as the block is drawn around the plasma it belongs to.
    if (s.kind == Rect && !s.plasma.nOn) {
        // Only entries later than the outline match are tried, newest first. Entries of the same
        // key were already judged above.
        for (qsizetype k = ix.entries.size() - 1; k > best; --k) {
            const PlasmaIndex::Entry& e = ix.entries[k];
            ++ix.comparisons;
            bool onBounds = false;
            if (e.key == key || quantitiesClash(s.plasma, shapes->at(e.shape).plasma)
                || !fitsAround(s, e.xl, e.xh, e.yl, e.yh, delta, &onBounds))
                continue;
            best = k;
            exact = onBounds;
            break;
        }
    }
    // With no taker, the caller keeps the block as a shape of its own.
    if (best < 0)
        return false;
    takeIn(s, exact, &(*shapes)[ix.entries[best].shape]);
    return true;
}

void applyPlasma(Shape* shape, const QString& suffix, double value, const QString& text)
{
    Plasma& p = shape->plasma;
    // An unknown suffix leaves the shape unchanged.
    if (suffix == QLatin1String("_N")) {
        p.nOn = true;
        p.n = value;
        shape->nText = text;
    } else if (suffix == QLatin1String("_B")) {
        p.bOn = true;
        p.b = value;
        shape->bText = text;
    } else if (suffix == QLatin1String("_Y")) {
        p.yOn = true;
        p.y = value;
        shape->yText = text;
    } else if (suffix == QLatin1String("_S")) {
        p.sigmaOn = true;
        p.sigma = value;
        shape->sigmaText = text;
    }
}

QString stripEpsExtension(const QString& name)
{
    if (name.endsWith(QLatin1String(".eps"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

namespace {

SideSignal readSideSignal(const QString& folder, const QString& fileName)
{
    SideSignal side;
    // No folder or no matching file leaves the state as constructed, which the caller reports.
    const QString path = folder.isEmpty() ? QString() : findFileIgnoringCase(folder, fileName);
    if (path.isEmpty())
        return side;
    // A file found by name may still be a link leading out of the folder, so its resolved location
    // is checked.
    if (!resolvesInsideFolder(path, folder)) {
        side.state = SideSignal::Outside;
        return side;
    }
    QString content;
    if (!readQuzFileText(path, &content, &side.reason, nullptr, kMaxSignalFileBytes)) {
        side.state = SideSignal::Unread;
        return side;
    }
    side.state = SideSignal::Read;
    // Only the first line carrying a marker is used. A file with no marker is taken as a table of
    // points with its tones.
    for (const QString& l : content.split(QLatin1Char('\n')))
        if (parseSigMarker(l, &side.wave)) {
            side.marker = true;
            break;
        }
    if (!side.marker)
        side.wave.kind = CustomTable;
    if (side.wave.kind == CustomTable) {
        side.wave.table = parseSigPoints(content);
        side.wave.tones = parseSigTones(content);
    }
    return side;
}

}  // namespace

bool restoreFileSignal(const Ctx& ctx, int line, const QString& text, Port* port)
{
    const QString t = text.trimmed();
    // Only bracketed texts name a file; anything else returns false without a warning, so the
    // caller tries the other signal forms.
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) {
        ctx.warn(line, tr("в имени файла сигнала «%1» нет закрывающей скобки — ядро такой файл не примет; вход оставлен "
                          "без сигнала",
                          "the signal file name '%1' has no closing bracket - the kernel will not accept such a file; "
                          "the port is left without a signal")
                           .arg(t));
        return false;
    }
    const QString name = t.mid(1, close - 1).trimmed();
    if (name.isEmpty()) {
        ctx.warn(line, tr("имя файла сигнала пусто", "the signal file name is empty"));
        return false;
    }
    // A name without a dot gets the ".sig" extension, so "[pulse]" looks up "pulse.sig".
    const QString fileName = name.contains(QLatin1Char('.')) ? name : name + QLatin1String(".sig");
    const auto lost = [&](const QString& why) {
        ctx.warn(line, why);
        return false;
    };
    if (!staysInTaskFolder(fileName))
        return lost(tr("файл падающей волны «%1» лежит вне папки задания (ядро берёт файлы сигналов только из папки "
                       "задания и её подпапок) — форма сигнала потеряна, вход переведён на непрерывный сигнал",
                       "incident-wave file '%1' lies outside the task folder (the kernel takes signal files only from "
                       "the task folder and its subfolders) - the signal waveform is lost, the port is switched to a "
                       "continuous signal")
                        .arg(fileName));
    // Read and parsed once per task: a sweep names the same file in every one of its steps.
    auto cached = ctx.sideSignals.find(fileName);
    // The first lookup of a file name reads it and stores the result, and later steps reuse the
    // same entry, failures included.
    if (cached == ctx.sideSignals.end())
        cached = ctx.sideSignals.insert(fileName, readSideSignal(ctx.folder, fileName));
    const SideSignal& side = *cached;
    switch (side.state) {
    case SideSignal::Outside:
        return lost(tr("файл падающей волны «%1» — ссылка за пределы папки задания (ядро берёт файлы сигналов только "
                       "из папки задания и её подпапок) — форма сигнала потеряна, вход переведён на непрерывный сигнал",
                       "incident-wave file '%1' is a link that leads out of the task folder (the kernel takes signal "
                       "files only from the task folder and its subfolders) - the signal waveform is lost, the port is "
                       "switched to a continuous signal")
                        .arg(fileName));
    case SideSignal::Unread:
        return lost(tr("файл падающей волны «%1» не прочитан: %2 — форма сигнала потеряна, вход переведён на "
                       "непрерывный сигнал",
                       "incident-wave file '%1' was not read: %2 - the signal waveform is lost, the port is switched "
                       "to a continuous signal")
                        .arg(fileName, side.reason));
    case SideSignal::Missing:
        return lost(tr("файл падающей волны «%1» рядом с заданием не найден — форма сигнала потеряна, вход переведён "
                       "на непрерывный сигнал. Положите файл рядом и откройте задание заново",
                       "incident-wave file '%1' was not found next to the task - the signal waveform is lost, the "
                       "port is switched to a continuous signal. Put the file next to the task and open the task "
                       "again")
                        .arg(fileName));
    case SideSignal::Read:
        break;
    }
    port->signal.source = 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The stored name drops everything after its last dot, so "pulse.sig" and "pulse" both give
    // "pulse".
    port->sigFile = dot < 0 ? name : name.left(dot);
    port->wave = side.wave;
    // A file with a marker was written by this program, so its shape is taken as parsed, with no
    // warning.
    if (side.marker)
        return true;
    // A file made elsewhere: its rows became a table, so nothing of it is lost.
    const Waveshape& ws = side.wave;
    const int tones = int(ws.tones.size());
    // Only the count is reported here; the tone list itself is kept as parsed.
    if (tones > 99)
        ctx.warn(line, tr("в файле «%1» строка #FREQ называет %2, а пакет берёт не больше %3: обработаются первые %3, "
                          "остальные %4 будут отброшены",
                          "in file '%1' the #FREQ line names %2, but the package takes at most %3: the first %3 will be "
                          "processed, the remaining %4 will be discarded")
                           .arg(fileName,
                                english() ? plural(tones, QStringLiteral("tone"), QStringLiteral("tones"),
                                                   QStringLiteral("tones"))
                                          : plural(tones, QString::fromUtf8("тон"), QString::fromUtf8("тона"),
                                                   QString::fromUtf8("тонов")))
                           .arg(99)
                           .arg(tones - 99));
    // Either way the table is kept, and the function still reports the signal as restored.
    if (ws.table.size() < 2)
        ctx.warn(line, tr("в файле «%1» меньше двух точек — ядро его не примет",
                          "file '%1' has fewer than two points - the kernel will not accept it")
                           .arg(fileName));
    else
        ctx.warn(line, tr("файл «%1» сделан не этой программой: форма взята таблицей из %2 точек — так ничего не "
                          "потеряется",
                          "file '%1' was not made by this program: the waveform is taken as a table of %2 points - "
                          "this way nothing is lost")
                           .arg(fileName, QString::number(ws.table.size())));
    return true;
}

}  // namespace reader
}  // namespace quz
