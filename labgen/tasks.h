// The fixed set of laboratory-work and demonstration tasks: a planar waveguide 240 mm long
// between two metal walls, fed by a port at each end.
#pragma once

#include "project.h"

#include <QString>

namespace labgen {

// One laboratory task: the two tasks of a pair excite the two ports in turn and share one
// S-matrix file, so that running both fills both columns of a two-port matrix.
struct LabCase {
    const char* name;
    bool plasma;
    quz::PortSide excited;
    const char* prefix;  // S-matrix file name
};

constexpr LabCase cases[] = {
    {"wg_p1", false, quz::Left, "wg"},
    {"wg_p2", false, quz::Right, "wg"},
    {"pl_p1", true, quz::Left, "pl"},
    {"pl_p2", true, quz::Right, "pl"},
};

// The laboratory builder: the walled guide on the X kernel with a port at each end, the one on
// `excited` active, and with `plasma` a block of magnetised plasma in the middle. No frequencies.
quz::Project lr2(bool plasma, quz::PortSide excited, const QString& name, const QString& prefix);
// A row of `cases` as it is written: the builder's task at 4 GHz.
quz::Project labTask(const LabCase& row);

quz::Project sweepTask();
quz::Project wideTask();
quz::Project pulseTask();
quz::Project edgesTask();
quz::Project ultraTask();
quz::Project plshapesTask();

using TaskBuilder = quz::Project (*)();
// The demonstration tasks in writing order; each is built only when the one before is written.
constexpr TaskBuilder demonstrations[] = {sweepTask, wideTask, pulseTask, edgesTask, ultraTask, plshapesTask};

}  // namespace labgen
