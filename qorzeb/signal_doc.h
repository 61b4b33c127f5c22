// The signal viewer's build of the graph document: port-signal curves read from the kernels'
// ".t" files, and expression curves over them.
#pragma once

#include <string>

#include "qormarvodoc.h"

// Parse state of the port-signal reader: 0 when the current data line parsed, 1 when a field of
// it failed. One for the whole program.
extern int s_bQorParseError;

// A port-signal file has one line per time step: far more than any run writes is refused unread.
constexpr long long kMaxSignalFileBytes = 4LL << 30;
// Most port groups a data line of the reader's buffer can hold: each takes at least six
// characters (" 1 0 0").
constexpr int kMaxSignalPortGroup = (CQORMARVODoc::kTextSize - 1) / 6;

// Reads one wave of one port group of a port-signal file. The selectors are normalised in
// place first (Input1 at least 1, Mod1 and Mod2 clamped into 0..1, Input2 set to 1). Input1 picks
// the port group by position, Mod1 the wave (0 incident, 1 scattered). The count stays 0 when no
// point was read; the previous arrays are then kept. The curve frequency becomes 1e10 once the
// file opens, then the value of each "#QOR_GROTS_Freq " line, which also sets *docFreq. Only a
// regular file of at most maxBytes read bytes is read, with Input1 at most kMaxSignalPortGroup;
// otherwise *error (when given) gets the cause and no point is kept.
void read_KV_output_signal(int* Input1, int* Mod1, int* Input2, int* Mod2, const char* path, complex** values,
                           double** X, int* count, double* curveFreq, double* docFreq, std::string* error = nullptr,
                           long long maxBytes = kMaxSignalFileBytes);

// Value of an expression curve at point j, every file variable written as the real part of its
// sample: the values the signal viewer's expression curves get when the document is read.
double QorExpressionValueRe(CQORGrExpression& e, int j);
