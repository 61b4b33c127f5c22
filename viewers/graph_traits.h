// Build traits of the graph viewer framework. A viewer defines these before the framework's
// sources are compiled into it (as compile definitions of its target):
//   QOR_GRAPH_MAGIC_WORD   first line of its documents after the "#": DADIRUDU or QORMARVO
//                          (a bare word: build tools do not pass "#" in definitions)
//   QOR_GRAPH_DOC_EXT      extension of a document made beside a bare data file ("dop", ...)
//   QOR_GRAPH_DOC_EXT_TAKEN its extension when a document of that name exists ("$op", ...)
//   QOR_GRAPH_DATA_COMMENT, QOR_GRAPH_COLUMNS_COMMENT
//                          the last two comment lines ahead of the curve lines
//   QOR_GRAPH_REFUSE_TOS   1 in the pattern viewer: a signal document (".tos") is refused
//   QOR_GRAPH_PATTERN      1 in the pattern viewer: one c2DArray pattern object per curve
//   QOR_GRAPH_X_AXIS_KEYS  1 in the S-matrix viewer: the document keeps a user X axis
//   QOR_GRAPH_NEW_DOC_PARAMETERS 1 in the S-matrix viewer: a document made beside a data file
//                          starts with nine parameter lines of the document's current values
//   QOR_GRAPH_POINT_DRAW_DEFAULT 1 in the S-matrix viewer: a new document draws its data
//                          points (a one-frequency S-matrix is a single point)
//   QOR_GRAPH_REFUSE_DOUBLE_BRACES 1 in the S-matrix viewer: an expression curve beginning with
//                          "{{" is refused with an error in its name
//   QOR_GRAPH_EXPRESSION_VALUE  a function double(CQORGrExpression&, int point) giving an
//                          expression curve's values when it is read (the signal viewer's)
//                          (declared by the viewer's "c2darray.h")
#pragma once

#ifndef QOR_GRAPH_MAGIC_WORD
#define QOR_GRAPH_MAGIC_WORD DADIRUDU
#endif
#define QOR_GRAPH_STRING_(word) #word
#define QOR_GRAPH_STRING(word) QOR_GRAPH_STRING_(word)
#define QOR_GRAPH_MAGIC "#" QOR_GRAPH_STRING(QOR_GRAPH_MAGIC_WORD)
#ifndef QOR_GRAPH_DOC_EXT
#define QOR_GRAPH_DOC_EXT "dop"
#endif
#ifndef QOR_GRAPH_DOC_EXT_TAKEN
#define QOR_GRAPH_DOC_EXT_TAKEN "$op"
#endif
#ifndef QOR_GRAPH_DATA_COMMENT
#define QOR_GRAPH_DATA_COMMENT "!Data file for draw graphics"
#endif
#ifndef QOR_GRAPH_COLUMNS_COMMENT
#define QOR_GRAPH_COLUMNS_COMMENT "!TFileName GraphicsName DrawFlag Input1 Mod1 Input2 Mod2"
#endif
#ifndef QOR_GRAPH_REFUSE_TOS
#define QOR_GRAPH_REFUSE_TOS 0
#endif
#ifndef QOR_GRAPH_PATTERN
#define QOR_GRAPH_PATTERN 0
#endif
#ifndef QOR_GRAPH_NEW_DOC_PARAMETERS
#define QOR_GRAPH_NEW_DOC_PARAMETERS 0
#endif
#ifndef QOR_GRAPH_POINT_DRAW_DEFAULT
#define QOR_GRAPH_POINT_DRAW_DEFAULT 0
#endif
#ifndef QOR_GRAPH_REFUSE_DOUBLE_BRACES
#define QOR_GRAPH_REFUSE_DOUBLE_BRACES 0
#endif

// The profile section and key of the last parameter block are the same in every build.
#define QOR_GRAPH_PROFILE_KEY "#DADIRUDU"
#ifdef QOR_GRAPH_EXPRESSION_VALUE
class CQORGrExpression;
double QOR_GRAPH_EXPRESSION_VALUE(CQORGrExpression& e, int j);
#endif
