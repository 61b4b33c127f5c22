// Pieces shared by the task checks: shape labels, plasma tests, name tests and
// the per-shape and per-port checks that validation runs.
#pragma once

#include "diagnostics.h"
#include "emit.h"
#include "project.h"

#include <QPointF>
#include <QString>

namespace quz::checks {

// The largest sector angle the kernels accept (2 pi plus 1e-12), in radians.
constexpr double kMaxSectorAngle = 6.283185307180586;
// The number as the kernel reads it back from the task file.
double asWritten(double value);

// The end nodes (mm along the aperture) of a port as the kernels place it: the aperture is
// kept two grid steps inside the domain and each end goes to the nearest grid line.
struct NodeSpan {
    double first = 0;
    double last = 0;
};
NodeSpan portNodes(const Project& project, const Port& port);

// The grid as the kernels build it, in metres on the values as written: the box's far sides on
// its last grid lines. A zero step when the box or the step is not valid.
struct KernelGrid {
    double step = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
KernelGrid kernelGrid(const Project& project);

// Whether every point (metres) falls on one node as the kernels round them, half a step up and
// truncated; that node in mm. False for none, for more than one node and beyond an int.
bool oneNode(const QList<QPointF>& points, double xMin, double yMin, double step, QPointF* node);

// The first of a shape's blocks that the kernels refuse while they build the grid, where the check
// can place it as they do: a fill (a dielectric, plasma or permittivity-profile rectangle, sector
// or polygon) whose box the grid turns over or that takes in no grid point, or a rectangle's side
// written as a line of its own whose vertices fall on one node.
struct BlockRefusal {
    enum Kind { None, Outside, NoNode, SideOnOneNode };
    Kind kind = None;
    bool known = false;  // every block of the shape is a fill placed here
    int block = 0;
    QString axis;    // "X" or "Y", for Outside
    QString kernel;  // the kernel's text
    int side = -1;   // for SideOnOneNode: 0 bottom, 1 right, 2 top, 3 left
    QPointF node;    // for SideOnOneNode: the node, mm
};
// `blocks`: the blocks the writer writes for the shape.
BlockRefusal blockRefusal(const Project& project, const Shape& shape, const QList<writer::EmittedBlock>& blocks);

// What a run of steps that the kernel all stops ends with: " (RESULT 2 ...)".
QString stoppedSteps(const Project& project);

// The shape's name, or "shape N" with its block number.
QString shapeLabel(const Shape& shape);
bool moves(const Shape& shape);
bool plasmaOn(const Shape& shape);
bool plainDielectric(const Shape& shape);
// The shape carries a plasma density: N on with a non-zero number, a file or a formula.
bool hasConcentration(const Shape& shape);

// The first character of `name` that a file name written by the designer must
// not hold (path separators, characters that run scripts or the task language
// treat specially, control characters), or a null character.
QChar unsafeNameChar(const QString& name);
// Appends the errors for a name that becomes part of a file name: characters
// that CP1251 cannot hold, and characters unsafe in file names and run scripts.
// `what` names the item in the current language ("the task name").
void checkFileNamePart(const QString& name, const QString& what, Diagnostics* diagnostics);

// Geometry, plasma and permittivity-profile checks of one shape.
// `blocks`: the blocks the writer writes for the shape.
void checkShape(const Project& project, const Shape& shape, const QList<writer::EmittedBlock>& blocks,
                Diagnostics* diagnostics);
// Checks of one port whose incident wave comes from a signal file.
void checkFileSignal(const Project& project, const Port& port, Diagnostics* diagnostics);

}  // namespace quz::checks
