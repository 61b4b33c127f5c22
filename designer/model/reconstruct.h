// Reconstruction of one parsed task step into the designer's shapes and ports.
#pragma once

#include "step_parser.h"

#include <QHash>

namespace quz {
namespace reader {

StepModel buildStep(const Ctx& ctx, const RawStep& step);
// Kind, velocity and geometry as one text: the identity of a shape's outline.
QString shapeGeometryKey(const Shape& shape);
// The plasma shapes of one step's shape list, each keyed once: a quantity block finds its shape
// through the hash of its key instead of re-keying every earlier shape. The list may only grow
// while the index is in use; the index takes in new shapes on the next merge.
struct PlasmaIndex {
    struct Entry {
        qsizetype shape = 0;
        QString key;
        double xl = 0, xh = 0, yl = 0, yh = 0;  // bounds, for the fitting of B and Y rectangles
    };
    QList<Entry> entries;                    // ascending shape index
    QHash<QString, QList<qsizetype>> byKey;  // key -> positions in entries, ascending
    qsizetype seen = 0;                      // shapes of the list looked at so far
    qint64 comparisons = 0;                  // candidate shapes weighed, for tests of the cost
};
// Puts a plasma quantity block into the shape of the list it belongs to (the latest that fits
// and does not hold the quantity yet); false keeps it separate. Without an index every earlier
// shape is keyed anew.
bool mergePlasmaInto(QList<Shape>* shapes, const Shape& shape, double delta, PlasmaIndex* index = nullptr);
void applyPlasma(Shape* shape, const QString& suffix, double value, const QString& text);
QString stripEpsExtension(const QString& name);
// Restores a port whose amplitude names a signal file in brackets; true when the port now uses the file.
bool restoreFileSignal(const Ctx& ctx, int line, const QString& text, Port* port);

}  // namespace reader
}  // namespace quz
