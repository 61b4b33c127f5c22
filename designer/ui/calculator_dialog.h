// The medium and waveguide calculator: single-mode band of a filled waveguide, what a task file
// gets for a dielectric, and the X-mode cutoffs of a cold magnetised plasma. Edits no task.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class CalculatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalculatorDialog(QWidget* parent);

private:
    void recalcWaveguide(bool fromWidth);
    void recalcDielectric();
    void recalcPlasma(bool fromDensity);

    bool busy = false;
    QDoubleSpinBox* widthBox = nullptr;
    QDoubleSpinBox* fillBox = nullptr;
    QDoubleSpinBox* h10Box = nullptr;
    QDoubleSpinBox* h20Box = nullptr;
    QLabel* guideNote = nullptr;
    QDoubleSpinBox* epsBox = nullptr;
    QDoubleSpinBox* freqBox = nullptr;
    QLabel* dielectricNote = nullptr;
    QLineEdit* densityEdit = nullptr;
    QDoubleSpinBox* plasmaBox = nullptr;
    QDoubleSpinBox* fieldBox = nullptr;
    QDoubleSpinBox* cyclotronBox = nullptr;
    QLabel* plasmaNote = nullptr;
};
