// The designer's 3-D import: the import dialog behind the wizard's import seam, with the
// geometry canvas as the dialog's read-only task preview.
#include "designer_app.h"

#include "geometry_view.h"
#include "import3ddialog.h"
#include "meshio.h"
#include "prompts.h"
#include "seams.h"

#include <memory>

namespace {

class CanvasPreview : public ImportPreviewCanvas {
public:
    CanvasPreview() : view(new GeometryView) { view->setPreview(true); }
    // The dialog puts the canvas into its page stack, which owns it from then on.
    QWidget* widget() override { return view; }
    void setProject(quz::Project* project) override { view->setProject(project); }
    void zoomToFit() override { view->zoomToFit(); }

private:
    GeometryView* view;
};

}  // namespace

void registerImport3D()
{
    setImportPreviewFactory([] { return std::make_unique<CanvasPreview>(); });
    quz::seams::Hooks& hooks = quz::seams::hooks();
    hooks.meshFileFilter = [] { return quz::meshFileFilter(); };
    hooks.import3D = [](QWidget* parent, const quz::Project& project, const QString& path,
                        quz::seams::Import* result, QString* error) {
        Import3DDialog dialog(project, parent);
        if (!dialog.loadFile(path, error))
            return quz::seams::ImportOutcome::NotRead;
        if (prompt::runModal(&dialog) != QDialog::Accepted)
            return quz::seams::ImportOutcome::Rejected;
        result->shapes = dialog.imported.shapes;
        result->notes = dialog.imported.notes;
        result->boxChanged = dialog.boxChanged();
        result->box = dialog.box;
        result->provenance = dialog.provenance();
        return quz::seams::ImportOutcome::Accepted;
    };
}
