// The S-matrix viewer's build of the graph document: element curves read by the S-parameter
// readers and selector prefixes in curve tokens.
#pragma once

#include <string>

#include "qormarvodoc.h"

// Splits a curve token "*i1;m1;i2;m2;*name" into its four selectors and the file name. Without
// a prefix, or when it does not read as four integers, the selectors are all -1; without a
// second star the whole token is the name.
void ReadInputModeFromFileName(CString* name, const char* token, int* Input1, int* Mod1, int* Input2, int* Mod2);

// Writes the document file (its user X axis included); curve records made at the next read
// start with the document's point colour. 0 on success, 1 with the document's error text set.
int QorMarvoWriteDocFile(CQORMARVODoc& doc);

// Expression values with the phase of each sample taken alone (no unwrapping): in radians, in
// degrees, and the phase of sample j of variable i.
double QorExpressionValueSFR_User(CQORGrExpression& e, int j);
double QorExpressionValueSFD_User(CQORGrExpression& e, int j);
double QorCPhase_User(CQORGrExpression& e, int i, int j);
