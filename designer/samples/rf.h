// Microwave design formulas of the parametric samples: lengths in mm, frequencies in GHz,
// normalised reactances relative to the guide's wave impedance. All functions are pure.
#pragma once

#include <QList>

#include <complex>

namespace quz::samples::rf {

double lambda0(double f);
// H10 guide wavelength in a guide of width a filled with eps; 0 at and below cut-off.
double lambdaGuide(double a, double f, double eps);

// Symmetric inductive iris with window d (negative susceptance).
double irisSusceptance(double a, double d, double f);
// Window of the iris whose normalised reactance is x; 0 for x <= 0 or below cut-off.
double irisWindowForReactance(double a, double x, double f);
// Centred round inductive post of diameter d.
double postReactance(double a, double d, double f);

// |Gamma| of a normalised shunt susceptance on a matched line.
double shuntReflection(double b);
// Slab of thickness d filling a guide of width a (a <= 0: plane wave); lossy eps has Im < 0.
std::complex<double> slabReflection(double a, std::complex<double> eps, double d, double f);

// Microstrip after Hammerstad, u = w/h.
double msEpsEff(double u, double epsR);
double msZ0(double u, double epsR);
double msWidthRatio(double z0, double epsR);
// Width of the planar model line of impedance z0 filled with epsEff.
double msPlanarWidth(double z0, double epsEff, double h);

double besselJ(int n, double x);
double besselY(int n, double x);

// Monostatic echo widths (mm) of a conducting cylinder of radius a and of a strip of width w.
double cylinderEchoWidth(double a, double f, bool eAlongAxis);
double stripEchoWidth(double w, double f, double angleDeg);

// Width at -3 dB (degrees) of the H-plane pattern of a horn: a cosine aperture A whose phase
// lags by the path from the apex at distance R (R <= 0: in phase), times the Huygens factor
// (1 + cos)/2. Lengths in units of the wavelength.
double hornBeamWidth(double A, double R);

double dB(double x);

// Low-pass prototypes g0 ... g(n+1).
QList<double> butterworth(int n);
QList<double> chebyshev(int n, double rippleDb);

}  // namespace quz::samples::rf
