// Wall rectangles with a missing side or sides of their own material come back from a task.
// The writer puts such a rectangle as one polygon block per side, each commented with the
// rectangle's label, the side and its material; the reader joins those blocks again.
#pragma once

#include "step_parser.h"

#include <QHash>

namespace quz {
namespace reader {

// One side block as its comment names it.
struct SideTag {
    QString label;
    int side = 0;  // 0 bottom, 1 right, 2 top, 3 left
    Material material = Metal;
};

// The side comments of the BLOCK lines of a task text, by block number.
QHash<int, SideTag> collectSideTags(const QString& text);
// Replaces each run of side blocks of one rectangle in the step by the rectangle, when the
// sides tell where all four edges lie; the rectangle keeps the number of its first side.
void joinRectangleSides(StepModel* step, const QHash<int, SideTag>& tags);

}  // namespace reader
}  // namespace quz
