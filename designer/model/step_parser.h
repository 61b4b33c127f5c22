// Step parser of the designer's task reader: cuts an expanded task text into raw
// steps ("#PARM" values in mm, ns and GHz, raw blocks, link anchors, outputs) and
// collects the block labels and variant titles from the comments of a task.
#pragma once

#include "expression.h"
#include "project.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace quz {

// Display names that the task writer puts in the comments of BLOCK lines.
QHash<int, QString> collectBlockLabels(const QString& text);

namespace reader {

// What one reading reports through: every warning carries its line of the expanded text.
// A signal file as read once per task: every port of every step that names it shares this.
struct SideSignal {
    enum State { Missing, Outside, Unread, Read };
    State state = Missing;
    QString reason;       // why an existing file was not read
    bool marker = false;  // the designer's service line was found
    Waveshape wave;
};

struct Ctx {
    QStringList* warnings = nullptr;
    QStringList* errors = nullptr;
    QString folder;
    bool unitsFirst = false;
    QList<int>* unitLines = nullptr;
    // Signal files by their name as written; a task names the same file in each of its steps.
    mutable QHash<QString, SideSignal> sideSignals;

    void warn(int line, const QString& message) const;
};

struct RawParams {
    AngleUnit angleUnit = Radian;
    double lengthFactor = 1;  // mm per length unit
    double timeFactor = 1;    // ns per time unit
    double freqFactor = 1;    // GHz per frequency unit
    LengthUnit lengthUnit = Mm;
    double delta = 1;
    double timeStart = 0;
    double timeEnd = 0;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    double freq = 0;
    bool timeUnitGiven = false;
};

struct RawBlock {
    int number = 0;
    int line = 0;
    int kind = 6;  // 0 rect, 1 circle, 2 polygon, 3 INPUT_X, 4 INPUT_Y, 5 FILE, 6 unknown
    QString primitive;
    QString suffix;
    bool moving = false;
    QStringList params;
    QList<QPair<QString, QString>> vertices;
    QStringList extra;
    QString text;
};

struct RawOutput {
    QString file;
    bool topology = false;
    bool fields = false;
    bool smatrix = false;
    QString smatrixFile;
    double smatrixTmin = 0;
    double smatrixTmax = 0;
    bool smatrixNoWindow = false;
    bool pattern = false;
    bool patternM = true;
    QString patternFile;
    double patternTmin = 0;
    double patternTmax = 0;
};

struct RawStep {
    int line = 0;
    RawParams params;
    QList<RawBlock> blocks;
    QHash<int, QPointF> anchors;  // mm
    RawOutput output;
    // The first earlier step whose #TOPOLOGY and #LINK_LIST sections read as this one's, or -1: a
    // step macro called once per frequency repeats thousands of blocks that need reading once.
    int sameShapesAs = -1;
    bool quiet = true;  // its reading warned of nothing
};

struct StepModel {
    double freq = 0;
    QList<Shape> shapes;
    QList<Port> ports;
    RawOutput output;
    bool plasma = false;
};

double evalOr(const Ctx& ctx, int line, const QString& what, const QString& expr, AngleUnit unit, double fallback,
              bool* valid = nullptr);
bool matchKey(const QString& line, QLatin1String key, QString* rest);
QStringList splitParams(const QString& text);
QList<RawStep> parseSteps(const Ctx& ctx, const QString& text, bool* headerSeen, bool* eofSeen);
void parseParm(const Ctx& ctx, const QStringList& lines, int firstLine, RawParams* params);
RawBlock parseBlock(const Ctx& ctx, int number, int line, const QStringList& body);
// Blocks parseBlock has read in this process: a task of many equal steps reads each block once,
// and tests count that.
qint64 blocksRead();
// Shapes handled in this process at each stage of reading a task: built from a step's blocks,
// looked at for wall sides to join, folded into the project. A task of many equal steps does each
// stage once for all of them, and tests count that as they count the blocks read.
enum class ShapeStage { Built, Joined, Folded };
void countShapes(ShapeStage stage, qsizetype shapes);
qint64 shapesCounted(ShapeStage stage);
void parseOutput(const Ctx& ctx, const QStringList& lines, int firstLine, const RawParams& params, RawOutput* output);
QStringList collectVariantTitles(const QString& text);

}  // namespace reader
}  // namespace quz
