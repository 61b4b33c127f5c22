/*
 * Tests the library helpers: word search with matches, previewHeight, rowsHtml, and makeSafely,
 * which turns an exception thrown by a sample's build function into a note instead of letting it
 * escape.
 */
#include "library.h"

#include "samples_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quz::samples;
using namespace quz::samples::library;

TEST(Library, SearchNeedsEveryWordInAnyLetterCase)
{
    const QString hay = "Lab 1: horn Horn in open space QOR Suite, samples/LR1_rupor.quz les_lr1_horn";
    EXPECT_TRUE(matches(hay, "HORN lab"));
    EXPECT_TRUE(matches(hay, "  lr1_RUPOR   "));
    EXPECT_FALSE(matches(hay, "horn wr-90"));
    EXPECT_TRUE(matches(hay, ""));
    EXPECT_TRUE(matches(QString::fromUtf8("Рупор Мои образцы"), QString::fromUtf8("мои")));
}

TEST(Library, PreviewHeightFollowsTheDomain)
{
    quz::Project p;  // 240 x 80 mm
    EXPECT_EQ(previewHeight(p, 520), 203);  // 520·80/240·1.08 = 187.2 -> 187, + 16
    EXPECT_EQ(previewHeight(p, 200), 124);  // counted as 300 wide: 300·80/240·1.08 = 108, + 16
    p.box = {0, 100, 0, 100};
    EXPECT_EQ(previewHeight(p, 520), 300);  // square: clamped
    p.box = {0, 1000, 0, 10};
    EXPECT_EQ(previewHeight(p, 520), 110);  // a thin strip: at least 110
    p.box = {5, 5, 0, 10};
    EXPECT_EQ(previewHeight(p, 520), 296);  // no width: ratio 0.5, 520·0.5·1.08 = 280.8 -> 280, + 16
}

TEST(Library, RowsBecomeAnEscapedTable)
{
    // Labels and values are HTML-escaped, and no rows give an empty table.
    EXPECT_EQ(rowsHtml({}), "<table cellspacing='0' cellpadding='3' width='100%'></table>");
    const QString html = rowsHtml({{"a<b", "1 & 2"}});
    EXPECT_TRUE(html.contains("<td style='color:#9fb0c8; padding-right:10px;' valign='top'>a&lt;b</td>"));
    EXPECT_TRUE(html.contains("<td valign='top'>1 &amp; 2</td>"));
}

TEST(Library, AFailingBuilderGivesANoteInsteadOfEndingTheProgram)
{
    const samplestest::Language en(true);
    Sample s;
    s.title = "Broken";
    s.build = [](const Values&) -> Build { throw std::runtime_error("no room for the flare"); };
    // A std::exception's message goes into the note, and anything else thrown becomes "unknown
    // error". A build that throws nothing adds no note and gets the title as its description.
    const Build b = makeSafely(s, {});
    ASSERT_EQ(b.notes.size(), 1);
    EXPECT_EQ(b.notes[0], "The sample “Broken” could not be built: no room for the flare. Try other parameters.");
    EXPECT_TRUE(b.project.shapes.isEmpty());
    s.build = [](const Values&) -> Build { throw 42; };
    EXPECT_TRUE(makeSafely(s, {}).notes[0].contains("unknown error"));
    s.build = [](const Values&) { return Build{}; };
    EXPECT_TRUE(makeSafely(s, {}).notes.isEmpty());
    EXPECT_EQ(makeSafely(s, {}).project.description, "Broken");
}
