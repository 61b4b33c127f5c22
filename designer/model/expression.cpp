/*
 * Compiles a formula into a flat node list by recursive descent and then evaluates that list many
 * times. compile strips all whitespace, runs ExprCompiler::sum over the result, and marks the
 * program valid only when the whole text was consumed; on failure it clears the nodes and names.
 * run walks the list recursively from root and reports trouble through a flag. eval and evalEps
 * fill a value array indexed by variable slot, and finiteRun turns NaN or infinity into no value.
 * scaleCoordinates works on the raw text with the same scanners and does not compile it.
 */
#include "expression.h"

#include <cmath>
#include <vector>

namespace quz {

namespace {

// kMaxDepth caps the height of the node tree that add measures, which also bounds the recursion of
// run later. kMaxNesting caps parser recursion: every path back into sum passes through unary,
// where it is counted.
const int kMaxDepth = 4000;
const int kMaxNesting = 1000;
// In Degree mode, trigonometric arguments are multiplied by this value and inverse-trigonometric
// results are divided by it.
const double kDegree = 0.017453292519943295;
const double kDegreesPerRadian = 57.29577951308232;
// The kernels bring the polar angle into [0, 2π) with this constant; the same one
// here keeps the designer's grids and previews identical to the kernels' values.
const double kKernelTwoPi = 6.283185307178;

// A function's code is its index here, and the switch for op 8 in run uses the same order. Adding
// a name means extending both and the count of 14 in call.
const char* const kFunctions[] = {"abs",  "exp",  "log",  "log10", "sqrt", "sin",  "cos",
                                  "tan",  "sinh", "cosh", "tanh",  "asin", "acos", "atan"};

bool isNumberStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || u == '.' || (u >= 0x80 && c.category() == QChar::Number_DecimalDigit);
}

bool isNumberChar(QChar c)
{
    return isNumberStart(c);
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isDecimalDigit(QChar c)
{
    return isAsciiDigit(c) || (c.unicode() >= 0x80 && c.category() == QChar::Number_DecimalDigit);
}

bool isNameStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= 0x80 && c.isLetter());
}

// Non-ASCII characters go by their Unicode category, so letters and digits of other scripts can
// continue a name.
bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    return c.isLetterOrNumber();
}

// End of the number that starts at pos: digits and points, then an exponent
// only when e/E is followed by an optional sign and at least one digit.
qsizetype scanNumber(const QString& s, qsizetype pos)
{
    // Example: in "2e-3", digits stop at 'e', j skips '-' and finds '3', so the end is 4. In "2ex"
    // no digit follows 'e', the end stays at 1, and the leftover "ex" later makes compile fail.
    qsizetype i = pos;
    while (i < s.size() && isNumberChar(s.at(i)))
        ++i;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            ++j;
        if (j < s.size() && isDecimalDigit(s.at(j))) {
            while (j < s.size() && isDecimalDigit(s.at(j)))
                ++j;
            i = j;
        }
    }
    return i;
}

qsizetype scanName(const QString& s, qsizetype pos)
{
    // Starts one past pos because every caller has already checked the first character with
    // isNameStart.
    qsizetype i = pos + 1;
    while (i < s.size() && isNameChar(s.at(i)))
        ++i;
    return i;
}

}  // namespace

// State of one compile: recursive descent over the cleaned text.
class ExprCompiler {
public:
    ExprCompiler(const QString& cleaned, ExprProgram* program) : text(cleaned), prog(program) {}

    // Nodes are appended after their operands, so child indices are always lower. Depth is one
    // more than the deeper child. Exceeding kMaxDepth sets failed but still returns the index, and
    // callers check failed.
    int add(const ExprProgram::Node& node)
    {
        int depth = 1;
        if (node.left >= 0)
            depth = std::max(depth, 1 + depths[size_t(node.left)]);
        if (node.right >= 0)
            depth = std::max(depth, 1 + depths[size_t(node.right)]);
        prog->nodes.append(node);
        depths.push_back(depth);
        if (depth > kMaxDepth)
            failed = true;
        return int(prog->nodes.size()) - 1;
    }

    // sum := term (('+'|'-') term)*, term := unary (('*'|'/') unary)*
    int sum()
    {
        // '+' becomes op 3 and '-' op 4; the fold makes both left-associative.
        return leftFolded('+', 3, '-', 4, &ExprCompiler::term);
    }

    // A name at pos: a function call when "(" follows, else a variable.
    int call()
    {
        // Function names match case-sensitively. An unknown name followed by "(" fails rather than
        // being read as a variable times a group, since implicit multiplication does not exist.
        if (failed)
            return -1;
        const qsizetype end = scanName(text, pos);
        const QString name = text.mid(pos, end - pos);
        pos = end;
        if (pos < text.size() && text.at(pos) == QLatin1Char('(')) {
            int code = -1;
            for (int k = 0; k < 14; ++k)
                if (name == QLatin1String(kFunctions[k])) {
                    code = k;
                    break;
                }
            if (code < 0)
                return fail();
            ++pos;
            const int arg = sum();
            if (failed || arg < 0 || pos >= text.size() || text.at(pos) != QLatin1Char(')'))
                return fail();
            ++pos;
            ExprProgram::Node n;
            n.op = 8;
            n.left = arg;
            n.slot = code;
            return add(n);
        }
        // A repeated variable reuses its first slot, so the slot equals the name's position in
        // names, which is the index into the values array.
        int slot = int(prog->names.indexOf(name));
        if (slot < 0) {
            prog->names.append(name);
            slot = int(prog->names.size()) - 1;
        }
        ExprProgram::Node n;
        n.op = 1;
        n.slot = slot;
        return add(n);
    }

    // unary := '-' unary | '+' unary | primary ('^' unary)?
    int unary()
    {
        if (failed)
            return -1;
        // Nested parentheses, chained signs and function arguments all pass through here, so about
        // 1000 levels of any mix fail cleanly instead of exhausting the stack.
        if (nesting >= kMaxNesting)
            return fail();
        ++nesting;
        const int result = unaryBody();
        --nesting;
        return failed ? -1 : result;
    }

    QString text;
    ExprProgram* prog;
    qsizetype pos = 0;
    int nesting = 0;
    std::vector<int> depths;
    bool failed = false;

private:
    int fail()
    {
        failed = true;
        return -1;
    }

    int binary(int op, int left, int right)
    {
        ExprProgram::Node n;
        n.op = op;
        n.left = left;
        n.right = right;
        return add(n);
    }

    int term()
    {
        return leftFolded('*', 5, '/', 6, &ExprCompiler::unary);
    }

    // operand ((a|b) operand)*, folded from the left.
    int leftFolded(char a, int opA, char b, int opB, int (ExprCompiler::*operand)())
    {
        int left = (this->*operand)();
        while (!failed && left >= 0 && pos < text.size()
               && (text.at(pos) == QLatin1Char(a) || text.at(pos) == QLatin1Char(b))) {
            const int op = text.at(pos) == QLatin1Char(a) ? opA : opB;
            ++pos;
            const int right = (this->*operand)();
            if (failed || right < 0)
                return fail();
            left = binary(op, left, right);
        }
        return failed ? -1 : left;
    }

    int unaryBody()
    {
        // A unary minus wraps the whole following unary, and that includes its power. So "-2^2" is
        // -(2^2) = -4, and unary plus adds no node.
        if (pos < text.size() && text.at(pos) == QLatin1Char('-')) {
            ++pos;
            const int operand = unary();
            if (failed || operand < 0)
                return fail();
            ExprProgram::Node n;
            n.op = 2;
            n.left = operand;
            return add(n);
        }
        if (pos < text.size() && text.at(pos) == QLatin1Char('+')) {
            ++pos;
            return unary();
        }
        const int base = primary();
        if (failed || base < 0)
            return fail();
        // The exponent is parsed by unary, so powers are right-associative and may carry a sign.
        // For example, "2^3^2" is 2^9 = 512, and "2^-1" is 0.5.
        if (pos < text.size() && text.at(pos) == QLatin1Char('^')) {
            ++pos;
            const int exponent = unary();
            if (failed || exponent < 0)
                return fail();
            return binary(7, base, exponent);
        }
        return base;
    }

    int primary()
    {
        if (pos >= text.size())
            return fail();
        const QChar c = text.at(pos);
        if (c == QLatin1Char('(')) {
            ++pos;
            const int inner = sum();
            if (failed || inner < 0 || pos >= text.size() || text.at(pos) != QLatin1Char(')'))
                return fail();
            ++pos;
            return inner;
        }
        if (isNumberStart(c)) {
            const qsizetype end = scanNumber(text, pos);
            bool ok = false;
            const double v = text.mid(pos, end - pos).toDouble(&ok);
            if (!ok)
                return fail();
            pos = end;
            ExprProgram::Node n;
            n.op = 0;
            n.value = v;
            return add(n);
        }
        if (isNameStart(c))
            return call();
        return fail();
    }
};

ExprProgram ExprProgram::compile(const QString& text, AngleUnit unit)
{
    ExprProgram prog;
    prog.unit = unit;
    QString cleaned;
    cleaned.reserve(text.size());
    // All whitespace is removed before parsing, so "1 2" reads as 12. An empty or all-space text
    // returns a program that is not valid and has root -1.
    for (QChar c : text)
        if (!c.isSpace())
            cleaned.append(c);
    if (cleaned.isEmpty())
        return prog;

    ExprCompiler compiler(cleaned, &prog);
    const int root = compiler.sum();
    // The position check rejects trailing text the grammar cannot continue, such as "2)" or "2x".
    if (compiler.failed || root < 0 || compiler.pos != cleaned.size()) {
        prog.nodes.clear();
        prog.names.clear();
        return prog;
    }
    prog.root = root;
    prog.valid = true;
    // Records where x, y, r and f sit in names. Any other variable sets otherNames, and then
    // evalEps refuses the program.
    for (int i = 0; i < prog.names.size(); ++i) {
        const QString& n = prog.names[i];
        if (n == QLatin1String("x"))
            prog.xIndex = i;
        else if (n == QLatin1String("y"))
            prog.yIndex = i;
        else if (n == QLatin1String("r"))
            prog.rIndex = i;
        else if (n == QLatin1String("f"))
            prog.fIndex = i;
        else
            prog.otherNames = true;
    }
    return prog;
}

double ExprProgram::run(int node, const double* values, bool* failed) const
{
    // An earlier failure makes every further call return 0 at once. values is indexed by slot
    // without a bounds check, so the caller must supply one entry per name.
    if (*failed)
        return 0;
    if (node < 0 || node >= nodes.size()) {
        *failed = true;
        return 0;
    }
    const Node& n = nodes[node];
    // Only the three circular functions and their inverses use k. The hyperbolic ones always work
    // in plain numbers.
    const double k = unit == Degree ? kDegree : 1.0;
    switch (n.op) {
    case 0: return n.value;
    case 1: return values[n.slot];
    case 2: return -run(n.left, values, failed);
    case 3: return run(n.left, values, failed) + run(n.right, values, failed);
    case 4: return run(n.left, values, failed) - run(n.right, values, failed);
    case 5: return run(n.left, values, failed) * run(n.right, values, failed);
    case 6: return run(n.left, values, failed) / run(n.right, values, failed);
    case 7: return std::pow(run(n.left, values, failed), run(n.right, values, failed));
    case 8: {
        const double a = run(n.left, values, failed);
        if (*failed)
            return 0;
        switch (n.slot) {
        case 0: return std::fabs(a);
        case 1: return std::exp(a);
        case 2: return std::log(a);
        case 3: return std::log10(a);
        case 4: return std::sqrt(a);
        case 5: return std::sin(k * a);
        case 6: return std::cos(k * a);
        case 7: return std::tan(k * a);
        case 8: return std::sinh(a);
        case 9: return std::cosh(a);
        case 10: return std::tanh(a);
        case 11: return std::asin(a) / k;
        case 12: return std::acos(a) / k;
        case 13: return std::atan(a) / k;
        default: break;
        }
        *failed = true;
        return 0;
    }
    default:
        *failed = true;
        return 0;
    }
}

namespace {

std::optional<double> finiteRun(const ExprProgram& p, const double* values)
{
    bool failed = false;
    const double v = p.run(p.root, values, &failed);
    // Division by zero, log(0) or sqrt(-1) are not errors in run itself; they are caught here as
    // non-finite results.
    if (failed || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Polar angle as the kernels give it: [0, 2π) radians, [0, 360) degrees.
double polarAngle(double x, double y, AngleUnit unit)
{
    // atan2 gives a value in (-π, π], and negatives are shifted up. For example, (0, -1) gives
    // -π/2 + kKernelTwoPi ≈ 4.712, which is about 270 in degrees.
    double f = std::atan2(y, x);
    if (f < 0)
        f += kKernelTwoPi;
    return unit == Degree ? f * kDegreesPerRadian : f;
}

}  // namespace

std::optional<double> ExprProgram::eval(const QHash<QString, double>& table) const
{
    if (!valid)
        return std::nullopt;
    // Up to eight variables use the stack array, and more use the heap vector. Any name missing
    // from the table makes the whole evaluation fail.
    double small[8];
    std::vector<double> large;
    double* values = small;
    if (names.size() > 8) {
        large.resize(size_t(names.size()));
        values = large.data();
    }
    for (int i = 0; i < names.size(); ++i) {
        const auto it = table.constFind(names[i]);
        if (it == table.constEnd())
            return std::nullopt;
        values[i] = it.value();
    }
    return finiteRun(*this, values);
}

std::optional<double> ExprProgram::evalEps(double x, double y) const
{
    if (!valid || otherNames)
        return std::nullopt;
    // Four entries are enough because, without otherNames, each name is one of x, y, r or f, so
    // every index is below 4.
    double values[4] = {0, 0, 0, 0};
    if (xIndex >= 0)
        values[xIndex] = x;
    if (yIndex >= 0)
        values[yIndex] = y;
    if (rIndex >= 0)
        values[rIndex] = std::hypot(x, y);
    if (fIndex >= 0)
        values[fIndex] = polarAngle(x, y, unit);
    return finiteRun(*this, values);
}

QStringList ExprProgram::unknown(const QHash<QString, double>& table) const
{
    // For a text that failed to compile, names has been cleared, so this returns an empty list.
    QStringList missing;
    for (const QString& n : names)
        if (!table.contains(n))
            missing.append(n);
    return missing;
}

std::optional<double> evalExpression(const QString& text, AngleUnit unit)
{
    // With an empty table, only formulas without variables can succeed.
    return ExprProgram::compile(text, unit).eval(QHash<QString, double>());
}

std::optional<double> evalExpression(const QString& text, const QHash<QString, double>& table, AngleUnit unit)
{
    return ExprProgram::compile(text, unit).eval(table);
}

QStringList unknownNames(const QString& text, const QHash<QString, double>& table)
{
    // The unit does not affect which names appear, so Radian is passed here.
    return ExprProgram::compile(text, Radian).unknown(table);
}

QHash<QString, double> epsVariables(double x, double y, AngleUnit unit)
{
    QHash<QString, double> vars;
    vars.insert(QStringLiteral("x"), x);
    vars.insert(QStringLiteral("y"), y);
    vars.insert(QStringLiteral("r"), std::hypot(x, y));
    vars.insert(QStringLiteral("f"), polarAngle(x, y, unit));
    return vars;
}

// Example: "x+2" with factor 1000 becomes "(x*1000)+2". f is left alone because it is an angle.
// Numbers are copied verbatim, so the 'e' of "1e3" is never taken for a name, and a name such as
// "x2" is copied whole, unchanged.
QString scaleCoordinates(const QString& text, double factor)
{
    if (text.isEmpty() || factor == 1.0)
        return text;
    const QString printed = QString::number(factor, 'g', 17);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // A point starts a number only when a digit follows it; otherwise it is copied as a single
        // character.
        const bool numberHere = isAsciiDigit(c) || (c.unicode() >= 0x80 && c.category() == QChar::Number_DecimalDigit)
                                || (c == QLatin1Char('.') && i + 1 < text.size() && isDecimalDigit(text.at(i + 1)));
        if (numberHere) {
            const qsizetype end = scanNumber(text, i);
            out += text.mid(i, end - i);
            i = end;
        } else if (isNameStart(c)) {
            const qsizetype end = scanName(text, i);
            const QString name = text.mid(i, end - i);
            if (name == QLatin1String("x") || name == QLatin1String("y") || name == QLatin1String("r"))
                out += QStringLiteral("(%1*%2)").arg(name, printed);
            else
                out += name;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool isMaterialKeyword(const QString& text)
{
    const QString t = text.trimmed();
    // The comparison is case-sensitive after trimming the ends.
    return t == QLatin1String("METAL") || t == QLatin1String("MAGNETIC") || t == QLatin1String("ABSORBER");
}

}  // namespace quz
