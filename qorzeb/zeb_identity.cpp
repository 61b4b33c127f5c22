// The port signal viewer's identity: its names, tables, dialogs and document windows.
#include "zeb_identity.h"


#include <cstdio>

#include "qori18n.h"
#include "signal_doc.h"
#include "signal_dialogs.h"
#include "signal_view.h"
#include "viewer_shell.h"

namespace {
// Rows are id, text and shortcut. 32774 and 32775 also head the toolbar's document buttons.
const QorMenuRow kEditMenu[] = {{32774, "&Characteristics", "Ctrl+D"},
                                {32775, "&Add characteristics", "Ctrl+A"},
                                {32796, "&To S-matrix", "Alt+T"},
                                {32771, "&Editor", "Alt+F7"}};
// Home (32825) and End (32826) are the rows CQorZebView binds to OnTranslateHome and
// OnTranslateEnd.
const QorMenuRow kChangeXMenu[] = {{32798, "Decrement", "Left"},
                                   {32799, "Increment", "Right"},
                                   {32825, "Home", "Home"},
                                   {32826, "End", "End"}};
// A row of id 0 with no names marks a gap between button groups.
const QorToolRow kToolBar[] = {{57601, "ID_FILE_OPEN", "Open"},
                               {0, nullptr, nullptr},
                               {32775, "ID_EDIT_ADDCHARACTERISTICS", "Add characteristics"},
                               {32774, "ID_EDIT_DOCUMENT", "Characteristics"},
                               {32796, "ID_EDIT_TOSMATRIX", "To S-matrix"},
                               {0, nullptr, nullptr},
                               {32772, "ID_EDIT_GRAPHICSPARAMETERS", "Viewport"},
                               {32773, "ID_VIEW_GRAPHICS", "Redraw data"},
                               {0, nullptr, nullptr},
                               {32778, "ID_VIEW_RESIZECTRLR", "ReSize viewport"},
                               {0, nullptr, nullptr},
                               {32822, "ID_VIEW_ZOOM_ZOOMP", "Zoom +"},
                               {32823, "ID_VIEW_ZOOM_ZOOMXP", "Zoom +X"},
                               {32824, "ID_VIEW_ZOOM_ZOOMYP", "Zoom +Y"},
                               {32810, "ID_VIEW_ZOOM_ZOOM", "Zoom -"},
                               {32811, "ID_VIEW_ZOOM_ZOOMX", "Zoom -X"},
                               {32812, "ID_VIEW_ZOOM_ZOOMY", "Zoom -Y"},
                               {0, nullptr, nullptr},
                               {32779, "ID_VIEW_RESIZEWINDOW", "Resize window"},
                               {32806, "ID_VIEW_AUTOXSIZE", "Auto X size"},
                               {32809, "ID_VIEW_AUTOYSIZE", "Auto Y size"},
                               {0, nullptr, nullptr},
                               {32825, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME", "Home"},
                               {32826, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END", "End"},
                               {32798, "ID_VIEW_CHANGEXMAXXMIN_DECRIMENT", "Decrement X"},
                               {32799, "ID_VIEW_CHANGEXMAXXMIN_INCREMENT", "Increment X"},
                               {32800, "ID_VIEW_CHANGEYMAXYMIN_DECREMENT", "Decrement Y"},
                               {32801, "ID_VIEW_CHANGEYMAXYMIN_INCREMENT", "Increment Y"},
                               {0, nullptr, nullptr},
                               {57607, "ID_FILE_PRINT", "Print"},
                               {57664, "ID_APP_ABOUT", "About QORZEB"}};

QorGraphDocumentParts makeDocument(const QByteArray& path, const QByteArray& title) {
  auto* doc = new CQORMARVODoc;
  // An untitled document gets its own file outside the working folder.
  doc->SetPathName(path.isEmpty() ? QorViewerUntitledPath(title, QOR_GRAPH_DOC_EXT, QOR_GRAPH_MAGIC).constData()
                                  : path.constData());
  doc->SetTitle(title.constData());
  auto* view = new CQorZebView;
  // The view is linked to the document before the parameters are read.
  view->m_pDocument = doc;
  // Defaults are read first, then the file's parameters, which override them where present.
  doc->ReadGraphParametersDefault();
  doc->ReadGraphParameters();
  QorGraphDocumentParts parts;
  parts.doc = doc;
  parts.view = view;
  const int c = doc->m_sDrawBckgrdColor;
  // The stored colour keeps red in the low byte, green in the next and blue above. Example:
  // 0x0000FF gives pure red.
  parts.background = QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  return parts;
}

void destroyDocument(CDocument* doc, CScrollView* view) {
  // The view is deleted before its document. The document is deleted through its own type, as it
  // was made in makeDocument.
  delete view;
  delete static_cast<CQORMARVODoc*>(doc);
}

}  // namespace

bool QorZebCanShow(const QByteArray& path, QString* why) {
  // A pipe would hold the open and a device would never end: only a regular file is looked into.
  QorUserFileDevice file;
  std::string reason;
  // The open is limited to kMaxSignalFileBytes; the reason for a refusal is translated for the
  // caller.
  if (!file.Open(QString::fromLocal8Bit(path), kMaxSignalFileBytes, &reason)) {
    if (why) *why = qori18n::translate(QString::fromStdString(reason));
    return false;
  }
  const int kind = QorGraphDocumentKind(path, "#DADIRUDU", why);
  // A nonzero kind settles the case, accepting when positive and refusing when negative. Zero
  // leaves the decision to the content scan below.
  if (kind != 0) return kind > 0;
  // The kernel writes its header first, so a file still being filled is accepted.
  for (int lines = 0; lines < 2000 && !file.atEnd(); ++lines) {
    const QByteArray line = file.readLine(CQORMARVODoc::kTextSize);
    if (line.startsWith("#QOR_GraphicsOutputSignalFile") || line.startsWith("#QOR_GROTS_")) return true;
    int step, port;
    double t, a, b;
    // A data line starts with a space and parses as step, time, port and two waves; one such line
    // is enough to accept the file.
    if (line.startsWith(' ') && std::sscanf(line.constData(), "%d%lg%d%lg%lg", &step, &t, &port, &a, &b) == 5)
      return true;
  }
  if (why)
    *why = qori18n::tr("в нём нет сигналов на входах: ни заголовка ядра \"#QOR_GraphicsOutputSignalFile\", ни "
                       "строк с номером такта, временем и волнами",
                       "it holds no port signals: neither the kernel's header \"#QOR_GraphicsOutputSignalFile\" "
                       "nor lines of step, time and waves");
  return false;
}

const QorViewerIdentity& QorZebIdentity() {
  // Fields follow QorViewerIdentity's order. The static is built on first use, and the reference
  // stays valid for the window that keeps it.
  static const QorViewerIdentity identity = {
    "QORZEB",
    "qorzeb",
    "Borix Kv Output Signal Viewer",
    "About QORZEB",
    "QORZEB",
    "Просмотр выходных сигналов (временных характеристик) пакета QOR Suite.",
    "&About QORZEB...",
    "QORKVOS",
    "QORKVOS (*.toc *.$oc *.t *.tos *.$os);;All Files (*.*)",
    kEditMenu,
    int(sizeof kEditMenu / sizeof kEditMenu[0]),
    kChangeXMenu,
    int(sizeof kChangeXMenu / sizeof kChangeXMenu[0]),
    kToolBar,
    int(sizeof kToolBar / sizeof kToolBar[0]),
    makeDocument,
    destroyDocument,
    QorInstallDialogs_qorzeb,
    QorZebCanShow,
  };
  return identity;
}
