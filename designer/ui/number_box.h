// The number field of the designer's editors: a spin box that keeps the exact value it was given
// or the user typed, shows every digit that value has (at least the field's own decimals), and
// steps in whole decimal steps, so that looking at a field, stepping it up and back or leaving it
// never changes the task.
#pragma once

#include <QDoubleSpinBox>

class NumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // The fewest decimals shown: 0.5 mm in a three-decimal field shows as 0.500.
    void setDecimals(int shown);
    int decimals() const { return shownDecimals; }
    // Keeps the value to the fifteen significant digits a double holds for certain, so a number
    // read from a task stays the number in the task and a computed one loses only its noise.
    void setValue(double value);

    QString textFromValue(double value) const override;
    void stepBy(int steps) override;

    // Digits after the point in the shortest text that reads back as value.
    static int fractionDigits(double value);
    // The smallest positive number that can be typed into a field: the floor of a field for a
    // positive quantity, so that no small value of a task is raised to a round minimum.
    static double smallestPositive();

private:
    void fitDecimals(double value);

    int shownDecimals = 2;
};
