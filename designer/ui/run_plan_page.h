// The wizard step "What to compute": the excitation queue, the object rotation sweep and the
// geometry variants, with the step count and a rough run time. Edits the wizard's project in place.
#pragma once

#include "seams.h"

class QCheckBox;
class NumberBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class RunPlanPage : public quz::seams::ProjectPage {
    Q_OBJECT
public:
    explicit RunPlanPage(QWidget* parent = nullptr);
    void setProject(quz::Project* project) override;
    void refresh() override;
    int currentVariant() const;

private:
    void rebuildPorts();
    void rebuildVariants();
    void rebuildShapes();
    void rebuildSweep();
    void updateSummary();
    void pullPorts();
    void pullVariantShapes();
    void pullSweep();
    void addVariant();
    void deleteVariant();
    void presetVariants();
    void renameVariant();
    void switchSweep(bool on);
    void selectVariant(int row);

    quz::Project* project = nullptr;
    bool rebuilding = false;
    // The range the angle fields showed after the last rebuild: a pull keeps an angle list it did
    // not make unless the user changed the range.
    double shownFrom = 0, shownTo = 0, shownStep = 0;
    // The angle list and the range shown when the project was given: a range stepped away and
    // back gives the list back as the task had it, not a regular one like it.
    QList<double> givenAngles;
    QList<double> givenRange;
    // Set while a new project is shown: its angle list shows its own range.
    bool newProject = false;

    QListWidget* portList = nullptr;
    QLabel* portResult = nullptr;
    QGroupBox* sweepGroup = nullptr;
    QCheckBox* sweepOn = nullptr;
    QListWidget* sweepShapes = nullptr;
    QCheckBox* pivotAuto = nullptr;
    NumberBox* pivotX = nullptr;
    NumberBox* pivotY = nullptr;
    NumberBox* angleFrom = nullptr;
    NumberBox* angleTo = nullptr;
    NumberBox* angleStep = nullptr;
    QCheckBox* reference = nullptr;
    QLabel* sweepStatus = nullptr;
    QGroupBox* variantsGroup = nullptr;
    QListWidget* variantList = nullptr;
    QLineEdit* variantName = nullptr;
    QLineEdit* variantTag = nullptr;
    QListWidget* variantShapes = nullptr;
    QPushButton* deleteButton = nullptr;
    QLabel* variantHint = nullptr;
    QLabel* summary = nullptr;
};
