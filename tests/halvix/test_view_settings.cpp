/*
 * Tests how the viewer's settings persist through QSettings in an INI file kept in the suite's
 * settings folder: the defaults, a save and load round trip, and how damaged, short or
 * out-of-range keys are read. SetUp points QSettings at that folder and empties it, so each test
 * starts from an empty file. The put helper writes raw keys into the view group. Loading reads
 * nothing at all unless the field layer key is present.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <cmath>

#include "view_settings.h"
#include "win_app.h"

using namespace halvix;

namespace {

// The viewer's settings file in the suite's (temporary) settings folder, as start-up sets it up.
class ViewSettingsFile : public ::testing::Test {
protected:
    // The names, format and path must be set before any QSettings is built, because a
    // default-constructed QSettings resolves its file from them. The assertion confirms the file
    // really lies in the test folder, and clear() then removes anything an earlier test left
    // behind.
    void SetUp() override {
        // Never touch a real settings file: the test main gives every process a folder of its own.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("APPDATA"));
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Halvix"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(qorprofile::settingsFolder()));
        QSettings settings;
        ASSERT_TRUE(settings.fileName().startsWith(QString::fromStdString(qorprofile::settingsFolder())))
            << settings.fileName().toStdString();
        settings.clear();
    }
    // Writes raw keys of the view group, the field layer key first so the group counts.
    static void put(std::initializer_list<std::pair<const char*, QVariant>> keys) {
        QSettings settings;
        settings.beginGroup(QLatin1String(kGroup));
        // The field key is written only when it is absent, and the loop below runs after it. So a
        // test can still override the key through its own list, and a second put keeps the keys
        // from the first one.
        if (!settings.contains(QStringLiteral("QOR_GraphOutFld_Field")))
            settings.setValue(QStringLiteral("QOR_GraphOutFld_Field"), QStringLiteral("1 1 1 100 1 -1 0 0 0 1"));
        for (const auto& k : keys) settings.setValue(QLatin1String(k.first), k.second);
    }
};

// Compares two layers through their persisted text forms, so every field those strings encode and
// every colour must match.
void expectSameLayer(const LayerSettings& a, const LayerSettings& b) {
    EXPECT_EQ(layerToString(a), layerToString(b));
    EXPECT_EQ(colorsToString(a.colors), colorsToString(b.colors));
}

}  // namespace

TEST_F(ViewSettingsFile, DefaultsOfBothLayersAndTheView) {
    const ViewSettings s = ViewSettings::defaults();
    EXPECT_EQ(layerToString(s.fieldLayer), QStringLiteral("1 1 1 100 1 -1 0 0 0 1"));
    EXPECT_EQ(layerToString(s.epsLayer), QStringLiteral("0 0 0 80 1 0 -1 0 2 1"));
    EXPECT_EQ(s.fieldLayer.colors[0].name(), QStringLiteral("#6400ff"));
    EXPECT_EQ(s.epsLayer.colors[0].name(), QStringLiteral("#41ffbe"));
    EXPECT_EQ(s.topoColors[4].name(), QStringLiteral("#3a4a6b"));
    EXPECT_EQ(s.axisColor.name(), QStringLiteral("#ffcf5c"));
    EXPECT_EQ(s.axisFont.pixelSize(), 13);
    EXPECT_EQ(s.axisFont.weight(), QFont::Weight(600));
    EXPECT_EQ(s.rotX, -55.0);
    EXPECT_EQ(s.rotZ, -20.0);
    EXPECT_EQ(s.speed, 10);
    EXPECT_TRUE(s.proportional);
    EXPECT_FALSE(s.axes);
    // an empty settings file loads as defaults
    EXPECT_EQ(layerToString(ViewSettings::load().epsLayer), layerToString(s.epsLayer));
}

// Speed, the modulus flag and the camera are stored without the field key, and all three still
// load at their default values.
TEST_F(ViewSettingsFile, WithoutTheFieldKeyNothingIsLoaded) {
    {
        QSettings settings;
        settings.beginGroup(QLatin1String(kGroup));
        settings.setValue(QStringLiteral("QOR_GraphOutFld_Speed"), 25);
        settings.setValue(QStringLiteral("QOR_GraphOutFld_DrawFieldModulFlag"), true);
        settings.setValue(QStringLiteral("QOR_GraphOutFld_Camera"), QStringLiteral("1 2 3 4 5 6 7"));
    }
    const ViewSettings s = ViewSettings::load();
    EXPECT_EQ(s.speed, 10);
    EXPECT_FALSE(s.modulus);
    EXPECT_EQ(s.rotX, -55.0);
}

TEST_F(ViewSettingsFile, RoundTripKeepsEveryPersistedField) {
    ViewSettings s = ViewSettings::defaults();
    // The 19-digit rangeMin needs the full 17 significant digits to survive the text form. The
    // tiny negative rangeMax tests exponent notation.
    s.fieldLayer = {false, true, false, 37, false, 0.1234567890123456789, -2.5e-7, true, ScaleKind::Custom, false,
                    sampleColors(ScaleKind::Glow)};
    s.epsLayer.scale = ScaleKind::Wave;
    s.epsLayer.colors[3] = QColor(1, 2, 3);
    s.modulus = true;
    s.rangePerFrame = true;
    s.heightScale = 2.75;
    s.gain = 42.5;
    s.epsType = 3;
    s.topoLines = false;
    s.topoOpacity = 55;
    s.sizesLinkList = true;
    s.showMetal = false;
    s.showPlasma = false;
    s.topoColors[2] = QColor(10, 20, 30);
    s.autoX = false;
    s.xMin = -0.001234567890123;
    s.xMax = 3.0e-3;
    s.axes = true;
    s.dimY = true;
    s.proportional = false;
    s.axisColor = QColor(0x12, 0x34, 0x56);
    s.axisFont.setPixelSize(17);
    s.rotX = -12.345678;
    s.rotY = 1.5;
    s.shiftZ = 0.25;
    s.zoom = 3.5;
    s.probe = true;
    s.probeX = 9.0;
    s.pageNumber = 4;
    s.speed = 33;
    s.save();

    const ViewSettings r = ViewSettings::load();
    expectSameLayer(r.fieldLayer, s.fieldLayer);
    EXPECT_EQ(r.fieldLayer.rangeMin, s.fieldLayer.rangeMin);  // 17 digits give the double back exactly
    expectSameLayer(r.epsLayer, s.epsLayer);
    EXPECT_TRUE(r.modulus);
    EXPECT_TRUE(r.rangePerFrame);
    EXPECT_EQ(r.heightScale, 2.75);
    EXPECT_EQ(r.gain, 42.5);
    EXPECT_EQ(r.epsType, 3);
    EXPECT_FALSE(r.topoLines);
    EXPECT_EQ(r.topoOpacity, 55);
    EXPECT_TRUE(r.sizesLinkList);
    EXPECT_FALSE(r.showMetal);
    EXPECT_FALSE(r.showPlasma);
    // showMagnetic is never set above, so this checks that saving its neighbours in the same key
    // keeps its default.
    EXPECT_TRUE(r.showMagnetic);
    EXPECT_EQ(r.topoColors[2], QColor(10, 20, 30));
    EXPECT_FALSE(r.autoX);
    EXPECT_EQ(r.xMin, s.xMin);
    EXPECT_EQ(r.xMax, s.xMax);
    EXPECT_TRUE(r.axes);
    EXPECT_TRUE(r.dimY);
    EXPECT_FALSE(r.proportional);
    EXPECT_EQ(r.axisColor, s.axisColor);
    EXPECT_EQ(r.axisFont.pixelSize(), 17);
    EXPECT_DOUBLE_EQ(r.rotX, -12.3457);  // the camera keeps six significant digits
    EXPECT_EQ(r.rotY, 1.5);
    EXPECT_EQ(r.shiftZ, 0.25);
    EXPECT_EQ(r.zoom, 3.5);
    EXPECT_TRUE(r.probe);
    EXPECT_EQ(r.probeX, 0.0);  // the probe point is never persisted
    EXPECT_EQ(r.pageNumber, 4);
    EXPECT_EQ(r.speed, 33);
}

TEST_F(ViewSettingsFile, DamagedLayerAndColourStrings) {
    LayerSettings layer = LayerSettings::epsDefaults();
    // Nine words instead of ten reject the whole string, so the layer keeps its eps defaults.
    layerFromString(QStringLiteral("1 1 1 50 0 2 3 1 3"), &layer);  // nine words
    EXPECT_EQ(layerToString(layer), layerToString(LayerSettings::epsDefaults()));

    // With ten words each one is read on its own. The unreadable "x" and the value beyond 32 bits
    // both read as false. Opacity 250 is clamped to 100. The nan range word switches autoRange on
    // and resets the range to 0 and -1. Scale word 9 lands on Custom.
    layerFromString(QStringLiteral("1 x 99999999999 250 0 nan 3 1 9 1"), &layer);
    EXPECT_TRUE(layer.surface);
    EXPECT_FALSE(layer.lines);   // not a number
    EXPECT_FALSE(layer.relief);  // beyond 32 bits
    EXPECT_EQ(layer.opacity, 100);
    EXPECT_TRUE(layer.autoRange);  // the range could not be read
    EXPECT_EQ(layer.rangeMin, 0.0);
    EXPECT_EQ(layer.rangeMax, -1.0);
    EXPECT_EQ(layer.scale, ScaleKind::Custom);

    const ColorTable classic = classicFieldColors();
    QStringList names;
    // Twenty names; the 19-name and 21-name strings below both leave the classic table unchanged.
    for (int i = 0; i < 20; ++i) names << QStringLiteral("#010203");
    ColorTable colors = classic;
    colorsFromString(names.mid(0, 19).join(QLatin1Char(' ')), &colors);
    EXPECT_EQ(colorsToString(colors), colorsToString(classic));
    colorsFromString((names + QStringList{QStringLiteral("#010203")}).join(QLatin1Char(' ')), &colors);
    EXPECT_EQ(colorsToString(colors), colorsToString(classic));
    // One bad name keeps only that entry's old colour, while every other entry is still replaced.
    names[5] = QStringLiteral("#nothex");
    colorsFromString(names.join(QLatin1Char(' ')), &colors);
    EXPECT_EQ(colors[5], classic[5]);
    EXPECT_EQ(colors[6].name(), QStringLiteral("#010203"));
}

TEST_F(ViewSettingsFile, KeysAreReadInTheirOwnOrderAndClamped) {
    // Each key is parsed separately. The Topology key has twelve words. In Place, yMax is inf, so
    // autoY stays on. TopologyColor gives only two names, so entry 2 keeps its default. Speed 0 is
    // raised to 1. The camera's seventh word, zoom 0, is raised to 0.05. The unreadable
    // HeightScale gives 0.05. Gain 0.5 is raised to 1, and EpsType 9 drops to 3.
    put({{"QOR_GraphOutFld_Topology", QStringLiteral("1 1 1 100 1 1 1 0 1 1 1 1")},
         {"QOR_GraphOutFld_Place", QStringLiteral("0 0 -1 1 -2 inf 0 0 0 1")},
         {"QOR_GraphOutFld_TopologyColor_EpsMetMagInp", QStringLiteral("#000001 #000002")},
         {"QOR_GraphOutFld_Speed", 0},
         {"QOR_GraphOutFld_Camera", QStringLiteral("1 2 3 4 5 6 0")},
         {"QOR_GraphOutFld_HeightScale", QStringLiteral("abc")},
         {"QOR_GraphOutFld_Gain", 0.5},
         {"QOR_GraphOutFld_EpsType", 9},
         {"QOR_GraphOutFld_PropertyPageNumber", -3}});
    ViewSettings s = ViewSettings::load();
    EXPECT_FALSE(s.showMetal);  // the eighth word
    EXPECT_TRUE(s.showMagnetic && s.showEps && s.showInput && s.showAbsorber && s.showPlasma);
    EXPECT_FALSE(s.autoX);
    EXPECT_TRUE(s.autoY);  // yMax is not finite
    EXPECT_EQ(s.topoColors[1].name(), QStringLiteral("#000002"));
    EXPECT_EQ(s.topoColors[2], defaultTopologyColor(2));
    EXPECT_EQ(s.speed, 1);
    EXPECT_EQ(s.zoom, 0.05);
    EXPECT_EQ(s.rotZ, 3.0);
    EXPECT_EQ(s.heightScale, 0.05);
    EXPECT_EQ(s.gain, 1.0);
    EXPECT_EQ(s.epsType, 3);
    EXPECT_EQ(s.pageNumber, -3);  // not clamped

    // The field key from the first put is still present. The camera now has only six words, so it
    // is ignored, and rotX returns to its default instead of the earlier 1.
    put({{"QOR_GraphOutFld_Speed", 100}, {"QOR_GraphOutFld_Camera", QStringLiteral("1 2 3 4 5 6")}});
    s = ViewSettings::load();
    EXPECT_EQ(s.speed, 60);
    EXPECT_EQ(s.rotX, -55.0);  // six words leave the camera alone
}
