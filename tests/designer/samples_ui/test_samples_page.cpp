#include "samples_page.h"
#include "test_folders.h"

#include "qori18n.h"
#include "theme.h"

#include "catalogue.h"
#include "sample.h"
#include "designer_app.h"
#include "main_window.h"
#include "memory_chart.h"
#include "dtheme.h"
#include "emit.h"
#include "prompts.h"
#include "usersamples.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_samples_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* made = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName("QOR Suite tests");
        QCoreApplication::setApplicationName("test_samples_ui");
        return made;
    }();
    return a;
}

constexpr double kGib = 1073741824.0;

// One page over a private user-samples root and settings folder, in English.
class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
        qputenv("QUZD_USER_SAMPLES", (tmp.path() + "/mine").toUtf8());
        app();
        quz::setEnglish(true);
        // A computer of 16 GB wherever the test runs.
        sysmem::setSource([] { return sysmem::Info{true, 16 * kGib, 8 * kGib}; });
        page = std::make_unique<SamplesPage>();
        page->resize(1280, 800);
    }
    void TearDown() override
    {
        prompt::setAnswerer({});
        prompt::setFileAnswerer({});
        page.reset();
        sysmem::setSource({});
        qunsetenv("QUZD_USER_SAMPLES");
    }

    template <class T>
    T* child(const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QListWidget* gallery() const { return child<QListWidget>("samplesGallery"); }
    QListWidget* sections() const { return child<QListWidget>("samplesSections"); }
    QStringList tiles() const
    {
        QStringList out;
        for (int i = 0; i < gallery()->count(); ++i)
            out << gallery()->item(i)->text();
        return out;
    }
    void pickSection(const QString& id)
    {
        for (int i = 0; i < sections()->count(); ++i)
            if (sections()->item(i)->data(Qt::UserRole).toString() == id)
                sections()->setCurrentRow(i);
    }

    qortest::TempDir tmp;
    std::unique_ptr<SamplesPage> page;
};

quz::Project smallTask()
{
    quz::Project p;
    p.name = "mytask";
    p.freqs = {10};
    quz::Shape s;
    s.id = 1;
    s.x1 = 0;
    s.x2 = 240;
    s.y1 = 0;
    s.y2 = 5;
    p.shapes.append(s);
    return p;
}

// The task in a wizard whose grid step field is looked at, stepped up and back and left: the
// text the field showed, and whether the task was written back as it was.
struct GridStepLook {
    QString shown;
    bool unchanged = false;
};

GridStepLook lookAtTheGridStep(const quz::Project& p)
{
    MainWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    w.openSample(p, {});
    const QString before = quz::emitMono(w.currentProject());
    auto* delta = w.findChild<QDoubleSpinBox*>("delta");
    if (!delta)
        return {};
    GridStepLook look{delta->text()};
    delta->setFocus();
    QTest::keyClick(delta, Qt::Key_Up);
    QTest::keyClick(delta, Qt::Key_Down);
    QTest::keyClick(delta, Qt::Key_Tab);
    look.unchanged = quz::emitMono(w.currentProject()) == before;
    return look;
}

}  // namespace

TEST_F(Page, StartsWithEveryCatalogueSampleAndTheFirstCard)
{
    const int catalogue = quz::samples::all().size();
    EXPECT_EQ(gallery()->count(), catalogue);
    ASSERT_EQ(sections()->count(), 7);
    EXPECT_EQ(sections()->item(0)->text(), QStringLiteral("All samples  (%1)").arg(catalogue));
    EXPECT_EQ(sections()->item(5)->text(), "Training tasks  (7)");
    EXPECT_EQ(sections()->item(6)->text(), "My samples  (0)");
    EXPECT_EQ(gallery()->currentRow(), 0);
    EXPECT_EQ(child<QLabel>("sampleTitle")->text(), gallery()->item(0)->text());
    EXPECT_TRUE(child<QLabel>("sampleCheck")->text().contains("The task is correct."));
    EXPECT_TRUE(child<QPushButton>("sampleOpen")->isEnabled());
}

TEST_F(Page, APickedSampleIsShownFromItsTitle)
{
    page->show();
    auto* card = child<QScrollArea>("sampleCard");
    QScrollBar* bar = card->verticalScrollBar();
    card->widget()->setMinimumHeight(3000);  // a datasheet longer than any screen
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    gallery()->setCurrentRow(1);
    EXPECT_EQ(child<QLabel>("sampleTitle")->text(), gallery()->item(1)->text());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Page, TheIrisGridStepSurvivesALookAtItsField)
{
    // The inductive iris sits on a grid of 0.5715 mm: the wizard shows that step and, stepped up
    // and back and left, writes it back as it was.
    const quz::samples::Sample* iris = quz::samples::find("wg_iris");
    ASSERT_NE(iris, nullptr);
    const quz::Project p = quz::samples::make(*iris, quz::samples::defaults(*iris)).project;
    ASSERT_EQ(p.delta, 0.5715);
    const GridStepLook look = lookAtTheGridStep(p);
    EXPECT_EQ(look.shown, "0.5715 mm");
    EXPECT_TRUE(look.unchanged);
}

// The band-stop filter on a 0.001 mm substrate: the library writes a grid step finer than 0.001 mm,
// the wizard's field holds it as it is, and the card tells that no computer of 16 GB runs the task.
TEST_F(Page, AFineSubstrateKeepsItsGridStepAndIsToldToExceedTheMemory)
{
    const quz::samples::Sample* bsf = quz::samples::find("ms_bsf");
    ASSERT_NE(bsf, nullptr);
    quz::samples::Values values = quz::samples::defaults(*bsf);
    values["h"] = 0.001;
    const quz::Project p = quz::samples::make(*bsf, values).project;
    ASSERT_LT(p.delta, 0.001);
    const GridStepLook look = lookAtTheGridStep(p);
    EXPECT_EQ(look.shown, QString::number(p.delta, 'f', QLocale::FloatingPointShortest) + " mm");
    EXPECT_TRUE(look.unchanged);

    child<QLineEdit>("samplesSearch")->setText("ms_bsf");
    ASSERT_EQ(tiles().size(), 1);
    // The card follows a parameter after its short debounce.
    const auto cardSays = [&](const QString& part) {
        for (int i = 0; i < 3000 && !child<QLabel>("sampleCheck")->text().contains(part); ++i)
            QTest::qWait(20);
        return child<QLabel>("sampleCheck")->text().contains(part);
    };
    child<QDoubleSpinBox>("param_h")->setValue(0.001);
    EXPECT_TRUE(cardSays("The task is correct, but it does not fit into this computer's memory."))
        << child<QLabel>("sampleCheck")->text().toStdString();
    EXPECT_TRUE(cardSays("more than this computer has in total (16 GB)"));
    child<QDoubleSpinBox>("param_h")->setValue(quz::samples::defaults(*bsf).value("h"));
    EXPECT_TRUE(cardSays("The task is correct.</b>"));
}

TEST_F(Page, SearchKeepsEntriesWithEveryWordAndExplainsAnEmptyResult)
{
    auto* search = child<QLineEdit>("samplesSearch");
    search->setText("  HORN   lab ");
    EXPECT_EQ(tiles(), (QStringList{"Lab 1: horn", "Lab 2: horn, X-mode"}));
    search->setText("wr-229");
    EXPECT_EQ(tiles(), QStringList{"Lab 1: waveguide with a dielectric insert"});
    search->setText("les_demo_x");  // ids are searched too
    EXPECT_EQ(tiles().size(), 1);
    search->setText("zzzz qqq");
    EXPECT_EQ(gallery()->count(), 0);
    QList<QStackedWidget*> stacks = page->findChildren<QStackedWidget*>();
    ASSERT_EQ(stacks.size(), 2);
    if (stacks[0]->indexOf(gallery()) < 0)
        std::swap(stacks[0], stacks[1]);  // the left one holds the gallery
    EXPECT_EQ(stacks[0]->currentIndex(), 1);
    EXPECT_EQ(stacks[1]->currentIndex(), 0);  // the hint again
    EXPECT_EQ(qobject_cast<QLabel*>(stacks[0]->currentWidget())->text(), "Nothing found for “zzzz qqq”.");
    search->setText("   ");  // blanks only: the section filter again
    EXPECT_EQ(gallery()->count(), quz::samples::all().size());

    pickSection("user");
    EXPECT_EQ(gallery()->count(), 0);
    EXPECT_TRUE(qobject_cast<QLabel*>(stacks[0]->currentWidget())
                    ->text()
                    .endsWith(QDir::toNativeSeparators(tmp.path() + "/mine")));
    pickSection("lesson");
    EXPECT_EQ(gallery()->count(), 7);
}

TEST_F(Page, LessonCardShowsItsReferenceRunAndOpensTheTask)
{
    pickSection("lesson");
    gallery()->setCurrentRow(6);  // the horn demo
    EXPECT_EQ(child<QLabel>("sampleTitle")->text(), "Planar horn with an absorber frame");
    QSignalSpy opened(page.get(), &SamplesPage::openRequested);
    QTest::mouseClick(child<QPushButton>("sampleOpen"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    const auto p = opened[0][0].value<quz::Project>();
    EXPECT_EQ(p.name, "horn_demo");
    EXPECT_EQ(p.shapes.size(), 7);

    gallery()->setCurrentRow(4);  // demo_h: no reference run, no S-matrix output
    EXPECT_TRUE(child<QLabel>("sampleKernel")->text().contains(
        "This sample has not been computed by the kernel yet: the result is a radiation pattern"));
}

// A task without S-matrix or pattern output leaves its result in the port signals.
TEST_F(Page, CardOfATaskInTimeNamesThePortSignals)
{
    pickSection("microstrip");
    gallery()->setCurrentRow(10);
    EXPECT_EQ(child<QLabel>("sampleTitle")->text(), "Meander delay line");
    EXPECT_TRUE(child<QLabel>("sampleKernel")->text().contains(
        "This sample has not been computed by the kernel yet: the result is the port signals in time (the .t file), "
        "viewed in QORZEB"))
        << child<QLabel>("sampleKernel")->text().toStdString();
}

TEST_F(Page, SaveWritesTheTaskAndAsksBeforeOverwriting)
{
    pickSection("lesson");
    gallery()->setCurrentRow(1);  // LR1_rupor
    const QString folder = tmp.path() + "/out";
    QDir().mkpath(folder);
    QStringList seen;
    prompt::setFileAnswerer([&](prompt::FileKind kind, const QString&, const QString&, const QString&) {
        EXPECT_EQ(kind, prompt::FileKind::Directory);
        seen << "folder";
        return folder;
    });
    prompt::setAnswerer([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle();
        if (box->windowTitle() == "Task created") {
            // A line that runs as typed: the kernel by its path beside the designer, in the task's folder.
            EXPECT_TRUE(box->text().endsWith(QString("Run: cd \"%1\" && \"%2/lamvex_h\" \"LR1_rupor.quz\" -Arb")
                                                 .arg(folder, QCoreApplication::applicationDirPath())))
                << box->text().toStdString();
        }
        box->button(box->windowTitle() == "Overwrite files?" ? QMessageBox::Cancel : QMessageBox::Ok)->click();
    });
    QTest::mouseClick(child<QPushButton>("sampleSave"), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"folder", "Task created"}));
    EXPECT_TRUE(QFile::exists(folder + "/LR1_rupor.quz"));
    EXPECT_EQ(QSettings().value("samples/lastDir").toString(), folder);

    // A second save meets the files: declining the question writes nothing.
    QFile::remove(folder + "/LR1_rupor.quz");
    QFile marker(folder + "/LR1_rupor.quz");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("mine");
    marker.close();
    seen.clear();
    QTest::mouseClick(child<QPushButton>("sampleSave"), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"folder", "Overwrite files?"}));
    QFile check(folder + "/LR1_rupor.quz");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "mine");
}

// The card names this platform's kernel, and a change of a parameter rebuilds the datasheet:
// at the largest radius and the highest frequency the Mie series gives the optical limit πa.
TEST_F(Page, CylinderCardNamesItsKernelAndFollowsItsParametersToTheirEnds)
{
    child<QLineEdit>("samplesSearch")->setText("rcs_cylinder");
    ASSERT_EQ(tiles().size(), 1);
    const auto labelWith = [&](const QString& part) -> QLabel* {
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text().contains(part))
                return l;
        return nullptr;
    };
    QLabel* subtitle = labelWith("kernel lamvex_h (H-mode)");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_FALSE(subtitle->text().contains(".exe"));

    child<QDoubleSpinBox>("param_r")->setValue(500);
    child<QDoubleSpinBox>("param_fhi")->setValue(100);
    const QString row = "Mie series (E along the axis), 100 GHz";
    QLabel* theory = nullptr;
    // The card follows after its short debounce.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (theory = labelWith(row)) != nullptr; }, 60000));
    EXPECT_TRUE(theory->text().contains("sigma = 1571 mm")) << theory->text().toStdString();
    EXPECT_FALSE(theory->text().contains("nan", Qt::CaseInsensitive));
    EXPECT_TRUE(child<QLabel>("sampleCheck")->text().contains("The task is correct."));
}

TEST_F(Page, UserSamplesAppearOnShowAndAreDeletedAfterTheQuestion)
{
    QString folder;
    ASSERT_TRUE(quz::samples::saveUserSample("My horn", "saved here", smallTask(), {}, &folder).ok);
    page->show();  // every show reads the user samples again
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 60000));
    EXPECT_EQ(sections()->item(6)->text(), "My samples  (1)");
    pickSection("user");
    ASSERT_EQ(tiles(), QStringList{"My horn"});
    QPushButton* deleteButton = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == "Delete")
            deleteButton = b;
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_TRUE(deleteButton->isVisible());
    EXPECT_TRUE(child<QLabel>("sampleKernel")->text().contains("does not compute your own samples"));

    // "No" keeps the folder.
    prompt::setAnswerer([](QDialog* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::No)->click(); });
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_TRUE(QDir(folder).exists());
    prompt::setAnswerer([](QDialog* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click(); });
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(sections()->item(6)->text(), "My samples  (0)");
    EXPECT_EQ(gallery()->count(), 0);
}

TEST_F(Page, ThumbnailsAreRenderedTwoAtATimeUntilNoneIsMissing)
{
    const int last = gallery()->count() - 1;
    const qint64 firstBefore = gallery()->item(0)->icon().cacheKey();
    const qint64 lastBefore = gallery()->item(last)->icon().cacheKey();
    const auto drawn = [&] {
        return gallery()->item(0)->icon().cacheKey() != firstBefore &&
               gallery()->item(last)->icon().cacheKey() != lastBefore;
    };
    // Tick by tick, as long as it takes, up to the last one.
    EXPECT_TRUE(QTest::qWaitFor(drawn, 60000));
}

// With QOR_SAMPLES_SHOT set to a folder, the page in both languages is saved there as PNG
// (run under xvfb-run with QT_QPA_PLATFORM=xcb to look at it); otherwise skipped.
TEST_F(Page, PictureForALook)
{
    const QString dir = qEnvironmentVariable("QOR_SAMPLES_SHOT");
    if (dir.isEmpty())
        GTEST_SKIP() << "QOR_SAMPLES_SHOT not set";
    // As the designer starts: the suite's dictionary in the page's language, the designer look.
    qori18n::install();
    theme::uiFontFamily();
    qApp->setStyleSheet(dtheme::styleSheet());
    for (bool en : {true, false}) {
        qori18n::setSetting(en ? qori18n::LangEnglish : qori18n::LangRussian);
        quz::setEnglish(en);
        SamplesPage shot;
        shot.resize(1366, 768);
        shot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shot, 60000));
        for (auto* list : shot.findChildren<QListWidget*>())
            if (list->objectName() == "samplesSections")
                list->setCurrentRow(5);
        for (auto* list : shot.findChildren<QListWidget*>())
            if (list->objectName() == "samplesGallery")
                list->setCurrentRow(0);
        QTest::qWait(400);
        ASSERT_TRUE(shot.grab().save(dir + (en ? "/samples_en.png" : "/samples_ru.png")));
        // The lower part of the card: datasheet, kernel results, setup and notes.
        for (auto* area : shot.findChildren<QScrollArea*>())
            if (area->widget() && area->widget()->findChild<QLabel*>("sampleKernel"))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTest::qWait(100);
        ASSERT_TRUE(shot.grab().save(dir + (en ? "/samples_en_card.png" : "/samples_ru_card.png")));
        // A microstrip line and a waveguide section: lengths in guide wavelengths, written alike.
        for (const char* section : {"microstrip", "waveguide"}) {
            for (auto* list : shot.findChildren<QListWidget*>())
                if (list->objectName() == "samplesSections")
                    for (int i = 0; i < list->count(); ++i)
                        if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String(section))
                            list->setCurrentRow(i);
            for (auto* list : shot.findChildren<QListWidget*>())
                if (list->objectName() == "samplesGallery")
                    list->setCurrentRow(0);
            QTest::qWait(200);
            ASSERT_TRUE(shot.grab().save(dir + QStringLiteral("/samples_%1_%2.png").arg(en ? "en" : "ru", section)));
        }
    }
    qori18n::setSetting(qori18n::LangEnglish);
    quz::setEnglish(true);
    qApp->setStyleSheet(QString());
}

// Registered in the shell's hooks, the page is the third of the stack and hands a sample to the
// wizard.
TEST_F(Page, ShellHostsThePageAndOpensItsSampleInTheWizard)
{
    registerSamplesPage();
    ASSERT_TRUE(bool(quz::seams::hooks().userSamplesRoot));
    EXPECT_EQ(quz::seams::hooks().userSamplesRoot(), tmp.path() + "/mine");
    QStackedWidget stack;
    Pages pages;
    buildPages(&stack, &pages);
    ASSERT_EQ(stack.count(), 3);
    auto* library = qobject_cast<SamplesPage*>(stack.widget(2));
    ASSERT_NE(library, nullptr);
    stack.setCurrentWidget(library);
    for (auto* list : library->findChildren<QListWidget*>())
        if (list->objectName() == "samplesGallery")
            list->setCurrentRow(list->count() - 1);  // the horn demo, last of the catalogue
    QPushButton* open = library->findChild<QPushButton*>("sampleOpen");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(stack.currentWidget(), pages.wizard);
    EXPECT_EQ(pages.wizard->currentProject().name, "horn_demo");

    QString folder;
    const quz::WriteResult w =
        quz::seams::hooks().saveUserSample("Via shell", "", pages.wizard->currentProject(), {}, &folder);
    EXPECT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(folder, tmp.path() + "/mine/Via shell");
    quz::seams::hooks() = quz::seams::Hooks();
}
