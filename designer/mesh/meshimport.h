// Task shapes from the plane section of an imported model: placement of section points in
// the task, centring in the computational domain, and the shapes with notes for the user.
// Lengths are millimetres.
#pragma once

#include "meshslice.h"
#include "project.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace quz {

// What to do with one model body; the import keeps one per mesh body, in body order.
struct BodyChoice {
    bool use = true;
    int kind = Metal;  // a quz::Material value
    double eps = 1.0;  // read for dielectrics only
};

// Section (u, v) to task (x, y): mirror u, then counter-clockwise quarter turns, then shift.
struct ImportPlacement {
    int quarterTurns = 0;  // modulo 4; -1 turns like 3
    bool mirror = false;
    double dx = 0;
    double dy = 0;
};

struct ImportShapes {
    QList<Shape> shapes;
    QStringList notes;
    // Convex pieces made from dielectric bodies.
    int count = 0;
};

QPointF placePoint(const QPointF& point, const ImportPlacement& placement);
// Shift that moves the centre of the placed section's box onto the centre of the domain; the
// placement's own shift is ignored. (0, 0) for a section without points.
QPointF centeringShift(const SliceResult& section, ImportPlacement placement, const Box& domain);
// The one-line origin note that the task description receives.
QString sliceProvenance(const QString& fileName, SlicePlane plane, double offset);
// Shapes of the used bodies with consecutive ids from firstId: outlines of metal, walls and
// absorbers as polygons or polylines, dielectric areas as convex pieces.
ImportShapes buildImportShapes(const Mesh& mesh, const SliceResult& section, const QList<BodyChoice>& choices,
                               const ImportPlacement& placement, int firstId);

}  // namespace quz
