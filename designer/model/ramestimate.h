// Memory a kernel needs for a project: the node grid and the radiation-pattern accumulation.
#pragma once

#include "project.h"

#include <QString>

// Qt's keyword macro "slots" would swallow the member name; code that reads the
// member next to Qt keywords undefines "slots" or builds with QT_NO_KEYWORDS.
#pragma push_macro("slots")
#undef slots

namespace quz {

struct RamEstimate {
    double nodes = 0;
    double gridBytes = 0;
    bool pattern = false;
    int slots = 0;
    int tones = 0;
    bool contour = false;
    double patternBytes = 0;
};

// availableBytes: free physical memory, 0 when unknown.
RamEstimate ramEstimate(const Project& project, double availableBytes);
QString formatBytes(double bytes);

}  // namespace quz

#pragma pop_macro("slots")
