// Number fields keep the task's own digits: looking at a field, stepping it up and back and
// leaving it writes the task back byte for byte, in the form, the property panel and the element
// dialogs. And the undo keys follow the user: a field's text undo only while it is being typed.
#include "designer_app.h"
#include "editors.h"
#include "emit.h"
#include "geometry_view.h"
#include "number_box.h"
#include "project_diff.h"
#include "property_panel.h"
#include "read_quz.h"
#include "run_plan_page.h"
#include "test_folders.h"
#include "ui_fixtures.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// More digits everywhere than any field shows by default.
quz::Project finelyDrawn()
{
    quz::Project p;
    p.name = QStringLiteral("iris");
    p.delta = 0.5715;
    p.box = {-1.143, 24.5745, 0, 10.287};
    p.time = 12.3456789;
    p.freqs = {9.87654321};
    p.sMatrix = true;
    p.sTMin = 3.14159265;
    p.sTMax = 11.3456789;
    quz::Shape slab;
    slab.id = 1;
    slab.name = QStringLiteral("Slab");
    slab.material = quz::Dielectric;
    slab.eps = 2.3323322;
    slab.x1 = 1.143;
    slab.x2 = 1.7145;
    slab.y1 = 0.5715;
    slab.y2 = 9.7155;
    quz::Shape ring;
    ring.id = 2;
    ring.name = QStringLiteral("Ring");
    ring.kind = quz::Circle;
    ring.center = {12.3456, 5.4321};
    ring.r1 = 1.2345;
    ring.r2 = 3.4567;
    ring.a1 = 0.1234567;
    ring.a2 = 2.3456789;
    quz::Port in;
    in.id = 3;
    in.name = QStringLiteral("In");
    in.side = quz::Left;
    in.from = 0.5715;
    in.to = 9.7155;
    in.active = true;
    p.shapes = {slab, ring};
    p.ports = {in};
    // The ring turns about an axis of its own at angles no regular range gives.
    p.sweep = true;
    p.sweepShapes = {2};
    p.pivotAuto = false;
    p.pivot = {10.2875, 3.3333};
    p.sweepAngles = {0, 12.5, 45.25};
    return p;
}

// A run of 20 ns whose pattern window is 15..19.5 ns: the windows a typed value must not move.
quz::Project withPatternWindow(QList<double> freqs)
{
    quz::Project p = finelyDrawn();
    p.time = 20;
    p.freqs = freqs;
    p.pattern = true;
    p.patternTMin = 15;
    p.patternTMax = 19.5;
    return p;
}


// The same task with an uneven frequency list: thirds of a gigahertz.
quz::Project unevenRange()
{
    quz::Project p = finelyDrawn();
    p.freqs = {1, 1.333333333, 1.666666667, 2};
    return p;
}

class ExactFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        quz::editors::registerEditors();
        w = std::make_unique<MainWindow>();
        w->resize(1366, 740);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 60000));
    }
    void TearDown() override
    {
        w.reset();
        quz::seams::hooks() = quz::seams::Hooks();
    }
    // Loads the task as a file would bring it, and answers with its text as written back.
    QString load(const quz::Project& p)
    {
        const quz::ReadResult r = quz::readQuzText(quz::emitMono(p), dir.path());
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
        w->setProject(r.project);
        return written();
    }
    QString written() const { return quz::emitMono(w->currentProject()); }

    qortest::TempDir dir;
    std::unique_ptr<MainWindow> w;
};

// The lines of b that differ from a, for a short failure message.
std::string changedLines(const QString& a, const QString& b)
{
    const QStringList x = a.split('\n'), y = b.split('\n');
    QStringList out;
    for (int i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            out << x.value(i) + QStringLiteral("  ->  ") + y.value(i);
    return out.join('\n').toStdString();
}

// Focus, one step up, one step down, and leave with Tab, as a curious user would.
void lookAndStep(QAbstractSpinBox* box)
{
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Tab);
    box->clearFocus();
}

// Selects the field's number and types text over it, then leaves it with Tab unless told not to.
void typeOver(QAbstractSpinBox* box, const char* text, bool leave = true)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    if (leave)
        QTest::keyClick(box, Qt::Key_Tab);
}

TEST_F(ExactFields, LoadedDigitsAreShownAndSurviveEveryField)
{
    struct Field {
        int step;          // wizard page
        Selection select;  // canvas selection for the panel's fields
        const char* name;
        const char* shows;  // the text of the field as loaded, or null
    };
    const Field fields[] = {
        {0, {}, "boxXMin", "-1.143 mm"},
        {0, {}, "boxXMax", "24.5745 mm"},
        {0, {}, "boxYMax", "10.287 mm"},
        {0, {}, "delta", "0.5715 mm"},
        {0, {}, "timeMax", "12.3456789 ns"},
        {0, {}, "freq", "9.87654321 GHz"},
        {2, {}, "pivotX", "10.2875 mm"},
        {2, {}, "pivotY", "3.3333 mm"},
        {2, {}, "angleFrom", nullptr},
        {2, {}, "angleTo", "45.25 deg"},
        {2, {}, "angleStep", "12.50 deg"},
        {3, {}, "sTmin", "3.14159265 ns"},
        {3, {}, "sTmax", "11.3456789 ns"},
        {1, {1, 1, -1}, "eps", "2.3323322"},
        {1, {1, 1, -1}, "shapeXMin", "1.143 mm"},
        {1, {1, 1, -1}, "shapeXMax", "1.7145 mm"},
        {1, {1, 1, -1}, "shapeYMin", "0.5715 mm"},
        {1, {1, 1, -1}, "shapeYMax", "9.7155 mm"},
        {1, {1, 2, -1}, "centerX", "12.3456 mm"},
        {1, {1, 2, -1}, "innerRadius", "1.2345 mm"},
        {1, {1, 2, -1}, "outerRadius", "3.4567 mm"},
        {1, {1, 2, -1}, "angleFrom", nullptr},
        {1, {1, 2, -1}, "angleTo", nullptr},
        {1, {4, 3, -1}, "plane", nullptr},
        {1, {4, 3, -1}, "apertureFrom", "0.5715 mm"},
        {1, {4, 3, -1}, "apertureTo", "9.7155 mm"},
    };
    for (const Field& f : fields) {
        const QString original = load(finelyDrawn());
        ASSERT_TRUE(original.contains("DELTA  0.5715;")) << original.toStdString();
        w->onSectionChanged(f.step);
        if (f.select.kind)
            w->canvas()->setSelection(f.select);
        QWidget* owner = f.select.kind ? static_cast<QWidget*>(w->findChild<PropertyPanel*>())
                         : f.step == 2 ? static_cast<QWidget*>(w->findChild<RunPlanPage*>())
                                       : w.get();
        auto* box = uitest::child<QDoubleSpinBox>(owner, f.name);
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << f.name;
        if (f.shows) {
            EXPECT_EQ(box->text(), QString::fromLatin1(f.shows)) << f.name;
        }
        lookAndStep(box);
        EXPECT_EQ(written(), original) << f.name << ": " << changedLines(original, written());
    }

    // A range whose points are not an even grid: stepping its ends and step up and back keeps them.
    const QString uneven = load(unevenRange());
    w->onSectionChanged(0);
    for (const char* name : {"freqStart", "freqEnd", "freqStep"}) {
        lookAndStep(uitest::child<QDoubleSpinBox>(w.get(), name));
        EXPECT_EQ(written(), uneven) << name << ": " << changedLines(uneven, written());
    }
}

TEST_F(ExactFields, TheElementDialogsGiveBackTheirDigits)
{
    const QString original = load(finelyDrawn());
    for (int id : {1, 2, 3}) {
        uitest::Script script;
        int touched = 0;
        script.onDialog = [&](QDialog* d) {
            d->show();
            QApplication::setActiveWindow(d);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d, 60000));
            for (NumberBox* box : d->findChildren<NumberBox*>())
                if (box->isVisible() && box->isEnabled()) {
                    lookAndStep(box);
                    ++touched;
                }
        };
        script.click("Apply");
        w->onEditRequested(id);
        EXPECT_GT(touched, 3) << id;
        EXPECT_EQ(written(), original) << id << ": " << changedLines(original, written());
    }
}

// The notes of the element dialogs and the check page give the permittivity and its increment
// with the digits the task holds.
TEST_F(ExactFields, NotesAndTheCheckPageGiveThePermittivityAsTheTaskHoldsIt)
{
    quz::Project p = finelyDrawn();
    p.ports[0].epsAuto = false;
    p.ports[0].eps = 2.3323322;
    w->setProject(p);
    const struct {
        int id;
        QStringList shows;
    } dialogs[] = {{1, {"eps-1 = 1.3323322."}}, {3, {"(eps-1) = 1.3323322.", "filling eps = 2.3323322."}}};
    for (const auto& k : dialogs) {
        uitest::Script script;
        QString labels;
        script.onDialog = [&](QDialog* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                labels += l->text() + QLatin1Char('\n');
        };
        script.click("Apply");
        w->onEditRequested(k.id);
        for (const QString& text : k.shows)
            EXPECT_TRUE(labels.contains(text)) << k.id << " " << text.toStdString() << "\n" << labels.toStdString();
    }
    w->onSectionChanged(4);
    const QString summary = uitest::child<QPlainTextEdit>(w.get(), "summaryText")->toPlainText();
    EXPECT_TRUE(summary.contains("dielectric, eps = 2.3323322 (the file gets the increment 1.3323322)")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Grid step: 0.5715 mm    Run time: 12.3456789 ns")) << summary.toStdString();
}

TEST_F(ExactFields, TypedValuesAreKeptAsTyped)
{
    load(finelyDrawn());
    w->onSectionChanged(0);
    auto* delta = uitest::child<QDoubleSpinBox>(w.get(), "delta");
    typeOver(delta, "0.57155");
    EXPECT_EQ(w->currentProject().delta, 0.57155);
    EXPECT_TRUE(written().contains("DELTA  0.57155;"));
}

// Typing a number passes through others ("25" over 20 is 2 first): whatever follows from the
// field is worked out from the values the user had, so at the final number nothing else has
// moved, and the whole typed edit is one undo step.
TEST_F(ExactFields, TypingANumberMovesNoOtherValueAndIsOneUndoStep)
{
    const struct {
        const char* field;
        const char* typed;
        std::function<void(quz::Project*)> expect;
    } cases[] = {
        // 2 ns would clip both windows to 0..2 ns; 25 holds them as set.
        {"timeMax", "25", [](quz::Project* p) { p->time = 25; }},
        // 1 GHz would cut the pattern window short (it closes no whole period at 1 GHz); 12 does not.
        {"freq", "12", [](quz::Project* p) { p->freqs = {12}; }},
        // The form's floor holds the finest step the library writes.
        {"delta", "0.00075", [](quz::Project* p) { p->delta = 0.00075; }},
    };
    for (const auto& k : cases) {
        quz::Project p = withPatternWindow({4});
        p.sTMin = 15;
        p.sTMax = 20;
        w->setProject(p);
        w->onSectionChanged(0);
        const quz::Project before = w->currentProject();
        auto* box = uitest::child<QDoubleSpinBox>(w.get(), k.field);
        typeOver(box, k.typed);
        quz::Project expected = before;
        k.expect(&expected);
        EXPECT_EQ(roundtrip::projectDiff(expected, w->currentProject()), QStringList()) << k.field;
        EXPECT_EQ(uitest::child<QDoubleSpinBox>(w.get(), "sTmin")->value(), 15) << k.field;
        EXPECT_EQ(uitest::child<QDoubleSpinBox>(w.get(), "patternTmax")->value(), 19.5) << k.field;
        ASSERT_EQ(w->undoCount(), 1) << k.field;
        w->undo();
        EXPECT_EQ(roundtrip::projectDiff(before, w->currentProject()), QStringList()) << k.field;
    }

    // The finest step is written as typed and survives a look and a step up and back.
    load(finelyDrawn());
    w->onSectionChanged(0);
    auto* delta = uitest::child<QDoubleSpinBox>(w.get(), "delta");
    typeOver(delta, "0.00075");
    const QString fine = written();
    ASSERT_TRUE(fine.contains("DELTA  0.00075;")) << fine.toStdString();
    EXPECT_EQ(delta->text(), "0.00075 mm");
    lookAndStep(delta);
    EXPECT_EQ(written(), fine) << changedLines(fine, written());
}

// A frequency range typed digit by digit: a start of 1 GHz on the way to 1.5 would cut the
// pattern window; the window stays, and the range is one undo step.
TEST_F(ExactFields, TypingARangeStartMovesNoWindow)
{
    const quz::Project p = withPatternWindow({3, 3.5, 4, 4.5, 5});
    w->setProject(p);
    w->onSectionChanged(0);
    const quz::Project before = w->currentProject();
    auto* start = uitest::child<QDoubleSpinBox>(w.get(), "freqStart");
    typeOver(start, "1.5");
    quz::Project expected = before;
    expected.freqs = {1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
    EXPECT_EQ(roundtrip::projectDiff(expected, w->currentProject()), QStringList());
    ASSERT_EQ(w->undoCount(), 1);
    w->undo();
    EXPECT_EQ(roundtrip::projectDiff(before, w->currentProject()), QStringList());
}

// A window typed past the run time is put right when it is confirmed, not under the keys.
TEST_F(ExactFields, ATypedWindowIsKeptInsideTheRunTimeOnConfirmation)
{
    quz::Project p = finelyDrawn();
    p.time = 20;
    p.sTMin = 15;
    p.sTMax = 18;
    w->setProject(p);
    w->onSectionChanged(3);
    auto* end = uitest::child<QDoubleSpinBox>(w.get(), "sTmax");
    typeOver(end, "19", false);
    // "1" on the way: the field keeps what is typed, and the start stays.
    EXPECT_EQ(end->value(), 19);
    EXPECT_EQ(w->currentProject().sTMin, 15);
    QTest::keyClick(end, Qt::Key_Tab);
    EXPECT_EQ(w->currentProject().sTMin, 15);
    EXPECT_EQ(w->currentProject().sTMax, 19);
    typeOver(end, "30");
    EXPECT_EQ(w->currentProject().sTMin, 15);
    EXPECT_EQ(w->currentProject().sTMax, 20);
    EXPECT_EQ(end->value(), 20);
    EXPECT_EQ(w->undoCount(), 2);
}

TEST_F(ExactFields, UndoKeysUndoTheProjectOnceAFieldsEditIsMade)
{
    w->setProject(finelyDrawn());
    w->onSectionChanged(1);
    w->canvas()->setSelection({1, 1, -1});
    auto* eps = uitest::child<QDoubleSpinBox>(w.get(), "eps");
    eps->setFocus();
    eps->selectAll();
    QTest::keyClick(eps, Qt::Key_6);
    // While it is typed, Ctrl+Z takes back the typing, not a project edit.
    QTest::keyClick(eps, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->undoCount(), 0);
    EXPECT_EQ(eps->text(), "2.3323322");
    QTest::keyClick(eps, Qt::Key_6);
    QTest::keyClick(eps, Qt::Key_Tab);
    ASSERT_EQ(w->currentProject().shapes[0].eps, 6);
    ASSERT_EQ(w->undoCount(), 1);
    // The focus is in the next field now: the keys reach the project.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->currentProject().shapes[0].eps, 2.3323322);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->currentProject().shapes[0].eps, 6);
    // Enter makes the typed value an edit without leaving the field; Ctrl+Z there undoes it.
    eps->setFocus();
    eps->selectAll();
    QTest::keyClicks(eps, "7");
    QTest::keyClick(eps, Qt::Key_Return);
    ASSERT_EQ(w->currentProject().shapes[0].eps, 7);
    QTest::keyClick(eps, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->currentProject().shapes[0].eps, 6);
    // On another page, in a form field, the same keys.
    w->onSectionChanged(0);
    auto* name = uitest::child<QLineEdit>(w.get(), "taskName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->currentProject().shapes[0].eps, 2.3323322);
}

TEST_F(ExactFields, WithNothingSelectedTheElementCommandsAreOff)
{
    w->setProject(finelyDrawn());
    w->onSectionChanged(1);
    auto* panel = w->findChild<PropertyPanel*>();
    ASSERT_NE(panel, nullptr);
    QAction* duplicate = uitest::child<QAction>(w.get(), "duplicate");
    QAction* remove = uitest::child<QAction>(w.get(), "delete");
    const auto commands = [&] {
        return QList<bool>{uitest::child<QPushButton>(panel, "allProperties")->isEnabled(),
                           uitest::child<QPushButton>(panel, "duplicateShape")->isEnabled(),
                           uitest::child<QPushButton>(panel, "deleteShape")->isEnabled(), duplicate->isEnabled(),
                           remove->isEnabled()};
    };
    const QList<bool> off(5, false), on(5, true);
    EXPECT_EQ(commands(), off);
    w->canvas()->setSelection({1, 2, -1});
    EXPECT_EQ(commands(), on);
    w->canvas()->deleteSelected();
    EXPECT_EQ(commands(), off);
    w->canvas()->setSelection({4, 3, -1});
    EXPECT_EQ(commands(), on);
    w->setProject(quz::Project());
    EXPECT_EQ(commands(), off);
}

}  // namespace

// The form and the geometry page over the finely drawn task, for a look by eye: every digit
// fits its field. Runs only when QOR_RENDER_DIR names a folder (under xvfb-run).
TEST(ExactFieldPictures, TheFinelyDrawnTaskInBothLanguages)
{
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    for (const bool english : {true, false}) {
        const QString lang = english ? "en" : "ru";
        uitest::speak(english);
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        static_cast<QStackedWidget*>(window->centralWidget())->setCurrentWidget(pages.wizard);
        window->resize(1366, 740);
        window->show();
        pages.wizard->setProject(finelyDrawn());
        pages.wizard->onSectionChanged(0);
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_form.png").arg(out, lang));
        pages.wizard->onSectionChanged(1);
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_nothing_selected.png").arg(out, lang));
        pages.wizard->canvas()->setSelection({1, 1, -1});
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_panel.png").arg(out, lang));
        // The port filled with the slab's permittivity: its band in the panel, its dialog, the
        // shape's dialog, the output page and the check page of a machine too small for the task.
        quz::Project filled = finelyDrawn();
        filled.ports[0].epsAuto = false;
        filled.ports[0].eps = 2.3323322;
        pages.wizard->setProject(filled);
        pages.wizard->onSectionChanged(1);
        pages.wizard->canvas()->setSelection({4, 3, -1});
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_port_panel.png").arg(out, lang));
        for (const int id : {1, 3}) {
            uitest::Script script;
            script.onDialog = [&](QDialog* d) {
                d->show();
                QCoreApplication::processEvents();
                d->grab().save(QStringLiteral("%1/%2_exact_dialog_%3.png").arg(out, lang).arg(id));
            };
            script.click(english ? "Cancel" : "Отмена");
            pages.wizard->onEditRequested(id);
        }
        pages.wizard->onSectionChanged(3);
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_output.png").arg(out, lang));
        const uitest::Machine small(16 * 1024.0);
        pages.wizard->refreshAll();
        pages.wizard->onSectionChanged(4);
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_exact_check_small_machine.png").arg(out, lang));
    }
    uitest::speak(true);
}
