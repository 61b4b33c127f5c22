/*
 * Estimates a kernel's memory from the box and grid step: nodes and grid bytes, then, with the
 * pattern on, bytes to accumulate it over the whole grid or on a contour near the border.
 */
#include "ramestimate.h"

#include "sigfile.h"
#include "waveform.h"

#include <algorithm>
#include <cmath>

#undef slots  // the member name, not Qt's keyword

namespace quz {

RamEstimate ramEstimate(const Project& project, double availableBytes)
{
    RamEstimate r;
    const Box& box = project.box;
    const double width = box.xMax - box.xMin;
    const double height = box.yMax - box.yMin;
    if (!(project.delta > 0) || !(width > 0) || !(height > 0))
        return r;
    // Rounded half up, plus the node of the far border.
    const double nx = std::floor(width / project.delta + 0.5) + 1;
    const double ny = std::floor(height / project.delta + 0.5) + 1;
    // Example: a 240 by 80 mm box at 1 mm gives 241 × 81 = 19521 nodes, at 127 bytes each for
    // kernel X and 52 otherwise.
    r.nodes = nx * ny;
    r.gridBytes = r.nodes * (project.kernel == X ? 127 : 52);
    r.pattern = project.pattern;
    if (!r.pattern)
        return r;

    // Values kept on the contour near the domain border.
    double cx = (nx - 17) * 6;
    double cy = (ny - 23) * 6;
    int tones = 0;
    for (const Port& p : project.ports)
        if (portUsesSignalFile(project, p))
            tones = std::max(tones, int(waveTones(p.wave).size()));
    r.tones = tones;

    // With several tones, slots are capped at 99 and each contour side too short for the grid
    // drops to 0.
    if (tones > 1) {
        r.contour = true;
        r.slots = std::min(tones, 99);
        if (nx - 17 <= 0)
            cx = 0;
        if (ny - 17 <= 0 || ny - 23 <= 0)
            cy = 0;
        r.patternBytes = (cx + cy) * 8 * (2.0 * r.slots + 2);
        return r;
    }
    r.slots = 1;
    const double wholeGrid = nx * ny * 8 * 4;
    // Single tone: the contour is used only when free memory is known, the grid is at least 32 by
    // 32 and four doubles per node would take over a quarter of free memory.
    if (availableBytes > 0 && nx >= 32 && ny >= 32 && wholeGrid > availableBytes / 4) {
        r.contour = true;
        r.patternBytes = (cx + cy) * 8 * 4;
    } else {
        r.contour = false;
        r.patternBytes = wholeGrid;
    }
    return r;
}

QString formatBytes(double bytes)
{
    const double gib = 1073741824.0;
    const double mib = 1048576.0;
    // Binary units; below 10 GiB one decimal is shown, so 1.5 GiB reads 1.5 GB.
    if (bytes >= gib)
        return tr("%1 ГБ", "%1 GB").arg(QString::number(bytes / gib, 'f', bytes < 10 * gib ? 1 : 0));
    if (bytes >= mib)
        return tr("%1 МБ", "%1 MB").arg(QString::number(bytes / mib, 'f', 0));
    if (bytes >= 1024)
        return tr("%1 КБ", "%1 KB").arg(QString::number(bytes / 1024, 'f', 0));
    return tr("%1 Б", "%1 B").arg(QString::number(bytes, 'f', 0));
}

}  // namespace quz
