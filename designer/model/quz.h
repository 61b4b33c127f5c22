// The designer's task library in one include.
#pragma once

#include "cp1251.h"
#include "emit.h"
#include "epsfile.h"
#include "expression.h"
#include "geometry.h"
#include "numberformat.h"
#include "plasma_rect.h"
#include "project.h"
#include "ramestimate.h"
#include "read_quz.h"
#include "sigfile.h"
#include "validate.h"
#include "waveform.h"
