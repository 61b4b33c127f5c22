// The toolbox with which a parametric sample assembles its task: a builder that appends
// shapes and ports with consecutive ids, and helpers for grid steps, run times and the
// texts of result rows. Lengths in mm, frequencies in GHz, times in ns.
#pragma once

#include "project.h"
#include "sample.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace quz::samples::kit {

class Builder {
public:
    explicit Builder(const QString& title);

    // The task under construction; builders set kernel, domain, DELTA, variants,
    // excitation queue and rotation sweep on it directly.
    quz::Project project;
    // Shapes and ports share this counter, so ids follow the order of creation.
    int nextId = 1;

    void freq(double f);
    void freqs(double f1, double f2, int n);
    // Names the output files after the task and switches topology and field output off.
    void outputs(bool sMatrix, bool pattern);
    // Run time rounded up to 5 ns with both output windows at its end; returns their length.
    double time(double t);

    // The returned references stay valid until the next shape (or port) is added.
    quz::Shape& rect(const QString& name, quz::Material material, double x1, double x2, double y1, double y2);
    quz::Shape& dielectric(const QString& name, double eps, double x1, double x2, double y1, double y2);
    quz::Shape& circle(const QString& name, quz::Material material, QPointF centre, double r);
    quz::Shape& polygon(const QString& name, quz::Material material, const QList<QPointF>& points);
    quz::Shape& polyline(const QString& name, quz::Material material, const QList<QPointF>& points);
    // Metal walls one grid step thick just outside the channel y1..y2 (bottom wall first).
    void guideX(const QString& name, double x1, double x2, double y1, double y2);
    // Absorber strips cells x DELTA thick inside the domain, made right, left, bottom, top;
    // the bottom and top strips stop at the side strips.
    void absorberFrame(bool left, bool right, bool bottom, bool top, int cells);
    quz::Port& port(const QString& name, quz::PortSide side, double a, double b, bool active,
                    quz::PortMode mode = quz::H10);

    // Packs the task; an open radiation-pattern window is first shortened so that the
    // kernel can close it inside the run.
    Build done(const QList<Row>& rows = {}, const QStringList& notes = {}) const;

private:
    quz::Shape& addShape(const QString& name, quz::ShapeKind kind, quz::Material material);
};

// Grid step resolving wavelength lambda by nLambda cells and feature s by ns cells,
// taken from the ladder 1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8 per decade.
double chooseDelta(double lambda, double s, double nLambda, double ns);
// The step nearest below `step` that divides `length` a whole number of times.
double deltaFitting(double length, double step);
double snap(double x, double step);
// Run time for a wave to cross `length` six times, plus 10 ns and `extra`;
// fc = 0 for a line without cut-off.
double settleTime(double length, double f, double fc, double extra);

QString db(double ratio);
// Number with `digits` significant digits, in plain decimals from 1e-6 up to 1e7 and as
// mantissa and power ("1.116e17") beyond.
QString num(double x, int digits);
QString ghz(double f);
QString mm(double x);
QList<double> band(double f1, double f2, int n);

}  // namespace quz::samples::kit
