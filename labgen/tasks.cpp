#include "tasks.h"

namespace labgen {

namespace {

quz::Shape rect(int id, const QString& name, double x1, double x2, double y1, double y2,
                quz::Material material = quz::Metal)
{
    quz::Shape s;
    s.id = id;
    s.name = name;
    s.kind = quz::Rect;
    s.material = material;
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
    return s;
}

// A port across the whole guide, between the walls at y 10 and y 70.
quz::Port port(int id, const QString& name, quz::PortSide side, bool active)
{
    quz::Port p;
    p.id = id;
    p.name = name;
    p.side = side;
    p.from = 10;
    p.to = 70;
    p.active = active;
    return p;
}

void addWalls(quz::Project* p)
{
    p->shapes << rect(1, QStringLiteral("нижняя стенка"), 0, 240, 9, 10)
              << rect(2, QStringLiteral("верхняя стенка"), 0, 240, 70, 71);
}

void addPorts(quz::Project* p, quz::PortSide excited)
{
    p->ports << port(7, QStringLiteral("вход 1"), quz::Left, excited == quz::Left)
             << port(12, QStringLiteral("вход 2"), quz::Right, excited == quz::Right);
}

void setOutputs(quz::Project* p, const QString& outFile, const QString& sFile)
{
    p->outFile = outFile;
    p->sMatrix = true;
    p->sFile = sFile;
    p->topology = true;
    p->fields = 0;
}

// first, first + step, ... with `count` values, each computed as first + step * i.
QList<double> frequencyGrid(double first, double step, int count)
{
    QList<double> f;
    for (int i = 0; i < count; ++i)
        f << first + step * i;
    return f;
}

}  // namespace

quz::Project lr2(bool plasma, quz::PortSide excited, const QString& name, const QString& prefix)
{
    quz::Project p;
    p.name = name;
    p.kernel = quz::X;
    p.box = {0, 240, 0, 80};
    p.delta = 1;
    p.time = 115;
    addWalls(&p);
    if (plasma) {
        quz::Shape s = rect(20, QStringLiteral("замагниченная плазма"), 100, 140, 20, 60);
        s.plasma.nOn = true;
        s.plasma.n = 3.1e17;
        s.plasma.bOn = true;
        s.plasma.b = 0.071;
        // B exactly over the plasma: the kernel halves N at the block's edge, and under a wider B
        // those edge nodes resonate at 4.06 GHz, beside the task's 4 GHz (the kernel then gives
        // |S11|² + |S21|² = 1.018 there); with B halved too they resonate at 3.67 GHz, off the band.
        s.plasma.bExact = true;
        p.shapes << s;
    }
    addPorts(&p, excited);
    setOutputs(&p, name, prefix);
    return p;
}

quz::Project labTask(const LabCase& row)
{
    quz::Project p = lr2(row.plasma, row.excited, QString::fromUtf8(row.name), QString::fromUtf8(row.prefix));
    p.freqs = {4.0};
    return p;
}

quz::Project sweepTask()
{
    quz::Project p = lr2(false, quz::Left, QStringLiteral("sweep"), QStringLiteral("wgm"));
    p.freqs = frequencyGrid(3.0, 0.1, 21);
    p.outFile = QStringLiteral("wgm");
    return p;
}

quz::Project wideTask()
{
    quz::Project p = lr2(false, quz::Left, QStringLiteral("wide"), QStringLiteral("wd"));
    // Within the 60 mm guide's single-mode band, 2.498...4.997 GHz: below it the kernels refuse the step.
    p.freqs = frequencyGrid(2.6, 0.05, 41);
    p.outFile = QStringLiteral("wd");
    return p;
}

quz::Project pulseTask()
{
    quz::Project p = lr2(false, quz::Left, QStringLiteral("pulse"), QStringLiteral("pg"));
    p.freqs = {4.0};
    quz::Signal& s = p.ports[0].signal;
    s.kind = 1;  // Gaussian pulse
    s.center = 20;
    s.dur = 5;
    return p;
}

quz::Project edgesTask()
{
    quz::Project p;
    p.name = QStringLiteral("edges");
    p.freqs = {4.0};
    // A rectangle with only its bottom and top sides acts as the two walls of the guide.
    quz::Shape guide = rect(1, QStringLiteral("волновод контуром"), 0, 240, 10, 70);
    guide.edges[1].present = false;
    guide.edges[3].present = false;
    quz::Shape iris;
    iris.id = 2;
    iris.name = QStringLiteral("диафрагма");
    iris.kind = quz::Polyline;
    iris.material = quz::Metal;
    iris.points = {QPointF(120, 10), QPointF(120, 25)};
    p.shapes << guide << iris;
    addPorts(&p, quz::Left);
    setOutputs(&p, QStringLiteral("edges"), QStringLiteral("edg"));
    return p;
}

quz::Project ultraTask()
{
    quz::Project p;
    p.name = QStringLiteral("ultra");
    p.freqs = {4.0};
    addWalls(&p);
    quz::Shape insert = rect(14, QStringLiteral("диэлектрическая вставка"), 60, 100, 10, 70, quz::Dielectric);
    insert.eps = 4;
    p.shapes << insert;
    addPorts(&p, quz::Left);
    p.excitation = {7, 12};
    p.variants << quz::Variant{QStringLiteral("пустой волновод"), QStringLiteral("wg"), {14}}
               << quz::Variant{QStringLiteral("с диэлектриком eps=4"), QStringLiteral("di"), {}};
    setOutputs(&p, QStringLiteral("u"), QStringLiteral("u"));
    return p;
}

quz::Project plshapesTask()
{
    quz::Project p = lr2(false, quz::Left, QStringLiteral("plshapes"), QStringLiteral("pls"));
    p.freqs = {5.5};
    quz::Shape column;
    column.id = 30;
    column.name = QStringLiteral("плазменный столб");
    column.kind = quz::Circle;
    column.material = quz::Metal;
    column.center = {120, 40};
    column.r1 = 0;
    column.r2 = 20;
    column.a1 = 0;
    column.a2 = 6.28;  // a little short of a full turn, as the task has always been written
    column.plasma.nOn = true;
    column.plasma.n = 1e17;
    column.plasma.bOn = true;
    column.plasma.b = 0.05;
    quz::Shape lossy = rect(31, QStringLiteral("область потерь"), 150, 170, 20, 60);
    lossy.plasma.nOn = true;
    lossy.plasma.n = 5e16;
    lossy.plasma.yOn = true;
    lossy.plasma.y = 0.02;
    p.shapes << column << lossy;
    return p;
}

}  // namespace labgen
