/*
 * Tests the samples catalogue: its sections, its samples, its lessons and its baked reference
 * results, in English and in Russian. Each test builds a Language object first, with true before
 * English expectations and false before Russian ones, and some switch languages midway with
 * quz::setEnglish. The lookups sections(), all(), inSection(), find(), baked() and bakedTable()
 * are checked against each other by address, so a maintainer can see which ones return pointers
 * into one shared list. Run lines and wavelength units are checked against projects built by make,
 * so they stay tied to the builders.
 */
#include "catalogue.h"

#include "samples_fixtures.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quz::samples;
using samplestest::Language;

namespace {

// The lesson ids in the order inSection("lesson") must return them; index 5, les_demo_x, is also
// the pointer find must give back.
const char* const kLessonIds[] = {"les_lr1_wg",  "les_lr1_horn", "les_lr2_plasma", "les_lr2_horn",
                                  "les_demo_h", "les_demo_x",   "les_horn_demo"};

}  // namespace

TEST(Catalogue, SectionsInBothLanguages)
{
    const Language en(true);
    const QList<Section>& s = sections();
    // Sections are checked by position, so adding or reordering one breaks both this list and the
    // order list of the next test.
    ASSERT_EQ(s.size(), 5);
    const char* ids[] = {"waveguide", "antenna", "microstrip", "media", "lesson"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s[i].id, ids[i]);
    EXPECT_EQ(s[0].title, "Waveguides and components");
    EXPECT_EQ(s[4].subtitle, "Author's laboratory work tasks");
    // After switching to Russian, sections() is fetched again; titles change with the language
    // while the id "lesson" stays the same.
    const Language ru(false);
    EXPECT_EQ(sections()[3].title, QString::fromUtf8("Среды, плазма, ЭПР"));
    EXPECT_EQ(sections()[4].id, "lesson");
}

TEST(Catalogue, SamplesStandInSectionOrderWithUniqueIdsAndLessonsLast)
{
    const Language en(true);
    const QList<Sample>& list = all();
    QSet<QString> ids;
    QStringList order{"waveguide", "antenna", "microstrip", "media", "lesson"};
    int lastSection = 0;
    for (const Sample& s : list) {
        EXPECT_FALSE(ids.contains(s.id)) << s.id.toStdString();
        ids.insert(s.id);
        // A sample's section index may never fall below the previous sample's, so samples come
        // grouped in section order; lastSection starts at 0, the first section.
        const int k = order.indexOf(s.section);
        ASSERT_GE(k, 0) << s.id.toStdString();
        EXPECT_GE(k, lastSection) << s.id.toStdString();
        lastSection = k;
        // build is tested as a boolean, so every sample must hold a builder that can be called.
        EXPECT_TRUE(bool(s.build)) << s.id.toStdString();
    }
    const QList<const Sample*> lessons = inSection("lesson");
    ASSERT_EQ(lessons.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lessons[i]->id, kLessonIds[i]);
        EXPECT_TRUE(lessons[i]->params.isEmpty());
        // A lesson has no parameters, yet isDefault is expected to hold even when given a value
        // for the unknown key x.
        EXPECT_TRUE(isDefault(*lessons[i], {{"x", 5}}));
    }
    // Comparing addresses shows that inSection returns pointers into the list all() gives, and
    // that the last lesson is the catalogue's last sample.
    EXPECT_EQ(&list.last(), lessons.last());
    EXPECT_TRUE(inSection("nonsense").isEmpty());
    EXPECT_EQ(find("les_demo_x"), lessons[5]);
    EXPECT_EQ(find("no_such_sample"), nullptr);
}

TEST(Catalogue, EachLanguageKeepsItsOwnList)
{
    const Language outer(true);
    const Sample* en = find("les_lr1_horn");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->title, "Lab 1: horn");
    quz::setEnglish(false);
    const Sample* ru = find("les_lr1_horn");
    ASSERT_NE(ru, nullptr);
    // A different object for the same id: the Russian catalogue is a separate list, not the
    // English one retitled.
    EXPECT_NE(ru, en);
    EXPECT_EQ(ru->title, QString::fromUtf8("ЛР1: рупор"));
    EXPECT_EQ(ru->source, "QOR Suite, samples/LR1_rupor.quz");
    quz::setEnglish(true);
    // Switching back must give the very same pointer, so neither list is rebuilt when the language
    // changes.
    EXPECT_EQ(find("les_lr1_horn"), en);  // the first list again, unchanged
    EXPECT_EQ(&all(), &all());
}

TEST(Baked, LookUpIsExactAndRecordsKeepTheirLanguage)
{
    const Language outer(true);
    const Baked* wg = baked("wg_section");
    ASSERT_NE(wg, nullptr);
    EXPECT_EQ(wg->date, "2026-12-14");
    EXPECT_EQ(wg->run, "grid 198x46, step 0.5715 mm, TIME 15 ns, steps 21");
    ASSERT_EQ(wg->rows.size(), 4);
    EXPECT_EQ(wg->rows[2].label, "11.77 GHz");
    EXPECT_EQ(wg->rows[2].value, "|S11| -111.5 dB, |S21| 0.0 dB");
    // Lookup is exact: wrong case, a trailing space, the empty id and samples with no baked record
    // all give nullptr.
    for (const char* id : {"ant_array", "ms_tdr", "ms_delay", "les_demo_h", "les_demo_x", "", "WG_SECTION",
                           "wg_section "})
        EXPECT_EQ(baked(id), nullptr) << id;

    const Baked* lens = baked("ant_lens_horn");
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->rows[1].label, "10 GHz (with lens)");
    const Baked* air = baked("rcs_airfoil");
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air->rows[0].label, "5 GHz (no object)");
    EXPECT_EQ(air->rows[2].label, "angle 95 deg");
    EXPECT_EQ(air->rows[2].value, "|S11| -10.1 dB");

    quz::setEnglish(false);
    const Baked* wgRu = baked("wg_section");
    ASSERT_NE(wgRu, nullptr);
    EXPECT_EQ(wgRu->run, QString::fromUtf8("сетка 198x46, шаг 0.5715 мм, TIME 15 нс, шагов 21"));
    EXPECT_EQ(wgRu->rows[0].label, QString::fromUtf8("8.2 ГГц"));
    EXPECT_EQ(baked("rcs_airfoil")->rows[2].label, QString::fromUtf8("угол 95°"));
    EXPECT_EQ(baked("ant_lens_horn")->rows[0].label, QString::fromUtf8("10 ГГц (без линзы)"));
    // wg was fetched before the switch to Russian; it still reads English, so filling the Russian
    // table leaves the English records in place.
    EXPECT_EQ(wg->run, "grid 198x46, step 0.5715 mm, TIME 15 ns, steps 21");  // fetched before: still English
}

TEST(Baked, BothTablesHoldTheSameRecordsAndOnlyTheUnitsDiffer)
{
    const Language outer(true);
    const QList<Baked>& en = bakedTable();
    quz::setEnglish(false);
    const QList<Baked>& ru = bakedTable();
    ASSERT_EQ(en.size(), ru.size());
    ASSERT_GE(en.size(), 4);
    for (int i = 0; i < en.size(); ++i) {
        // Records are matched by index, so both tables must list the same ids in the same order.
        EXPECT_EQ(en[i].id, ru[i].id);
        EXPECT_EQ(en[i].date, ru[i].date);
        if (i > 0) {
            // EXPECT_LT compares the QStrings lexicographically, so the ids must rise strictly and
            // no id may appear twice.
            EXPECT_LT(en[i - 1].id, en[i].id);  // ascending ids
        }
        ASSERT_EQ(en[i].rows.size(), ru[i].rows.size()) << en[i].id.toStdString();
        EXPECT_GE(en[i].rows.size(), 1);
        EXPECT_LE(en[i].rows.size(), 10);
        for (int r = 0; r < en[i].rows.size(); ++r) {
            // The value is copied into a QString first because replace changes its string in
            // place; the Russian value must be the English one with each "dB" written "дБ".
            EXPECT_EQ(QString(en[i].rows[r].value).replace("dB", QString::fromUtf8("дБ")), ru[i].rows[r].value);
            EXPECT_TRUE(en[i].rows[r].value.startsWith("|S11| ")) << en[i].id.toStdString();
        }
    }
}

// A reference result belongs to the task the catalogue builds at its defaults: the run line
// names that task's grid, step, run time and number of steps.
TEST(Baked, RunLinesDescribeTheCatalogueTasks)
{
    const Language en(true);
    int checked = 0;
    for (const Baked& b : bakedTable()) {
        const Sample* s = find(b.id);
        // Records without a sample are skipped and not counted; at least five must still match a
        // sample.
        if (!s)
            continue;  // its sample family is not in the catalogue yet
        const quz::Project p = make(*s, {}).project;
        // The line is rebuilt from the project built at defaults: the cell counts are the domain's
        // width and height over delta, rounded, e.g. a width of 113.157 at step 0.5715 gives 198;
        // delta and time are printed to six significant digits.
        const QString run = QStringLiteral("grid %1x%2, step %3 mm, TIME %4 ns, steps %5")
                                .arg(qRound((p.box.xMax - p.box.xMin) / p.delta))
                                .arg(qRound((p.box.yMax - p.box.yMin) / p.delta))
                                .arg(QString::number(p.delta, 'g', 6), QString::number(p.time, 'g', 6))
                                .arg(p.stepCount());
        EXPECT_EQ(b.run, run) << b.id.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 5);
    for (const char* id : {"les_lr1_wg", "les_lr1_horn", "les_lr2_plasma", "les_lr2_horn", "les_horn_demo"})
        EXPECT_NE(baked(id), nullptr) << id;
}

// A length counted in wavelengths is written one way in each language: "λ" and "λв" in Russian,
// "lambda" and "lambda_g" in English, in the cards, the parameters and the rows of every sample.
TEST(Catalogue, WavelengthsAreWrittenOneWayInEachLanguage)
{
    for (const bool english : {true, false}) {
        const Language language(english);
        SCOPED_TRACE(english ? "en" : "ru");
        const QSet<QString> units = english ? QSet<QString>{"lambda", "lambda_g"}
                                            : QSet<QString>{QString::fromUtf8("λ"), QString::fromUtf8("λв")};
        for (const Sample& s : all()) {
            QStringList texts{s.title, s.summary, s.description};
            for (const Param& p : s.params) {
                texts << p.label << p.unit << p.hint;
                const QString unit = p.unit.toLower();
                // A unit that names a wavelength in either language is matched on its lower-case
                // form, but it must equal one of the allowed units exactly as written.
                if (unit.contains("lambda") || unit.contains(QString::fromUtf8("λ")) || unit.contains("wavelength")
                    || unit.contains(QString::fromUtf8("волн")))
                    EXPECT_TRUE(units.contains(p.unit)) << s.id.toStdString() << ": " << p.unit.toStdString();
            }
            // Rows come from a build at defaults(s), so texts computed by the builder are checked
            // too.
            for (const Row& r : make(s, defaults(s)).rows)
                texts << r.label << r.value;
            // English texts may never contain "λ", and Russian texts may never contain "lambda".
            for (const QString& t : texts)
                EXPECT_FALSE(english ? t.contains(QString::fromUtf8("λ")) : t.contains("lambda"))
                    << s.id.toStdString() << ": " << t.toStdString();
        }
    }
}
