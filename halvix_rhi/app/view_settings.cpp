/*
 * Stores ViewSettings in the application's QSettings under one group, each compound value packed
 * as a string of space-separated words. load starts from the defaults and returns them untouched
 * unless the field layer key exists; otherwise it parses each key, clamps numbers into range and
 * keeps the default wherever a string is malformed or too short. save writes every persisted field
 * back as words in the order the parsers read them, so the word positions in the layer, topology,
 * placement and camera strings must change on both sides together. probeX and probeY are neither
 * written nor read.
 */
#include "view_settings.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace halvix {

// Outside the anonymous namespace so it has external linkage, matching the extern declaration in
// the header.
const char* const kGroup = "QOR_GraphicsOutputFieldFile";

namespace {

// Keys inside kGroup. Renaming one orphans the value stored under the old name, and load then
// keeps the default for it. kField also decides whether load reads anything at all.
const char kField[] = "QOR_GraphOutFld_Field";
const char kModulus[] = "QOR_GraphOutFld_DrawFieldModulFlag";
const char kPerFrame[] = "QOR_GraphOutFld_ZPerFrame";
const char kHeight[] = "QOR_GraphOutFld_HeightScale";
const char kGain[] = "QOR_GraphOutFld_Gain";
const char kFieldColors[] = "QOR_GraphOutFld_ColorZField";
const char kEps[] = "QOR_GraphOutFld_EpsParam";
const char kEpsType[] = "QOR_GraphOutFld_EpsType";
const char kEpsColors[] = "QOR_GraphOutFld_ColorZEps";
const char kTopology[] = "QOR_GraphOutFld_Topology";
const char kTopoColors[] = "QOR_GraphOutFld_TopologyColor_EpsMetMagInp";
const char kPlace[] = "QOR_GraphOutFld_Place";
const char kAxisColor[] = "QOR_GraphOutFld_ColorAxies";
const char kAxisFont[] = "QOR_GraphOutFld_FontAxies";
const char kCamera[] = "QOR_GraphOutFld_Camera";
const char kProbe[] = "QOR_GraphOutFld_FieldValue";
const char kPage[] = "QOR_GraphOutFld_PropertyPageNumber";
const char kSpeed[] = "QOR_GraphOutFld_Speed";

// Empty pieces are dropped, so doubled, leading or trailing spaces never shift the word positions
// the parsers index by.
QStringList words(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A word that is not an integer reads as false, just like "0"; any nonzero integer reads as true,
// so "2" is true.
bool wordBool(const QString& word) {
    bool ok = false;
    const int v = word.toInt(&ok);
    return ok && v != 0;
}

// A word that is not an integer reads as 0, which the callers' clamps then keep in range.
int wordInt(const QString& word) {
    bool ok = false;
    const int v = word.toInt(&ok);
    return ok ? v : 0;
}

QString b01(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// 17 significant digits let a double written by save parse back to the same value.
QString num(double v) { return QString::number(v, 'g', 17); }

// Takes a colour only from a valid name, so a damaged entry keeps the one it replaces.
void takeColor(const QString& name, QColor* color) {
    const QColor c = QColor::fromString(name);
    if (c.isValid()) *color = c;
}

// Writes count consecutive colours as QColor::name gives them (#rrggbb), so alpha is not kept.
QString joinNames(const QColor* first, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << first[i].name();
    return names.join(QLatin1Char(' '));
}

}  // namespace

LayerSettings LayerSettings::fieldDefaults() { return LayerSettings(); }

// The ε layer starts as flat colouring only, at 80% opacity with the Glow scale. Its manual range
// of 0 and -1 is given in reverse order, which the header allows.
LayerSettings LayerSettings::epsDefaults() {
    LayerSettings layer;
    layer.surface = false;
    layer.lines = false;
    layer.relief = false;
    layer.opacity = 80;
    layer.rangeMin = 0.0;
    layer.rangeMax = -1.0;
    layer.scale = ScaleKind::Glow;
    layer.colors = classicEpsColors();
    return layer;
}

std::array<QColor, 6> ViewSettings::defaultTopologyColors() {
    std::array<QColor, 6> colors;
    for (int i = 0; i < 6; ++i) colors[i] = defaultTopologyColor(i);
    return colors;
}

QFont ViewSettings::defaultAxisFont() {
    // The interface family with point size and weight unset, then pixel size and weight.
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setWeight(QFont::Weight(600));
    return font;
}

ViewSettings ViewSettings::defaults() { return ViewSettings(); }

// Ten words, in exactly the order layerFromString reads them; the scale is written as its integer
// value.
QString layerToString(const LayerSettings& l) {
    return QStringList{b01(l.surface), b01(l.lines), b01(l.relief), QString::number(l.opacity),
                       b01(l.autoRange), num(l.rangeMin), num(l.rangeMax), b01(l.zScale),
                       QString::number(int(l.scale)), b01(l.smooth)}
        .join(QLatin1Char(' '));
}

// Words after the tenth are ignored. Each word is parsed on its own, so one damaged word resets
// only its field. Opacity is clamped to 0..100 and the scale index to 0..3, so a stored "7"
// becomes scale 3.
void layerFromString(const QString& text, LayerSettings* l) {
    const QStringList w = words(text);
    if (w.size() < 10) return;
    l->surface = wordBool(w[0]);
    l->lines = wordBool(w[1]);
    l->relief = wordBool(w[2]);
    l->opacity = std::clamp(wordInt(w[3]), 0, 100);
    l->autoRange = wordBool(w[4]);
    bool okMin = false, okMax = false;
    const double lo = w[5].toDouble(&okMin);
    const double hi = w[6].toDouble(&okMax);
    // Both ends must parse and be finite before either replaces the range; otherwise a new end
    // could be paired with an old one.
    if (okMin && okMax && std::isfinite(lo) && std::isfinite(hi)) {
        l->rangeMin = lo;
        l->rangeMax = hi;
    } else {
        // A range that cannot be trusted is not drawn; the automatic one takes over.
        l->autoRange = true;
    }
    l->zScale = wordBool(w[7]);
    l->scale = ScaleKind(std::clamp(wordInt(w[8]), 0, 3));
    l->smooth = wordBool(w[9]);
}

// Always exactly 20 names, because colorsFromString rejects any other count.
QString colorsToString(const ColorTable& colors) { return joinNames(colors.data(), 20); }

void colorsFromString(const QString& text, ColorTable* colors) {
    const QStringList w = words(text);
    // A wrong count leaves the whole table as it was rather than filling only part of it.
    if (w.size() != 20) return;
    for (int i = 0; i < 20; ++i) takeColor(w[i], &(*colors)[i]);
}

ViewSettings ViewSettings::load() {
    ViewSettings s = defaults();
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    // A group without the field key, as on first use, yields pure defaults even when other keys
    // exist.
    if (!settings.contains(QLatin1String(kField))) {
        settings.endGroup();
        return s;
    }
    layerFromString(settings.value(QLatin1String(kField)).toString(), &s.fieldLayer);
    s.modulus = settings.value(QLatin1String(kModulus), false).toBool();
    s.rangePerFrame = settings.value(QLatin1String(kPerFrame), false).toBool();
    // Out-of-range values are pulled to the nearest bound rather than rejected. A stored gain of
    // 0.5 loads as 1, and a height scale of 20 loads as 10.
    s.heightScale = std::clamp(settings.value(QLatin1String(kHeight), 1.0).toDouble(), 0.05, 10.0);
    s.gain = std::clamp(settings.value(QLatin1String(kGain), 1.0).toDouble(), 1.0, 100.0);
    colorsFromString(settings.value(QLatin1String(kFieldColors)).toString(), &s.fieldLayer.colors);
    layerFromString(settings.value(QLatin1String(kEps)).toString(), &s.epsLayer);
    s.epsType = std::clamp(settings.value(QLatin1String(kEpsType), 0).toInt(), 0, 3);
    colorsFromString(settings.value(QLatin1String(kEpsColors)).toString(), &s.epsLayer.colors);

    // The twelve words are three flags, the opacity, the two size flags, then magnetic, metal, ε,
    // input, absorber and plasma. That order differs from the struct's and must match save. Fewer
    // than 12 words keeps every topology default.
    const QStringList topo = words(settings.value(QLatin1String(kTopology)).toString());
    if (topo.size() >= 12) {
        s.topoLines = wordBool(topo[0]);
        s.topoSurface = wordBool(topo[1]);
        s.topoRelief = wordBool(topo[2]);
        s.topoOpacity = std::clamp(wordInt(topo[3]), 0, 100);
        s.sizesBlock = wordBool(topo[4]);
        s.sizesLinkList = wordBool(topo[5]);
        s.showMagnetic = wordBool(topo[6]);
        s.showMetal = wordBool(topo[7]);
        s.showEps = wordBool(topo[8]);
        s.showInput = wordBool(topo[9]);
        s.showAbsorber = wordBool(topo[10]);
        s.showPlasma = wordBool(topo[11]);
    }
    const QStringList topoNames = words(settings.value(QLatin1String(kTopoColors)).toString());
    // Takes up to six names. A shorter list updates only the leading colours, and an invalid name
    // keeps its colour.
    for (int i = 0; i < std::min(6, int(topoNames.size())); ++i) takeColor(topoNames[i], &s.topoColors[i]);

    const QStringList place = words(settings.value(QLatin1String(kPlace)).toString());
    if (place.size() >= 10) {
        s.autoX = wordBool(place[0]);
        s.autoY = wordBool(place[1]);
        // A word that does not parse gives 0.0 and is kept, because only non-finite bounds switch
        // an axis to automatic below. A non-finite value itself still stays in the field.
        s.xMin = place[2].toDouble();
        s.xMax = place[3].toDouble();
        s.yMin = place[4].toDouble();
        s.yMax = place[5].toDouble();
        s.axes = wordBool(place[6]);
        s.dimX = wordBool(place[7]);
        s.dimY = wordBool(place[8]);
        s.proportional = wordBool(place[9]);
        if (!std::isfinite(s.xMin) || !std::isfinite(s.xMax)) s.autoX = true;
        if (!std::isfinite(s.yMin) || !std::isfinite(s.yMax)) s.autoY = true;
    }
    takeColor(settings.value(QLatin1String(kAxisColor)).toString(), &s.axisColor);
    if (settings.contains(QLatin1String(kAxisFont))) {
        QFont font;
        // The stored font replaces the default only when QFont::fromString accepts the
        // description.
        if (font.fromString(settings.value(QLatin1String(kAxisFont)).toString())) s.axisFont = font;
    }
    const QStringList cam = words(settings.value(QLatin1String(kCamera)).toString());
    // Rotation and shift are not range-checked, and an unparsable word becomes 0. Only zoom is
    // clamped.
    if (cam.size() >= 7) {
        s.rotX = cam[0].toDouble();
        s.rotY = cam[1].toDouble();
        s.rotZ = cam[2].toDouble();
        s.shiftX = cam[3].toDouble();
        s.shiftY = cam[4].toDouble();
        s.shiftZ = cam[5].toDouble();
        s.zoom = std::clamp(cam[6].toDouble(), 0.05, 50.0);
    }
    s.probe = settings.value(QLatin1String(kProbe), false).toBool();
    // The page number is stored and loaded as is, with no range check here.
    s.pageNumber = settings.value(QLatin1String(kPage), 0).toInt();
    s.speed = std::clamp(settings.value(QLatin1String(kSpeed), 10).toInt(), 1, 60);
    settings.endGroup();
    return s;
}

// Overwrites the whole group, and with it whatever another pane saved last.
void ViewSettings::save() const {
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kField), layerToString(fieldLayer));
    settings.setValue(QLatin1String(kModulus), modulus);
    settings.setValue(QLatin1String(kPerFrame), rangePerFrame);
    settings.setValue(QLatin1String(kHeight), heightScale);
    settings.setValue(QLatin1String(kGain), gain);
    settings.setValue(QLatin1String(kFieldColors), colorsToString(fieldLayer.colors));
    settings.setValue(QLatin1String(kEps), layerToString(epsLayer));
    settings.setValue(QLatin1String(kEpsType), epsType);
    settings.setValue(QLatin1String(kEpsColors), colorsToString(epsLayer.colors));
    // Same twelve-word order that load reads.
    settings.setValue(QLatin1String(kTopology),
                      QStringList{b01(topoLines), b01(topoSurface), b01(topoRelief),
                                  QString::number(topoOpacity), b01(sizesBlock), b01(sizesLinkList),
                                  b01(showMagnetic), b01(showMetal), b01(showEps), b01(showInput),
                                  b01(showAbsorber), b01(showPlasma)}
                          .join(QLatin1Char(' ')));
    settings.setValue(QLatin1String(kTopoColors), joinNames(topoColors.data(), 6));
    settings.setValue(QLatin1String(kPlace),
                      QStringList{b01(autoX), b01(autoY), num(xMin), num(xMax), num(yMin), num(yMax),
                                  b01(axes), b01(dimX), b01(dimY), b01(proportional)}
                          .join(QLatin1Char(' ')));
    settings.setValue(QLatin1String(kAxisColor), axisColor.name());
    settings.setValue(QLatin1String(kAxisFont), axisFont.toString());
    settings.setValue(QLatin1String(kCamera), QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                                  .arg(rotX)
                                                  .arg(rotY)
                                                  .arg(rotZ)
                                                  .arg(shiftX)
                                                  .arg(shiftY)
                                                  .arg(shiftZ)
                                                  .arg(zoom));
    settings.setValue(QLatin1String(kProbe), probe);
    settings.setValue(QLatin1String(kPage), pageNumber);
    settings.setValue(QLatin1String(kSpeed), speed);
    settings.endGroup();
}

}  // namespace halvix
