// The medium calculator against the cutoff, wavelength and magnetised-plasma formulas.
#include "calculator_dialog.h"
#include "ui_fixtures.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// Each test gets a fresh dialog owned by `made`, so values typed in one test never reach another.
class Calculator : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        // Set before the dialog is built, so its notes come out in the English text the tests
        // compare against.
        quz::setEnglish(true);
        made = std::make_unique<CalculatorDialog>(nullptr);
    }
    double value(const char* name) { return uitest::child<QDoubleSpinBox>(made.get(), name)->value(); }
    QString note(const char* name) { return uitest::child<QLabel>(made.get(), name)->text(); }
    // Types a value into a box the way a user does: select, type, Enter.
    void type(const char* name, const QString& text)
    {
        // Selecting first makes the keys replace the old value instead of adding to it; Enter
        // commits the edit, so the other boxes update before the next check.
        auto* box = uitest::child<QDoubleSpinBox>(made.get(), name);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    std::unique_ptr<CalculatorDialog> made;
};

TEST_F(Calculator, WaveguideCutoffsBothWays)
{
    // Exact equality holds because a spin box rounds its value to its decimals. By the default
    // width of 60 mm, H20 is about twice H10.
    EXPECT_EQ(value("h10"), 2.4983);
    EXPECT_EQ(value("h20"), 4.9965);
    EXPECT_TRUE(note("guideNote").contains("sqrt(eps) = 1.000")) << note("guideNote").toStdString();

    // 3 GHz for H10 gives a width of 49.965 mm and 6 GHz for H20; the 9 typed into H20 is then set
    // back to 6 and H10 stays 3.
    type("h10", "3");
    EXPECT_EQ(value("width"), 49.965);
    EXPECT_EQ(value("h20"), 6);
    type("h20", "9");
    EXPECT_EQ(value("h20"), 6);
    EXPECT_EQ(value("h10"), 3);

    // Filling with eps 4 halves both cutoffs of a 60 mm guide.
    uitest::child<QDoubleSpinBox>(made.get(), "width")->setValue(60);
    uitest::child<QDoubleSpinBox>(made.get(), "filling")->setValue(4);
    // sqrt(4) = 2 halves the 2.4983 GHz of the empty 60 mm guide.
    EXPECT_EQ(value("h10"), 1.2491);
    EXPECT_TRUE(note("guideNote").contains("sqrt(eps) = 2.000"));
}

TEST_F(Calculator, DielectricIncrementAndWavelengths)
{
    // At the default eps of 4, the increment is 3, the index is 2 and the medium's wavelength is
    // 74.948 / 2 = 37.474 mm.
    EXPECT_EQ(note("dielectricNote"), "The task file gets the eps INCREMENT eps-1 = 3, not eps itself.\n"
                                      "Free-space wavelength 74.948 mm.\n"
                                      "Refractive index 2.0000, wavelength in the medium 37.474 mm.");
    for (double eps : {-2.0, 0.0}) {
        uitest::child<QDoubleSpinBox>(made.get(), "eps")->setValue(eps);
        const QString text = note("dielectricNote");
        // For eps -2 and 0 the increment shows as -3 and -1; the free-space wavelength does not
        // change, and the note turns amber.
        EXPECT_TRUE(text.contains(QString("eps-1 = %1,").arg(eps - 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("74.948 mm"));
        EXPECT_TRUE(text.contains("beyond cutoff"));
        EXPECT_EQ(uitest::child<QLabel>(made.get(), "dielectricNote")->styleSheet(), "color:#e3b341;");
    }
}

TEST_F(Calculator, PlasmaCutoffsOfAMagnetisedColdPlasma)
{
    EXPECT_EQ(value("plasmaFreq"), 4.9992);
    EXPECT_EQ(value("cyclotron"), 1.9875);
    const QString text = note("plasmaNote");
    EXPECT_TRUE(text.startsWith("X-mode cutoffs: lower f_L = 4.1033 GHz, upper f_R = 6.0907 GHz.")) << text.toStdString();
    EXPECT_TRUE(text.contains("for f < 4.1033 and for 5.3798 < f < 6.0907 (5.3798 GHz"));
    EXPECT_TRUE(text.contains("f_p = 4.9992 GHz"));

    // Not a number: no plasma, both upper cutoffs at the cyclotron frequency.
    auto* density = uitest::child<QLineEdit>(made.get(), "density");
    // The density box is read only on editingFinished. A text that is not a number means no
    // plasma, so f_L drops to 0 and f_R equals the cyclotron frequency.
    density->setText("plenty");
    EXPECT_EQ(value("plasmaFreq"), 4.9992);  // nothing happens before editing finishes
    emit density->editingFinished();
    EXPECT_EQ(value("plasmaFreq"), 0);
    EXPECT_TRUE(note("plasmaNote").startsWith("X-mode cutoffs: lower f_L = 0.0000 GHz, upper f_R = 1.9875 GHz."));

    // From the frequencies back to density and field.
    uitest::child<QDoubleSpinBox>(made.get(), "plasmaFreq")->setValue(4.9992);
    // Setting the frequencies writes the density and field back; 5.5985 GHz gives 0.2 T, about 28
    // GHz per tesla.
    EXPECT_EQ(density->text(), "3.1e+17");
    uitest::child<QDoubleSpinBox>(made.get(), "cyclotron")->setValue(5.5985);
    EXPECT_EQ(value("field"), 0.2);
}

}  // namespace
