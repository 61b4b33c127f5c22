// Topology frame ".tt": the step's block list and four grids of the medium (permittivity,
// electron concentration, loss, magnetic field), turned back from the node coefficients, for
// the field viewer to draw the structure under the field.
#pragma once

#include "field_frames.h"

struct QorTopologyNodeValues {
  double dEps;    // relative permittivity
  double dConc;   // electron concentration, per cubic metre
  double dLoss;   // normalised loss conductance
  double dField;  // magnetic field, tesla
};

// The medium of one node from its coefficients c0 ... c5, the time step dT (s) and FREQ (Hz).
QorTopologyNodeValues QorTopologyNode(const double* coef, double dT, double freq);

// Writes the whole file (through a temporary file in the same folder). header gives nT, the time,
// Delta, the box corner and nX, nY; coef holds 6 coefficients a node. False when the file could
// not be written (the caller skips it silently).
bool QorWriteTopologyFrame(const char* path, const char* blockListText, const QorFieldFrameHeader& header,
                           const double* coef, double dT, double freq, const char* format);
