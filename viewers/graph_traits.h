// Build traits of the graph viewer framework. A viewer defines these before the framework's
// sources are compiled into it (as compile definitions of its target):
//   QOR_GRAPH_MAGIC        first line of its documents: "#DADIRUDU" or "#QORMARVO"
//   QOR_GRAPH_DOC_EXT      extension of a document made beside a bare data file ("dop", ...)
//   QOR_GRAPH_REFUSE_TOS   1 in the pattern viewer: a signal document (".tos") is refused
//   QOR_GRAPH_PATTERN      1 in the pattern viewer: one c2DArray pattern object per curve
//                          (declared by the viewer's "c2darray.h")
#pragma once

#ifndef QOR_GRAPH_MAGIC
#define QOR_GRAPH_MAGIC "#DADIRUDU"
#endif
#ifndef QOR_GRAPH_DOC_EXT
#define QOR_GRAPH_DOC_EXT "dop"
#endif
#ifndef QOR_GRAPH_REFUSE_TOS
#define QOR_GRAPH_REFUSE_TOS 0
#endif
#ifndef QOR_GRAPH_PATTERN
#define QOR_GRAPH_PATTERN 0
#endif

// The profile section and key of the last parameter block are the same in every build.
#define QOR_GRAPH_PROFILE_KEY "#DADIRUDU"
