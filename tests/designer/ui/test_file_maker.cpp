// The permittivity tab of the file maker: the formula over its grid, the written file read back
// node for node, the refusals, and the bound on the grid it evaluates.
#include "file_maker.h"
#include "project_diff.h"
#include "editors.h"
#include "seams.h"
#include "ui_fixtures.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

class EpsMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
};

QString text(QWidget* w, const char* name) { return uitest::child<QLabel>(w, name)->text(); }

TEST_F(EpsMaker, TheDefaultLensOverItsGrid)
{
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    EXPECT_EQ(text(&d, "epsSummary"), "Grid 81 x 81 = 6561 nodes · domain 80 mm x 80 mm from (-40 mm; -40 mm) · eps "
                                      "from 1.001 to 3 · file about 77.1 KB");
    EXPECT_EQ(uitest::child<QLabel>(&d, "epsStatus")->styleSheet(), "color:#5ce08a");
    // eps falling to -1 in the middle.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("1-2*exp(-(r/20)*(r/20))");
    EXPECT_TRUE(text(&d, "epsStatus").startsWith("Somewhere eps is not greater than zero"));
}

TEST_F(EpsMaker, AConstantFileReadsBackWithItsWeightsAndRewritesIdentically)
{
    QTemporaryDir dir;
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("2");
    uitest::child<QDoubleSpinBox>(&d, "epsXTo")->setValue(-36);  // centred: 4 mm wide, 5 columns
    const QString first = dir.filePath("first.eps");
    const QString second = dir.filePath("second.eps");
    uitest::Script script;
    script.path(first).path(first).path(second);
    uitest::child<QPushButton>(&d, "saveEps")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Done");
    EXPECT_EQ(script.fileDirs.value(0), "lens.eps");
    uitest::child<QPushButton>(&d, "openEps")->click();
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("FROM FILE · grid 5 x 81 = 405 nodes"));
    EXPECT_TRUE(text(&d, "epsSummary").endsWith("eps increment from 0.25 to 1")) << text(&d, "epsSummary").toStdString();
    EXPECT_EQ(text(&d, "opened"), "opened first.eps");
    // The formula plays no part in file mode.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("7");
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("FROM FILE"));
    uitest::child<QPushButton>(&d, "saveEps")->click();
    EXPECT_EQ(uitest::readBytes(second), uitest::readBytes(first));
    uitest::child<QPushButton>(&d, "backToFormula")->click();
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("Grid 5 x 81 = 405 nodes"));
    EXPECT_TRUE(text(&d, "epsSummary").contains("eps from 7 to 7"));
}

TEST_F(EpsMaker, TheWizardsCommandsLeaveTheTaskAsItWas)
{
    quz::editors::registerEditors();
    const quz::Project p = uitest::drawnProject();
    quz::Project copy = p;
    {
        uitest::Script script;
        script.click("Close").click("Close");
        quz::seams::hooks().fileMaker(nullptr, copy);
        quz::seams::hooks().calculator(nullptr);
        EXPECT_EQ(script.seen.size(), 2);
    }
    EXPECT_EQ(roundtrip::projectDiff(p, copy), QStringList());
    quz::seams::hooks() = quz::seams::Hooks();
}

TEST_F(EpsMaker, RefusalsAndTheGridBound)
{
    QTemporaryDir dir;
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("1 + freq");
    EXPECT_TRUE(text(&d, "epsStatus").startsWith("Formula: ")) << text(&d, "epsStatus").toStdString();
    EXPECT_EQ(uitest::child<QLabel>(&d, "epsStatus")->styleSheet(), "color:#ff6b6b");
    {
        uitest::Script script;
        uitest::child<QPushButton>(&d, "saveEps")->click();
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Formula cannot be evaluated");
        EXPECT_TRUE(script.fileTitles.isEmpty());
    }
    // A step that would make 640 million nodes is refused before anything is evaluated.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("2");
    uitest::child<QDoubleSpinBox>(&d, "epsDelta")->setValue(0.0001);
    EXPECT_TRUE(text(&d, "epsStatus").contains("exceeds the limit")) << text(&d, "epsStatus").toStdString();
    {
        uitest::Script script;
        uitest::child<QPushButton>(&d, "saveEps")->click();
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Formula cannot be evaluated");
    }
    // A file that is not a distribution file.
    const QString junk = dir.filePath("junk.eps");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();
    uitest::Script script;
    script.path(junk);
    uitest::child<QPushButton>(&d, "openEps")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Not recognized");
    EXPECT_EQ(uitest::child<QLineEdit>(&d, "epsName")->text(), "lens");
}

}  // namespace
