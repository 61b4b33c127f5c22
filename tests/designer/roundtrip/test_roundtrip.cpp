// Round trip of the task writer and the task reader: a project written in each form is read
// back into the same project, without warnings, and written again into the same text.
#include "../writer/fixtures.h"
#include "project_diff.h"
#include "quz.h"  // the whole library, writer and reader included
#include "test_folders.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace quz;

// Circles below span a full turn with angles from 0 to 2*kPi.
const double kPi = 3.14159265358979323846;

// A shape or port of the writer's fixtures with a label.
template <class T>
T named(T item, const char* name)
{
    // The item is taken by value, so the fixture's object is renamed in a copy.
    item.name = QString::fromUtf8(name);
    return item;
}

Shape rect(int id, const char* name, Material m, double x1, double x2, double y1, double y2)
{
    // Reorders the arguments, since fixtures::rect takes the material last.
    return named(fixtures::rect(id, x1, x2, y1, y2, m), name);
}

Shape dielectric(int id, const char* name, double eps, double x1, double x2, double y1, double y2)
{
    return named(fixtures::dielectric(id, eps, x1, x2, y1, y2), name);
}

Shape circle(int id, const char* name, Material m, QPointF c, double r1, double r2, double a1, double a2)
{
    // Only the fields a circle uses are set; everything else keeps the Shape defaults.
    Shape s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = Circle;
    s.material = m;
    s.center = c;
    s.r1 = r1;
    s.r2 = r2;
    s.a1 = a1;
    s.a2 = a2;
    return s;
}

// The same point list serves both the Polygon and the Polyline kinds in the cases below.
Shape polygon(int id, const char* name, Material m, ShapeKind kind, const QList<QPointF>& points)
{
    Shape s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    s.material = m;
    s.points = points;
    return s;
}

Port port(int id, const char* name, PortSide side, double from, double to, bool active)
{
    return named(fixtures::port(id, side, from, to, active), name);
}

// A waveguide section with walls, an insert, a driven and a matched port.
Project base(const char* name)
{
    // Ids 1 to 5 are used here for three shapes and two ports, so the cases add their own items
    // from id 6. The walls cover y 0..5 and 75..80 along x 0..240, and both ports span the gap
    // between them. Only port 4 is active.
    Project p;
    p.name = QString::fromUtf8(name);
    p.outFile = QStringLiteral("sig");
    p.sFile = QStringLiteral("sm");
    p.freqs = {3.5};
    p.shapes << rect(1, "top wall", Metal, 0, 240, 75, 80) << rect(2, "bottom wall", Metal, 0, 240, 0, 5)
             << dielectric(3, "insert", 2.2, 100, 140, 5, 75);
    Port in = port(4, "in", Left, 5, 75, true);
    // A non-default amplitude and phase check that the formula signal survives the round trip.
    in.signal.amp = 2;
    in.signal.phase = 0.5;
    p.ports << in << port(5, "out", Right, 5, 75, false);
    return p;
}

Project singleForm()
{
    Project p = base("single");
    // The description has a blank line and Cyrillic text, and the test still requires writeTask to
    // replace no characters.
    p.description = QString::fromUtf8("Waveguide with an insert\n\nKernel: lamvex_h\nЯдро: lamvex_h");
    p.box = Box{-10, 250, 0, 80};
    p.delta = 0.5;
    p.time = 130;
    p.shapes << rect(6, "absorber", Absorber, 200, 240, 5, 20)
             << circle(7, "post", MagneticWall, QPointF(60, 40), 2, 6, 0, 2 * kPi)
             << polygon(8, "wedge", Metal, Polygon, {{150, 5}, {170, 5}, {160, 30}})
             << polygon(9, "wire", Metal, Polyline, {{180, 40}, {190, 60}});
    Shape frame = rect(10, "frame", Metal, 200, 230, 40, 70);  // open at the top, an absorbing right side
    frame.edges[2].present = false;
    frame.edges[1].own = true;
    frame.edges[1].material = Absorber;
    p.shapes << frame;
    p.ports[1].eps = 3;
    p.ports[1].epsAuto = false;
    p.fields = 1;
    p.sTMin = 90;
    p.sTMax = 100;
    p.pattern = true;
    p.patternFile = QStringLiteral("dn");
    p.patternTMin = 95;
    p.patternTMax = 105;
    return p;
}

Project macroForm()
{
    Project p = base("macro");
    p.freqs = {3.0, 3.5, 4.25};
    p.fields = 2;
    p.topology = false;
    p.ports[0].signal.kind = 1;  // Gaussian pulse
    p.ports[0].signal.amp = 1.5;
    p.ports[0].signal.center = 20;
    p.ports[0].signal.dur = 5;
    p.pattern = true;
    p.patternFile = QStringLiteral("dn");
    return p;
}

Project variantsAndQueue()
{
    Project p = base("variants");
    p.freqs = {3.0, 4.0};
    p.shapes << dielectric(6, "slab", 4.0, 60, 80, 5, 75);
    p.ports[0].signal.kind = 2;  // rectangular pulse
    p.ports[0].signal.center = 30;
    p.ports[0].signal.dur = 20;
    p.ports[1].signal.amp = 0.5;
    p.ports[1].signal.phase = 1;
    // Each variant disables one shape by id: 'wide' removes the insert (3) and 'narrow' removes
    // the slab (6).
    Variant wide{QStringLiteral("Wide gap"), QStringLiteral("wide"), {3}};
    Variant narrow{QStringLiteral("Narrow gap"), QStringLiteral("narrow"), {6}};
    p.variants << wide << narrow;
    // Both ports are queued, so carried counts 2 variants × 2 ports × 2 frequencies = 8 steps.
    p.excitation = {4, 5};
    p.fields = 1;
    p.pattern = true;
    p.patternFile = QStringLiteral("dn");
    return p;
}

Project splitGrid()
{
    Project p = base("split");
    p.freqs = {3.0, 3.25, 3.5, 3.75, 4.0};
    p.split = true;
    // Five frequencies at two per task give three parts: {3, 3.25}, {3.5, 3.75} and {4}.
    p.freqsPerTask = 2;
    p.pattern = true;
    p.patternFile = QStringLiteral("dn");
    return p;
}

Project sweepWithReference()
{
    Project p = base("sweep");
    p.shapes << polygon(6, "fin", Metal, Polygon, {{150, 20}, {170, 20}, {160, 50}})
             << circle(7, "vane", Dielectric, QPointF(120, 40), 5, 15, 0.5, 1.5);
    p.shapes[6].eps = 3;
    Shape bracket = rect(8, "bracket", MagneticWall, 60, 80, 30, 50);
    bracket.edges[3].present = false;
    p.shapes << bracket;
    p.sweep = true;
    // All four rotated shapes exist, and with the reference step the sweep has 3 + 1 = 4 steps.
    p.sweepShapes = {3, 6, 7, 8};
    p.sweepAngles = {0, 30, -15};
    // With pivotAuto off, the given pivot is carried as is; with it on, carried would use
    // sweepPivot instead.
    p.pivotAuto = false;
    p.pivot = QPointF(125, 40);
    p.fields = 1;
    return p;
}

Project sweepWithoutReference()
{
    Project p = base("turn");
    p.sweep = true;
    p.sweepShapes = {3};
    p.sweepAngles = {10, 20};
    // Without the reference step there are two steps, one per angle.
    p.sweepReference = false;
    // A single queued port is cleared by carried, which leaves port 4 as the active port.
    p.excitation = {4};
    p.ports[1].signal.amp = 3;  // never excited
    return p;
}

Project signalFilePorts()
{
    Project p = base("wideband");
    p.freqs = {3.0};
    // With source 1 the port reads a signal file. sigFile stays empty, so carried expects the name
    // signalFileName gives.
    p.ports[0].signal.source = 1;
    p.ports[0].wave.kind = Chirp;
    p.ports[0].wave.f1 = 2;
    p.ports[0].wave.f2 = 4;
    p.ports[0].wave.dur = 30;
    return p;
}

Project signalFileWithWindow()
{
    Project p = signalFilePorts();
    p.name = QStringLiteral("windowed");
    p.freqs = {3.0, 3.2};
    // Keeps the S-matrix window even though the first step's port reads a file.
    p.sWindowAlways = true;
    p.ports[0].sigFile = QStringLiteral("burst");
    p.ports[0].wave.kind = SineBurst;
    p.ports[0].wave.f1 = 3.1;
    p.ports[0].wave.periods = 4;
    return p;
}

Project dielectricProfiles()
{
    Project p = base("profiles");
    p.freqs = {3.0, 3.5};
    Shape saved = dielectric(6, "graded", 1, 20, 60, 5, 75);
    saved.epsProfile.on = true;
    saved.epsProfile.formula = QStringLiteral("2+0.01*x");
    saved.epsProfile.file = QStringLiteral("graded");
    Shape grid = dielectric(7, "measured", 1, 160, 200, 5, 40);
    grid.epsProfile.on = true;
    grid.epsProfile.fromFile = true;
    grid.epsProfile.file = QStringLiteral("grid");
    Shape lens = circle(8, "lens", Dielectric, QPointF(180, 60), 0, 10, 0, 2 * kPi);
    lens.epsProfile.on = true;
    lens.epsProfile.formula = QStringLiteral("3-r/10");
    Shape prism = polygon(9, "prism", Dielectric, Polygon, {{70, 20}, {75, 60}, {85, 60}, {90, 20}});
    prism.epsProfile.on = true;
    prism.epsProfile.formula = QStringLiteral("1.5+y/40");
    // The prism's profile has its own origin at its lower-left vertex, which the round trip must
    // keep.
    prism.epsProfile.ownOrigin = true;
    prism.epsProfile.origin = QPointF(70, 20);
    p.shapes << saved << grid << lens << prism;
    return p;
}

// The material of a plasma shape is not written: the reader leaves a shape metal and
// a shape read from a distribution file dielectric.
Project plasmaShapes()
{
    Project p = base("plasma");
    // Kernel X is set explicitly, but carried would pick it anyway because the shapes have plasma.
    p.kernel = X;
    Shape slab = rect(6, "plasma slab", Metal, 40, 60, 20, 60);
    slab.plasma.nOn = true;
    slab.plasma.n = 2e17;
    slab.plasma.bOn = true;
    slab.plasma.b = 0.1;
    slab.plasma.yOn = true;
    slab.plasma.y = 0.5;
    slab.plasma.sigmaOn = true;
    slab.plasma.sigma = 2;
    Shape column = circle(7, "plasma column", Metal, QPointF(170, 40), 0, 8, 0, 2 * kPi);
    column.plasma.nOn = true;
    column.plasma.n = 1e16;
    column.plasma.bOn = true;
    column.plasma.b = 0.25;
    column.plasma.bExact = true;
    Shape graded = rect(8, "graded plasma", Metal, 80, 96, 20, 60);
    graded.plasma.nOn = true;
    graded.nText = QStringLiteral("3*(1+x/20)");
    graded.plasmaOwnOrigin = true;
    graded.plasmaOrigin = QPointF(80, 40);
    Shape measured = rect(9, "measured plasma", Dielectric, 200, 220, 20, 60);
    measured.plasma.nOn = true;
    measured.plasma.nFile = QStringLiteral("density");
    p.shapes.removeAt(2);  // no insert: the plasma stands in vacuum
    p.shapes << slab << column << graded << measured;
    return p;
}

Project movingBlocks()
{
    Project p = base("moving");
    Shape belt = dielectric(6, "belt", 3, 20, 40, 10, 30);
    belt.vx = 0.5;
    belt.vy = -0.25;
    Shape wheel = circle(7, "wheel", Dielectric, QPointF(170, 40), 0, 10, 0, 2 * kPi);
    wheel.eps = 2;
    wheel.vy = 1.5;
    Shape kite = polygon(8, "kite", Dielectric, Polygon, {{200, 20}, {190, 40}, {200, 60}, {210, 40}});
    kite.eps = 5;
    kite.vx = -2;
    kite.vy = 0.125;
    p.shapes << belt << wheel << kite;
    return p;
}

Project portKinds()
{
    Project p = base("ports");
    p.kernel = X;  // chosen by the user, no plasma needs it
    p.shapes.removeAt(2);
    Port wave = port(6, "plane wave", Top, 20, 220, true);
    wave.mode = PlaneWave;
    wave.signal.amp = 0.75;
    Port inner = port(7, "inner probe", Left, 10, 70, false);
    inner.ownPlane = true;
    inner.plane = 30;
    // 80 mm wide, so that the task's frequencies lie above its 1.87 GHz cutoff.
    p.ports << wave << inner << port(8, "floor", Bottom, 80, 160, false);
    return p;
}

// Ports fed from signal files take turns with a kernel-formula port.
Project queuedSignalFiles()
{
    Project p = base("queued");
    p.freqs = {3.0, 3.5};
    p.ports[0].signal.source = 1;
    p.ports[0].wave.kind = RfPulse;
    p.ports[0].wave.f1 = 3.2;
    p.ports[0].wave.dur = 12;
    Port side = port(6, "side", Top, 150, 200, false);
    side.signal.source = 1;
    side.wave.kind = Monocycle;
    side.wave.width = 0.3;
    p.ports << side;
    p.ports[1].signal.amp = 0.5;
    // Ports 4 and 6 read files and port 5 uses a formula, so some step still has an S-matrix
    // window and sTMin and sTMax survive carried.
    p.excitation = {4, 6, 5};
    p.sTMin = 90;
    p.sTMax = 105;
    return p;
}

// Split parts read one signal file named after the whole task; the last part has one frequency.
Project splitWithSignalFile()
{
    Project p = signalFilePorts();
    p.name = QStringLiteral("band");
    p.freqs = {3.0, 3.5, 4.0};
    p.split = true;
    // Three frequencies at two per task leave part 2 with 4.0 alone.
    p.freqsPerTask = 2;
    return p;
}

// A port standing in a dielectric is matched to it; in the variant without the dielectric
// it stands in vacuum. Macro names of a long task name stay distinct.
Project matchedPortInVariants()
{
    Project p = base("a_rather_long_task_name_for_the_macros_x");
    p.freqs = {3.0, 4.0};
    p.shapes << dielectric(6, "filling", 2, 0, 20, 5, 75);
    // The first variant disables the filling, so carried judges the port medium with the filling
    // removed.
    p.variants << Variant{QStringLiteral("empty"), QStringLiteral("empty"), {6}}
               << Variant{QStringLiteral("filled"), QStringLiteral("filled"), {}};
    return p;
}

Project morePlasma()
{
    Project p = base("plasma2");
    p.kernel = X;
    p.shapes.removeAt(2);
    Shape prism = polygon(6, "plasma prism", Metal, Polygon, {{40, 20}, {45, 60}, {55, 60}, {60, 20}});
    prism.plasma.nOn = true;
    prism.plasma.n = 5e16;
    prism.plasma.yOn = true;
    prism.yText = QStringLiteral("0.1+x/1000");
    prism.plasma.sigmaOn = true;
    prism.sigmaText = QStringLiteral("2*y");
    prism.plasmaOwnOrigin = true;
    prism.plasmaOrigin = QPointF(50, 40);
    Shape block = rect(7, "plasma from files", Metal, 100, 130, 20, 60);
    block.plasma.nOn = true;
    block.plasma.n = 1e17;
    block.plasma.bOn = true;
    block.plasma.bFile = QStringLiteral("field");
    block.plasma.yOn = true;
    block.plasma.yFile = QStringLiteral("loss");
    Shape column = circle(8, "magnetised column", Metal, QPointF(180, 40), 0, 10, 0, 2 * kPi);
    column.plasma.nOn = true;
    column.plasma.n = 2e16;
    column.plasma.bOn = true;
    column.bText = QStringLiteral("0.2+x/500");
    p.shapes << prism << block << column;
    return p;
}

Project movedGridProfile()
{
    Project p = base("grids");
    Shape grid = dielectric(6, "measured", 1, 160, 200, 5, 40);
    grid.epsProfile.on = true;
    grid.epsProfile.fromFile = true;
    grid.epsProfile.file = QStringLiteral("grid");
    grid.epsProfile.ownOrigin = true;
    // The grid keeps its own origin at the shape's corner, which the reader must restore.
    grid.epsProfile.origin = QPointF(160, 5);
    p.shapes << grid;
    return p;
}

// The name feeds SCOPED_TRACE, and build returns a fresh project on each call.
struct Case {
    const char* name;
    std::function<Project()> build;
};

const Case kCases[] = {
    {"single form", singleForm},
    {"macro form", macroForm},
    {"variants and excitation queue", variantsAndQueue},
    {"split frequency grid", splitGrid},
    {"rotation sweep with reference step", sweepWithReference},
    {"rotation sweep without reference step", sweepWithoutReference},
    {"signal-file port", signalFilePorts},
    {"signal-file port with S-matrix window", signalFileWithWindow},
    {"dielectric profiles", dielectricProfiles},
    {"plasma", plasmaShapes},
    {"moving blocks", movingBlocks},
    {"port kinds", portKinds},
    {"queued signal-file ports", queuedSignalFiles},
    {"split grid with a signal file", splitWithSignalFile},
    {"matched port in variants", matchedPortInVariants},
    {"plasma formulas and files", morePlasma},
    {"grid profile with its own origin", movedGridProfile},
};

bool sweeping(const Project& p)
{
    // A sweep counts only when it has both shapes and angles; otherwise carried treats the project
    // as not sweeping.
    return p.sweep && !p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty();
}

bool hasPlasma(const Shape& s)
{
    // Any one of the four plasma switches makes the shape a plasma shape, and that selects kernel
    // X in carried.
    return s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn;
}

// The project as the task language carries it: what a task file cannot hold is set the way
// the reader restores it.
Project carried(const Project& original)
{
    // Starts from the original and changes only what the task text cannot hold.
    Project p = original;
    // The result is X when the project already uses X or any shape has plasma, and H otherwise;
    // portKinds keeps X without plasma.
    p.kernel = p.kernel == X || std::any_of(p.shapes.cbegin(), p.shapes.cend(), hasPlasma) ? X : H;
    // The time report, the split and the batch size are not written, so they take the values the
    // reader restores.
    p.timeReport = false;
    p.split = false;
    p.freqsPerTask = 10;
    const bool sweep = sweeping(p);
    // A sweep runs at the first frequency only.
    if (sweep && p.freqs.size() > 1)
        p.freqs = {p.freqs.first()};
    // Counts the task's steps. sweepWithReference gives 3 angles + 1 = 4, and variantsAndQueue
    // gives 2 × 2 × 2 = 8; an empty variant or excitation list counts as 1.
    int steps = sweep ? int(p.sweepAngles.size()) + (p.sweepReference ? 1 : 0)
                      : int(std::max<qsizetype>(1, p.variants.size()) * std::max<qsizetype>(1, p.excitation.size())
                            * p.freqs.size());
    if (p.fields == 1 && steps == 1)
        p.fields = 2;  // one step exporting fields is both "first step only" and "every step"

    // Port permittivity is judged in the first variant, or with every shape present when the
    // project sweeps or has no variants.
    const Variant* firstVariant = sweep || p.variants.isEmpty() ? nullptr : &p.variants.first();
    QList<Port> ports = p.ports;
    for (Port& port : ports) {
        // Without a queue a port is excited when it is active; with a queue it is excited when
        // queued, and only the first queued port stays active. In queuedSignalFiles, ports 4, 6
        // and 5 are all excited and port 4 alone is active.
        const bool excited = p.excitation.isEmpty() ? port.active : p.excitation.contains(port.id);
        port.active = p.excitation.isEmpty() ? port.active : port.id == p.excitation.first();
        // An unexcited port keeps no signal, so sweepWithoutReference's port 5 loses its amplitude
        // 3.
        if (!excited) {
            port.signal = Signal();
            port.wave = Waveshape();
            port.sigFile.clear();
        } else if (port.signal.source == 1) {
            if (port.sigFile.isEmpty())
                port.sigFile = signalFileName(original, port);
            const double phase = port.signal.phase;
            port.signal = Signal();
            port.signal.source = 1;
            port.signal.phase = phase;
        } else {
            port.wave = Waveshape();
            port.sigFile.clear();
            if (port.signal.kind == 0) {
                port.signal.center = Signal().center;
                port.signal.dur = Signal().dur;
            }
        }
        // epsAuto is set when the port's eps equals the eps of its medium within 1e-9.
        port.eps = portEps(original, port, firstVariant);
        port.epsAuto = std::fabs(port.eps - portMediumEps(original, port, firstVariant)) <= 1e-9;
    }
    p.ports = ports;
    if (p.excitation.size() == 1)
        p.excitation.clear();  // one queued port is a single group of steps with that port active

    // Disabled ids survive only for shapes that exist, and they follow the order of the shape
    // list.
    for (Variant& v : p.variants) {
        QList<int> disabled;
        for (const Shape& s : p.shapes)
            if (v.disabled.contains(s.id))
                disabled << s.id;
        v.disabled = disabled;
    }
    // A sweep drops the variants, takes the computed pivot when the pivot is automatic, and keeps
    // only existing rotated shapes, in shape order.
    if (sweep) {
        p.variants.clear();
        if (p.pivotAuto)
            p.pivot = sweepPivot(original);
        QList<int> rotated;
        for (const Shape& s : p.shapes)
            if (p.sweepShapes.contains(s.id))
                rotated << s.id;
        p.sweepShapes = rotated;
    } else {
        // Without a sweep, every sweep field is set to the value the reader gives a task without
        // one.
        p.sweep = false;
        p.sweepShapes.clear();
        p.sweepAngles.clear();
        p.pivotAuto = true;
        p.pivot = QPointF();
        p.sweepReference = true;
    }

    // A default project supplies the values for fields the task leaves out.
    const Project defaults;
    // Without an S-matrix, its file, window times and window flag are not carried.
    if (!p.sMatrix) {
        p.sFile.clear();
        p.sTMin = defaults.sTMin;
        p.sTMax = defaults.sTMax;
        p.sWindowAlways = false;
    } else {
        // Steps whose excited port reads a signal file have no window unless it is kept for them.
        auto fileSignal = [&original](int excited) {
            for (const Port& port : original.ports)
                if (port.signal.source == 1 && (excited < 0 ? port.active : port.id == excited))
                    return true;
            return false;
        };
        // fileFirst is true when the first step's port reads a file, and windowSomewhere when some
        // group uses a formula port. In signalFilePorts there is no queue and port 4 reads a file,
        // so the window times fall back to the defaults unless sWindowAlways is set, as in
        // signalFileWithWindow.
        const bool fileFirst = fileSignal(original.excitation.value(0, -1));
        bool windowSomewhere = !fileFirst;
        for (int excited : original.excitation)
            windowSomewhere = windowSomewhere || !fileSignal(excited);
        const bool fileSignalFirst = fileFirst;
        if (!p.sWindowAlways && !windowSomewhere) {
            p.sTMin = defaults.sTMin;
            p.sTMax = defaults.sTMax;
        }
        // The flag reads back as set whenever the first step's port does not read a file, as with
        // base's formula-driven port 4.
        p.sWindowAlways = p.sWindowAlways || !fileSignalFirst;
    }
    if (!p.pattern) {
        p.patternFile.clear();
        p.patternTMin = defaults.patternTMin;
        p.patternTMax = defaults.patternTMax;
    }
    return p;
}

// One part of a split grid as the writer makes it: a task of its own.
Project splitPart(const Project& p, int i, int n)
{
    // A part is a task of its own, so its split flag is off.
    Project part = p;
    part.split = false;
    // i counts from 1, and mid clips the last slice: part 3 of splitGrid holds {4}.
    part.freqs = p.freqs.mid((i - 1) * p.freqsPerTask, p.freqsPerTask);
    const QString suffix = QStringLiteral("_%1").arg(i);
    part.name += suffix;
    part.outFile += suffix;
    if (!part.sFile.isEmpty())
        part.sFile += suffix;
    if (!part.patternFile.isEmpty())
        part.patternFile += suffix;
    for (Port& port : part.ports)
        if (port.signal.source == 1 && port.sigFile.isEmpty())
            port.sigFile = signalFileName(p, port);
    auto f = [](double v) { return QString::number(v, 'g', 10); };
    // For part 3 of splitGrid this yields frequencies 4...4 GHz (1 pcs.) out of 3...4 GHz (5
    // pcs.); numbers use up to ten significant digits.
    part.description = tr("Часть %1 из %2: частоты %3...%4 ГГц (%5 шт.) из общей сетки %6...%7 ГГц (%8 шт.)",
                          "Part %1 of %2: frequencies %3...%4 GHz (%5 pcs.) out of the common grid %6...%7 GHz "
                          "(%8 pcs.)")
                           .arg(QString::number(i), QString::number(n), f(part.freqs.first()), f(part.freqs.last()),
                                QString::number(part.freqs.size()), f(p.freqs.first()), f(p.freqs.last()),
                                QString::number(p.freqs.size()));
    return part;
}

// The first line in which two texts differ, empty when they are equal.
std::string firstDifference(const QString& expected, const QString& actual)
{
    if (expected == actual)
        return std::string();
    const QStringList e = expected.split(QLatin1Char('\n'));
    const QStringList a = actual.split(QLatin1Char('\n'));
    // value(i) gives an empty string past the end, so a missing trailing line shows as ''. Line
    // numbers in the message count from 1.
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i)
        if (e.value(i) != a.value(i))
            return QStringLiteral("line %1: expected '%2' got '%3'").arg(i + 1).arg(e.value(i), a.value(i)).toStdString();
    return std::string();
}

class RoundTrip : public ::testing::TestWithParam<bool> {
protected:
    // The parameter selects English messages, and TearDown sets them back to Russian so that later
    // tests start from Russian.
    void SetUp() override { setEnglish(GetParam()); }
    void TearDown() override { setEnglish(false); }
};

TEST_P(RoundTrip, EveryFormReadsBackIntoTheSameProject)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Project original = c.build();
        // Only projects the checks let through are ever written by the designer.
        const Diagnostics checked = validate(original);
        EXPECT_TRUE(checked.errors.isEmpty()) << checked.errors.join(QLatin1Char('\n')).toStdString();
        // Each case writes into its own temporary folder.
        qortest::TempDir dir;
        ASSERT_TRUE(dir.isValid());
        const WriteResult written = writeTask(dir.path(), original, {});
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        // The written text must need no character replacement, or the names and description read
        // back could not match.
        ASSERT_FALSE(written.replacedChars);

        // One chunk per task file is produced; more than one chunk means a split grid whose parts
        // are compared separately.
        const QList<TaskChunk> chunks = emitChunks(original);
        ASSERT_FALSE(chunks.isEmpty());
        for (int i = 0; i < chunks.size(); ++i) {
            const TaskChunk& chunk = chunks.at(i);
            SCOPED_TRACE(chunk.name.toStdString());
            // Each part is compared with what the reader can restore of it, not with the raw
            // project.
            const Project expected =
                carried(chunks.size() > 1 ? splitPart(original, i + 1, int(chunks.size())) : original);
            const ReadResult read = readQuzFile(QDir(dir.path()).filePath(chunk.name + QStringLiteral(".quz")));
            EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join(QLatin1Char('\n')).toStdString();
            // Macros are expanded exactly when the chunk has an include file.
            EXPECT_EQ(read.macrosExpanded, !chunk.includeName.isEmpty());
            const QStringList diff = roundtrip::projectDiff(expected, read.project);
            EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();

            // Written again, the read project gives the same task text.
            const QList<TaskChunk> again = emitChunks(read.project);
            // carried turns split off, so the read project emits one chunk, whose text and include
            // must match the original chunk line for line.
            ASSERT_EQ(again.size(), 1);
            EXPECT_EQ(firstDifference(chunk.text, again.first().text), std::string());
            EXPECT_EQ(firstDifference(chunk.include, again.first().include), std::string());
        }
    }
}

// Runs every case once with English and once with Russian messages; the lambda gives each run a
// readable test name.
INSTANTIATE_TEST_SUITE_P(BothLanguages, RoundTrip, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("English") : std::string("Russian");
                         });

}  // namespace
