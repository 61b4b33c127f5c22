// The modal dialog with every property of one shape. It edits a copy; the caller writes the
// result of shape() back on acceptance.
#pragma once

#include "project.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class NumberBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QWidget;

class ShapeDialog : public QDialog {
    Q_OBJECT
public:
    ShapeDialog(const quz::Shape& shape, quz::Kernel kernel, QWidget* parent);
    quz::Shape shape() const;

public slots:
    void onKindChanged();
    void onMaterialChanged();

private:
    void load(const quz::Shape& s);
    void updateFormulaHint();
    int kind() const;

    quz::Shape original;
    quz::Kernel kernel;
    QLineEdit* nameEdit = nullptr;
    QComboBox* kindCombo = nullptr;
    QComboBox* materialCombo = nullptr;
    NumberBox* epsBox = nullptr;
    QLabel* materialHint = nullptr;
    QCheckBox* formulaBox = nullptr;
    QCheckBox* fileBox = nullptr;
    QLineEdit* formulaEdit = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    QLabel* fileNameLabel = nullptr;
    QCheckBox* originBox = nullptr;
    QWidget* originRow = nullptr;
    NumberBox* originX = nullptr;
    NumberBox* originY = nullptr;
    QLabel* formulaHint = nullptr;
    QCheckBox* nBox = nullptr;
    QLineEdit* nEdit = nullptr;
    QLineEdit* nFileEdit = nullptr;
    QCheckBox* bBox = nullptr;
    QLineEdit* bEdit = nullptr;
    QLineEdit* bFileEdit = nullptr;
    QCheckBox* bExactBox = nullptr;
    QCheckBox* sigmaBox = nullptr;
    QLineEdit* sigmaEdit = nullptr;
    QCheckBox* yBox = nullptr;
    QLineEdit* yEdit = nullptr;
    QLineEdit* yFileEdit = nullptr;
    QLabel* plasmaNote = nullptr;
    QStackedWidget* dimensions = nullptr;
    NumberBox* rect[4] = {};    // X from, X to, Y from, Y to
    NumberBox* circle[6] = {};  // centre x, centre y, inner, outer, angle from, angle to
    QTableWidget* points = nullptr;
    QLabel* pointsNote = nullptr;
    QLabel* sidesNote = nullptr;
    NumberBox* vxBox = nullptr;
    NumberBox* vyBox = nullptr;
    QGroupBox* plasmaGroup = nullptr;
    // What each box showed after loading: a box the user left alone gives back the exact stored
    // value, not its rounded display.
    QHash<const NumberBox*, double> shown;
    QList<QPair<QString, QString>> shownPoints;
};
