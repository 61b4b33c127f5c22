// The designer's small formula language: compiled once into a flat node list,
// evaluated many times (every node of a permittivity grid, every signal sample).
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quz {

enum AngleUnit : int { Radian = 0, Degree = 1 };

struct ExprProgram {
    struct Node {
        int op = 0;      // 0 number, 1 variable, 2 negation, 3 +, 4 -, 5 *, 6 /, 7 ^, 8 function
        int left = -1;
        int right = -1;
        int slot = -1;   // variable index (op 1) or function code (op 8)
        double value = 0;
    };

    QList<Node> nodes;  // operands always stand before the node that uses them
    QStringList names;  // variables in order of first appearance
    int root = -1;
    int xIndex = -1;
    int yIndex = -1;
    int rIndex = -1;
    int fIndex = -1;
    bool otherNames = false;
    bool valid = false;
    AngleUnit unit = Radian;

    static ExprProgram compile(const QString& text, AngleUnit unit);
    std::optional<double> eval(const QHash<QString, double>& table) const;
    // Permittivity formula at (x, y) mm from the profile origin: x, y, r, f only.
    std::optional<double> evalEps(double x, double y) const;
    QStringList unknown(const QHash<QString, double>& table) const;
    double run(int node, const double* values, bool* failed) const;
};

std::optional<double> evalExpression(const QString& text, AngleUnit unit);
std::optional<double> evalExpression(const QString& text, const QHash<QString, double>& table, AngleUnit unit);
QStringList unknownNames(const QString& text, const QHash<QString, double>& table);
// The x, y, r, f that a permittivity formula sees at (x, y); f in [0, 2π) like the kernels.
QHash<QString, double> epsVariables(double x, double y, AngleUnit unit);
// Rewrites x, y and r as (x*factor) etc. so the formula keeps its meaning in another length unit.
QString scaleCoordinates(const QString& text, double factor);
bool isMaterialKeyword(const QString& text);

}  // namespace quz
