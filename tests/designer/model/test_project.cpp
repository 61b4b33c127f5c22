/*
 * Pins the default Project, Shape and Port, the language switch behind tr, and the file checks on
 * EpsProfile and Plasma. Other tests rely on these defaults, such as the 0..240 by 0..80 box,
 * delta 1 and time 115.
 */
#include "project.h"

#include <gtest/gtest.h>

using namespace quz;

TEST(QuzProject, DefaultProjectIsACompleteTask)
{
    // The box, delta and time here are the figures the port windows, sampling plans and RAM
    // estimates elsewhere are computed from.
    const Project p;
    EXPECT_EQ(p.kernel, H);
    EXPECT_EQ(p.lengthUnit, Mm);
    EXPECT_DOUBLE_EQ(p.box.xMin, 0);
    EXPECT_DOUBLE_EQ(p.box.xMax, 240);
    EXPECT_DOUBLE_EQ(p.box.yMin, 0);
    EXPECT_DOUBLE_EQ(p.box.yMax, 80);
    EXPECT_DOUBLE_EQ(p.delta, 1);
    EXPECT_DOUBLE_EQ(p.time, 115);
    EXPECT_TRUE(p.freqs.isEmpty());
    EXPECT_TRUE(p.shapes.isEmpty());
    EXPECT_TRUE(p.ports.isEmpty());
    EXPECT_TRUE(p.topology);
    EXPECT_EQ(p.fields, 0);
    EXPECT_TRUE(p.sMatrix);
    EXPECT_FALSE(p.sWindowAlways);
    EXPECT_DOUBLE_EQ(p.sTMin, 100);
    EXPECT_DOUBLE_EQ(p.sTMax, 110);
    EXPECT_FALSE(p.pattern);
    EXPECT_DOUBLE_EQ(p.patternTMin, 100);
    EXPECT_DOUBLE_EQ(p.patternTMax, 110);
    EXPECT_FALSE(p.timeReport);
    EXPECT_FALSE(p.sweep);
    EXPECT_TRUE(p.pivotAuto);
    EXPECT_EQ(p.pivot, QPointF(0, 0));
    EXPECT_TRUE(p.sweepReference);
    EXPECT_FALSE(p.split);
    EXPECT_EQ(p.freqsPerTask, 10);
}

TEST(QuzProject, DefaultShapeIsAStaticMetalRectangle)
{
    const Shape s;
    EXPECT_EQ(s.kind, Rect);
    EXPECT_EQ(s.material, Metal);
    EXPECT_DOUBLE_EQ(s.eps, 1.0);
    EXPECT_EQ(s.x1, 0);
    EXPECT_EQ(s.x2, 0);
    EXPECT_EQ(s.y1, 0);
    EXPECT_EQ(s.y2, 0);
    // Every edge is present and follows the shape's material until own is set.
    for (const Edge& e : s.edges) {
        EXPECT_TRUE(e.present);
        EXPECT_FALSE(e.own);
        EXPECT_EQ(e.material, Metal);
    }
    EXPECT_FALSE(s.epsProfile.on);
    EXPECT_FALSE(s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn);
    EXPECT_EQ(s.vx, 0);
    EXPECT_EQ(s.vy, 0);
    // A default shape is a contour because its material is Metal.
    EXPECT_TRUE(s.isContour());
}

TEST(QuzProject, DefaultPortIsAPassiveH10PortWithTheDefaultComb)
{
    // The default waveshape is a comb of 10 tones from 3 to 4.8, which is the band projectBand
    // reports.
    const Port p;
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.mode, H10);
    EXPECT_EQ(p.side, Left);
    EXPECT_EQ(p.from, 0);
    EXPECT_EQ(p.to, 0);
    EXPECT_EQ(p.signal.source, 0);
    EXPECT_EQ(p.signal.kind, 0);
    EXPECT_DOUBLE_EQ(p.signal.amp, 1.0);
    EXPECT_DOUBLE_EQ(p.signal.dur, 1.0);
    EXPECT_EQ(p.wave.kind, ToneComb);
    EXPECT_DOUBLE_EQ(p.wave.amp, 1);
    EXPECT_DOUBLE_EQ(p.wave.dur, 40);
    EXPECT_DOUBLE_EQ(p.wave.f1, 3.0);
    EXPECT_DOUBLE_EQ(p.wave.f2, 4.8);
    EXPECT_EQ(p.wave.toneCount, 10);
    EXPECT_EQ(p.wave.periods, 1);
    EXPECT_DOUBLE_EQ(p.wave.width, 0.2);
    EXPECT_DOUBLE_EQ(p.wave.rise, 0.05);
    EXPECT_DOUBLE_EQ(p.wave.fall, 0.05);
    EXPECT_TRUE(p.epsAuto);
    EXPECT_DOUBLE_EQ(p.eps, 1.0);
}

TEST(QuzProject, TrFollowsTheLanguageFlagAtEachCall)
{
    setEnglish(false);
    EXPECT_FALSE(english());
    // tr reads the flag at each call and returns the first text when it is off and the second when
    // it is on. An empty or null text gives an empty string.
    EXPECT_EQ(tr("металл", "metal"), QString::fromUtf8("металл"));
    setEnglish(true);
    EXPECT_EQ(tr("металл", "metal"), QStringLiteral("metal"));
    EXPECT_TRUE(tr("металл", "").isEmpty());
    EXPECT_TRUE(tr("металл", nullptr).isEmpty());
    setEnglish(false);
    EXPECT_TRUE(tr(nullptr, "x").isEmpty());
}

TEST(QuzProject, SavesFileNeedsAnActiveFormulaAndAFileName)
{
    // savesFile needs the profile switched on, a formula not read from a file, and a file name
    // that is not blank.
    EpsProfile e;
    e.on = true;
    e.formula = "x+1";
    e.file = "eps1";
    EXPECT_TRUE(e.savesFile());
    e.fromFile = true;
    EXPECT_FALSE(e.savesFile());
    e.fromFile = false;
    e.file = "   ";
    EXPECT_FALSE(e.savesFile());
}

TEST(QuzProject, PlasmaHasFileOnlyForSwitchedOnNBOrYWithAName)
{
    // Only the n, B and y inputs count. Each needs its switch on and a name that is not blank, so
    // sigma alone never gives a file.
    Plasma p;
    p.sigmaOn = true;
    EXPECT_FALSE(p.hasFile());
    p.nOn = true;
    p.nFile = "  ";
    EXPECT_FALSE(p.hasFile());
    p.bFile = "b";
    EXPECT_FALSE(p.hasFile());  // B is off
    p.bOn = true;
    EXPECT_TRUE(p.hasFile());
}
