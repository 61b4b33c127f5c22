// Pictures of the editors in both languages, for a look by eye. Runs only when QOR_RENDER_DIR
// names a folder (under xvfb-run: the real platform with the real fonts).
#include "calculator_dialog.h"
#include "dtheme.h"
#include "file_maker.h"
#include "port_dialog.h"
#include "run_plan_page.h"
#include "shape_dialog.h"
#include "signal_preview.h"
#include "theme.h"
#include "ui_fixtures.h"

#include <QScrollArea>

namespace {

TEST(EditorPictures, EveryEditorInBothLanguages)
{
    // An empty folder name skips the whole test, so ordinary runs write no pictures.
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    // Each widget is shown and pending events are handled before the grab, so the picture holds a
    // laid-out, painted widget; files are named like en_editor_shape.png.
    auto save = [&](QWidget* w, const QString& name) {
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(out + "/" + name + ".png");
    };
    // The drawn project gets one frequency, a chirp on the first port and a dielectric third
    // shape, so those editors show these settings.
    quz::Project p = uitest::drawnProject();
    p.freqs = {3.9};
    p.ports[0].signal.source = 1;
    p.ports[0].wave.kind = quz::Chirp;
    p.ports[0].wave.f1 = 3;
    p.ports[0].wave.f2 = 4.8;
    p.ports[0].wave.dur = 20;
    p.shapes[2].material = quz::Dielectric;
    for (const bool english : {true, false}) {
        const QString lang = english ? "en" : "ru";
        uitest::speak(english);
        {
            FileMakerDialog d(p, nullptr);
            save(&d, lang + "_editor_file_maker");
        }
        {
            CalculatorDialog d(nullptr);
            save(&d, lang + "_editor_calculator");
        }
        {
            ShapeDialog d(p.shapes[1], quz::X, nullptr);
            save(&d, lang + "_editor_shape");
        }
        {
            PortDialog d(p.ports[0], p, nullptr);
            save(&d, lang + "_editor_port_file");
        }
        {
            // A copy of the second port is made active with signal kind 1; the project itself
            // keeps its port unchanged.
            quz::Port gauss = p.ports[1];
            gauss.active = true;
            gauss.signal.kind = 1;
            gauss.signal.center = 10;
            gauss.signal.dur = 1;
            PortDialog d(gauss, p, nullptr);
            save(&d, lang + "_editor_port_formula");
        }
        {
            quz::Project plan = p;
            plan.excitation = {5};
            // The scroll area owns the page once it is set; the page is given a pointer to plan,
            // which is declared earlier and so outlives the area and its page.
            RunPlanPage* page = new RunPlanPage;
            page->setProject(&plan);
            QScrollArea area;
            area.setWidgetResizable(true);
            area.setWidget(page);
            area.resize(1100, 720);
            save(&area, lang + "_editor_run_plan");
        }
    }
}

}  // namespace
