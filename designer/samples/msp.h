// The planar model shared by every microstrip sample: a strip of impedance Z0 becomes a
// channel W_eff wide between magnetic walls, filled with the strip's eps_eff, so that a
// 2-D kernel sees the impedance and phase velocity of the real line.
#pragma once
#include "kit.h"
#include "sample.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace quz::samples::msp {

struct Board {
    QString name;
    double eps = 1;
    double hTable = 1;  // mm, as the substrate table gives it
    QString note;
    double h = 1;  // mm, in use
};

struct Line {
    double z0 = 0;      // Ohm
    double w = 0;       // mm, physical strip
    double epsEff = 1;  // quasi-static
    double wEff = 0;    // mm, planar channel
    // The channel the grid builds (filled by `onGrid`): a whole number of steps wide, and the
    // impedance of that channel, which the theory rows use.
    int cells = 0;
    double wGrid = 0;  // mm
    double zGrid = 0;  // Ohm
};

QList<Param> boardParams();
Board board(const Values& values);
QList<Row> boardRows(const Board& board);
Row lineRow(const QString& label, const Line& line, double f);
Param z0Param(const QString& label, double def);
Param corrParam(double def);
Param freqParam(double def);
QList<QPointF> seg(QPointF a, QPointF b);

// The strip of impedance z0 on the board and its planar equivalent.
Line line(const Board& board, double z0);
// The line as a grid of step d builds it: W_eff rounded to whole steps (two at least).
Line onGrid(const Line& line, double d);
// Distance between the two wall lines of the line's channel. A wall fills the grid row above
// (the column right of) its line too, so the channel between two wall lines is one step
// narrower than their distance: the walls of `cells` steps of channel stand cells + 1 apart.
double span(const Line& line, double d);
// The step for a circuit of several widths: the largest of the candidates dMax * n / (n + k),
// k = 0..6, with n whole steps across the narrowest channel, at which every channel rounds to
// whole steps within 2 %; else the candidate with the smallest largest error.
double stepFor(const QList<Line>& lines, double dMax);
// The two wall lines of the line's channel centred on the grid line `axis` (to half a step
// when the channel is an odd number of steps wide).
struct Walls {
    double lo = 0, hi = 0;
};
Walls across(const Line& line, double axis, double d);
// How far the walls of channels centred on one axis reach below and above it, at most.
struct Reach {
    double below = 0, above = 0;
};
Reach reach(const QList<Line>& lines, double d);
// Guide wavelength of the strip at f.
double lambdaG(const Line& line, double f);
// Grid step of a one-width circuit at f0: the channel holds a whole number of cells.
double fittedDelta(const Line& line, double f0);
// A plane-wave port fed by the line between the wall lines `from` and `to`: its aperture spans
// the channel the grid makes between the two walls, its permittivity is the line's own.
quz::Port& port(kit::Builder& b, const QString& name, quz::PortSide side, double from, double to,
                bool active, const Line& line);

// One channel's filling as drawn between its wall lines: channels of a circuit touch edge to
// edge where they join.
struct Tile {
    QString name;
    double eps = 1;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool openRight = false;  // the right side opens into live air, not onto a wall
};
// Adds the fillings of the channels. A wall fills the row above (column right of) its line,
// so a channel below (left of) a wall ends on the wall's own row, and a rectangle gives its
// border rows half weight: each tile is carried one step past its top and right walls, by
// the tile itself where its whole top is wall, else by strips of its filling one step wide
// along the stretches no other filling covers. Sides on the domain border (ports) stay.
void fill(kit::Builder& b, const QList<Tile>& tiles);

}  // namespace quz::samples::msp

namespace quz::samples::msp {

// The family paragraph that closes every microstrip description.
QString planarNote();
// The source note of the family.
QString source();
// `length` raised, when shorter, to the smallest whole number of steps not below `minimum`.
double atLeast(double length, double minimum, double step);

}  // namespace quz::samples::msp

namespace quz::samples::msp {

// A record of the section "microstrip": board parameters first, the planar-model
// paragraph after the description, the family source behind `sourcePrefix`.
Sample entry(const QString& id, const QString& title, const QString& summary, const QString& description,
             const QList<Param>& own, BuildFn build, const QString& sourcePrefix = QString());

}  // namespace quz::samples::msp
