// Reconstruction of one parsed task step into the designer's shapes and ports.
#pragma once

#include "step_parser.h"

namespace quz {
namespace reader {

StepModel buildStep(const Ctx& ctx, const RawStep& step);
// Kind, velocity and geometry as one text: the identity of a shape's outline.
QString shapeGeometryKey(const Shape& shape);
// Puts a plasma quantity block into the shape of the list it belongs to; false keeps it separate.
bool mergePlasmaInto(QList<Shape>* shapes, const Shape& shape, double delta);
void applyPlasma(Shape* shape, const QString& suffix, double value, const QString& text);
QString stripEpsExtension(const QString& name);
// Restores a port whose amplitude names a signal file in brackets; true when the port now uses the file.
bool restoreFileSignal(const Ctx& ctx, int line, const QString& text, Port* port);

}  // namespace reader
}  // namespace quz
