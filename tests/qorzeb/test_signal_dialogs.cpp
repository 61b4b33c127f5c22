// The signal viewer's graphics-parameters dialog and document editor, driven offscreen through
// their controls: exchange, enabling rules, side buttons, and values that survive an OK.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <functional>
#include <string>

#include "graph_dialogs.h"
#include "qori18n.h"
#include "qt_app.h"
#include "shot.h"
#include "signal_dialogs.h"
#include "signal_view.h"

namespace {
template <class T>
T* control(QWidget* dialog, UINT id) {
  return qobject_cast<T*>(findControl(dialog, id));
}

// Runs the dialog with an answer that acts on the running form.
int run(CDialog& dialog, std::function<void(QDialog*)> answer) {
  qorTestApp();
  qorShotTheme("qorzeb");
  qorzeb::QorRegisterSignalDialogs();
  qorSetDialogAnswerer(answer);
  const int result = dialog.DoModal();
  qorSetDialogAnswerer(nullptr);
  return result;
}

void click(QWidget* d, UINT id) { control<QAbstractButton>(d, id)->click(); }
void type(QWidget* d, UINT id, const char* text) { control<QLineEdit>(d, id)->setText(QString::fromLatin1(text)); }
QString text(QWidget* d, UINT id) { return control<QLineEdit>(d, id)->text(); }
bool enabled(QWidget* d, UINT id) { return findControl(d, id)->isEnabled(); }
}  // namespace

TEST(SignalGraphicsDialog, OkWithoutAnEditChangesNoValue) {
  qorzeb::CQORMARVODIALOGView dlg;
  dlg.m_dXmin = 0.000123456789;
  dlg.m_dXmax = 1.0 / 3.0;
  dlg.m_dYmin = -12345678.9;
  dlg.m_dYmax = 2e-300;
  dlg.m_dPointSize = 1.25;
  dlg.m_nXType = 8;  // outside the group: no button checked
  dlg.m_nYType = 3;
  dlg.m_sXFormat = "%6.2f";
  dlg.m_sFileName = "C:\\runs\\a.tos";
  QString shownXmin;
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              shownXmin = text(d, 1000);
              qorShot(d, "qorzeb_viewport");
              EXPECT_EQ(control<QPlainTextEdit>(d, 1015)->toPlainText(), "C:\\runs\\a.tos");
              EXPECT_TRUE(control<QRadioButton>(d, 1050)->isChecked());  // index 3: "Phase gradus"
              click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(shownXmin, "0.000123456789");
  EXPECT_EQ(dlg.m_dXmin, 0.000123456789);
  EXPECT_EQ(dlg.m_dXmax, 1.0 / 3.0);
  EXPECT_EQ(dlg.m_dYmin, -12345678.9);
  EXPECT_EQ(dlg.m_dYmax, 2e-300);
  EXPECT_EQ(dlg.m_dPointSize, 1.25);
  EXPECT_EQ(dlg.m_nXType, -1);
  EXPECT_EQ(dlg.m_nYType, 3);
  EXPECT_STREQ(dlg.m_sXFormat, "%6.2f");
  EXPECT_EQ(dlg.m_bFont + dlg.m_bColorPoint + dlg.m_bColorGrid + dlg.m_bColorAxies + dlg.m_bColorBackground +
                dlg.m_bColorGraphics,
            0);
}

TEST(SignalGraphicsDialog, FlagsEnableTheirFieldsAndSideButtonsKeepEdits) {
  qorzeb::CQORMARVODIALOGView dlg;
  dlg.m_nAFlagX = 1;
  dlg.m_nPointDrawFlag = 0;
  dlg.m_nXType = 2;
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              EXPECT_FALSE(enabled(d, 1001));
              EXPECT_FALSE(enabled(d, 1000));
              EXPECT_TRUE(enabled(d, 1003));
              EXPECT_FALSE(enabled(d, 1030));
              EXPECT_FALSE(enabled(d, 1008));
              click(d, 1004);  // automatic X off
              EXPECT_TRUE(enabled(d, 1001));
              click(d, 1029);  // points on
              EXPECT_TRUE(enabled(d, 1030));
              EXPECT_TRUE(enabled(d, 1008));
              type(d, 1001, "2.5e-9");
              click(d, 1052);  // "Phase rad", third in the tab order
              click(d, 3);     // "Font"
            }),
            IDOK);
  EXPECT_EQ(dlg.m_bFont, 1);
  EXPECT_EQ(dlg.m_nAFlagX, 0);
  EXPECT_EQ(dlg.m_nPointDrawFlag, 1);
  EXPECT_EQ(dlg.m_dXmax, 2.5e-9);
  EXPECT_EQ(dlg.m_nXType, 2);
  EXPECT_EQ(dlg.m_nYType, 2);
}

TEST(SignalGraphicsDialog, DefaultGridFormatReloadsTheMembersAndCancelKeepsClickedValues) {
  qorzeb::CQORMARVODIALOGView dlg;
  dlg.m_dYmax = 7;
  dlg.m_sXFormat = "%g";
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              type(d, 1003, "99");
              click(d, 8);
              EXPECT_EQ(text(d, 1006), "%4.3lg");
              EXPECT_EQ(text(d, 1007), "%4.3lg");
              EXPECT_EQ(text(d, 1003), "7");  // typed since the last save: reverted
              type(d, 1003, "5");
              click(d, 1005);  // saves every control into the members
              click(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(dlg.m_dYmax, 5);
  EXPECT_EQ(dlg.m_nAFlagY, 1);
  EXPECT_STREQ(dlg.m_sXFormat, "%4.3lg");
}

TEST(SignalDocumentDialog, RowsExchangeAndSourcesAreNeverCut) {
  qorzeb::CDialogDoc dlg;
  const std::string longSource = "{" + std::string(400, 'a') + "}";
  dlg.m_sDocFileName = "/runs/a.tos";
  dlg.m_sSFileName[0] = longSource.c_str();
  dlg.m_sGraphName[0] = "up1";
  dlg.m_nInp1[0] = 2;
  dlg.m_nMod1[0] = 0;
  dlg.m_nOutFlag[0] = 0;
  dlg.m_sSFileName[1] = "b.t";
  dlg.m_nMod1[1] = 2;  // neither wave: both buttons off
  ASSERT_EQ(run(dlg, [&](QDialog* d) {
              qorShot(d, "qorzeb_characteristics");
              EXPECT_TRUE(control<QRadioButton>(d, 1088)->isChecked());   // row 1 falling
              EXPECT_FALSE(control<QRadioButton>(d, 1090)->isChecked());  // row 2 falling
              EXPECT_FALSE(control<QRadioButton>(d, 1091)->isChecked());  // row 2 scattering
              EXPECT_TRUE(control<QRadioButton>(d, 1127)->isChecked());   // row 20 scattering
              EXPECT_TRUE(control<QCheckBox>(d, 1192)->isChecked());      // row 20 visible
              EXPECT_FALSE(findControl(d, 1034)->isEnabled());
              type(d, qorzeb::QorDocInputId(2), " 7 ");
              type(d, qorzeb::QorDocInputId(3), "10000");
              type(d, qorzeb::QorDocNameId(2), std::string(301, 'n').c_str());
              type(d, qorzeb::QorDocSourceId(20), "c.t");
              click(d, 1035);  // Add: closes as OK does
            }),
            IDOK);
  EXPECT_EQ(dlg.m_bAddCharacteristics, 1);
  EXPECT_EQ(std::string(dlg.m_sSFileName[0]), longSource);  // sources are never cut
  EXPECT_EQ(dlg.m_nInp1[0], 2);
  EXPECT_EQ(dlg.m_nMod1[0], 0);
  EXPECT_EQ(dlg.m_nOutFlag[0], 0);
  EXPECT_EQ(dlg.m_nMod1[1], -1);
  EXPECT_EQ(dlg.m_nInp1[1], 7);
  EXPECT_EQ(dlg.m_nInp1[2], 10000);
  EXPECT_EQ(std::string(dlg.m_sGraphName[1]), std::string(300, 'n'));
  EXPECT_STREQ(dlg.m_sSFileName[19], "c.t");
  EXPECT_EQ(dlg.m_nMod1[19], 1);
  EXPECT_EQ(dlg.m_nOutFlag[19], 1);
}

// The colour levels in this viewer, whose registry gives the ids of the level buttons to its
// editor's wave choices: the forms take the registry's names, so each button still works.
TEST(SignalColourLevels, ChangeButtonsReachTheirLevels) {
  qorTestApp();
  QorInstallDialogs_qorzeb();
  CQorMarvoColorGraphDialog levels(nullptr);
  ASSERT_EQ(run(levels, [&](QDialog* d) {
              qorShot(d, "qorzeb_levels");
              qorSetDialogAnswerer([](QDialog* style) {
                qorShot(style, "qorzeb_curve_style");
                click(style, 1131);  // Dot
                click(style, IDOK);
              });
              click(d, 1109);  // level 8
              click(d, IDOK);
            }),
            IDOK);
  for (int n = 0; n < 16; ++n) EXPECT_EQ(levels.m_Graph[n].nType, n == 7 ? 2 : 0) << n;
}

// Pictures of every dialog of this viewer in the current interface language, for looking at
// them (only under QOR_SHOT_DIR).
TEST(SignalDialogPictures, EveryDialog) {
  if (!qorShooting()) GTEST_SKIP() << "pictures only under QOR_SHOT_DIR";
  qorTestApp();
  qorShotTheme("qorzeb");
  QorInstallDialogs_qorzeb();
  const std::string lang = qori18n::russian() ? "_ru" : "_en";
  auto picture = [&](CDialog& dialog) { ASSERT_EQ(run(dialog, qorShotAndCancel("qorzeb_", lang)), IDCANCEL); };
  qorzeb::CQORMARVODIALOGView parameters;
  picture(parameters);
  qorzeb::CDialogDoc editor;
  picture(editor);
  CQorZebDialogTtoS export_(nullptr);
  export_.m_sSFileName[0] = "run_port1.t";
  export_.m_sTimeUnit = "ns";
  picture(export_);
  CQorMarvoColorGraphDialog levels(nullptr);
  picture(levels);
  CQorGrParColTypWid style(nullptr);
  picture(style);
}
