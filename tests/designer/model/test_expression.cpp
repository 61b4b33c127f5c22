/*
 * Checks the formula compiler and evaluator. ExprProgram::compile turns text into a node list with
 * a root index and a name table. evalExpression, eval and evalEps then evaluate that program, with
 * an angle unit that applies to trigonometric functions. The tests cover refused syntax,
 * precedence and associativity, how names are classified and looked up, polar r and f computed
 * from a point, the depth limits, rewriting coordinate names with a scale factor, and the material
 * keywords.
 */
#include "expression.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {
const double kPi = 3.14159265358979323846;

// Joins n copies of piece with sep. For example, repeated("1", 3, "+") gives "1+1+1", which is how
// the depth-limit test builds long sums.
QString repeated(const QString& piece, int n, const QString& sep)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << piece;
    return parts.join(sep);
}
}  // namespace

TEST(QuzExpression, RefusesMalformedFormulas)
{
    // Function names are case-sensitive ("Sin"), and max(1,2) is refused. A refused compile leaves
    // nodes and names empty and root at -1, so the checks below hold for every case.
    for (const char* text : {"", "   ", "2x", "1e", "1e+", "1.2.3", ".", "()", "sin()", "Sin(x)", "max(1,2)",
                             "1+", "(1", "1)", "*2", "sin x(1)", "\xd9\xa3"}) {
        const ExprProgram p = ExprProgram::compile(QString::fromUtf8(text), Radian);
        EXPECT_FALSE(p.valid) << text;
        EXPECT_TRUE(p.nodes.isEmpty()) << text;
        EXPECT_TRUE(p.names.isEmpty()) << text;
        EXPECT_EQ(p.root, -1) << text;
    }
    // Even a refused compile keeps the angle unit it was given.
    EXPECT_EQ(ExprProgram::compile("2x", Degree).unit, Degree);
}

TEST(QuzExpression, EvaluatesWithPrecedenceAndAssociativity)
{
    // Spaces are dropped even inside numbers and names: "1 2" gives 12 and "si n(0)" gives 0.
    // Unary minus binds looser than ^, so -2^2 = -4. ^ groups to the right, so 2^3^2 = 2^9 = 512,
    // while - and / group to the left. In exp(-1/0), -1/0 is -inf and exp of that is 0, so an
    // infinite intermediate is accepted when the result is finite.
    const std::pair<const char*, double> cases[] = {
        {"1 2", 12},       {"1e3", 1000},     {"1E3", 1000},   {"2E-1", 0.2},  {"-2^2", -4},     {"2^-1", 0.5},
        {"2^3^2", 512},    {"2-3-4", -5},     {"8/4/2", 1},    {"--3", 3},     {"+3", 3},        {"2*-3", -6},
        {".5", 0.5},       {"5.", 5},         {"2^10", 1024},  {"(1+2)*3", 9}, {"si n(0)", 0},   {"exp(-1/0)", 0},
        {"abs(-2)", 2},    {"log10(1000)", 3}, {"sqrt(16)", 4}, {"1+2*3", 7},  {"atan(1)*4", kPi},
    };
    for (const auto& c : cases) {
        const std::optional<double> v = evalExpression(c.first, Radian);
        ASSERT_TRUE(v.has_value()) << c.first;
        EXPECT_NEAR(*v, c.second, 1e-12) << c.first;
    }
    // NaN, -inf and +inf results give no value, and so do unbound names. pi is not a built-in
    // constant.
    for (const char* text : {"sqrt(-1)", "log(0)", "1/0", "x+1", "pi"})
        EXPECT_FALSE(evalExpression(text, Radian).has_value()) << text;
}

TEST(QuzExpression, AngleUnitAppliesToTrigonometryOnly)
{
    EXPECT_NEAR(*evalExpression("sin(90)", Degree), 1, 1e-15);
    EXPECT_NEAR(*evalExpression("asin(1)", Degree), 90, 1e-12);
    EXPECT_NEAR(*evalExpression("cos(180)", Degree), -1, 1e-15);
    EXPECT_EQ(*evalExpression("sinh(1)", Degree), *evalExpression("sinh(1)", Radian));
    EXPECT_NEAR(*evalExpression("sin(x)", {{"x", kPi / 2}}, Radian), 1, 1e-15);
}

TEST(QuzExpression, ClassifiesNamesAndLooksThemUp)
{
    // Names are kept in order of first appearance without duplicates, so the second x adds
    // nothing. xIndex and fIndex are positions in that list. The names other than x and f set
    // otherNames, and then evalEps has nothing to bind them to.
    const ExprProgram p = ExprProgram::compile("x*y + r - f + eps + x", Radian);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.names, QStringList({"x", "y", "r", "f", "eps"}));
    EXPECT_EQ(p.xIndex, 0);
    EXPECT_EQ(p.fIndex, 3);
    EXPECT_TRUE(p.otherNames);
    EXPECT_FALSE(p.evalEps(1, 1).has_value());

    // epsVariables supplies every name here except eps. An invalid program reports no unknown
    // names.
    EXPECT_EQ(unknownNames("x+eps", epsVariables(1, 2, Radian)), QStringList({"eps"}));
    EXPECT_TRUE(ExprProgram::compile("2x", Radian).unknown({}).isEmpty());

    // Name lookup is case-sensitive: X is not the x that evalEps binds. Extra entries in the table
    // are ignored.
    const ExprProgram upper = ExprProgram::compile("X+1", Radian);
    ASSERT_TRUE(upper.valid);
    EXPECT_FALSE(upper.evalEps(1, 1).has_value());
    EXPECT_EQ(*upper.eval({{"X", 2}, {"unused", 5}}), 3);
    EXPECT_FALSE(upper.eval({{"x", 2}}).has_value());

    // More than eight names still evaluate.
    const ExprProgram many = ExprProgram::compile("a+b+c+d+e1+f1+g+h+i+j", Radian);
    // Each of the ten names is bound to 1, so the sum is 10.
    QHash<QString, double> table;
    for (const QString& n : many.names)
        table.insert(n, 1);
    EXPECT_EQ(*many.eval(table), 10);
}

TEST(QuzExpression, PolarAngleHasTheKernelsRange)
{
    const ExprProgram r = ExprProgram::compile("r", Radian);
    const ExprProgram f = ExprProgram::compile("f", Radian);
    const ExprProgram fd = ExprProgram::compile("f", Degree);
    // At (3, -4), r is sqrt(9 + 16) = 5. At the origin, both r and f are 0.
    EXPECT_EQ(*r.evalEps(0, 0), 0);
    EXPECT_EQ(*f.evalEps(0, 0), 0);
    EXPECT_EQ(*r.evalEps(3, -4), 5);
    EXPECT_NEAR(*f.evalEps(-1, 0), kPi, 1e-15);
    EXPECT_NEAR(*f.evalEps(0, 1), kPi / 2, 1e-15);
    // Below the x axis the kernels add 2π: 3π/2, not -π/2.
    EXPECT_NEAR(*f.evalEps(0, -1), 1.5 * kPi, 1e-11);
    EXPECT_NEAR(*fd.evalEps(0, -1), 270, 1e-9);
    // A point just below the positive x axis gives slightly under 360 degrees, never 360, so f
    // stays in [0, 360).
    EXPECT_NEAR(*fd.evalEps(1, -1e-12), 360, 1e-6);
    EXPECT_LT(*fd.evalEps(1, -1e-12), 360);
    // epsVariables gives the same r and f that evalEps uses.
    EXPECT_NEAR(epsVariables(0, -1, Radian).value("f"), 1.5 * kPi, 1e-11);
    EXPECT_EQ(epsVariables(0, -1, Radian).value("r"), 1);
}

TEST(QuzExpression, LimitsBoundTheDepthOfFormulas)
{
    // A sum of 4000 terms compiles and evaluates to 4000; 4001 terms is refused.
    EXPECT_TRUE(ExprProgram::compile(repeated("1", 4000, "+"), Radian).valid);
    EXPECT_FALSE(ExprProgram::compile(repeated("1", 4001, "+"), Radian).valid);
    EXPECT_EQ(*evalExpression(repeated("1", 4000, "+"), Radian), 4000);
    const auto nested = [](int n) { return QString(n, '(') + "1" + QString(n, ')'); };
    EXPECT_TRUE(ExprProgram::compile(nested(999), Radian).valid);
    EXPECT_FALSE(ExprProgram::compile(nested(1000), Radian).valid);
    EXPECT_FALSE(ExprProgram::compile(QString(100000, '-') + "1", Radian).valid);
}

TEST(QuzExpression, ScalesCoordinateNamesOnly)
{
    // Only standalone coordinate names are wrapped as (name*factor). xy, x1, f, t and the exponent
    // in 2e5 stay as they are.
    EXPECT_EQ(scaleCoordinates("x+xy", 0.5), "(x*0.5)+xy");
    // Text that does not compile comes back unchanged here.
    EXPECT_EQ(scaleCoordinates("2x((", 1), "2x((");
    EXPECT_EQ(scaleCoordinates("x1+f+t+r*2e5", 0.001), "x1+f+t+(r*0.001)*2e5");
    EXPECT_EQ(scaleCoordinates("sqrt(x^2 + y^2).", 2), "sqrt((x*2)^2 + (y*2)^2).");
    // The rewritten formula in mm gives what the original gave in metres.
    const QString metres = "x*x + 3*y";
    // Traced: metres gives 2*2 + 3*1 = 7. In mm, (2000*0.001)*(2000*0.001) + 3*(1000*0.001) also
    // gives 7.
    const QString mm = scaleCoordinates(metres, 0.001);
    EXPECT_NEAR(*evalExpression(mm, {{"x", 2000}, {"y", 1000}}, Radian),
                *evalExpression(metres, {{"x", 2}, {"y", 1}}, Radian), 1e-12);
}

TEST(QuzExpression, RecognisesMaterialKeywords)
{
    // Keywords match in upper case only, exactly, after surrounding spaces are trimmed.
    EXPECT_TRUE(isMaterialKeyword("  METAL "));
    EXPECT_TRUE(isMaterialKeyword("MAGNETIC"));
    EXPECT_TRUE(isMaterialKeyword("ABSORBER"));
    EXPECT_FALSE(isMaterialKeyword("Metal"));
    EXPECT_FALSE(isMaterialKeyword("METALS"));
}
