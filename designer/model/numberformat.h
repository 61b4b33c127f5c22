// Numbers as plain task-file literals: at most 10 significant digits, never an exponent.
#pragma once

#include <QString>

namespace quz {

// The same number as a "%g"-style text, written without an exponent.
QString plainDecimal(const QString& number);
// "%.10g" of the value, made plain.
QString formatCompact(double value);
// formatCompact, with ".0" on whole numbers so that the literal is a real.
QString formatNumber(double value);

}  // namespace quz
