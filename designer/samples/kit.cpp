/*
 * Implements the task builder and the free helpers of the sample toolbox. A Builder gathers a
 * quz::Project step by step: frequencies, outputs and run time are set on it, and shapes and ports
 * are appended with ids drawn from one shared counter. done() then copies the task out. The free
 * functions pick grid steps and run times from physical sizes and format the numbers shown in
 * result rows.
 */
#include "kit.h"

#include "timing.h"

#include <algorithm>
#include <cmath>

namespace quz::samples::kit {

namespace {

// Speed of light in the toolbox's units, so length / kC is a travel time in ns.
constexpr double kC = 299.792458;  // mm/ns
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

Builder::Builder(const QString& title)
{
    project.name = title;
}

void Builder::freq(double f)
{
    project.freqs = {f};
}

// Replaces any earlier frequency list; band() rounds each point to 0.001 GHz.
void Builder::freqs(double f1, double f2, int n)
{
    project.freqs = band(f1, f2, n);
}

void Builder::outputs(bool sMatrix, bool pattern)
{
    // All three output files take the task name, so name the task before calling this.
    project.outFile = project.name;
    project.sFile = project.name;
    project.patternFile = project.name;
    project.sMatrix = sMatrix;
    project.pattern = pattern;
    project.topology = false;
    project.fields = 0;
}

// Example: t = 37 gives a run of 40 ns and w = max(10, 3) = 10, so both windows span 30..40; t = 8
// gives 10 ns and w = max(2.5, 3) = 3, windows 7..10.
double Builder::time(double t)
{
    project.time = 5 * std::ceil(t / 5);
    const double w = std::max(0.25 * project.time, 3.0);
    project.sTMin = project.patternTMin = project.time - w;
    project.sTMax = project.patternTMax = project.time;
    return w;
}

// Every edge starts with the shape's material. The reference points into project.shapes, whose
// storage may move on the next append.
quz::Shape& Builder::addShape(const QString& name, quz::ShapeKind kind, quz::Material material)
{
    quz::Shape s;
    s.id = nextId++;
    s.name = name;
    s.kind = kind;
    s.material = material;
    for (quz::Edge& e : s.edges)
        e.material = material;
    project.shapes.append(s);
    return project.shapes.last();
}

// Corners may come in any order; they are sorted so that x1 <= x2 and y1 <= y2.
quz::Shape& Builder::rect(const QString& name, quz::Material material, double x1, double x2, double y1,
                          double y2)
{
    quz::Shape& s = addShape(name, quz::Rect, material);
    s.x1 = std::min(x1, x2);
    s.x2 = std::max(x1, x2);
    s.y1 = std::min(y1, y2);
    s.y2 = std::max(y1, y2);
    return s;
}

quz::Shape& Builder::dielectric(const QString& name, double eps, double x1, double x2, double y1, double y2)
{
    quz::Shape& s = rect(name, quz::Dielectric, x1, x2, y1, y2);
    s.eps = eps;
    return s;
}

// A full disc: inner radius 0 and angles from 0 to 2 pi.
quz::Shape& Builder::circle(const QString& name, quz::Material material, QPointF centre, double r)
{
    quz::Shape& s = addShape(name, quz::Circle, material);
    s.center = centre;
    s.r1 = 0;
    s.r2 = r;
    s.a1 = 0;
    s.a2 = kTwoPi;
    return s;
}

quz::Shape& Builder::polygon(const QString& name, quz::Material material, const QList<QPointF>& points)
{
    quz::Shape& s = addShape(name, quz::Polygon, material);
    s.points = points;
    return s;
}

quz::Shape& Builder::polyline(const QString& name, quz::Material material, const QList<QPointF>& points)
{
    quz::Shape& s = addShape(name, quz::Polyline, material);
    s.points = points;
    return s;
}

void Builder::guideX(const QString& name, double x1, double x2, double y1, double y2)
{
    // The wall thickness is the current DELTA, so project.delta must be set before this call.
    const double d = project.delta;
    rect(name + quz::tr(": нижняя стенка", ": bottom wall"), quz::Metal, x1, x2, y1 - d, y1);
    rect(name + quz::tr(": верхняя стенка", ": top wall"), quz::Metal, x1, x2, y2, y2 + d);
}

void Builder::absorberFrame(bool left, bool right, bool bottom, bool top, int cells)
{
    // With right and left on, the bottom and top strips run from b.xMin + t to b.xMax - t, so no
    // corner is covered twice.
    const double t = cells * project.delta;
    const quz::Box& b = project.box;
    if (right)
        rect(quz::tr("поглотитель справа", "absorber right"), quz::Absorber, b.xMax - t, b.xMax, b.yMin, b.yMax);
    if (left)
        rect(quz::tr("поглотитель слева", "absorber left"), quz::Absorber, b.xMin, b.xMin + t, b.yMin, b.yMax);
    const double x0 = left ? b.xMin + t : b.xMin;
    const double x1 = right ? b.xMax - t : b.xMax;
    if (bottom)
        rect(quz::tr("поглотитель снизу", "absorber bottom"), quz::Absorber, x0, x1, b.yMin, b.yMin + t);
    if (top)
        rect(quz::tr("поглотитель сверху", "absorber top"), quz::Absorber, x0, x1, b.yMax - t, b.yMax);
}

quz::Port& Builder::port(const QString& name, quz::PortSide side, double a, double b, bool active,
                         quz::PortMode mode)
{
    // The port takes its id from the same counter as the shapes, and its span is sorted so that
    // from <= to.
    quz::Port p;
    p.id = nextId++;
    p.name = name;
    p.side = side;
    p.from = std::min(a, b);
    p.to = std::max(a, b);
    p.active = active;
    p.mode = mode;
    project.ports.append(p);
    return project.ports.last();
}

// Works on a copy, so the builder is left unchanged and done() can be called more than once.
Build Builder::done(const QList<Row>& rows, const QStringList& notes) const
{
    Build b;
    b.project = project;
    if (b.project.pattern)
        b.project.patternTMax = quz::patternWindowSafeEnd(b.project, b.project.patternTMin, b.project.patternTMax);
    b.rows = rows;
    b.notes = notes;
    return b;
}

// Example: lambda = 30, nLambda = 20 gives 1.5, and s = 2, ns = 4 gives 0.5; v = 0.5 gives decade
// 0.1, mantissa 5 and step 0.5. v = 0.37 gives mantissa 3.7, which falls to 3, so the step is 0.3.
// A zero, negative or NaN v is returned as it is.
double chooseDelta(double lambda, double s, double nLambda, double ns)
{
    static const double ladder[] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
    const double v = std::min(lambda / nLambda, s / ns);
    if (!(v > 0) || !std::isfinite(v))
        return v;
    // Decade and mantissa with a relative tolerance: 0.3 / 0.1 is 2.9999999999999996 in
    // doubles and must still pick 3, and log10 of an exact power of ten may fall short.
    int k = static_cast<int>(std::floor(std::log10(v)));
    const auto decade = [](int k) { return k >= 0 ? std::pow(10.0, k) : 1 / std::pow(10.0, -k); };
    double m = v / decade(k);
    if (m >= 10 * (1 - 1e-9)) {
        ++k;
        m = v / decade(k);
    } else if (m < 1 - 1e-9) {
        --k;
        m = v / decade(k);
    }
    // The ladder rises, so the last entry not above the mantissa is the largest one that fits, and
    // never less than 1.
    double pick = ladder[0];
    for (double l : ladder)
        if (l <= m * (1 + 1e-9))
            pick = l;
    // Dividing by an exact power of ten keeps 3 / 10 the double nearest to 0.3.
    return k >= 0 ? pick * std::pow(10.0, k) : pick / std::pow(10.0, -k);
}

// Example: length 10 with step 3 gives n = ceil(3.33) = 4, so the step is 2.5. The 1e-9 keeps
// exact quotients such as 10 / 2.5 = 4 from rising to 5. The result is rounded to 1e-6 mm.
double deltaFitting(double length, double step)
{
    const double n = std::ceil(length / step - 1e-9);
    return std::round(length / n * 1000000) / 1000000;
}

double snap(double x, double step)
{
    // Rounds to the nearest multiple of step; halves round away from zero.
    return std::round(x / step) * step;
}

double settleTime(double length, double f, double fc, double extra)
{
    // Without a cut-off the wave moves at kC. With one, q = 1 - (fc/f)^2 scales the speed by
    // sqrt(q). Example: length 100, f = 5, fc = 3 gives q = 0.64 and v of about 239.8, so 600 /
    // 239.8 + 10 is about 12.5 ns plus extra.
    double v = kC;
    if (fc > 0) {
        const double r = fc / f;
        double q = 1;
        if (r > 0.95)
            q = 0.0975;  // the value at r = 0.95: near cut-off the group speed is not followed down
        else if (r >= 0)
            q = 1 - r * r;
        v = kC * std::sqrt(q);
    }
    return 6 * length / v + 10 + extra;
}

QString db(double ratio)
{
    // Amplitude ratio in dB, one decimal; the clamp at 1e-12 sets a floor of -240.0 dB for a zero
    // ratio.
    return QString::number(20 * std::log10(std::max(ratio, 1e-12)), 'f', 1) + quz::tr(" дБ", " dB");
}

QString num(double x, int digits)
{
    if (x == 0)
        return QStringLiteral("0");
    // Example: 1.116e17 with 4 digits comes out as "1.116e+17" and is rewritten "1.116e17".
    // 1234567 comes out as "1.235e+06"; since 6 lies in range it is rewritten with max(0, 4 - 7) =
    // 0 decimals as "1234567".
    const QString g = QString::number(x, 'g', digits);
    const int e = g.indexOf(QLatin1Char('e'));
    if (e < 0)
        return g;
    // Written out, a density of 1e17 would be an 18-digit integer and an echo width at a null
    // thirty zeros: far from the usual range the stated digits are shown as mantissa and power.
    const int power = g.mid(e + 1).toInt();
    if (power >= 7 || power < -6)
        return g.left(e) + QLatin1Char('e') + QString::number(power);
    const int decimals = std::max(0, digits - (static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1));
    return QString::number(x, 'f', decimals);
}

QString ghz(double f)
{
    return num(f, 4) + quz::tr(" ГГц", " GHz");
}

QString mm(double x)
{
    return num(x, 4) + quz::tr(" мм", " mm");
}

QList<double> band(double f1, double f2, int n)
{
    // Fewer than two points, or an empty or reversed range, gives the single frequency f1.
    if (n < 2 || f1 >= f2)
        return {f1};
    QList<double> out;
    // Example: 1..2 GHz with n = 3 gives 1, 1.5, 2, each rounded to 0.001 GHz.
    for (int i = 0; i < n; ++i)
        out.append(std::round((f1 + i * (f2 - f1) / (n - 1)) * 1000) / 1000);
    return out;
}

}  // namespace quz::samples::kit
