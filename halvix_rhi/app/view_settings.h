// Every parameter of how one field pane shows its document, with its persisted form in the
// viewer's settings file (one group shared by all panes: the last pane that saved wins).
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>

#include "palettes.h"

namespace halvix {

// One grid layer (the field or the ε layer).
struct LayerSettings {
    bool surface = true;
    bool lines = true;
    bool relief = true;
    int opacity = 100;      // percent, 0..100
    bool autoRange = true;
    double rangeMin = -1.0;  // the manual Z range, either order
    double rangeMax = 0.0;
    bool zScale = false;
    ScaleKind scale = ScaleKind::Auto;
    bool smooth = true;      // 256-level colouring, else 20 stepped levels
    ColorTable colors = classicFieldColors();

    static LayerSettings fieldDefaults();
    static LayerSettings epsDefaults();
};

struct ViewSettings {
    LayerSettings fieldLayer = LayerSettings::fieldDefaults();
    bool modulus = false;
    bool rangePerFrame = false;
    double heightScale = 1.0;  // 0.05..10
    double gain = 1.0;         // 1..100
    LayerSettings epsLayer = LayerSettings::epsDefaults();
    int epsType = 0;  // 0 ε, 1 N, 2 Y, 3 B
    bool topoLines = true;
    bool topoSurface = true;
    bool topoRelief = true;
    int topoOpacity = 100;  // 0..100
    bool sizesBlock = false;
    bool sizesLinkList = false;
    bool showEps = true;
    bool showMetal = true;
    bool showMagnetic = true;
    bool showAbsorber = true;
    bool showInput = true;
    bool showPlasma = true;
    std::array<QColor, 6> topoColors = defaultTopologyColors();
    bool autoX = true;
    bool autoY = true;
    double xMin = -1.0;
    double xMax = 1.0;
    double yMin = -1.0;
    double yMax = 1.0;
    bool axes = false;
    QColor axisColor = QColor(0xff, 0xcf, 0x5c);
    QFont axisFont = defaultAxisFont();
    bool dimX = false;
    bool dimY = false;
    bool proportional = true;
    double rotX = -55.0;
    double rotY = 0.0;
    double rotZ = -20.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double shiftZ = 0.0;
    double zoom = 1.0;  // 0.05..50
    bool probe = false;
    double probeX = 0.0;  // never persisted
    double probeY = 0.0;  // never persisted
    int pageNumber = 0;
    int speed = 10;  // frames per second, 1..60

    static ViewSettings defaults();
    // Defaults overlaid with the settings group of the default settings object.
    static ViewSettings load();
    void save() const;

    static std::array<QColor, 6> defaultTopologyColors();
    static QFont defaultAxisFont();
};

extern const char* const kGroup;

QString layerToString(const LayerSettings& layer);
// Fills the layer from its value string; a string of fewer than 10 words changes nothing.
void layerFromString(const QString& text, LayerSettings* layer);
QString colorsToString(const ColorTable& colors);
// Takes a table of exactly 20 names; an invalid name keeps its colour.
void colorsFromString(const QString& text, ColorTable* colors);

}  // namespace halvix
