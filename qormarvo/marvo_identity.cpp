// The S-matrix viewer's identity: its names, tables, dialogs and document windows.
#include "marvo_identity.h"

#include "qori18n.h"
#include "s_remt.h"
#include "sfile.h"
#include "smatrix_dialogs.h"
#include "smatrix_view.h"
#include "viewer_shell.h"

namespace {
// 32774 and 32775 recur in kToolBar, so these menu rows and two toolbar entries share a number.
const QorMenuRow kEditMenu[] = {{32774, "&Characteristics", "Ctrl+D"},
                                {32775, "&Add characteristics", "Ctrl+A"},
                                {32771, "&Editor", "Alt+F7"}};
// All four numbers recur in kToolBar among the X-range entries: 32798 and 32799 as decrement and
// increment, 32808 and 32813 as Home and End.
const QorMenuRow kChangeXMenu[] = {{32798, "Decrement", "Left"},
                                   {32799, "Increment", "Right"},
                                   {32808, "Home", "Home"},
                                   {32813, "End", "End"}};
// The {0, nullptr, nullptr} rows sit between groups of entries, and the count passed in the
// identity includes them.
const QorToolRow kToolBar[] = {{57601, "ID_FILE_OPEN", "Open"},
                               {0, nullptr, nullptr},
                               {32775, "ID_EDIT_ADDCHARACTERISTICS", "Add new S-matrix"},
                               {32774, "ID_EDIT_DOCUMENT", "Edit parameters"},
                               {0, nullptr, nullptr},
                               {32772, "ID_EDIT_GRAPHICSPARAMETERS", "Viewport"},
                               {32773, "ID_VIEW_GRAPHICS", "Update data"},
                               {0, nullptr, nullptr},
                               {32778, "ID_VIEW_RESIZECTRLR", "Resize viewport"},
                               {0, nullptr, nullptr},
                               {32822, "ID_VIEW_ZOOM_ZOOMP", "Zoom +"},
                               {32823, "ID_VIEW_ZOOM_ZOOMXP", "Zoom +X"},
                               {32824, "ID_VIEW_ZOOM_ZOOMYP", "Zoom +Y"},
                               {32810, "ID_VIEW_ZOOM_ZOOM", "Zoom -"},
                               {32811, "ID_VIEW_ZOOM_ZOOMX", "Zoom -X"},
                               {32812, "ID_VIEW_ZOOM_ZOOMY", "Zoom -Y"},
                               {0, nullptr, nullptr},
                               {32779, "ID_VIEW_RESIZEWINDOW", "Resize  window"},
                               {32806, "ID_VIEW_AUTOXSIZE", "Auto size along X axies"},
                               {32809, "ID_VIEW_AUTOYSIZE", "Auto size along Y axies"},
                               {0, nullptr, nullptr},
                               {32808, "ID_VIEW_TRANSLATE_HOME", "Change Xmin auto"},
                               {32813, "ID_VIEW_TRANSLATE_END", "Change Xmax auto"},
                               {32798, "ID_VIEW_CHANGEXMAXXMIN_DECRIMENT", "Decrement Xmin and Xmax"},
                               {32799, "ID_VIEW_CHANGEXMAXXMIN_INCREMENT", "Increment Xmin and Xmax"},
                               {32800, "ID_VIEW_CHANGEYMAXYMIN_DECREMENT", "Decrement Ymin and Ymax"},
                               {32801, "ID_VIEW_CHANGEYMAXYMIN_INCREMENT", "Increment Ymin and Ymax"},
                               {0, nullptr, nullptr},
                               {57607, "ID_FILE_PRINT", "Print"},
                               {57664, "ID_APP_ABOUT", "About"}};

// Creates the document and its view on the heap; destroyDocument deletes both. The default graph
// parameters are read before the stored ones.
QorGraphDocumentParts makeDocument(const QByteArray& path, const QByteArray& title) {
  auto* doc = new CQORMARVODoc;
  // An untitled document gets its own file outside the working folder.
  doc->SetPathName(path.isEmpty() ? QorViewerUntitledPath(title, QOR_GRAPH_DOC_EXT, QOR_GRAPH_MAGIC).constData()
                                  : path.constData());
  doc->SetTitle(title.constData());
  auto* view = new CQorMarvoView;
  view->m_pDocument = doc;
  doc->ReadGraphParametersDefault();
  doc->ReadGraphParameters();
  QorGraphDocumentParts parts;
  parts.doc = doc;
  parts.view = view;
  const int c = doc->m_sDrawBckgrdColor;
  // The stored colour keeps red in the low byte, green in the next and blue in the third:
  // 0x00FF8040 gives QColor(0x40, 0x80, 0xFF).
  parts.background = QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  return parts;
}

// The view goes first, then the document, cast back to the type makeDocument created so the delete
// matches it.
void destroyDocument(CDocument* doc, CScrollView* view) {
  delete view;
  delete static_cast<CQORMARVODoc*>(doc);
}

}  // namespace

bool QorMarvoCanShow(const QByteArray& path, QString* why) {
  // A non-zero kind settles the answer by its sign; 0 leaves it to a trial read of the element a
  // new document would plot.
  const int kind = QorGraphDocumentKind(path, "#QORMARVO", why);
  if (kind != 0) return kind > 0;
  // The selectors are in-out, and starting at 1 asks for the first port and mode.
  int input1 = 1, mod1 = 1, input2 = 1, mod2 = 1, count = 0;
  _complex* values = nullptr;
  double* x = nullptr;
  // Cleared before the read so that the error text used below comes from this read.
  QorSMatrixClearLastError();
  read_S_matrix_element(&input1, &mod1, &input2, &mod2, CString(path.constData()), &values, &x, &count);
  // The arrays serve only to count points and are freed whatever the result; a single point is
  // enough to accept the file.
  Free_S_matrix_element(&values, &x);
  if (count > 0) return true;
  if (why) {
    *why = qori18n::tr("в нём нет S-матрицы, которую читает программа", "it holds no S-matrix the viewer reads");
    // The library's cause is English: it passes the dictionary like every other text.
    const std::string stopped = QorSMatrixSourceReadError();
    const QString detail =
        qori18n::translate(QString::fromLocal8Bit(stopped.empty() ? QorSMatrixLastError().c_str() : stopped.c_str()));
    if (!detail.isEmpty()) *why += QStringLiteral(":\n") + detail;
  }
  return false;
}

const QorViewerIdentity& QorMarvoIdentity() {
  // Built once, on the first call, and shared by every caller afterwards. The menu and toolbar
  // counts come from the array sizes, so adding a row needs no count change.
  static const QorViewerIdentity identity = {
    "QORMARVO",
    "qormarvo",
    "Borix S-matrix Output Characteristics Viewer",
    "About QORMARVO",
    "QORMARVO",
    "Просмотр выходных характеристик S-матриц пакета QOR Suite.",
    "&About QORMARVO...",
    "QORMARVO",
    "QORMAR (*.soc *.$oc *.s *.s2p *.s4p *.s6p *.s8p *.tab);;All Files (*.*)",
    kEditMenu,
    int(sizeof kEditMenu / sizeof kEditMenu[0]),
    kChangeXMenu,
    int(sizeof kChangeXMenu / sizeof kChangeXMenu[0]),
    kToolBar,
    int(sizeof kToolBar / sizeof kToolBar[0]),
    makeDocument,
    destroyDocument,
    QorInstallDialogs_qormarvo,
    QorMarvoCanShow,
  };
  return identity;
}
