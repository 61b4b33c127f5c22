// Colour scales of the field viewer: the "Wave" and "Glow" stop scales (blended in Oklab),
// the layers' own 20-colour level tables (blended in sRGB) and the topology block colours.
#pragma once

#include <QColor>
#include <QImage>
#include <QVector>

#include <array>

namespace halvix {

// Colour scale of a grid layer, stored as 0..3 in the layer settings.
enum class ScaleKind : int {
    Auto = 0,    // resolved by each user; sampled directly it behaves as Wave
    Wave = 1,    // diverging: -max ... 0 ... +max
    Glow = 2,    // sequential: 0 ... max
    Custom = 3,  // the layer's own 20 level colours
};

using ColorTable = std::array<QColor, 20>;

// Colour of the relative value x (clamped to 0..1); the table is used only by Custom.
QColor scaleColor(ScaleKind kind, double x, const ColorTable& table);
QVector<QColor> scaleStops(ScaleKind kind);
// Twenty colours at the values i/19, with the classic field table for Custom.
ColorTable sampleColors(ScaleKind kind);
// A count x 1 RGBA8888 strip whose pixel i has the colour of i/(count - 1); count >= 2.
QImage scaleImage(ScaleKind kind, const ColorTable& table, int count);

ColorTable classicFieldColors();
ColorTable classicEpsColors();
// Default colour of a block kind by its colour index (0 dielectric ... 5 plasma).
QColor defaultTopologyColor(int index);

}  // namespace halvix
