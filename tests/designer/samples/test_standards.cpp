/*
 * Checks the standard tables of waveguide cross-sections and substrates, and the choice strings
 * built from them, in both interface languages. Language is a scope guard around the global
 * language switch: each test can set English or Russian and leaves the setting as it found it.
 * indexOf finds a table row by its EIA name.
 */
#include "standards.h"

#include "project.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quz::samples;

namespace {
// Speed of light in mm·GHz, so c/(2a) with a in millimetres gives a cutoff in GHz:
// 299.792458/(2·22.86) ≈ 6.557 GHz for WR-90.
constexpr double kC = 299.792458;

struct Language {
    // Saves the current setting before switching, and the destructor restores it, so no test
    // leaves its language to the next.
    explicit Language(bool en) : was(quz::english()) { quz::setEnglish(en); }
    ~Language() { quz::setEnglish(was); }
    bool was;
};

int indexOf(const QString& eia)
{
    const QList<WaveguideStd>& t = waveguides();
    for (int i = 0; i < t.size(); ++i)
        if (t[i].name.startsWith(eia + " "))
            return i;
    return -1;
}
}  // namespace

TEST(StandardWaveguides, TableShapeAndPublishedDimensions)
{
    Language en(true);
    const QList<WaveguideStd>& t = waveguides();
    ASSERT_EQ(t.size(), 46);
    for (int i = 0; i < t.size(); ++i)
        EXPECT_EQ(t[i].standard, i < 22) << i;

    // Published EIA inside dimensions (inches × 25.4).
    struct Dim {
        const char* name;
        double aIn, bIn;
    };
    const Dim dims[] = {{"WR-650", 6.5, 3.25},   {"WR-284", 2.84, 1.34}, {"WR-90", 0.9, 0.4},
                        {"WR-62", 0.622, 0.311}, {"WR-42", 0.42, 0.17},  {"WR-28", 0.28, 0.14},
                        {"WR-10", 0.1, 0.05}};
    for (const Dim& d : dims) {
        const int i = indexOf(d.name);
        ASSERT_GE(i, 0) << d.name;
        EXPECT_NEAR(t[i].a, d.aIn * 25.4, 0.01) << d.name;
        EXPECT_NEAR(t[i].b, d.bIn * 25.4, 0.01) << d.name;
    }
    // The EIA number is the broad wall in hundredths of an inch.
    for (int i = 0; i < 22; ++i) {
        // Takes the digits between "WR-" and the first space: for "WR-90 / R100", mid(3, 5 - 3)
        // gives "90". a/0.254 is then 22.86/0.254 = 90, and the 0.6 tolerance allows for rounded
        // names.
        const int wr = t[i].name.mid(3, t[i].name.indexOf(' ') - 3).toInt();
        EXPECT_NEAR(t[i].a / 0.254, wr, 0.6) << t[i].name.toStdString();
        EXPECT_EQ(t[i].source, "EIA / IEC");
    }
}

TEST(StandardWaveguides, EveryBandIsSingleMode)
{
    Language en(true);
    for (const WaveguideStd& w : waveguides()) {
        // A single-mode band lies above the H10 cutoff c/(2a) and below both the H20 cutoff c/a
        // and the H01 cutoff c/(2b).
        const double fc10 = kC / (2 * w.a), fc20 = kC / w.a, fc01 = kC / (2 * w.b);
        EXPECT_GT(w.fmin, fc10) << w.name.toStdString();
        EXPECT_LT(w.fmax, std::min(fc20, fc01)) << w.name.toStdString();
        EXPECT_LT(w.fmin, w.fmax);
    }
    const WaveguideStd& wr90 = waveguides()[defaultWaveguide()];
    EXPECT_NEAR(wr90.fc10(), 6.557, 0.0005);
}

TEST(StandardWaveguides, CalculatedRowsAndLabels)
{
    Language en(true);
    const QList<WaveguideStd>& t = waveguides();
    EXPECT_EQ(defaultWaveguide(), 10);
    EXPECT_EQ(t[22].name, "GOST 292x146");
    EXPECT_EQ(t[22].source, "GOST 20900-75");
    EXPECT_EQ(t[35].name, "GOST 28.5x12.6");
    EXPECT_EQ(t[36].name, "GOST 23x10");
    EXPECT_DOUBLE_EQ(t[36].fmin, 8.15);
    EXPECT_DOUBLE_EQ(t[36].fmax, 12.38);
    EXPECT_EQ(t[45].name, "GOST 2.4x1.2");

    const QStringList choices = waveguideChoices();
    ASSERT_EQ(choices.size(), 46);
    EXPECT_EQ(choices[10], "WR-90 / R100 - 22.86x10.16 mm, 8.2-12.4 GHz");
    EXPECT_EQ(choices[11], "WR-75 / R120 - 19.05x9.525 mm, 10-15 GHz");
    EXPECT_TRUE(choices[22].endsWith(" (calc.)"));
    EXPECT_FALSE(choices[21].endsWith(" (calc.)"));

    Language ru(false);
    EXPECT_EQ(waveguides()[36].name, QString::fromUtf8("ГОСТ 23x10"));
    // In Russian the name, the dash separator, the units and the calculated marker all change,
    // while the default index stays 10.
    EXPECT_EQ(waveguideChoices()[36], QString::fromUtf8("ГОСТ 23x10 — 23x10 мм, 8.15-12.38 ГГц (расч.)"));
    EXPECT_EQ(defaultWaveguide(), 10);
}

TEST(StandardWaveguides, WaveguideForFrequency)
{
    Language en(true);
    struct Case {
        double f;
        const char* name;
    };
    // Frequencies outside every band (0.5 and 150 GHz) fall back to WR-90. At 8.2 GHz, the lower
    // edge of WR-90's band, WR-112 is chosen.
    const Case cases[] = {
        {10, "WR-90"},   {8.2, "WR-112"}, {1.0, "WR-650"}, {112, "WR-10"},
        {0.5, "WR-90"},  {150, "WR-90"},  {2.45, "WR-340"}, {35, "WR-28"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveguideForFreq(c.f), indexOf(c.name)) << c.f;
    // The chosen guide carries its frequency in a single mode.
    for (double f = 1.2; f < 110; f *= 1.07) {
        const WaveguideStd& w = waveguides()[waveguideForFreq(f)];
        EXPECT_TRUE(w.standard);
        EXPECT_GT(f, w.fc10()) << f;
        EXPECT_LT(f, 2 * w.fc10()) << f;
    }
}

TEST(StandardSubstrates, TableAndChoicesInBothLanguages)
{
    Language en(true);
    const QList<Substrate>& s = substrates();
    ASSERT_EQ(s.size(), 9);
    EXPECT_EQ(s[4].name, "FAF-4D");
    EXPECT_DOUBLE_EQ(s[8].eps, 9.8);
    const QStringList choices = substrateChoices();
    ASSERT_EQ(choices.size(), 9);
    // Each choice is the name, eps and thickness. In Russian the separator becomes a long dash and
    // mm becomes мм.
    EXPECT_EQ(choices[0], "FR-4 - eps 4.4, h 1.5 mm");
    EXPECT_EQ(choices[1], "Rogers RO4003C - eps 3.38, h 0.508 mm");
    EXPECT_EQ(s[1].note, "Rogers Corp. data");

    Language ru(false);
    EXPECT_EQ(substrateChoices()[0], QString::fromUtf8("FR-4 — eps 4.4, h 1.5 мм"));
    EXPECT_EQ(substrates()[8].name, QString::fromUtf8("Поликор (Al2O3)"));
    EXPECT_EQ(substrates()[8].note, QString::fromUtf8("керамика ВК-100"));
}
