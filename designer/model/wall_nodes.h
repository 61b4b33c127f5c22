// The grid nodes of the magnetic walls of a task as the kernels place them, for the checks that
// judge what stands on a port's lines.
#pragma once

#include "project.h"

#include <QList>
#include <QPoint>
#include <QSet>

namespace quz::checks {

// For each shape of the project, in list order, its magnetic-wall nodes as (column, row), both
// counted from the domain's lower left corner on the kernels' grid. Walls drawn as outlines are
// walked in grid steps, each point marking the two-by-two square that reaches one step right and
// one step up; a corner, a closed outline and an end that runs into the border or onto its own
// outline keep their squares. Every other (free) end stops on the node it was drawn to: the
// squares of its edge lose their nodes past it along the edge's major axis (y when the edge is as
// steep as 45 degrees or steeper). A free end that runs onto another wall gets those nodes back
// with its own square. Wall rectangles are the kernels' frame two nodes thick. An empty set for
// shapes that are no magnetic wall and for a project without a grid.
QList<QSet<QPoint>> magneticWallNodes(const Project& project);

}  // namespace quz::checks
