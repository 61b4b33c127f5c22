// Modal dialog that imports a plane section of a 3-D model into a copy of the task: plane and
// offset, file unit, placement and one material per body, with a 3-D view of the model and a
// preview of the task. The caller's task is never changed; the results are read afterwards.
#pragma once

#include "meshimport.h"
#include "meshslice.h"
#include "project.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class MeshView;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;

// The read-only task canvas of the preview page. The designer installs one built on its
// geometry canvas; without one the dialog draws the domain and the shapes itself.
class ImportPreviewCanvas {
public:
    virtual ~ImportPreviewCanvas() = default;
    virtual QWidget* widget() = 0;
    // The project stays owned by the dialog and outlives the attachment.
    virtual void setProject(quz::Project* project) = 0;
    virtual void zoomToFit() = 0;
};
using ImportPreviewFactory = std::function<std::unique_ptr<ImportPreviewCanvas>()>;
void setImportPreviewFactory(ImportPreviewFactory factory);

class Import3DDialog : public QDialog {
    Q_OBJECT

public:
    Import3DDialog(const quz::Project& project, QWidget* parent = nullptr);
    ~Import3DDialog() override;

    // Reads the model; false with the reader's message when it cannot be read.
    bool loadFile(const QString& path, QString* error);
    QString provenance() const;
    bool boxChanged() const;

    quz::Project project;
    quz::Project preview;
    QString fileName;
    quz::Mesh source;
    quz::Mesh mesh;
    double mmPerUnit = 0;
    quz::SlicePlane plane = quz::XY;
    bool planeChosen = false;
    double rangeLo = 0;
    double rangeHi = 1;
    quz::SliceResult section;
    quz::ImportShapes imported;
    quz::Box box;
    int quarterTurns = 0;
    bool syncing = false;

    // Interface actions as the controls perform them, for the dialog's own wiring and for tests.
    void choosePlane(int plane);
    void showPreview(bool show);
    QList<quz::BodyChoice> choices() const;

private:
    void buildUi();
    void rescale();
    void fillBodies();
    QList<QColor> bodyColors() const;
    void rememberChoice(int row);
    void updateRange();
    void updateSlice();

    QLabel* m_file = nullptr;
    QButtonGroup* m_modes = nullptr;
    QStackedWidget* m_stack = nullptr;
    MeshView* m_view = nullptr;
    std::unique_ptr<ImportPreviewCanvas> m_canvas;
    QButtonGroup* m_planes = nullptr;
    QLabel* m_axis = nullptr;
    QSlider* m_slider = nullptr;
    QDoubleSpinBox* m_offset = nullptr;
    QLabel* m_info = nullptr;
    QTableWidget* m_bodies = nullptr;
    QComboBox* m_units = nullptr;
    QCheckBox* m_center = nullptr;
    QCheckBox* m_mirror = nullptr;
    QCheckBox* m_enlarge = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_apply = nullptr;
};
