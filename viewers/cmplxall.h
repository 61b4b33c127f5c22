// Complex helpers of the graph viewers: modulus and phase of the S-matrix library's complex value.
#pragma once

#include "sfile.h"  // _complex: real part x, imaginary part y

typedef _complex complex;

// Modulus, scaled against overflow.
double cabsv(complex value);
// Phase in (-2pi, 0]: the principal argument, minus 2pi when it is positive; 0 for zero.
double cphase(complex value);
