// The graph view of the graph viewers: one graph document drawn as an X-Y plot in MM_HIMETRIC
// (0.01 mm, y upwards) with axes, dotted grid, curves, markers and legend; its start-up, live
// refresh and background reading; its commands and mouse tools.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

#include "message_map.h"
#include "qormarvodoc.h"
#include "wnd.h"

// Busy flag of a background reading: set on the GUI thread just before the worker starts, cleared
// by the worker when it has finished. Every recomputation, the timer and painting test it.
extern std::atomic<int> g_lQorWqCalcRunning;
// Cancel request of the running background reading; the pattern computation polls it.
extern std::atomic<int> g_lQorWqCalcCancel;

struct QorGraphValues {
  int nPoint;
  int nVisible;
  struct { double x, y; }* pXY;
  struct { int x, y; }* pLP;
};

struct QorGraphDrawn {
  int nKept;
  int nStride;
  struct { int x, y; }* pKept;
};

struct QorAxisName {
  int nId;
  char szName[100];
};

// Command ids of the view's table.
#define ID_EDIT_EDIT 32771
#define ID_EDIT_GRAPHICSPARAMETERS 32772
#define ID_VIEW_GRAPHICS 32773
#define ID_EDIT_DOCUMENT 32774
#define ID_EDIT_ADDCHARACTERISTICS 32775
#define ID_VIEW_RESIZECTRLR 32778
#define ID_VIEW_RESIZEWINDOW 32779
#define ID_CONFIG_EDITOR 32780
#define ID_CONFIG_FONT 32781
#define ID_CONFIG_COLORPOINT 32784
#define ID_CONFIG_COLOR_AXIS 32785
#define ID_CONFIG_COLOR_GRID 32786
#define ID_CONFIG_COLOR_BACKGROUND 32787
#define ID_EDIT_TOSMATRIX 32796
#define ID_VIEW_CHANGEXMAXXMIN_DECRIMENT 32798
#define ID_VIEW_CHANGEXMAXXMIN_INCREMENT 32799
#define ID_VIEW_CHANGEYMAXYMIN_DECREMENT 32800
#define ID_VIEW_CHANGEYMAXYMIN_INCREMENT 32801
#define ID_VIEW_AUTOXSIZE 32806
#define ID_CONFIG_COLOR_GRAPHICS 32807
#define ID_VIEW_AUTOYSIZE 32809
#define ID_VIEW_ZOOM_ZOOM 32810
#define ID_VIEW_ZOOM_ZOOMX 32811
#define ID_VIEW_ZOOM_ZOOMY 32812
#define ID_VIEW_ZOOM_ZOOMP 32822
#define ID_VIEW_ZOOM_ZOOMXP 32823
#define ID_VIEW_ZOOM_ZOOMYP 32824
#define ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME 32825
#define ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END 32826
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609

// Profile key of the editor program the user chose (Edit > Editor starts it).
#define QOR_GRAPH_EDITOR_KEY "#DADIRUDU_EDITOR"

class CDialogTtoS;

class CQORMARVOView : public CScrollView {
 public:
  CQORMARVOView();
  ~CQORMARVOView() override;

  CQORMARVODoc* GetDocument() const { return static_cast<CQORMARVODoc*>(m_pDocument); }

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnDestroy() override;
  BOOL DestroyWindow() override;
  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  BOOL PreCreateWindow(tagCREATESTRUCTA&) override { return TRUE; }
  BOOL OnPreparePrinting(CPrintInfo*) override { return TRUE; }
  void OnBeginPrinting(CDC*, CPrintInfo*) override {}
  void OnEndPrinting(CDC*, CPrintInfo*) override {}
  void OnLButtonDown(unsigned flags, CPoint point) override;
  void OnLButtonUp(unsigned flags, CPoint point) override;
  void OnLButtonDblClk(unsigned flags, CPoint point) override;
  void OnRButtonDown(unsigned flags, CPoint point) override;
  void OnMouseMove(unsigned flags, CPoint point) override;
  void OnTimer(uint64_t id) override;

  // Values and drawing.
  void PrepareDoubleGraph();
  void PrepareLogGraph();
  void RedrawViewGr();
  // Keeps the parameters the graphics dialog set: profile defaults and the document's fields.
  void StoreViewParameters();
  int DoublXCordToLX(double x);
  int DoublYCordToLY(double y);
  double LXCordToDoublX(int lx);
  double LYCordToDoublY(int ly);
  void SetRectOutXY();
  double GetXAxiesUnit();
  void onDrawGrid(CDC* dc);
  void onDrowAxies(CDC* dc);
  void OnDrawGraph1(CDC* dc, int n);
  void OnDrawGraph2(CDC* dc, int n);
  // The legend line of curve n: the viewer's build writes its own text (DrawLegendEntry).
  void OnDrawGraph3(CDC* dc, int n);
  // Curve n's legend line: a sample of the curve's pen with a marker at each end (once the
  // drawing lists exist), then the text beside it.
  void DrawLegendEntry(CDC* dc, int n, const CString& text);
  void OnDrawGraph(CDC* dc);
  void OnDrawPoint(CDC* dc, int n, int x, int y);
  void OnDrawLine(CDC* dc, int n, int x, int y);
  void OnDrawMouseResize(CDC* dc);
  void OnDrawMouseScrol(CDC*) {}
  void OnDrawBackground(CDC*) {}
  // fit: a text too long for the room left in the window ends in "…", whole in its tool tip.
  void VTextOut(CDC* dc, int x, int y, const CString& text, bool fit = false);
  void IvalidateRectView(const tagRECT& rect);
  void PutTrace1();
  void PutStatistics1();
  const char* XAxisName() const;
  const char* YAxisName() const;

  // Start-up, reading and live refresh.
  void ReadDocFileW();
  // Reads the document and rebuilds the value records (the worker body in the pattern build).
  void ReadDocFileW_Thread();
#if QOR_GRAPH_PATTERN
  // Recomputes every curve for the document's angle range on this thread (the pattern viewer's).
  void ReadDocFileW_1();
#endif
  void WriteIniWndPar();
  // Rebuilds one value record per document curve from the curve records.
  void RebuildValueRecords();

  // Commands.
  void OnEditEdit();
  void OnEditGraphicsparameters();
  void OnViewGraphics();
  void OnEditDocument();
  void OnEditAddcharacteristics();
  void OnViewResizectrlr();
  void OnViewResizewindow();
  void OnConfigEditor();
  void OnFileSave();
  void OnFileSaveAs();
  void OnConfigFont();
  void OnConfigColorpoint();
  void OnConfigColorAxis();
  void OnConfigColorGrid();
  void OnConfigColorBackground();
  void OnEditTosmatrix();
  // The time-signal export dialog this viewer runs.
  virtual std::unique_ptr<CDialogTtoS> NewTimeSignalDialog();
  void OnViewChangexmaxxminDecriment();
  void OnViewChangexmaxxminIncrement();
  void OnViewChangeymaxyminDecrement();
  void OnViewChangeymaxyminIncrement();
  void OnViewAutoxsize();
  void OnUpdateViewAutoxsize(CCmdUI* ui);
  void OnViewAutoysize();
  void OnUpdateViewAutoysize(CCmdUI* ui);
  void OnViewZoomZoomp();
  void OnViewZoomZoom();
  void OnViewZoomZoomxp();
  void OnViewZoomZoomyp();
  void OnViewZoomZoomx();
  void OnViewZoomZoomy();
  void OnConfigColorGraphics();
  void OnViewTranslateChangexmaxxminEnd();
  void OnViewTranslateChangexmaxxminHome();

  time_t m_tStart = 0;
  std::atomic<int> m_bDataReady{0};
  int m_nPointReduct = 1;
  double m_dPointSize = 1.0;
  CString m_sXFormat;
  CString m_sYFormat;
  int m_rcMouse[4] = {0, 0, 0, 0};
  int m_bMouseResize = 0;
  int m_bViewportDefault = 1;
  int m_bMouseInPlot = 0;
  double m_dMouseY = 1.0;
  double m_dMouseX = 1.0;
  tagRECT m_rcOut{19200, -17000, 27200, -15000};
  double m_dXmin = 1.0, m_dXmax = 10.0;
  double m_dYmin = 1.0, m_dYmax = 1.2;
  int m_nAFlagX = 1, m_nAFlagY = 1;
  int m_nLeft = 2000, m_nRight = 18000, m_nTop = 2000, m_nBottom = 18000;
  int m_nYType = 0;
  int m_nXType = 0;
  int m_nGraphValues = 0;
  int m_nPointDrawFlag = 1;
  QorGraphValues* m_pGraphValues = nullptr;
  int m_nGraphDrawn = 0;
  QorGraphDrawn* m_pGraphDrawn = nullptr;
  QorAxisName* m_pXAxisNames = nullptr;
  QorAxisName* m_pYAxisNames = nullptr;

  // Writes the document file (through `write` when given, else WriteDocFile). A file that was not
  // written leaves the plot as it was and its refusal is shown in a box; false then.
  bool WriteDoc(const std::function<int()>& write = {});
  // Save As: the document takes the chosen name and its curves are named from there; a name whose
  // writing is refused leaves the document on its own name with its curves as they were.
  void SaveDocAs(const std::string& chosen, const std::function<int()>& write = {});

 private:
  CQORMARVOView(const CQORMARVOView&) = delete;
  CQORMARVOView& operator=(const CQORMARVOView&) = delete;

  void FreeValueRecords();
  void FreeDrawnRecords();
  // Fits the plot to the window: plot size only, no repaint.
  void FitPlotToWindow();
  // Command endings.
  void StoreRanges();
  void Recompute();
  void ApplyRangeCommand(bool xChanged, bool recompute);
  bool PointInPlot(int x, int y) const;
  tagPOINT ToLogical(CPoint point);
  bool m_bFitQueued = false;
};

// The view's axis-name tables (new arrays ended by id -1), from the viewer's values file.
QorAxisName* QorNewXAxisNames();
QorAxisName* QorNewYAxisNames();

// A plotted range made usable: not finite, reversed or beyond the float range becomes 0 to 1; an
// empty one is widened by 5 % of its value, or by 0.5 around 0.
void QorCheckRange(double& lo, double& hi);

// Status texts into the panes of the application's main frame (nothing without one).
void PutTrace(const char* text);
void PutTrace(const CString& text);
void PutStatistics(const char* text);
void PutStatistics(const CString& text);
// The format to draw axis labels with: the given one when it is safe for one double, else "%4.3lg".
const char* QorSafeAxisFormat(const CString& format);
// A text the view puts into the status bar (local 8-bit) or draws (CP1251, as the device context
// reads it): an axis name, the error line, in the interface language where the dictionary has it;
// other texts stay as they are.
CString QorViewText(const char* text);
CString QorViewDrawnText(const char* text);
// A curve's name for its legend (local 8-bit): the reason a curve was not read, after
// "Error_when_read_<file>:_", in the interface language; the name itself as it is.
CString QorLegendName(const char* name);

// Hooks a viewer program installs at start. The progress hook runs the modal progress dialog
// of a background reading until the busy flag is clear (without one the view waits, keeping the
// window's events running); an export hook replaces the framework's time-signal export dialog.
struct QorTimeSignalExport {
  CString docPath;
  double tMin = 0, tMax = 1, unitFactor = 1;
  CString unitName;
  int rows = 0;
  CString fileName[20];
  double xValue[20] = {0};
  int exportFlag[20] = {0};
};
typedef void (*QorReadProgressHook)(CQORMARVOView* view);
typedef void (*QorTimeSignalExportHook)(const QorTimeSignalExport& request);
void QorSetGraphViewHooks(QorReadProgressHook progress, QorTimeSignalExportHook timeSignalExport);
