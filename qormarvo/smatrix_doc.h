// The S-matrix viewer's build of the graph document: element curves read by the S-parameter
// readers, selector prefixes in curve tokens, and the user X axis kept in the document file.
#pragma once

#include <string>

#include "qormarvodoc.h"

// Splits a curve token "*i1;m1;i2;m2;*name" into its four selectors and the file name. Without
// a prefix, or when it does not read as four integers, the selectors are all -1; without a
// second star the whole token is the name.
void ReadInputModeFromFileName(CString* name, const char* token, int* Input1, int* Mod1, int* Input2, int* Mod2);

// The user X axis of an S-matrix document: the factor from Hz to the plotted unit and the
// axis caption ("#dXAxiesUnit", "#dXAxiesName").
struct QorMarvoXAxis {
  double dXAxiesUnit = 0.0;
  std::string dXAxiesName;
};

// Applies one parameter line when it carries one of the two keys: the caption is the rest of
// the normalised line after the key, its blank included; the factor unchanged when no number
// follows. True when the line was one of them.
bool QorMarvoReadXAxisLine(char* line, QorMarvoXAxis* axis);
// Reads the two keys from the profile's default block, then from the document file.
void QorMarvoReadXAxis(const CQORMARVODoc& doc, QorMarvoXAxis* axis);
// Writes the document file with the two keys after "!Graphics parameters", in the file and in
// the profile's copy of the parameter block. 0 on success, 1 with the document's error text set.
int QorMarvoWriteDocFile(CQORMARVODoc& doc, const QorMarvoXAxis& axis);

// Expression values with the phase of each sample taken alone (no unwrapping): in radians, in
// degrees, and the phase of sample j of variable i.
double QorExpressionValueSFR_User(CQORGrExpression& e, int j);
double QorExpressionValueSFD_User(CQORGrExpression& e, int j);
double QorCPhase_User(CQORGrExpression& e, int i, int j);
