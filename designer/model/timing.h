// Timing rules of a task: when the field has settled, how a kernel stretches the
// radiation-pattern window, and where the radiation-pattern contour runs.
// Lengths in mm, times in ns, frequencies in GHz.
#pragma once

#include "project.h"

namespace quz {

// Time at which the field in the domain has settled; 0 when no excited port
// gives a steady excitation (pulses and file signals do not).
double steadyStateTime(const Project& project);
// End of the window Tmin..Tmax as a kernel stretches it to whole periods of f (f > 0).
double patternWindowEnd(double tMin, double tMax, double f);
// True when the window stretched to whole periods of every frequency ends before the run does.
bool patternWindowCloses(const Project& project, double tMin, double tMax);
// The latest window end that still closes, searched downward in 0.01 ns steps.
double patternWindowSafeEnd(const Project& project, double tMin, double tMax);
// Distance of the radiation-pattern contour from the domain edge: ten grid steps.
double patternContourMargin(const Project& project);

}  // namespace quz
