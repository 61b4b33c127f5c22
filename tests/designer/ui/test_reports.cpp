// Issue folding, the report dialog, the settings file and dialog, the memory verdicts.
#include "issue_dialog.h"
#include "memory_chart.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>

namespace {

TEST(Issues, RepeatsFoldByTheirTextWithoutTheLinePrefix)
{
    // The assertions compare exact English suffixes, so the English texts must be on before
    // folding.
    quz::setEnglish(true);
    const QList<QString> folded =
        collapseIssues({"line 12: bad port", "line 40: bad port", "Line 7: bad port", "a 1", "a 2", "x", "x", "x"});
    ASSERT_EQ(folded.size(), 5);
    EXPECT_EQ(folded[0], "line 12: bad port — and 1 more time(s) the same further in the file");
    EXPECT_EQ(folded[1], "Line 7: bad port");
    EXPECT_EQ(folded[2], "a 1");
    EXPECT_EQ(folded[3], "a 2");
    EXPECT_EQ(folded[4], "x — and 2 more time(s) the same further in the file");
}

// The lead is HTML-escaped and its newline becomes <br>. The header counts both warnings, yet only
// one <li> is written because the two "line N: w" entries fold into one item. An empty list gets
// no section, and with both lists empty no <ul> is written at all.
TEST(Issues, TheReportListsOnlyNonEmptySectionsAndCountsBeforeFolding)
{
    uitest::app();
    quz::setEnglish(true);
    IssueDialog d(nullptr);
    d.setLead("Lead <b>\nnext");
    d.setIssues({}, {"line 1: w", "line 2: w"});
    const QString html = d.html();
    EXPECT_FALSE(html.contains("Errors"));
    EXPECT_TRUE(html.contains("<b>Warnings (2)</b>"));
    EXPECT_TRUE(html.contains("Lead &lt;b&gt;<br>next"));
    EXPECT_EQ(html.count("<li"), 1);
    d.setIssues({}, {});
    EXPECT_FALSE(d.html().contains("<ul>"));
}

// Each report call takes the next queued click of the Script in order.
TEST(Issues, ReportIsTrueForCloseAndProceedFalseForCancelAndClosing)
{
    quz::setEnglish(true);
    {
        uitest::Script s;
        s.click("Close");
        // With errors only and no proceed label, the "Close" button makes report return true.
        EXPECT_TRUE(IssueDialog::report(nullptr, "T", "lead", {"e"}, {}));
    }
    {
        uitest::Script s;
        // The empty click closes the dialog without pressing a button, which is the closing case
        // the test name refers to.
        s.click("Go on").click("Cancel").click("");
        // The seventh argument labels the proceed button: pressing it gives true, while Cancel and
        // closing give false.
        EXPECT_TRUE(IssueDialog::report(nullptr, "T", "lead", {}, {"w"}, "Go on"));
        EXPECT_FALSE(IssueDialog::report(nullptr, "T", "lead", {}, {"w"}, "Go on"));
        EXPECT_FALSE(IssueDialog::report(nullptr, "T", "lead", {}, {"w"}, "Go on"));
        // seen holds one record per dialog shown, and each carries the title passed as the second
        // argument.
        ASSERT_EQ(s.seen.size(), 3);
        EXPECT_EQ(s.seen[0].title, "T");
    }
}

// The ini is deleted and reloaded, so the defaults must come back: confirmOverwrite on and the
// Viridis palette.
TEST(Settings, ValuesLiveInTheDesignerIniOfTheSettingsFolder)
{
    uitest::app();
    const QString ini = settings::iniPath();
    EXPECT_TRUE(ini.startsWith(qEnvironmentVariable("APPDATA") + "/QOR_Suite_Qt/"));
    EXPECT_TRUE(ini.endsWith("/QUZ Designer.ini"));
    QFile::remove(ini);
    settings::reload();
    EXPECT_TRUE(settings::values().confirmOverwrite);
    EXPECT_EQ(settings::values().palette, settings::Viridis);

    // Stored palette integers map on reload: 7 reads as Gray, -1 falls back to Viridis and 1 reads
    // as Heat.
    for (auto [stored, read] : {std::pair{7, settings::Gray}, {-1, settings::Viridis}, {1, settings::Heat}}) {
        {
            // Scoping the QSettings destroys it, which writes the value to the file before reload
            // reads it.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("view/palette", stored);
        }
        settings::reload();
        EXPECT_EQ(settings::values().palette, read) << stored;
    }
    settings::Values v;
    v.grid = false;
    v.confirmOverwrite = false;
    // setValues writes to the ini at once, and booleans are read back as the text "false".
    settings::setValues(v);
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(s.value("view/grid").toString(), "false");
    EXPECT_EQ(s.value("behaviour/confirmOverwrite").toString(), "false");
    // The application's default settings object addresses the same file.
    EXPECT_EQ(QSettings().fileName(), ini);
    // Restores the defaults so later tests do not inherit grid and confirmOverwrite switched off.
    settings::setValues(settings::Values());
}

// The fractions -1 and 7 lie outside 0..1 and still give fixed colours. The unknown palette value
// 5 gives black.
TEST(Settings, PaletteColours)
{
    EXPECT_EQ(settings::paletteColor(settings::Heat, 0.45), QColor(186, 66, 25));
    EXPECT_EQ(settings::paletteColor(settings::Viridis, 0.5), QColor(0x21, 0x91, 0x8c));
    EXPECT_EQ(settings::paletteColor(settings::Gray, 0.5), QColor(132, 137, 144));
    EXPECT_EQ(settings::paletteColor(settings::Gray, -1), QColor(0x18, 0x1d, 0x26));
    EXPECT_EQ(settings::paletteColor(settings::Viridis, 7), QColor(0xfd, 0xe7, 0x25));
    EXPECT_EQ(settings::paletteColor(settings::Palette(5), 0.5), QColor(0, 0, 0));
}

// Each control change emits settingsChanged once and is saved to the file at once, as the reload
// shows. Restore defaults emits exactly one signal for all fields together.
TEST(Settings, DialogSavesEachChangeAndRestoresDefaultsWithOneSignal)
{
    uitest::app();
    quz::setEnglish(true);
    // Starting from defaults makes both changes below differ from the stored values, so each one
    // emits.
    settings::setValues(settings::Values());
    SettingsDialog d;
    QSignalSpy changed(&d, &SettingsDialog::settingsChanged);
    QList<QCheckBox*> checks = d.findChildren<QCheckBox*>();
    ASSERT_EQ(checks.size(), 7);
    checks[3]->setChecked(false);  // grid
    // Combo index 2 is stored as the Gray palette.
    d.findChild<QComboBox*>()->setCurrentIndex(2);
    EXPECT_EQ(changed.count(), 2);
    settings::reload();
    EXPECT_FALSE(settings::values().grid);
    EXPECT_EQ(settings::values().palette, settings::Gray);

    changed.clear();
    d.findChild<QPushButton*>("restoreDefaults")->click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(checks[3]->isChecked());
    settings::reload();
    EXPECT_TRUE(settings::values().grid);
    EXPECT_EQ(settings::values().palette, settings::Viridis);
}

// Values are in kB: 16777216 kB × 1024 = 16 GiB total and 8388608 kB = 8 GiB available. MemFree
// does not feed available. Text without these fields leaves known false.
TEST(Memory, MeminfoAndTheVerdictThresholds)
{
    const sysmem::Info parsed = sysmem::parseMeminfo("MemTotal:       16777216 kB\nMemFree: 1 kB\nMemAvailable:    8388608 kB\n");
    ASSERT_TRUE(parsed.known);
    EXPECT_EQ(parsed.total, 16.0 * (1 << 30));
    EXPECT_EQ(parsed.available, 8.0 * (1 << 30));
    EXPECT_FALSE(sysmem::parseMeminfo("nothing").known);

    quz::setEnglish(true);
    const double gib = 1 << 30;
    // Against 8 GiB available: 4 and 6.4 GiB fit, 7 GiB and exactly 8 GiB are tight, and 9 GiB may
    // not fit.
    struct Case {
        double need;
        const char* color;
        const char* start;
    } cases[] = {{4 * gib, "#6c7d97", "Fits"}, {7 * gib, "#e3b341", "Tight"}, {9 * gib, "#ff6b6b", "The task may not fit"},
                 {8 * gib, "#e3b341", "Tight"}, {6.4 * gib, "#6c7d97", "Fits"}};
    for (const Case& c : cases) {
        const MemoryVerdict v = memoryVerdict(parsed, c.need);
        EXPECT_EQ(v.color, c.color) << c.need;
        EXPECT_TRUE(v.text.startsWith(c.start)) << v.text.toStdString();
        // Every need above 2 GB carries the 64-bit note; the 1000-byte need below does not.
        EXPECT_TRUE(v.text.endsWith(" More than 2 GB — only with a 64-bit kernel.")) << c.need;
    }
    // A default Info, with known unset, gives the "Could not determine" text whatever the need.
    EXPECT_TRUE(memoryVerdict({}, 1000).text.startsWith("Could not determine"));
    EXPECT_FALSE(memoryVerdict(parsed, 1000).text.contains("2 GB"));
}

// Twelve tones in contour mode name the count and "border only"; one tone without contour mode
// reads "whole domain".
TEST(Memory, PatternLegendRow)
{
    uitest::app();
    quz::setEnglish(true);
    MemoryDonut donut;
    MemoryDonut::Data d;
    d.patternOn = true;
    d.tones = 12;
    d.contourMode = true;
    donut.setData(d);
    EXPECT_EQ(donut.patternLabel(), "Pattern: 12 freq., border only");
    d.tones = 1;
    d.contourMode = false;
    donut.setData(d);
    EXPECT_EQ(donut.patternLabel(), "Pattern: whole domain");
    EXPECT_EQ(donut.sizeHint(), QSize(520, 176));
    donut.resize(520, 176);
    donut.grab();  // paints without a known memory
}

}  // namespace
