/*
 * Writes numbers as plain decimals. formatCompact prints ten significant digits with
 * std::to_chars, independent of the locale. plainDecimal removes any exponent by shifting the
 * decimal point, padding with zeros and trimming surplus zeros. formatNumber adds ".0" to whole
 * numbers.
 */
#include "numberformat.h"

#include <charconv>
#include <climits>

namespace quz {

QString plainDecimal(const QString& number)
{
    if (number.isEmpty())
        return number;
    qsizetype e = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return number;

    QString mantissa = number.left(e);
    bool ok = false;
    const qlonglong exp64 = number.mid(e + 1).toLongLong(&ok, 10);
    // An unparsable or out-of-range exponent is treated as 0.
    const int exponent = (ok && exp64 >= INT_MIN && exp64 <= INT_MAX) ? int(exp64) : 0;

    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative || mantissa.startsWith(QLatin1Char('+')))
        mantissa.remove(0, 1);

    const qsizetype dot = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    if (dot >= 0)
        digits.remove(dot, 1);
    // 64-bit so that an exponent near the 32-bit limit cannot overflow.
    const qint64 m = qint64(dot >= 0 ? dot : digits.size()) + exponent;
    const qint64 count = digits.size();

    QString result;
    if (m < 1)
        result = QLatin1String("0.") + QString(qsizetype(-m), QLatin1Char('0')) + digits;
    else if (m < count)
        result = digits.left(qsizetype(m)) + QLatin1Char('.') + digits.mid(qsizetype(m));
    else
        result = digits + QString(qsizetype(m - count), QLatin1Char('0'));

    // Trailing zeros are trimmed only from a fraction, so "1500" keeps its zeros.
    if (result.contains(QLatin1Char('.'))) {
        while (result.endsWith(QLatin1Char('0')))
            result.chop(1);
        if (result.endsWith(QLatin1Char('.')))
            result.chop(1);
    }
    // Strips leading zeros but keeps the single zero in front of "0.".
    while (result.size() > 1 && result.at(0) == QLatin1Char('0') && result.at(1) != QLatin1Char('.'))
        result.remove(0, 1);
    if (negative)
        result.prepend(QLatin1Char('-'));
    return result;
}

QString formatCompact(double value)
{
    // Locale-free "%.10g".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
    return plainDecimal(QString::fromLatin1(buf, res.ptr - buf));
}

QString formatNumber(double value)
{
    QString text = formatCompact(value);
    // Whole numbers get ".0". Example: 3 gives "3.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

}  // namespace quz
