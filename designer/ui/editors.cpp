/*
 * Fills the shell's hook table with closures that open the wizard's editors. The calculator and
 * file maker run modally and return nothing. The run plan page and property panel closures return
 * new widgets created without a parent. The shape and port closures edit a copy inside the dialog
 * and write it back through the pointer only when the dialog is accepted, returning whether they
 * did.
 */
#include "editors.h"

#include "calculator_dialog.h"
#include "file_maker.h"
#include "port_dialog.h"
#include "prompts.h"
#include "property_panel.h"
#include "run_plan_page.h"
#include "seams.h"
#include "shape_dialog.h"

namespace quz::editors {

void registerEditors()
{
    seams::Hooks& h = seams::hooks();
    h.calculator = [](QWidget* parent) {
        CalculatorDialog dialog(parent);
        prompt::runModal(&dialog);
    };
    h.fileMaker = [](QWidget* parent, const Project& project) {
        FileMakerDialog dialog(project, parent);
        prompt::runModal(&dialog);
    };
    h.runPlanPage = [] { return new RunPlanPage; };
    h.propertyPanel = [] { return new PropertyPanel; };
    // shape must not be null. The dialog gets a copy, so a cancelled dialog leaves *shape
    // untouched and the closure returns false.
    h.editShape = [](QWidget* parent, Shape* shape, Kernel kernel) {
        ShapeDialog dialog(*shape, kernel, parent);
        if (prompt::runModal(&dialog) != QDialog::Accepted)
            return false;
        *shape = dialog.shape();
        return true;
    };
    h.editPort = [](QWidget* parent, Port* port, const Project& project, double* wantedFreq) {
        PortDialog dialog(*port, project, parent);
        if (prompt::runModal(&dialog) != QDialog::Accepted)
            return false;
        *port = dialog.port();
        // wantedFreq may be null; the dialog's wanted frequency is then dropped, while the port is
        // still written.
        if (wantedFreq)
            *wantedFreq = dialog.wantedFreq();
        return true;
    };
}

}  // namespace quz::editors
