#include "number_box.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Decimals the box accepts while typing whatever a field shows; more come with a value that has them.
constexpr int kTyped = 10;
// A double holds any decimal number of this many significant digits exactly.
constexpr int kSignificant = 15;

double significant(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    return QString::number(value, 'g', kSignificant).toDouble();
}

}  // namespace

NumberBox::NumberBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    QDoubleSpinBox::setDecimals(std::max(kTyped, shownDecimals));
}

int NumberBox::fractionDigits(double value)
{
    if (!std::isfinite(value))
        return 0;
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const int point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size()) - point - 1;
}

double NumberBox::smallestPositive() { return std::pow(10.0, -kTyped); }

void NumberBox::fitDecimals(double value)
{
    const int need = std::max({kTyped, shownDecimals, fractionDigits(value)});
    if (need > QDoubleSpinBox::decimals())
        QDoubleSpinBox::setDecimals(need);
}

void NumberBox::setDecimals(int shown)
{
    shownDecimals = std::max(0, shown);
    fitDecimals(value());
    // The text follows the new display rule even when the value stays.
    setSuffix(suffix());
}

void NumberBox::setValue(double value)
{
    const double kept = significant(value);
    fitDecimals(kept);
    QDoubleSpinBox::setValue(kept);
}

QString NumberBox::textFromValue(double value) const
{
    const QLocale loc = locale();
    QString text = loc.toString(value, 'f', QLocale::FloatingPointShortest);
    const QString point = loc.decimalPoint();
    const int at = text.indexOf(point);
    const int have = at < 0 ? 0 : int(text.size() - at - point.size());
    if (have < shownDecimals) {
        if (at < 0)
            text += point;
        text += QString(shownDecimals - have, loc.zeroDigit().at(0));
    }
    if (!isGroupSeparatorShown())
        text.remove(loc.groupSeparator());
    return text;
}

void NumberBox::stepBy(int steps)
{
    const double now = value();
    // Rounded to the digits of the value and of the step: 0.5715 up and down by 0.1 is 0.5715
    // again, not a neighbour of it.
    const int digits = std::max(fractionDigits(now), fractionDigits(singleStep()));
    double target = QString::number(now + steps * singleStep(), 'f', std::min(digits, 300)).toDouble();
    if (wrapping()) {
        if (target > maximum())
            target = minimum();
        else if (target < minimum())
            target = maximum();
    }
    target = std::clamp(target, minimum(), maximum());
    setValue(target);
    selectAll();
}
