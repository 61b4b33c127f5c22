// The side panel of the geometry page: edits the shape, rectangle side, vertex's shape or port that
// the canvas has selected, in place in the wizard's project, with derived hints beside the
// controls (single-mode band of a port, plasma cutoffs, eps increment).
#pragma once

#include "editor_kit.h"
#include "seams.h"

#include <QHash>
#include <QVariant>

#include <optional>

class QCheckBox;
class QComboBox;
class NumberBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class PropertyPanel : public quz::seams::PropertyPanelBase {
    Q_OBJECT
public:
    explicit PropertyPanel(QWidget* parent = nullptr);
    void setProject(quz::Project* project) override;
    void showSelection(const Selection& selection) override;
    void setMergeEnabled(bool enabled, const QString& reason) override;

private:
    // One of the plasma quantities that may come from a distribution file.
    struct FileRow {
        QLineEdit* edit = nullptr;
        QWidget* row = nullptr;
    };

    void build();
    quz::Shape* shape() const;
    quz::Port* port() const;
    void syncFromProject();
    void pushToProject();
    void updateDerived();
    bool sideMode() const;
    FileRow fileRow(QCheckBox* box, const char* name, const char* captionRu, const char* captionEn);
    // What the value controls show now, so that a later write passes over those the user left alone.
    void remember();
    bool changed(const QObject* control) const;
    void showPortPlacement(const quz::Port& p, bool geometry);

    quz::Project* project = nullptr;
    int selKind = 0;
    int selId = -1;
    int selIndex = -1;
    bool loading = false;
    bool pushing = false;
    // Boxes clamp to their range and show angles in degrees: a box still showing what it was
    // given must not write its display back over the stored value.
    QList<const QObject*> tracked;
    QHash<const QObject*, QVariant> shown;

    QLabel* title = nullptr;
    QLabel* explanation = nullptr;
    QFormLayout* form = nullptr;
    std::optional<editorkit::FormRows> formRows;
    QLineEdit* nameEdit = nullptr;
    QComboBox* materialCombo = nullptr;
    NumberBox* epsBox = nullptr;
    QLabel* epsHint = nullptr;
    QCheckBox* nBox = nullptr;
    QLineEdit* nEdit = nullptr;
    FileRow nFile;
    QCheckBox* bBox = nullptr;
    QLineEdit* bEdit = nullptr;
    FileRow bFile;
    QCheckBox* bExactBox = nullptr;
    QCheckBox* sigmaBox = nullptr;
    QLineEdit* sigmaEdit = nullptr;
    QCheckBox* yBox = nullptr;
    QLineEdit* yEdit = nullptr;
    FileRow yFile;
    QLabel* plasmaHint = nullptr;
    NumberBox* rect[4] = {};    // X from, X to, Y from, Y to
    NumberBox* circle[4] = {};  // centre x, centre y, inner and outer radius
    NumberBox* angle[2] = {};   // degrees
    QLabel* vertexHint = nullptr;
    QCheckBox* sideExists = nullptr;
    QCheckBox* sideOwn = nullptr;
    QComboBox* sideMaterial = nullptr;
    QComboBox* directionCombo = nullptr;
    NumberBox* planeBox = nullptr;
    NumberBox* fromBox = nullptr;
    NumberBox* toBox = nullptr;
    QComboBox* roleCombo = nullptr;
    QComboBox* modeCombo = nullptr;
    QLabel* portHint = nullptr;
    QWidget* roundRow = nullptr;
    NumberBox* radiusBox = nullptr;
    QPushButton* allButton = nullptr;
    QPushButton* mergeButton = nullptr;
    QPushButton* duplicateButton = nullptr;
    QPushButton* deleteButton = nullptr;
};
