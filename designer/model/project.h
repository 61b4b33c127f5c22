// Value model of one task of the designer: project, shapes, ports, signals, variants.
// Lengths in mm (y upward), times in ns, frequencies in GHz, sector angles and
// signal phases in radians, rotation-sweep angles in degrees.
#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <array>

namespace quz {

// Enumerations are plain 32-bit integers in the records; values outside the
// named ones may occur (read from files) and get the documented neutral meaning.
enum Kernel : int { H = 0, X = 1 };
enum Material : int { Metal = 0, MagneticWall = 1, Absorber = 2, Dielectric = 3 };
enum ShapeKind : int { Rect = 0, Circle = 1, Polygon = 2, Polyline = 3 };
enum LengthUnit : int { Mm = 0, Cm = 1, M = 2 };
enum PortSide : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };
enum PortMode : int { H10 = 0, PlaneWave = 1 };
enum Waveform : int {
    ToneComb = 0,
    Chirp = 1,
    SineBurst = 2,
    RfPulse = 3,
    VideoPulse = 4,
    Monocycle = 5,
    Trapezoid = 6,
    Sawtooth = 7,
    Triangle = 8,
    SquareWave = 9,
    CustomFormula = 10,
    CustomTable = 11
};

// Process-wide interface language of the library texts (false: Russian).
void setEnglish(bool english);
bool english();
// The literal of the current language; null or empty gives an empty text.
QString tr(const char* ru, const char* en);

struct Box {
    double xMin = 0;
    double xMax = 240;
    double yMin = 0;
    double yMax = 80;
};

struct Edge {
    bool present = true;
    bool own = false;
    Material material = Metal;
};

struct EpsProfile {
    bool on = false;
    bool fromFile = false;
    QString formula;
    QString file;
    bool ownOrigin = false;
    QPointF origin{0, 0};

    // The kernel computes the formula and also saves the node values under `file`.
    bool savesFile() const;
};

struct Plasma {
    bool nOn = false;
    double n = 0;  // m^-3
    QString nFile;
    QString bFile;
    QString yFile;
    bool bOn = false;
    double b = 0;  // T
    bool bExact = false;
    bool yOn = false;
    double y = 0;
    bool sigmaOn = false;
    double sigma = 0;  // S/m

    bool hasFile() const;
};

struct Shape {
    int id = 0;
    QString name;
    ShapeKind kind = Rect;
    Material material = Metal;
    double eps = 1.0;
    EpsProfile epsProfile;
    Plasma plasma;
    QString nText;
    QString bText;
    QString yText;
    QString sigmaText;
    bool plasmaOwnOrigin = false;
    QPointF plasmaOrigin{0, 0};
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;
    std::array<Edge, 4> edges{};  // bottom, right, top, left
    QPointF center{0, 0};
    double r1 = 0;
    double r2 = 0;
    double a1 = 0;  // rad
    double a2 = 0;  // rad
    QList<QPointF> points;
    double vx = 0;
    double vy = 0;

    bool isContour() const;
    bool hasEpsProfile() const;
    QPointF epsOrigin() const;
    bool hasUniformEdges() const;
    Material edgeMaterial(int side) const;
    QPointF edgeFrom(int side) const;
    QPointF edgeTo(int side) const;
    void bounds(double* xMin, double* xMax, double* yMin, double* yMax) const;
};

// a = Amp(t)·sin(2π·FREQ·t + phase), as the kernel formula writes it.
struct Signal {
    int source = 0;  // 0 kernel formula, 1 synthesised signal file
    int kind = 0;    // 0 continuous, 1 Gaussian pulse, 2 rectangular pulse
    double amp = 1.0;
    double phase = 0;   // rad
    double center = 0;  // ns
    double dur = 1.0;   // ns
};

struct Waveshape {
    Waveform kind = ToneComb;
    double amp = 1;
    double start = 0;   // ns
    double dur = 40;    // ns
    double f1 = 3.0;    // GHz
    double f2 = 4.8;    // GHz
    int toneCount = 10;
    int periods = 1;
    double width = 0.2;  // ns
    double rise = 0.05;  // ns
    double fall = 0.05;  // ns
    QString expr;
    QList<QPointF> table;  // (t ns, a)
    QList<double> tones;   // GHz
};

struct Port {
    int id = 0;
    QString name;
    PortSide side = Left;
    double from = 0;
    double to = 0;
    double plane = 0;
    bool ownPlane = false;
    bool active = false;
    PortMode mode = H10;
    Signal signal;
    Waveshape wave;
    QString sigFile;
    double eps = 1.0;
    bool epsAuto = true;
};

struct Variant {
    QString title;
    QString suffix;
    QList<int> disabled;
};

struct MacroFiles {
    QString main;
    QString includeName;
    QString include;
};

struct TaskChunk {
    QString name;
    QString text;
    QString includeName;
    QString include;
    QList<double> freqs;
    QList<QString> sFiles;
};

struct Project {
    QString name;
    QString description;
    Kernel kernel = H;
    LengthUnit lengthUnit = Mm;
    Box box;
    double delta = 1;   // mm
    double time = 115;  // ns
    QList<double> freqs;
    QList<Shape> shapes;
    QList<Port> ports;
    QString outFile;
    bool topology = true;
    int fields = 0;
    bool sMatrix = true;
    QString sFile;
    double sTMin = 100;
    double sTMax = 110;
    bool sWindowAlways = false;
    bool pattern = false;
    QString patternFile;
    double patternTMin = 100;
    double patternTMax = 110;
    bool timeReport = false;
    QList<Variant> variants;
    QList<int> excitation;
    bool sweep = false;
    QList<int> sweepShapes;
    bool pivotAuto = true;
    QPointF pivot{0, 0};
    QList<double> sweepAngles;
    bool sweepReference = true;
    bool split = false;
    int freqsPerTask = 10;

    QList<Port> activePorts() const;
    int portOrdinal(int id) const;
    int nextFreeId() const;
    int stepCount() const;
    int chunkCount() const;
};

// A block number for a new block: the one after `largest`, or, when `largest` is already the
// greatest 32-bit number (a task may say BLOCK 2147483647), the smallest number not `taken`.
int freeBlockNumber(int largest, const QSet<int>& taken);

// Field-by-field equality: tells whether a task changed since it was last saved. A field added
// to a record must be added to its comparison too.
bool operator==(const Box& a, const Box& b);
bool operator==(const Edge& a, const Edge& b);
bool operator==(const EpsProfile& a, const EpsProfile& b);
bool operator==(const Plasma& a, const Plasma& b);
bool operator==(const Shape& a, const Shape& b);
bool operator==(const Signal& a, const Signal& b);
bool operator==(const Waveshape& a, const Waveshape& b);
bool operator==(const Port& a, const Port& b);
bool operator==(const Variant& a, const Variant& b);
bool operator==(const Project& a, const Project& b);
inline bool operator!=(const Project& a, const Project& b) { return !(a == b); }

}  // namespace quz
