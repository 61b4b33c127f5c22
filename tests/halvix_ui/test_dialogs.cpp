// The level-colour and view-parameter dialogs, driven through their controls offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QPainter>
#include <QTimer>

#include "auto_color_dialog.h"
#include "command_icons.h"
#include "halvix_theme.h"
#include "theme.h"
#include "parameters_dialog.h"
#include "qori18n.h"

using namespace halvix;

namespace {

// Creates the QApplication only when none exists yet, and returns the running one otherwise. The
// argc and argv statics must outlive it because QApplication keeps a reference to argc.
QApplication& app() {
  static int argc = 1;
  static char name[] = "test_halvix_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* a = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  return a ? *a : *qApp;
}

// Every level gets the same colour, so in a test only the levels it sets afterwards differ from
// the baseline.
ColorTable Filled(const QColor& c) {
  ColorTable t;
  t.fill(c);
  return t;
}

// Searches all descendants, not only direct children, for an exact text match. If none matches, it
// records a non-fatal failure and returns nullptr.
QPushButton* Button(QWidget* parent, const QString& text) {
  for (QPushButton* b : parent->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// Answers the next modal dialog, so that no test waits for a user.
void AnswerNext(std::function<void(QDialog*)> answer) {
  // A zero-delay timer fires only when an event loop runs, for example the modal dialog's own loop
  // started by the code under test. At that point the dialog is the active modal widget. If no
  // modal dialog is up, answer is not called.
  QTimer::singleShot(0, [answer] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) answer(d);
  });
}

class Dialogs : public ::testing::Test {
 protected:
  // Every widget needs a QApplication, so it is created before any test body runs.
  void SetUp() override { app(); }
};

TEST_F(Dialogs, LevelBlends) {
  const QColor black(0, 0, 0), white(255, 255, 255);
  ColorTable t = Filled(black);
  t[19] = white;
  blendLevels(&t, 0, 19, 0);
  // Black to white over 19 steps advances each channel by 255 / 19, truncated to 13. Level 18 is
  // therefore 234, not 241.
  for (int k = 1; k <= 18; ++k) EXPECT_EQ(t[(size_t)k], QColor(13 * k, 13 * k, 13 * k)) << k;
  EXPECT_EQ(t[19], white);
  ColorTable reversed = Filled(black);
  reversed[19] = white;
  // Giving the end levels in the other order produces the same table.
  blendLevels(&reversed, 19, 0, 0);
  EXPECT_EQ(reversed, t);

  // Through red: the red channel peaks at the middle level, the others blend plainly.
  t = Filled(black);
  // Only level 1 lies between 0 and 2, so it takes the red peak in full while green and blue stay
  // at 0.
  blendLevels(&t, 0, 2, 1);
  EXPECT_EQ(t[1], QColor(255, 0, 0));
  t = Filled(QColor(0, 0, 0));
  t[10] = QColor(0, 100, 0);
  blendLevels(&t, 0, 10, 2);
  // up = 512 / 10 = 51, down = (200 - 512) / 10 = -31 (truncated); the middle level is 5.
  EXPECT_EQ(t[5], QColor(0, 255, 0));
  // Level 7 is two steps past the middle: 255 + 2 × (-31) = 193.
  EXPECT_EQ(t[7], QColor(0, 193, 0));
  t = Filled(QColor(10, 20, 30));
  t[5] = QColor(50, 60, 70);
  const ColorTable before = t;
  // Neighbouring levels have nothing between them to blend.
  blendLevels(&t, 4, 5, 0);
  // Equal ends leave nothing to blend.
  blendLevels(&t, 6, 6, 3);
  // A negative level also leaves the table as it was.
  blendLevels(&t, -1, 5, 0);
  EXPECT_EQ(t, before);
}

TEST_F(Dialogs, LevelColourDialog) {
  ColorTable current = Filled(QColor(0, 0, 0));
  current[19] = QColor(255, 255, 255);
  const ColorTable source = classicFieldColors();
  AutoColorDialog dialog(current, source, nullptr);
  // The two radio groups start on the first level, 0, and the last, 19.
  EXPECT_EQ(dialog.firstGroup->checkedId(), 0);
  EXPECT_EQ(dialog.secondGroup->checkedId(), 19);
  // «Авто» blends between the checked levels 0 and 19, so level 18 gets 234 as in LevelBlends.
  Button(&dialog, "Авто")->click();
  EXPECT_EQ(dialog.colors[18], QColor(234, 234, 234));
  // Level 1 is drawn at the bottom of the preview, level 20 at the top.
  const QImage preview = dialog.preview->pixmap().toImage();
  // The preview is at least 118 pixels tall. Row 117 shows level 1 (black), and row 2 shows level
  // 20 (white).
  EXPECT_EQ(preview.pixel(50, 117), qRgb(0, 0, 0));
  EXPECT_EQ(preview.pixel(50, 2), qRgb(255, 255, 255));
  Button(&dialog, "«Волна»")->click();
  // A sample button replaces the whole table with that scale's sample colours.
  EXPECT_EQ(dialog.colors, sampleColors(ScaleKind::Wave));
  Button(&dialog, "Авто через синий")->click();
  Button(&dialog, "Исходные (Halvix 4.1)")->click();
  // Even after another blend, the source button restores the table passed to the constructor.
  EXPECT_EQ(dialog.colors, source);

  // A cancelled colour choice keeps the level.
  dialog.secondGroup->button(4)->setChecked(true);
  AnswerNext([](QDialog* d) { d->reject(); });
  // The timer rejects the colour dialog that change(2) opens, so no entry of colors changes.
  dialog.change(2);
  EXPECT_EQ(dialog.colors, source);
}

// Lengths are shown in mm (factor 0.001 m), and Xmin / Ymin are the origin in metres: 0.5 mm and
// -2 mm.
ParametersContext Context() {
  ParametersContext c;
  c.lengthUnit = "mm";
  c.timeUnit = "ns";
  c.lengthFactor = 0.001;
  c.Xmin = 0.0005;
  c.Ymin = -0.002;
  c.fieldRangeMin = -0.25;
  c.fieldRangeMax = 0.75;
  c.epsRangeMin = 1;
  c.epsRangeMax = 4.5;
  c.epsReason = "нет файла топологии a.tt";
  return c;
}

TEST_F(Dialogs, ParametersPagesAndTheDataWindow) {
  ViewSettings s;
  // pageNumber 7 is clamped to the last of the four tabs, -1 to the first, and 2 is kept.
  for (const auto& [number, shown] : std::vector<std::pair<int, int>>{{7, 3}, {-1, 0}, {2, 2}}) {
    s.pageNumber = number;
    ParametersDialog d(s, Context(), {}, nullptr);
    EXPECT_EQ(d.tabs->currentIndex(), shown);
    EXPECT_EQ(d.tabs->tabText(shown),
              QString::fromUtf8(std::vector<const char*>{"Размещение", "Топология", "ε и плазма", "Поле"}[shown]));
  }
  s.autoX = false;
  s.xMin = 0.001;
  s.yMax = 0.004;
  ParametersDialog d(s, Context(), {}, nullptr);
  // Shown value = (stored + origin) / factor: (0.001 + 0.0005) / 0.001 = 1.5. For y: (0.004 -
  // 0.002) / 0.001 = 2.
  EXPECT_EQ(d.axisX.min->text(), "1.5");
  EXPECT_EQ(d.axisY.max->text(), "2");
  EXPECT_TRUE(d.axisX.min->isEnabled());
  EXPECT_FALSE(d.axisY.min->isEnabled());  // automatic window
  // The edit is read even though it is disabled. Absolute 0 mm is stored as 0 × 0.001 - (-0.002) =
  // 0.002.
  d.axisY.min->setText("abc");  // no number: the absolute coordinate 0
  d.tabs->setCurrentIndex(1);
  const ViewSettings r = d.result();
  EXPECT_NEAR(r.xMin, 0.001, 1e-15);
  EXPECT_NEAR(r.yMax, 0.004, 1e-15);
  EXPECT_NEAR(r.yMin, 0.002, 1e-15);
  // The page stored is the tab current when result() is called, not the one the dialog opened on.
  EXPECT_EQ(r.pageNumber, 1);
  // Settings with no control on the dialog pass through unchanged.
  EXPECT_EQ(r.rotX, s.rotX);
  EXPECT_EQ(r.zoom, s.zoom);
  EXPECT_EQ(r.speed, s.speed);
}

TEST_F(Dialogs, ParametersLayers) {
  ViewSettings s;
  s.epsType = 3;
  s.fieldLayer.scale = ScaleKind::Auto;
  s.epsLayer.scale = ScaleKind::Auto;
  s.epsLayer.autoRange = false;
  ParametersDialog d(s, Context(), {}, nullptr);
  // Without plasma grids only ε can be chosen; a stored B still shows.
  EXPECT_TRUE(d.epsType->button(3)->isChecked());
  // Buttons 1 to 3 are disabled because the context has an epsReason. Button 0 stays enabled.
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(d.epsType->button(i)->isEnabled());
  EXPECT_TRUE(d.epsType->button(0)->isEnabled());
  bool reason = false;
  // The label text is the context's epsReason after a fixed prefix.
  for (QLabel* l : d.findChildren<QLabel*>()) reason |= l->text() == "Слой ε недоступен: нет файла топологии a.tt";
  EXPECT_TRUE(reason);
  // Automatic scales draw the field in «Волна», ε in «Свечение».
  const QImage field = d.fieldPage.strip->pixmap().toImage(), eps = d.epsPage.strip->pixmap().toImage();
  // Column 110 is compared with the scale at 110 / 219, so columns 0 and 219 stand for the scale's
  // two ends.
  EXPECT_EQ(field.pixel(110, 9), scaleColor(ScaleKind::Wave, 110 / 219.0, s.fieldLayer.colors).rgb());
  EXPECT_EQ(eps.pixel(110, 9), scaleColor(ScaleKind::Glow, 110 / 219.0, s.epsLayer.colors).rgb());
  // The range edits show the pane's current range; reversed values are swapped.
  EXPECT_EQ(d.fieldPage.rangeMin->text(), "-0.25");
  // The field layer keeps its default automatic range, so its edits are disabled but still show
  // the context's -0.25 to 0.75.
  EXPECT_FALSE(d.fieldPage.rangeMin->isEnabled());
  EXPECT_TRUE(d.epsPage.rangeMin->isEnabled());
  d.epsPage.rangeMin->setText("5");
  d.epsPage.rangeMax->setText("2");
  // The ε button must be chosen again, because a result with an unavailable type is not what this
  // test checks.
  d.epsType->button(0)->setChecked(true);
  // Default on the ε page: classic colours, «Свечение», smooth.
  d.epsPage.smooth->setChecked(false);
  // These changes exist only so that the Default button has something to undo.
  d.epsPage.scale->setCurrentIndex(3);
  // Tab 2 is the ε page. Its Default resets colours, scale and smoothing, but it leaves the range
  // edits alone, so 5 and 2 still reach result().
  Button(d.tabs->widget(2), "По умолчанию (Default)")->click();
  ViewSettings r = d.result();
  EXPECT_EQ(r.epsLayer.rangeMin, 2);
  EXPECT_EQ(r.epsLayer.rangeMax, 5);
  // With an automatic range, the result carries the context's range.
  EXPECT_EQ(r.fieldLayer.rangeMin, -0.25);
  EXPECT_EQ(r.fieldLayer.rangeMax, 0.75);
  EXPECT_EQ(r.epsType, 0);
  EXPECT_EQ(r.epsLayer.scale, ScaleKind::Glow);
  EXPECT_TRUE(r.epsLayer.smooth);
  EXPECT_EQ(r.epsLayer.colors, classicEpsColors());

  // Level colours accepted from their dialog select the layer's own colours.
  AnswerNext([](QDialog* c) {
    // The answer writes straight into the dialog's table before accepting, as if the user had
    // edited the levels.
    static_cast<AutoColorDialog*>(c)->colors = Filled(Qt::red);
    c->accept();
  });
  // Tab 3 is the field page. Accepting there copies the colours into the field layer and switches
  // its scale to Custom.
  Button(d.tabs->widget(3), "Цвета уровней… (Set color)")->click();
  r = d.result();
  EXPECT_EQ(r.fieldLayer.colors, Filled(Qt::red));
  EXPECT_EQ(r.fieldLayer.scale, ScaleKind::Custom);
}

TEST_F(Dialogs, ParametersApplyAndCancel) {
  ViewSettings s;
  std::vector<ViewSettings> applied;
  // The apply function receives a snapshot of result() on each Apply click.
  ParametersDialog d(s, Context(), [&](const ViewSettings& v) { applied.push_back(v); }, nullptr);
  auto* box = d.findChild<QDialogButtonBox*>();
  d.topoOpacity->setValue(40);
  box->button(QDialogButtonBox::Apply)->click();
  d.topoOpacity->setValue(60);
  // topoShow[1] controls showMetal. The other switches keep their defaults, as the showEps check
  // shows.
  d.topoShow[1]->setChecked(false);
  box->button(QDialogButtonBox::Apply)->click();
  box->button(QDialogButtonBox::Cancel)->click();
  // QDialog:: is named because ParametersDialog's own result() returns the settings.
  EXPECT_EQ(d.QDialog::result(), QDialog::Rejected);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].topoOpacity, 40);
  EXPECT_EQ(applied[1].topoOpacity, 60);
  EXPECT_FALSE(applied[1].showMetal);
  EXPECT_TRUE(applied[1].showEps);
  // Without an apply function the button does nothing.
  ParametersDialog quiet(s, Context(), {}, nullptr);
  // The test passes as long as this click returns without calling anything.
  quiet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
}

}  // namespace

// With QOR_RENDER_DIR set, the dialogs in the suite's theme are saved there as pictures to look at.
TEST(DialogPictures, RenderedWhenAsked) {
  const QString folder = qEnvironmentVariable("QOR_RENDER_DIR");
  // The pictures are only for looking at, so without a folder the test is skipped, not failed.
  if (folder.isEmpty()) GTEST_SKIP() << "QOR_RENDER_DIR not set";
  app();
  // The theme and translations are installed before any dialog is built, so the widgets are
  // created in the chosen look and language.
  theme::apply(*qApp);
  qori18n::install();
  for (const auto lang : {qori18n::LangRussian, qori18n::LangEnglish}) {
    qori18n::setSetting(lang);
    const QString tag = lang == qori18n::LangRussian ? "ru" : "en";
    // A new dialog is built after each setSetting call, so its texts come from the language just
    // set.
    ParametersDialog parameters(ViewSettings(), Context(), {}, nullptr);
    for (int page = 0; page < 4; ++page) {
      parameters.tabs->setCurrentIndex(page);
      parameters.show();
      // Processing events lets the shown dialog lay out and paint before grab().
      QApplication::processEvents();
      EXPECT_TRUE(parameters.grab().save(folder + QString("/parameters_%1_%2.png").arg(page).arg(tag)));
    }
    AutoColorDialog colors(classicFieldColors(), classicFieldColors(), nullptr);
    colors.show();
    QApplication::processEvents();
    EXPECT_TRUE(colors.grab().save(folder + "/auto_color_" + tag + ".png"));
  }
  // The language goes back to the system setting so later tests see their usual texts.
  qori18n::setSetting(qori18n::LangSystem);
  const QStringList ids = {"ID_FILE_OPEN", "ID_FILE_PRINT", "ID_FILE_SAVE_IMAGE", "ID_EXPORT_ANIMATION",
                           "ID_APP_ABOUT", "ID_VIEW_PARAMETERS", "ID_VIEW_ZOOM_P", "ID_VIEW_ZOOM_MX",
                           "ID_VIEW_DEFAULT12", "ID_VIEW_PROPORTIONALLY", "ID_FLAGDRAWSURFACE", "ID_FLAGDRAWLINEEPS",
                           "ID_DIMENSION23SWITCHTOP", "ID_VIEW_TOPOLOGY_BOUNDARY_METAL", "ID_VIEW_TOPOLOGY_SIZE_BLOCK",
                           "ID_VIEW_TOPOLOGY_SIZE_LINKLIST", "ID_VIEW_FIELD_SIZE", "ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N",
                           "ID_FIELD_MODUL", "ID_FIELD_VALUE", "ID_FIELD_L", "ID_ANIM_PLAY", "ID_ANIM_PAUSE",
                           "ID_ANIM_FIRST", "ID_ANIM_LAST", "ID_SYNC_KERNEL", "ID_WINDOW_CASCADE"};
  // Each of the 28 icons takes a 44-pixel cell, and 140 pixels are left for the 20-pixel gap and
  // the 48-pixel app icon: 28 × 44 + 140 = 1372.
  QImage sheet(ids.size() * 44 + 140, 48, QImage::Format_ARGB32);
  sheet.fill(QColor(0x0e, 0x13, 0x20));
  QPainter p(&sheet);
  // A 40-pixel icon in a 44-pixel cell leaves a 4-pixel margin on the left and top.
  for (int i = 0; i < ids.size(); ++i) p.drawPixmap(4 + 44 * i, 4, commandIcon(ids[i]).pixmap(QSize(40, 40)));
  p.drawPixmap(ids.size() * 44 + 20, 0, appIcon().pixmap(48, 48));
  // The painter must end before saving so that all drawing is in the image.
  p.end();
  EXPECT_TRUE(sheet.save(folder + "/icons.png"));
}
