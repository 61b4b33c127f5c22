// The S-matrix viewer's dialogs and main window offscreen: the user X unit in the graphics
// parameters, four selector numbers per editor row, and a document whose user axis survives
// the framework's commands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "graph_dialogs.h"
#include "marvo_identity.h"
#include "qor_smatrix.h"
#include "qori18n.h"
#include "qt_app.h"
#include "recent_files.h"
#include "shot.h"
#include "smatrix_dialogs.h"
#include "smatrix_fixture.h"
#include "smatrix_prep.h"
#include "smatrix_view.h"
#include "test_folders.h"
#include "view_host.h"
#include "viewer_dialog_log.h"

namespace {
template <class T>
T* control(QWidget* dialog, UINT id) {
  return qobject_cast<T*>(findControl(dialog, id));
}

int run(CDialog& dialog, std::function<void(QDialog*)> answer) {
  qorTestApp();
  qorShotTheme("qormarvo");
  QorInstallDialogs_qormarvo();
  qorSetDialogAnswerer(answer);
  const int result = dialog.DoModal();
  qorSetDialogAnswerer(nullptr);
  return result;
}

void click(QWidget* d, UINT id) { control<QAbstractButton>(d, id)->click(); }
void type(QWidget* d, UINT id, const std::string& text) {
  control<QLineEdit>(d, id)->setText(QString::fromStdString(text));
}
QString text(QWidget* d, UINT id) { return control<QLineEdit>(d, id)->text(); }
bool enabled(QWidget* d, UINT id) { return findControl(d, id)->isEnabled(); }

// A two-port export of a band-pass response over 1 to 3 GHz (HFSS layout, rows of S).
std::string bandPass() {
  std::ostringstream o;
  o.precision(12);
  o << "! band pass\n!BEGIN EXCITATION_MAPS\n! a -> P1M1\n! b -> P2M1\n!END EXCITATION_MAPS\n";
  for (int k = 0; k <= 100; ++k) {
    const double f = 1.0 + 0.02 * k, x = (f - 2.0) / 0.3;
    const double s21 = 1 / std::sqrt(1 + std::pow(x, 6)), s11 = std::sqrt(1 - s21 * s21);
    o << f << " " << s11 << " 0 " << 0 << " " << -s21 << " " << 0 << " " << -s21 << " " << s11 << " 0\n";
  }
  return o.str();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(SmatrixGraphicsDialog, UserUnitFieldsFollowTheXScale) {
  qormarvo::CQORMARVODIALOGView dlg;
  dlg.m_nXType = 1;
  dlg.m_nPointDrawFlag = 1;
  dlg.m_dXAxiesUnit = 0.000123456789;
  dlg.m_sXAxiesName = "mm";
  dlg.m_sXFormat = "%g";
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              qorShot(d, "qormarvo_viewport");
              EXPECT_FALSE(enabled(d, 1006));
              EXPECT_FALSE(enabled(d, 1007));
              EXPECT_TRUE(enabled(d, 1010));
              click(d, 1043);  // "User"
              EXPECT_TRUE(enabled(d, 1006));
              EXPECT_TRUE(enabled(d, 1007));
              type(d, 1007, "typed");
              click(d, 8);  // reloads every control, the unit fields included
              EXPECT_EQ(text(d, 1009), "%4.3lg");
              EXPECT_EQ(text(d, 1008), "%4.3lg");
              EXPECT_EQ(text(d, 1007), "mm");
              type(d, 1007, std::string(120, 'c'));
              click(d, 1040);  // "MHz": the unit fields disabled, their texts kept
              EXPECT_FALSE(enabled(d, 1007));
              click(d, 1051);  // "Phase S rad"
              click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(dlg.m_nXType, 1);
  EXPECT_EQ(dlg.m_nYType, 3);
  EXPECT_EQ(dlg.m_dXAxiesUnit, 0.000123456789);
  EXPECT_EQ(std::string(dlg.m_sXAxiesName), std::string(99, 'c'));
  EXPECT_STREQ(dlg.m_sXFormat, "%4.3lg");
}

TEST(SmatrixDocumentDialog, FourSelectorsPerRow) {
  qormarvo::CDialogDoc dlg;
  dlg.m_sSFileName[0] = "*2;1;1;1;*filter.s";
  dlg.m_nInp1[0] = 2;
  dlg.m_nMod2[0] = 3;
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              qorShot(d, "qormarvo_characteristics");
              EXPECT_EQ(text(d, qormarvo::QorDocMode2Id(1)), "3");
              type(d, qormarvo::QorDocInput2Id(1), "4");
              type(d, qormarvo::QorDocMode1Id(20), "2");
              type(d, qorzeb::QorDocSourceId(20), "{[a.s]-[b.s]}");
              click(d, IDOK);
            }),
            IDOK);
  EXPECT_STREQ(dlg.m_sSFileName[0], "*2;1;1;1;*filter.s");
  EXPECT_EQ(dlg.m_nInp1[0], 2);
  EXPECT_EQ(dlg.m_nInp2[0], 4);
  EXPECT_EQ(dlg.m_nMod2[0], 3);
  EXPECT_EQ(dlg.m_nMod1[19], 2);
  EXPECT_STREQ(dlg.m_sSFileName[19], "{[a.s]-[b.s]}");
  EXPECT_EQ(dlg.m_bAddCharacteristics, 0);
}

TEST(MarvoWindow, PlotsAnExportAndKeepsTheUserAxisThroughCommands) {
  qorTestApp();
  qorShotTheme("qormarvo");
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  const std::string path = dir.filePath("filter.s2p").toStdString();
  std::ofstream(path) << bandPass();

  QorViewerMainWindow window(QorMarvoIdentity());
  window.resize(1100, 780);
  window.show();
  window.openPath(QString::fromStdString(path));
  ASSERT_EQ(window.documents().size(), 1);
  auto* doc = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  auto* view = static_cast<CQorMarvoView*>(window.documents()[0]->view);
  EXPECT_EQ(doc->GetPathName(), dir.filePath("filter.soc").toStdString());
  EXPECT_EQ(slurp(doc->GetPathName()).rfind("#QORMARVO\n", 0), 0u);
  ASSERT_EQ(doc->m_nGraph, 1);
  EXPECT_EQ(doc->m_pGraph[0].nPoint, 101);
  qorWaitUntil([] { return false; }, 200);

  // |S21| in dB on the user axis: the caption and factor go into the document file.
  view->m_nYType = kSmYLossDb;
  view->m_nXType = kSmXUser;
  doc->dXAxiesUnit = 1e-6;
  doc->dXAxiesName = " F, MHz";
  view->SetUserCaption();
  doc->m_pGraph[0].Input1 = 2;
  ASSERT_EQ(QorMarvoWriteDocFile(*doc), 0);
  window.dispatch(32773);  // Redraw data
  window.dispatch(32779);  // Resize window: the framework writes the document
  EXPECT_NE(slurp(doc->GetPathName()).find("#dXAxiesName  F, MHz\n"), std::string::npos);
  // The framework's commands plotted the S-matrix build's values: loss in dB over the user axis.
  ASSERT_GE(view->m_nGraphValues, 1);
  EXPECT_NEAR(view->m_pGraphValues[0].pXY[50].x, 2000, 1e-6);
  EXPECT_NEAR(view->m_pGraphValues[0].pXY[50].y, 0, 1e-9);
  EXPECT_NEAR(view->m_pGraphValues[0].pXY[100].y, -20 * std::log10(1 / std::sqrt(1 + std::pow(1 / 0.3, 6))), 1e-6);
  // Every point is drawn, the flat pass band's too, and all 101 lie inside the X window.
  ASSERT_GE(view->m_nGraphDrawn, 1);
  EXPECT_EQ(view->m_pGraphDrawn[0].nKept, 101);
  EXPECT_EQ(view->m_pGraphDrawn[0].nStride, 101);
  EXPECT_NEAR(view->m_dXmin, 1000, 1e-6);
  EXPECT_NEAR(view->m_dXmax, 3000, 1e-6);
  EXPECT_NEAR(view->m_dYmin, 0, 1e-9);  // the pass band
  EXPECT_STREQ(view->XAxisName(), " F, MHz");

  // Home and End move a manual window to the data's ends.
  window.dispatch(32806);  // automatic X off
  window.dispatch(32822);  // zoom in
  window.dispatch(32808);  // Home
  EXPECT_NEAR(view->m_dXmin, 1000, 1e-6);
  window.dispatch(32813);  // End
  EXPECT_NEAR(view->m_dXmax, 3000, 1e-6);
  window.dispatch(32779);
  window.documents()[0]->widget->viewport()->update();
  qorWaitUntil([] { return false; }, 100);
  qorShot(&window, "qormarvo_main");
}

// A Save the file module refuses (the document's name became a link) leaves the plot as it was
// and says why in a box, in the interface language; a refused Save As also leaves the document on
// its own name. Nothing is written where a link leads.
TEST(MarvoWindow, ARefusedSaveKeepsThePlotAndShowsTheRefusal) {
  qorTestApp();
  qorShotTheme("qormarvo");
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  std::ofstream(dir.filePath("filter.s2p").toStdString()) << bandPass();
  QorViewerMainWindow window(QorMarvoIdentity());
  window.resize(900, 600);
  window.show();
  window.openPath(dir.filePath("filter.s2p"));
  ASSERT_EQ(window.documents().size(), 1);
  auto* doc = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  auto* view = static_cast<CQorMarvoView*>(window.documents()[0]->view);
  ASSERT_EQ(doc->m_pGraph[0].nPoint, 101);
  std::ofstream(dir.filePath("elsewhere.soc").toStdString()) << "kept";
  ASSERT_TRUE(QFile::remove(dir.filePath("filter.soc")));
  ASSERT_EQ(symlink("elsewhere.soc", dir.filePath("filter.soc").toLocal8Bit().constData()), 0);
  qori18n::setProgram(QStringLiteral("qormarvo"));
  qori18n::install();
  for (int lang : {qori18n::LangEnglish, qori18n::LangRussian}) {
    qori18n::setSetting(qori18n::Lang(lang));
    ViewerDialogLog log;
    log.shot = lang == qori18n::LangRussian ? QStringLiteral("qormarvo_refused_save_ru")
                                            : QStringLiteral("qormarvo_refused_save_en");
    window.dispatch(57603);  // File > Save
    ASSERT_EQ(log.messages.size(), 1);
    const QString& m = log.messages[0];
    if (lang == qori18n::LangEnglish)
      EXPECT_TRUE(m.startsWith("The document was not written:\n") && m.contains("a symbolic link to elsewhere.soc"))
          << m.toStdString();
    else
      EXPECT_TRUE(m.startsWith(QStringLiteral("Документ не записан:\n")) && m.contains(QStringLiteral("символическая ссылка")))
          << m.toStdString();
    EXPECT_STREQ(doc->m_sError, "");
    EXPECT_TRUE(view->m_bDataReady);
    ASSERT_GE(view->m_nGraphValues, 1);
    EXPECT_EQ(view->m_pGraphValues[0].nPoint, 101);
  }
  window.documents()[0]->widget->viewport()->update();
  qorWaitUntil([] { return false; }, 100);
  qorShot(&window, "qormarvo_refused_save_plot");  // in Russian: the plot, not an error line
  qori18n::setSetting(qori18n::LangEnglish);
  // Save As a name that is refused: the document stays on its own name, its curve as it was.
  const std::string token = doc->m_pGraph[0].TFileName;
  ASSERT_EQ(symlink("nowhere.soc", dir.filePath("other.soc").toLocal8Bit().constData()), 0);
  {
    ViewerDialogLog log;
    log.choose = dir.filePath("other.soc");
    window.dispatch(57604);  // File > Save As
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].contains("a symbolic link to nowhere.soc")) << log.messages[0].toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere.soc")));
  EXPECT_EQ(doc->GetPathName(), dir.filePath("filter.soc").toStdString());
  EXPECT_EQ(doc->m_pGraph[0].TFileName, token);
  EXPECT_STREQ(doc->m_sError, "");
  EXPECT_EQ(slurp(dir.filePath("elsewhere.soc").toStdString()), "kept");
}

// A cut ".s" file and a graph document without curves: the window shows why, and goes on working.
// Files the viewer cannot read (a damaged S-matrix, a Touchstone file, port signals, another
// viewer's document) are refused with a message naming each, nothing is written beside them;
// a document of its own without curves shows its error; a one-frequency S-matrix opens with its
// single point drawn as a marker; File > Open lists the file among the recent ones.
TEST(MarvoWindow, FilesItCannotReadAreRefusedAndAOneFrequencyFileShowsItsPoint) {
  qorTestApp();
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  TFileLayout tone;
  tone.freq = 1e9;
  tone.dt = 1e-11;
  tone.rows = 400;
  tone.ports = {TPort{[](double t) { return std::sin(2 * M_PI * 1e9 * t); },
                      [](double t) { return 0.5 * std::sin(2 * M_PI * 1e9 * t); }}};
  writeTFile(path("a.t"), tone);
  {
    CQorTtoS converter;
    converter.TtoS(path("a.t").c_str(), path("good.s").c_str(), 0, 3.99e-9, 1e9);
    ASSERT_FALSE(converter.IsError()) << converter.GetErrorMessage();
  }
  const std::string whole = readBytes(path("good.s"));
  writeBytes(path("cut.s"), whole.substr(0, whole.size() / 2));
  writeBytes(path("empty.soc"), "#QORMARVO\n!Graphics data\n");
  writeBytes(path("lpf.s2p"), "! low-pass filter\n# GHz S MA R 50\n1.0 0.1 0 0.9 -10 0.9 -10 0.1 0\n");
  writeBytes(path("run.tos"), "#DADIRUDU\n!Graphics parameters\na.t a.t 1 1 1 1 1\n");

  QorViewerMainWindow window(QorMarvoIdentity());
  window.resize(900, 600);
  window.show();
  const QStringList before = filesIn(dir.path());
  {
    ViewerDialogLog log;
    for (const char* name : {"cut.s", "lpf.s2p", "a.t", "run.tos"}) window.openPath(QString::fromStdString(path(name)));
    ASSERT_EQ(log.messages.size(), 4);
    EXPECT_TRUE(log.messages[0].contains(QString::fromStdString(path("cut.s")))) << log.messages[0].toStdString();
    // The reader's own reason follows.
    EXPECT_TRUE(log.messages[0].contains(QString::fromStdString("S-matrix file " + path("cut.s"))))
        << log.messages[0].toStdString();
    EXPECT_TRUE(log.messages[1].contains("lpf.s2p"));
    EXPECT_TRUE(log.messages[2].contains("a.t"));
    EXPECT_TRUE(log.messages[3].contains("run.tos") && log.messages[3].contains("QORZEB"));
  }
  EXPECT_TRUE(window.documents().isEmpty());
  EXPECT_EQ(filesIn(dir.path()), before);
  {
    // In Russian the reader's reason is Russian too.
    qori18n::setProgram(QStringLiteral("qormarvo"));
    qori18n::install();
    qori18n::setSetting(qori18n::LangRussian);
    ViewerDialogLog log;
    window.openPath(QString::fromStdString(path("cut.s")));
    window.openPath(QString::fromStdString(path("a.t")));
    qori18n::setSetting(qori18n::LangEnglish);
    ASSERT_EQ(log.messages.size(), 2);
    for (const QString& m : log.messages) {
      EXPECT_TRUE(m.contains(QStringLiteral("S-матриц"))) << m.toStdString();
      EXPECT_FALSE(m.contains(QStringLiteral("S-matrix"))) << m.toStdString();
    }
    EXPECT_TRUE(log.messages[1].contains(QStringLiteral("не является файлом S-матрицы"))) << log.messages[1].toStdString();
  }

  window.openPath(QString::fromStdString(path("empty.soc")));
  ASSERT_EQ(window.documents().size(), 1);
  EXPECT_STREQ(static_cast<CQORMARVODoc*>(window.documents()[0]->doc)->m_sError, "number of graphic = 0");

  // Painting and commands go on; a sound file opens after them, through File > Open.
  window.dispatch(32773);
  qorWaitUntil([] { return false; }, 150);
  {
    ViewerDialogLog log;
    log.choose = QString::fromStdString(path("good.s"));
    window.dispatch(57601);
    EXPECT_TRUE(log.messages.isEmpty());
  }
  ASSERT_EQ(window.documents().size(), 2);
  EXPECT_EQ(window.recentFiles()->files().value(0), QString::fromStdString(path("good.s")));
  auto* good = static_cast<CQORMARVODoc*>(window.documents()[1]->doc);
  ASSERT_EQ(good->m_nGraph, 1);
  EXPECT_EQ(good->m_pGraph[0].nPoint, 1);
  EXPECT_EQ(good->m_nPointDrawFlag, 1);
  EXPECT_EQ(static_cast<CQorMarvoView*>(window.documents()[1]->view)->m_nPointDrawFlag, 1);
  EXPECT_NE(readBytes(good->GetPathName()).find("#PointDrawFlag 1\n"), std::string::npos);
  qorWaitUntil([] { return false; }, 150);
  qorShot(&window, "qormarvo_one_frequency");
  {
    ViewerDialogLog log;
    window.dispatch(32775);
    EXPECT_EQ(log.fileTitles, QStringList{"Add *.s characteristics"});
  }
  // Pictures of the refusal and of the titled file dialog in both languages, to look at.
  if (qorShooting()) {
    qori18n::install();
    for (int lang : {2, 1}) {
      qori18n::setSetting(qori18n::Lang(lang));
      ViewerDialogLog log;
      log.shot = lang == 1 ? QStringLiteral("qormarvo_ru") : QStringLiteral("qormarvo_en");
      window.openPath(QString::fromStdString(path("lpf.s2p")));
      window.dispatch(32775);
    }
    qori18n::setSetting(qori18n::Lang(2));
  }
}

// A kernel run that excited port 1 only leaves column 2 of its matrices unwritten, holding the
// writer's marker: such an element draws no point and its curve says why, while the computed
// elements draw as before. An element computed at some frequencies draws those, and its legend
// counts the others. A mode the file does not have is named as the cause in the same way.
TEST(MarvoWindow, ElementsNoStepComputedDrawNothingAndSaySo) {
  qorTestApp();
  qorShotTheme("qormarvo");
  setenv("QOR_NO_PLACEMENT", "1", 1);
  qortest::TempDir dir;
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  const _complex port1[2] = {{0.2, 0.1}, {0.7, -0.3}}, port2[2] = {{0.6, 0.2}, {0.1, 0.05}};
  for (const double f : {1e9, 2e9}) {
    ASSERT_EQ(save_S_matrix_element(1, path("one.s").c_str(), port1, f, 2), 0);
    ASSERT_EQ(save_S_matrix_element(1, path("tee.s").c_str(), port1, f, 2), 0);
  }
  ASSERT_EQ(save_S_matrix_element(2, path("tee.s").c_str(), port2, 1e9, 2), 0);  // port 2 at 1 GHz only
  writeBytes(path("tee.soc"), "#QORMARVO\n!Graphics data\none.s S11 1 1 1 1 1\none.s S21 1 2 1 1 1\n"
                              "one.s S12 1 1 1 2 1\none.s S22 1 2 1 2 1\ntee.s T12 1 1 1 2 1\n"
                              "one.s M 1 1 2 1 1\n");  // a mode the file does not have

  QorViewerMainWindow window(QorMarvoIdentity());
  window.resize(900, 600);
  window.show();
  window.openPath(QString::fromStdString(path("tee.soc")));
  ASSERT_EQ(window.documents().size(), 1);
  auto* doc = static_cast<CQORMARVODoc*>(window.documents()[0]->doc);
  auto* view = static_cast<CQorMarvoView*>(window.documents()[0]->view);
  ASSERT_EQ(doc->m_nGraph, 6);
  const QOR_GR_DOC1* g = doc->m_pGraph;
  ASSERT_EQ(g[0].nPoint, 2);
  EXPECT_EQ(g[0].pS[1].x, 0.2);
  ASSERT_EQ(g[1].nPoint, 2);
  EXPECT_EQ(g[1].pS[0].y, -0.3);
  for (int k : {2, 3}) {
    EXPECT_EQ(g[k].nPoint, 0) << k;
    EXPECT_STREQ(g[k].GraphicsName, k == 2 ? "Error_when_read_one.s:_element 1 1 2 1 was not computed in this file "
                                             "(no step excited port 2, mode 1)"
                                           : "Error_when_read_one.s:_element 2 1 2 1 was not computed in this file "
                                             "(no step excited port 2, mode 1)");
  }
  ASSERT_EQ(g[4].nPoint, 1);
  EXPECT_EQ(g[4].pX[0], 1e9);
  EXPECT_EQ(g[4].pS[0].x, 0.6);
  EXPECT_EQ(g[5].nPoint, 0);
  EXPECT_STREQ(g[5].GraphicsName, "Error_when_read_one.s:_element 1 2 1 1 is not in this file (port 1 has no mode 2)");

  window.dispatch(32773);  // Redraw data
  ASSERT_EQ(view->m_nGraphDrawn, 6);
  const int kept[6] = {2, 2, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(view->m_pGraphDrawn[k].nKept, kept[k]) << k;
  qorWaitUntil([] { return false; }, 100);
  qorShot(&window, "qormarvo_not_computed");
  // The legend as the view writes it.
  CDC dc;
  view->OnPrepareDC(&dc, nullptr);
  for (int k = 0; k < 6; ++k) view->OnDrawGraph3(&dc, k);
  ASSERT_EQ(dc.deferredTexts().size(), 6u);
  EXPECT_EQ(dc.deferredTexts()[0].text, "- S11 - 1 1 1 1");
  EXPECT_EQ(dc.deferredTexts()[2].text.find("- Error_when_read_one.s:_element 1 1 2 1 was not computed"), 0u);
  EXPECT_EQ(dc.deferredTexts()[4].text, "- T12 - 1 1 2 1 (not computed in this file at 1 of 2 frequencies)");
  EXPECT_EQ(dc.deferredTexts()[5].text,
            "- Error_when_read_one.s:_element 1 2 1 1 is not in this file (port 1 has no mode 2) - 1 2 1 1");
  // In the Russian interface the legend gives the prefix, the reason and the note in Russian, the names as
  // they are.
  qori18n::install();
  qori18n::setSetting(qori18n::Lang(1));
  CDC ru;
  view->OnPrepareDC(&ru, nullptr);
  for (int k = 0; k < 6; ++k) view->OnDrawGraph3(&ru, k);
  if (qorShooting()) {
    window.documents()[0]->widget->viewport()->repaint();
    qorShot(&window, "qormarvo_not_computed_ru");
  }
  qori18n::setSetting(qori18n::Lang(2));
  ASSERT_EQ(ru.deferredTexts().size(), 6u);
  const auto shown = [&](int k) { return qorFromCp1251(ru.deferredTexts()[k].text.c_str(), -1); };
  EXPECT_EQ(shown(0), "- S11 - 1 1 1 1");
  EXPECT_EQ(shown(2), QString::fromUtf8("- Ошибка_чтения_one.s:_элемент 1 1 2 1 в этом файле не рассчитан (ни один шаг "
                                        "не возбуждал вход 2, моду 1) - 1 1 2 1"));
  EXPECT_EQ(shown(4), QString::fromUtf8("- T12 - 1 1 2 1 (в этом файле не рассчитан на 1 из 2 частот)"));
  EXPECT_EQ(shown(5), QString::fromUtf8("- Ошибка_чтения_one.s:_элемента 1 2 1 1 в этом файле нет (у входа 1 нет моды 2) - 1 "
                                        "2 1 1"));
}

// The colour levels and the curve style dialog on this viewer's forms: template 132 is the
// curve style, 137 does not exist, and each "Change" edits its own level.
TEST(SmatrixStyleDialogs, RegistryHasTheCurveStyleOn132AndNo137) {
  qorTestApp();
  QorInstallDialogs_qormarvo();
  EXPECT_NE(MfcDialogRegistry::setupFor(132), nullptr);
  EXPECT_EQ(MfcDialogRegistry::setupFor(137), nullptr);
  CQorGrParColTypWid dlg(nullptr);
  EXPECT_EQ(dlg.qorTemplateId(), 132u);
  ASSERT_EQ(run(dlg, [](QDialog* d) {
              EXPECT_EQ(d->objectName(), "IDD_DIALOGGRPARALL");
              const char* const styles[5] = {"IDC_GREDIT_SFILENAME5", "IDC_GREDIT_SFILENAME6", "IDC_GREDIT_SFILENAME7",
                                             "IDC_GREDIT_SFILENAME8", "IDC_GREDIT_SFILENAME9"};
              for (int s = 0; s < 5; ++s) {
                QWidget* b = findControl(d, 1052 + s);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->objectName(), styles[s]);
              }
              EXPECT_EQ(findControl(d, 1057)->objectName(), "IDC_GREDIT_SFILENAME10");
              EXPECT_EQ(findControl(d, 1049)->objectName(), "IDC_GREDIT_SFILENAME2");
              EXPECT_EQ(findControl(d, 1036)->objectName(), "IDC_STATICLEVEL6");
              click(d, IDCANCEL);
            }),
            IDCANCEL);
}

TEST(SmatrixStyleDialogs, NonSolidTypesDisableWidthsAndSelectTheFirst) {
  qorTestApp();
  QorInstallDialogs_qormarvo();  // before the first dialog: the program's curve style form
  // Types 1 to 4 in turn, each from a solid line of width 4; then Solid again.
  for (int type = 1; type <= 4; ++type) {
    CQorGrParColTypWid dlg(nullptr);
    dlg.m_nStyle = 0;
    dlg.m_nWidth = 4;
    ASSERT_EQ(run(dlg, [type](QDialog* d) {
                EXPECT_TRUE(control<QAbstractButton>(d, 1060)->isChecked());
                click(d, 1052 + type);
                for (int id = 1058; id <= 1061; ++id) EXPECT_FALSE(enabled(d, id)) << type << " " << id;
                EXPECT_TRUE(enabled(d, 1057));
                EXPECT_TRUE(control<QAbstractButton>(d, 1057)->isChecked());
                if (type == 4) {
                  click(d, 1052);
                  for (int id = 1058; id <= 1061; ++id) EXPECT_TRUE(enabled(d, id)) << id;
                  click(d, 1059);
                }
                click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(dlg.m_nStyle, type == 4 ? 0 : type);
    EXPECT_EQ(dlg.m_nWidth, type == 4 ? 3 : 1);
  }
}

TEST(SmatrixStyleDialogs, EachChangeButtonEditsItsOwnLevelAndCancelKeepsIt) {
  const int changeIds[16] = {1101, 1102, 1103, 1105, 1106, 1107, 1108, 1109,
                             1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117};
  qorTestApp();
  QorInstallDialogs_qormarvo();
  CQorMarvoColorGraphDialog levels(nullptr);
  ASSERT_EQ(run(levels, [&](QDialog* d) {
              EXPECT_EQ(findControl(d, 1104), nullptr);
              EXPECT_EQ(findControl(d, 1109)->objectName(), "ID_ColorLevelAutoSet8");
              for (int id : {1036, 1037, 1038, 1044, 1046}) ASSERT_NE(findControl(d, id), nullptr) << id;
              EXPECT_EQ(findControl(d, 1044)->objectName(), "IDC_STATICLEVEL13");
              int edited = -1;
              for (int level = 0; level < 16; ++level) {
                // The style dialog answers Dash for the level, then the level is checked alone.
                qorSetDialogAnswerer([](QDialog* style) {
                  EXPECT_EQ(style->objectName(), "IDD_DIALOGGRPARALL");
                  click(style, 1053);
                  click(style, IDOK);
                });
                click(d, changeIds[level]);
                edited = level;
                for (int n = 0; n < 16; ++n) EXPECT_EQ(levels.m_Graph[n].nType, n <= edited ? 1 : 0) << level << " " << n;
              }
              // Cancel leaves level 4 as it is.
              qorSetDialogAnswerer([](QDialog* style) {
                click(style, 1052);
                click(style, IDCANCEL);
              });
              click(d, 1105);
              EXPECT_EQ(levels.m_Graph[3].nType, 1);
              EXPECT_EQ(levels.m_Graph[3].nWidth, 1);
              click(d, IDOK);
            }),
            IDOK);
}

// Pictures of every dialog of this viewer in the current interface language, for looking at
// them (only under QOR_SHOT_DIR).
TEST(SmatrixDialogPictures, EveryDialog) {
  if (!qorShooting()) GTEST_SKIP() << "pictures only under QOR_SHOT_DIR";
  qorTestApp();
  qorShotTheme("qormarvo");
  QorInstallDialogs_qormarvo();
  const std::string lang = qori18n::russian() ? "_ru" : "_en";
  auto picture = [&](CDialog& dialog) { ASSERT_EQ(run(dialog, qorShotAndCancel("qormarvo_", lang)), IDCANCEL); };
  qormarvo::CQORMARVODIALOGView parameters;
  picture(parameters);
  qormarvo::CDialogDoc editor;
  picture(editor);
  CQorMarvoColorGraphDialog levels(nullptr);
  picture(levels);
  CQorGrParColTypWid style(nullptr);
  picture(style);
}
