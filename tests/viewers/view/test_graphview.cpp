// The graph view (compiled with the signal viewer's traits: reading on the GUI thread): values,
// coordinates, drawing offscreen, commands, the mouse rectangle, and the framework's dialogs
// driven through their controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "common_dialogs.h"
#include "dialog.h"
#include "graph_dialogs.h"
#include "graph_forms.h"
#include "qormarvoview.h"
#include "test_folders.h"
#include "text_curve_reader.h"
#include "view_host.h"
#include "win_app.h"

// The document's curve reader is defined here for this test program: ReadTextCurve reads the text
// file at the path, and its result is returned unchanged.
int CQORMARVODoc::ReadCurveData(int, int*, int*, int*, int*, const char* path, complex** ppS, double** ppX,
                                int* pnPoint, double*) {
  return ReadTextCurve(path, ppS, ppX, pnPoint);
}

namespace {
// One QApplication for the whole process, made on the first call. The static lambda runs once, so
// the forms and control names are registered only once. argc and argv are static because
// QApplication keeps references to them for its whole life.
QApplication* app() {
  static int argc = 1;
  static char name[] = "test_graphview";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    QorRegisterGraphForms();
    QorRegisterGraphControlNames();
    return made;
  }();
  return a;
}

// Finds a dialog's child of type W by its object name. Qt returns null when there is none, and the
// callers dereference the result at once.
template <class W>
W* control(QDialog* d, const char* name) {
  return d->findChild<W*>(QString::fromLatin1(name));
}

// Fixture with a temporary folder, a document and a view hosted in a widget. Members are built in
// declaration order, so appFirst creates the application before the widget exists; SetUp would run
// too late for that.
class GraphView : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    qorprofile::resetCache();
    ASSERT_TRUE(dir.isValid());
  }
  // Clears the dialog answerer so that a lambda capturing a finished test's locals is never called
  // by a later one.
  void TearDown() override { qorSetDialogAnswerer(nullptr); }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  void write(const char* name, const std::string& text) { std::ofstream(path(name)) << text; }
  // A document of the given curve lines, opened as the shell opens one, in a hosted view.
  void open(const std::string& curves) {
    // The signal viewer's magic word. With these traits the data is read on the GUI thread, so the
    // data is already read when initialUpdate returns, and tests check it right after open.
    write("g.dop", "#DADIRUDU\n" + curves);
    doc.SetPathName(path("g.dop").c_str());
    view.m_pDocument = &doc;
    widget.resize(800, 600);
    widget.setView(&view);
    widget.initialUpdate();
  }
  struct AppFirst {
    AppFirst() { app(); }
  } appFirst;
  qortest::TempDir dir;
  CQORMARVODoc doc;
  CQORMARVOView view;
  MfcViewWidget widget;
};
}  // namespace

// A view whose document was never read draws exactly one text, the wait message, and nothing else.
TEST_F(GraphView, NewViewShowsOnlyTheWaitText) {
  CQORMARVOView fresh;
  CQORMARVODoc d;
  fresh.m_pDocument = &d;
  CDC dc;
  dc.SetMapMode(MM_HIMETRIC);
  fresh.OnDraw(&dc);
  ASSERT_EQ(dc.deferredTexts().size(), 1u);
  EXPECT_EQ(dc.deferredTexts()[0].text, "Please wait ... Data calculate");
}

// Automatic ranges fit the samples exactly, with no margin: x runs from 0 to 2 and y from 1 to 4.
TEST_F(GraphView, ReadsDrawsAndFitsAutomaticRanges) {
  write("a.dat", "0 1 0\n1 2 0\n2 4 0\n");
  open("a.dat A 1 1 1 1 1\n");
  ASSERT_TRUE(view.m_bDataReady);
  EXPECT_EQ(view.m_nGraphValues, 1);
  EXPECT_DOUBLE_EQ(view.m_dXmin, 0.0);
  EXPECT_DOUBLE_EQ(view.m_dXmax, 2.0);
  EXPECT_DOUBLE_EQ(view.m_dYmin, 1.0);
  EXPECT_DOUBLE_EQ(view.m_dYmax, 4.0);
  // Painted offscreen: the plot leaves a picture of more than the background.
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::black);
  widget.viewport()->render(&image);
  // Every second pixel in each direction is sampled, 400 by 300 = 120000 samples. Any that differ
  // from the corner pixel, which is taken as background, count as drawn, and more than 500 must
  // be.
  int lit = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != image.pixel(0, 0)) ++lit;
  EXPECT_GT(lit, 500);
  // The legend names the curve; grid labels and axis names are drawn as texts.
  CDC dc;
  dc.SetMapMode(MM_HIMETRIC);
  view.OnDraw(&dc);
  bool legend = false, axis = false;
  for (const auto& t : dc.deferredTexts()) {
    // The legend entry for the curve named A reads "-A; ", and "Angle radian" is the x axis name
    // for this x type.
    legend = legend || t.text == "-A; ";
    axis = axis || t.text == "Angle radian";
  }
  EXPECT_TRUE(legend);
  EXPECT_TRUE(axis);
}

// Tick labels are summed from the range's start; one that lands within rounding of zero reads 0.
TEST_F(GraphView, TickLabelsNearZeroReadZero) {
  write("a.dat", "0 1 0\n1 2 0\n");
  open("a.dat A 1 1 1 1 1\n");
  const struct {
    double min, max;
  } ranges[] = {{-90, 90}, {-0.3, 0.7}, {-0.6, 1.4}, {-1.8, 1.8}};
  for (const auto& r : ranges) {
    view.m_dXmin = r.min;
    view.m_dXmax = r.max;
    view.m_dYmin = r.min;
    view.m_dYmax = r.max;
    CDC dc;
    dc.SetMapMode(MM_HIMETRIC);
    view.OnDraw(&dc);
    int zeros = 0;
    for (const auto& t : dc.deferredTexts()) {
      // Adding a step such as 0.1 to a start such as -0.3 can leave a remainder far below the
      // step. A %g format would print that with an e-1x exponent, so no label may contain "e-1".
      EXPECT_EQ(t.text.find("e-1"), std::string::npos) << r.min << ": " << t.text;
      // Leading spaces are skipped before comparing with "0", and all-blank texts are not counted.
      if (t.text.find_first_not_of(' ') != std::string::npos && t.text.substr(t.text.find_first_not_of(' ')) == "0")
        ++zeros;
    }
    EXPECT_EQ(zeros, 2) << r.min;  // one on each axis
  }
}

// A single sample at x = 4 gives the range 3.8 to 4.2 around it. With the only curve hidden and
// both axes automatic, PrepareDoubleGraph falls back to 0..1 on both axes.
TEST_F(GraphView, AutomaticRangeOfOneSampleAndEmptyData) {
  write("one.dat", "4 1 0\n");
  open("one.dat\n");
  EXPECT_NEAR(view.m_dXmin, 3.8, 1e-12);
  EXPECT_NEAR(view.m_dXmax, 4.2, 1e-12);
  doc.m_pGraph[0].DrawFlag = 0;
  view.m_nAFlagX = view.m_nAFlagY = 1;
  view.PrepareDoubleGraph();
  EXPECT_EQ(view.m_dXmin, 0.0);
  EXPECT_EQ(view.m_dXmax, 1.0);
  EXPECT_EQ(view.m_dYmin, 0.0);
  EXPECT_EQ(view.m_dYmax, 1.0);
}

// With the range 0..10, x maps onto logical 2000..18000, so 5 gives 2000 + 0.5 × 16000 = 10000. y
// maps onto -18000 at 0 up to -2000 at 10. Values beyond the range, infinities and NaN land on an
// edge, and NaN goes to the low one. The inverse clamps too, so 99999 reads back as 10.
TEST_F(GraphView, CoordinatesClampAndNonFiniteValuesStayOnTheEdges) {
  view.m_dXmin = 0;
  view.m_dXmax = 10;
  view.m_dYmin = 0;
  view.m_dYmax = 10;
  EXPECT_EQ(view.DoublXCordToLX(5), 10000);
  EXPECT_EQ(view.DoublYCordToLY(0), -18000);
  EXPECT_EQ(view.DoublYCordToLY(10), -2000);
  EXPECT_EQ(view.DoublXCordToLX(1e300), 18000);
  EXPECT_EQ(view.DoublXCordToLX(-INFINITY), 2000);
  EXPECT_EQ(view.DoublXCordToLX(NAN), 2000);
  EXPECT_EQ(view.DoublYCordToLY(-INFINITY), -18000);
  EXPECT_EQ(view.DoublYCordToLY(NAN), -18000);
  EXPECT_DOUBLE_EQ(view.LXCordToDoublX(10000), 5.0);
  EXPECT_DOUBLE_EQ(view.LYCordToDoublY(-2000), 10.0);
  EXPECT_DOUBLE_EQ(view.LXCordToDoublX(99999), 10.0);
}

// Ten samples at y = 1, x = 0..9, keep only two points, the first and the last (x = 9). After a
// sample at x = 10 is added and the file is reread through OnViewGraphics, the same fixed range
// keeps three points.
TEST_F(GraphView, FlatRunsKeepOnlyTheirEnds) {
  std::string flat;
  for (int k = 0; k <= 9; ++k) flat += std::to_string(k) + " 1 0\n";
  write("flat.dat", flat);
  open("flat.dat\n");
  view.m_nAFlagX = 0;
  view.m_dXmin = 0;
  view.m_dXmax = 10;
  view.RedrawViewGr();
  ASSERT_EQ(view.m_pGraphDrawn[0].nKept, 2);
  EXPECT_EQ(view.m_pGraphDrawn[0].pKept[1].x, view.DoublXCordToLX(9));
  write("flat.dat", flat + "10 1 0\n");
  view.OnViewGraphics();
  view.m_nAFlagX = 0;
  view.m_dXmin = 0;
  view.m_dXmax = 10;
  view.RedrawViewGr();
  EXPECT_EQ(view.m_pGraphDrawn[0].nKept, 3);
}

// A format is kept only if it has one conversion of e, f or g type (with flags, width, precision
// or l allowed) and any text or %% around it. Integer and string conversions, two conversions, a *
// width, an empty string and a lone % all fall back to "%4.3lg".
TEST(GraphViewFormat, SafeAxisFormats) {
  struct Case {
    const char* format;
    bool kept;
  } cases[] = {{"%d", false},     {"%s", false},          {"%g %g", false}, {"%*g", false}, {"", false},
               {"%", false},      {"%.3e", true},         {"%-+ #08.3lf", true}, {"%% %g", true},
               {"x%4.3lgy", true}};
  for (const Case& c : cases)
    EXPECT_EQ(std::string(QorSafeAxisFormat(CString(c.format))), c.kept ? c.format : "%4.3lg") << c.format;
  // 61 letters plus "%.2f" make 65 characters, which is refused even though the conversion alone
  // would be kept.
  std::string long65(61, 'a');
  long65 += "%.2f";
  EXPECT_STREQ(QorSafeAxisFormat(CString(long65.c_str())), "%4.3lg");
}

// Starting from 0..10, the increment and decrement commands shift by a tenth of the width, Zoomx
// doubles the width about the centre and Zoomxp halves it. Each command turns automatic x off in
// the view and in the document and stores Xmin in the document.
TEST_F(GraphView, RangeCommandsStoreTheirRangesInTheDocument) {
  write("a.dat", "0 1 0\n10 2 0\n");
  open("a.dat\n");
  struct Case {
    void (CQORMARVOView::*command)();
    double lo, hi;
  } cases[] = {{&CQORMARVOView::OnViewChangexmaxxminIncrement, 1, 11},
               {&CQORMARVOView::OnViewChangexmaxxminDecriment, -1, 9},
               {&CQORMARVOView::OnViewZoomZoomx, -5, 15},
               {&CQORMARVOView::OnViewZoomZoomxp, 2.5, 7.5}};
  for (const Case& c : cases) {
    view.m_dXmin = 0;
    view.m_dXmax = 10;
    view.m_nAFlagX = 1;
    (view.*c.command)();
    EXPECT_DOUBLE_EQ(view.m_dXmin, c.lo);
    EXPECT_DOUBLE_EQ(view.m_dXmax, c.hi);
    EXPECT_EQ(view.m_nAFlagX, 0);
    EXPECT_EQ(doc.m_nAFlagX, 0);
    EXPECT_DOUBLE_EQ(doc.m_Xmin, c.lo);
  }
  // The document file holds the last range.
  CQORMARVODoc back;
  back.SetPathName(path("g.dop").c_str());
  back.ReadGraphParameters();
  EXPECT_DOUBLE_EQ(back.m_Xmin, 2.5);
  EXPECT_EQ(back.m_nAFlagX, 0);

  view.m_dXmin = -1;
  view.m_dXmax = 1;
  view.m_nXType = 0;
  view.m_nAFlagX = 0;
  // With x type 0 and the range -1..1, End keeps the width 2 and moves the range to end at pi:
  // 1.141592653589 + 2 ≈ 3.14159. Home moves it to start at 0, giving 0..2.
  view.OnViewTranslateChangexmaxxminEnd();
  EXPECT_NEAR(view.m_dXmin, 1.141592653589, 1e-12);
  view.OnViewTranslateChangexmaxxminHome();
  EXPECT_DOUBLE_EQ(view.m_dXmin, 0.0);
  EXPECT_DOUBLE_EQ(view.m_dXmax, 2.0);
  // With automatic x on, Home leaves the range alone, so Xmin stays 5.
  view.m_nAFlagX = 1;
  view.m_dXmin = 5;
  view.OnViewTranslateChangexmaxxminHome();
  EXPECT_DOUBLE_EQ(view.m_dXmin, 5.0);
}

TEST_F(GraphView, MouseRectangleZoomsOneOrBothAxes) {
  write("a.dat", "0 0 0\n10 10 0\n");
  open("a.dat\n");
  // The range is reset to 0..10 with both axes automatic before each drag. Data points become
  // logical coordinates, then device points through the DC prepared by OnPrepareDC, which is what
  // the mouse handlers receive.
  auto drag = [&](double x1, double y1, double x2, double y2) {
    view.m_dXmin = view.m_dYmin = 0;
    view.m_dXmax = view.m_dYmax = 10;
    view.m_nAFlagX = view.m_nAFlagY = 1;
    CClientDC dc(&view);
    view.OnPrepareDC(&dc, nullptr);
    auto device = [&](double x, double y) {
      tagPOINT p{view.DoublXCordToLX(x), view.DoublYCordToLY(y)};
      dc.LPtoDP(&p, 1);
      return CPoint(p.x, p.y);
    };
    view.OnLButtonDown(0, device(x1, y1));
    view.OnMouseMove(0, device(x2, y2));
    view.OnLButtonUp(0, device(x2, y2));
  };
  // A drag almost flat in y (5 to 5.01) zooms x alone to 2..4, and y stays automatic. A drag
  // narrow in x (2 to 2.5) zooms y alone to 5..9. The 0.02 tolerance allows for pixel rounding.
  drag(2, 5, 4, 5.01);
  EXPECT_NEAR(view.m_dXmin, 2, 0.02);
  EXPECT_NEAR(view.m_dXmax, 4, 0.02);
  EXPECT_EQ(view.m_nAFlagX, 0);
  EXPECT_EQ(view.m_nAFlagY, 1);
  drag(2, 5, 2.5, 9);
  EXPECT_NEAR(view.m_dYmin, 5, 0.02);
  EXPECT_NEAR(view.m_dYmax, 9, 0.02);
  EXPECT_EQ(view.m_nAFlagY, 0);
  EXPECT_EQ(view.m_nAFlagX, 1);
}

// With an error message set, OnDraw shows only "Error : " followed by it, whether or not the data
// is marked ready.
TEST_F(GraphView, ReadingErrorIsShownInPlaceOfThePlot) {
  open("missing.dat\n");
  doc.put_error_messege("number of graphic = 0");
  CDC dc;
  dc.SetMapMode(MM_HIMETRIC);
  view.OnDraw(&dc);
  ASSERT_EQ(dc.deferredTexts().size(), 1u);
  EXPECT_EQ(dc.deferredTexts()[0].text, "Error : number of graphic = 0");
  // Without data the error still shows, never the wait text for ever.
  view.m_bDataReady = 0;
  CDC dc2;
  dc2.SetMapMode(MM_HIMETRIC);
  view.OnDraw(&dc2);
  EXPECT_EQ(dc2.deferredTexts()[0].text, "Error : number of graphic = 0");
}

TEST_F(GraphView, LiveRefreshRereadsATouchedDataFile) {
  write("a.dat", "0 1 0\n1 1 0\n");
  open("a.dat\n");
  EXPECT_EQ(view.m_pGraphValues[0].nPoint, 2);
  write("a.dat", "0 1 0\n1 1 0\n2 1 0\n");
  // A new modification time, whatever the file system's resolution.
  const std::string p = path("a.dat");
  // UTIME_OMIT leaves the access time alone. The modification time is set 5 s ahead so it differs
  // even on a coarse file system, and the timer tick then rereads the file, giving 3 points.
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
  utimensat(AT_FDCWD, p.c_str(), times, 0);
  view.OnTimer(1);
  EXPECT_EQ(view.m_pGraphValues[0].nPoint, 3);
}

// The editor shows file, name, Visible and Reduce; every row becomes a new curve record whose
// other numbers (Input1, Input2, Mod2) are those of its default slot, not the old curve's.
TEST_F(GraphView, DocumentEditorRowsTakeTheDefaultSlotNumbers) {
  write("a.dat", "0 1 0\n1 2 0\n");
  write("b.dat", "0 1 0\n1 2 0\n");
  write("c.dat", "0 1 0\n1 2 0\n");
  open("a.dat A 1 2 1 3 0\nb.dat B 1 4 0 5 1\nc.dat C 0 6 1 7 1\n");
  // The second row is emptied and the first given a 350-character name. The empty row is dropped,
  // so 2 curves remain, and the name is cut to 300 characters. c.dat moves to index 1 and keeps
  // its name, DrawFlag 0 and Mod1 1.
  qorSetDialogAnswerer([](QDialog* d) {
    control<QLineEdit>(d, "IDC_GREDIT_SFILENAME2")->setText("");
    control<QLineEdit>(d, "IDC_GREDIT_SFILENAME1")->setText(QString(350, 'x'));
    control<QAbstractButton>(d, "IDOK")->click();
  });
  std::string longName;
  view.OnEditDocument();
  ASSERT_EQ(doc.m_nGraph, 2);
  EXPECT_EQ(std::string(doc.m_pGraph[0].TFileName), std::string(300, 'x'));
  EXPECT_STREQ(doc.m_pGraph[1].TFileName, "c.dat");
  EXPECT_STREQ(doc.m_pGraph[1].GraphicsName, "C");
  EXPECT_EQ(doc.m_pGraph[1].DrawFlag, 0);
  EXPECT_EQ(doc.m_pGraph[1].Mod1, 1);
  // The default slots hold 0 in these numbers; c.dat's old 6, 7 and 1 are gone.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(doc.m_pGraph[k].Input1, 0) << k;
    EXPECT_EQ(doc.m_pGraph[k].Input2, 0) << k;
    EXPECT_EQ(doc.m_pGraph[k].Mod2, 0) << k;
  }
}

// The editor opens with OUTFLAG20 and OUTFLAG40 checked. The Add button closes it with IDOK, sets
// m_nAddCharacteristics to 1 and keeps the name typed into the first row.
TEST_F(GraphView, DocumentEditorAddButtonEndsWithTheRequest) {
  CDialogDoc dlg(nullptr);
  dlg.m_sSFileName[0] = "a.dat";
  qorSetDialogAnswerer([](QDialog* d) {
    EXPECT_TRUE(control<QCheckBox>(d, "IDC_GREDIT_OUTFLAG20")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(d, "IDC_GREDIT_OUTFLAG40")->isChecked());
    control<QLineEdit>(d, "IDC_GREDIT_GRAPHNAME1")->setText("first");
    control<QAbstractButton>(d, "IDC_ADD_CHARACTERISTICS")->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nAddCharacteristics, 1);
  EXPECT_STREQ(dlg.m_sGraphName[0].GetString(), "first");
}

TEST_F(GraphView, GraphicsParametersDialogRadiosChecksAndRequests) {
  CQORMARVODIALOGView dlg(nullptr);
  dlg.m_nXType = 5;
  dlg.m_nYType = 1;
  dlg.m_nNormirovka = 1;
  dlg.m_nAFlagX = 1;
  dlg.m_dXmax = 123.456789;
  dlg.m_sXFormat = "%g";
  dlg.m_sYFormat = "%g";
  dlg.m_dPointSize = 1;
  qorSetDialogAnswerer([](QDialog* d) {
    // X type 5 checks neither the GHz nor the MHz radio but SFILENAME6. With automatic x the Xmax
    // field is disabled until AXSFLAG is clicked. The Grid button IDOK4 stores the fields, returns
    // IDOK and sets m_nAskGridColor. The x type comes back as -1, and automatic x as 0.
    EXPECT_FALSE(control<QRadioButton>(d, "IDC_GRPAR_XINGHZ")->isChecked());
    EXPECT_FALSE(control<QRadioButton>(d, "IDC_GRPAR_XINMHZ")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(d, "IDC_GREDIT_SFILENAME6")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(d, "IDC_STATICLEVEL1")->isChecked());
    EXPECT_FALSE(control<QLineEdit>(d, "IDC_GRPAR_XMAX")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(d, "IDC_GRPAR_POINTSIZE")->isEnabled());
    control<QCheckBox>(d, "IDC_GRPAR_AXSFLAG")->click();
    EXPECT_TRUE(control<QLineEdit>(d, "IDC_GRPAR_XMAX")->isEnabled());
    control<QLineEdit>(d, "IDC_GRPAR_XMIN")->setText("-7");
    control<QAbstractButton>(d, "IDOK4")->click();  // Grid: stores the fields and asks for the chooser
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nXType, -1);
  EXPECT_EQ(dlg.m_nYType, 1);
  EXPECT_EQ(dlg.m_nAFlagX, 0);
  EXPECT_DOUBLE_EQ(dlg.m_dXmin, -7);
  EXPECT_EQ(dlg.m_nAskGridColor, 1);
}

TEST_F(GraphView, LineStyleDialogMapsStylesAndWidths) {
  struct Case {
    int style, width;
    std::function<void(QDialog*)> act;
    int wantStyle, wantWidth;
  } cases[] = {
      {0, 0, [](QDialog*) {}, 0, 3},
      {7, 2, [](QDialog*) {}, 0, 2},
      {2, 4,
       [](QDialog* d) {
         EXPECT_FALSE(control<QRadioButton>(d, "IDC_GREDIT_SFILENAME12")->isEnabled());
         EXPECT_TRUE(control<QRadioButton>(d, "IDC_GREDIT_SFILENAME10")->isChecked());
       },
       2, 1},
      {0, 5,
       [](QDialog* d) {
         control<QRadioButton>(d, "IDC_RADIO2")->click();
         control<QRadioButton>(d, "IDC_GREDIT_INP2_20")->click();
         EXPECT_TRUE(control<QRadioButton>(d, "IDC_GREDIT_SFILENAME12")->isEnabled());
       },
       0, 1},
  };
  for (Case& c : cases) {
    CQorGrParColTypWid dlg(nullptr);
    dlg.m_nStyle = c.style;
    dlg.m_nWidth = c.width;
    // c is captured by reference, so each modal run calls its own case's actions before OK.
    qorSetDialogAnswerer([&c](QDialog* d) {
      c.act(d);
      control<QAbstractButton>(d, "IDOK")->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nStyle, c.wantStyle);
    EXPECT_EQ(dlg.m_nWidth, c.wantWidth);
  }
}

TEST_F(GraphView, ColourLevelsRoundWidthsToStepsAndRestoreDefaults) {
  CQORMARVODoc d;
  d.m_GrDefault[3].Mod2 = 9;
  d.m_GrDefault[3].Input1 = 4;
  CQorMarvoColorGraphDialog dlg(nullptr);
  // After a plain OK, every one of the 16 slots comes back with width 45, whatever it held, and
  // slot 3's Input1 keeps its 4.
  dlg.SetGraphParam(d.m_GrDefault);
  qorSetDialogAnswerer([](QDialog* w) { control<QAbstractButton>(w, "IDOK")->click(); });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  dlg.GetGraphParam(d.m_GrDefault);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(d.m_GrDefault[s].nWidth, 45);
  EXPECT_EQ(d.m_GrDefault[3].Input1, 4);

  // A level edited through its line style dialog, then the defaults again.
  int opened = 0;
  // One answerer serves both dialogs. MOD1_15 opens the line-style dialog of level 3 (slot 2)
  // once, where MOD2_1 gives type 2, width 1. The default button then restores type 0, width 45,
  // slot 3's point colour 0xFFFF00 and Input1 0, but leaves Mod2 at 9.
  qorSetDialogAnswerer([&opened](QDialog* w) {
    if (w->objectName() == "IDD_DIALOGGRPARALL") {
      ++opened;
      control<QRadioButton>(w, "IDC_GREDIT_MOD2_1")->click();
      control<QAbstractButton>(w, "IDOK")->click();
      return;
    }
    control<QAbstractButton>(w, "IDC_GREDIT_MOD1_15")->click();  // level 3
    control<QAbstractButton>(w, "IDOK")->click();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dlg.m_Graph[2].nType, 2);
  EXPECT_EQ(dlg.m_Graph[2].nWidth, 1);
  dlg.OnGrapparcordefault();
  dlg.GetGraphParam(d.m_GrDefault);
  EXPECT_EQ(d.m_GrDefault[2].nType, 0);
  EXPECT_EQ(d.m_GrDefault[2].nWidth, 45);
  EXPECT_EQ(d.m_GrDefault[3].nPointColor, 0xFFFF00);
  EXPECT_EQ(d.m_GrDefault[3].Input1, 0);
  EXPECT_EQ(d.m_GrDefault[3].Mod2, 9);
}

TEST_F(GraphView, GraphicsParametersCommandCopiesBackAndReopensAfterAChooser) {
  write("a.dat", "0 1 0\n1 2 0\n");
  open("a.dat\n");
  int parameterRuns = 0, colourRuns = 0;
  // The first run picks MHz and presses Grid, which opens the colour chooser. The chooser is left
  // open, so it ends cancelled, and the parameters dialog reopens; the second run presses OK. X
  // type 1 is then set in the view and the document.
  qorSetDialogAnswerer([&](QDialog* d) {
    if (d->objectName() == "IDD_DIALOG1") {
      ++parameterRuns;
      control<QRadioButton>(d, "IDC_GRPAR_XINMHZ")->click();
      control<QAbstractButton>(d, parameterRuns == 1 ? "IDOK4" : "IDOK")->click();
      return;
    }
    ++colourRuns;  // the colour chooser: left open, so cancelled
  });
  view.OnEditGraphicsparameters();
  EXPECT_EQ(parameterRuns, 2);
  EXPECT_EQ(colourRuns, 1);
  EXPECT_EQ(view.m_nXType, 1);
  EXPECT_EQ(doc.m_nXType, 1);
}

TEST_F(GraphView, TimeSignalExportNamesRowsAndAsksBeforeDeleting) {
  // The name drops a .tos extension and adds .s. A dot inside a folder name (set.2) is not an
  // extension, so .s is appended, as it is for a name with none.
  EXPECT_STREQ(CDialogTtoS::SMatrixNameFor("/w/task.tos").GetString(), "/w/task.s");
  EXPECT_STREQ(CDialogTtoS::SMatrixNameFor("/w/set.2/task").GetString(), "/w/set.2/task.s");
  EXPECT_STREQ(CDialogTtoS::SMatrixNameFor("/w/task").GetString(), "/w/task.s");
  write("old.s", "keep");
  CDialogTtoS dlg(nullptr);
  dlg.m_sDocFileName = path("old.tos").c_str();
  dlg.m_sSFileName[0] = "port1.t";
  dlg.m_sSFileName[1] = "C:x.t";
  dlg.m_sSFileName[2] = "{[a.t]}";
  dlg.m_sSFileName[3] = "//srv/x.t";
  dlg.m_nOutFlag[0] = 0;
  int boxes = 0;
  qorSetDialogAnswerer([&](QDialog* d) {
    if (d->objectName() != "IDD_DIALOG3") {
      ++boxes;  // the question before deleting: left open, so answered No
      return;
    }
    // The relative port1.t is shown resolved against the document's folder. Drive-like names,
    // expressions in braces and //-paths are shown unchanged. Fill X value puts 1.19e10 into
    // INP1_7.
    EXPECT_EQ(control<QLineEdit>(d, "IDC_GREDIT_SFILENAME1")->text().toStdString(), path("port1.t"));
    EXPECT_EQ(control<QLineEdit>(d, "IDC_GREDIT_SFILENAME2")->text(), "C:x.t");
    EXPECT_EQ(control<QLineEdit>(d, "IDC_GREDIT_SFILENAME3")->text(), "{[a.t]}");
    EXPECT_EQ(control<QLineEdit>(d, "IDC_GREDIT_SFILENAME4")->text(), "//srv/x.t");
    control<QAbstractButton>(d, "IDC_GREDIT_INP1_8")->click();  // Fill X value
    EXPECT_EQ(control<QLineEdit>(d, "IDC_GREDIT_INP1_7")->text().toDouble(), 1.19e10);
    control<QAbstractButton>(d, "IDC_GREDIT_MOD2_7")->click();  // Delete, refused
    control<QCheckBox>(d, "IDC_GREDIT_OUTFLAG2")->setChecked(false);
    control<QCheckBox>(d, "IDC_GREDIT_OUTFLAG3")->setChecked(false);
    control<QCheckBox>(d, "IDC_GREDIT_OUTFLAG4")->setChecked(false);
    control<QLineEdit>(d, "IDC_GREDIT_SFILENAME5")->setText(QString::fromStdString(path("missing.t")));
    control<QLineEdit>(d, "IDC_GREDIT_TMAX")->setText("1");
    // The export to a missing file fails, the dialog stays visible and INP1_9 gets a text, before
    // Cancel closes it.
    control<QAbstractButton>(d, "IDOK")->click();  // the failing export keeps the dialog open
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(control<QLineEdit>(d, "IDC_GREDIT_INP1_9")->text().isEmpty());
    control<QAbstractButton>(d, "IDCANCEL")->click();
  });
  // Exactly one question was asked, and since it was answered No, old.s still holds "keep". The
  // S-matrix name is derived from old.tos.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, 1);
  EXPECT_STREQ(dlg.m_sSMatrixFileName.GetString(), path("old.s").c_str());
  std::ifstream kept(path("old.s"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
}

TEST_F(GraphView, EditorIsTheUsersChoiceNotTheDocuments) {
  // The document names one program, the user's settings another: only the user's one starts.
  const std::string mine = path("mine.sh"), theirs = path("theirs.sh");
  write("mine.sh", "#!/bin/sh\necho \"$1\" > \"" + path("mine.out") + "\"\n");
  write("theirs.sh", "#!/bin/sh\necho \"$1\" > \"" + path("theirs.out") + "\"\n");
  QFile::setPermissions(QString::fromStdString(mine), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(QString::fromStdString(theirs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  write("a.dat", "0 1 0\n1 2 0\n");
  open("#EditorFileName " + theirs + "\na.dat\n");
  // The document's #EditorFileName value is stored with its leading space. OnEditEdit instead
  // starts the program under the user's QOR_GRAPH_EDITOR_KEY, passing the document path as its
  // argument.
  EXPECT_EQ(std::string(doc.m_EditorFileName.GetString()), " " + theirs);
  AfxGetApp()->WriteProfileStringA("#DADIRUDU", QOR_GRAPH_EDITOR_KEY, mine.c_str());
  view.OnEditEdit();
  // The program runs apart from the test, so the test waits for its output file for at most 3000 ×
  // 20 ms = 60 s.
  for (int i = 0; i < 3000 && !QFile::exists(QString::fromStdString(path("mine.out"))); ++i) QThread::msleep(20);
  std::ifstream out(path("mine.out"));
  std::string argument;
  std::getline(out, argument);
  EXPECT_EQ(argument, path("g.dop"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("theirs.out"))));
}

TEST_F(GraphView, FirstPaintFitsThePlotAfterwardsNotWhilePainting) {
  write("a.dat", "0 1 0\n1 2 0\n");
  open("a.dat\n");
  ASSERT_EQ(view.m_bViewportDefault, 1);
  QImage image(800, 600, QImage::Format_RGB32);
  // The paint only queues the fit, leaving m_bViewportDefault at 1. processEvents runs the fit,
  // which clears the flag and sets m_nRight to 70% of the client's bottom-right corner in logical
  // x: a corner at x = 20000 gives 14000.
  widget.viewport()->render(&image);
  // The paint only queued the fit.
  EXPECT_EQ(view.m_bViewportDefault, 1);
  QApplication::processEvents();
  EXPECT_EQ(view.m_bViewportDefault, 0);
  tagRECT client;
  view.GetClientRect(&client);
  CClientDC dc(&view);
  view.OnPrepareDC(&dc, nullptr);
  tagPOINT corner{client.right, client.bottom};
  dc.DPtoLP(&corner, 1);
  EXPECT_EQ(view.m_nRight, (int)(corner.x * 0.7));
}
