/*
 * Checks the colour scales built by the palettes module. Stop scales are sampled with scaleColor
 * at their ends, middle and positions outside 0..1. Auto must equal Wave exactly, and Custom must
 * interpolate the table it is given. The tests also cover the 20-entry sampled and classic tables,
 * the topology colours and the scaleImage strips. Blended colours may differ by one 8-bit step per
 * channel, while colours read straight from a table must match by name.
 */
#include <gtest/gtest.h>

#include "palettes.h"

using namespace halvix;

namespace {

// 8-bit closeness: the scales are blended in floating point and compared as stored colours.
void expectNear8(const QColor& got, const char* want) {
    // The tolerance of 1 per channel absorbs rounding when a floating-point blend is stored as
    // 8-bit channels; alpha gets no tolerance.
    const QColor w = QColor::fromString(QLatin1String(want));
    EXPECT_NEAR(got.red(), w.red(), 1) << got.name().toStdString() << " vs " << want;
    EXPECT_NEAR(got.green(), w.green(), 1) << got.name().toStdString() << " vs " << want;
    EXPECT_NEAR(got.blue(), w.blue(), 1) << got.name().toStdString() << " vs " << want;
    EXPECT_EQ(got.alpha(), 255);
}

}  // namespace

TEST(Palettes, StopScalesHitTheirStopsAtEndsAndMiddle) {
    const ColorTable table = classicFieldColors();
    struct Case {
        ScaleKind kind;
        double x;
        const char* want;
    };
    // Positions such as -3, 7, -0.1 and 1.5 lie outside 0..1 and must clamp to the end colours;
    // 4/7 on Glow and 0.125 on Wave are interior stops.
    const Case cases[] = {
        {ScaleKind::Wave, 0.0, "#f1e8ff"}, {ScaleKind::Wave, 0.5, "#131a28"},
        {ScaleKind::Wave, 1.0, "#c4f7ee"}, {ScaleKind::Wave, -3.0, "#f1e8ff"},
        {ScaleKind::Wave, 7.0, "#c4f7ee"}, {ScaleKind::Glow, 0.0, "#0a0e16"},
        {ScaleKind::Glow, 1.0, "#fff3d6"}, {ScaleKind::Glow, 4.0 / 7.0, "#b07cff"},
        {ScaleKind::Glow, -0.1, "#0a0e16"}, {ScaleKind::Glow, 1.5, "#fff3d6"},
        {ScaleKind::Wave, 0.125, "#d7bdff"},
    };
    for (const Case& c : cases) expectNear8(scaleColor(c.kind, c.x, table), c.want);
}

TEST(Palettes, AutoSamplesAsWave) {
    const ColorTable table = classicEpsColors();
    // The comparison is exact, so Auto must give the same colour as Wave even when the eps table
    // is passed.
    for (double x : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0})
        EXPECT_EQ(scaleColor(ScaleKind::Auto, x, table), scaleColor(ScaleKind::Wave, x, table)) << x;
}

TEST(Palettes, CustomInterpolatesTheLayerTable) {
    const ColorTable table = classicFieldColors();
    EXPECT_EQ(scaleColor(ScaleKind::Custom, 1.0, table).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(scaleColor(ScaleKind::Custom, 0.0, table).name(), QStringLiteral("#6400ff"));
    // x = 2 clamps to the last table entry, as x = 1 does.
    EXPECT_EQ(scaleColor(ScaleKind::Custom, 2.0, table).name(), QStringLiteral("#ffffff"));
    // x = 0.5 lies halfway between colours 9 (#46b996) and 10 (#699696)
    const QColor mid = scaleColor(ScaleKind::Custom, 0.5, table);
    // With 20 entries, x = 0.5 falls at 0.5 × 19 = 9.5; red is (70 + 105) / 2 / 255 ≈ 0.343, and
    // blue stays 0x96 because both colours share it.
    EXPECT_NEAR(mid.redF(), (0x46 + 0x69) / 2.0 / 255.0, 1e-4);
    EXPECT_NEAR(mid.greenF(), (0xb9 + 0x96) / 2.0 / 255.0, 1e-4);
    EXPECT_NEAR(mid.blueF(), 0x96 / 255.0, 1e-4);
}

TEST(Palettes, SampledTables) {
    const ColorTable custom = sampleColors(ScaleKind::Custom);
    const ColorTable classic = classicFieldColors();
    // Sampling Custom must reproduce the classic field table entry by entry.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(custom[i].name(), classic[i].name()) << i;
    const ColorTable glow = sampleColors(ScaleKind::Glow);
    expectNear8(glow[0], "#0a0e16");
    expectNear8(glow[19], "#fff3d6");
}

TEST(Palettes, ClassicTablesAndTopologyColours) {
    const ColorTable eps = classicEpsColors();
    EXPECT_EQ(eps[0].name(), QStringLiteral("#41ffbe"));
    EXPECT_EQ(eps[19].name(), QStringLiteral("#ffff00"));
    EXPECT_EQ(classicFieldColors()[7].name(), QStringLiteral("#00ff96"));
    const char* const topo[] = {"#b07cff", "#9fb0c8", "#6c7d97", "#34e3c4", "#3a4a6b", "#ffcf5c"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(defaultTopologyColor(i).name(), QLatin1String(topo[i])) << i;
    // Indices outside 0..5, here 7 and -1, give the same colour as index 0.
    EXPECT_EQ(defaultTopologyColor(7).name(), QStringLiteral("#b07cff"));
    EXPECT_EQ(defaultTopologyColor(-1).name(), QStringLiteral("#b07cff"));
}

TEST(Palettes, ScaleImageStripRunsEndToEnd) {
    // Pixel 0 of the strip is x = 0 and pixel 255 is x = 1.
    const QImage image = scaleImage(ScaleKind::Glow, classicFieldColors(), 256);
    ASSERT_EQ(image.width(), 256);
    ASSERT_EQ(image.height(), 1);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    expectNear8(image.pixelColor(0, 0), "#0a0e16");
    expectNear8(image.pixelColor(255, 0), "#fff3d6");
    // At width 2, the two pixels are exactly the first and last colours of the eps table.
    const QImage two = scaleImage(ScaleKind::Custom, classicEpsColors(), 2);
    EXPECT_EQ(two.pixelColor(0, 0).name(), QStringLiteral("#41ffbe"));
    EXPECT_EQ(two.pixelColor(1, 0).name(), QStringLiteral("#ffff00"));
}
