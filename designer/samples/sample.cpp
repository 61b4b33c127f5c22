/*
 * Builds parameter descriptions, collects their defaults, tests values against them and turns a
 * sample plus values into a Build. make starts from defaults(), lays the caller's values over
 * them, clamps each parameter to its range when it has one and rounds every kind but Number. Only
 * then does it call the sample's build function.
 */
#include "sample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quz::samples {

namespace {

// Shared part of the named constructors. Every kind keeps its default as a double, and a flag
// keeps it as 0 or 1.
Param base(const QString& key, const QString& label, const QString& hint, int kind, double def)
{
    Param p;
    p.key = key;
    p.label = label;
    p.hint = hint;
    p.kind = kind;
    p.defaultValue = def;
    return p;
}

}  // namespace

Param Param::number(const QString& key, const QString& label, const QString& unit, double def,
                    double minimum, double maximum, double step, int decimals, const QString& hint)
{
    Param p = base(key, label, hint, Number, def);
    p.unit = unit;
    p.minimum = minimum;
    p.maximum = maximum;
    p.step = step;
    p.decimals = decimals;
    return p;
}

Param Param::integer(const QString& key, const QString& label, int def, int minimum, int maximum,
                     const QString& hint)
{
    Param p = base(key, label, hint, Integer, def);
    p.minimum = minimum;
    p.maximum = maximum;
    p.decimals = 0;
    return p;
}

Param Param::choice(const QString& key, const QString& label, const QStringList& entries, int def,
                    const QString& hint)
{
    Param p = base(key, label, hint, Choice, def);
    p.choices = entries;
    // The index range is 0..n-1 with minimum 0. Three entries give maximum 2, so make clamps to a
    // valid index; with one entry or none, maximum <= minimum and no clamping happens.
    p.maximum = entries.size() - 1;
    return p;
}

Param Param::flag(const QString& key, const QString& label, bool def, const QString& hint)
{
    Param p = base(key, label, hint, Flag, def ? 1.0 : 0.0);
    p.maximum = 1;
    return p;
}

// A key listed twice keeps the later parameter's default, because insert replaces the earlier
// value.
Values defaults(const Sample& sample)
{
    Values out;
    for (const Param& p : sample.params)
        out.insert(p.key, p.defaultValue);
    return out;
}

bool isDefault(const Sample& sample, const Values& values)
{
    for (const Param& p : sample.params) {
        const double d = p.defaultValue;
        const double v = values.value(p.key, d);
        // Relative tolerance for large defaults, absolute near zero.
        const double tol = std::fabs(d) > 1 ? 1e-9 * std::fabs(d) : 1e-9;
        // Written negated so that a NaN value counts as changed.
        if (!(std::fabs(v - d) <= tol))
            return false;
    }
    return true;
}

Build make(const Sample& sample, const Values& values)
{
    if (!sample.build)
        throw std::invalid_argument("sample without a build function: " + sample.id.toStdString());
    // Keys in values that match no parameter still reach the build function unchanged.
    Values work = defaults(sample);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        work.insert(it.key(), it.value());
    for (const Param& p : sample.params) {
        double v = work.value(p.key);
        // E.g. with range 1..10, 12 becomes 10 and -3 becomes 1.
        if (p.maximum > p.minimum)
            v = !(v > p.minimum) ? p.minimum : std::min(v, p.maximum);  // NaN goes to the minimum
        // Integer, Choice and Flag are rounded after clamping, so 2.6 becomes 3.
        if (p.kind != Param::Number)
            v = std::round(v);
        work.insert(p.key, v);
    }
    Build b = sample.build(work);
    if (b.project.description.isEmpty())
        b.project.description = sample.title;
    return b;
}

}  // namespace quz::samples
