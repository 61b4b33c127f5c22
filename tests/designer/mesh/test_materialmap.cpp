/*
 * Checks guessMaterial, which turns a free-text body name into a MaterialGuess, for English and
 * Cyrillic names. setEnglish is a global switch that chooses the label language, so each test sets
 * it first.
 */
#include "materialmap.h"

#include <gtest/gtest.h>

using namespace quz;

namespace {

// One row holds the input text and every expected field of the guess.
struct Expect {
    const char* text;
    bool matched;
    bool air;
    Material kind;
    double eps;
    const char* label;  // English
};

}  // namespace

TEST(MaterialGuessing, TableOrderDecidesBetweenOverlappingNames)
{
    setEnglish(true);
    // Unmatched rows expect Metal, eps 1 and an empty label. Overlapping names pin the choice:
    // Alumina is not Aluminium, Silicone rubber is rubber rather than silicon, and pipe does not
    // match PE. Case does not matter (AIR, fr-4 core), and generic words give either a dielectric
    // with eps 2 or plain metal.
    const Expect cases[] = {
        {"", false, false, Metal, 1.0, ""},
        {"   ", false, false, Metal, 1.0, ""},
        {"AIR", true, true, Dielectric, 1, "air / vacuum"},
        {"Plexiglass", true, false, Dielectric, 2.6, "acrylic glass (eps 2.6)"},
        {"Alumina substrate", true, false, Dielectric, 9.8, "alumina ceramic (eps 9.8)"},
        {"Aluminium", true, false, Metal, 1, "aluminium"},
        {"Silicone rubber", true, false, Dielectric, 3, "rubber (eps 3)"},
        {"silicon wafer", true, false, Dielectric, 11.7, "silicon (eps 11.7)"},
        {"FR4", true, false, Dielectric, 4.4, "FR-4 (eps 4.4)"},
        {"fr-4 core", true, false, Dielectric, 4.4, "FR-4 (eps 4.4)"},
        {"G10", true, false, Dielectric, 4.4, "FR-4 (eps 4.4)"},
        {"RO4350B", true, false, Dielectric, 3.66, "Rogers RO4350B (eps 3.66)"},
        {"PE", true, false, Dielectric, 2.25, "polyethylene (eps 2.25)"},
        {"pipe", false, false, Metal, 1.0, ""},
        {"PEC", true, false, Metal, 1, "perfect conductor"},
        {"Cu", true, false, Metal, 1, "copper"},
        {"body 1", false, false, Metal, 1.0, ""},
        {"Eccosorb AN-72", true, false, Absorber, 1, "absorber"},
        {"PMC", true, false, MagneticWall, 1, "magnetic wall"},
        {"substrate", true, false, Dielectric, 2, "dielectric (check eps)"},
        {"outer conductor", true, false, Metal, 1, "metal"},
    };
    for (const Expect& c : cases) {
        const MaterialGuess g = guessMaterial(QString::fromUtf8(c.text));
        EXPECT_EQ(g.matched, c.matched) << c.text;
        EXPECT_EQ(g.air, c.air) << c.text;
        EXPECT_EQ(g.kind, c.kind) << c.text;
        EXPECT_DOUBLE_EQ(g.eps, c.eps) << c.text;
        EXPECT_EQ(g.label, QString::fromUtf8(c.label)) << c.text;
    }
}

TEST(MaterialGuessing, CyrillicWordsAndTheLanguageOfTheLabel)
{
    setEnglish(false);
    const struct {
        const char* text;
        Material kind;
        const char* label;
    } cases[] = {
        {"Вакуум", Dielectric, "воздух / вакуум"},
        {"Медь", Metal, "медь"},
        {"М1", Metal, "медь"},
        {"Ст3", Metal, "сталь"},
        {"Стеклотекстолит", Dielectric, "FR-4 (eps 4.4)"},
        {"Магнитная стенка", MagneticWall, "магнитная стенка"},
    };
    // The FR-4 label reads the same in both languages.
    for (const auto& c : cases) {
        const MaterialGuess g = guessMaterial(QString::fromUtf8(c.text));
        EXPECT_TRUE(g.matched) << c.text;
        EXPECT_EQ(g.kind, c.kind) << c.text;
        EXPECT_EQ(g.label, QString::fromUtf8(c.label)) << c.text;
    }
    EXPECT_TRUE(guessMaterial(QString::fromUtf8("Вакуум")).air);
    // "М10" is no copper grade: the boundary after the digit is required.
    EXPECT_FALSE(guessMaterial(QString::fromUtf8("М10")).matched);
    // The same match now gives the English label, so the language is read at each call; English
    // also stays on for the tests that follow.
    setEnglish(true);
    EXPECT_EQ(guessMaterial(QString::fromUtf8("Медь")).label, "copper");
}
