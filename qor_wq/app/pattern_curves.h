// Pattern curves of the pattern viewer's document (the document's curve reader is
// CQORMARVODoc::ReadCurveData): an emitter file's normalised pattern over the document's angle range.
#pragma once

#include "qormarvodoc.h"

// Re-lays every curve's pattern on the document's current angle range without reading the
// emitter files again; a curve that fails gets its error text as name and no points.
void QorWqReadDocFile_1(CQORMARVODoc* doc);
