// Queries over the task model: units, materials, shape geometry, ports,
// step and file counts, sweep pivot and labels, file tags, plasma edit texts.
#pragma once

#include "project.h"
#include "waveform.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace quz {

double toMillimeters(double value, LengthUnit unit);
QString unitSuffix(LengthUnit unit);
bool isContourMaterial(Material material);
QString materialName(Material material);

QString epsProfileFile(const Shape& shape);
QString epsProfileSuggestedFile(const Shape& shape);
double signedArea(const QList<QPointF>& points);
bool isConvex(const QList<QPointF>& points);
bool shapeCovers(const Shape& shape, const QPointF& point, double tolerance);
QPointF rotatePoint(const QPointF& point, const QPointF& pivot, double angleDeg);
Shape rotatedShape(const Shape& shape, const QPointF& pivot, double angleDeg);
QList<QPointF> epsSamplePoints(const Shape& shape);

bool portAlongY(PortSide side);
double portPlane(const Port& port, const Box& box);
PortSide directionForPlane(bool alongY, double coordinate, const Box& box);
bool portHasEps(const Port& port);
double portMediumEps(const Project& project, const Port& port, const Variant* variant);
double portEps(const Project& project, const Port& port, const Variant* variant);
// Excitation window [begin, end] in ns for the run time T.
WaveSpan portWindow(const Port& port, double runTime);

QPointF sweepPivot(const Project& project);
double sweepLabel(double angleDeg);
QString sweepFileTag(double angleDeg);
QString freqFileTag(double freqGHz);

QString plasmaFieldText(const QString& text, double value);
void setPlasmaField(const QString& text, double* value, QString* textMember);

}  // namespace quz
