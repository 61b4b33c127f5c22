/*
 * Checks the sample model: the Param factories that fill kind, range and editor fields, the
 * isDefault and defaults queries over a sample's parameters, and make, which clamps and rounds the
 * given values before it calls a sample's build function. The tests drive make through echoSample,
 * whose build turns every value it receives into a result row. rowValue can then read back exactly
 * what make passed on.
 */
#include "sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace quz::samples;

namespace {

// A sample whose build function reports the values it was given as result rows.
Sample echoSample()
{
    // Five parameters, one of each kind, plus a number whose minimum equals its maximum. make
    // fills each missing key with its default, so the echo always has at least five rows.
    Sample s;
    s.id = "echo";
    s.title = "Echo sample";
    s.params = {
        Param::number("len", "Length", "mm", 100, 10, 200, 0.5, 1),
        Param::integer("n", "Count", 2, -5, 5),
        Param::choice("std", "Guide", {"a", "b", "c"}, 1),
        Param::flag("on", "Switch", true),
        Param::number("free", "Unbounded", "", 0.5, 3, 3, 1, 2),  // min == max: no range
    };
    s.build = [](const Values& v) {
        Build b;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            b.rows.append({it.key(), QString::number(it.value(), 'g', 17)});
        return b;
    };
    return s;
}

// Finds the echoed row for a key. On a miss it records a failure and returns NaN, which also fails
// any equality check the caller makes.
double rowValue(const Build& b, const QString& key)
{
    for (const Row& r : b.rows)
        if (r.label == key)
            return r.value.toDouble();
    ADD_FAILURE() << "no row " << key.toStdString();
    return std::nan("");
}

}  // namespace

TEST(SampleParam, FactoriesFillKindRangeAndEditorFields)
{
    const Param c = Param::choice("std", "Guide", {"a", "b", "c"}, 1, "tip");
    EXPECT_EQ(c.kind, Param::Choice);
    EXPECT_EQ(c.minimum, 0);
    EXPECT_EQ(c.maximum, 2);
    EXPECT_EQ(c.defaultValue, 1);
    EXPECT_EQ(c.step, 1.0);
    EXPECT_EQ(c.decimals, 2);
    EXPECT_TRUE(c.unit.isEmpty());
    EXPECT_EQ(c.hint, "tip");

    const Param i = Param::integer("n", "Count", 4, 1, 9);
    EXPECT_EQ(i.kind, Param::Integer);
    EXPECT_EQ(i.decimals, 0);
    EXPECT_EQ(i.defaultValue, 4);
    EXPECT_EQ(i.maximum, 9);

    const Param f = Param::flag("on", "Switch", false);
    EXPECT_EQ(f.kind, Param::Flag);
    EXPECT_EQ(f.defaultValue, 0.0);
    EXPECT_EQ(f.maximum, 1);

    const Param n = Param::number("h", "Height", "mm", 1.5, 0.1, 5, 0.05, 3, "board");
    EXPECT_EQ(n.kind, Param::Number);
    EXPECT_EQ(n.unit, "mm");
    EXPECT_EQ(n.step, 0.05);
    EXPECT_EQ(n.decimals, 3);
}

TEST(SampleModel, IsDefaultToleranceIsRelativeAboveOneAbsoluteBelow)
{
    const Sample s = echoSample();
    EXPECT_TRUE(isDefault(s, {}));
    // For len, whose default is 100, a difference of 1e-8 is a relative 1e-10 and still counts as
    // the default, while 0.001 does not. Keys the sample does not declare are ignored.
    EXPECT_TRUE(isDefault(s, {{"len", 100.00000001}}));
    EXPECT_FALSE(isDefault(s, {{"len", 100.001}}));
    EXPECT_TRUE(isDefault(s, {{"unknown", 7}}));

    Sample zero;
    zero.params = {Param::number("x", "X", "", 0, -1, 1, 0.1, 2)};
    // With a default of 0 the comparison is absolute: 2e-9 counts as changed, while 5e-10 counts
    // as the default.
    EXPECT_FALSE(isDefault(zero, {{"x", 0.000000002}}));
    EXPECT_TRUE(isDefault(zero, {{"x", 0.0000000005}}));
    EXPECT_TRUE(isDefault(Sample{}, {{"x", 3}}));
}

TEST(SampleModel, NanIsNeverTheDefault)
{
    EXPECT_FALSE(isDefault(echoSample(), {{"len", std::numeric_limits<double>::quiet_NaN()}}));
}

TEST(SampleModel, DefaultsLaterParameterWins)
{
    Sample s;
    // Both parameters share key x. defaults keeps one entry, and it holds the second parameter's
    // default.
    s.params = {Param::number("x", "X", "", 1, 0, 0, 1, 2), Param::number("x", "X2", "", 2, 0, 0, 1, 2)};
    EXPECT_EQ(defaults(s).value("x"), 2);
    EXPECT_EQ(defaults(s).size(), 1);
}

TEST(SampleModel, MakeClampsRoundsAndPassesExtraKeys)
{
    const Sample s = echoSample();
    struct Case {
        const char* key;
        double in;
        double out;
    };
    // Numbers clamp to [min, max], and NaN goes to the minimum (for len, 5 and NaN become 10 and
    // 500 becomes 200). Integers round half away from zero (2.5 to 3, -2.5 to -3) and then clamp
    // (99 to 5). A flag rounds to 0 or 1, and a choice index rounds to the nearest whole number.
    const Case cases[] = {
        {"len", 5, 10},       {"len", 500, 200},     {"len", 123.4, 123.4},
        {"len", std::numeric_limits<double>::quiet_NaN(), 10},
        {"n", 2.5, 3},        {"n", -2.5, -3},       {"n", 99, 5},
        {"on", 0.4, 0},       {"on", 0.6, 1},        {"std", 1.7, 2},
        {"free", 99, 99},  // a parameter with minimum == maximum is not clamped
    };
    for (const Case& c : cases) {
        const Build b = make(s, {{c.key, c.in}});
        EXPECT_DOUBLE_EQ(rowValue(b, c.key), c.out) << c.key << " " << c.in;
    }
    const Build b = make(s, {{"extra", 42}});
    EXPECT_EQ(rowValue(b, "extra"), 42);
    EXPECT_EQ(rowValue(b, "len"), 100);
    // The five declared parameters, filled with their defaults, plus the extra key give six rows.
    EXPECT_EQ(b.rows.size(), 6);
}

TEST(SampleModel, MakeGivesTheTitleAsMissingDescription)
{
    Sample s = echoSample();
    EXPECT_EQ(make(s, {}).project.description, "Echo sample");
    s.build = [](const Values&) {
        Build b;
        b.project.description = "own";
        return b;
    };
    EXPECT_EQ(make(s, {}).project.description, "own");
}

TEST(SampleModel, BuildExceptionsReachTheCaller)
{
    Sample s = echoSample();
    s.build = [](const Values&) -> Build { throw std::runtime_error("bad"); };
    EXPECT_THROW(make(s, {}), std::runtime_error);
    // A default-constructed Sample has no build function, and make reports this as
    // invalid_argument.
    EXPECT_THROW(make(Sample{}, {}), std::invalid_argument);
}
